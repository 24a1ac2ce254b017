/*
 * Loads the Vorbis decoder library at run time and plays a music file through it as an endlessly
 * repeating stream. BindVorbis has to succeed before ZD_STREAM::Open, which checks the whole file,
 * opens the decoder and a looping two-half buffer, and starts a worker thread. Play fills both
 * halves and keeps a third piece ready in Staging; from then on each notification makes the worker
 * write Staging into the half just played and decode the next piece. Lock keeps the worker's
 * refills apart from Play, Restart, SetMute and Close. The library's entries are shared by all
 * streams, so streams are closed before UnbindVorbis.
 */
#include "zd_stream.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <new>
#include <system_error>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "zd_filesys.h"
#include "zd_soundbuffer.h"

// The order is the index: the E_ constants and VorbisEntry count positions here, so E_READ = 29
// has to stay "wu_ov_read". BindVorbis looks up all of them and fails if one is absent, even those
// the player does not call.
const char* const VorbisEntryNames[VORBIS_ENTRY_COUNT] = {
    "Query_sizeof_OggVorbis_File",
    "wu_ov_clear",
    "wu_ov_open_callbacks",
    "wu_ov_test_callbacks",
    "wu_ov_test_open",
    "wu_ov_bitrate",
    "wu_ov_bitrate_instant",
    "wu_ov_streams",
    "wu_ov_seekable",
    "wu_ov_serialnumber",
    "wu_ov_raw_total",
    "wu_ov_pcm_total",
    "wu_ov_time_total",
    "wu_ov_raw_seek",
    "wu_ov_pcm_seek",
    "wu_ov_pcm_seek_page",
    "wu_ov_time_seek",
    "wu_ov_time_seek_page",
    "wu_ov_raw_seek_lap",
    "wu_ov_pcm_seek_lap",
    "wu_ov_pcm_seek_page_lap",
    "wu_ov_time_seek_lap",
    "wu_ov_time_seek_page_lap",
    "wu_ov_raw_tell",
    "wu_ov_pcm_tell",
    "wu_ov_time_tell",
    "wu_ov_info",
    "wu_ov_comment",
    "wu_ov_read_float",
    "wu_ov_read",
    "wu_ov_crosslap",
    "wu_ov_halfrate",
    "wu_ov_halfrate_p",
    "wu_SetCPUType",
    "wu_DetectCPU",
    "wu_ScaleOutput",
};

namespace {

// Indexes of the entries the player calls.
enum {
    E_QUERY_SIZEOF = 0,
    E_CLEAR = 1,
    E_OPEN_CALLBACKS = 2,
    E_INFO = 26,
    E_CROSSLAP = 30,
    E_READ = 29,
    E_SETCPUTYPE = 33,
    E_DETECTCPU = 34,
};

// One binding for the whole process. A set hLibrary is what counts as bound, and the entries are
// null otherwise.
struct {
    void* hLibrary = nullptr;
    void* Entry[VORBIS_ENTRY_COUNT] = {};
} Binding;

// The caller gives the entry's true signature as F; nothing checks it against the library. The
// result is null while unbound, so callers test IsVorbisBound first or hold an open decoder.
template <class F>
F Bound(int index)
{
    return reinterpret_cast<F>(Binding.Entry[index]);
}

OggVorbis_File* State(void* state)
{
    return static_cast<OggVorbis_File*>(state);
}

// The folder of the running executable, without a trailing slash: "/opt/game/run" gives
// "/opt/game". Empty when the link cannot be read, and BindVorbis then skips that place.
std::string ProgramDirectory()
{
    char path[4096];
    // readlink writes no terminating zero, so one byte is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return {};
    return std::string(path, static_cast<size_t>(slash - path));
}

// The file as the decoder sees it: its first bytes only, those the check looked at.
struct VORBIS_SOURCE {
    void* pHandle = nullptr;
    uint64_t Left = 0;
};

// Caps the read to whole items within Left: with 10 bytes left and items of 4, a request for 5
// becomes 2. Once Left is 0 the decoder sees the end of the file, even if the file has grown since
// it was checked.
size_t VorbisReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    VORBIS_SOURCE* s = static_cast<VORBIS_SOURCE*>(source);
    if (!size) return 0;
    if (count > s->Left / size) count = static_cast<size_t>(s->Left / size);
    const size_t got = StreamRead(buffer, size, count, s->pHandle);
    s->Left -= static_cast<uint64_t>(got) * size;
    return got;
}

int VorbisCloseCallback(void* source)
{
    VORBIS_SOURCE* s = static_cast<VORBIS_SOURCE*>(source);
    const int r = StreamClose(s->pHandle);
    delete s;
    return r;
}

long VorbisTellCallback(void* source)
{
    return StreamTell(static_cast<VORBIS_SOURCE*>(source)->pHandle);
}

std::string& BindFailure()
{
    static std::string text;
    return text;
}

// The loader's reason for the last dlopen or dlsym, or a fallback.
std::string LoaderReason()
{
    // dlerror clears its message as it hands it out, so it is called once and the result kept.
    const char* e = ::dlerror();
    return e ? std::string(e) : std::string("no reason given");
}

// The file a loaded library came from, as the loader found it.
std::string LoadedPath(void* h, const char* name)
{
    link_map* map = nullptr;
    if (::dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) return map->l_name;
    return name;
}

}  // namespace

const std::string& VorbisBindFailure()
{
    return BindFailure();
}

// Returns VORBIS_BOUND or the kind of failure, with the text in VorbisBindFailure. When a library
// is already bound it stays, whatever name is given. A name with a slash is tried only as that
// path; a bare name is tried beside the program, then by the loader's own search.
int BindVorbis(const char* name)
{
    if (Binding.hLibrary) return VORBIS_BOUND;
    BindFailure().clear();
    if (!name) name = "libwuvorbis.so";
    void* h = nullptr;
    std::string looked;
    if (std::strchr(name, '/')) {
        h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!h) looked = std::string(name) + ": " + LoaderReason();
    } else {
        std::string dir = ProgramDirectory();
        if (!dir.empty()) {
            const std::string beside = dir + "/" + name;
            h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) looked = beside + " (beside the program): " + LoaderReason() + "; ";
        }
        if (!h) h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!h) looked += "the system library path (LD_LIBRARY_PATH, then the loader's cache and default folders): " + LoaderReason();
    }
    if (!h) {
        BindFailure() = std::string(name) + " could not be loaded; looked for it in " + looked;
        return VORBIS_NO_LIBRARY;
    }
    // Stored before the entries are looked up, because UnbindVorbis closes only what is held here,
    // and every failure below relies on it.
    Binding.hLibrary = h;
    const std::string path = LoadedPath(h, name);

    void* query = ::dlsym(h, VorbisEntryNames[E_QUERY_SIZEOF]);
    if (!query) {
        BindFailure() = std::string(name) + " at " + path + " is not the decoder library: it has no entry " +
                        VorbisEntryNames[E_QUERY_SIZEOF];
        UnbindVorbis();
        return VORBIS_NO_ENTRY;
    }
    Binding.Entry[E_QUERY_SIZEOF] = query;
    // Asked before anything else is used: the decoder writes its state into a fixed array of
    // VORBIS_STATE_SIZE bytes, which a larger state would overrun.
    const int stateSize = Bound<int (*)()>(E_QUERY_SIZEOF)();
    if (stateSize > VORBIS_STATE_SIZE) {
        BindFailure() = std::string(name) + " at " + path + " needs a decoder state of " + std::to_string(stateSize) +
                        " bytes, more than the " + std::to_string(VORBIS_STATE_SIZE) + " the player holds for it";
        UnbindVorbis();
        return VORBIS_STATE_TOO_LARGE;
    }
    for (int i = 1; i < VORBIS_ENTRY_COUNT; i++) {
        void* entry = ::dlsym(h, VorbisEntryNames[i]);
        if (!entry) {
            BindFailure() = std::string(name) + " at " + path + " lacks the entry " + VorbisEntryNames[i];
            UnbindVorbis();
            return VORBIS_NO_ENTRY;
        }
        Binding.Entry[i] = entry;
    }
    return VORBIS_BOUND;
}

// Open decoders have to be cleared first: once the entries are null, ClearVorbisStream does
// nothing and Decode would call through a null pointer.
int UnbindVorbis()
{
    if (!Binding.hLibrary) return 0;
    for (void*& e : Binding.Entry) e = nullptr;
    ::dlclose(Binding.hLibrary);
    Binding.hLibrary = nullptr;
    return 0;
}

bool IsVorbisBound()
{
    return Binding.hLibrary != nullptr;
}

void* VorbisEntry(int index)
{
    if (index < 0 || index >= VORBIS_ENTRY_COUNT) return nullptr;
    return Binding.Entry[index];
}

int VorbisDetectCPU()
{
    return IsVorbisBound() ? Bound<int (*)()>(E_DETECTCPU)() : 0;
}

int VorbisSetCPUType(int type)
{
    return IsVorbisBound() ? Bound<int (*)(int)>(E_SETCPUTYPE)(type) : 0;
}

// Opens a decoder in the caller's state memory, reading at most `bytes` of the file; 1 on success,
// 0 on failure. On success the decoder owns the source, and clearing it closes the file through
// VorbisCloseCallback.
int OpenVorbisStream(void* state, const char* name, uint64_t bytes)
{
    if (!IsVorbisBound()) return 0;
    void* handle = StreamOpen(name);
    if (!handle) return 0;
    VORBIS_SOURCE* source = nullptr;
    try {
        source = new VORBIS_SOURCE{handle, bytes};
    } catch (const std::bad_alloc&) {
        StreamClose(handle);
        throw;
    }
    ov_callbacks callbacks;
    callbacks.read_func = VorbisReadCallback;
    // Without a seek function the decoder treats the file as a plain forward stream, so going back
    // to the start means opening it again (OpenDecoder).
    callbacks.seek_func = nullptr;
    callbacks.close_func = VorbisCloseCallback;
    callbacks.tell_func = VorbisTellCallback;
    if (Bound<decltype(&ov_open_callbacks)>(E_OPEN_CALLBACKS)(source, State(state), nullptr, 0, callbacks) >= 0) return 1;
    // A failed open does not call the close callback, so the handle and source are released here.
    VorbisCloseCallback(source);
    return 0;
}

// Set by a worker that ran out of memory, for another thread to poll, hence atomic. Nothing here
// sets it back to false.
std::atomic<bool>& MusicOutOfMemory()
{
    static std::atomic<bool> flag{false};
    return flag;
}

namespace {

// The whole file through the stream functions, as the decoder would read it; false when it
// cannot be opened.
bool ReadWholeFile(const char* name, std::vector<uint8_t>* bytes)
{
    void* handle = StreamOpen(name);
    if (!handle) return false;
    // The size only reserves room; the loop reads until StreamRead gives nothing.
    const int32_t size = GetDataSize(name);
    bytes->clear();
    bytes->reserve(size > 0 ? static_cast<size_t>(size) : 0);
    uint8_t chunk[65536];
    for (size_t got; (got = StreamRead(chunk, 1, sizeof chunk, handle)) > 0;) bytes->insert(bytes->end(), chunk, chunk + got);
    StreamClose(handle);
    return true;
}

}  // namespace

void ClearVorbisStream(void* state)
{
    if (IsVorbisBound()) Bound<decltype(&ov_clear)>(E_CLEAR)(State(state));
}

// ---- ZD_STREAM ----

void (*ZD_STREAM::pRefillHook)() = nullptr;
std::atomic<uint64_t> ZD_STREAM::Starts{0};

ZD_STREAM::~ZD_STREAM()
{
    Close();
}

// Only stores the level, which the next Play or SetMute hands to the buffer. 50 percent gives (50
// - 100) * 100 = -5000, while 0 gives full volume, as PercentToVolume has it.
int32_t ZD_STREAM::SetVolume(int32_t percent)
{
    Volume = PercentToVolume(percent);
    return Volume;
}

// Called only while no worker runs: before it starts in Open, or after the join in Close.
// DecoderOpen keeps a decoder from being cleared twice.
void ZD_STREAM::ReleaseParts()
{
    delete pBuffer;
    pBuffer = nullptr;
    if (DecoderOpen) ClearVorbisStream(DecoderState);
    DecoderOpen = false;
}

// The decoder at the file's start; the one before, if any, is cleared first.
bool ZD_STREAM::OpenDecoder()
{
    if (DecoderOpen) ClearVorbisStream(DecoderState);
    DecoderOpen = false;
    DecoderOpen = OpenVorbisStream(DecoderState, FileName, CheckedBytes) != 0;
    PassSound = false;
    return DecoderOpen;
}

bool ZD_STREAM::Open(ZD_AUDIODEVICE* device, const char* name)
{
    Close();
    Check = ZD_VORBISCHECK{};
    if (!name) return false;
    size_t length = std::strlen(name);
    if (length > NAME_MAX_CHARS) return false;  // a cut name would open another file
    std::memcpy(FileName, name, length + 1);
    if (!device || !IsVorbisBound()) return false;

    if (GetDataSize(FileName) <= 0) return false;
    Fill = 0;
    Exhausted = false;
    {
        // Scoped so that the file's copy is freed before playing. CheckedBytes then holds the
        // decoder to the length that was checked.
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(FileName, &bytes)) return false;
        Check = CheckVorbisFile(bytes.data(), bytes.size());
        if (Check.Verdict != ZD_VORBISVERDICT::PASSED) return false;
        CheckedBytes = bytes.size();
    }
    if (!OpenDecoder()) return false;

    // Everything made so far is released on the way out of a failure.
    const vorbis_info* info = Bound<decltype(&ov_info)>(E_INFO)(State(DecoderState), -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0 || info->rate > INT32_MAX) {
        ReleaseParts();
        return false;
    }
    ZD_AUDIOFORMAT format;
    format.Encoding = AUDIO_ENC_PCM;
    format.Channels = info->channels;
    format.Rate = static_cast<int32_t>(info->rate);
    format.Bits = 16;
    format.BlockAlign = format.Channels * 2;

    pBuffer = device->CreateStreamBuffer(format, BUFFER_BYTES, true);
    if (!pBuffer) {
        ReleaseParts();
        return false;
    }
    Events.Reset();
    // Event 0 comes at the buffer's start, 1 at its middle, 2 when it stops. The worker refills on
    // 0 and 1 only.
    const ZD_AUDIONOTIFY notify[3] = {{0, &Events, 0}, {HALF_BYTES, &Events, 1}, {AUDIO_NOTIFY_STOP, &Events, 2}};
    if (!pBuffer->SetNotifications(notify, 3) || !pBuffer->Clear()) {
        ReleaseParts();
        return false;
    }
    pBuffer->SetVolume(0);
    pBuffer->SetCurrentPosition(0);

    // An earlier Close leaves this true, and a worker started with it set would end at once.
    StopRequest = false;
    WorkerEnded = false;
    try {
        Worker = std::thread(&ZD_STREAM::ThreadProc, this);
    } catch (const std::system_error&) {
        ReleaseParts();
        return false;
    }
    // Set last: Close does nothing until then, which is why the failures above call ReleaseParts
    // themselves.
    IsOpen = true;
    Starts++;
    return true;
}

// Puts the next HALF_BYTES of sound into Staging; the caller holds Lock. It decodes until two
// halves are waiting, hands out the first and moves the rest down: with halves of 8192, 16384
// bytes become 8192 in Staging and 8192 kept.
void ZD_STREAM::Decode()
{
    auto read = Bound<decltype(&ov_read)>(E_READ);
    // A file that gives no sound, or a decoder that keeps failing, would loop here for ever.
    int idle = 0;
    int passes = 0;
    while (Fill < static_cast<int32_t>(2 * HALF_BYTES) && !Exhausted) {
        if (!DecoderOpen) {
            Exhausted = true;
            break;
        }
        int section = 0;
        // Little-endian, 2 bytes a sample, signed: the 16-bit PCM that Open made the buffer for.
        long got = read(State(DecoderState), reinterpret_cast<char*>(DecodeBuffer) + Fill, DECODE_BYTES - Fill, 0, 2, 1, &section);
        if (got > 0) {
            Fill += static_cast<int32_t>(got < DECODE_BYTES - Fill ? got : DECODE_BYTES - Fill);
            idle = 0;
            PassSound = true;
            continue;
        }
        if (got == 0) {
            // The music repeats without end; a pass that brought no sound would bring none again.
            if (!PassSound) {
                Exhausted = true;
                break;
            }
            OpenDecoder();
            // A very short sound could need many reopenings to fill the buffer. This ends only the
            // current call, with silence for the rest; Exhausted stays false, so the next call
            // goes on.
            if (++passes >= DECODE_PASS_LIMIT) break;
            continue;
        }
        // Counts failed reads since the last one that gave sound; at the limit the stream stays
        // silent until Restart.
        if (++idle >= DECODE_RETRY_LIMIT) Exhausted = true;
    }
    if (Fill < static_cast<int32_t>(2 * HALF_BYTES)) {
        std::memset(DecodeBuffer + Fill, 0, 2 * HALF_BYTES - static_cast<uint32_t>(Fill));
        Fill = 2 * HALF_BYTES;
    }
    std::memcpy(Staging, DecodeBuffer, HALF_BYTES);
    std::memmove(DecodeBuffer, DecodeBuffer + HALF_BYTES, DECODE_BYTES - HALF_BYTES);
    Fill -= HALF_BYTES;
}

void ZD_STREAM::Play()
{
    if (!IsOpen || Playing) return;
    std::lock_guard<std::mutex> g(Lock);
    // Has to come before the first Decode, as the lap changes the output the decoder gives next.
    LapIntoStart();
    Decode();
    pBuffer->Write(0, Staging, HALF_BYTES);
    Decode();
    pBuffer->Write(HALF_BYTES, Staging, HALF_BYTES);
    // The third piece waits in Staging for the worker's first refill, which writes before it
    // decodes.
    Decode();
    pBuffer->SetCurrentPosition(0);
    pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
    pBuffer->Play(true);
    Playing = true;
}

// Kept: the music has always started with a lapped seek to its start, which laps the decoder's
// first output into itself. A decoder that reads in order makes the same by lapping a second
// decoder, also at the start, into the one that plays.
void ZD_STREAM::LapIntoStart()
{
    // The lap overruns the decoder's own buffers on a file without a single sample.
    if (!DecoderOpen || Exhausted || !Check.HasSamples) return;
    if (!OpenVorbisStream(LapState, FileName, CheckedBytes)) return;
    Bound<decltype(&ov_crosslap)>(E_CROSSLAP)(State(LapState), State(DecoderState));
    ClearVorbisStream(LapState);
}

// Starts the music over from the file's beginning. Playing is cleared because Play returns at once
// when it is set, and Lock is released before Play takes it again, as a std::mutex cannot be
// locked twice by one thread.
void ZD_STREAM::Restart()
{
    if (!IsOpen) return;
    {
        std::lock_guard<std::mutex> g(Lock);
        pBuffer->Stop();
        Playing = false;
        Restarts++;  // a notification the worker took before this is stale now
        Starts++;
        Events.Reset();
        Fill = 0;
        Exhausted = false;
        OpenDecoder();
    }
    Play();
}

void ZD_STREAM::ThreadProc()
{
    WorkerEnded = false;
    try {
        while (!StopRequest) {
            // Taken before the wait and compared under Lock, so that an event from before a
            // Restart does not write into the newly filled buffer.
            const uint32_t restarts = Restarts;
            int event = Events.Wait(100);
            if (StopRequest) break;
            // Reaching offset 0 means the second half has just played; reaching 8192, the first.
            uint32_t half;
            if (event == 0)
                half = HALF_BYTES;
            else if (event == 1)
                half = 0;
            else
                continue;
            std::lock_guard<std::mutex> g(Lock);
            // Close or Restart may have run while this thread waited for Lock.
            if (StopRequest || Restarts != restarts) continue;
            pBuffer->Write(half, Staging, HALF_BYTES);
            if (pRefillHook) pRefillHook();
            Decode();
        }
    } catch (const std::bad_alloc&) {
        // Silence from here on; the game's thread ends the run, with its save, at its next frame.
        RanOutOfMemory = true;
        MusicOutOfMemory() = true;
    }
    WorkerEnded = true;
}

void ZD_STREAM::SetMute(bool mute)
{
    Mute = mute;
    if (!IsOpen || !Playing) return;
    std::lock_guard<std::mutex> g(Lock);
    bool playing;
    if (pBuffer->GetStatus(&playing)) pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
}

// Stops the sound, ends the worker, then releases what it used. Lock is let go before the join,
// since the worker may need it to finish its refill.
void ZD_STREAM::Close()
{
    if (!IsOpen) return;
    if (Playing) {
        std::lock_guard<std::mutex> g(Lock);
        pBuffer->Stop();
        Playing = false;
    }
    {
        std::lock_guard<std::mutex> g(Lock);
        StopRequest = true;
    }
    Events.Signal(2);  // wakes the worker now rather than at its next time-out
    if (Worker.joinable()) Worker.join();
    ReleaseParts();
    IsOpen = false;
}
