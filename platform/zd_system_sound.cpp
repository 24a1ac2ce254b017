#include "audio/zd_audio.h"
#include "zd_music.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_stream.h"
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

void ZD_SYSTEM::CreateSound(ZD_SOUND* sound)
{
    if (!sound || !sound->pData || sound->DataSize <= 0 || !pSoundDevice) return;
    ZD_SOUNDBUFFER* buffer = new ZD_SOUNDBUFFER;
    if (buffer->Create(pSoundDevice, sound->pData, sound->DataSize)) {
        sound->pHandle = buffer;
        return;
    }
    buffer->Release();
    delete buffer;
    sound->pHandle = nullptr;
}

void ZD_SYSTEM::ReleaseSound(ZD_SOUND* sound)
{
    if (!sound || !sound->pHandle) return;
    sound->pHandle->Release();
    delete sound->pHandle;
    sound->pHandle = nullptr;
}

void ZD_SYSTEM::CreateMusic(ZD_MUSIC* music)
{
    if (!music || !pSoundDevice) return;
    ZD_STREAM* stream = new ZD_STREAM;
    if (stream->Open(pSoundDevice, music->MusicName.c_str())) {
        music->pHandle = stream;
        return;
    }
    delete stream;
    music->pHandle = nullptr;
}

void ZD_SYSTEM::ReleaseMusic(ZD_MUSIC* music)
{
    if (!music || !music->pHandle) return;
    delete music->pHandle;  // its destructor closes the stream and ends its worker
    music->pHandle = nullptr;
}
