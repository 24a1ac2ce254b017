/*
 * Places a player's options and turns the shots they fire. CreateObject makes the game object and
 * PlaceInFormation loads its starting offset; without an object the other methods return at once.
 * Update then picks an offset by type, adds it to a delayed point of the player's movement
 * history, or takes a trail point as it is, and last sets the facing. AimShot uses that facing to
 * move a bullet, already placed from the ship, over to the option.
 */
#include <cmath>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// Angles count 65536 to a full turn, so one update turns an option by a sixteenth of a circle.
constexpr int32_t TURN_STEP = 4096;
constexpr int32_t FORMATION_BUTTON = 8;

enum { TYPE_FIXED = 0, TYPE_SWITCHING = 1, TYPE_TRAIL = 2, TYPE_ROLLING = 3 };
enum { DIR_FORMATION = 0, DIR_AWAY = 1, DIR_ALONG = 2, DIR_SHIP = 3 };

struct ENTRY {
    float X, Y, Angle;
    int32_t RollSpeed;
};

// Formation entry k, from the rotated table when the player is rotated. The index only ever comes
// from a bounded count, but it is held inside the table all the same.
ENTRY Entry(const ZR_PLAYER& player, const ZD_PLAYER_OPTION& def, int32_t k)
{
    if (k < 0 || k >= ZD_PLAYER_OPTION::FORMATIONS) k = 0;
    const ZD_PLAYER_OPTION::FORMATION& f = player.Rotated ? def.RotFormation[k] : def.Formation[k];
    return ENTRY{static_cast<float>(f.X), static_cast<float>(f.Y), static_cast<float>(f.Angle) * DEGREE_TO_RADIAN,
                 f.RollSpeed};
}

// How far back along a history the option sits.
int32_t Delay(const ZD_PLAYER_OPTION& def)
{
    int32_t n = def.MoveDelay;
    if (n < 0) return 0;
    if (n >= ZR_PLAYER::HISTORY) return ZR_PLAYER::HISTORY - 1;
    return n;
}

}  // namespace

void ZR_PLAYER_OPTION::CreateObject(ZR_PLAYER& player)
{
    if (!pDef || !player.pGame || !player.pShip) return;
    ZR_OBJECT* o = player.pGame->CreateObject(pDef->Object0.As<ZD_OBJECT>(), nullptr);
    // Stored before the null test, so a failed creation also clears the old link.
    pObject = o;
    if (!o) return;
    o->Local.X = player.pShip->Local.X;
    o->Local.Y = player.pShip->Local.Y;
    o->World = o->Local;
    o->pPlayer = &player;
    o->SetAttrib(ZR_OBJECT::ATTR_SUSPENDED, !Enabled);
    PlaceInFormation(player);
}

void ZR_PLAYER_OPTION::PlaceInFormation(ZR_PLAYER& player)
{
    if (!player.pShip || !pObject || !pDef) return;
    ENTRY e = Entry(player, *pDef, FormIndex);
    if (pDef->Type == TYPE_FIXED || pDef->Type == TYPE_SWITCHING || pDef->Type == TYPE_ROLLING) {
        // Start and target are set equal, so a switching option has no leftover blend to run.
        OffsetX = FromX = ToX = e.X;
        OffsetY = FromY = ToY = e.Y;
        OffsetAngle = FromAngle = ToAngle = e.Angle;
    }
    if (pDef->Type == TYPE_FIXED || pDef->Type == TYPE_SWITCHING) Blend = 1.0f;
    if (pDef->Type == TYPE_ROLLING) {
        // Inverse of the rolling formula in Update: an entry at (0, -32) gives half a turn, 32768,
        // and a Radius of 32, from which Update computes (0, -32) again.
        RollAngle = ToAngle16(std::atan2(-e.Y, -e.X) + QUARTER_TURN);
        Radius = std::sqrt(e.X * e.X + e.Y * e.Y);
    }
    pObject->Local.Angle = 0;
}

void ZR_PLAYER_OPTION::Update(ZR_PLAYER& player, bool controlled)
{
    if (!pObject || !pDef) return;
    ZR_OBJECT* o = pObject;
    const ZD_PLAYER_OPTION& def = *pDef;
    uint32_t button = player.pDef ? player.pDef->ActionMask(FORMATION_BUTTON) : 0u;

    // Without control the offsets are not chosen anew and buttons do nothing, but the option still
    // follows the history and turns below.
    if (controlled) {
        if (def.Type == TYPE_FIXED) {
            ENTRY e = Entry(player, def, FormIndex);
            OffsetX = e.X;
            OffsetY = e.Y;
            OffsetAngle = e.Angle;
        } else if (def.Type == TYPE_SWITCHING) {
            if ((player.Pressed & button) && def.SwitchNum > 0) FormIndex = (FormIndex + 1) % def.SwitchNum;
            ENTRY e = Entry(player, def, FormIndex);
            // Runs on every controlled update, not just on a press, so the blend restarts from the
            // present offset and covers 1/TraceDelay of what is left. With a TraceDelay of 4 and
            // 32 to go, it moves 8, then 6.
            FromX = OffsetX;
            FromY = OffsetY;
            FromAngle = OffsetAngle;
            ToX = e.X;
            ToY = e.Y;
            ToAngle = e.Angle;
            Blend = 0.0f;
        } else if (def.Type == TYPE_ROLLING) {
            ENTRY e = Entry(player, def, FormIndex);
            if (def.AutoRoll || (player.Held & button)) {
                // RollSpeed is in hundredths of a degree per update: 100 gives 6553600 / 360 / 100
                // = 182 angle units. The mask below keeps negative rolls within 0 to 65535.
                int32_t d = WrapMul(e.RollSpeed, 65536) / 360 / 100;
                RollAngle = WrapAdd(RollAngle, d) & 0xFFFF;
            }
            float r = AngleToRadian(RollAngle);
            OffsetX = -std::sin(r) * Radius;
            OffsetY = std::cos(r) * Radius;
            OffsetAngle = e.Angle;
        }
    }

    const ZR_PLAYER::POINT& h = player.MoveHistory[Delay(def)];
    if (def.Type == TYPE_FIXED || def.Type == TYPE_ROLLING) {
        o->Local.X = h.X + OffsetX;
        o->Local.Y = h.Y + OffsetY;
    } else if (def.Type == TYPE_SWITCHING) {
        if (Blend < 1.0f) {
            // A delay of 0 moves at once, as a whole step would.
            float step = def.TraceDelay == 0 ? 1.0f : 1.0f / static_cast<float>(def.TraceDelay);
            Blend = Blend + step;
            if (Blend > 1.0f) Blend = 1.0f;
        }
        OffsetX = (1.0f - Blend) * FromX + Blend * ToX;
        OffsetY = (1.0f - Blend) * FromY + Blend * ToY;
        OffsetAngle = (1.0f - Blend) * FromAngle + Blend * ToAngle;
        o->Local.X = h.X + OffsetX;
        o->Local.Y = h.Y + OffsetY;
    } else if (def.Type == TYPE_TRAIL) {
        OffsetX = OffsetY = 0.0f;
        OffsetAngle = player.Rotated ? QUARTER_TURN : 0.0f;
        // Trail options take the recorded point itself, with no formation offset.
        const ZR_PLAYER::POINT& t = player.TrailHistory[Delay(def)];
        o->Local.X = t.X;
        o->Local.Y = t.Y;
    }

    bool turn = false;
    if (def.Dir == DIR_FORMATION) {
        o->Local.Angle = ToAngle16(OffsetAngle);
    } else if (def.Dir == DIR_AWAY) {
        TurnTarget = WrapAdd(player.MoveAngle, 32768) & 0xFFFF;
        turn = true;
    } else if (def.Dir == DIR_ALONG) {
        TurnTarget = player.MoveAngle & 0xFFFF;
        turn = true;
    } else if (def.Dir == DIR_SHIP && player.pShip) {
        const ZR_OBJECT* ship = player.pShip;
        // Needs the position set above. Angle 0 points along +Y, so a ship straight above the
        // option gives half a turn.
        o->Local.Angle = ToAngle16(std::atan2(ship->Local.Y - o->Local.Y, ship->Local.X - o->Local.X) + THREE_QUARTER_TURN);
    }
    if (turn) {
        // Kept: the angle steps past the target instead of settling on it.
        int32_t delta = WrapSub(TurnTarget, o->Local.Angle) & 0xFFFF;
        // Takes the shorter way round: from 0 towards 60000 the difference is at least 32768, so
        // the angle steps down. An exact half turn also steps down.
        if (delta != 0) o->Local.Angle = delta < 32768 ? WrapAdd(o->Local.Angle, TURN_STEP) : WrapSub(o->Local.Angle, TURN_STEP);
    }
}

void ZR_PLAYER_OPTION::AimShot(ZR_PLAYER& player, ZR_OBJECT* bullet)
{
    // The line's offset is measured from the ship, so without one there is nothing to turn.
    if (!pObject || !pDef || !bullet || !player.pShip) return;
    const ZR_OBJECT* ship = player.pShip;
    float dx = bullet->Local.X - ship->Local.X;
    float dy = bullet->Local.Y - ship->Local.Y;
    float vx = bullet->Local.VX, vy = bullet->Local.VY;

    int32_t heading = ToAngle16(std::atan2(-vy, -vx) + QUARTER_TURN);
    int32_t h = WrapAdd(heading, pObject->Local.Angle);
    // a turns the offset and b the velocity. Unrotated, a shot straight up has heading 32768; with
    // an option angle of 0, a is a full turn and b stays 32768, so nothing turns. Rotated, a shot
    // to the right keeps its course at an option angle of 16384.
    int32_t a = player.Rotated ? h : WrapAdd(h, 32768);
    int32_t b = player.Rotated ? WrapSub(h, 16384) : h;
    float ra = AngleToRadian(a);
    float rb = AngleToRadian(b);

    float r = std::sqrt(vx * vx + vy * vy);
    bullet->Local.VX = -std::sin(rb) * r;
    bullet->Local.VY = std::cos(rb) * r;
    float ca = std::cos(ra), sa = std::sin(ra);
    bullet->Local.X = pObject->Local.X + (dx * ca - dy * sa);
    bullet->Local.Y = pObject->Local.Y + (dy * ca + dx * sa);

    // FireBullet copied the position to World before this move, so it has to be copied again.
    bullet->World.X = bullet->Local.X;
    bullet->World.Y = bullet->Local.Y;
    bullet->World.VX = bullet->Local.VX;
    bullet->World.VY = bullet->Local.VY;
}
