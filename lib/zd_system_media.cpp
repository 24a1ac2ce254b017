// The platform object's methods that take definitions: built with the definitions, so the platform
// layer never reaches up into them.
#include "audio/zd_audio.h"
#include "zd_debug.h"
#include "zd_music.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zd_texture.h"

ZD_GFXREFUSAL ZD_SYSTEM::CreateTexture(ZD_TEXTURE* texture)
{
    if (!texture || !texture->pData || texture->DataSize <= 0 || !pDevice) return ZD_GFXREFUSAL::NONE;
    ZD_GFXREFUSAL refusal = ZD_GFXREFUSAL::NONE;
    ZD_GFXTEXTURE* t =
        pDevice->CreateTextureFromMemory(texture->pData, static_cast<size_t>(texture->DataSize), texture->ColorKey, &refusal);
    if (!t) return refusal;
    texture->pHandle = t;
    texture->SizeX = static_cast<float>(t->Width);
    texture->SizeY = static_cast<float>(t->Height);
    texture->InvSizeX = 1.0f / static_cast<float>(t->Width);
    texture->InvSizeY = 1.0f / static_cast<float>(t->Height);
    return ZD_GFXREFUSAL::NONE;
}

void ZD_SYSTEM::ReleaseTexture(ZD_TEXTURE* texture)
{
    if (!texture || !texture->pHandle) return;
    if (texture->pHandle->Id == CacheTextureId) CacheTextureId = 0;
    delete texture->pHandle;
    texture->pHandle = nullptr;
}

void ZD_SYSTEM::CreateSound(ZD_SOUND* sound)
{
    if (!sound || !sound->pData || sound->DataSize <= 0 || !pSoundDevice) return;
    ZD_SOUNDBUFFER* buffer = new ZD_SOUNDBUFFER;
    if (buffer->Create(pSoundDevice, sound->pData, sound->DataSize)) {
        sound->pHandle = buffer;
        return;
    }
    // A sound past what sounds may hold converted is refused as an unreadable one is; the line
    // says why it stays silent.
    if (buffer->RefusedFrames)
        DebugPrint("the sound %s stays silent: converted to 44100 Hz stereo it would take %llu frames, and with the sounds built "
                   "before it pass what sounds may take converted: %llu bytes for every byte their waves store, plus %llu bytes\n",
                   sound->SoundName.c_str(), static_cast<unsigned long long>(buffer->RefusedFrames),
                   static_cast<unsigned long long>(AUDIO_CONVERTED_PER_STORED), static_cast<unsigned long long>(AUDIO_CONVERTED_SLACK_BYTES));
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
    // Refused as a file the decoder cannot open is; the line says why it stays silent.
    if (stream->Check.Verdict != ZD_VORBISVERDICT::PASSED)
        DebugPrint("the music %s stays silent: %s\n", music->MusicName.c_str(), stream->Check.Why.c_str());
    delete stream;
    music->pHandle = nullptr;
}

void ZD_SYSTEM::ReleaseMusic(ZD_MUSIC* music)
{
    if (!music || !music->pHandle) return;
    delete music->pHandle;  // its destructor closes the stream and ends its worker
    music->pHandle = nullptr;
}
