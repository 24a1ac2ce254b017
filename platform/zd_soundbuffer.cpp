#include "zd_soundbuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/zd_audio.h"
#include "zd_bytes.h"

namespace {

constexpr uint32_t TAIL_BYTES = 16;          // the buffer is made this much longer than the sound
constexpr uint32_t FORMAT_RECORD_MIN = 14;   // the format record without its sample size
constexpr uint32_t FORMAT_RECORD_MAX = 40;   // the extensible record
constexpr uint16_t TAG_PCM = 1;
constexpr uint16_t TAG_FLOAT = 3;
constexpr uint16_t TAG_EXTENSIBLE = 0xFFFE;

// Only the bytes the chunk holds fill the record; the rest stays zero.
ZD_WAVEFORMAT ReadFormat(const uint8_t* body, uint32_t size)
{
    uint8_t r[FORMAT_RECORD_MAX] = {};
    std::memcpy(r, body, std::min(size, FORMAT_RECORD_MAX));
    ZD_WAVEFORMAT f;
    f.FormatTag = ReadLe16(r + 0);
    f.Channels = ReadLe16(r + 2);
    f.SamplesPerSec = ReadLe32(r + 4);
    f.AvgBytesPerSec = ReadLe32(r + 8);
    f.BlockAlign = ReadLe16(r + 12);
    f.BitsPerSample = ReadLe16(r + 14);
    f.ExtraSize = ReadLe16(r + 16);
    f.ValidBits = ReadLe16(r + 18);
    f.ChannelMask = ReadLe32(r + 20);
    std::memcpy(f.SubFormat, r + 24, 16);
    return f;
}

// The encodings a buffer can be made with; anything else the device refuses.
bool ToAudioFormat(const ZD_WAVEFORMAT& w, ZD_AUDIOFORMAT* out)
{
    uint16_t tag = w.FormatTag;
    if (tag == TAG_EXTENSIBLE) {
        static const uint8_t base[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        if (w.ExtraSize < 22 || std::memcmp(w.SubFormat + 2, base, sizeof base) != 0) return false;
        tag = ReadLe16(w.SubFormat);
    }
    if (tag == TAG_PCM)
        out->Encoding = AUDIO_ENC_PCM;
    else if (tag == TAG_FLOAT)
        out->Encoding = AUDIO_ENC_FLOAT;
    else
        return false;
    if (w.SamplesPerSec > INT32_MAX) return false;
    out->Channels = w.Channels;
    out->Rate = static_cast<int32_t>(w.SamplesPerSec);
    out->BlockAlign = w.BlockAlign;
    out->Bits = w.BitsPerSample;
    return true;
}

}  // namespace

int32_t PercentToVolume(int32_t percent)
{
    if (percent < 0) return AUDIO_VOLUME_MIN;
    if (percent == 0 || percent > 100) return AUDIO_VOLUME_MAX;
    return (percent - 100) * 100;
}

bool ParseWave(const uint8_t* bytes, size_t count, ZD_WAVEINFO* info)
{
    *info = ZD_WAVEINFO{};
    if (!bytes || count < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(ReadLe32(bytes + 4));
    uint64_t pos = 12;
    if (pos >= riffEnd) return false;
    while (pos < riffEnd) {
        // A header or body that would run past the bytes given ends the walk or is cut to them.
        if (pos + 8 > count) break;
        const uint8_t* header = bytes + pos;
        const uint32_t size = ReadLe32(header + 4);
        pos += 8;
        const uint32_t held = static_cast<uint32_t>(std::min<uint64_t>(size, count - pos));
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < FORMAT_RECORD_MIN) return false;
            info->Format = ReadFormat(bytes + pos, held);
            info->HasFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            info->pData = bytes + pos;
            info->DataSize = held;
            return true;
        }
        pos += static_cast<uint64_t>(size) + (size & 1);
    }
    return false;
}

ZD_SOUNDBUFFER::~ZD_SOUNDBUFFER()
{
    Release();
}

bool ZD_SOUNDBUFFER::Create(ZD_AUDIODEVICE* device, const void* bytes, int32_t count)
{
    if (Created) Release();
    RefusedFrames = 0;
    if (!bytes || count <= 0) return false;
    ZD_WAVEINFO wave;
    if (!ParseWave(static_cast<const uint8_t*>(bytes), static_cast<size_t>(count), &wave)) return false;

    ZD_AUDIOFORMAT format;
    if (!device || !wave.HasFormat || !ToAudioFormat(wave.Format, &format)) return false;
    // An empty sound gives nothing to copy in, and the buffer is refused as a failed lock would be.
    if (wave.DataSize == 0) return false;
    // Refused before its bytes are copied: the device would refuse it after.
    const uint64_t stored = static_cast<uint64_t>(wave.DataSize) + TAIL_BYTES;
    const uint64_t frames = ZD_AUDIODEVICE::ConvertedFrames(format, static_cast<size_t>(stored));
    if (!AudioConversionFits(device->StaticFrames(), device->StaticBytes(), frames, stored)) {
        RefusedFrames = frames;
        return false;
    }

    // The extra tail is silence: zero bytes, or the midpoint for unsigned 8-bit samples.
    const uint8_t silence = format.Encoding == AUDIO_ENC_PCM && format.Bits == 8 ? 0x80 : 0x00;
    std::vector<uint8_t> samples(static_cast<size_t>(wave.DataSize) + TAIL_BYTES, silence);
    std::memcpy(samples.data(), wave.pData, wave.DataSize);
    ZD_AUDIOBUFFER* buffer = device->CreateBuffer(format, samples.data(), samples.size());
    if (!buffer) return false;

    pBuffer = buffer;
    DataSize = static_cast<int32_t>(wave.DataSize);
    Created = true;
    return true;
}

int32_t ZD_SOUNDBUFFER::SetVolume(int32_t percent)
{
    Volume = PercentToVolume(percent);
    return Volume;
}

void ZD_SOUNDBUFFER::SetMute(bool mute)
{
    Mute = mute;
    bool playing;
    if (Created && pBuffer->GetStatus(&playing)) pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
}

void ZD_SOUNDBUFFER::Play()
{
    bool playing;
    if (!Created || !pBuffer->GetStatus(&playing)) return;
    pBuffer->SetVolume(Mute ? AUDIO_VOLUME_MIN : Volume);
    pBuffer->Play();
}

void ZD_SOUNDBUFFER::Release()
{
    if (!Created) return;
    delete pBuffer;
    pBuffer = nullptr;
    Created = false;
}
