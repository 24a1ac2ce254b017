#include "zr_player.h"

#include <cstring>

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_stage.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

// By direction index (bits 12 to 15 of the input word: up 1, down 2, left 4, right 8).
struct DIRECTION {
    int32_t Vertical;    // the speed-ratio index always, and the pattern index of a vertical stage
    int32_t Horizontal;  // the pattern index of a horizontal stage
    int32_t Angle;       // -1 leaves the movement angle as it is
};
constexpr DIRECTION Directions[16] = {
    {0, 0, -1},     // none
    {3, 1, 32768},  // up
    {4, 2, 0},      // down
    {0, 0, 0},      // up, down
    {1, 4, 16384},  // left
    {5, 7, 24576},  // up, left
    {7, 8, 8192},   // down, left
    {1, 4, 16384},  // up, down, left
    {2, 3, 49152},  // right
    {6, 5, 40960},  // up, right
    {8, 6, 57344},  // down, right
    {2, 3, 49152},  // up, down, right
    {0, 0, 0},      // left, right
    // Kept: with left and right cancelled the angle points against the up or down still held.
    {3, 1, 0},      // up, left, right
    {4, 2, 32768},  // down, left, right
    {0, 0, 0},      // all four
};

constexpr float FAR_AWAY_X = -9999.0f;
constexpr float FAR_AWAY_Y = 9999.0f;
constexpr float SHIP_MARGIN = 8.0f;

int32_t DirectionIndex(uint32_t word)
{
    return static_cast<int32_t>((word >> 12) & 15u);
}

// One hold countdown: -1 without a setting, else counting down to 0 while the button is held.
void HoldCountdown(int32_t& count, int32_t setting, bool held)
{
    if (setting <= 0)
        count = -1;
    else if (!held)
        count = setting;
    else if (count > 0)
        count--;
}

}  // namespace

uint32_t ZR_PLAYER::Mask(int32_t action) const
{
    return pDef ? pDef->ActionMask(action) : 0u;
}

void ZR_PLAYER::ResetHistories()
{
    for (int32_t i = 0; i < HISTORY; i++) {
        MoveHistory[i] = POINT{FAR_AWAY_X, FAR_AWAY_Y};
        TrailHistory[i] = POINT{FAR_AWAY_X, FAR_AWAY_Y};
    }
}

void ZR_PLAYER::Setup(ZD_PLAYER* def)
{
    if (!def) return;
    ZD_OBJECT* shipDef = def->Object.As<ZD_OBJECT>();
    if (!shipDef) return;

    pDef = def;
    pShip = nullptr;
    for (int32_t& g : Gauges) g = 0;
    for (int32_t i = 0; i < OPTIONS; i++) {
        ZR_PLAYER_OPTION& option = Options[i];
        bool used = i < def->MaxOption;
        option.pDef = used ? &def->Options[i] : nullptr;
        option.Enabled = used && i < def->InitOption;
        option.pObject = nullptr;
    }
    ResetHistories();
    Score = Lives = Bombs = 0;
    HitPause = Combo = GrazeNow = GrazeBefore = 0;
    GrazeGauges = 0;
    StockItem = -1;
    SinceShot = 0;
    MainPause = SubPause = 0;
    PowerCount = 0;
    SpeedLevel = 0;
    BuildRows();
    MaxLife = KeptLife = shipDef->Param[ZD_OBJECT::PARAM_LIFE];
}

void ZR_PLAYER::StartStage()
{
    pShip = nullptr;
    MainPause = SubPause = 0;
    PressCount = SlowCount = BurstCount = 0;
    // Serials start again with the stage: the last stage's bomb serial would name another object.
    BombSerial = 0;
    if (!pGame || !pGame->pStage || !pDef) return;

    StageDir = pGame->pStage->StageDir;
    Rotated = StageDir == ZD_STAGE::DIR_HORIZONTAL && !pDef->Disable90 ? 1 : 0;

    ZR_OBJECT* ship = pGame->CreateObject(pDef->Object.As<ZD_OBJECT>(), nullptr);
    pShip = ship;
    if (!ship) return;
    if (StageDir == ZD_STAGE::DIR_VERTICAL) {
        ship->SetWork(7, 9000, ZR_OBJECT::WORK_SET);
    } else if (StageDir == ZD_STAGE::DIR_HORIZONTAL) {
        ship->SetWork(7, 9001, ZR_OBJECT::WORK_SET);
        ship->Local.Angle = Rotated ? 16384 : 0;
    }
    ship->Life = KeptLife;
    ship->Local.X = 0.5f * static_cast<float>(pGame->PlayRect.W);
    ship->Local.Y = 1.2f * static_cast<float>(pGame->PlayRect.H);
    ship->SetAttrib(ZR_OBJECT::ATTR_SHIP, true);
    ship->World = ship->Local;
    ship->pPlayer = this;

    for (int32_t i = 0; i < pDef->MaxOption && i < OPTIONS; i++)
        if (Options[i].pDef) Options[i].CreateObject(*this);
    ResetHistories();
}

void ZR_PLAYER::SetInput(uint32_t word)
{
    Held = word;
    Pressed = word & ~Previous;
    Released = Previous & ~word;
    Previous = word;
}

void ZR_PLAYER::Update()
{
    PickupEntriesThisFrame = 0;
    if (!pShip || !pDef) return;
    ZR_OBJECT* ship = pShip;

    if (MainPause > 0) MainPause--;
    if (SubPause > 0) SubPause--;
    SinceShot = WrapAdd(SinceShot, 1);

    HoldCountdown(PressCount, pDef->BtnPress, (Held & Mask(0)) != 0);
    HoldCountdown(SlowCount, pDef->BtnSlow, (Held & Mask(3)) != 0);
    HoldCountdown(BurstCount, pDef->BtnBurst, (Held & Mask(4)) != 0);

    ship->PatternSel = pDef->Pattern[0];

    bool controlled = ship->HasAttrib(ZR_OBJECT::ATTR_CONTROL);
    int32_t d = 0;
    if (controlled) {
        SwitchWeapons();
        if (Pressed & Mask(13)) UseStockedItem();

        ship->Local.VX = ship->Local.VY = 0.0f;
        StepX = StepY = 0.0f;

        int32_t top = pDef->MaxSpeed;
        if (Pressed & Mask(5)) {
            if (pDef->SpeedLoop)
                SpeedLevel = (SpeedLevel + 1) % (top + 1);
            else if (SpeedLevel < top)
                SpeedLevel++;
        }
        if (Pressed & Mask(6)) {
            if (pDef->SpeedLoop)
                SpeedLevel = (SpeedLevel + top) % (top + 1);
            else if (SpeedLevel > 0)
                SpeedLevel--;
        }

        d = DirectionIndex(Held);
        Move(ship);
        FireRows(ship);
        UpdateGauges();
    } else {
        MoveAngle = 0;
    }
    // Nothing in this frame may use a ship that a routine above destroyed.
    if (pShip != ship) return;

    RecordHistories(ship, d);

    for (int32_t i = 0; i < pDef->MaxOption && i < OPTIONS; i++) Options[i].Update(*this, controlled);
    if (pShip != ship) return;

    if (controlled && SubPause <= 0) FireOptionRow(ship);
    AdvanceSwings();
}

void ZR_PLAYER::Move(ZR_OBJECT* ship)
{
    int32_t d = DirectionIndex(Held);
    int32_t ratio = pDef->SpeedRatio[Directions[d].Vertical];
    // Kept in range by every writer, and by the read of MAXSPEED; held here so no index runs off.
    int32_t level = SpeedLevel < 0 ? 0 : SpeedLevel > ZD_PLAYER::MAXSPEED_MAX ? ZD_PLAYER::MAXSPEED_MAX : SpeedLevel;
    const ZD_PLAYER::SPEED& speed = pDef->Speed[level];
    int32_t s = speed.Normal;
    if (SlowCount <= 0 && (Held & Mask(3))) s = speed.Min;
    if (BurstCount <= 0 && (Held & Mask(4))) s = speed.Max;
    float v = static_cast<float>(WrapMul(s, ratio)) * 0.0001f;

    if (Held & 0x1000u) StepY = -v;
    if (Held & 0x2000u) StepY = v;
    if (Held & 0x4000u) StepX = -v;
    if (Held & 0x8000u) StepX = v;
    ship->Local.X += StepX;
    ship->Local.Y += StepY;
    if (d != 0) MoveAngle = Directions[d].Angle;

    bool cx = false, cy = false;
    ClampPosition(ship->Local.X, ship->Local.Y, cx, cy);

    int32_t pattern = StageDir == ZD_STAGE::DIR_HORIZONTAL ? Directions[d].Horizontal : Directions[d].Vertical;
    ship->PatternSel = pDef->Pattern[pattern];
}

void ZR_PLAYER::ClampPosition(float& x, float& y, bool& clampedX, bool& clampedY) const
{
    // The rectangle's width and height act as its right and bottom edges.
    const ZD_RECTI& r = pGame->PlayRect;
    float top = static_cast<float>(r.Y) + SHIP_MARGIN;
    float bottom = static_cast<float>(r.H) - SHIP_MARGIN;
    float left = static_cast<float>(r.X) + SHIP_MARGIN;
    float right = static_cast<float>(r.W) - SHIP_MARGIN;
    clampedX = clampedY = false;
    if (y < top) y = top, clampedY = true;
    if (y > bottom) y = bottom, clampedY = true;
    if (x < left) x = left, clampedX = true;
    if (x > right) x = right, clampedX = true;
}

void ZR_PLAYER::ClampShip()
{
    if (!pShip || !pGame || !pShip->HasAttrib(ZR_OBJECT::ATTR_CONTROL)) return;
    float x = pShip->World.X, y = pShip->World.Y;
    bool cx = false, cy = false;
    ClampPosition(x, y, cx, cy);
    if (cx) pShip->World.X = pShip->Local.X = pShip->Prev.X = x;
    if (cy) pShip->World.Y = pShip->Local.Y = pShip->Prev.Y = y;
}

void ZR_PLAYER::RecordHistories(ZR_OBJECT* ship, int32_t d)
{
    POINT now{ship->Local.X, ship->Local.Y};
    std::memmove(&MoveHistory[1], &MoveHistory[0], sizeof(POINT) * (HISTORY - 1));
    MoveHistory[0] = now;
    if (d != 0 || now.X != TrailHistory[0].X || now.Y != TrailHistory[0].Y) {
        std::memmove(&TrailHistory[1], &TrailHistory[0], sizeof(POINT) * (HISTORY - 1));
        TrailHistory[0] = now;
    }
}

void ZR_PLAYER::SaveLife()
{
    if (pShip) KeptLife = pShip->Life;
}
