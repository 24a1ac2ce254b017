#include "audio/zd_audio.h"
#include "zd_system.h"

bool ZD_SYSTEM::InitSound()
{
    ReleaseSoundDevice();
    pSoundDevice = CreateSdlAudioDevice();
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
