// Wave data from a project: chunk walk, format conversion, a short mix.
#include <cstddef>
#include <cstdint>

#include "audio/zd_audio.h"
#include "zd_soundbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZD_WAVEINFO info;
    ParseWave(data, size, &info);
    if (size > (1u << 24)) return 0;
    ZD_MEMAUDIODEVICE device;
    ZD_SOUNDBUFFER buffer;
    if (buffer.Create(&device, data, static_cast<int32_t>(size))) {
        buffer.SetVolume(50);
        buffer.Play();
        device.Render(256);
        buffer.Release();
    }
    return 0;
}
