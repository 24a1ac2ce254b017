// Player ship definition: keys and read defaults, write order, derived tables, load cascade.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "zd_player.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_sound.h"
#include "zd_sprite.h"

namespace {

// Builds an indexed key: K("SPDNOR%02d", 3) gives "SPDNOR03". The format must take exactly one
// int, and text beyond 39 characters would be cut off.
std::string K(const char* format, int i)
{
    char text[40];
    std::snprintf(text, sizeof text, format, i);
    return text;
}

// A complete ship in the construction tool's key order, every value distinct and valid.
void WriteShip(ZD_BIN* n)
{
    // The order of the writes in this function is part of the fixture. The write test compares the
    // ship's output with this tree byte for byte, so moving a line here breaks it even though
    // reading would not notice.
    WriteCommonKeys(n, {.MngId = 4, .Title = "Falcon", .Guid = 77, .Category2 = 3, .WindowX = 1, .WindowY = 2, .WindowW = 3,
                        .WindowH = 4, .Display = true, .Enabled = true});

    n->WriteInt("OBJGUID", 101);
    n->WriteInt("DEADITEMGUID", 102);
    // Values that the reader limits stay inside their limits here, such as MAXSPEED within 0 to 7
    // and MAXOPTION within 0 to 8. One outside would be changed on reading and written back
    // different from the fixture.
    n->WriteInt("MAXSPEED", 5);
    n->WriteInt("MAXPOWER", 40);
    n->WriteInt("SUPMAIN", 6);
    n->WriteInt("BOMBMUTEK", 90);
    n->WriteInt("DEADMUTEK", 150);
    n->WriteInt("MAXOPTION", 4);
    n->WriteInt("INITOPTION", 2);
    n->WriteInt("POWERUPTYPE", 1);
    n->WriteInt("POWSPRITE", 103);
    n->WriteInt("BASEPTNNO", 9);
    n->WriteInt("BTNPRESS", 20);
    n->WriteInt("BTNSLOW", 3);
    n->WriteInt("BTNBURST", 4);
    // The tree stores signed integers, so a colour with its top bit set goes in as a negative
    // number. The unsigned field must get the same 32 bits back.
    n->WriteInt("COLOR0", static_cast<int32_t>(0x80FF0000u));
    n->WriteInt("COLOR1", static_cast<int32_t>(0xFF00FF00u));
    n->WriteBool("SPEEDLOOP", true);
    n->WriteBool("POWDIS", true);
    n->WriteBool("DISABLE90", true);
    // The three speed keys alternate within each step: SPDNOR00, SPDMIN00, SPDMAX00, then
    // SPDNOR01. Splitting this into three loops would change the key order and the image. The
    // starting values 300, 100 and 500 tell the three series apart.
    for (int i = 0; i < 8; i++) {
        n->WriteInt(K("SPDNOR%02d", i), 300 + i);
        n->WriteInt(K("SPDMIN%02d", i), 100 + i);
        n->WriteInt(K("SPDMAX%02d", i), 500 + i);
    }
    for (int i = 0; i < 9; i++) {
        n->WriteInt(K("PATTERN%02d", i), 10 + i);
        n->WriteInt(K("SPDRATIO%02d", i), 70 + i);
    }
    // i % 9 runs through 0 to 8, the values for no button and for each of the eight buttons, then
    // starts again at 0 for index 9.
    for (int i = 0; i < 14; i++) n->WriteInt(K("BUTTON%02d", i), (i % 9));

    // The reader makes as many weapons as this count says, so it must agree with the loop below.
    // BULLETNUM plays the same part inside each weapon.
    n->WriteInt("WEAPONNUM", 2);
    for (int w = 0; w < 2; w++) {
        ZD_BIN* wn = n->CreateChildAt("WEAPON", w);
        wn->WriteString("NAME", w ? "Laser" : "Vulcan");
        wn->WriteInt("MAXPOWER", 5 + w);
        wn->WriteInt("KIND", w);
        wn->WriteInt("SUBTYPE", 2 * w);
        wn->WriteInt("OPTIONID", 8 + w);
        wn->WriteBool("SKIP", w == 1);
        // Weapon 0 gets one shot line and weapon 1 gets two, which matches the inner loop running
        // b from 0 to w.
        wn->WriteInt("BULLETNUM", w + 1);
        for (int b = 0; b <= w; b++) {
            ZD_BIN* bn = wn->CreateChildAt("BULLET", b);
            int base = 1000 * (w + 1) + 100 * b;
            bn->WriteInt("OBJGUID", base + 1);
            bn->WriteInt("SNDGUID", base + 2);
            bn->WriteInt("LEVEL", b);
            bn->WriteInt("REPEAT", -1);
            bn->WriteInt("DELAY", 3);
            bn->WriteInt("PTNNO", 4);
            bn->WriteInt("OFFSETX", 10);
            bn->WriteInt("OFFSETY", -20);
            bn->WriteInt("SPEEDX", 0);
            bn->WriteInt("SPEEDY", -800);
            bn->WriteInt("POWER", 7);
            bn->WriteInt("WINDER", 3);
            bn->WriteInt("SWING", 4);
            bn->WriteInt("SWINGS", -30);
            bn->WriteInt("SWINGE", 30);
            bn->WriteInt("SWINGTIME", 45);
            bn->WriteInt("SHOTMAX", 6);
            bn->WriteInt("SHOTMIN", 2);
            bn->WriteInt("GAUGE", 50);
        }
    }
    n->WriteInt("POWNUM", 1);
    {
        ZD_BIN* pn = n->CreateChildAt("POW", 0);
        pn->WriteInt("PTNNO", 3);
        pn->WriteInt("SEGUID", 201);
        pn->WriteInt("ITEMGAUGE", 2);
        pn->WriteString("NAME", "Shield");
        for (int i = 0; i < 16; i++) {
            // Entries 0, 3, 6, 9, 12 and 15 are enabled. The parameters climb from -10 to 65 in
            // steps of 5, so negative, zero and positive values are all stored.
            pn->WriteBool(K("ITEM_ENABLED%02d", i), i % 3 == 0);
            pn->WriteInt(K("ITEM_PARAM%02d", i), i * 5 - 10);
        }
    }
    // Gauges and options have no count key. The ship holds these records itself, three gauges and
    // eight options, whether or not their child nodes exist.
    for (int g = 0; g < 3; g++) {
        ZD_BIN* gn = n->CreateChildAt("GAUGE", g);
        gn->WriteBool("ENABLED", g != 1);
        gn->WriteBool("SUPPRESSDEC", g == 2);
        gn->WriteString("TITLE", g ? "Heat" : "Power");
        gn->WriteInt("MAX", 200 + g);
        gn->WriteInt("OBJGUID", 301 + 2 * g);
        gn->WriteInt("MINOBJGUID", 302 + 2 * g);
        gn->WriteBool("ENABLEDMAX", g == 0);
        gn->WriteBool("ENABLEDMIN", g == 1);
        for (int i = 0; i < 6; i++) {
            // Each gauge sets one flag in either list, at g and at g + 3. For gauge 2 these are
            // EFFECT02 and MINEFFECT05, so neither a shifted index nor two swapped lists could
            // pass.
            gn->WriteBool(K("EFFECT%02d", i), i == g);
            gn->WriteBool(K("MINEFFECT%02d", i), i == g + 3);
        }
        for (int i = 0; i < 11; i++) gn->WriteInt(K("INCREMENT%02d", i), i - 5 + g);
    }
    for (int o = 0; o < 8; o++) {
        ZD_BIN* on = n->CreateChildAt("OPTION", o);
        on->WriteBool("COMMON", o % 2 == 1);
        on->WriteBool("AUTOROLL", o == 3);
        // TYPE counts up while DIR counts down, so the two differ in every slot: slot 3 has type 3
        // and direction 0.
        on->WriteInt("TYPE", o % 4);
        on->WriteInt("SHOT", 1);
        on->WriteInt("DIR", 3 - o % 4);
        // The largest delay is 8 * 7 = 56, below the reader's limit of 255, and SWITCHNUM stays
        // within 1 to 4. Both therefore come back from a write unchanged.
        on->WriteInt("MOVEDELAY", 8 * o);
        on->WriteInt("TRACEDELAY", 4);
        on->WriteInt("SWITCHNUM", o % 4 + 1);
        on->WriteInt("OBJECTGUID0", 401 + 2 * o);
        on->WriteInt("OBJECTGUID1", 402 + 2 * o);
        for (int f = 0; f < 4; f++) {
            // Formation and slot both enter the X value: formation 2 of slot 3 gets 10 * 2 + 3 =
            // 23.
            on->WriteInt(K("OFFSET_X%02d", f), 10 * f + o);
            on->WriteInt(K("OFFSET_Y%02d", f), -5 * f);
            on->WriteInt(K("OFFSET_ANG%02d", f), 45 * f);
            on->WriteInt(K("OFFSET_SPD%02d", f), 100 + f);
        }
    }
}

// Every key the ship's records read by their tables, with the field the construction tool means
// by it.
using P = ZD_PLAYER;
using B = ZD_PLAYER_BULLET;
using W = ZD_PLAYER_WEAPON;
using I = ZD_PLAYER_POW;
using G = ZD_PLAYER_GAUGE;
using O = ZD_PLAYER_OPTION;
// Spelled out by hand and apart from PlayerFields, so a key bound to the wrong field there has
// something to disagree with. Counts and indexed keys such as SPDNOR00 are not listed; the fixture
// test checks those.
const std::vector<ZD_FIELD<P>> ShipKeys = {
    {"OBJGUID", &P::Object},       {"DEADITEMGUID", &P::DeadItem}, {"MAXSPEED", &P::MaxSpeed},
    {"MAXPOWER", &P::MaxPower},    {"SUPMAIN", &P::SupMain},       {"BOMBMUTEK", &P::BombMutek},
    {"DEADMUTEK", &P::DeadMutek},  {"MAXOPTION", &P::MaxOption},   {"INITOPTION", &P::InitOption},
    {"POWERUPTYPE", &P::PowerUpType}, {"POWSPRITE", &P::PowSprite}, {"BASEPTNNO", &P::BasePtnNo},
    {"BTNPRESS", &P::BtnPress},    {"BTNSLOW", &P::BtnSlow},       {"BTNBURST", &P::BtnBurst},
    {"COLOR0", &P::Color0},        {"COLOR1", &P::Color1},         {"SPEEDLOOP", &P::SpeedLoop},
    {"POWDIS", &P::PowDis},        {"DISABLE90", &P::Disable90},
};
// The four Rot fields of a shot line are missing here because they have no key: reading derives
// them from the offsets and speeds.
const std::vector<ZD_FIELD<B>> ShotLineKeys = {
    {"OBJGUID", &B::Object},   {"SNDGUID", &B::Sound},   {"LEVEL", &B::Level},       {"REPEAT", &B::Repeat},
    {"DELAY", &B::Delay},      {"PTNNO", &B::Pattern},   {"OFFSETX", &B::OffsetX},   {"OFFSETY", &B::OffsetY},
    {"SPEEDX", &B::SpeedX},    {"SPEEDY", &B::SpeedY},   {"POWER", &B::Power},       {"WINDER", &B::Winder},
    {"SWING", &B::Swing},      {"SWINGS", &B::SwingStart}, {"SWINGE", &B::SwingEnd}, {"SWINGTIME", &B::SwingTime},
    {"SHOTMAX", &B::ShotMax},  {"SHOTMIN", &B::ShotMin}, {"GAUGE", &B::Gauge},
};
const std::vector<ZD_FIELD<W>> WeaponKeys = {
    {"NAME", &W::Name},         {"MAXPOWER", &W::MaxPower}, {"KIND", &W::Kind},
    {"SUBTYPE", &W::SubType},   {"OPTIONID", &W::OptionId}, {"SKIP", &W::Skip},
};
const std::vector<ZD_FIELD<I>> ItemKeys = {
    {"PTNNO", &I::Pattern}, {"SEGUID", &I::Sound}, {"ITEMGAUGE", &I::ItemGauge}, {"NAME", &I::Name},
};
// A key's meaning depends on its node. OBJGUID fills Object in the ship and in a shot line, but
// FullObject in a gauge, with MINOBJGUID for EmptyObject beside it.
const std::vector<ZD_FIELD<G>> GaugeKeys = {
    {"ENABLED", &G::Enabled}, {"SUPPRESSDEC", &G::SuppressDec}, {"TITLE", &G::Title},          {"MAX", &G::Max},
    {"OBJGUID", &G::FullObject}, {"MINOBJGUID", &G::EmptyObject}, {"ENABLEDMAX", &G::RepeatFull},
    {"ENABLEDMIN", &G::RepeatEmpty},
};
const std::vector<ZD_FIELD<O>> OptionKeys = {
    {"COMMON", &O::Common},         {"AUTOROLL", &O::AutoRoll},     {"TYPE", &O::Type},
    {"SHOT", &O::Shot},             {"DIR", &O::Dir},               {"MOVEDELAY", &O::MoveDelay},
    {"TRACEDELAY", &O::TraceDelay}, {"SWITCHNUM", &O::SwitchNum},   {"OBJECTGUID0", &O::Object0},
    {"OBJECTGUID1", &O::Object1},
};

// The tables' keys, each in the record where the ship keeps it: the second shot line of the second
// weapon, the power-up item, the third gauge, the fourth option slot.
TEST(PlayerRead, EveryKeyOfTheTablesReadsIntoItsOwnField)
{
    // The first function picks the node a key is written to, the second the record it should turn
    // up in after the ship is read. The ship's own keys sit at the root, so here both hand back
    // what they are given.
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerFields, ShipKeys, [](ZD_BIN& root) { return &root; }, [](const P& p) -> const P& { return p; });
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerBulletFields, ShotLineKeys,
        [](ZD_BIN& root) {
            // The count has to be 2 although one weapon node is created; without it the reader
            // would make no weapons and Weapons[1] would not exist. Using index 1 also shows that
            // a child keeps its number when child 0 is absent.
            root.WriteInt("WEAPONNUM", 2);
            ZD_BIN* weapon = root.CreateChildAt("WEAPON", 1);
            weapon->WriteInt("BULLETNUM", 2);
            return weapon->CreateChildAt("BULLET", 1);
        },
        [](const P& p) -> const B& { return *p.Weapons[1]->Bullets[1]; });
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerWeaponFields, WeaponKeys,
        [](ZD_BIN& root) {
            root.WriteInt("WEAPONNUM", 2);
            return root.CreateChildAt("WEAPON", 1);
        },
        [](const P& p) -> const W& { return *p.Weapons[1]; });
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerPowFields, ItemKeys,
        [](ZD_BIN& root) {
            root.WriteInt("POWNUM", 1);
            return root.CreateChildAt("POW", 0);
        },
        [](const P& p) -> const I& { return *p.Pows[0]; });
    // No count is needed before the child, as the gauge records exist in any case. The same goes
    // for the option slots below.
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerGaugeFields, GaugeKeys, [](ZD_BIN& root) { return root.CreateChildAt("GAUGE", 2); },
        [](const P& p) -> const G& { return p.Gauges[2]; });
    ExpectEachKeyReadsIntoItsField<P>(
        PlayerOptionFields, OptionKeys, [](ZD_BIN& root) { return root.CreateChildAt("OPTION", 3); },
        [](const P& p) -> const O& { return p.Options[3]; });
}

// What the tables do not hold: the common keys, the indexed keys, values of every sign, and which
// child lands in which record.
TEST(PlayerRead, FixtureWithLiteralKeysReadsToTheFields)
{
    ZD_BIN node;
    WriteShip(&node);
    ZD_PLAYER p;
    p.Read(&node);

    EXPECT_EQ(p.MngId, 4);
    EXPECT_EQ(p.Title, "Falcon");
    EXPECT_EQ(p.Guid, 77);
    EXPECT_EQ(p.Color0, 0x80FF0000u);
    EXPECT_EQ(p.Color1, 0xFF00FF00u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(p.Speed[i].Min, 100 + i);
        EXPECT_EQ(p.Speed[i].Normal, 300 + i);
        EXPECT_EQ(p.Speed[i].Max, 500 + i);
    }
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(p.Pattern[i], 10 + i);
        EXPECT_EQ(p.SpeedRatio[i], 70 + i);
    }
    for (int i = 0; i < 14; i++) EXPECT_EQ(p.Button[i], i % 9);

    ASSERT_EQ(p.Weapons.Count, 2);
    const ZD_PLAYER_WEAPON& w = *p.Weapons[1];
    EXPECT_EQ(w.Name, "Laser");
    ASSERT_EQ(w.Bullets.Count, 2);
    const ZD_PLAYER_BULLET& b = *w.Bullets[1];
    // Follows from the fixture's base of 2100 for the second line of the second weapon. The first
    // line would give 2001, the first weapon 1001.
    EXPECT_EQ(b.Object.Guid, 2101);
    EXPECT_EQ(b.Sound.Guid, 2102);
    EXPECT_EQ(b.Level, 1);
    EXPECT_EQ(b.Repeat, -1);
    EXPECT_EQ(b.SwingStart, -30);

    ASSERT_EQ(p.Pows.Count, 1);
    const ZD_PLAYER_POW& pow = *p.Pows[0];
    EXPECT_EQ(pow.Name, "Shield");
    for (int i = 0; i < 16; i++) {
        // The parentheses of the macro compare two flags: entry 3 must be enabled and entry 4 must
        // not be.
        EXPECT_EQ(pow.Items[i].Enabled, i % 3 == 0);
        EXPECT_EQ(pow.Items[i].Param, i * 5 - 10);
    }

    const ZD_PLAYER_GAUGE& g = p.Gauges[2];
    EXPECT_EQ(g.Title, "Heat");
    EXPECT_EQ(g.Max, 202);
    // 301 + 2 * 2 = 305 for the full object and 302 + 2 * 2 = 306 for the empty one.
    EXPECT_EQ(g.FullObject.Guid, 305);
    EXPECT_EQ(g.EmptyObject.Guid, 306);
    EXPECT_FALSE(g.RepeatFull);
    EXPECT_FALSE(g.RepeatEmpty);
    // Gauge 2 has both repeat flags off, which a key that was not read would give as well. The
    // other two gauges supply the true values.
    EXPECT_TRUE(p.Gauges[0].RepeatFull);
    EXPECT_TRUE(p.Gauges[1].RepeatEmpty);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(g.FullEffect[i], i == 2);
        EXPECT_EQ(g.EmptyEffect[i], i == 5);
    }
    // The fixture stores i - 5 + g, which for gauge 2 is i - 3: from -3 up to 7.
    for (int i = 0; i < 11; i++) EXPECT_EQ(g.Increment[i], i - 3);

    const ZD_PLAYER_OPTION& o = p.Options[3];
    EXPECT_EQ(o.Type, 3);
    EXPECT_EQ(o.Dir, 0);
    EXPECT_EQ(o.MoveDelay, 24);
    EXPECT_EQ(o.SwitchNum, 4);
    EXPECT_EQ(o.Object0.Guid, 407);
    EXPECT_EQ(o.Object1.Guid, 408);
    for (int f = 0; f < 4; f++) {
        EXPECT_EQ(o.Formation[f].X, 10 * f + 3);
        EXPECT_EQ(o.Formation[f].Y, -5 * f);
        EXPECT_EQ(o.Formation[f].Angle, 45 * f);
        EXPECT_EQ(o.Formation[f].RollSpeed, 100 + f);
    }
    // Slot 3 stores a SWITCHNUM of 4, the same number an absent key gives. Slot 6 stores 6 % 4 + 1
    // = 3, which proves that the key is read.
    EXPECT_EQ(p.Options[6].SwitchNum, 3);
}

TEST(PlayerRead, WriteGivesTheToolsKeyOrderAndReadsBackIdentically)
{
    ZD_BIN fixture;
    WriteShip(&fixture);
    // Taken from the fixture itself, before any ship is involved, so the expected bytes owe
    // nothing to the code that writes a ship.
    std::vector<uint8_t> expected = TreeImage(fixture);

    ZD_PLAYER first;
    first.Read(&fixture);
    // Same keys, same order, same children: the image is byte for byte the tool's.
    EXPECT_EQ(WrittenImage(first), expected);
    ExpectRoundTrip(first);
}

TEST(PlayerRead, EmptyNodeGivesTheReadDefaultsNotTheConstructorValues)
{
    ZD_PLAYER fresh;
    EXPECT_EQ(fresh.MngId, ZD_PLAYER::KIND);
    EXPECT_TRUE(fresh.Disable90);
    EXPECT_EQ(fresh.BombMutek, 120);
    EXPECT_EQ(fresh.DeadMutek, 120);
    EXPECT_EQ(fresh.Button[0], 1);
    EXPECT_EQ(fresh.Color0, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.Options[2].Formation[0].X, 32);
    EXPECT_EQ(fresh.Options[2].Formation[3].X, 128);
    EXPECT_EQ(fresh.Options[2].TraceDelay, 10);
    EXPECT_EQ(fresh.Gauges[0].Max, 100);
    // Compared as raw bytes in hex escapes, so the check does not depend on the encoding this
    // source file is saved in.
    EXPECT_EQ(ZD_PLAYER_WEAPON().Name, "\x90\x56\x95\x90\x8a\xed");
    EXPECT_EQ(ZD_PLAYER_WEAPON().MaxPower, 7);
    EXPECT_EQ(ZD_PLAYER_POW().Name, "new");
    EXPECT_EQ(ZD_PLAYER_BULLET().Power, 1);
    EXPECT_EQ(ZD_PLAYER_BULLET().SwingTime, 60);

    ZD_PLAYER p;
    // A node without keys makes every field fall back to its read default. Most become zero, MngId
    // included, but the speed ratios become 100 and SwitchNum becomes 4.
    p.Read(&ZD_BIN::Empty());
    EXPECT_EQ(p.MngId, 0);
    EXPECT_EQ(p.Weapons.Count, 0);
    EXPECT_EQ(p.Pows.Count, 0);
    EXPECT_FALSE(p.Disable90);
    EXPECT_EQ(p.BombMutek, 0);
    EXPECT_EQ(p.DeadMutek, 0);
    EXPECT_EQ(p.Color0, 0u);
    EXPECT_EQ(p.Color1, 0u);
    for (int i = 0; i < 9; i++) EXPECT_EQ(p.SpeedRatio[i], 100);
    for (int i = 0; i < 14; i++) EXPECT_EQ(p.Button[i], 0);
    // A fresh ship has button 1 on action 0. After this read the value is 0, which stands for no
    // button and gives an empty mask.
    EXPECT_EQ(p.ActionMask(0), 0u);
    for (const ZD_PLAYER_GAUGE& g : p.Gauges) EXPECT_EQ(g.Max, 0);
    for (const ZD_PLAYER_OPTION& o : p.Options) {
        // An absent key ends up at the same 4 as a stored 0, since the reader accepts 1 to 4 and
        // turns everything else into 4.
        EXPECT_EQ(o.SwitchNum, 4);
        EXPECT_EQ(o.TraceDelay, 0);
        for (int f = 0; f < 4; f++) EXPECT_EQ(o.Formation[f].X, 0);
    }

    // A shot line and a weapon read from nothing lose their constructor values too.
    ZD_PLAYER_BULLET b;
    b.Read(&ZD_BIN::Empty());
    EXPECT_EQ(b.Power, 0);
    EXPECT_EQ(b.SwingTime, 0);
    ZD_PLAYER_WEAPON w;
    w.Read(&ZD_BIN::Empty());
    EXPECT_EQ(w.Name, "");
    EXPECT_EQ(w.MaxPower, 0);
}

TEST(PlayerRead, ShotLinesDeriveTheirQuarterTurn)
{
    struct CASE {
        // The first row holds the stored offset and speed, the second the derived pair for each.
        int32_t ox, oy, sx, sy;
        int32_t rox, roy, rsx, rsy;
    };
    // A quarter turn takes (x, y) to (-y, x): offset (10, -20) becomes (20, 10) and speed (0,
    // -800) becomes (800, 0). INT32_MIN has no positive counterpart, so its negation must wrap
    // back to INT32_MIN; plain signed negation would be undefined behaviour.
    const CASE cases[] = {
        {10, -20, 0, -800, 20, 10, 800, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
        {-7, 3, 250, 125, -3, -7, -125, 250},
        {INT32_MIN, INT32_MIN, 5, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 5},  // wraps, no trap
    };
    for (const CASE& c : cases) {
        ZD_BIN node;
        node.WriteInt("OFFSETX", c.ox);
        node.WriteInt("OFFSETY", c.oy);
        node.WriteInt("SPEEDX", c.sx);
        node.WriteInt("SPEEDY", c.sy);
        ZD_PLAYER_BULLET b;
        b.Read(&node);
        EXPECT_EQ(b.RotOffsetX, c.rox) << c.ox << "," << c.oy;
        EXPECT_EQ(b.RotOffsetY, c.roy) << c.ox << "," << c.oy;
        EXPECT_EQ(b.RotSpeedX, c.rsx) << c.sx << "," << c.sy;
        EXPECT_EQ(b.RotSpeedY, c.rsy) << c.sx << "," << c.sy;
    }
}

TEST(PlayerRead, OptionsDeriveTheirRotatedFormations)
{
    struct CASE {
        ZD_PLAYER_OPTION::FORMATION in, out;
    };
    // Each formation holds X, Y, angle and roll speed. The point turns as a shot line's offset
    // does, the angle grows by 90 and the roll speed is kept. Angles are not brought back into one
    // turn: 180 gives 270, -90 gives 0, and INT32_MAX + 90 wraps to INT32_MIN + 89.
    const CASE cases[] = {
        {{32, 0, 0, 0}, {0, 32, 90, 0}},
        {{-16, 24, 180, -50}, {-24, -16, 270, -50}},
        {{0, -40, -90, 300}, {40, 0, 0, 300}},
        {{5, 5, INT32_MAX, 1}, {-5, 5, INT32_MIN + 89, 1}},  // wraps, no trap
    };
    for (const CASE& c : cases) {
        ZD_BIN node;
        // The same input goes into all four formations, so a derivation that skipped one of them
        // would fail.
        for (int f = 0; f < 4; f++) {
            node.WriteInt(K("OFFSET_X%02d", f), c.in.X);
            node.WriteInt(K("OFFSET_Y%02d", f), c.in.Y);
            node.WriteInt(K("OFFSET_ANG%02d", f), c.in.Angle);
            node.WriteInt(K("OFFSET_SPD%02d", f), c.in.RollSpeed);
        }
        ZD_PLAYER_OPTION o;
        o.Read(&node);
        for (int f = 0; f < 4; f++) {
            EXPECT_EQ(o.RotFormation[f].X, c.out.X) << c.in.X << "," << c.in.Y;
            EXPECT_EQ(o.RotFormation[f].Y, c.out.Y) << c.in.X << "," << c.in.Y;
            EXPECT_EQ(o.RotFormation[f].Angle, c.out.Angle) << c.in.Angle;
            EXPECT_EQ(o.RotFormation[f].RollSpeed, c.out.RollSpeed);
        }
    }
}

TEST(PlayerRead, ValuesUsedAsIndexesAreKeptInRange)
{
    struct CASE {
        const char* key;
        int32_t stored;
        int32_t expected;
    };
    // The two keys are limited in different ways. SWITCHNUM falls back to 4 from either side, so
    // -3 gives 4 and not the nearer 1. MOVEDELAY goes to the nearest end of 0 to 255, so -1 gives
    // 0 and 256 gives 255.
    const CASE option[] = {
        {"SWITCHNUM", -3, 4}, {"SWITCHNUM", 0, 4}, {"SWITCHNUM", 1, 1}, {"SWITCHNUM", 2, 2},
        {"SWITCHNUM", 4, 4},  {"SWITCHNUM", 5, 4}, {"SWITCHNUM", INT32_MAX, 4},
        {"MOVEDELAY", -1, 0}, {"MOVEDELAY", 0, 0}, {"MOVEDELAY", 255, 255}, {"MOVEDELAY", 256, 255},
        {"MOVEDELAY", INT32_MIN, 0},
    };
    for (const CASE& c : option) {
        ZD_BIN node;
        node.WriteInt(c.key, c.stored);
        ZD_PLAYER_OPTION o;
        o.Read(&node);
        // Each case stores a single key, and the key's name picks the field to compare.
        EXPECT_EQ(std::string(c.key) == "SWITCHNUM" ? o.SwitchNum : o.MoveDelay, c.expected) << c.key << " " << c.stored;
    }
    // MAXSPEED ends at 7, the last of the eight speed entries. MAXOPTION may reach 8, because
    // there it equals the number of option slots.
    const CASE ship[] = {
        {"MAXSPEED", -1, 0}, {"MAXSPEED", 0, 0}, {"MAXSPEED", 7, 7}, {"MAXSPEED", 8, 7}, {"MAXSPEED", INT32_MAX, 7},
        {"MAXOPTION", -1, 0}, {"MAXOPTION", 8, 8}, {"MAXOPTION", 9, 8}, {"MAXOPTION", 3, 3},
    };
    for (const CASE& c : ship) {
        ZD_BIN node;
        node.WriteInt(c.key, c.stored);
        ZD_PLAYER p;
        p.Read(&node);
        EXPECT_EQ(std::string(c.key) == "MAXSPEED" ? p.MaxSpeed : p.MaxOption, c.expected) << c.key << " " << c.stored;
    }
}

TEST(PlayerRead, ButtonValuesMapToInputBits)
{
    // Values 1 to 8 give the bit one place lower: 3 gives 1 << 2 = 4 and 8 gives 1 << 7 = 128.
    // Everything else must give 0 before any shift is made, since shifting by a negative or too
    // large amount is undefined.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 0u},   {1, 1u},  {2, 2u},  {3, 4u},         {8, 128u},
                                                  {9, 0u},   {-1, 0u}, {12, 0u}, {INT32_MIN, 0u}, {INT32_MAX, 0u}};
    for (auto [value, mask] : cases) EXPECT_EQ(ZD_PLAYER::ButtonMask(value), mask) << value;

    ZD_PLAYER p;
    // There are 14 actions, so 13 is the last index. Indexes 14 and -1 lie just outside the table
    // and must give an empty mask instead of reading beyond it.
    p.Button[13] = 4;
    EXPECT_EQ(p.ActionMask(13), 8u);
    EXPECT_EQ(p.ActionMask(14), 0u);
    EXPECT_EQ(p.ActionMask(-1), 0u);
}

TEST(PlayerRead, CountsAboveTheStoredChildrenGiveDefaultRecords)
{
    ZD_BIN node;
    node.WriteInt("WEAPONNUM", 3);
    node.CreateChildAt("WEAPON", 0)->WriteInt("MAXPOWER", 4);
    ZD_BIN* w2 = node.CreateChildAt("WEAPON", 2);
    w2->WriteInt("MAXPOWER", 6);
    w2->WriteInt("BULLETNUM", 2);
    w2->CreateChildAt("BULLET", 1)->WriteInt("LEVEL", 3);
    node.WriteInt("POWNUM", 2);

    ZD_PLAYER p;
    p.Read(&node);
    ASSERT_EQ(p.Weapons.Count, 3);
    EXPECT_EQ(p.Weapons[0]->MaxPower, 4);
    // Zero and not the constructor's 7 shows that a weapon without a node is still read, from
    // nothing. The shot line's Power of 0 instead of 1 below shows the same.
    EXPECT_EQ(p.Weapons[1]->MaxPower, 0);
    EXPECT_EQ(p.Weapons[1]->Bullets.Count, 0);
    EXPECT_EQ(p.Weapons[2]->MaxPower, 6);
    ASSERT_EQ(p.Weapons[2]->Bullets.Count, 2);
    EXPECT_EQ(p.Weapons[2]->Bullets[0]->Level, 0);
    EXPECT_EQ(p.Weapons[2]->Bullets[0]->Power, 0);
    EXPECT_EQ(p.Weapons[2]->Bullets[1]->Level, 3);
    ASSERT_EQ(p.Pows.Count, 2);
    EXPECT_EQ(p.Pows[1]->Name, "");

    // Reading again replaces everything the first read made.
    ZD_BIN other;
    other.WriteInt("WEAPONNUM", 1);
    other.CreateChildAt("WEAPON", 0)->WriteString("NAME", "Only");
    p.Read(&other);
    ASSERT_EQ(p.Weapons.Count, 1);
    EXPECT_EQ(p.Weapons[0]->Name, "Only");
    // The second tree has no POWNUM, so the two items of the first read must be gone.
    EXPECT_EQ(p.Pows.Count, 0);
}

TEST(PlayerRead, DamagedCountsAreBoundedByTheImage)
{
    // The stored tree: a 16-byte header, two 8-byte entries and one weapon child of a header and
    // an entry, 56 bytes: 56 / 8 + 256 = 263 weapons and items at most; the weapon child, 24
    // bytes, holds 24 / 8 + 256 = 259 shot lines at most.
    for (int32_t count : {INT32_MAX, INT32_MIN, -1, 0}) {
        ZD_BIN node;
        // One count goes into all three keys, so each pass tests the limit for the ship's two
        // lists and for the list inside a weapon.
        node.WriteInt("WEAPONNUM", count);
        node.WriteInt("POWNUM", count);
        ZD_BIN* w = node.CreateChildAt("WEAPON", 0);
        w->WriteInt("BULLETNUM", count);
        // The limits depend on the size of the stored bytes, so the tree is parsed from its image
        // here instead of being read as it was built.
        PARSED_TREE parsed(node);
        ASSERT_NE(parsed.Get(), nullptr);
        ZD_PLAYER p;
        p.Read(parsed.Get());
        if (count > 0) {
            EXPECT_EQ(p.Weapons.Count, 263);
            EXPECT_EQ(p.Pows.Count, 263);
            ASSERT_GT(p.Weapons.Count, 0);
            // A weapon's limit comes from its own 24-byte node, which makes it lower than the
            // ship's 263.
            EXPECT_EQ(p.Weapons[0]->Bullets.Count, 259);
        } else {
            EXPECT_EQ(p.Weapons.Count, 0);
            EXPECT_EQ(p.Pows.Count, 0);
        }
    }
}

TEST(PlayerResolve, EveryReferenceResolvesThroughTheProject)
{
    ZD_PROJECT project;
    std::vector<ZD_MNG*> defs;
    // Even positions are objects and odd ones sounds, so guid(4) suits an object reference and
    // guid(5) a sound reference.
    for (int i = 0; i < 20; i++) defs.push_back(project.NewResource(i % 2 ? MNG_SOUND : MNG_OBJECT));
    ZD_MNG* panel = project.NewResource(MNG_SPRITE);
    ZD_MNG* made = project.NewResource(MNG_PLAYER);
    ASSERT_NE(made, nullptr);
    // The ship comes from the project as a plain ZD_MNG, and this check backs the static_cast
    // further down.
    ASSERT_EQ(made->MngId, ZD_PLAYER::KIND);
    auto guid = [&](int i) { return defs[i]->Guid; };

    ZD_BIN node;
    node.WriteInt("OBJGUID", guid(0));
    node.WriteInt("DEADITEMGUID", guid(2));
    node.WriteInt("POWSPRITE", panel->Guid);
    node.WriteInt("WEAPONNUM", 1);
    ZD_BIN* w = node.CreateChildAt("WEAPON", 0);
    w->WriteInt("BULLETNUM", 2);
    w->CreateChildAt("BULLET", 0)->WriteInt("OBJGUID", guid(4));
    w->GetChildAt("BULLET", 0)->WriteInt("SNDGUID", guid(5));
    w->CreateChildAt("BULLET", 1)->WriteInt("OBJGUID", 99999);  // names nothing
    node.WriteInt("POWNUM", 1);
    node.CreateChildAt("POW", 0)->WriteInt("SEGUID", guid(7));
    ZD_BIN* g = node.CreateChildAt("GAUGE", 1);
    g->WriteInt("OBJGUID", guid(6));
    g->WriteInt("MINOBJGUID", guid(8));
    ZD_BIN* o = node.CreateChildAt("OPTION", 5);
    o->WriteInt("OBJECTGUID0", guid(10));
    o->WriteInt("OBJECTGUID1", guid(12));

    ZD_PLAYER& p = *static_cast<ZD_PLAYER*>(made);
    // Read stores the GUID numbers and Resolve then looks them up in the ship's project to set the
    // pointers, so the order matters.
    p.Read(&node);
    p.Resolve();
    EXPECT_EQ(p.Object.pResource, defs[0]);
    EXPECT_EQ(p.DeadItem.pResource, defs[2]);
    EXPECT_EQ(p.PowSprite.pResource, panel);
    EXPECT_EQ(p.Weapons[0]->Bullets[0]->Object.pResource, defs[4]);
    EXPECT_EQ(p.Weapons[0]->Bullets[0]->Sound.pResource, defs[5]);
    EXPECT_EQ(p.Weapons[0]->Bullets[1]->Object.pResource, nullptr);
    // No SNDGUID was stored for this line. An absent reference ends as null, just like the unknown
    // GUID in the line above.
    EXPECT_EQ(p.Weapons[0]->Bullets[1]->Sound.pResource, nullptr);
    EXPECT_EQ(p.Pows[0]->Sound.pResource, defs[7]);
    EXPECT_EQ(p.Gauges[1].FullObject.pResource, defs[6]);
    EXPECT_EQ(p.Gauges[1].EmptyObject.pResource, defs[8]);
    // The neighbours of the filled gauge and option slot stay null, so a reference has not spilled
    // into another record.
    EXPECT_EQ(p.Gauges[0].FullObject.pResource, nullptr);
    EXPECT_EQ(p.Options[5].Object0.pResource, defs[10]);
    EXPECT_EQ(p.Options[5].Object1.pResource, defs[12]);
    EXPECT_EQ(p.Options[4].Object0.pResource, nullptr);

    // Clearing drops the GUID numbers but not the pointers.
    p.Clear();
    EXPECT_EQ(p.Object.Guid, 0);
    EXPECT_EQ(p.Object.pResource, defs[0]);
    EXPECT_EQ(p.Options[5].Object1.Guid, 0);
    EXPECT_EQ(p.Weapons.Count, 0);
    EXPECT_EQ(p.Pows.Count, 0);
}

// Damaged data: every reference of the ship may name the ship itself or a definition of another
// kind; the cascade passes on only to objects, the stock sprite and the shot sounds.
TEST(PlayerLoad, ReferencesOfAnotherKindPassNothingOn)
{
    TEST_PROJECT tp;
    ZD_PLAYER* ship = tp.Add<ZD_PLAYER>(1);
    // The probes log each operation with their GUID and count loads. The two ships are plain ones,
    // so their own operations do not appear in the log.
    COUNTING<ZD_OBJECT>* object = tp.Add<COUNTING<ZD_OBJECT>>(2);
    COUNTING<ZD_SPRITE>* sprite = tp.Add<COUNTING<ZD_SPRITE>>(3);
    COUNTING<ZD_SOUND>* sound = tp.Add<COUNTING<ZD_SOUND>>(4);
    ZD_PLAYER* other = tp.Add<ZD_PLAYER>(5);

    ZD_BIN node;
    // Read also replaces the ship's own GUID. Storing 1 again keeps the ship findable under the
    // number that the references below use.
    node.WriteInt("GUID", 1);
    node.WriteInt("WEAPONNUM", 1);
    node.CreateChildAt("WEAPON", 0)->WriteInt("BULLETNUM", 2);
    ship->Read(&node);
    ZD_PLAYER_BULLET& b0 = *ship->Weapons[0]->Bullets[0];
    ZD_PLAYER_BULLET& b1 = *ship->Weapons[0]->Bullets[1];
    // Each reference once at the ship itself and once at each wrong kind; the right kinds last.
    ship->Object.Guid = 1;
    ship->DeadItem.Guid = 3;
    ship->PowSprite.Guid = 1;
    b0.Object.Guid = 4;
    b0.Sound.Guid = 1;
    b1.Object.Guid = 5;
    b1.Sound.Guid = 2;
    ship->Gauges[0].FullObject.Guid = 1;
    ship->Gauges[0].EmptyObject.Guid = 3;
    ship->Gauges[1].FullObject.Guid = 4;
    ship->Options[0].Object0.Guid = 1;
    ship->Options[0].Object1.Guid = 5;
    ship->Options[1].Object0.Guid = 3;
    // These two references name object 2 where an object belongs, so each operation must reach it
    // twice. The shot sound that also names 2 must not add a third time.
    ship->Options[2].Object1.Guid = 2;
    ship->Gauges[2].EmptyObject.Guid = 2;
    other->Object.Guid = 1;  // two ships naming each other
    other->PowSprite.Guid = 3;
    ship->Resolve();
    other->Resolve();
    // Shows that the self reference really was resolved. Without this, an empty lookup could
    // explain why nothing was passed on.
    ASSERT_EQ(ship->Object.pResource, ship);

    // If the ship passed operations on to any kind, its reference to itself would make this call
    // run without end.
    ship->Load();
    EXPECT_TRUE(ship->IsLoaded());
    ship->Build();
    ship->Unload();
    EXPECT_EQ(tp.Log, (std::vector<std::string>{"Load:2", "Load:2", "IsLoaded:2", "IsLoaded:2", "Build:2", "Build:2",
                                                "Unload:2", "Unload:2"}));
    tp.Log.clear();
    // The other ship names the first one as its object, which must be passed over, and sprite 3 as
    // its stock sprite, which is the right kind and gets the call.
    other->Load();
    other->Unload();
    EXPECT_EQ(tp.Log, (std::vector<std::string>{"Load:3", "Unload:3"}));
    EXPECT_EQ(sound->Loads, 0);
    // Each load was matched by an unload, so nothing is still held at the end.
    EXPECT_EQ(object->Held(), 0);
    EXPECT_EQ(sprite->Held(), 0);
}

TEST(PlayerLoad, OperationsPassOnInCascadeOrderWithoutItemSounds)
{
    TEST_PROJECT tp;  // owns the probes and logs what reaches them
    // Each helper makes a probe whose GUID doubles as its expected place in the log.
    auto probe = [&](int32_t guid) { return tp.Add<COUNTING<ZD_OBJECT>>(guid); };
    auto sprite = [&](int32_t guid) { return tp.Add<COUNTING<ZD_SPRITE>>(guid); };
    auto sound = [&](int32_t guid) { return tp.Add<COUNTING<ZD_SOUND>>(guid); };

    ZD_BIN node;
    // These counts have no child nodes for the shot lines or the item behind them. The records
    // come out with defaults, and the pointers are set by hand below, so neither Resolve nor a
    // GUID is involved.
    node.WriteInt("WEAPONNUM", 2);
    node.CreateChildAt("WEAPON", 0)->WriteInt("BULLETNUM", 2);
    node.CreateChildAt("WEAPON", 1)->WriteInt("BULLETNUM", 1);
    node.WriteInt("POWNUM", 1);
    ZD_PLAYER p;
    p.Read(&node);

    // Numbered in the order the ship passes the operations on.
    p.Object.pResource = probe(1);
    p.DeadItem.pResource = probe(2);
    p.PowSprite.pResource = sprite(3);
    p.Weapons[0]->Bullets[0]->Object.pResource = probe(4);
    // Kept in a variable because its Ready flag is switched later in the test.
    COUNTING<ZD_SOUND>* bulletSound = sound(5);
    p.Weapons[0]->Bullets[0]->Sound.pResource = bulletSound;
    p.Weapons[0]->Bullets[1]->Object.pResource = probe(6);  // no sound
    p.Weapons[1]->Bullets[0]->Sound.pResource = sound(7);  // no object
    p.Gauges[1].FullObject.pResource = probe(8);
    p.Gauges[1].EmptyObject.pResource = probe(9);
    p.Gauges[2].EmptyObject.pResource = probe(10);
    p.Options[0].Object0.pResource = probe(11);
    p.Options[7].Object0.pResource = probe(12);
    p.Options[7].Object1.pResource = probe(13);
    // Number 14 lies beyond the expected range of 1 to 13, so any call reaching the item's sound
    // would appear as an extra entry.
    COUNTING<ZD_SOUND>* itemSound = sound(14);
    p.Pows[0]->Sound.pResource = itemSound;

    auto expect = [&](const char* verb) {
        std::vector<std::string> want;
        // Builds "Load:1" to "Load:13" for the verb "Load". References left null, such as those of
        // gauge 0 and options 1 to 6, must add nothing in between.
        for (int guid = 1; guid <= 13; guid++) want.push_back(std::string(verb) + ":" + std::to_string(guid));
        return want;
    };

    p.Load();
    EXPECT_EQ(tp.Log, expect("Load"));
    tp.Log.clear();
    EXPECT_TRUE(p.IsLoaded());
    EXPECT_EQ(tp.Log, expect("IsLoaded"));
    tp.Log.clear();
    p.Build();
    EXPECT_EQ(tp.Log, expect("Build"));
    tp.Log.clear();
    p.Unload();
    // Unloading runs in the same order as loading, not in reverse.
    EXPECT_EQ(tp.Log, expect("Unload"));
    tp.Log.clear();

    // The first resource still loading answers for the ship; later ones are not asked.
    bulletSound->Ready = false;
    // Probes 1 to 4 answer yes, the fifth says no and the question stops there, which leaves
    // exactly five entries in the log cleared above.
    EXPECT_FALSE(p.IsLoaded());
    EXPECT_EQ(tp.Log.back(), "IsLoaded:5");
    EXPECT_EQ(tp.Log.size(), 5u);

    // Item sounds play no part, even when not loaded.
    bulletSound->Ready = true;
    itemSound->Ready = false;
    EXPECT_TRUE(p.IsLoaded());

    // A ship without references is loaded and passes nothing on.
    ZD_PLAYER bare;
    // All pointers of a fresh ship are null, so each of the four operations has to step over every
    // one of them.
    bare.Load();
    EXPECT_TRUE(bare.IsLoaded());
    bare.Build();
    bare.Unload();
}

}  // namespace
