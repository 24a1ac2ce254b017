// Our sound device: one output at 44100 Hz, signed 16-bit stereo, fed by our own mixer.
// Static buffers hold a whole sound converted at creation; a streaming buffer is a looping ring
// refilled by its owner on position notifications. Volumes are hundredths of a decibel.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zd_ceilings.h"

enum : int32_t {
    AUDIO_RATE = 44100,
    AUDIO_VOLUME_MIN = -10000,  // silent
    AUDIO_VOLUME_MAX = 0,       // full
};
enum : uint32_t { AUDIO_NOTIFY_STOP = 0xFFFFFFFFu };

// What static buffers may hold once converted, in 44100 Hz stereo frames of 4 bytes: all of a
// device's buffers together at most 16 bytes for every byte their waves store, plus 16 MiB
// (2^22 frames, about 95 s) between them. A wave stored at the device's rate takes at most 4 times
// its bytes, and one of 11025 Hz 8-bit mono 16 times, so neither is ever refused; a few kilobytes
// of a 100 Hz wave, which grow 1,764 times, would otherwise ask for hundreds of megabytes and
// seconds of conversion each. A sound past it is refused as one the device cannot play.
constexpr uint64_t AUDIO_CONVERTED_PER_STORED = ZD_CEILING::AUDIO_CONVERTED_PER_STORED_MAX;
constexpr uint64_t AUDIO_CONVERTED_SLACK_BYTES = ZD_CEILING::AUDIO_CONVERTED_SLACK_BYTES_MAX;

// Whether static buffers holding heldFrames converted from heldBytes stored may take another of
// frames converted from bytes stored.
bool AudioConversionFits(uint64_t heldFrames, uint64_t heldBytes, uint64_t frames, uint64_t bytes);

// Sample encodings a buffer accepts.
enum ZD_AUDIOENCODING : int32_t { AUDIO_ENC_PCM = 1, AUDIO_ENC_FLOAT = 3 };

struct ZD_AUDIOFORMAT {
    int32_t Encoding = AUDIO_ENC_PCM;
    int32_t Channels = 0;
    int32_t Rate = 0;
    int32_t BlockAlign = 0;  // bytes per frame
    int32_t Bits = 0;        // per sample: 8 (unsigned), 16, 24, 32 (signed) or 32 (float)
};

// Gain for hundredths of a decibel: 10^(v/2000); -10000 and below give exactly 0.
float AudioVolumeGain(int32_t volume);

// A set of auto-reset events that one thread waits on, as a wait on several event handles does.
class ZD_AUDIOEVENTS {
public:
    void Signal(int index);
    // Index of the lowest signalled event, which is reset; -1 when none came within the time.
    int Wait(uint32_t timeoutMs);
    void Reset();

private:
    std::mutex Lock;
    std::condition_variable Wake;
    uint32_t Signalled = 0;
};

struct ZD_AUDIONOTIFY {
    uint32_t Offset = 0;  // byte offset in the ring, or AUDIO_NOTIFY_STOP
    ZD_AUDIOEVENTS* pEvents = nullptr;
    int Index = 0;
};

class ZD_AUDIODEVICE;

// Common part of every buffer: its device link, volume and focus behaviour.
class ZD_AUDIOVOICE {
public:
    virtual ~ZD_AUDIOVOICE();
    ZD_AUDIOVOICE(const ZD_AUDIOVOICE&) = delete;
    ZD_AUDIOVOICE& operator=(const ZD_AUDIOVOICE&) = delete;

    void SetVolume(int32_t volume);  // clamped to -10000..0
    int32_t GetVolume();
    void Stop();
    // False only when the device is gone; playing tells whether the buffer is playing.
    bool GetStatus(bool* playing);

protected:
    ZD_AUDIOVOICE(ZD_AUDIODEVICE* device, bool globalFocus);
    friend class ZD_AUDIODEVICE;

    // Adds frames of 44100 Hz stereo into acc (interleaved), scaled by gain. Device lock held.
    virtual void MixInto(float* acc, uint32_t frames, float gain) = 0;
    // Moves the play cursor without output (a buffer mixed silent still plays). Device lock held.
    virtual void Advance(uint32_t frames) = 0;
    virtual void OnStop() {}

    ZD_AUDIODEVICE* pDevice;
    bool GlobalFocus;
    bool Playing = false;
    bool Looping = false;
    int32_t Volume = 0;
    float Gain = 1.0f;
};

// A whole sound, converted to the device's format when it is made.
class ZD_AUDIOBUFFER : public ZD_AUDIOVOICE {
public:
    ~ZD_AUDIOBUFFER() override;
    void Play();  // from the start, once

    // Converted frames (44100 Hz stereo, interleaved), for inspection.
    const std::vector<int16_t>& Samples() const { return Pcm; }

private:
    friend class ZD_AUDIODEVICE;
    ZD_AUDIOBUFFER(ZD_AUDIODEVICE* device, std::vector<int16_t>&& pcm, uint64_t storedBytes);
    void MixInto(float* acc, uint32_t frames, float gain) override;
    void Advance(uint32_t frames) override;

    std::vector<int16_t> Pcm;
    uint64_t StoredBytes = 0;  // what it was made from, given back to the device with its frames
    size_t Position = 0;       // in frames
};

// A looping ring of 16-bit PCM in its own rate and channel count (1 or 2), played with
// notifications when the cursor reaches given offsets and when it stops.
class ZD_AUDIOSTREAMBUFFER : public ZD_AUDIOVOICE {
public:
    uint32_t Size() const { return static_cast<uint32_t>(Ring.size()); }
    // Copies bytes into the ring at offset (wrapping); false when out of range.
    bool Write(uint32_t offset, const void* data, uint32_t bytes);
    bool Clear();
    // Only while stopped, as a notification interface allows.
    bool SetNotifications(const ZD_AUDIONOTIFY* notify, int count);
    bool SetCurrentPosition(uint32_t offset);
    uint32_t GetCurrentPosition();
    void Play(bool looping);
    // Writes so far, so a test can wait for a refill without guessing at times.
    uint64_t WriteCount() const { return Writes.load(); }

private:
    friend class ZD_AUDIODEVICE;
    ZD_AUDIOSTREAMBUFFER(ZD_AUDIODEVICE* device, const ZD_AUDIOFORMAT& format, uint32_t bytes, bool globalFocus);
    void MixInto(float* acc, uint32_t frames, float gain) override;
    void Advance(uint32_t frames) override;
    void OnStop() override;
    void Step(float* acc, uint32_t frames, float gain);
    void Notify(uint32_t fromByte, uint32_t toByte, bool wrapped);

    std::vector<uint8_t> Ring;
    int32_t Channels;
    uint32_t FrameCount;
    uint64_t Position = 0;  // in frames, 32.32 fixed point
    uint64_t StepSize;      // source frames per output frame, 32.32
    std::vector<ZD_AUDIONOTIFY> Notifies;
    std::atomic<uint64_t> Writes{0};
};

// The device and its mixer. Subclasses decide who drives Mix: SDL's audio thread, or a test.
class ZD_AUDIODEVICE {
public:
    virtual ~ZD_AUDIODEVICE();
    ZD_AUDIODEVICE(const ZD_AUDIODEVICE&) = delete;
    ZD_AUDIODEVICE& operator=(const ZD_AUDIODEVICE&) = delete;

    // Null when the format is not one we play, the data holds no whole frame, or the converted
    // sound, with the buffers the device holds, would not fit (AudioConversionFits).
    ZD_AUDIOBUFFER* CreateBuffer(const ZD_AUDIOFORMAT& format, const void* data, size_t bytes);
    // The frames the data would take converted; 0 for a format we do not play.
    static uint64_t ConvertedFrames(const ZD_AUDIOFORMAT& format, size_t bytes);
    // The frames the static buffers of the device hold now, and the bytes they were made from.
    uint64_t StaticFrames();
    uint64_t StaticBytes();
    // 16-bit PCM, 1 or 2 channels, a size of whole frames; global focus plays on without the focus.
    ZD_AUDIOSTREAMBUFFER* CreateStreamBuffer(const ZD_AUDIOFORMAT& format, uint32_t bytes, bool globalFocus);

    // Buffers without global focus are mixed silent while the window lacks the focus.
    void SetFocus(bool focus);
    bool HasFocus();

    // Renders frames of 44100 Hz stereo into out (interleaved).
    void Mix(int16_t* out, uint32_t frames);

protected:
    // A subclass whose Mix runs on another thread stops that thread in its own destructor.
    ZD_AUDIODEVICE() = default;

private:
    friend class ZD_AUDIOVOICE;
    friend class ZD_AUDIOBUFFER;
    friend class ZD_AUDIOSTREAMBUFFER;

    std::mutex Lock;  // guards every voice and the list
    std::vector<ZD_AUDIOVOICE*> Voices;
    uint64_t HeldFrames = 0;  // of the static buffers, converted
    uint64_t HeldBytes = 0;   // the bytes they were made from
    bool Focus = true;
};

// Renders on demand into the caller's memory: deterministic, no thread, for tests and tools.
class ZD_MEMAUDIODEVICE : public ZD_AUDIODEVICE {
public:
    ZD_MEMAUDIODEVICE() = default;
    // Mixes the next frames and returns them (44100 Hz stereo, interleaved).
    std::vector<int16_t> Render(uint32_t frames);
};

// One SDL audio device; null when none opens (the game then runs silent).
// Null where SDL has no audio device to give; `why` then says SDL's reason.
ZD_AUDIODEVICE* CreateSdlAudioDevice(std::string* why = nullptr);
