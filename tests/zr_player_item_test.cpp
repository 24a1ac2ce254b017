// The player's items, gauges, score with combo, graze and ship loss, on a small game with a ship.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

#include "support/player_fixtures.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zr_contact.h"

namespace {

using ItemTest = PlayerFixture;
using SLOT = ZR_PLAYER::ITEMSLOT;

// Item slots built from (slot, parameter) pairs; every other slot is off.
std::vector<SLOT> Item(std::initializer_list<std::pair<int32_t, int32_t>> on)
{
    // ApplyItem and ItemHasEffect get this array as a bare pointer with no length, so it has the
    // full ITEM_SLOTS entries even when a single slot is on.
    std::vector<SLOT> slots(ZR_PLAYER::ITEM_SLOTS);
    for (const auto& [slot, p] : on) slots[slot] = SLOT{true, p};
    return slots;
}

// Writes a whole item into an object definition. What the definition held before is dropped, so
// the pairs given are the complete item afterwards.
void SetItem(ZD_OBJECT& def, std::initializer_list<std::pair<int32_t, int32_t>> on)
{
    // Clearing comes first; otherwise a slot left on by an earlier call would act together with
    // the new ones.
    for (auto& item : def.Items) item = ZD_OBJECT::ITEM{};
    for (const auto& [slot, p] : on) def.Items[slot] = ZD_OBJECT::ITEM{true, p};
}

// Appends a stockable item to the definition's list. The position in the list is the number
// StockItem refers to, so the order of the AddPow calls matters. The pointer is returned so that a
// test can set further fields, such as ItemGauge or Sound, on the entry that is already in the
// list.
ZD_PLAYER_POW* AddPow(ZD_PLAYER& def, std::initializer_list<std::pair<int32_t, int32_t>> on)
{
    auto* pow = new ZD_PLAYER_POW;
    for (const auto& [slot, p] : on) pow->Items[slot] = ZD_PLAYER_POW::ITEM{true, p};
    def.Pows.Add(pow);
    return pow;
}

// Switches on gauge j in the definition and hands back a reference, so that increments and effects
// can be set in place. Just Enabled and Max are written: increments and effect flags from an
// earlier case stay as they were, and a test that loops over cases has to overwrite those it
// depends on. The running value is a separate thing, kept in Player->Gauges.
ZD_PLAYER_GAUGE& EnableGauge(ZD_PLAYER& def, int32_t j, int32_t max = 100)
{
    ZD_PLAYER_GAUGE& g = def.Gauges[j];
    g.Enabled = true;
    g.Max = max;
    return g;
}

}  // namespace

TEST_F(ItemTest, ScoreTakesTheComboFromTwoUpAndStopsAtItsBounds)
{
    struct CASE {
        int32_t Combo, Score, Points, Expected;
    };
    // The rule behind the rows is score + points * combo, with a combo below 2 counted as 1 and
    // the result held between 0 and INT32_MAX. For example combo 2, score 10 and 100 points give
    // 10 + 200 = 210. With 65536 * 65536 the product is 2^32, whose low 32 bits are 0, so a 32-bit
    // multiplication would lose the points altogether.
    const CASE cases[] = {
        {3, 0, 100, 300},
        {2, 10, 100, 210},
        {1, 0, 100, 100},
        {0, 50, 100, 150},
        {-4, 50, 100, 150},  // a negative combo is no multiplier
        {2, 50, -100, 0},    // never below 0
        {2, INT32_MAX - 10, 100, INT32_MAX},
        {65536, 0, 65536, INT32_MAX},  // the product alone is past 32 bits
        {INT32_MAX, 5, INT32_MIN, 0},
    };
    Start();
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "combo " << c.Combo << " score " << c.Score << " points " << c.Points);
        Player->Combo = c.Combo;
        Player->Score = c.Score;
        // The new total is both returned and stored, and the two must agree after the limits have
        // been applied.
        EXPECT_EQ(Player->AddScore(c.Points), c.Expected);
        EXPECT_EQ(Player->Score, c.Expected);
    }

    // An item's score slot takes no combo.
    Player->Combo = 3;
    Player->Score = 0;
    // Slot 0 adds its parameter as it is: with the combo still at 3, a multiplied score would read
    // 300 here, not 100.
    std::vector<SLOT> item = Item({{0, 100}});
    Player->ApplyItem(item.data(), 0, true);
    EXPECT_EQ(Player->Score, 100);
}

TEST_F(ItemTest, SlotsChangeTheirValuesWithinTheirLimits)
{
    // A row puts one value in place with Before, applies a single slot and reads the same value
    // back with Read. Since Before sets the value afresh, the rows can share one player without
    // depending on their order.
    struct CASE {
        const char* What;
        int32_t Slot, Param;
        std::function<void(ZR_PLAYER&)> Before;
        std::function<int32_t(ZR_PLAYER&)> Read;
        int32_t Expected;
    };
    auto lives = [](ZR_PLAYER& p) { return p.Lives; };
    auto bombs = [](ZR_PLAYER& p) { return p.Bombs; };
    auto spare = [](ZR_PLAYER& p) { return p.SpareCount; };
    auto life = [](ZR_PLAYER& p) { return p.pShip->Life; };
    auto power = [](ZR_PLAYER& p) { return p.PowerCount; };
    auto speed = [](ZR_PLAYER& p) { return p.SpeedLevel; };
    // The limits differ from slot to slot. Life 40 + 30 is cut to the maximum of 50, while 40 - 70
    // goes through as -30. The power counter is compared with MaxPower before the addition, not
    // after it: 9 is below 10, so 9 + 5 = 14 is stored, but at 10 the same slot adds nothing. Sums
    // that would leave the 32-bit range stop at its end.
    const CASE cases[] = {
        {"lives up", 1, 2, [](ZR_PLAYER& p) { p.Lives = 1; }, lives, 3},
        {"lives not below 0", 1, -5, [](ZR_PLAYER& p) { p.Lives = 1; }, lives, 0},
        {"lives at the top", 1, INT32_MAX, [](ZR_PLAYER& p) { p.Lives = 7; }, lives, INT32_MAX},
        {"bombs not below 0", 3, -5, [](ZR_PLAYER& p) { p.Bombs = 2; }, bombs, 0},
        {"spare counter", 5, 4, [](ZR_PLAYER& p) { p.SpareCount = 1; }, spare, 5},
        {"life capped at max life", 2, 30, [](ZR_PLAYER& p) { p.pShip->Life = 40; }, life, 50},
        {"life with no lower limit", 2, -70, [](ZR_PLAYER& p) { p.pShip->Life = 40; }, life, -30},
        {"life far down", 2, INT32_MIN, [](ZR_PLAYER& p) { p.pShip->Life = -5; }, life, INT32_MIN},
        {"power counter below the top", 6, 5, [](ZR_PLAYER& p) { p.PowerCount = 9; }, power, 14},
        {"power counter at the top", 6, 5, [](ZR_PLAYER& p) { p.PowerCount = 10; }, power, 10},
        {"power counter sum held", 6, INT32_MAX, [](ZR_PLAYER& p) { p.PowerCount = 9; }, power, INT32_MAX},
        {"speed up to MAXSPEED", 8, 9, [](ZR_PLAYER& p) { p.SpeedLevel = 1; }, speed, 3},
        {"speed down to 0", 8, -9, [](ZR_PLAYER& p) { p.SpeedLevel = 1; }, speed, 0},
    };
    Def.MaxPower = 10;
    Def.MaxSpeed = 3;
    Start();
    // The expected 50 in the row for capped life rests on this maximum, so the test stops here if
    // the ship's life differs.
    ASSERT_EQ(Player->MaxLife, 50);
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        c.Before(*Player);
        std::vector<SLOT> item = Item({{c.Slot, c.Param}});
        Player->ApplyItem(item.data(), 0, true);
        EXPECT_EQ(c.Read(*Player), c.Expected);
    }
}

// Applies four slots at once whose result depends on their order. The order of action is fixed by
// ApplyItem and is neither that of the list nor simply that of the slot numbers, since weapon slot
// 9 acts before power slot 7.
TEST_F(ItemTest, SlotsActInTheirOrder)
{
    // A weapon slot selects before the power slot raises, so the new weapon gains the level.
    Def.PowerUpType = 1;
    AddWeapon(0);
    AddWeapon(0);
    // Bombs are added before the gauge's full effect gives one more.
    ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0);
    // Full effect 1 gives a bomb, which makes the moment the gauge fills visible in the bomb
    // count.
    g.FullEffect[1] = true;
    Start();
    Player->Bombs = 0;
    // Starting from no bombs, -5 leaves 0, and the gauge reaching 100 then adds one, giving 1. The
    // other way round the new bomb would be taken away again and the count would end at 0.
    // Likewise, raising power before selecting would put the level on weapon 0.
    std::vector<SLOT> item = Item({{7, 1}, {9, 1}, {3, -5}, {15, 100}});
    Player->ApplyItem(item.data(), 0, true);
    EXPECT_EQ(Player->Rows[0].Selected, 1);
    EXPECT_EQ(Player->Rows[0].Levels[1], 1);
    EXPECT_EQ(Player->Rows[0].Levels[0], 0);
    EXPECT_EQ(Player->Bombs, 1);
    EXPECT_EQ(Player->Gauges[0], 100);
}

TEST_F(ItemTest, PowerDisableStopsPickUpsAfterTheGaugeSlot)
{
    // The same three slots reach the player either as a pick-up or as the dead item. Score and
    // gauge change in all cases; the speed slot is the one that shows whether the item was cut
    // short.
    struct CASE {
        bool PowDis;
        bool FromPickUp;
        bool SpeedChanged;
    };
    // Only the first row, a pick-up with PowDis set, leaves the speed alone. Slot 8 is stopped
    // although its number is lower than the gauge's 15, because the gauge slot acts before the
    // point where the item is cut off.
    const CASE cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    Def.MaxSpeed = 3;
    EnableGauge(Def, 1);
    ZD_OBJECT dead;
    SetItem(dead, {{0, 10}, {8, 1}, {15, 7}});
    dead.ItemGauge = 1;
    ZD_OBJECT itemDef;
    SetItem(itemDef, {{0, 10}, {8, 1}, {15, 7}});
    itemDef.ItemGauge = 1;
    Def.DeadItem.pResource = &dead;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "powdis " << c.PowDis << " pick-up " << c.FromPickUp);
        Def.PowDis = c.PowDis;
        // Start gives the case a fresh player. Without it the expected score of 10 and gauge of 7
        // would add up from one case to the next.
        Start();
        if (c.FromPickUp)
            Player->PickUpItem(Game->CreateObject(&itemDef, nullptr));
        else
            Player->OnShipDestroyed();  // the dead item never honours it
        EXPECT_EQ(Player->Score, 10);
        EXPECT_EQ(Player->Gauges[1], 7);
        EXPECT_EQ(Player->SpeedLevel, c.SpeedChanged ? 1 : 0);
    }
}

// Picks up the same object twice, changing just its pItemDef in between, so the difference in
// score can come from nothing else.
TEST_F(ItemTest, APickUpTakesTheItemSetOnTheObjectOverItsOwnDefinition)
{
    ZD_OBJECT own, set;
    SetItem(own, {{0, 1}});
    SetItem(set, {{0, 1000}});
    Start();
    ZR_OBJECT* item = Game->CreateObject(&own, nullptr);
    Player->PickUpItem(item);
    EXPECT_EQ(Player->Score, 1);
    // With pItemDef set, its slots replace those of the object's own definition and are not added
    // to them: 1 + 1000 = 1001, where using both would give 1002.
    item->pItemDef = &set;
    Player->PickUpItem(item);
    EXPECT_EQ(Player->Score, 1001);
}

TEST_F(ItemTest, GaugeFillsGiveFullEffectsOnceUnlessEnabledMax)
{
    // Value1 and Bombs1 are the gauge and the bombs after the first hit, Value2 and Bombs2 after
    // the second. Two hits are needed because the first one reaches the top from below and the
    // second may find the gauge already there.
    struct CASE {
        bool EnabledMax, Clear;
        int32_t Value1, Bombs1, Value2, Bombs2;  // after the first and the second hit
    };
    // From 95 a hit worth 10 is held at 100 and gives a bomb. The second hit leaves the value at
    // 100, and then just RepeatFull yields another bomb. With the clear effect the value is 0
    // after the first hit, so the second brings it to 10, which is not full, and both settings of
    // RepeatFull end alike.
    const CASE cases[] = {
        {false, false, 100, 1, 100, 1},
        {true, false, 100, 1, 100, 2},
        {false, true, 0, 1, 10, 1},  // the clear acts after the bomb, and the next hit starts again
        {true, true, 0, 1, 10, 1},
    };
    ZD_OBJECT target;  // EFFGAUGE 0 feeds every gauge
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "ENABLEDMAX " << c.EnabledMax << " clear " << c.Clear);
        ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0, 100);
        // Entry 3 of Increment is the amount added when a shot of the player hits something.
        g.Increment[3] = 10;
        g.FullEffect[1] = true;
        g.FullEffect[0] = c.Clear;
        g.RepeatFull = c.EnabledMax;
        Start();
        ZR_OBJECT* t = Game->CreateObject(&target, nullptr);
        Player->Gauges[0] = 95;
        Player->OnHit(t);
        EXPECT_EQ(Player->Gauges[0], c.Value1);
        EXPECT_EQ(Player->Bombs, c.Bombs1);
        // A hit also sets HitPause to 10 frames, the time during which a gauge with SuppressDec
        // does not drain.
        EXPECT_EQ(Player->HitPause, 10);
        Player->OnHit(t);
        EXPECT_EQ(Player->Gauges[0], c.Value2);
        EXPECT_EQ(Player->Bombs, c.Bombs2);
    }
}

TEST_F(ItemTest, GaugeEffectsActInTheirOrderFullBeforeEmpty)
{
    // Full and Empty list the effect numbers to switch on. The results show that effects act by
    // rising number: 2 raises the combo from 3 to 4 and 5 then resets it to 0, where the reverse
    // order would leave 1. In the last row the full effect resets the combo to 0 before the empty
    // one raises it to 1; empty first would end at 0.
    struct CASE {
        const char* What;
        std::vector<int32_t> Full, Empty;
        int32_t Max, Amount;
        int32_t Combo, Bombs;
    };
    // Each case starts at combo 3, bombs 0 and the gauge at 50.
    const CASE cases[] = {
        {"raise then reset the combo", {2, 5}, {}, 100, 60, 0, 0},
        {"bomb and clear", {0, 1}, {}, 100, 60, 3, 1},
        {"emptied by the clear is not empty", {0}, {1}, 100, 60, 3, 0},
        {"empty effects act on reaching 0", {}, {1, 2}, 100, -60, 4, 1},
        // A gauge whose top is 0 is full and empty at once: full effects first.
        {"full then empty", {5}, {2}, 0, 5, 1, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ZD_PLAYER_GAUGE& g = EnableGauge(Def, 2, c.Max);
        // EnableGauge keeps the flags of the previous case, so both sets are cleared before this
        // case's effects are switched on.
        for (bool& e : g.FullEffect) e = false;
        for (bool& e : g.EmptyEffect) e = false;
        for (int32_t e : c.Full) g.FullEffect[e] = true;
        for (int32_t e : c.Empty) g.EmptyEffect[e] = true;
        // The last case begins and ends at 0, so the value never crosses a limit there. The repeat
        // flags let the effects act on a gauge that already stands at its limit.
        g.RepeatFull = g.RepeatEmpty = true;
        Start();
        Player->Combo = 3;
        Player->Bombs = 0;
        // The start value may not lie above the top: for the case with Max 0 the gauge starts at 0
        // instead of 50.
        Player->Gauges[2] = c.Max < 50 ? c.Max : 50;
        Player->AddGauge(2, c.Amount);
        EXPECT_EQ(Player->Combo, c.Combo);
        EXPECT_EQ(Player->Bombs, c.Bombs);
    }
}

// Fills the gauge and then empties it, with effects 3 and 4 on at both ends. Together they send a
// convert request and create an object, and each end uses its own object reference, which is set
// for the full side alone.
TEST_F(ItemTest, GaugeObjectEffectsConvertAndCreate)
{
    ZD_OBJECT fullObject, emptyObject;
    ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0, 100);
    g.FullEffect[3] = g.FullEffect[4] = true;
    g.EmptyEffect[3] = g.EmptyEffect[4] = true;
    g.FullObject.pResource = &fullObject;
    Start();

    Player->AddGauge(0, 200);
    EXPECT_TRUE(Game->ConvertRequest);
    // The request carries the object definition from the gauge, not the object that was just
    // created.
    EXPECT_EQ(Game->pConvertObject, &fullObject);
    ASSERT_EQ(CountObjectsOf(&fullObject), 1);
    for (ZR_OBJECT* o : Game->LiveObjects())
        if (o->pDef == &fullObject) {
            EXPECT_EQ(o->Local.X, 192.0f);
            EXPECT_EQ(o->Local.Y, -16.0f);
        }

    // The empty side names no object: the request still goes out, nothing is created.
    int32_t before = Game->LiveObjects().Count;
    // The request from the full side is still standing. It is taken back by hand, or the check
    // below would pass without the empty side having done anything.
    Game->ConvertRequest = false;
    Player->AddGauge(0, -200);
    EXPECT_TRUE(Game->ConvertRequest);
    // The pointer has to be overwritten with null too; keeping the former one would convert into
    // the full side's object.
    EXPECT_EQ(Game->pConvertObject, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, before);
}

// Sends additions that must change nothing, then the two largest possible ones. A full effect
// giving a bomb and an empty effect raising the combo would betray an addition that got through.
TEST_F(ItemTest, GaugeAdditionsIgnoreWhatTheyMayNotTouch)
{
    ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0, 100);
    g.FullEffect[1] = true;
    g.EmptyEffect[2] = true;
    // This gauge has a top of 100 but is switched off, so Enabled alone is what keeps the 50 below
    // out of it.
    EnableGauge(Def, 1, 100).Enabled = false;
    Start();
    Player->Gauges[0] = 0;
    Player->AddGauge(0, 0);   // no amount: not even an already empty gauge's effects
    Player->AddGauge(1, 50);  // not enabled
    // Neither 3 nor -1 names a gauge. An index like this has to be turned away before it is used
    // on the gauge array.
    Player->AddGauge(3, 50);
    Player->AddGauge(-1, 50);
    EXPECT_EQ(Player->Gauges[0], 0);
    EXPECT_EQ(Player->Gauges[1], 0);
    EXPECT_EQ(Player->Combo, 0);
    // The value goes from 0 to its top in one step and the full effect gives a single bomb,
    // however far the amount overshoots.
    Player->AddGauge(0, INT32_MAX);
    EXPECT_EQ(Player->Gauges[0], 100);
    EXPECT_EQ(Player->Bombs, 1);
    // Down from 100, the value stops at 0 and the empty effect raises the combo from 0 to 1.
    Player->AddGauge(0, INT32_MIN);
    EXPECT_EQ(Player->Gauges[0], 0);
    EXPECT_EQ(Player->Combo, 1);
}

TEST_F(ItemTest, GaugesAllowACostOnlyWhenEveryGaugeCanPay)
{
    struct CASE {
        int32_t Increment, Value;
        bool Allowed;
    };
    // A negative increment is a cost and needs at least that much in the gauge: 20 cannot pay 30,
    // exactly 30 can. Zero or a gain is allowed even at value 0. The cost of INT32_MIN is
    // 2147483648, one more than INT32_MAX, so negating it in 32 bits would go wrong; the
    // comparison has to cope with that.
    const CASE cases[] = {
        {-30, 20, false}, {-30, 30, true}, {-30, 31, true}, {30, 0, true}, {0, 0, true},
        {INT32_MIN, INT32_MAX, false},  // the cost is beyond any value
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "increment " << c.Increment << " value " << c.Value);
        EnableGauge(Def, 0, INT32_MAX).Increment[1] = c.Increment;
        // A second gauge that can pay shows that one able gauge does not make up for another that
        // falls short.
        EnableGauge(Def, 1, 100).Increment[1] = -5;  // always able to pay
        Start();
        Player->Gauges[0] = c.Value;
        Player->Gauges[1] = 50;
        EXPECT_EQ(Player->GaugesAllow(1), c.Allowed);
        // A gauge that is off has no say, whatever its cost. The definition is changed while the
        // player is running, so GaugesAllow has to read it at the time of the call.
        Def.Gauges[0].Enabled = false;
        EXPECT_TRUE(Player->GaugesAllow(1));
        Def.Gauges[0].Enabled = true;
    }
}

// Takes the cost check through a real frame: entry 1 of Increment is charged for the shot fired
// with bit 1, and the shot and the charge must happen together or not at all.
TEST_F(ItemTest, ACostingSubWeaponFiresOnlyWhenTheGaugeCanPay)
{
    ZD_PLAYER_WEAPON* sub = AddWeapon(1);
    AddLine(sub, 0, 0);
    ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0, 100);
    g.Increment[1] = -30;
    g.EmptyEffect[2] = true;
    Start();
    Player->Gauges[0] = 20;
    Frame(1u << 1);
    EXPECT_EQ(CountObjectsOf(&BulletDef), 0);
    // A refused shot costs nothing: the gauge is not drained towards 0 by an attempt it cannot pay
    // for.
    EXPECT_EQ(Player->Gauges[0], 20);

    // A frame with the button up lies between the two tries, so that the second one starts with a
    // new press.
    Frame(0);
    Player->Gauges[0] = 30;
    Frame(1u << 1);
    EXPECT_EQ(CountObjectsOf(&BulletDef), 1);
    EXPECT_EQ(Player->Gauges[0], 0);
    EXPECT_EQ(Player->Combo, 1);  // from above 0 down to 0: empty
}

// GaugeLevel looks at the value of the charge gauge and returns the highest level whose line has a
// threshold at or below it, or -1 when none is reached. The levels used here have gaps, so the
// result is the level number of the line and not its place in the list.
TEST_F(ItemTest, TheChargeGaugeReachesTheHighestSetThreshold)
{
    ZD_PLAYER_WEAPON* sub = AddWeapon(1);
    AddLine(sub, 0, 0, 0);
    AddLine(sub, 0, 0, 1)->Gauge = 10;
    AddLine(sub, 0, 0, 3)->Gauge = 40;
    AddLine(sub, 0, 0, 5)->Gauge = 0;  // a level without a threshold is never reached
    EnableGauge(Def, 0, 100);                     // no charge increment: not the charge gauge
    // Entry 10 of Increment marks the charge gauge: the one where it is not 0 is used, wherever it
    // stands among the gauges.
    EnableGauge(Def, 2, 100).Increment[10] = -100;  // the charge gauge
    Start();
    struct CASE {
        int32_t Value, Level;
    };
    // The pairs 9 and 10, 39 and 40 sit on either side of a threshold, and the threshold itself
    // counts as reached. At 100 the level stays 3, because level 5 has a threshold of 0, which
    // means unset.
    const CASE cases[] = {{0, -1}, {9, -1}, {10, 1}, {39, 1}, {40, 3}, {100, 3}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.Value);
        // Gauge 0 is kept full as a decoy: if it were taken for the charge gauge, the row with
        // value 0 would report level 3.
        Player->Gauges[0] = 100;
        Player->Gauges[2] = c.Value;
        EXPECT_EQ(Player->GaugeLevel(), c.Level);
    }
    // With no charge gauge left there is no level, even though gauge 2 is now full.
    Def.Gauges[2].Increment[10] = 0;
    Player->Gauges[2] = 100;
    EXPECT_EQ(Player->GaugeLevel(), -1);
}

TEST_F(ItemTest, FrameEventsFollowTheButtonsAndTheHitPause)
{
    // Word holds the buttons as bits, bit 0 for button 0 and bit 1 for button 1, and stays the
    // same for all frames of the case. The increments are different powers of ten, so a wrong
    // total shows which of them was added or left out.
    struct CASE {
        bool SuppressDec;
        uint32_t Word;
        int32_t Frames;
        int32_t Expected;  // from 500, after the hit and the frames
    };
    // Increments: every frame -1, button 0 held +10 / free +100, button 1 held +1000 / free +10000.
    const CASE cases[] = {
        {false, 0, 1, 500 - 1 + 100 + 10000},
        {false, 1u, 1, 500 - 1 + 10 + 10000},
        {false, 3u, 2, 500 + 2 * (-1 + 10 + 1000)},
        {true, 3u, 10, 500 + 10 * (10 + 1000)},  // the hit pause holds the drain for ten frames
        {true, 3u, 11, 500 + 11 * (10 + 1000) - 1},
        {false, 3u, 10, 500 + 10 * (-1 + 10 + 1000)},
    };
    ZD_OBJECT target;
    target.EffGauge = 5;  // feeds no gauge; only the hit pause starts
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "suppress " << c.SuppressDec << " word " << c.Word << " frames "
                                        << c.Frames);
        // The top of one million is far above any total reached here, so no limit hides a wrong
        // sum.
        ZD_PLAYER_GAUGE& g = EnableGauge(Def, 1, 1000000);
        // SuppressDec holds back the drain while the hit pause runs, but the gains go on. After
        // the hit the pause lasts ten frames, so with both buttons held 11 frames give 11 * 1010
        // and a single -1.
        g.SuppressDec = c.SuppressDec;
        g.Increment[0] = -1;
        // Entries 6 and 7 belong to button 0 held and free, 8 and 9 to button 1 held and free. Of
        // each pair one is added per frame.
        g.Increment[6] = 10;
        g.Increment[7] = 100;
        g.Increment[8] = 1000;
        g.Increment[9] = 10000;
        Start();
        Player->Gauges[1] = 500;
        // The hit comes before the first frame, so the pause covers the frames from the very first
        // one on.
        Player->OnHit(Game->CreateObject(&target, nullptr));
        for (int32_t f = 0; f < c.Frames; f++) Frame(c.Word);
        EXPECT_EQ(Player->Gauges[1], c.Expected);
    }
}

TEST_F(ItemTest, GrazesFeedTheNamedGaugesOncePerFrame)
{
    // G0 to G2 are the values of the three gauges after one frame, starting from 0 with a graze
    // increment of 5 on each.
    struct CASE {
        std::vector<int32_t> EffGauges;  // one grazed object each
        int32_t G0, G1, G2;
    };
    // EffGauge 0 stands for all gauges and a value n from 1 to 3 for gauge n - 1; 4 and -1 feed
    // none. With {2, 3} two objects name different gauges, and both are fed in the same frame.
    const CASE cases[] = {
        {{0}, 5, 5, 5},
        {{1}, 5, 0, 0},
        {{3, 3, 3}, 0, 0, 5},  // three grazes of one frame count once
        {{2, 3}, 0, 5, 5},
        {{4, -1}, 0, 0, 0},
    };
    // Definitions are held through pointers for the whole test, so growing the vector does not
    // move them and the objects that refer to them stay valid.
    std::vector<std::unique_ptr<ZD_OBJECT>> defs;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "first EFFGAUGE " << c.EffGauges[0]);
        for (int32_t j = 0; j < 3; j++) EnableGauge(Def, j, 100).Increment[2] = 5;
        Start();
        for (int32_t e : c.EffGauges) {
            defs.push_back(std::make_unique<ZD_OBJECT>());
            defs.back()->EffGauge = e;
            // Graze just notes that a graze took place and which gauges it names. The increment is
            // added later by the frame, which is why three grazes of {3, 3, 3} give 5 and not 15.
            Player->Graze(Game->CreateObject(defs.back().get(), nullptr));
        }
        EXPECT_EQ(Player->GrazeNow, 1);
        // The frame adds the increments, moves GrazeNow into GrazeBefore and clears the noted
        // gauges. The second frame further down finds nothing noted and lets GrazeBefore fall back
        // to 0.
        Frame(0);
        EXPECT_EQ(Player->Gauges[0], c.G0);
        EXPECT_EQ(Player->Gauges[1], c.G1);
        EXPECT_EQ(Player->Gauges[2], c.G2);
        EXPECT_EQ(Player->GrazeNow, 0);
        EXPECT_EQ(Player->GrazeBefore, 1);
        EXPECT_EQ(Player->GrazeGauges, 0u);
        Frame(0);
        EXPECT_EQ(Player->GrazeBefore, 0);
        EXPECT_EQ(Player->Gauges[0], c.G0);  // no graze, nothing more
    }
}

// Entry 4 of Increment is the amount for a kill. EffGauge 2 names gauge 1, so that one gets its 9
// and gauge 0 stays empty. Unlike OnHit, a kill on its own leaves HitPause at 0.
TEST_F(ItemTest, KillsFeedTheirGaugesWithoutAHitPause)
{
    EnableGauge(Def, 0, 100).Increment[4] = 7;
    EnableGauge(Def, 1, 100).Increment[4] = 9;
    ZD_OBJECT target;
    target.EffGauge = 2;
    Start();
    Player->OnKill(Game->CreateObject(&target, nullptr));
    EXPECT_EQ(Player->Gauges[0], 0);
    EXPECT_EQ(Player->Gauges[1], 9);
    EXPECT_EQ(Player->HitPause, 0);
}

TEST_F(ItemTest, OptionSlotsSwitchOptionsAboveTheInitialOnes)
{
    // Before and After hold the on state of the four slots. A negative parameter switches off that
    // many options from the highest slot down, a positive one switches on from the lowest slot up.
    // Slots that are already in the wanted state or have no object are passed over and do not use
    // up the count: -2 with slot 2 missing takes slots 3 and 1.
    struct CASE {
        int32_t Param;
        std::vector<bool> Before;
        int32_t NoObject;  // a slot whose object is missing this stage, -1 none
        std::vector<bool> After;
    };
    // Four option slots, the first one initial and never taken away.
    const CASE cases[] = {
        {-3, {true, true, true, true}, -1, {true, false, false, false}},
        {-1, {true, true, true, true}, -1, {true, true, true, false}},
        {-9, {true, true, false, true}, -1, {true, false, false, false}},
        {INT32_MIN, {true, true, true, true}, -1, {true, false, false, false}},
        {-2, {true, true, true, true}, 2, {true, false, true, false}},  // passes over slot 2
        {1, {true, false, false, false}, -1, {true, true, false, false}},
        {2, {true, false, false, false}, 2, {true, true, false, true}},
        {INT32_MAX, {false, false, false, false}, -1, {true, true, true, true}},
    };
    ZD_OBJECT optionDef;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "param " << c.Param);
        Start();
        // MaxOption is raised after Start, and the four slots are filled by hand. That way the
        // case decides which objects exist and which options are on.
        Def.MaxOption = 4;
        Def.InitOption = 1;
        for (int32_t i = 0; i < 4; i++) {
            ZR_PLAYER_OPTION& o = Player->Options[i];
            o.pDef = &Def.Options[i];
            o.pObject = i == c.NoObject ? nullptr : Game->CreateObject(&optionDef, nullptr);
            o.Enabled = c.Before[i];
            // An option's object is suspended exactly while the option is off. The start state has
            // to follow this rule, because the checks below expect slot and object to agree in
            // every case.
            if (o.pObject) o.pObject->SetAttrib(ZR_OBJECT::ATTR_SUSPENDED, !o.Enabled);
        }
        std::vector<SLOT> item = Item({{12, c.Param}});
        Player->ApplyItem(item.data(), 0, true);
        for (int32_t i = 0; i < 4; i++) {
            ZR_PLAYER_OPTION& o = Player->Options[i];
            EXPECT_EQ(o.Enabled, c.After[i]) << "slot " << i;
            if (o.pObject) {
                EXPECT_EQ(o.pObject->HasAttrib(ZR_OBJECT::ATTR_SUSPENDED), !c.After[i]) << "slot " << i;
            }
        }
        // Back to 0, so that the Start of the next case again runs without options.
        Def.MaxOption = 0;
    }
}

TEST_F(ItemTest, ItemChecksSayWhetherAnythingWouldChange)
{
    // Effect is the answer expected from ItemHasEffect. Score, gauge and power counter count as a
    // change as soon as the slot is on, even with parameter 0. Life, speed, options, weapon and
    // stock are compared with the player's present state. Slots 9 and 10 name a weapon and a row
    // for power slot 7: {10, 0} points at the sub row, which is at its top, so no rise is
    // possible.
    struct CASE {
        const char* What;
        std::vector<SLOT> Slots;
        bool Effect;
    };
    // The ship at full life, speed 0 of 2, two of two options on.
    const CASE cases[] = {
        {"nothing enabled", Item({}), false},
        {"score", Item({{0, 0}}), true},
        {"a gauge", Item({{15, 0}}), true},
        {"power counter", Item({{6, 0}}), true},
        {"no life to restore", Item({{2, 10}}), false},
        {"speed up", Item({{8, 1}}), true},
        {"no speed to lose", Item({{8, -1}}), false},
        {"no option left to add", Item({{12, 1}}), false},
        {"an option to take", Item({{12, -1}}), true},
        {"the weapon already selected", Item({{9, 1}}), false},
        {"another weapon", Item({{9, 0}}), true},
        {"power for the selected weapons", Item({{7, 1}}), true},
        {"power down", Item({{7, -1}}), true},
        {"power for a named row at its top", Item({{7, 1}, {10, 0}}), false},
        {"power for the named weapon", Item({{7, 1}, {9, 1}}), true},
        {"no items to stock", Item({{14, 1}}), false},
    };
    // Main row: weapon 1 selected with room to rise, weapon 0 at its top; the sub row at its top.
    Def.PowerUpType = 1;
    Def.MaxSpeed = 2;
    AddWeapon(0, false, 0);
    AddWeapon(0, false, 3);
    AddWeapon(1, false, 0);
    ZD_OBJECT optionDef;
    Start();
    // Weapon 1 has to be the selected one: {9, 1} is then no change while {9, 0} is, and the power
    // slot finds a weapon with room to rise.
    Player->SelectWeapon(0, 1, false);
    Def.MaxOption = 2;
    for (int32_t i = 0; i < 2; i++) {
        Player->Options[i].pDef = &Def.Options[i];
        Player->Options[i].pObject = Game->CreateObject(&optionDef, nullptr);
        Player->Options[i].Enabled = true;
    }
    Player->pShip->Life = Player->MaxLife;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        // All rows ask the same player, which is set up once. This works because the check leaves
        // the player as it is; an applied speed or option slot would upset the rows after it.
        EXPECT_EQ(Player->ItemHasEffect(c.Slots.data()), c.Effect);
    }
    Def.MaxOption = 0;
    // A single missing point of life is enough to turn the answer of the same life slot from no to
    // yes.
    Player->pShip->Life = Player->MaxLife - 1;
    std::vector<SLOT> life = Item({{2, 10}});
    EXPECT_TRUE(Player->ItemHasEffect(life.data()));

    // Without a ship nothing has an effect.
    std::vector<SLOT> score = Item({{0, 100}});
    // The score slot had an effect in the table above, so the missing ship is the reason for the
    // answer now.
    Player->pShip = nullptr;
    EXPECT_FALSE(Player->ItemHasEffect(score.data()));
}

TEST_F(ItemTest, TheStockSlotStepsRoundThePowerUpItems)
{
    struct CASE {
        int32_t Items, Stocked, Param, Expected;
    };
    // The new number is (stocked + parameter) % items. From 1, a step of 5 gives 6 % 3 = 0. C++
    // keeps the sign of the left side, so 0 - 4 gives -4 % 3 = -1, which is the value for nothing
    // stocked. 2 + INT32_MAX is 2147483649, divisible by 3, and needs a 64-bit sum. With no items
    // the slot has to stop before the remainder, as dividing by 0 is undefined.
    const CASE cases[] = {
        {3, -1, 1, 0},
        {3, 2, 1, 0},
        {3, 1, 5, 0},
        {3, 0, -1, -1},  // the remainder keeps the sign of the sum: nothing stocked
        {3, 0, -4, -1},
        {3, 2, INT32_MAX, 0},  // the sum is past 32 bits
        {0, -1, 1, -1},        // no items: the slot does nothing
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Items << " items, stocked " << c.Stocked << " param " << c.Param);
        // The list holds plain pointers, so the items are deleted before the count is set to 0.
        // The case then starts with exactly the number of items it asks for.
        for (ZD_PLAYER_POW* p : Def.Pows) delete p;
        Def.Pows.Count = 0;
        for (int32_t i = 0; i < c.Items; i++) AddPow(Def, {});
        Start();
        Player->StockItem = c.Stocked;
        std::vector<SLOT> item = Item({{14, c.Param}});
        Player->ApplyItem(item.data(), 0, true);
        EXPECT_EQ(Player->StockItem, c.Expected);
    }
}

TEST_F(ItemTest, TheStockButtonUsesTheStockedItemOnlyWhenItWouldChangeSomething)
{
    // Binds function 13, the use of the stocked item, to bit 7, the bit pressed in the frames
    // below.
    Bind(13, 7);
    Def.PowerUpType = 0;
    AddWeapon(0, false, 0);  // every weapon already at its top
    AddPow(Def, {{0, 100}, {3, 1}});
    AddPow(Def, {{7, 1}});
    // This item feeds gauge 1 through its own ItemGauge and has a speed slot, which a pick-up
    // under PowDis would not carry out.
    ZD_PLAYER_POW* gauge = AddPow(Def, {{15, 30}, {8, 1}});
    gauge->ItemGauge = 1;
    EnableGauge(Def, 1, 100);
    Def.MaxSpeed = 2;
    Start();

    // The item's sound plays when it is used, and only then.
    ZD_SOUND sound;
    sound.Volume = 50;
    // The buffer serves as a record of playback: playing a sound writes its volume here, so an
    // unchanged value means that nothing was played.
    sound.pHandle = new ZD_SOUNDBUFFER;
    for (ZD_PLAYER_POW* pow : Def.Pows) pow->Sound.pResource = &sound;
    sound.pHandle->Volume = 1;  // no volume a play can set

    // The score and bomb slots have an effect, so the press uses the item: it is applied, its
    // sound is played and the stock goes back to -1.
    Player->StockItem = 0;
    Frame(1u << 7);
    EXPECT_EQ(Player->Score, 100);
    EXPECT_EQ(Player->Bombs, 1);
    EXPECT_EQ(Player->StockItem, -1);
    EXPECT_EQ(sound.pHandle->Volume, PercentToVolume(50));

    sound.pHandle->Volume = 1;
    Player->StockItem = 1;
    // A frame with the button up is needed before the next press, since the use reacts to the
    // button going down and not to its being held.
    Frame(0);
    Frame(1u << 7);
    EXPECT_EQ(Player->StockItem, 1);  // kept: power cannot rise
    EXPECT_EQ(sound.pHandle->Volume, 1);

    // Applied with power disable not honoured; the gauge is the item's own.
    Def.PowDis = true;
    Player->StockItem = 2;
    Frame(0);
    Frame(1u << 7);
    EXPECT_EQ(Player->StockItem, -1);
    EXPECT_EQ(Player->Gauges[1], 30);
    // The speed slot comes after the gauge slot, so this 1 shows that the item was carried through
    // to the end despite PowDis.
    EXPECT_EQ(Player->SpeedLevel, 1);

    // Held, not pressed: nothing.
    Player->StockItem = 2;
    // The button has been down since the previous frame. The item would have an effect, so it is
    // the missing new press that keeps it in stock.
    Frame(1u << 7);
    EXPECT_EQ(Player->StockItem, 2);
    EXPECT_EQ(Player->Gauges[1], 30);
}

// The stocked item selects main weapon 0; the same frame's switch has first moved to weapon 1,
// so the item has an effect and is used. Used before the switch it would change nothing and stay.
TEST_F(ItemTest, TheStockedItemIsUsedAfterTheSameFramesWeaponSwitch)
{
    Def.Button[5] = Def.Button[6] = 0;  // no speed change on the bits used here
    Bind(9, 5);
    Bind(13, 6);
    AddWeapon(0);
    AddWeapon(0);
    AddPow(Def, {{9, 0}});
    Start();
    Player->StockItem = 0;
    // Both buttons go down in one frame: bit 5 switches the main weapon from 0 to 1 and bit 6 uses
    // the stocked item, which selects 0 again.
    Frame((1u << 5) | (1u << 6));
    // Weapon 0 would also be selected if neither button had worked, so the emptied stock is the
    // actual proof that the item was used.
    EXPECT_EQ(Player->StockItem, -1);
    EXPECT_EQ(Player->Rows[0].Selected, 0);
}

TEST_F(ItemTest, LosingTheShipSpendsALifeOrStartsTheGameOver)
{
    struct CASE {
        int32_t Lives, Scene;
        int32_t LivesAfter;
        bool GameOver;
    };
    // A life is spent when there is one, and the game over starts when the ship is lost with none
    // left, not when the last one is spent: from 1 the count goes to 0 and play goes on. Lives
    // stay at 0 in the rows that begin there.
    const CASE cases[] = {
        {2, 7, 1, false},
        {1, 7, 0, false},
        {0, 7, 0, true},
        {0, 8, 0, false},  // never in test play
        {2, 8, 1, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "lives " << c.Lives << " scene " << c.Scene);
        Def.DeadMutek = 90;
        Game->Scene = c.Scene;
        Game->GameOver = false;
        // State and timer begin at values other than the expected 0 and 60, so the checks show
        // that starting the game over sets both.
        Game->GameOverState = 2;
        Game->GameOverTimer = 0;
        ZR_OBJECT* ship = Start();
        Player->Lives = c.Lives;
        // Puts the ship in the state of one just destroyed: no life, no defence and marked as
        // dying. OnShipDestroyed has to undo the life and the dying mark.
        ship->Life = 0;
        ship->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, false);
        ship->SetAttrib(ZR_OBJECT::ATTR_DYING, true);
        Player->OnShipDestroyed();
        EXPECT_EQ(Player->Lives, c.LivesAfter);
        EXPECT_EQ(Game->GameOver, c.GameOver);
        if (c.GameOver) {
            EXPECT_EQ(Game->GameOverState, 0);
            EXPECT_EQ(Game->GameOverTimer, 60);
        }
        EXPECT_EQ(ship->Life, 50);
        EXPECT_FALSE(ship->HasAttrib(ZR_OBJECT::ATTR_DYING));
        EXPECT_FALSE(ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE));  // the ship's own script turns it back on
        // DeadMutek gives the number of frames the returned ship is invincible.
        EXPECT_EQ(ship->InvincibleCount(), 90);
        // The same ship object is revived, not replaced, so pointers to it stay good across the
        // loss. This holds in the game over case as well.
        EXPECT_EQ(Player->pShip, ship);
    }
}

TEST_F(ItemTest, LosingTheShipResetsTheRunningValues)
{
    struct CASE {
        int32_t Stocked, StockedAfter;
    };
    // Any stocked item falls back to the first one, number 0, and a negative number becomes -1, so
    // losing the ship does not create stock where there was none.
    const CASE cases[] = {{2, 0}, {0, 0}, {-1, -1}, {-5, -1}};
    ZD_OBJECT dead;
    SetItem(dead, {{3, 2}, {15, 4}});
    dead.ItemGauge = 0;
    Def.DeadItem.pResource = &dead;
    // Entry 5 of Increment is the amount for losing the ship. Together with the dead item's gauge
    // slot the value goes 50 + 4 - 20 = 34.
    EnableGauge(Def, 0, 100).Increment[5] = -20;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "stocked " << c.Stocked);
        ZR_OBJECT* ship = Start();
        Player->Lives = 3;
        Player->Bombs = 1;
        Player->Gauges[0] = 50;
        Player->StockItem = c.Stocked;
        Player->Combo = 4;
        Player->HitPause = 7;
        Player->GrazeNow = 1;
        Frame(RIGHT);
        // The frame to the right must have written a real position into the history; otherwise the
        // check that it is emptied would prove nothing.
        ASSERT_NE(Player->MoveHistory[0].X, -9999.0f);
        // The frame has already moved the first graze on into GrazeBefore, so GrazeNow is set
        // again to give the loss something to clear.
        Player->GrazeNow = 1;
        Player->OnShipDestroyed();
        EXPECT_EQ(Player->StockItem, c.StockedAfter);
        EXPECT_EQ(Player->Combo, 0);
        EXPECT_EQ(Player->HitPause, 0);
        EXPECT_EQ(Player->GrazeNow, 0);
        EXPECT_EQ(Player->Bombs, 3);        // the dead item's bombs
        EXPECT_EQ(Player->Gauges[0], 34);   // its gauge slot, then the loss event
        // The pair (-9999, 9999) marks a history entry as empty. Both histories are checked over
        // their full length, as one leftover position would be enough to fail.
        for (int32_t i = 0; i < ZR_PLAYER::HISTORY; i++) {
            ASSERT_EQ(Player->MoveHistory[i].X, -9999.0f) << i;
            ASSERT_EQ(Player->MoveHistory[i].Y, 9999.0f) << i;
            ASSERT_EQ(Player->TrailHistory[i].X, -9999.0f) << i;
            ASSERT_EQ(Player->TrailHistory[i].Y, 9999.0f) << i;
        }
        EXPECT_EQ(ship->Life, 50);
    }

    // Without a ship nothing happens.
    Start();
    // The remaining values are set so that a spent life or a reset combo would show.
    Player->pShip = nullptr;
    Player->Lives = 2;
    Player->Combo = 3;
    Player->OnShipDestroyed();
    EXPECT_EQ(Player->Lives, 2);
    EXPECT_EQ(Player->Combo, 3);
}

// Runs hits through the contact code instead of calling the player's handlers, so it checks that a
// contact leads to the right handlers. One player is used throughout, and the gauge total carries
// on from step to step.
TEST_F(ItemTest, TheContactPassScoresKillsAndLosesTheShip)
{
    ZD_PLAYER_GAUGE& g = EnableGauge(Def, 0, 1000);
    g.Increment[3] = 1;   // hit
    g.Increment[4] = 10;  // kill
    g.Increment[5] = 100;  // loss
    ZD_OBJECT enemyDef;
    ZR_OBJECT* ship = Start();
    Player->Lives = 1;
    Player->Combo = 3;

    // Score and Gauge are totals after the contact, not amounts added by it.
    struct CASE {
        int32_t Life;
        int32_t Score, Gauge;
    };
    // A surviving target feeds the hit only; a killed one scores its own score with the combo.
    const CASE cases[] = {{20, 0, 1}, {10, 300, 1 + 1 + 10}};
    // With an attack of 10 the target of life 20 survives and the gauge gets 1. The target of life
    // 10 dies: hit and kill bring the gauge to 1 + 1 + 10 = 12, and its 100 points times combo 3
    // make 300.
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << "target life " << c.Life);
        ZR_OBJECT* bullet = Game->CreateObject(&BulletDef, nullptr);
        // The bullet must name its player, as this link is what leads from a contact between two
        // objects to the score and gauges.
        bullet->pPlayer = Player;
        bullet->Attack = 10;
        ZR_OBJECT* enemy = Game->CreateObject(&enemyDef, nullptr);
        enemy->Life = c.Life;
        enemy->Score = 100;
        Game->Contacts().ResolveHit(bullet, enemy);
        EXPECT_EQ(Player->Score, c.Score);
        EXPECT_EQ(Player->Gauges[0], c.Gauge);
        EXPECT_EQ(Player->HitPause, 10);
    }

    // An attack of 1000 against 50 life destroys the ship. The last life is spent without a game
    // over, the ship is back at 50, and the loss adds 100 to the 12 in the gauge.
    ZR_OBJECT* shot = Game->CreateObject(&enemyDef, nullptr);
    shot->Attack = 1000;
    Game->Contacts().ResolveHit(shot, ship);
    EXPECT_EQ(Player->Lives, 0);
    EXPECT_EQ(Player->Combo, 0);
    EXPECT_EQ(ship->Life, 50);
    EXPECT_EQ(Player->Gauges[0], 12 + 100);
    EXPECT_FALSE(Game->GameOver);
}

TEST_F(ItemTest, AFramesPickUpsWalkTheWeaponsUpToTheirCeilingThenWaitForTheNextFrame)
{
    constexpr int64_t MAX = ZR_PLAYER::PICKUP_WEAPON_ENTRIES_MAX;
    // PickUps is how often the item is offered within the first frame. Taken is how many of those
    // go ahead before the frame's allowance of weapon entries is used up.
    struct CASE {
        const char* What;
        int32_t Weapons, LinesEach, PickUps;
        int32_t Taken;  // pick-ups of the first frame that go ahead
    };
    // The first row has 65,536 weapons, so 64 pick-ups walk about 4.19 million levels and the
    // other 136 of 200 must wait. In the second, 65,536 pick-ups share the same allowance, which
    // leaves 64 entries for each, enough for four weapons with three lines.
    const CASE cases[] = {
        // Each pick-up raises all 65,536 levels: the ceiling is reached after 64 of them.
        {"every weapon gains power, a crowd of them", 1 << 16, 0, 200, static_cast<int32_t>(MAX >> 16)},
        // Ordinary weapons: pick-ups at the objects' ceiling in one frame all go ahead.
        {"a few weapons of a few lines", 4, 3, 1 << 16, 1 << 16},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        // Weapons from the earlier case are deleted and the count is reset, so that the number of
        // weapons is exactly the one in the row.
        for (ZD_PLAYER_WEAPON* w : Def.Weapons) delete w;
        Def.Weapons.Count = 0;
        // With type 0 a power slot raises all weapons and not just the selected ones, which makes
        // a pick-up as costly as the list is long.
        Def.PowerUpType = 0;
        for (int32_t i = 0; i < c.Weapons; i++) {
            // The top of INT32_MAX keeps the weapons from running out of room, so each pick-up
            // taken shows as one more level.
            ZD_PLAYER_WEAPON* w = AddWeapon(0, false, INT32_MAX);
            for (int32_t k = 0; k < c.LinesEach; k++) AddLine(w, 1, 1, k);
        }
        ZD_OBJECT itemDef;
        itemDef.Kind = 9;  // an item
        SetItem(itemDef, {{7, 1}});
        Start();
        ZR_OBJECT* item = Game->CreateObject(&itemDef, nullptr);
        ASSERT_NE(item, nullptr);
        // Starts a new frame with a full allowance. The reading that follows is the base for
        // counting the entries walked by this frame's pick-ups alone.
        Player->Update();
        const int64_t before = Player->WeaponEntriesWalked;
        int32_t taken = 0;
        // PickUpItem answers whether the item was taken. It can be offered the same object again
        // and again here, since marking the object as dying is left to the contact code.
        for (int32_t i = 0; i < c.PickUps; i++) taken += Player->PickUpItem(item) ? 1 : 0;
        EXPECT_EQ(taken, c.Taken);
        EXPECT_EQ(Player->PickupsWaited, c.PickUps - c.Taken);
        // The last weapon in the list is checked: a pick-up that stopped halfway through the list
        // would leave it behind.
        EXPECT_EQ(Player->Rows[0].Levels[c.Weapons - 1], c.Taken) << "each pick-up taken raises every level once";
        const int64_t walked = Player->WeaponEntriesWalked - before;
        // A pick-up that has begun is finished even if it crosses the ceiling, so the total may
        // exceed MAX by the work of one pick-up, which the added terms allow for.
        EXPECT_LE(walked, MAX + c.Weapons + 8 * c.LinesEach) << "the frame's walk stops within one pick-up of the ceiling";

        // Through the contact pass: an item told to wait is left as it was, and taken in a later frame.
        const bool spent = c.Taken < c.PickUps;
        ZR_OBJECT* touched = Game->CreateObject(&itemDef, nullptr);
        ASSERT_NE(touched, nullptr);
        // Defence is switched on first so that both outcomes can be seen: a taken item loses it
        // and starts dying, a waiting one keeps it and does not.
        touched->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, true);
        Game->Contacts().ResolveHit(Player->pShip, touched);
        EXPECT_EQ(touched->HasAttrib(ZR_OBJECT::ATTR_DYING), !spent);
        EXPECT_EQ(touched->HasAttrib(ZR_OBJECT::ATTR_DEFENCE), spent);
        // The next frame renews the allowance, and the item that was told to wait can be taken
        // when it is touched again.
        Player->Update();
        if (spent) {
            Game->Contacts().ResolveHit(Player->pShip, touched);
            EXPECT_TRUE(touched->HasAttrib(ZR_OBJECT::ATTR_DYING)) << "taken the next frame";
        }
        // Both cases end one level higher, because the touched item is taken exactly once: at the
        // first contact if there was allowance left, otherwise at the second.
        EXPECT_EQ(Player->Rows[0].Levels[c.Weapons - 1], c.Taken + 1);
    }
}
