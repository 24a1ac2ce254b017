/*
 * Runs a bullet emitter one frame at a time: it measures how far the pattern is through its life,
 * checks the emitter's place against the play area and, once the countdown is out, fires a volley.
 * The owner's turn and zoom move the bullets' starting points, while the pattern's ranges,
 * evaluated at the current progress, shape each bullet. FrameCount, Countdown and Aim carry over
 * between calls, so Update belongs once in a frame until it returns true.
 */
#include "zr_danmak.h"

#include <cmath>

#include "zd_ceilings.h"
#include "zd_danmak.h"
#include "zd_math.h"
#include "zd_project.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_pool.h"

void* ZR_DANMAK::operator new(size_t size)
{
    return TakeBlock<ZR_DANMAK>(size);
}

void ZR_DANMAK::operator delete(void* p, size_t size) noexcept
{
    GiveBlock<ZR_DANMAK>(p, size);
}

namespace {

// Far beyond any pattern; a damaged count must not fill memory with bullets.
constexpr int32_t VOLLEY_MAX = ZD_CEILING::VOLLEY_BULLETS_MAX;

}  // namespace

bool ZR_DANMAK::Update()
{
    if (Finished) return true;
    const ZD_DANMAK* d = pPattern;
    const ZR_OBJECT* o = pOwner;
    // Without its pattern, game or owner there is nothing to fire and no lifetime to count.
    if (!d || !pGame || !pGame->pProject || !o) return Finished;
    ZD_RANDOM& random = pGame->pProject->Random[0];
    // A pattern without a positive lifetime runs its one update at the start of its ranges.
    const float t = d->LifeFrame > 0 ? static_cast<float>(FrameCount) / static_cast<float>(d->LifeFrame) : 0.0f;
    auto eval = [&](const ZD_RANGE& range) { return range.Evaluate(random, t); };

    const float theta = AngleToRadian(o->World.Angle);
    // Zoom is fixed point with 65536 for 1: at angle 0 a zoom of 131072 gives c = 2 and s = 0, so
    // an offset of 10 lands 20 from the owner.
    const float z = static_cast<float>(o->World.Zoom) / 65536.0f;
    const float c = z * cosf(theta);
    const float s = z * sinf(theta);

    bool mayFire = true;
    if (!IgnoreArea) {
        const float px = OffsetX * c + o->World.X - OffsetY * s - pGame->ViewX;
        const float py = OffsetY * c + OffsetX * s + o->World.Y - pGame->ViewY;
        const ZD_RECTI& area = pGame->pProject->PlayRect;
        // Kept: the grace of 64 pixels above the top only, and the right and bottom bounds taken
        // from the width and height; the shoot command tests its own, different area.
        mayFire = static_cast<float>(area.X) <= px && px <= static_cast<float>(area.W) &&
                  static_cast<float>(WrapSub(area.Y, 64)) <= py && py <= static_cast<float>(area.H);
    }

    // CountDown is reached only inside the area, so the wait stands still while the emitter is
    // outside, though FrameCount below goes on.
    if (mayFire && CountDown(Countdown) <= 0) {
        int32_t n = TruncToInt(eval(d->ShootNum));
        if (n > VOLLEY_MAX) n = VOLLEY_MAX;
        int32_t made = 0;
        for (int32_t i = 0; i < n; i++) {
            ZR_OBJECT* b = pGame->CreateObject(pBullet, nullptr);
            if (!b) break;
            made++;
            const float ox = eval(d->OffsetX) + static_cast<float>(WrapMul(i, d->AddPosX)) + OffsetX;
            const float oy = eval(d->OffsetY) + static_cast<float>(WrapMul(i, d->AddPosY)) + OffsetY;
            b->Local.X = ox * c + o->World.X - oy * s;
            b->Local.Y = oy * c + ox * s + o->World.Y;

            const float a = (eval(d->Angle) + static_cast<float>(WrapMul(i, d->AddAngle)) +
                             static_cast<float>(d->TargetAngle)) *
                            DEGREE_TO_ANGLE;
            // With Lock the first bullet's aim serves the later bullets and volleys too; without
            // it each bullet aims afresh from its own starting point. When no player ship is
            // found, Aim keeps its earlier value.
            if (!(d->Lock && Aimed)) {
                switch (d->TargetMode) {
                case ZD_DANMAK::TARGET_PLAYER: {
                    const ZR_PLAYER* player = pGame->GetPlayer(0);
                    if (player && player->pShip) {
                        const ZR_OBJECT* ship = player->pShip;
                        // Angle 0 points along +Y, to match the velocity below: a ship straight
                        // along +X gives minus a quarter turn, and -sin of that makes VX positive.
                        Aim = -atan2f(ship->World.X - b->Local.X, ship->World.Y - b->Local.Y) * RADIAN_TO_ANGLE;
                    }
                    break;
                }
                case ZD_DANMAK::TARGET_MOVE: Aim = static_cast<float>(o->Direction); break;
                case ZD_DANMAK::TARGET_NONE: Aim = 0.0f; break;
                case ZD_DANMAK::TARGET_ROTATION: Aim = static_cast<float>(o->World.Angle); break;
                default: break;
                }
                Aimed = true;
            }

            const float speed = (eval(d->Speed) + static_cast<float>(WrapMul(i, d->AddSpeed))) * 0.01f;
            const float phi = (a + Aim) * ANGLE_TO_RADIAN;
            b->Local.VX = -speed * sinf(phi);
            b->Local.VY = speed * cosf(phi);
            b->Direction = TruncToInt(a + Aim);
            b->World = b->Local;
        }
        if (made > 0) pGame->PlaySound(pSound);
        // Evaluated anew after each volley, even one that made no bullet.
        Countdown = TruncToInt(eval(d->Interval));
    }

    FrameCount++;
    if (FrameCount >= d->LifeFrame) Finished = true;
    return Finished;
}
