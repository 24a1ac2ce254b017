#include "zd_system.h"

// Without a sound device no buffer or stream is ever made, so every sound and music stays silent.
// The device-backed paths arrive with the sound layer.
void ZD_SYSTEM::CreateSound(ZD_SOUND*)
{
    if (!pSoundDevice) return;
}

void ZD_SYSTEM::ReleaseSound(ZD_SOUND*) {}

void ZD_SYSTEM::CreateMusic(ZD_MUSIC*)
{
    if (!pSoundDevice) return;
}

void ZD_SYSTEM::ReleaseMusic(ZD_MUSIC*) {}
