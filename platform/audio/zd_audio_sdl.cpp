#include <SDL.h>

#include <string>

#include "zd_audio.h"

namespace {

class ZD_SDLAUDIODEVICE : public ZD_AUDIODEVICE {
public:
    SDL_AudioDeviceID Id = 0;

    ~ZD_SDLAUDIODEVICE() override
    {
        // Closing waits for a running callback, so the mixer is idle before the base goes.
        if (Id) SDL_CloseAudioDevice(Id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void SDLCALL Callback(void* user, Uint8* stream, int len)
    {
        static_cast<ZD_SDLAUDIODEVICE*>(user)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
    }
};

}  // namespace

ZD_AUDIODEVICE* CreateSdlAudioDevice(std::string* why)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = std::string("SDL's audio could not start: ") + SDL_GetError();
        return nullptr;
    }
    ZD_SDLAUDIODEVICE* device = new ZD_SDLAUDIODEVICE;
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // Well under half of the music ring, so the refill always comes before the cursor.
    want.samples = 512;
    want.callback = &ZD_SDLAUDIODEVICE::Callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes, the mixer sees one format.
    device->Id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->Id == 0) {
        if (why) *why = std::string("no audio device could be opened: ") + SDL_GetError();
        delete device;
        return nullptr;
    }
    SDL_PauseAudioDevice(device->Id, 0);
    return device;
}
