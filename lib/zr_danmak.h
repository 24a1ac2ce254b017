// A running bullet pattern: fires volleys around its owner for the pattern's LIFEFRAME frames.
#pragma once
#include <cstddef>
#include <cstdint>

class ZD_DANMAK;
class ZD_OBJECT;
class ZD_SOUND;
class ZR_GAME;
class ZR_OBJECT;

class ZR_DANMAK {
public:
    bool Released = false;
    bool Finished = false;
    bool Aimed = false;
    bool IgnoreArea = false;
    float OffsetX = 0.0f;
    float OffsetY = 0.0f;
    int32_t FrameCount = 0;
    int32_t Countdown = 0;
    float Aim = 0.0f;
    ZD_DANMAK* pPattern = nullptr;
    ZD_OBJECT* pBullet = nullptr;
    ZD_SOUND* pSound = nullptr;
    ZR_GAME* pGame = nullptr;
    ZR_OBJECT* pOwner = nullptr;

    // Started and run out by the hundred in a busy stage: the storage is reused.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;

    // One frame; whether the emitter has run its course.
    bool Update();

private:
    friend class ZR_EMITTERS;
    // Where the index of emitters by owner holds it (zr_emitters.h): its slot in the game's list
    // and its neighbours among its owner's emitters, in list order.
    int32_t Slot = -1;
    ZR_DANMAK* pOwnerPrev = nullptr;
    ZR_DANMAK* pOwnerNext = nullptr;
};
