#include "audio/zd_audio.h"
#include "zd_system.h"

bool ZD_SYSTEM::InitSound()
{
    ReleaseSoundDevice();
    SoundNote.clear();
    std::string why;
    pSoundDevice = CreateSdlAudioDevice(&why);
    // The game plays on silent; the player says why once at start-up.
    if (!pSoundDevice) SoundNote = "no sound: " + why + "; the game plays on silent";
    return true;
}

void ZD_SYSTEM::ReleaseSoundDevice()
{
    delete pSoundDevice;
    pSoundDevice = nullptr;
}

void ZD_SYSTEM::SetSoundFocus(bool focus)
{
    if (pSoundDevice) pSoundDevice->SetFocus(focus);
}
