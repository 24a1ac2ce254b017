// The two ships: their speeds, buttons and banking patterns, weapons shot line by shot line, the
// gauges, the options and the stockable power-ups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sample_game_internal.h"
#include "zd_player.h"

namespace zd_sample {

namespace {

// Allocates one shot line and returns the bare pointer; the callers here hand it to a weapon's
// Bullets, some after changing more fields. Negative vy flies up the screen. In a salvo with
// sound, one line carries it and the rest pass 0, so it is not started once per line.
ZD_PLAYER_BULLET* Line(int object, int level, int ox, int oy, int vx, int vy, int repeat, int ptn, int power, int sound)
{
    ZD_PLAYER_BULLET* b = new ZD_PLAYER_BULLET;
    b->Object.Guid = object;
    b->Sound.Guid = sound;
    b->Level = level;
    b->OffsetX = ox;
    b->OffsetY = oy;
    b->SpeedX = vx;
    b->SpeedY = vy;
    b->Repeat = repeat;
    b->Pattern = ptn;
    b->Power = power;
    b->ShotMax = 60;
    b->ShotMin = 1;
    // Needs the fields above filled in first. Whatever callers set on the returned line, such as
    // Gauge, Swing or Winder, comes after this call, so nothing worked out here reflects it.
    b->Derive();
    return b;
}

// A shot line fired at `degrees` from straight up.
ZD_PLAYER_BULLET* AngledLine(int object, int level, int ox, int oy, int degrees, int speed, int repeat, int ptn, int power, int sound)
{
    // Positive angles lean right: 8 degrees at speed 1400 gives 195 across and -1386 up, and -8
    // degrees mirrors that with -195.
    double a = degrees * 3.14159265358979 / 180.0;
    return Line(object, level, ox, oy, static_cast<int>(std::lround(std::sin(a) * speed)),
                static_cast<int>(-std::lround(std::cos(a) * speed)), repeat, ptn, power, sound);
}

// Starts a weapon with no shot lines. The kinds used below are 0 for main shots, 1 for sub
// weapons, 2 for the bomb, 3 for option shots and 4 for the graze star. maxPower matches the
// highest level its lines are made for, so lines and maxPower must change together.
ZD_PLAYER_WEAPON* Weapon(const char* name, int kind, int maxPower)
{
    ZD_PLAYER_WEAPON* w = new ZD_PLAYER_WEAPON;
    w->Name = name;
    w->Kind = kind;
    w->MaxPower = maxPower;
    return w;
}

}  // namespace

// Makes both ships in one pass, sharing the bomb, option shot, graze star and power-ups and
// branching on `which` for the rest. SprHud is dereferenced here, so the HUD sprite must be made
// before this runs.
void GAME_BUILDER::Players()
{
    for (int which = 0; which < 2; which++) {
        ZD_PLAYER* p = New<ZD_PLAYER>(which == 0 ? "Falcon" : "Tempest");
        (which == 0 ? ShipA : ShipB) = p;
        p->Object.Guid = O(which == 0 ? "Falcon" : "Tempest");
        p->DeadItem.Guid = O("Ship lost");
        p->PowerUpType = 0;
        // The highest speed level, not the number of levels: the first ship has levels 0 to 3, the
        // second 0 and 1.
        p->MaxSpeed = which == 0 ? 3 : 1;
        for (int lv = 0; lv <= p->MaxSpeed; lv++) {
            // The first ship's level 0 gives {160, 300, 420} and its level 3 gives {250, 480,
            // 600}; the second ship's level 1 gives {170, 320, 440}.
            int normal = (which == 0 ? 300 : 260) + lv * 60;
            p->Speed[lv] = {normal / 2 + 10, normal, normal + 120};
        }
        // The position selects the function and the value is the button number, so button 1 serves
        // both slot 0 and slot 7.
        const int buttons[ZD_PLAYER::BUTTONS] = {1, 2, 3, 4, 0, 0, 0, 1, 5, 6, 0, 0, 0, 8};
        std::copy(std::begin(buttons), std::end(buttons), p->Button);
        if (which == 1) {
            // The second ship's options roll by themselves: its button 4 steps the sub weapon instead.
            p->Button[8] = 0;
            p->Button[10] = 5;
        }
        const int base = which == 0 ? 1 : 4;  // level, banking left, banking right
        // Entries 0, 3 and 4 fly level, 1, 5 and 7 bank left, and 2, 6 and 8 bank right. The
        // second ship gets 4, 5, 6, 4, 4, 5, 6, 5, 6.
        const int patterns[ZD_PLAYER::DIRECTIONS] = {base, base + 1, base + 2, base, base, base + 1, base + 2, base + 1, base + 2};
        std::copy(std::begin(patterns), std::end(patterns), p->Pattern);
        // 71 percent is about 1 over the square root of 2: a speed of 300 becomes 213 on each
        // axis, about 301 along the diagonal.
        for (int d = 5; d < 9; d++) p->SpeedRatio[d] = 71;  // diagonals no faster than straight lines
        p->MaxPower = 8;
        p->SupMain = 0;
        p->BombMutek = 150;
        p->DeadMutek = 240;
        p->BtnPress = 0;
        p->BtnSlow = 0;
        p->BtnBurst = 0;
        p->SpeedLoop = false;
        p->PowDis = false;
        p->Disable90 = false;
        p->Color0 = 0xFF7080A0u;
        p->Color1 = 0xFFFFFFFFu;
        p->BasePtnNo = 22;
        p->PowSprite.Guid = SprHud->Guid;

        const int shot = SeGuid("shot"), laser = SeGuid("laser"), missile = SeGuid("missile");
        if (which == 0) {
            ZD_PLAYER_WEAPON* v = Weapon("VULCAN", 0, 3);
            // Indexed by level. Level 0 is empty because its two parallel lines are placed by hand
            // below, but the entry must stay so that the other fans keep their index.
            const std::vector<std::vector<int>> fans = {{}, {0, -8, 8}, {0, -8, 8, -16, 16}, {0, -8, 8, -16, 16, -30, 30}};
            v->Bullets.Add(Line(O("Vulcan"), 0, -5, -14, 0, -1400, 3, 1, 1, shot));
            v->Bullets.Add(Line(O("Vulcan"), 0, 5, -14, 0, -1400, 3, 1, 1, 0));
            // Each line starts sideways by half its angle, so the 30 degree line leaves 15 to the
            // right and the fan is already spread at the muzzle.
            for (int lv = 1; lv <= 3; lv++)
                for (size_t k = 0; k < fans[lv].size(); k++)
                    v->Bullets.Add(AngledLine(O("Vulcan"), lv, fans[lv][k] / 2, -14, fans[lv][k], 1400, 3, 1, 1, k == 0 ? shot : 0));
            p->Weapons.Add(v);
            ZD_PLAYER_WEAPON* l = Weapon("LASER", 0, 3);
            for (int lv = 0; lv <= 3; lv++) {
                int beams = lv < 2 ? 1 : lv == 2 ? 2 : 3;
                for (int k = 0; k < beams; k++) {
                    // Centres the beams on the ship 12 apart: two stand at -6 and 6, three at -12,
                    // 0 and 12.
                    int x = beams == 1 ? 0 : (k - (beams - 1) / 2.0f) * 12;
                    l->Bullets.Add(Line(O("Laser"), lv, x, -24, 0, -2400, 1, 3, lv == 0 ? 1 : 2, k == 0 ? laser : 0));
                }
            }
            p->Weapons.Add(l);
            // Charged while button 1 is held (gauge 2), fired when it is let go: the longer the
            // charge, the higher the level of the salvo.
            ZD_PLAYER_WEAPON* m = Weapon("HOMING MISSILE", 1, 3);
            m->SubType = 1;
            // One threshold per level, in rising order. The last equals the Max of gauge 2, so the
            // top salvo needs a full charge.
            const int charges[] = {10, 30, 60, 100};
            for (int lv = 0; lv <= 3; lv++) {
                int pairs = lv < 3 ? 1 : 2;
                // Even k goes left and odd k right, while k / 2 counts the pairs. Level 3 starts
                // at -10, 10, -16 and 16, with the outer pair climbing at -400 instead of -300.
                for (int k = 0; k < pairs * 2; k++) {
                    int side = k % 2 ? 1 : -1;
                    ZD_PLAYER_BULLET* b = Line(O("Missile"), lv, side * (10 + 6 * (k / 2)), 0, side * 300, -300 - 100 * (k / 2),
                                               lv < 2 ? 30 : 20, -1, 2, k == 0 ? missile : 0);
                    b->Gauge = charges[lv];
                    m->Bullets.Add(b);
                }
            }
            p->Weapons.Add(m);
        } else {
            ZD_PLAYER_WEAPON* w = Weapon("WIDE", 0, 3);
            // Levels 1 and 2 share the same five-way fan; the repeat value, 4 instead of 5 at
            // level 2, is what sets them apart.
            const std::vector<std::vector<int>> fans = {{0, -12, 12}, {0, -10, 10, -20, 20}, {0, -10, 10, -20, 20}, {0, -8, 8, -16, 16, -24, 24}};
            for (int lv = 0; lv <= 3; lv++)
                for (size_t k = 0; k < fans[lv].size(); k++)
                    w->Bullets.Add(AngledLine(O("Wide ball"), lv, 0, -16, fans[lv][k], 1000, lv == 2 ? 4 : 5, 2, 1, k == 0 ? shot : 0));
            p->Weapons.Add(w);
            ZD_PLAYER_WEAPON* s = Weapon("SWING", 0, 3);
            for (int lv = 0; lv <= 3; lv++) {
                int streams = lv == 0 ? 1 : lv == 1 ? 2 : lv == 2 ? 3 : 4;
                for (int k = 0; k < streams; k++) {
                    // The offsets for k from 0 to 3 are 0, 0, -12 and 12. The first two streams
                    // share the centre and are told apart by their opposite swings.
                    ZD_PLAYER_BULLET* b = Line(O("Vulcan"), lv, (k % 2 ? 6 : -6) * (k / 2 + (k > 1)), -16, 0, -1300, 2, 1, 1, k == 0 ? shot : 0);
                    b->Swing = 4;  // there and back, over and over
                    // Neighbouring streams start on opposite sides and sweep across each other;
                    // the second pair takes 50 instead of 40.
                    b->SwingStart = k % 2 ? 25 : -25;
                    b->SwingEnd = -b->SwingStart;
                    b->SwingTime = 40 + 10 * (k / 2);
                    s->Bullets.Add(b);
                }
            }
            p->Weapons.Add(s);
            ZD_PLAYER_WEAPON* r = Weapon("ROCKET", 1, 3);
            for (int lv = 0; lv <= 3; lv++)
                for (int k = 0; k < (lv < 2 ? 2 : 4); k++)
                    r->Bullets.Add(Line(O("Rocket"), lv, (k % 2 ? 1 : -1) * (8 + 8 * (k / 2)), 0, 0, -200, lv < 2 ? 26 : 18, 7, 4,
                                        k == 0 ? missile : 0));
            p->Weapons.Add(r);
            // Charged by time (gauge 2), fired at the press: a ring of stars, more at each level.
            ZD_PLAYER_WEAPON* f = Weapon("STAR FLARE", 1, 3);
            f->SubType = 2;
            for (int lv = 0; lv <= 3; lv++)
                for (int k = 0; k < 4 + 4 * lv; k++) {
                    // Multiplying before dividing keeps the ring even: with 16 stars the last
                    // stands at 337 degrees, where a step rounded first to 22 would leave it at
                    // 330.
                    ZD_PLAYER_BULLET* b = AngledLine(O("Wide ball"), lv, 0, 0, k * 360 / (4 + 4 * lv), 600, -1, 2, 2, k == 0 ? missile : 0);
                    // Levels need 25, 50, 75 and 100, the last being a full gauge.
                    b->Gauge = 25 * (lv + 1);
                    f->Bullets.Add(b);
                }
            p->Weapons.Add(f);
        }
        ZD_PLAYER_WEAPON* bomb = Weapon("NOVA BOMB", 2, 0);
        ZD_PLAYER_BULLET* blast = Line(O("Nova bomb"), 0, 0, 0, 0, 0, -1, 13, 2, SeGuid("bomb"));
        blast->Winder = 3;  // the shock wave rides along with the ship
        // Replaces the limits of 60 and 1 that Line gives to ordinary shots.
        blast->ShotMax = 0;
        blast->ShotMin = 0;
        bomb->Bullets.Add(blast);
        p->Weapons.Add(bomb);
        ZD_PLAYER_WEAPON* os = Weapon("OPTION SHOT", 3, 3);
        for (int lv = 0; lv <= 3; lv++) {
            os->Bullets.Add(Line(O("Option shot"), lv, 0, -8, 0, -1100, 5, 6, 1, 0));
            if (lv >= 2) os->Bullets.Add(AngledLine(O("Option shot"), lv, 0, -8, lv == 2 ? 10 : -10, 1100, 5, 6, 1, 0));
        }
        p->Weapons.Add(os);
        ZD_PLAYER_WEAPON* graze = Weapon("GRAZE STAR", 4, 0);
        graze->Bullets.Add(Line(O("Graze spark"), 0, 0, 0, 0, 0, -1, 12, 0, 0));
        p->Weapons.Add(graze);

        // gauges: 0 a bomb charge fed by kills, 1 a graze meter that builds the combo
        ZD_PLAYER_GAUGE& charge = p->Gauges[0];
        charge.Enabled = true;
        charge.Title = "CHARGE";
        charge.Max = 100;
        // Twenty kills fill the gauge from empty.
        charge.Increment[4] = 5;
        charge.FullEffect[1] = true;
        charge.FullEffect[4] = true;
        charge.FullEffect[0] = true;
        charge.FullObject.Guid = O("Bomb charged");
        ZD_PLAYER_GAUGE& graze2 = p->Gauges[1];
        graze2.Enabled = true;
        graze2.Title = "GRAZE";
        graze2.SuppressDec = true;
        graze2.Max = 50;
        // Ten grazes fill this one from empty.
        graze2.Increment[2] = 5;
        graze2.FullEffect[2] = true;
        graze2.FullEffect[0] = true;
        // gauge 2 charges the sub weapon: the first ship's while button 1 is held (a full charge
        // turns the bullets that can be turned into sparks and costs the combo), the second's by time
        ZD_PLAYER_GAUGE& sub = p->Gauges[2];
        sub.Enabled = true;
        sub.Max = 100;
        // As large as Max, so one such event takes away even a full charge.
        sub.Increment[10] = -100;
        if (which == 0) {
            sub.Title = "MISSILE";
            // Fills in 50 steps from empty, twice the rate of the second ship's gauge.
            sub.Increment[8] = 2;
            sub.Increment[9] = -100;
            sub.FullEffect[3] = true;
            sub.FullEffect[5] = true;
            sub.FullObject.Guid = O("Spark");
        } else {
            sub.Title = "FLARE";
            sub.Increment[0] = 1;
        }

        if (which == 0) {
            p->MaxOption = 4;
            // The first ship starts without options and can gain four; the second starts with its
            // full two.
            p->InitOption = 0;
            for (int k = 0; k < 2; k++) {  // two switching between a wide and a narrow formation
                ZD_PLAYER_OPTION& o = p->Options[k];
                int side = k == 0 ? -1 : 1;
                o.Type = 1;
                o.SwitchNum = 2;
                o.TraceDelay = 5;
                // Mirrored by side: 28 out and slightly behind the ship, or 14 out and 30 ahead of
                // it.
                o.Formation[0] = {side * 28, 6, 0, 0};
                o.Formation[1] = {side * 14, -30, 0, 0};
                o.Object0.Guid = O("Option orb");
                o.Derive();
            }
            for (int k = 2; k < 4; k++) {  // two trailing the ship's path
                ZD_PLAYER_OPTION& o = p->Options[k];
                o.Type = 2;
                // Delays of 12 and 24, so the two follow the same path one behind the other.
                o.MoveDelay = 12 * (k - 1);
                o.Object0.Guid = O("Option orb");
                o.Derive();
            }
        } else {
            p->MaxOption = 2;
            p->InitOption = 2;
            for (int k = 0; k < 2; k++) {  // two circling the ship
                ZD_PLAYER_OPTION& o = p->Options[k];
                o.Type = 3;
                o.AutoRoll = true;
                o.SwitchNum = 1;
                // Opposite starting points, above and below the ship, with the same last value for
                // both.
                o.Formation[0] = {0, k == 0 ? -44 : 44, 0, 300};
                o.Object0.Guid = O("Option star");
                o.Derive();
            }
        }

        // the stockable power-ups, chosen with medals and used with their own button
        const struct {
            const char* Name;
            int Ptn;
            int Slot;
        } pows[] = {{"SPEED UP", 19, 8}, {"OPTION", 20, 12}, {"BOMB", 21, 3}};
        for (auto& w : pows) {
            ZD_PLAYER_POW* pw = new ZD_PLAYER_POW;
            pw->Name = w.Name;
            pw->Pattern = w.Ptn;
            pw->Sound.Guid = SeGuid("item");
            // Turns on a single item slot with an amount of 1; the table's Slot decides what the
            // power-up gives.
            pw->Items[w.Slot] = {true, 1};
            p->Pows.Add(pw);
        }
    }
}

}  // namespace zd_sample
