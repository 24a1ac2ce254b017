// The player's five weapon rows: selection, power levels, firing with delays, repeats and shot
// limits, the bullets a shot line creates and the swing of its lines.
#include <cmath>

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

enum { ROW_MAIN = 0, ROW_SUB = 1, ROW_BOMB = 2, ROW_OPTION = 3, ROW_GRAZE = 4 };
// Bounds the search in SelectWeapon, which would otherwise circle forever in a row where every
// weapon is locked.
constexpr int32_t SELECT_STEPS = 256;
constexpr int32_t SWITCH_PAUSE = 10;

// Needs a line in s.pLine. A SwingTime of 0 makes PhaseStep infinite, and AdvanceSwings then
// reaches the end of the swing in a single step.
void StartSwing(ZR_PLAYER::SHOT& s)
{
    s.SwingStart = static_cast<float>(s.pLine->SwingStart) * DEGREE_TO_RADIAN;
    s.SwingEnd = static_cast<float>(s.pLine->SwingEnd) * DEGREE_TO_RADIAN;
    s.Phase = 0.0f;
    s.PhaseStep = 1.0f / static_cast<float>(s.pLine->SwingTime);
    s.SwingAngle = s.SwingStart;
}

// Level + amount, no higher than the weapon's top level and then no lower than 0.
int32_t RaisedLevel(int32_t level, int32_t amount, int32_t maxPower)
{
    // The top is applied before the floor, so a negative maxPower still ends at 0. Level 3 plus 4
    // with a top of 5 gives 5; level 1 minus 3 gives 0.
    int32_t raised = ClampedAdd(level, amount, INT32_MIN, maxPower);
    return raised < 0 ? 0 : raised;
}

bool RowInMask(int32_t row, int32_t mask)
{
    // Bit n stands for row n, and an empty mask covers all rows: 5 covers the main and bomb rows.
    return mask == 0 || (mask & (1 << row)) != 0;
}

}  // namespace

// Sorts the player's weapons into rows by Kind, all at level 0, and selects the first of each row.
// pDef must be set, as it is not tested here.
void ZR_PLAYER::BuildRows()
{
    for (WEAPONROW& r : Rows) {
        r.Count = 0;
        r.Selected = 0;
        r.pSelected = nullptr;
        r.Named = 0;
        r.Levels.Count = 0;
        r.Thresholds.Count = 0;
        // Filled up front because SelectWeapon writes thresholds by index and never adds any.
        for (int32_t i = 0; i < THRESHOLDS; i++) r.Thresholds.Add(0);
        r.Weapons.Count = 0;
        r.ShotTable.Count = 0;
    }
    for (ZD_PLAYER_WEAPON* w : pDef->Weapons) {
        if (!w || w->Kind < 0 || w->Kind >= ROWS) continue;
        WEAPONROW& r = Rows[w->Kind];
        // Weapons and Levels grow together with Count, so one index serves both.
        r.Weapons.Add(w);
        r.Levels.Add(0);
        r.Count++;
    }
    for (int32_t row = 0; row < ROWS; row++) SelectWeapon(row, 0, false);
}

// Selects a weapon and rebuilds the row's ShotTable from the lines that match its present level.
// Anything that changes a level must call this afterwards, or the row goes on firing the old
// lines. The rebuild also clears the shot timers and restarts the swings. An empty row is left as
// it is, with a null pSelected after BuildRows.
int32_t ZR_PLAYER::SelectWeapon(int32_t row, int32_t index, bool skipLocked)
{
    if (!pDef || row < 0 || row >= ROWS) return 0;
    WEAPONROW& r = Rows[row];
    if (r.Count <= 0) return 0;

    // A negative index names the first weapon, as one past the end does.
    bool found = false;
    for (int32_t step = 0; step < SELECT_STEPS; step++) {
        if (index < 0 || index >= r.Count) index = 0;
        // A weapon counts as locked when it is marked Skip and its level is 0; only a call with
        // skipLocked passes over it.
        if (!skipLocked || !r.Weapons[index]->Skip || r.Levels[index] > 0) {
            found = true;
            break;
        }
        index++;
    }
    // The last step of a failed search may leave index one past the end.
    if (!found && (index < 0 || index >= r.Count)) index = 0;

    ZD_PLAYER_WEAPON* w = r.Weapons[index];
    WeaponEntriesWalked += w->Bullets.Count;
    r.ShotTable.Count = 0;
    for (int32_t i = 0; i < r.Thresholds.Count; i++) r.Thresholds[i] = 0;
    for (ZD_PLAYER_BULLET* line : w->Bullets) {
        if (!line) continue;
        // Done before the level test below, so thresholds cover all levels of the weapon. When
        // several lines share a level, the last one sets its gauge.
        if (line->Level >= 0 && line->Level < THRESHOLDS) r.Thresholds[line->Level] = line->Gauge;
        if (line->Level != r.Levels[index]) continue;
        SHOT s;
        s.Timer = 0;
        s.pLine = line;
        // Origin 0 sends the line out from options that are not Common; -1 fires it from the ship,
        // and from Common options when the caller asks for them.
        s.Origin = row == ROW_OPTION ? 0 : -1;
        StartSwing(s);
        r.ShotTable.Add(s);
    }
    r.Selected = index;
    r.pSelected = w;
    return index;
}

bool ZR_PLAYER::ShotLimitAllows(const SHOT& shot, const ZD_ALIST<ZR_OBJECT*>& live) const
{
    if (!shot.pLine) return true;
    int32_t most = shot.pLine->ShotMax, least = shot.pLine->ShotMin;
    if (most <= 0 || least <= 0) return true;
    int32_t c = live.Count;
    // There must be room for ShotMin more bullets. With a ShotMax of 6 and a ShotMin of 2, four
    // live bullets still allow a shot and five do not. Zero or less in either switches the limit
    // off.
    return !(c >= most || most - c < least);
}

// Runs the timers of a row's lines and fires those that are due, from the ship, the options or
// both. pressed and held are already masked, so any nonzero value counts. Returns the serial of
// the last bullet made, or 0 if none was, which callers use as the test for a shot. Call it once
// per frame for a row, as each call counts the timers down.
int32_t ZR_PLAYER::FireWeapon(ZR_OBJECT* ship, ZD_ALIST<SHOT>& table, int32_t row, bool withCommon, uint32_t pressed,
                              uint32_t held)
{
    if (table.Count == 0 || !ship || row < 0 || row >= ROWS) return 0;
    // The first line's limit, held against the ship's own bullets, gates the whole table. While it
    // refuses, the timers stand still too.
    if (!ShotLimitAllows(table[0], Shots[row])) return 0;

    // New bullets join the live lists only after the loop, so every limit test of this call sees
    // the counts from before it.
    Fired.Count = 0;
    int32_t last = 0;
    // MaxOption comes from the definition, so it is cut to the size of the Options array.
    int32_t options = pDef->MaxOption < OPTIONS ? pDef->MaxOption : OPTIONS;

    auto fromOptions = [&](SHOT& s, bool common) {
        for (int32_t i = 0; i < options; i++) {
            ZR_PLAYER_OPTION& option = Options[i];
            // An option whose object is gone fires nothing: its bullets would follow a freed firer.
            if (!option.Enabled || !option.pDef || !option.pObject || option.pDef->Common != common) continue;
            if (!ShotLimitAllows(s, option.Shots[row])) continue;
            ZR_OBJECT* bullet = FireBullet(s, option.pObject);
            if (!bullet) continue;
            last = bullet->Serial();
            Fired.Add(FIRED{i, bullet});
            // Must follow FireBullet, which places the bullet from the ship; AimShot then carries
            // that offset over to the option.
            option.AimShot(*this, bullet);
        }
    };

    for (int32_t k = 0; k < table.Count; k++) {
        SHOT& s = table[k];
        if (!s.pLine) continue;
        // A press is not looked at while the timer runs.
        if (s.Timer > 0) {
            s.Timer--;
            continue;
        }
        if (pressed) {
            // A Delay of 1 or less fires in this same call. A Delay of 3 sets 2, which two calls
            // count down, so a repeating line fires on the third call after the press if the
            // button is still held.
            s.Timer = WrapSub(s.pLine->Delay, 1);
            StartSwing(s);
        } else if (s.pLine->Repeat == -1) {
            continue;
        }
        if (s.Timer > 0 || !held) continue;

        if (s.Origin == 0) {
            fromOptions(s, false);
        } else {
            if (withCommon) fromOptions(s, true);
            if (ZR_OBJECT* bullet = FireBullet(s, ship)) {
                last = bullet->Serial();
                Fired.Add(FIRED{-1, bullet});
            }
        }
        // Set even if no bullet came out. A Repeat of 4 sets 5; five calls count it down and the
        // sixth fires again. A Repeat of -1 leaves 0, ready for the next press.
        s.Timer = WrapAdd(s.pLine->Repeat, 1);
    }

    // Each option's in the order fired, the options in turn, then the ship's.
    if (Fired.Count > 0) {
        for (int32_t i = 0; i < OPTIONS; i++)
            for (const FIRED& f : Fired)
                if (f.Option == i) Options[i].Shots[row].Add(f.pBullet);
        for (const FIRED& f : Fired)
            if (f.Option < 0) Shots[row].Add(f.pBullet);
    }
    return last;
}

// Makes one bullet from a line, whose pLine must not be null. The firer becomes its parent but
// does not affect its position. Returns null when the game makes no object.
ZR_OBJECT* ZR_PLAYER::FireBullet(SHOT& shot, ZR_OBJECT* firer)
{
    const ZD_PLAYER_BULLET& line = *shot.pLine;
    ZR_OBJECT* bullet = pGame->CreateObject(line.Object.As<ZD_OBJECT>(), nullptr);
    if (!bullet) return nullptr;

    // Placed from the ship whatever fires it; an option moves its own bullets afterwards.
    float x = pShip ? pShip->Local.X : 0.0f;
    float y = pShip ? pShip->Local.Y : 0.0f;
    bullet->Local.X = x + static_cast<float>(Rotated ? line.RotOffsetX : line.OffsetX);
    bullet->Local.Y = y + static_cast<float>(Rotated ? line.RotOffsetY : line.OffsetY);
    // Speeds are stored in hundredths, so 250 becomes 2.5.
    bullet->SetVelocity(static_cast<float>(Rotated ? line.RotSpeedX : line.SpeedX) * 0.01f,
                        static_cast<float>(Rotated ? line.RotSpeedY : line.SpeedY) * 0.01f);

    bullet->PatternSel = line.Pattern;
    bullet->Attack = line.Power;
    bullet->pPlayer = this;
    pGame->SetFirer(bullet, firer);
    bullet->FollowAxes = line.Winder;
    pGame->SetParent(bullet, firer ? firer->Serial() : 0);
    // A nonzero Winder ties the bullet to whatever fired it.
    if (line.Winder != 0) bullet->SetAttrib(ZR_OBJECT::ATTR_FOLLOWFIRER, true);

    TurnShot(bullet, shot);
    bullet->World.X = bullet->Local.X;
    bullet->World.Y = bullet->Local.Y;
    pGame->PlaySound(line.Sound.As<ZD_SOUND>());
    return bullet;
}

// Turns the velocity by the line's present swing angle and keeps the speed. It uses the angle
// scheme of AimShot, with 0 along +Y: a shot of (0, -5) swung by a quarter turn becomes (5, 0).
void ZR_PLAYER::TurnShot(ZR_OBJECT* bullet, const SHOT& shot)
{
    if (!bullet || !shot.pLine || shot.pLine->Swing == 0) return;
    float vx = bullet->Local.VX, vy = bullet->Local.VY;
    float a = atan2f(-vy, -vx) + QUARTER_TURN;
    float r = sqrtf(vx * vx + vy * vy);
    float b = a + shot.SwingAngle;
    bullet->Local.VX = -sinf(b) * r;
    bullet->Local.VY = cosf(b) * r;
    bullet->Direction = TruncToInt(b * RADIAN_TO_ANGLE) & 0xFFFF;
}

// With PowerUpType 0 every weapon of the first four rows changes and rowMask is ignored. Otherwise
// only the selected weapon of each row in the mask does. A negative amount lowers levels.
void ZR_PLAYER::AddPower(int32_t amount, int32_t rowMask)
{
    if (!pDef) return;
    // Row 4, the graze weapon, never gains power.
    for (int32_t row = ROW_MAIN; row <= ROW_OPTION; row++) {
        WEAPONROW& r = Rows[row];
        if (pDef->PowerUpType == 0) {
            WeaponEntriesWalked += r.Count;
            for (int32_t k = 0; k < r.Count; k++) r.Levels[k] = RaisedLevel(r.Levels[k], amount, r.Weapons[k]->MaxPower);
        } else {
            if (r.Count <= 0 || !RowInMask(row, rowMask)) continue;
            int32_t& level = r.Levels[r.Selected];
            level = RaisedLevel(level, amount, r.pSelected->MaxPower);
            // A Skip weapon that falls to level 0 is locked again, so the selection goes back to
            // the first weapon.
            if (level == 0 && r.pSelected->Skip) r.Selected = 0;
        }
        // Rebuilds the shot lines for the new level, and restarts their timers even if the level
        // stayed the same.
        SelectWeapon(row, r.Selected, false);
    }
}

bool ZR_PLAYER::AnyWeaponBelowMost(int64_t* pLooked) const
{
    for (int32_t row = ROW_MAIN; row <= ROW_OPTION; row++) {
        const WEAPONROW& r = Rows[row];
        for (int32_t k = 0; k < r.Count; k++)
            if (r.Levels[k] < r.Weapons[k]->MaxPower) {
                // Adds the weapons examined, this one included: after a full row of three, a hit
                // on the second weapon of the next row makes 3 + 2 = 5.
                if (pLooked) *pLooked += k + 1;
                return true;
            }
        if (pLooked) *pLooked += r.Count;
    }
    return false;
}

// Ends the span in which CanPowerUp may reuse its answer. No level may change during that span,
// which checked builds confirm by computing the answer again.
ZR_PLAYER::POWER_ANSWER_HELD::~POWER_ANSWER_HELD()
{
    if constexpr (CHECKED_BUILD) {
        if (Player.HeldAnswer >= 0 && (Player.HeldAnswer != 0) != Player.AnyWeaponBelowMost(nullptr))
            CacheDrifted("the held answer of whether a weapon can gain power", "a level changed while it was held");
    }
    Player.Holding = false;
}

bool ZR_PLAYER::CanPowerUp(int32_t rowMask) const
{
    if (!pDef) return false;
    if (pDef->PowerUpType == 0) {
        if (!Holding) return AnyWeaponBelowMost(&WeaponsLooked);
        // HeldAnswer is below 0 until first asked, then 0 or 1, so the weapons are walked once
        // however often the question comes.
        if (HeldAnswer < 0) HeldAnswer = AnyWeaponBelowMost(&WeaponsLooked) ? 1 : 0;
        return HeldAnswer != 0;
    }
    for (int32_t row = ROW_MAIN; row <= ROW_OPTION; row++) {
        const WEAPONROW& r = Rows[row];
        if (r.Count <= 0 || !RowInMask(row, rowMask)) continue;
        // A row the item names is looked at by its named weapon; without a mask no row is named.
        int32_t k = rowMask == 0 ? r.Selected : r.Named;
        if (k < 0 || k >= r.Count) k = 0;
        if (r.Levels[k] < r.Weapons[k]->MaxPower) return true;
    }
    return false;
}

// Gives -1 for no such weapon, 0 for locked, 1 for available and 2 for selected. Selected is
// tested first, so a selected weapon at level 0 still gives 2.
int32_t ZR_PLAYER::WeaponState(int32_t row, int32_t index) const
{
    if (!pDef || row < 0 || row >= ROWS) return -1;
    const WEAPONROW& r = Rows[row];
    if (r.Count <= 0 || index < 0 || index >= r.Count) return -1;
    if (index == r.Selected) return 2;
    if (r.Weapons[index]->Skip && r.Levels[index] == 0) return 0;
    return 1;
}

namespace {

template <class GONE>
void RemoveIf(ZD_ALIST<ZR_OBJECT*>& list, GONE gone)
{
    // Closes the gaps in place and keeps the order: removing B from A, B, C leaves A, C and a null
    // in the unused third slot.
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count; i++)
        if (!gone(list[i])) list[kept++] = list[i];
    for (int32_t i = kept; i < list.Count; i++) list[i] = nullptr;
    list.Count = kept;
}

}  // namespace

// The ship's lists, then those of every option slot below MAXOPTION.
template <class EACH>
void ZR_PLAYER::ForEachShotList(EACH each)
{
    for (ZD_ALIST<ZR_OBJECT*>& list : Shots) each(list);
    int32_t options = pDef ? (pDef->MaxOption < OPTIONS ? pDef->MaxOption : OPTIONS) : 0;
    for (int32_t i = 0; i < options; i++)
        for (ZD_ALIST<ZR_OBJECT*>& list : Options[i].Shots) each(list);
}

// Drops an object from the shot lists. During a mass destruction it only notes the pointer, so
// SweepForgotten can clear them all in one pass instead of walking each list once per object.
void ZR_PLAYER::ForgetObject(ZR_OBJECT* object)
{
    // The ship and option links are cut by the game when their objects go.
    ZR_GAME* game = object ? object->pGame : nullptr;
    if (game && game->Destroying > 0) {
        // Nothing reads the lists while destructors run, and no object is made meanwhile.
        if (Forgotten.Count == 0) game->PlayersToSweep.Add(this);
        Forgotten.Add(object);
        return;
    }
    ForEachShotList([object](ZD_ALIST<ZR_OBJECT*>& list) { RemoveIf(list, [object](const ZR_OBJECT* o) { return o == object; }); });
}

// Removes the noted objects from the lists. They may already be freed, so their addresses are
// compared and never followed. It must run before new bullets are made, since one at a reused
// address would be dropped as well.
void ZR_PLAYER::SweepForgotten()
{
    if (Forgotten.Count == 0) return;
    bool inserted = false;
    for (ZR_OBJECT* o : Forgotten) ForgottenSet.Insert(reinterpret_cast<uintptr_t>(o), inserted);
    ForEachShotList([this](ZD_ALIST<ZR_OBJECT*>& list) {
        RemoveIf(list, [this](const ZR_OBJECT* o) { return ForgottenSet.Find(reinterpret_cast<uintptr_t>(o)) != nullptr; });
    });
    // Either branch removes this sweep's addresses, so they can't match in the next one.
    if (ForgottenSet.ClearIsCheaperFor(Forgotten.Count))
        ForgottenSet.Clear();
    else
        for (ZR_OBJECT* o : Forgotten) ForgottenSet.Erase(reinterpret_cast<uintptr_t>(o));
    Forgotten.Count = 0;
}

void ZR_PLAYER::SwitchWeapons()
{
    struct SWITCH {
        int32_t Action, Row;
        int32_t* pPause;
    };
    const SWITCH switches[] = {
        {9, ROW_MAIN, &MainPause},
        {10, ROW_SUB, &SubPause},
        {11, ROW_OPTION, &SubPause},
        {12, ROW_BOMB, nullptr},
    };
    for (const SWITCH& s : switches) {
        if (!(Pressed & Mask(s.Action))) continue;
        // One past the last weapon wraps to the first inside SelectWeapon, and locked weapons are
        // passed over.
        SelectWeapon(s.Row, WrapAdd(Rows[s.Row].Selected, 1), true);
        if (s.pPause) *s.pPause = SWITCH_PAUSE;
    }
}

// Fires the main, sub, bomb and graze rows in that order. The main row goes first, so a MainPause
// set by the sub weapon takes hold from the next call.
void ZR_PLAYER::FireRows(ZR_OBJECT* ship)
{
    uint32_t b0 = Mask(0), b1 = Mask(1), b2 = Mask(2);

    if (MainPause <= 0 && PressCount != 0) {
        if (FireWeapon(ship, Rows[ROW_MAIN].ShotTable, ROW_MAIN, true, Pressed & b0, Held & b0) != 0) SinceShot = 0;
    }

    WEAPONROW& sub = Rows[ROW_SUB];
    if (SubPause <= 0 && sub.pSelected) {
        if (sub.pSelected->SubType == 0) {
            if (GaugesAllow(1)) {
                // Button 0 held long enough hands itself over to the sub weapon.
                uint32_t b = PressCount == 0 ? b0 : b1;
                if (FireWeapon(ship, sub.ShotTable, ROW_SUB, true, Pressed & b, Held & b) != 0) {
                    MainPause = pDef->SupMain;
                    SinceShot = 0;
                    for (int32_t j = 0; j < GAUGES; j++) AddGaugeEvent(j, 1);
                }
            }
        } else if (sub.pSelected->SubType == 1 || sub.pSelected->SubType == 2) {
            // SubType 1 fires when the button is let go, SubType 2 when it goes down.
            bool trigger = sub.pSelected->SubType == 1 ? (Released & b1) != 0 : (Pressed & b1) != 0;
            int32_t level = trigger ? GaugeLevel() : -1;
            if (level >= 0) {
                // The gauge decides the level, and the table must be rebuilt for it before firing.
                // The fresh timers are 0, so passing 1 for both pressed and held fires lines with
                // a Delay of 1 or less at once.
                sub.Levels[sub.Selected] = level;
                SelectWeapon(ROW_SUB, sub.Selected, false);
                if (FireWeapon(ship, sub.ShotTable, ROW_SUB, true, 1u, 1u) != 0)
                    for (int32_t j = 0; j < GAUGES; j++) AddGaugeEvent(j, 10);
            }
        }
    }

    // A bomb is not fired again while any bullet of the last one is still in play.
    if (Bombs > 0 && !pGame->FindObject(BombSerial)) {
        BombSerial = FireWeapon(ship, Rows[ROW_BOMB].ShotTable, ROW_BOMB, false, Pressed & b2, Held & b2);
        // A bomb is spent only if a bullet came out. A nonzero serial also means that ship is not
        // null, as FireWeapon returns 0 without one.
        if (BombSerial != 0) {
            ship->SetInvincibleCount(pDef->BombMutek);
            Bombs--;
        }
    }

    // Grazing acts as a button: its first frame is the press, and the frames after it count as
    // held.
    uint32_t grazePressed = GrazeNow && !GrazeBefore ? 1u : 0u;
    uint32_t grazeHeld = GrazeNow ? 1u : 0u;
    if (FireWeapon(ship, Rows[ROW_GRAZE].ShotTable, ROW_GRAZE, false, grazePressed, grazeHeld) != 0) SinceShot = 0;
}

void ZR_PLAYER::FireOptionRow(ZR_OBJECT* ship)
{
    uint32_t b7 = Mask(7);
    // SelectWeapon gives this row's lines Origin 0, so the bullets leave from options that are not
    // Common, never from the ship.
    FireWeapon(ship, Rows[ROW_OPTION].ShotTable, ROW_OPTION, false, Pressed & b7, Held & b7);
}

// Moves the swing of every line in the selected tables one step on; TurnShot reads the result when
// a bullet is fired. Modes 3 and 4 start over at the end, while the others stop there.
void ZR_PLAYER::AdvanceSwings()
{
    for (WEAPONROW& r : Rows)
        for (SHOT& s : r.ShotTable) {
            if (!s.pLine || s.pLine->Swing == 0) continue;
            int32_t swing = s.pLine->Swing;
            s.Phase += s.PhaseStep;
            if (s.Phase >= 1.0f) {
                s.Phase = 1.0f;
                if (swing == 3 || swing == 4) s.Phase = 0.0f;
            }
            float u = s.Phase;
            // Modes 2 and 4 go out and back within one phase: 0.25 and 0.75 both give 0.5, and a
            // phase of 1 is back at SwingStart.
            if (swing == 2 || swing == 4) u = s.Phase < 0.5f ? 2.0f * s.Phase : 2.0f - 2.0f * s.Phase;
            s.SwingAngle = (1.0f - u) * s.SwingStart + u * s.SwingEnd;
        }
}
