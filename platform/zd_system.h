// The one platform object: drawing device and its cached states, sound device, input, screen settings.
#pragma once
#include <cstdint>

#include "gfx/zd_gfx.h"

class ZD_TEXTURE;
class ZD_SOUND;
class ZD_MUSIC;
class ZD_SOUNDBUFFER;
class ZD_STREAM;
class ZD_AUDIODEVICE;

class ZD_SYSTEM {
public:
    // ---- drawing device and screen (window and device) ----
    ZD_GFXDEVICE* pDevice = nullptr;
    ZD_GFXTEXTURE* pPlayTarget = nullptr;
    ZD_GFXPRESENT PresentParams;

    // Caches of what drawing sets before every draw. The texture is cached by its unique id.
    uint64_t CacheTextureId = 0;
    uint32_t CacheFVF = 0;
    int32_t CacheFilter = 0;
    int32_t CacheBlend = 0;
    int32_t CacheAddress = 0;

    void SetBlendMode(int32_t mode);
    void SetFilter(int32_t mode);
    void SetAddressMode(int32_t mode);
    void SetTexture(ZD_GFXTEXTURE* texture);
    void SetFVF(uint32_t fvf);
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

    void CreateTexture(ZD_TEXTURE* texture);
    void ReleaseTexture(ZD_TEXTURE* texture);

    // ---- sound ----
    ZD_AUDIODEVICE* pSoundDevice = nullptr;  // none: every sound and music is silent

    // Opens the sound device at 44100 Hz, 16-bit stereo. No device is no failure: the game runs
    // silent. False only for a device that exists but cannot be set up, which ours never is.
    bool InitSound();
    void ReleaseSoundDevice();
    // The window's focus: effects are silent without it, the music plays on.
    void SetSoundFocus(bool focus);

    void CreateSound(ZD_SOUND* sound);
    void ReleaseSound(ZD_SOUND* sound);
    void CreateMusic(ZD_MUSIC* music);
    void ReleaseMusic(ZD_MUSIC* music);

    // ---- input and settings ----

    // ---- window, toggle, lifecycle ----
};

extern ZD_SYSTEM System;
