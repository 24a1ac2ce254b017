// The player's items, the three gauges with their events and effects, the score with its combo,
// grazing and the loss of the ship.
#include <cstdint>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// Indices into an ITEMSLOT array of ITEM_SLOTS entries. CopySlots keeps the definition's own slot
// order, so renumbering one here would make ApplyItem and ItemHasEffect read a different slot of
// the data.
enum {
    SLOT_SCORE = 0,
    SLOT_LIVES = 1,
    SLOT_LIFE = 2,
    SLOT_BOMBS = 3,
    SLOT_SPARE = 5,
    SLOT_POWERCOUNT = 6,
    SLOT_POWER = 7,
    SLOT_SPEED = 8,
    SLOT_MAIN = 9,
    SLOT_SUB = 10,
    SLOT_BOMB = 11,
    SLOT_OPTIONS = 12,
    SLOT_OPTIONWEAPON = 13,
    SLOT_STOCK = 14,
    SLOT_GAUGE = 15,
};

// Indices into a gauge's Increment array. The button events come in held and free pairs, and
// UpdateGauges picks one of each pair on each pass.
enum {
    EVENT_FRAME = 0,
    EVENT_GRAZE = 2,
    EVENT_HIT = 3,
    EVENT_KILL = 4,
    EVENT_LOST = 5,
    EVENT_BUTTON0_HELD = 6,
    EVENT_BUTTON0_FREE = 7,
    EVENT_BUTTON1_HELD = 8,
    EVENT_BUTTON1_FREE = 9,
    EVENT_CHARGE = 10,
};

enum { EFFECT_CLEAR = 0, EFFECT_BOMB = 1, EFFECT_COMBO = 2, EFFECT_CONVERT = 3, EFFECT_CREATE = 4, EFFECT_NOCOMBO = 5 };
// The order in which AddGauge runs the effects, which differs from their numbering. A gauge with
// both combo effects set ends with Combo at 0, and the clear comes last.
constexpr int32_t EFFECT_ORDER[] = {EFFECT_BOMB, EFFECT_COMBO, EFFECT_NOCOMBO, EFFECT_CONVERT, EFFECT_CREATE, EFFECT_CLEAR};

// The weapon slots, each with the row it selects in and that row's bit for the power slot.
struct WEAPONSLOT {
    int32_t Slot, Row, Bit;
};
// The bits are 1 << Row, the form AddPower and CanPowerUp take. An item naming a main and a bomb
// weapon gives 1 | 4 = 5, so its power slot reaches rows 0 and 2 only.
constexpr WEAPONSLOT WEAPON_SLOTS[] = {
    {SLOT_MAIN, 0, 1},
    {SLOT_SUB, 1, 2},
    {SLOT_BOMB, 2, 4},
    {SLOT_OPTIONWEAPON, 3, 8},
};

constexpr int32_t HIT_PAUSE = 10;
constexpr int32_t GAMEOVER_FRAMES = 60;
constexpr int32_t SCENE_TESTPLAY = 8;
constexpr float CREATE_X = 192.0f;
constexpr float CREATE_Y = -16.0f;

// The gauges (bits 0 to 2) that an object definition's hits, kills and grazes feed.
uint32_t GaugeBits(const ZR_OBJECT* object)
{
    if (!object || !object->pDef) return 0u;
    // 0 feeds all three gauges and 1 to 3 feed a single one, so 2 gives 1 << 1, the bit of gauge
    // index 1. Other values feed none.
    int32_t v = object->pDef->EffGauge;
    if (v == 0) return 7u;
    if (v >= 1 && v <= 3) return 1u << (v - 1);
    return 0u;
}

void CopySlots(const ZD_OBJECT& def, ZR_PLAYER::ITEMSLOT* slots)
{
    for (int32_t i = 0; i < ZR_PLAYER::ITEM_SLOTS; i++)
        slots[i] = ZR_PLAYER::ITEMSLOT{def.Items[i].Enabled, def.Items[i].Value};
}

void CopySlots(const ZD_PLAYER_POW& pow, ZR_PLAYER::ITEMSLOT* slots)
{
    for (int32_t i = 0; i < ZR_PLAYER::ITEM_SLOTS; i++)
        slots[i] = ZR_PLAYER::ITEMSLOT{pow.Items[i].Enabled, pow.Items[i].Param};
}

// Limits the definition's MaxOption to 0 to OPTIONS, so that loops using the result stay inside
// the Options array.
int32_t OptionCount(const ZD_PLAYER& def)
{
    return def.MaxOption < 0 ? 0 : def.MaxOption > ZR_PLAYER::OPTIONS ? ZR_PLAYER::OPTIONS : def.MaxOption;
}

// Setup leaves pDef null for slots past MaxOption, and pObject is null until a stage start creates
// the object. ApplyItem dereferences pObject, so it must pass this test first.
bool Usable(const ZR_PLAYER_OPTION& option)
{
    return option.pDef && option.pObject;
}

}  // namespace

// Applies the enabled slots in a fixed order. Score, lives, bombs, spares, stock and gauge come
// first and are applied whatever PowDis says; weapons, power, speed, life and options follow and
// can be switched off by it.
void ZR_PLAYER::ApplyItem(const ITEMSLOT* slots, int32_t gauge, bool honourPowerDisable)
{
    if (!pDef || !slots) return;
    auto on = [&](int32_t slot) { return slots[slot].Enabled; };
    auto p = [&](int32_t slot) { return slots[slot].Param; };

    if (on(SLOT_SCORE)) Score = ClampedAdd(Score, p(SLOT_SCORE), 0, INT32_MAX);
    if (on(SLOT_LIVES)) Lives = ClampedAdd(Lives, p(SLOT_LIVES), 0, INT32_MAX);
    if (on(SLOT_BOMBS)) Bombs = ClampedAdd(Bombs, p(SLOT_BOMBS), 0, INT32_MAX);
    if (on(SLOT_SPARE)) SpareCount = ClampedAdd(SpareCount, p(SLOT_SPARE), 0, INT32_MAX);
    if (on(SLOT_STOCK) && pDef->Pows.Count > 0) {
        // The remainder takes the sign of the sum; a negative one stocks nothing.
        StockItem = static_cast<int32_t>((int64_t(StockItem) + p(SLOT_STOCK)) % pDef->Pows.Count);
    }
    if (on(SLOT_GAUGE)) AddGauge(gauge, p(SLOT_GAUGE));

    if (honourPowerDisable && pDef->PowDis) return;

    int32_t rowMask = 0;
    // Weapons are selected before the power slot is applied, and the mask gathers the rows they
    // belong to. With no weapon slot enabled the mask stays 0, which AddPower takes as all rows.
    for (const WEAPONSLOT& w : WEAPON_SLOTS) {
        if (!on(w.Slot)) continue;
        SelectWeapon(w.Row, p(w.Slot), false);
        rowMask |= w.Bit;
    }
    if (on(SLOT_POWERCOUNT) && PowerCount < pDef->MaxPower)
        PowerCount = ClampedAdd(PowerCount, p(SLOT_POWERCOUNT), INT32_MIN, INT32_MAX);
    if (on(SLOT_POWER)) AddPower(p(SLOT_POWER), rowMask);
    if (on(SLOT_SPEED)) SpeedLevel = ClampedAdd(SpeedLevel, p(SLOT_SPEED), 0, pDef->MaxSpeed);
    // Only the top is bounded by MaxLife; a negative parameter can take the life below zero.
    if (on(SLOT_LIFE) && pShip) pShip->Life = ClampedAdd(pShip->Life, p(SLOT_LIFE), INT32_MIN, MaxLife);

    if (on(SLOT_OPTIONS)) {
        int32_t n = p(SLOT_OPTIONS);
        int32_t top = OptionCount(*pDef);
        // There are only so many slots to switch, whatever the item asks.
        int32_t times = n < 0 ? (n < -OPTIONS ? OPTIONS : -n) : (n > OPTIONS ? OPTIONS : n);
        // Each pass switches one option. Adding takes the first disabled slot from the front;
        // removing takes the last enabled one from the back and stops at InitOption, so the
        // initial options stay. With slots 0 and 1 enabled out of four, a parameter of 2 enables
        // slot 2, then slot 3.
        for (int32_t t = 0; t < times; t++) {
            if (n > 0) {
                for (int32_t i = 0; i < top; i++) {
                    ZR_PLAYER_OPTION& option = Options[i];
                    if (!Usable(option) || option.Enabled) continue;
                    option.Enabled = true;
                    option.pObject->SetAttrib(ZR_OBJECT::ATTR_SUSPENDED, false);
                    break;
                }
            } else {
                for (int32_t i = top - 1; i >= pDef->InitOption && i >= 0; i--) {
                    ZR_PLAYER_OPTION& option = Options[i];
                    if (!Usable(option) || !option.Enabled) continue;
                    option.Enabled = false;
                    option.pObject->SetAttrib(ZR_OBJECT::ATTR_SUSPENDED, true);
                    break;
                }
            }
        }
    }
}

// Answers without applying anything, and returns at the first slot that counts. For score, lives,
// bombs, spares, gauge and power count, being enabled is enough, whatever the parameter.
bool ZR_PLAYER::ItemHasEffect(const ITEMSLOT* slots)
{
    if (!pShip || !pDef || !slots) return false;
    auto on = [&](int32_t slot) { return slots[slot].Enabled; };
    auto p = [&](int32_t slot) { return slots[slot].Param; };

    if (on(SLOT_SCORE) || on(SLOT_LIVES) || on(SLOT_BOMBS) || on(SLOT_SPARE)) return true;
    if (on(SLOT_STOCK) && pDef->Pows.Count > 0) return true;
    if (on(SLOT_GAUGE) || on(SLOT_POWERCOUNT)) return true;

    if (on(SLOT_SPEED)) {
        int32_t d = p(SLOT_SPEED);
        if ((d >= 0 && SpeedLevel < pDef->MaxSpeed) || (d < 0 && SpeedLevel > 0)) return true;
    }
    if (on(SLOT_OPTIONS)) {
        int32_t top = OptionCount(*pDef);
        int32_t n = 0;
        for (int32_t i = 0; i < top; i++)
            if (Usable(Options[i]) && Options[i].Enabled) n++;
        int32_t d = p(SLOT_OPTIONS);
        if ((d >= 0 && n < pDef->MaxOption) || (d < 0 && n > 0)) return true;
    }
    if (on(SLOT_LIFE) && pShip->Life < MaxLife) return true;

    for (const WEAPONSLOT& w : WEAPON_SLOTS)
        if (on(w.Slot) && p(w.Slot) != Rows[w.Row].Selected) return true;

    // Reached only when each enabled weapon slot names the weapon already selected, since the loop
    // above returns otherwise. Named is written here for the rows concerned, so this query does
    // change the rows' state.
    if (on(SLOT_POWER)) {
        if (p(SLOT_POWER) < 0) return true;
        int32_t rowMask = 0;
        for (const WEAPONSLOT& w : WEAPON_SLOTS) {
            if (!on(w.Slot)) continue;
            Rows[w.Row].Named = p(w.Slot);
            rowMask |= w.Bit;
        }
        if (CanPowerUp(rowMask)) return true;
    }
    return false;
}

void ZR_PLAYER::UseStockedItem()
{
    if (!pDef || StockItem < 0 || StockItem >= pDef->Pows.Count) return;
    ZD_PLAYER_POW* pow = pDef->Pows[StockItem];
    if (!pow) return;
    ITEMSLOT slots[ITEM_SLOTS];
    CopySlots(*pow, slots);
    // An item that would change nothing stays stocked for a later press.
    if (!ItemHasEffect(slots)) return;
    ApplyItem(slots, pow->ItemGauge, false);
    if (pGame) pGame->PlaySound(pow->Sound.As<ZD_SOUND>());
    // Emptied after ApplyItem, so whatever a stock slot of the item itself wrote to StockItem is
    // discarded.
    StockItem = -1;
}

// Adds to an enabled gauge, holds it within 0 to Max and runs the effects of an end it reaches. An
// amount of 0 returns early, so it can't set off the repeat effects either.
void ZR_PLAYER::AddGauge(int32_t gauge, int32_t amount)
{
    if (!pDef || gauge < 0 || gauge >= GAUGES || amount == 0) return;
    const ZD_PLAYER_GAUGE& g = pDef->Gauges[gauge];
    if (!g.Enabled) return;

    int32_t& value = Gauges[gauge];
    int32_t old = value;
    value = ClampedAdd(old, amount, 0, g.Max);
    // Effects run on arriving at an end, or on each further push against it when the repeat flag
    // is set. With Max 100, going from 95 by 10 is full; another 10 at 100 counts only with
    // RepeatFull.
    bool full = value == g.Max && (old < g.Max || g.RepeatFull);
    bool empty = value == 0 && (old > 0 || g.RepeatEmpty);

    // Both ends were judged before this runs, so a clear among the full effects sets the gauge to
    // 0 without also setting off the empty effects.
    auto act = [&](const bool* effects, const ZD_GUID& objectGuid) {
        ZD_OBJECT* object = objectGuid.As<ZD_OBJECT>();
        for (int32_t e : EFFECT_ORDER) {
            if (!effects[e]) continue;
            switch (e) {
            case EFFECT_BOMB: Bombs = ClampedAdd(Bombs, 1, INT32_MIN, INT32_MAX); break;
            case EFFECT_COMBO: Combo = ClampedAdd(Combo, 1, INT32_MIN, INT32_MAX); break;
            case EFFECT_NOCOMBO: Combo = 0; break;
            case EFFECT_CONVERT:
                if (pGame) {
                    // Only leaves a request with the game; the object may be null here, whereas
                    // the create effect needs one.
                    pGame->ConvertRequest = true;
                    pGame->pConvertObject = object;
                }
                break;
            case EFFECT_CREATE:
                if (pGame && object) {
                    if (ZR_OBJECT* o = pGame->CreateObject(object, nullptr)) {
                        o->Local.X = CREATE_X;
                        o->Local.Y = CREATE_Y;
                        o->World = o->Local;
                    }
                }
                break;
            case EFFECT_CLEAR: value = 0; break;
            default: break;
            }
        }
    };
    if (full) act(g.FullEffect, g.FullObject);
    if (empty) act(g.EmptyEffect, g.EmptyObject);
}

void ZR_PLAYER::AddGaugeEvent(int32_t gauge, int32_t event)
{
    if (!pDef || gauge < 0 || gauge >= GAUGES || event < 0 || event >= ZD_PLAYER_GAUGE::EVENTS) return;
    const ZD_PLAYER_GAUGE& g = pDef->Gauges[gauge];
    if (!g.Enabled) return;
    if (event == EVENT_FRAME && g.SuppressDec && HitPause > 0) return;
    AddGauge(gauge, g.Increment[event]);
}

// Tells whether the enabled gauges can pay for an event. Only a negative increment can refuse: at
// -30 a gauge holding 20 fails, since 20 < 30. The negation is done in 64 bits so that INT32_MIN
// survives it.
bool ZR_PLAYER::GaugesAllow(int32_t event) const
{
    if (!pDef || event < 0 || event >= ZD_PLAYER_GAUGE::EVENTS) return true;
    for (int32_t j = 0; j < GAUGES; j++) {
        const ZD_PLAYER_GAUGE& g = pDef->Gauges[j];
        int32_t inc = g.Increment[event];
        if (g.Enabled && inc != 0 && int64_t(Gauges[j]) < -int64_t(inc)) return false;
    }
    return true;
}

// The first enabled gauge with a charge increment decides alone. The result is the highest index
// in row 1's thresholds that it has reached, or -1 for none; zero thresholds are skipped.
// Thresholds 10, 50, 0 with a gauge of 60 give 1.
int32_t ZR_PLAYER::GaugeLevel() const
{
    if (!pDef) return -1;
    for (int32_t j = 0; j < GAUGES; j++) {
        const ZD_PLAYER_GAUGE& g = pDef->Gauges[j];
        if (!g.Enabled || g.Increment[EVENT_CHARGE] == 0) continue;
        const ZD_ALIST<int32_t>& thresholds = Rows[1].Thresholds;
        int32_t top = thresholds.Count < THRESHOLDS ? thresholds.Count : THRESHOLDS;
        for (int32_t i = top - 1; i >= 0; i--)
            if (thresholds[i] != 0 && Gauges[j] >= thresholds[i]) return i;
        return -1;
    }
    return -1;
}

void ZR_PLAYER::UpdateGauges()
{
    if (!pDef) return;
    bool button0 = (Held & Mask(0)) != 0;
    bool button1 = (Held & Mask(1)) != 0;
    for (int32_t j = 0; j < GAUGES; j++) {
        const ZD_PLAYER_GAUGE& g = pDef->Gauges[j];
        if (!g.Enabled) continue;
        if (!(g.SuppressDec && HitPause > 0)) AddGauge(j, g.Increment[EVENT_FRAME]);
        AddGauge(j, g.Increment[button0 ? EVENT_BUTTON0_HELD : EVENT_BUTTON0_FREE]);
        AddGauge(j, g.Increment[button1 ? EVENT_BUTTON1_HELD : EVENT_BUTTON1_FREE]);
    }
    // Lowered after the gauges have read it, so a hit that sets 10 suppresses the frame event for
    // ten passes unless another hit renews it.
    if (HitPause > 0) HitPause--;

    GrazeBefore = GrazeNow;
    if (GrazeNow) {
        // Grazes were merged as bits, so several in one frame feed a gauge once. GrazeBefore keeps
        // the flag until the next pass, after GrazeNow is cleared.
        for (int32_t j = 0; j < GAUGES; j++)
            if ((GrazeGauges & (1u << j)) && pDef->Gauges[j].Enabled) AddGauge(j, pDef->Gauges[j].Increment[EVENT_GRAZE]);
        GrazeGauges = 0;
        GrazeNow = 0;
    }
}

// Returns true when there is no ship, item or definition, because waiting would not help; false is
// kept for the frame's ceiling. An item definition set on the object takes precedence over its own
// definition.
bool ZR_PLAYER::PickUpItem(ZR_OBJECT* item)
{
    if (!pShip || !item) return true;
    const ZD_OBJECT* def = item->pItemDef ? item->pItemDef : item->pDef;
    if (!def) return true;
    // Each pickup may walk every weapon, so a frame's pickups times the weapons is the data's to
    // make large; the first pickup of a frame always goes ahead.
    if (PickupEntriesThisFrame >= PICKUP_WEAPON_ENTRIES_MAX) {
        PickupsWaited++;
        return false;
    }
    ITEMSLOT slots[ITEM_SLOTS];
    CopySlots(*def, slots);
    const int64_t before = WeaponEntriesWalked;
    ApplyItem(slots, def->ItemGauge, true);
    // The cost is known only after the item is applied, so one pickup may overshoot the ceiling;
    // the next one then waits until Update resets the count.
    PickupEntriesThisFrame += WeaponEntriesWalked - before;
    return true;
}

int32_t ZR_PLAYER::AddScore(int32_t points)
{
    // The combo multiplies from 2 upwards: 100 points at Combo 3 gain 300. The product is 64-bit,
    // and the score is then held within 0 to INT32_MAX.
    int64_t gain = Combo >= 2 ? int64_t(points) * Combo : int64_t(points);
    Score = ClampedAdd(Score, gain, 0, INT32_MAX);
    return Score;
}

void ZR_PLAYER::OnHit(ZR_OBJECT* target)
{
    if (!pDef || !target) return;
    uint32_t bits = GaugeBits(target);
    for (int32_t j = 0; j < GAUGES; j++)
        if ((bits & (1u << j)) && pDef->Gauges[j].Enabled) AddGauge(j, pDef->Gauges[j].Increment[EVENT_HIT]);
    // Set for each hit, even on a target that feeds no gauge.
    HitPause = HIT_PAUSE;
}

void ZR_PLAYER::OnKill(ZR_OBJECT* target)
{
    if (!pDef || !target) return;
    uint32_t bits = GaugeBits(target);
    for (int32_t j = 0; j < GAUGES; j++)
        if ((bits & (1u << j)) && pDef->Gauges[j].Enabled) AddGauge(j, pDef->Gauges[j].Increment[EVENT_KILL]);
}

void ZR_PLAYER::Graze(ZR_OBJECT* object)
{
    if (!object) return;
    GrazeGauges |= GaugeBits(object);
    GrazeNow = 1;
}

// Settles the loss of a ship while keeping the same object: the dead item and the gauges' loss
// events come first, then a life is taken or the game ends, and the ship's life is refilled.
void ZR_PLAYER::OnShipDestroyed()
{
    if (!pShip || !pDef) return;
    ZR_OBJECT* ship = pShip;

    // Applied before Lives is tested, so a life granted or taken by this item or by a gauge counts
    // in the decision below.
    if (const ZD_OBJECT* dead = pDef->DeadItem.As<ZD_OBJECT>()) {
        ITEMSLOT slots[ITEM_SLOTS];
        CopySlots(*dead, slots);
        ApplyItem(slots, dead->ItemGauge, false);
    }

    ship->SetAttrib(ZR_OBJECT::ATTR_DYING, false);
    ship->SetInvincibleCount(pDef->DeadMutek);

    for (int32_t j = 0; j < GAUGES; j++)
        if (pDef->Gauges[j].Enabled) AddGauge(j, pDef->Gauges[j].Increment[EVENT_LOST]);

    // Lives counts the ships in reserve: with 2, two losses bring it to 0 and the third ends the
    // game.
    if (Lives == 0) {
        if (pGame && pGame->Scene != SCENE_TESTPLAY) {
            pGame->GameOver = true;
            pGame->GameOverState = 0;
            pGame->GameOverTimer = GAMEOVER_FRAMES;
        }
    } else {
        Lives = ClampedAdd(Lives, -1, INT32_MIN, INT32_MAX);
    }
    ship->Life = MaxLife;

    // A stocked item is replaced by the first power-up rather than lost; an empty stock stays
    // empty.
    StockItem = StockItem >= 0 ? 0 : -1;
    HitPause = 0;
    Combo = 0;
    GrazeNow = 0;
    // Moves the recorded positions far away, so the path before the loss is no longer in either
    // history.
    ResetHistories();
}
