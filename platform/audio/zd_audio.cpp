/*
 * Mixes playing voices into interleaved 16-bit stereo at AUDIO_RATE. A static buffer is converted
 * whole to that format when created; a streaming buffer keeps its own rate in a byte ring and is
 * resampled while it is mixed. Mix pulls both kinds through MixInto, or through Advance when they
 * are silent, so time passes for them either way. The device's lock guards the voice list, the
 * cursors and the held totals, and voices run under it during Mix. Streaming cursors signal event
 * bits as they pass chosen offsets, which a waiting thread collects with Wait.
 */
#include "zd_audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "zd_bytes.h"

namespace {

constexpr uint32_t MIX_SLICE = 512;  // frames mixed between notification checks
constexpr int32_t RATE_MIN = 100;
constexpr int32_t RATE_MAX = 200000;

// Clamps before rounding, since a sum of voices can lie far outside the 16-bit range.
int16_t ToSample(float v)
{
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return static_cast<int16_t>(std::lrintf(v));
}

// One sample of a frame, in 16-bit units.
float ReadSample(const uint8_t* p, int32_t encoding, int32_t bits)
{
    if (encoding == AUDIO_ENC_FLOAT) {
        float f;
        std::memcpy(&f, p, 4);
        // Infinities and NaN become silence here: a NaN would pass both clamps in ToSample and
        // reach its integer conversion.
        if (!std::isfinite(f)) return 0.0f;
        return f * 32768.0f;
    }
    // Each width is scaled to the same range. 8-bit samples are unsigned around 128, so 0 gives
    // -32768 and 255 gives 32512.
    switch (bits) {
    case 8: return static_cast<float>((static_cast<int32_t>(p[0]) - 128) * 256);
    case 16: return static_cast<float>(static_cast<int16_t>(ReadLe16(p)));
    case 24: {
        // The three bytes go into the top of the word so that the shift back down carries the
        // sign: 00 00 80 becomes -8388608, and -32768 after the division.
        int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
        return static_cast<float>(v) / 256.0f;
    }
    default: {
        int32_t v = static_cast<int32_t>(ReadLe32(p));
        return static_cast<float>(v) / 65536.0f;
    }
    }
}

// The block size must be exactly the channels times the sample size, because the readers find a
// sample from both: 24-bit stereo passes with 6 and is refused with 8.
bool ValidStaticFormat(const ZD_AUDIOFORMAT& f)
{
    if (f.Channels < 1 || f.Channels > 8 || f.Rate < RATE_MIN || f.Rate > RATE_MAX) return false;
    if (f.Encoding == AUDIO_ENC_PCM) {
        if (f.Bits != 8 && f.Bits != 16 && f.Bits != 24 && f.Bits != 32) return false;
    } else if (f.Encoding == AUDIO_ENC_FLOAT) {
        if (f.Bits != 32) return false;
    } else {
        return false;
    }
    return f.BlockAlign == f.Channels * (f.Bits / 8);
}

// Source frames per output frame, in 32.32 fixed point. A source at AUDIO_RATE gives exactly 1 <<
// 32, so its fraction stays 0 and no interpolation happens; half that rate gives 0x80000000.
uint64_t StepFor(int32_t rate)
{
    return (static_cast<uint64_t>(rate) << 32) / AUDIO_RATE;
}

}  // namespace

// Volume counts hundredths of a decibel, so 2000 units are a factor of ten and -600 gives about
// 0.5. The minimum gives an exact 0, which Mix tests for to skip the mixing work.
float AudioVolumeGain(int32_t volume)
{
    if (volume <= AUDIO_VOLUME_MIN) return 0.0f;
    if (volume >= AUDIO_VOLUME_MAX) return 1.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

// ---- events ----

void ZD_AUDIOEVENTS::Signal(int index)
{
    // Signalled has one bit per index, so only 0 to 31 fit. Signals of one index that come before
    // a Wait merge into one.
    if (index < 0 || index > 31) return;
    {
        std::lock_guard<std::mutex> g(Lock);
        Signalled |= 1u << index;
    }
    Wake.notify_all();
}

// Takes one signal per call, the lowest index first, or gives -1 on a timeout. With bits 1 and 3
// set it returns 1 and leaves 3, which the next call returns at once. The predicate also ensures
// that the bit search never sees 0, for which its result is undefined.
int ZD_AUDIOEVENTS::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> g(Lock);
    if (!Wake.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return Signalled != 0; })) return -1;
    int index = __builtin_ctz(Signalled);
    Signalled &= ~(1u << index);
    return index;
}

void ZD_AUDIOEVENTS::Reset()
{
    std::lock_guard<std::mutex> g(Lock);
    Signalled = 0;
}

// ---- voices ----

ZD_AUDIOVOICE::ZD_AUDIOVOICE(ZD_AUDIODEVICE* device, bool globalFocus) : pDevice(device), GlobalFocus(globalFocus) {}

ZD_AUDIOVOICE::~ZD_AUDIOVOICE()
{
    if (!pDevice) return;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    auto& v = pDevice->Voices;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void ZD_AUDIOVOICE::SetVolume(int32_t volume)
{
    if (!pDevice) return;
    // The clamped value is what GetVolume reports later. The gain is worked out before the lock is
    // taken, so the mixer does not wait for it.
    volume = std::clamp(volume, static_cast<int32_t>(AUDIO_VOLUME_MIN), static_cast<int32_t>(AUDIO_VOLUME_MAX));
    float gain = AudioVolumeGain(volume);
    std::lock_guard<std::mutex> g(pDevice->Lock);
    Volume = volume;
    Gain = gain;
}

int32_t ZD_AUDIOVOICE::GetVolume()
{
    if (!pDevice) return Volume;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    return Volume;
}

void ZD_AUDIOVOICE::Stop()
{
    if (!pDevice) return;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // A voice already stopped sends no second stop signal. OnStop runs with the device's lock
    // held, so an override must not take that lock again.
    if (!Playing) return;
    Playing = false;
    OnStop();
}

bool ZD_AUDIOVOICE::GetStatus(bool* playing)
{
    if (!pDevice) return false;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    if (playing) *playing = Playing;
    return true;
}

// ---- static buffers ----

ZD_AUDIOBUFFER::ZD_AUDIOBUFFER(ZD_AUDIODEVICE* device, std::vector<int16_t>&& pcm, uint64_t storedBytes)
    : ZD_AUDIOVOICE(device, false), Pcm(std::move(pcm)), StoredBytes(storedBytes)
{
}

ZD_AUDIOBUFFER::~ZD_AUDIOBUFFER()
{
    if (!pDevice) return;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // Returns what CreateBuffer reserved: two samples make a frame, so this is the same count as
    // its outFrames. The minimum keeps the unsigned totals from wrapping below zero.
    pDevice->HeldFrames -= std::min<uint64_t>(pDevice->HeldFrames, Pcm.size() / 2);
    pDevice->HeldBytes -= std::min<uint64_t>(pDevice->HeldBytes, StoredBytes);
}

void ZD_AUDIOBUFFER::Play()
{
    if (!pDevice) return;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // A sound that is still playing starts over; one buffer does not overlap itself.
    Position = 0;
    Looping = false;
    Playing = true;
}

void ZD_AUDIOBUFFER::MixInto(float* acc, uint32_t frames, float gain)
{
    size_t total = Pcm.size() / 2;
    // Position never passes the total, so the subtraction cannot wrap. With 1000 frames and the
    // cursor at 900, a slice of 512 mixes 100 and leaves the rest as it was; Advance then ends the
    // playing.
    size_t n = std::min<size_t>(frames, total - Position);
    const int16_t* src = Pcm.data() + Position * 2;
    for (size_t i = 0; i < n * 2; i++) acc[i] += static_cast<float>(src[i]) * gain;
    Advance(frames);
}

void ZD_AUDIOBUFFER::Advance(uint32_t frames)
{
    size_t total = Pcm.size() / 2;
    Position += std::min<size_t>(frames, total - Position);
    if (Position >= total) Playing = false;
}

// ---- streaming buffers ----

ZD_AUDIOSTREAMBUFFER::ZD_AUDIOSTREAMBUFFER(ZD_AUDIODEVICE* device, const ZD_AUDIOFORMAT& format, uint32_t bytes,
                                           bool globalFocus)
    : ZD_AUDIOVOICE(device, globalFocus),
      Ring(bytes, 0),
      Channels(format.Channels),
      FrameCount(bytes / static_cast<uint32_t>(format.BlockAlign)),
      StepSize(StepFor(format.Rate))
{
}

bool ZD_AUDIOSTREAMBUFFER::Write(uint32_t offset, const void* data, uint32_t bytes)
{
    if (!pDevice || offset >= Ring.size() || bytes > Ring.size()) return false;
    {
        std::lock_guard<std::mutex> g(pDevice->Lock);
        // A write that runs past the end continues at the start: in a ring of 1000 bytes, 300
        // bytes at offset 900 put 100 there and 200 at offset 0.
        uint32_t first = std::min<uint32_t>(bytes, static_cast<uint32_t>(Ring.size()) - offset);
        std::memcpy(Ring.data() + offset, data, first);
        std::memcpy(Ring.data(), static_cast<const uint8_t*>(data) + first, bytes - first);
    }
    Writes++;
    return true;
}

bool ZD_AUDIOSTREAMBUFFER::Clear()
{
    if (!pDevice) return false;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // Zero bytes are silence because the ring holds signed 16-bit samples. The cursor and the
    // playing state stay as they are.
    std::fill(Ring.begin(), Ring.end(), 0);
    return true;
}

bool ZD_AUDIOSTREAMBUFFER::SetNotifications(const ZD_AUDIONOTIFY* notify, int count)
{
    if (!pDevice || count < 0) return false;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // The list changes only while the voice is stopped, and is checked whole before it is
    // replaced, so a refused call leaves the old one in force.
    if (Playing) return false;
    for (int i = 0; i < count; i++)
        if (!notify[i].pEvents || (notify[i].Offset != AUDIO_NOTIFY_STOP && notify[i].Offset >= Ring.size())) return false;
    Notifies.assign(notify, notify + count);
    return true;
}

bool ZD_AUDIOSTREAMBUFFER::SetCurrentPosition(uint32_t offset)
{
    if (!pDevice || offset >= Ring.size()) return false;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // The offset is rounded down to a whole frame and the fraction is cleared: with 4-byte frames,
    // offset 10 becomes frame 2, byte 8. The jump signals no notifications.
    Position = static_cast<uint64_t>(offset / (Ring.size() / FrameCount)) << 32;
    return true;
}

uint32_t ZD_AUDIOSTREAMBUFFER::GetCurrentPosition()
{
    if (!pDevice) return 0;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    return static_cast<uint32_t>((Position >> 32) * (Ring.size() / FrameCount));
}

void ZD_AUDIOSTREAMBUFFER::Play(bool looping)
{
    if (!pDevice) return;
    std::lock_guard<std::mutex> g(pDevice->Lock);
    // Unlike a static buffer, the ring goes on from its present cursor.
    Looping = looping;
    Playing = true;
}

void ZD_AUDIOSTREAMBUFFER::OnStop()
{
    for (const ZD_AUDIONOTIFY& n : Notifies)
        if (n.Offset == AUDIO_NOTIFY_STOP) n.pEvents->Signal(n.Index);
}

// A cursor that moves from one byte to another has reached every offset after the first, up to
// and including the last, so a ring started at 0 reports 0 only when it comes round again.
void ZD_AUDIOSTREAMBUFFER::Notify(uint32_t fromByte, uint32_t toByte, bool wrapped)
{
    for (const ZD_AUDIONOTIFY& n : Notifies) {
        if (n.Offset == AUDIO_NOTIFY_STOP) continue;
        // Without a wrap, a move from 100 to 200 reaches 200 but not 100. With one, a move from
        // 900 to 50 reaches what lies after 900 and 0 through 50.
        bool reached = wrapped ? (n.Offset > fromByte || n.Offset <= toByte) : (n.Offset > fromByte && n.Offset <= toByte);
        if (reached) n.pEvents->Signal(n.Index);
    }
}

// Moves the cursor one output frame at a time and, given an accumulator, adds interpolated samples
// to it. Muted voices pass null and take the same path, so their notifications keep coming at the
// same pace.
void ZD_AUDIOSTREAMBUFFER::Step(float* acc, uint32_t frames, float gain)
{
    const uint32_t blockAlign = static_cast<uint32_t>(Ring.size() / FrameCount);
    const uint64_t end = static_cast<uint64_t>(FrameCount) << 32;
    const uint32_t fromByte = static_cast<uint32_t>(Position >> 32) * blockAlign;
    bool wrapped = false;
    const uint8_t* ring = Ring.data();
    auto sample = [&](uint32_t frame, int ch) {
        const uint8_t* p = ring + frame * blockAlign + ch * 2;
        return static_cast<float>(static_cast<int16_t>(ReadLe16(p)));
    };
    for (uint32_t i = 0; i < frames; i++) {
        if (acc) {
            uint32_t frame = static_cast<uint32_t>(Position >> 32);
            uint32_t frac = static_cast<uint32_t>(Position);
            // The last frame blends into the first, which keeps a looping ring continuous across
            // the seam.
            uint32_t next = frame + 1 == FrameCount ? 0 : frame + 1;
            for (int c = 0; c < 2; c++) {
                int ch = Channels == 1 ? 0 : c;
                float v = sample(frame, ch);
                if (frac) v += (sample(next, ch) - v) * (static_cast<float>(frac) * (1.0f / 4294967296.0f));
                acc[i * 2 + c] += v * gain;
            }
        }
        Position += StepSize;
        if (Position >= end) {
            if (!Looping) {
                // The end of a ring that does not loop rewinds it, signals the stop, then reports
                // the offsets from the old cursor to the end, and offset 0. The rest of the slice
                // gets nothing from this voice.
                Position = 0;
                Playing = false;
                OnStop();
                Notify(fromByte, 0, true);
                return;
            }
            // Subtracting rather than zeroing keeps the overshoot and its fraction, so loops do
            // not drift. One flag is enough, since CreateStreamBuffer refuses rings that a slice
            // could go round.
            Position -= end;
            wrapped = true;
        }
    }
    Notify(fromByte, static_cast<uint32_t>(Position >> 32) * blockAlign, wrapped);
}

void ZD_AUDIOSTREAMBUFFER::MixInto(float* acc, uint32_t frames, float gain)
{
    Step(acc, frames, gain);
}

void ZD_AUDIOSTREAMBUFFER::Advance(uint32_t frames)
{
    Step(nullptr, frames, 0.0f);
}

// ---- device ----

ZD_AUDIODEVICE::~ZD_AUDIODEVICE()
{
    // Buffers that outlive their device become inert rather than dangling.
    std::lock_guard<std::mutex> g(Lock);
    for (ZD_AUDIOVOICE* v : Voices) v->pDevice = nullptr;
    Voices.clear();
    HeldFrames = 0;
    HeldBytes = 0;
}

uint64_t ZD_AUDIODEVICE::ConvertedFrames(const ZD_AUDIOFORMAT& format, size_t bytes)
{
    if (!ValidStaticFormat(format)) return 0;
    const uint64_t frames = bytes / static_cast<uint64_t>(format.BlockAlign);
    // Rounds up, so a partial last step still gets a frame: 3 frames at twice AUDIO_RATE give 2.
    // Bytes short of a whole source frame are dropped.
    return (frames * AUDIO_RATE + static_cast<uint64_t>(format.Rate) - 1) / static_cast<uint64_t>(format.Rate);
}

uint64_t ZD_AUDIODEVICE::StaticFrames()
{
    std::lock_guard<std::mutex> g(Lock);
    return HeldFrames;
}

uint64_t ZD_AUDIODEVICE::StaticBytes()
{
    std::lock_guard<std::mutex> g(Lock);
    return HeldBytes;
}

// Judges the totals, not the one sound: converted data, at 4 bytes per stereo frame, may be a
// fixed multiple of the stored bytes plus some slack.
bool AudioConversionFits(uint64_t heldFrames, uint64_t heldBytes, uint64_t frames, uint64_t bytes)
{
    // Sizes within a file's reach: none of these products comes near 2^64.
    return (heldFrames + frames) * 4 <= (heldBytes + bytes) * AUDIO_CONVERTED_PER_STORED + AUDIO_CONVERTED_SLACK_BYTES;
}

ZD_AUDIOBUFFER* ZD_AUDIODEVICE::CreateBuffer(const ZD_AUDIOFORMAT& format, const void* data, size_t bytes)
{
    if (!ValidStaticFormat(format) || !data) return nullptr;
    const uint64_t frames = bytes / static_cast<uint64_t>(format.BlockAlign);
    if (frames == 0) return nullptr;
    const uint64_t outFrames = ConvertedFrames(format, bytes);
    // Taken before the conversion, so that what is refused costs nothing; given back below when
    // the buffer cannot be made.
    {
        std::lock_guard<std::mutex> g(Lock);
        // The test and the reservation share one lock, so two creations at once cannot both claim
        // the same room. The conversion itself runs unlocked, and mixing can go on meanwhile.
        if (!AudioConversionFits(HeldFrames, HeldBytes, outFrames, bytes)) return nullptr;
        HeldFrames += outFrames;
        HeldBytes += bytes;
    }
    auto giveBack = [&] {
        std::lock_guard<std::mutex> g(Lock);
        HeldFrames -= std::min(HeldFrames, outFrames);
        HeldBytes -= std::min<uint64_t>(HeldBytes, bytes);
    };

    std::vector<int16_t> pcm;
    try {
        pcm.resize(outFrames * 2);
    } catch (const std::bad_alloc&) {
        giveBack();
        return nullptr;
    }
    const uint8_t* src = static_cast<const uint8_t*>(data);
    const int32_t bytesPerSample = format.Bits / 8;
    auto frameSample = [&](uint64_t frame, int ch) {
        return ReadSample(src + frame * format.BlockAlign + ch * bytesPerSample, format.Encoding, format.Bits);
    };
    const uint64_t step = StepFor(format.Rate);
    uint64_t pos = 0;
    for (uint64_t j = 0; j < outFrames; j++, pos += step) {
        uint64_t frame = pos >> 32;
        if (frame >= frames) frame = frames - 1;
        // The last source frame has no successor and blends with itself, which holds its value to
        // the end.
        uint64_t next = frame + 1 < frames ? frame + 1 : frame;
        uint32_t frac = static_cast<uint32_t>(pos);
        for (int c = 0; c < 2; c++) {
            // Mono feeds both sides; of more than two channels, only the first two are used.
            int ch = format.Channels == 1 ? 0 : c;
            float v = frameSample(frame, ch);
            if (frac) v += (frameSample(next, ch) - v) * (static_cast<float>(frac) * (1.0f / 4294967296.0f));
            pcm[j * 2 + c] = ToSample(v);
        }
    }

    // Once the buffer exists, its destructor gives the reservation back. The device lists the
    // buffer but does not delete it.
    ZD_AUDIOBUFFER* buffer = new (std::nothrow) ZD_AUDIOBUFFER(this, std::move(pcm), bytes);
    if (!buffer) {
        giveBack();
        return nullptr;
    }
    std::lock_guard<std::mutex> g(Lock);
    Voices.push_back(buffer);
    return buffer;
}

ZD_AUDIOSTREAMBUFFER* ZD_AUDIODEVICE::CreateStreamBuffer(const ZD_AUDIOFORMAT& format, uint32_t bytes, bool globalFocus)
{
    if (format.Encoding != AUDIO_ENC_PCM || format.Bits != 16 || format.Channels < 1 || format.Channels > 2) return nullptr;
    if (format.BlockAlign != format.Channels * 2 || format.Rate < RATE_MIN || format.Rate > RATE_MAX) return nullptr;
    if (bytes == 0 || bytes % static_cast<uint32_t>(format.BlockAlign) != 0) return nullptr;
    // One mixing slice must never carry the cursor all the way round the ring.
    uint64_t frames = bytes / static_cast<uint32_t>(format.BlockAlign);
    // The extra frame covers a cursor that starts between two frames. At AUDIO_RATE a slice moves
    // 512 frames, so the smallest ring accepted has 514.
    if (frames <= ((StepFor(format.Rate) * MIX_SLICE) >> 32) + 1) return nullptr;

    ZD_AUDIOSTREAMBUFFER* buffer = new (std::nothrow) ZD_AUDIOSTREAMBUFFER(this, format, bytes, globalFocus);
    if (!buffer) return nullptr;
    std::lock_guard<std::mutex> g(Lock);
    Voices.push_back(buffer);
    return buffer;
}

void ZD_AUDIODEVICE::SetFocus(bool focus)
{
    std::lock_guard<std::mutex> g(Lock);
    Focus = focus;
}

bool ZD_AUDIODEVICE::HasFocus()
{
    std::lock_guard<std::mutex> g(Lock);
    return Focus;
}

void ZD_AUDIODEVICE::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard<std::mutex> g(Lock);
    float acc[MIX_SLICE * 2];
    while (frames > 0) {
        // 1200 frames go as slices of 512, 512 and 176, each finding notifications once per voice.
        uint32_t n = std::min(frames, MIX_SLICE);
        std::fill(acc, acc + n * 2, 0.0f);
        for (ZD_AUDIOVOICE* v : Voices) {
            if (!v->Playing) continue;
            // Without focus, voices lacking global focus are muted but keep moving, so they resume
            // where they would have been.
            float gain = (Focus || v->GlobalFocus) ? v->Gain : 0.0f;
            if (gain == 0.0f)
                v->Advance(n);
            else
                v->MixInto(acc, n, gain);
        }
        // Clamping waits until all voices are summed, so a peak that another voice cancels is not
        // cut.
        for (uint32_t i = 0; i < n * 2; i++) out[i] = ToSample(acc[i]);
        out += n * 2;
        frames -= n;
    }
}

std::vector<int16_t> ZD_MEMAUDIODEVICE::Render(uint32_t frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    // Time advances only by the frames asked for, and each call goes on where the last one ended.
    Mix(out.data(), frames);
    return out;
}
