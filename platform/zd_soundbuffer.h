// The player of one sound effect: a static buffer made from a RIFF WAVE file in memory.
#pragma once
#include <cstddef>
#include <cstdint>

class ZD_AUDIODEVICE;
class ZD_AUDIOBUFFER;

// Percent as the definitions store it, to hundredths of a decibel; shared with the music stream.
int32_t PercentToVolume(int32_t percent);

// The wave format record as stored at the start of a "fmt " chunk (the extensible form included).
struct ZD_WAVEFORMAT {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;
    uint16_t ValidBits = 0;
    uint32_t ChannelMask = 0;
    uint8_t SubFormat[16] = {};
};

// What the chunk walk finds; every size within the bytes given.
struct ZD_WAVEINFO {
    bool HasFormat = false;
    ZD_WAVEFORMAT Format;
    const uint8_t* pData = nullptr;
    uint32_t DataSize = 0;
};

// Walks the chunks up to the first "data" chunk. False when the bytes are not RIFF WAVE, hold no
// chunk, have a "fmt " chunk shorter than 14 bytes, or reach no "data" chunk.
bool ParseWave(const uint8_t* bytes, size_t count, ZD_WAVEINFO* info);

class ZD_SOUNDBUFFER {
public:
    int32_t DataSize = 0;
    int32_t Volume = 0;
    ZD_AUDIOBUFFER* pBuffer = nullptr;
    bool Mute = false;
    bool Created = false;
    // The frames the last Create would have converted the sound to, when it failed for passing
    // what the sounds may take converted (AudioConversionFits); 0 otherwise.
    uint64_t RefusedFrames = 0;

    ZD_SOUNDBUFFER() = default;
    ~ZD_SOUNDBUFFER();
    ZD_SOUNDBUFFER(const ZD_SOUNDBUFFER&) = delete;
    ZD_SOUNDBUFFER& operator=(const ZD_SOUNDBUFFER&) = delete;

    bool Create(ZD_AUDIODEVICE* device, const void* bytes, int32_t count);
    int32_t SetVolume(int32_t percent);
    void SetMute(bool mute);
    void Play();
    void Release();
};
