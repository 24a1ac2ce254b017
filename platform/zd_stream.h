// The music stream: one Ogg Vorbis file played without end through a small looping buffer that a
// worker thread refills half by half, and the binding of our decoder library.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "audio/zd_audio.h"
#include "zd_ceilings.h"
#include "zd_vorbischeck.h"

// ---- decoder binding (one per program) ----

enum : int {
    VORBIS_BOUND = 0,
    VORBIS_NO_LIBRARY = 1,
    VORBIS_NO_ENTRY = 2,
    VORBIS_STATE_TOO_LARGE = 3,
};
constexpr int VORBIS_ENTRY_COUNT = 36;
constexpr int VORBIS_STATE_SIZE = 960;
extern const char* const VorbisEntryNames[VORBIS_ENTRY_COUNT];

// Loads the library (null: "libwuvorbis.so") from the program's directory, else through the
// system search path, and binds every entry in order. A name with a '/' is used as it stands.
int BindVorbis(const char* name = nullptr);
// Why the last BindVorbis failed, in plain words: the library, every place it was looked for and
// the loader's reason, or the entry it lacks, or the state it asks for. Empty after a success.
const std::string& VorbisBindFailure();
// Forgets every entry and frees the library; 0.
int UnbindVorbis();
bool IsVorbisBound();
// The bound entry of the given index in VorbisEntryNames, null while unbound.
void* VorbisEntry(int index);
// The decoder's processor entries ("wu_DetectCPU", "wu_SetCPUType"); 0 while unbound. The shell
// calls VorbisSetCPUType(VorbisDetectCPU()) once bound.
int VorbisDetectCPU();
int VorbisSetCPUType(int type);

// Opens the named file (archive member or plain file) for the decoder, which reads at most its
// first bytes, in order, once: without a way back it never looks at a page out of order, nor
// reads ahead to later links; 1 on success, else 0.
int OpenVorbisStream(void* state, const char* name, uint64_t bytes);
void ClearVorbisStream(void* state);

// ---- the stream ----

// Raised by a stream's worker that found no memory, for the game's thread to take (and clear) and
// end the run by.
std::atomic<bool>& MusicOutOfMemory();

class ZD_STREAM {
public:
    static constexpr uint32_t BUFFER_BYTES = 16384;
    static constexpr uint32_t HALF_BYTES = 8192;
    static constexpr int32_t DECODE_BYTES = 32768;
    static constexpr int NAME_MAX_CHARS = ZD_CEILING::MUSIC_NAME_CHARS_MAX;
    // Reads in a row that bring no sound before the stream gives up and plays silence.
    static constexpr int DECODE_RETRY_LIMIT = ZD_CEILING::DECODE_RETRIES_MAX;
    // Times one refill may start the file again; a music shorter than a sixteenth of the ring
    // (256 frames) so has silence after its repeats.
    static constexpr int DECODE_PASS_LIMIT = ZD_CEILING::DECODE_PASSES_MAX;

    char FileName[NAME_MAX_CHARS + 1] = {};
    int32_t Volume = 0;
    int32_t Fill = 0;
    uint8_t DecodeBuffer[DECODE_BYTES] = {};
    uint8_t Staging[HALF_BYTES] = {};
    std::mutex Lock;
    alignas(16) uint8_t DecoderState[VORBIS_STATE_SIZE] = {};
    alignas(16) uint8_t LapState[VORBIS_STATE_SIZE] = {};  // a second decoder, only while Play starts
    ZD_AUDIOSTREAMBUFFER* pBuffer = nullptr;
    ZD_AUDIOEVENTS Events;  // 0: play reached offset 0, 1: offset 8192, 2: stopped
    std::thread Worker;
    std::atomic<bool> StopRequest{false};
    std::atomic<bool> WorkerEnded{false};
    bool Mute = false;
    bool IsOpen = false;
    bool Playing = false;
    bool Exhausted = false;  // the decoder gave up; only silence follows
    // What the look at the file before the decoder found; a verdict other than PASSED refused it.
    ZD_VORBISCHECK Check;
    uint64_t CheckedBytes = 0;  // the bytes looked at, all the decoder may read
    // The worker found no memory and ended; the game ends as play's out-of-memory does.
    std::atomic<bool> RanOutOfMemory{false};
    // Set only by tests: runs in the worker before every refill.
    static void (*pRefillHook)();
    // Opens and restarts of every stream since the program started: what playing music costs.
    static std::atomic<uint64_t> Starts;

    ZD_STREAM() = default;
    ~ZD_STREAM();
    ZD_STREAM(const ZD_STREAM&) = delete;
    ZD_STREAM& operator=(const ZD_STREAM&) = delete;

    bool Open(ZD_AUDIODEVICE* device, const char* name);
    void Play();
    // Plays the open music again from its start, without a new buffer or worker.
    void Restart();
    int32_t SetVolume(int32_t percent);
    void SetMute(bool mute);
    void Close();

    // Prepares the next half of sound in Staging.
    void Decode();

private:
    void ThreadProc();
    void ReleaseParts();
    bool OpenDecoder();
    void LapIntoStart();
    bool DecoderOpen = false;
    bool PassSound = false;  // the pass through the file since its last start brought sound
    std::atomic<uint32_t> Restarts{0};
};
