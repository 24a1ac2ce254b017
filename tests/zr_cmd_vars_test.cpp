// Scroll, score and variable commands, run by the interpreter over sheets built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script_rig.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_shoot.h"
#include "zd_commands_vars.h"
#include "zd_object.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zr_contact.h"
#include "zr_effect.h"
#include "zr_joint.h"
#include "zr_scroll.h"

namespace {

// Holds its thread for ever and does nothing.
RIG_CELL ParkOnWait()
{
    // The third member is the cell's WAIT value. A calculate cell with WAIT 1 goes straight on, as
    // the WAIT test below shows, so it is the command itself that holds the thread here.
    return RIG_CELL{CMD_WAIT, {}, 1};
}

// Entry 0 at the top of column 0, the cells below it in order, then a parked thread; column 1
// holds a parked thread beside every cell, where a branch lands.
std::vector<RIG_PLACED> BranchColumn(const std::vector<RIG_CELL>& cells)
{
    // A placed cell is column, row, cell. The entry takes row 0, so a single cell under test lands
    // on row 1.
    std::vector<RIG_PLACED> placed{{0, 0, RIG_CELL{CMD_ENTRY, {{0, 0}}}}};
    int32_t row = 1;
    for (const RIG_CELL& c : cells) {
        // The parking cell shares the row of the cell beside it, which makes the two ways out easy
        // to tell apart. From a cell on row 1 a branch ends at column 1, row 1, and going on ends
        // at column 0, row 2.
        placed.push_back({1, row, ParkOnWait()});
        placed.push_back({0, row++, c});
    }
    // Stops a thread that has gone through the column, so its row stays readable in later frames.
    // With one cell under test, Row 2 means that the command let the thread go on.
    placed.push_back({0, row, ParkOnWait()});
    return placed;
}

// Returns a reference into the thread list, so the tests read the position as it is after the last
// step and not a copy taken earlier.
ZR_SCRIPT::THREAD& Thread0(ZR_OBJECT* o)
{
    return o->pScript->Threads[0];
}

// An object that runs one command below its entry cell.
ZR_OBJECT* RunsOne(SCRIPT_RIG& rig, const RIG_CELL& cell, bool ship = false)
{
    // The script does not run here. Tests set variables, players and definitions on the returned
    // object first, and the command meets them in the first frame or script update.
    ZR_OBJECT* o = rig.Scripted(rig.Script(BranchColumn({cell})), 0, 0);
    if (ship) {
        // Makes the scripted object itself the ship of a new player. As the first player added it
        // is also the one that GetPlayer(0) returns, which the property tests count on.
        ZR_PLAYER* p = new ZR_PLAYER;
        p->pGame = &rig.Game;
        p->pShip = o;
        rig.Game.Players.Add(p);
    }
    return o;
}

// ---- calculate ----

TEST(CmdCalc, OperationsWrapAndUndefinedOnesKeepTheDestination)
{
    // A value other than 0 separates two outcomes in the table. An undefined division leaves the
    // destination as it was, while an unknown operation number writes 0 into it.
    constexpr int32_t Before = 0x5A5A;
    // Worked values: 0x10001 times 0x10001 is 0x100020001, whose low 32 bits are 0x20001. A shift
    // count keeps its low five bits, so 33 shifts by 1, 34 by 2 and -1 by 31. A division by 0 and
    // INT_MIN over -1 have no result that fits, for the quotient and the remainder alike.
    struct {
        const char* Name;
        int32_t Op, A, B;
        int32_t Expected;
    } cases[] = {
        {"sum wraps", 0, INT_MAX, 1, INT_MIN},
        {"difference wraps", 1, INT_MIN, 1, INT_MAX},
        {"product keeps the low word", 2, 0x10001, 0x10001, 0x20001},
        {"product of 2^16 squared", 2, 65536, 65536, 0},
        {"quotient toward zero", 3, -7, 2, -3},
        {"quotient toward zero, negative divisor", 3, 7, -2, -3},
        {"quotient by 0", 3, 9, 0, Before},
        {"most negative over -1", 3, INT_MIN, -1, Before},
        {"remainder takes A's sign", 4, -7, 2, -1},
        {"remainder, negative divisor", 4, 7, -2, 1},
        {"remainder by 0", 4, 9, 0, Before},
        {"remainder of the most negative by -1", 4, INT_MIN, -1, Before},
        {"shift left by the low five bits of 33", 5, 1, 33, 2},
        {"shift left into the sign", 5, 3, 31, INT_MIN},
        {"shift left by -1 is by 31", 5, 1, -1, INT_MIN},
        {"shift left of a negative", 5, -1, 4, -16},
        {"arithmetic shift right", 6, -16, 2, -4},
        {"arithmetic shift right by 31", 6, INT_MIN, 31, -1},
        {"shift right by the low five bits of 34", 6, 64, 34, 16},
        {"and", 7, 0xF0F0, 0xFF00, 0xF000},
        {"or", 8, 0xF0F0, 0xFF00, 0xFFF0},
        {"xor", 9, 0xF0F0, 0xFF00, 0x0FF0},
        {"operation 10", 10, 5, 6, 0},
        {"operation 12", 12, 5, 6, 0},
        {"operation -1", -1, 5, 6, 0},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // P0 is the operation. P1 set makes A the constant in P2, and P6 set makes B the constant
        // in P7. P5 names the result variable, here 9.
        ZR_OBJECT* o = RunsOne(rig, {CMD_CALC, {{0, c.Op}, {1, 1}, {2, c.A}, {5, 9}, {6, 1}, {7, c.B}}});
        o->Vars[9] = Before;
        rig.Frame();
        EXPECT_EQ(o->Vars[9], c.Expected) << c.Name;
    }
}

// Without the constant flags the operands come from variables, P3 naming A's and P4 naming B's. A
// number outside 0 to 15 reads as 0 when it names an operand and drops the result when it names
// the destination.
TEST(CmdCalc, OperandsFromVariablesAndNumbersOutOfRange)
{
    struct {
        const char* Name;
        std::map<int, int32_t> Params;  // besides P0 1 (A - B)
        int32_t Dest;
        int32_t Expected;  // in Dest; every other variable keeps its value
    } cases[] = {
        {"both from variables", {{3, 2}, {4, 7}, {5, 0}}, 0, 20 - 70},
        {"A a constant, B a variable", {{1, 1}, {2, 100}, {4, 7}, {5, 0}}, 0, 100 - 70},
        {"A a variable, B a constant", {{3, 2}, {6, 1}, {7, 5}, {5, 0}}, 0, 20 - 5},
        {"the constant flag wins over the variable", {{1, 1}, {2, 1}, {3, 2}, {4, 7}, {5, 0}}, 0, 1 - 70},
        {"variable 16 reads 0", {{3, 16}, {4, 7}, {5, 0}}, 0, -70},
        {"variable -1 reads 0", {{3, 2}, {4, -1}, {5, 0}}, 0, 20},
        {"result into variable 15", {{3, 2}, {4, 7}, {5, 15}}, 15, 20 - 70},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // Works on a copy so that operation 1 can be added without changing the table's own row.
        std::map<int, int32_t> params = c.Params;
        params[0] = 1;
        ZR_OBJECT* o = RunsOne(rig, {CMD_CALC, params});
        int32_t before[ZR_OBJECT::VARS];
        // Variable i gets ten times i, so 2 holds 20 and 7 holds 70, and a read or write of the
        // wrong variable gives a different number.
        for (int32_t i = 0; i < ZR_OBJECT::VARS; i++) before[i] = o->Vars[i] = (i + 1) * 10 - 10;
        // The fill leaves variable 0 at 0, the same value that an out-of-range read gives. With
        // 1000 in it, a bad number that fell back to variable 0 would change the result and show.
        o->Vars[0] = 1000;
        before[0] = 1000;
        o->Vars[2] = 20;
        before[2] = 20;
        rig.Frame();
        for (int32_t i = 0; i < ZR_OBJECT::VARS; i++)
            EXPECT_EQ(o->Vars[i], i == c.Dest ? c.Expected : before[i]) << c.Name << ", variable " << i;
    }

    // A result variable outside 0 to 15 writes nothing anywhere.
    for (int32_t dest : {16, -1, INT_MAX}) {
        // Both operands are constants and the variables start at 0, so the sum 7 would stand out
        // wherever it was written.
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_CALC, {{0, 0}, {1, 1}, {2, 3}, {5, dest}, {6, 1}, {7, 4}}});
        rig.Frame();
        for (int32_t v : o->Vars) EXPECT_EQ(v, 0) << "result variable " << dest;
        EXPECT_EQ(Thread0(o).Row, 2) << "the thread went on";
    }
}

// ---- WAIT forms ----

TEST(VarsCommands, InstantCommandsActOnEnteringAndFollowTheirWait)
{
    // A wait for a number of frames does not count the entering frame: with 3 the thread stays
    // through frames 0, 1 and 2 and leaves in frame 3. The time-out of the wait for children,
    // tested further down, does count it.
    struct {
        const char* Name;
        int32_t Wait, Frame;
        int32_t LeavesInFrame;  // -1: never within the frames run
    } cases[] = {
        {"WAIT 0", 0, 0, 0},
        {"WAIT 1 does not wait for anything", 1, 0, 0},
        {"WAIT 2 for 3 frames", 2, 3, 3},
        {"WAIT 2 for 0 frames", 2, 0, 0},
        {"WAIT 5 stays for ever", 5, 0, -1},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // Adds 5 to variable 1, reading and writing the same variable. A second run of the command
        // would leave 10, so a steady 5 proves that the cell acts once however long it holds the
        // thread.
        RIG_CELL add{CMD_CALC, {{0, 0}, {3, 1}, {5, 1}, {6, 1}, {7, 5}}, c.Wait};
        add.Frame = c.Frame;
        ZR_OBJECT* o = RunsOne(rig, add);
        for (int32_t f = 0; f < 8; f++) {
            rig.Frame();
            // Acted once, when the cell was entered.
            EXPECT_EQ(o->Vars[1], 5) << c.Name << ", frame " << f;
            // Frame 0 is the entering frame, so a cell that leaves at once is expected on row 2
            // from the first pass on. The -1 of the last case has to be tested first, since f is
            // greater than it in every frame.
            bool left = c.LeavesInFrame >= 0 && f >= c.LeavesInFrame;
            EXPECT_EQ(Thread0(o).Row, left ? 2 : 1) << c.Name << ", frame " << f;
        }
    }
}

// ---- if variable ----

TEST(CmdIfVar, BranchesOnTheFourTestsWhateverItsWait)
{
    // P0 is the test: 0 equal, 1 not equal, 2 greater, 3 less. P1 set makes A the constant in P2,
    // otherwise P3 names its variable, and B comes from the variable in P4. The unknown operators
    // 4 and -1 get equal operands, 5 and 5, and still do not branch.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        bool Branches;
    } cases[] = {
        // Variable 3 holds -1, variable 4 holds 5.
        {"A = B", {{0, 0}, {1, 1}, {2, 5}, {4, 4}}, true},
        {"A = B, false", {{0, 0}, {1, 1}, {2, 6}, {4, 4}}, false},
        {"A != B", {{0, 1}, {1, 1}, {2, 6}, {4, 4}}, true},
        {"A != B, false", {{0, 1}, {1, 1}, {2, 5}, {4, 4}}, false},
        {"A > B", {{0, 2}, {1, 1}, {2, 6}, {4, 4}}, true},
        {"A > B, equal", {{0, 2}, {1, 1}, {2, 5}, {4, 4}}, false},
        {"A < B from variables", {{0, 3}, {3, 3}, {4, 4}}, true},
        {"A < B, equal", {{0, 3}, {1, 1}, {2, 5}, {4, 4}}, false},
        {"A from a variable", {{0, 0}, {2, 5}, {3, 3}, {4, 4}}, false},
        {"B variable 16 reads 0", {{0, 0}, {1, 1}, {2, 0}, {4, 16}}, true},
        {"operator 4", {{0, 4}, {1, 1}, {2, 5}, {4, 4}}, false},
        {"operator -1", {{0, -1}, {1, 1}, {2, 5}, {4, 4}}, false},
    };
    // WAIT 5 holds a calculate cell for ever, so it is the value that would show if this command
    // obeyed its WAIT.
    for (int32_t wait : {0, 5}) {
        for (auto& c : cases) {
            SCRIPT_RIG rig;
            ZR_OBJECT* o = RunsOne(rig, {CMD_IF_VAR, c.Params, wait});
            o->Vars[3] = -1;
            o->Vars[4] = 5;
            rig.Frame();
            // Both coordinates are needed: a branch gives column 1, row 1, and going on gives
            // column 0, row 2. A thread still held on the cell would be at column 0, row 1 and
            // match neither.
            EXPECT_EQ(Thread0(o).Column, c.Branches ? 1 : 0) << c.Name << ", WAIT " << wait;
            EXPECT_EQ(Thread0(o).Row, c.Branches ? 1 : 2) << c.Name << ", WAIT " << wait;
        }
    }
}

// ---- clamp ----

TEST(CmdClamp, HoldsWithinBoundsAndMapsOntoTheNewRange)
{
    // With Low 10 and High 5 the result is 5 for any value: it is raised to the low bound first
    // and lowered to the high one after. Mapping truncates the finished sum and not the offset: 25
    // of 100 onto -10 to 0 is -7.5 and gives -7, where truncating the offset 2.5 first would give
    // -8. On the falling range 255 - 63.75 gives 191, not 192.
    struct {
        const char* Name;
        int32_t Value, Low, High, Map, From, To;
        int32_t Expected;
    } cases[] = {
        {"within", 50, 0, 100, 0, 0, 0, 50},
        {"below", -5, 0, 100, 0, 0, 0, 0},
        {"above", 150, 0, 100, 0, 0, 0, 100},
        {"inverted bounds, low value", -100, 10, 5, 0, 0, 0, 5},
        {"inverted bounds, between", 7, 10, 5, 0, 0, 0, 5},
        {"inverted bounds, high value", 100, 10, 5, 0, 0, 0, 5},
        {"mapped halfway truncates", 50, 0, 100, 1, 0, 255, 127},
        {"mapped above", 150, 0, 100, 1, 0, 255, 255},
        {"mapped below", -3, 0, 100, 1, 0, 255, 0},
        {"mapped onto a falling range", 25, 0, 100, 1, 255, 0, 191},
        {"mapped truncates toward zero", 25, 0, 100, 1, -10, 0, -7},
        {"mapped from a range off zero", 15, 10, 20, 1, 100, 200, 150},
        {"an empty range maps to its start", 3, 3, 3, 1, 20, 40, 20},
        {"an empty range, value clamped into it", 90, 3, 3, 1, 20, 40, 20},
        {"extreme bounds", INT_MIN, INT_MIN, INT_MAX, 0, 0, 0, INT_MIN},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // P0 names the variable that is both read and written back. P3 switches the mapping on,
        // and P4 and P5 are the ends of the new range.
        ZR_OBJECT* o = RunsOne(
            rig, {CMD_CLAMP, {{0, 6}, {1, c.Low}, {2, c.High}, {3, c.Map}, {4, c.From}, {5, c.To}}});
        o->Vars[6] = c.Value;
        rig.Frame();
        for (int32_t i = 0; i < ZR_OBJECT::VARS; i++)
            EXPECT_EQ(o->Vars[i], i == 6 ? c.Expected : 0) << c.Name << ", variable " << i;
    }

    // A variable number outside 0 to 15 changes nothing.
    for (int32_t n : {16, -1}) {
        // The variables hold 0, which lies below the low bound of 10, so a clamp applied to one of
        // them by mistake would turn it into 10.
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_CLAMP, {{0, n}, {1, 10}, {2, 20}}});
        rig.Frame();
        for (int32_t v : o->Vars) EXPECT_EQ(v, 0) << "variable " << n;
    }
}

// ---- global ----

TEST(CmdGlobal, ExchangesWithTheFlagTables)
{
    // An index of -1 in StageAt or GlobalAt matches no entry in the loop below, so that table is
    // expected to keep its starting values. A refused get also leaves the variable at 77.
    struct {
        const char* Name;
        int32_t Table, Entry, Var, Set;
        int32_t StageAt, StageValue;    // expected entry of the stage flags (-1 none changed)
        int32_t GlobalAt, GlobalValue;  // of the global flags
        int32_t VarValue;               // variable 2 afterwards
    } cases[] = {
        // Variable 2 holds 77, stage flag 5 holds 11, global flag 255 holds 22.
        {"set a stage flag", 0, 9, 2, 1, 9, 77, -1, 0, 77},
        {"set a global flag", 1, 0, 2, 1, -1, 0, 0, 77, 77},
        {"get a stage flag", 0, 5, 2, 0, -1, 0, -1, 0, 11},
        {"get the last global flag", 1, 255, 2, 0, -1, 0, -1, 0, 22},
        {"entry 256", 0, 256, 2, 1, -1, 0, -1, 0, 77},
        {"entry 256, get", 1, 256, 2, 0, -1, 0, -1, 0, 77},
        {"entry -1", 1, -1, 2, 1, -1, 0, -1, 0, 77},
        {"table 2", 2, 5, 2, 1, -1, 0, -1, 0, 77},
        {"table -1, get", -1, 5, 2, 0, -1, 0, -1, 0, 77},
        {"get into variable 16", 0, 5, 16, 0, -1, 0, -1, 0, 77},
        {"set from variable 16, which reads 0", 0, 5, 16, 1, 5, 0, -1, 0, 77},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        // P0 picks the table, 0 for the stage flags and 1 for the global ones. P1 is the entry, P2
        // the variable, and P3 gives the direction: 1 copies the variable into the table, 0 copies
        // the entry into the variable.
        ZR_OBJECT* o = RunsOne(rig, {CMD_GLOBAL, {{0, c.Table}, {1, c.Entry}, {2, c.Var}, {3, c.Set}}});
        o->Vars[2] = 77;
        rig.Game.StageFlags[5] = 11;
        rig.Game.GlobalFlags[255] = 22;
        rig.Frame();
        for (int32_t i = 0; i < ZR_GAME::FLAGS; i++) {
            // Starts from the two seeded entries and lets the case override one. Setting stage
            // flag 5 from variable 16 therefore expects the seeded 11 to become 0, which shows
            // that the write takes place.
            int32_t stage = i == 5 ? 11 : 0, global = i == 255 ? 22 : 0;
            if (i == c.StageAt) stage = c.StageValue;
            if (i == c.GlobalAt) global = c.GlobalValue;
            EXPECT_EQ(rig.Game.StageFlags[i], stage) << c.Name << ", stage flag " << i;
            EXPECT_EQ(rig.Game.GlobalFlags[i], global) << c.Name << ", global flag " << i;
        }
        EXPECT_EQ(o->Vars[2], c.VarValue) << c.Name;
    }
}

// ---- get or set ----

TEST(CmdGetSet, IntegerPropertiesBothWays)
{
    using FIELD = std::function<int32_t*(ZR_OBJECT&, ZR_PLAYER*)>;
    // Field finds the place a property stands for once the object and player exist, so one
    // accessor serves to read the old value, check the new one and put it back. The rows with a
    // null accessor expect no change at all, in either direction.
    struct {
        const char* Name;
        int32_t Property, Sub;
        bool Ship;    // the owner is player 0's ship
        FIELD Field;  // null: the property does nothing here
    } cases[] = {
        {"work slot 3", 0, 3, false, [](ZR_OBJECT& o, ZR_PLAYER*) { return &o.Work[3].Value; }},
        {"work slot 15", 0, 15, false, [](ZR_OBJECT& o, ZR_PLAYER*) { return &o.Work[15].Value; }},
        {"work slot 16", 0, 16, false, nullptr},
        {"work slot -1", 0, -1, false, nullptr},
        {"gauge 0", 5, 0, true, [](ZR_OBJECT&, ZR_PLAYER* p) { return &p->Gauges[0]; }},
        {"gauge 2", 5, 2, true, [](ZR_OBJECT&, ZR_PLAYER* p) { return &p->Gauges[2]; }},
        {"gauge 3", 5, 3, true, nullptr},
        {"gauge of no ship", 5, 0, false, nullptr},
        {"life", 6, 0, false, [](ZR_OBJECT& o, ZR_PLAYER*) { return &o.Life; }},
        {"bombs", 8, 0, true, [](ZR_OBJECT&, ZR_PLAYER* p) { return &p->Bombs; }},
        {"bombs of no ship", 8, 0, false, nullptr},
        {"lives", 9, 0, true, [](ZR_OBJECT&, ZR_PLAYER* p) { return &p->Lives; }},
        {"lives of no ship", 9, 0, false, nullptr},
        {"score", 10, 0, true, [](ZR_OBJECT&, ZR_PLAYER* p) { return &p->Score; }},
        {"score of no ship", 10, 0, false, nullptr},
        {"placement A", 11, 0, false, [](ZR_OBJECT& o, ZR_PLAYER*) { return &o.PlaceA; }},
        {"placement B", 12, 0, false, [](ZR_OBJECT& o, ZR_PLAYER*) { return &o.PlaceB; }},
        {"property 14", 14, 0, true, nullptr},
        {"property -1", -1, 0, true, nullptr},
    };
    constexpr int32_t Var = 6;
    for (auto& c : cases) {
        // Runs each row in both directions with the same accessor, a set moving variable 6 into
        // the field and a get moving the field into variable 6.
        for (int32_t set : {0, 1}) {
            std::string name = std::string(c.Name) + (set ? ", set" : ", get");
            SCRIPT_RIG rig;
            ZR_OBJECT* o = RunsOne(rig, {CMD_GET_SET, {{0, c.Property}, {1, c.Sub}, {2, Var}, {3, set}}}, c.Ship);
            // An owner that is no ship still shares the game with a player, whose values stay.
            if (!c.Ship) rig.Ship(0, 0);
            ZR_PLAYER* player = rig.Game.GetPlayer(0);
            // Ends the test here, since the lines that follow write through the player pointer.
            ASSERT_NE(player, nullptr);
            // Every candidate field holds its own value, so a write to the wrong one shows.
            int32_t seed = 1000;
            for (ZR_OBJECT::WORK& w : o->Work) w.Value = seed++;
            o->Work[3].Used = set != 0;  // the used flag stays as it is either way
            for (int32_t& g : player->Gauges) g = seed++;
            o->Life = seed++;
            player->Bombs = seed++;
            player->Lives = seed++;
            player->Score = seed++;
            o->PlaceA = seed++;
            o->PlaceB = seed++;
            // Lies outside the range of the seeds, which count up from 1000, so the variable's
            // value cannot be mistaken for a field's.
            o->Vars[Var] = -9876;
            int32_t before = c.Field ? *c.Field(*o, player) : 0;

            // Lists the watched values in a fixed order, so two snapshots can be compared as whole
            // vectors. The captures are references, so a later call sees the values of that
            // moment.
            auto snapshot = [&] {
                std::vector<int32_t> v;
                for (const ZR_OBJECT::WORK& w : o->Work) v.push_back(w.Value);
                for (int32_t g : player->Gauges) v.push_back(g);
                for (int32_t x : {o->Life, player->Bombs, player->Lives, player->Score, o->PlaceA, o->PlaceB})
                    v.push_back(x);
                for (int32_t x : o->Vars) v.push_back(x);
                return v;
            };
            // Taken before the command runs. After the one permitted change has been checked and
            // undone below, the state has to equal this snapshot again.
            std::vector<int32_t> expected = snapshot();
            rig.Frame();
            if (c.Field) {
                int32_t* field = c.Field(*o, player);
                if (set) {
                    EXPECT_EQ(*field, -9876) << name;
                    *field = before;  // the rest is compared below
                } else {
                    EXPECT_EQ(o->Vars[Var], before) << name;
                    // Puts the variable back to its starting value. Otherwise the full comparison
                    // below would report the change that the get was meant to make.
                    o->Vars[Var] = -9876;
                }
            }
            EXPECT_EQ(snapshot(), expected) << name << ": something else changed";
            EXPECT_EQ(o->Work[3].Used, set != 0) << name;
            EXPECT_EQ(Thread0(o).Row, 2) << name;
        }
    }
}

TEST(CmdGetSet, PositionAndVelocityConvert)
{
    // Positions are exchanged in whole pixels and velocities in hundredths of a pixel a frame,
    // both truncated toward zero on reading. For example, -0.015 times 100 is -1.5 and reads as
    // -1, while setting -1 gives a velocity of -0.01.
    struct {
        const char* Name;
        int32_t Property, Set;
        float Field;      // the owner's local value before
        int32_t VarIn;    // the variable before
        float FieldOut;   // after
        int32_t VarOut;
    } cases[] = {
        {"get x truncates", 1, 0, 12.75f, 0, 12.75f, 12},
        {"get x truncates toward zero", 1, 0, -3.5f, 0, -3.5f, -3},
        {"set x", 1, 1, 4.25f, -7, -7.0f, -7},
        {"get y", 2, 0, 99.9f, 0, 99.9f, 99},
        {"set y", 2, 1, 0.0f, 480, 480.0f, 480},
        {"get vx at 1.5 pixels a frame", 3, 0, 1.5f, 0, 1.5f, 150},
        {"get vx truncates toward zero", 3, 0, -0.015f, 0, -0.015f, -1},
        {"set vx in hundredths", 3, 1, 0.0f, -1, -0.01f, -1},
        {"get vy", 4, 0, -2.5f, 0, -2.5f, -250},
        {"set vy", 4, 1, 0.0f, 250, 2.5f, 250},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_GET_SET, {{0, c.Property}, {1, 0}, {2, 8}, {3, c.Set}}});
        // Indexed by the property number. Entry 0 is a filler, because the four properties here
        // are numbered 1 to 4 and the table uses no other.
        float* fields[] = {nullptr, &o->Local.X, &o->Local.Y, &o->Local.VX, &o->Local.VY};
        *fields[c.Property] = c.Field;
        o->Vars[8] = c.VarIn;
        o->World.X = o->World.Y = 500.0f;  // the local values are the ones exchanged
        // Steps the script by itself and not a whole frame, so the fields compared below show the
        // work of the command alone.
        o->pScript->Update();
        EXPECT_EQ(o->Vars[8], c.VarOut) << c.Name;
        // The fields the case does not name are expected to be 0 still, so a write to the wrong
        // axis, or to a velocity in place of a position, is caught.
        for (int32_t p = 1; p <= 4; p++)
            EXPECT_EQ(*fields[p], p == c.Property ? c.FieldOut : 0.0f) << c.Name << ", property " << p;
        EXPECT_EQ(o->World.X, 500.0f) << c.Name;
    }
}

TEST(CmdGetSet, LifeMaximumOfShipsAndOfDefinitions)
{
    // Property 7 copies between the present life and its maximum: set takes the life as the new
    // maximum, get fills the life up from it. For a ship the maximum is the player's and the
    // definition's 50 stays, even though the object has one. For another object it is the
    // definition's, and without a definition neither direction changes anything.
    struct {
        const char* Name;
        bool Ship, HasDef;
        int32_t Set;
        int32_t Life, PlayerMax, DefLife;
        int32_t LifeOut, PlayerMaxOut, DefLifeOut;
    } cases[] = {
        {"ship, set makes the life the maximum", true, true, 1, 80, 100, 50, 80, 80, 50},
        {"ship, get makes the maximum the life", true, true, 0, 30, 100, 50, 100, 100, 50},
        {"object, set writes its definition", false, true, 1, 20, 100, 50, 20, 100, 20},
        {"object, get reads its definition", false, true, 0, 20, 100, 50, 50, 100, 50},
        {"object without a definition", false, false, 1, 20, 100, 50, 20, 100, 50},
        {"object without a definition, get", false, false, 0, 20, 100, 50, 20, 100, 50},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZD_OBJECT def;
        def.Param[ZD_OBJECT::PARAM_LIFE] = c.DefLife;
        ZR_OBJECT* o = RunsOne(rig, {CMD_GET_SET, {{0, 7}, {2, 3}, {3, c.Set}}}, c.Ship);
        // Gives the game a player even when the owner is no ship, so that the check of its maximum
        // of 100 can catch a command that reaches for player 0 regardless of the owner.
        if (!c.Ship) rig.Ship(0, 0);
        ZR_PLAYER* player = rig.Game.GetPlayer(0);
        if (c.HasDef) o->pDef = &def;
        o->Life = c.Life;
        player->MaxLife = c.PlayerMax;
        o->Vars[3] = 12345;  // the property takes no variable
        rig.Frame();
        EXPECT_EQ(o->Life, c.LifeOut) << c.Name;
        EXPECT_EQ(player->MaxLife, c.PlayerMaxOut) << c.Name;
        EXPECT_EQ(def.Param[ZD_OBJECT::PARAM_LIFE], c.DefLifeOut) << c.Name;
        EXPECT_EQ(o->Vars[3], 12345) << c.Name;
        // The definition is declared after the rig and so is destroyed before it. Clearing the
        // pointer keeps the object from referring to it while the rig is torn down.
        o->pDef = nullptr;
    }

    // The written maximum is the definition's, so another object of it reads it too.
    SCRIPT_RIG rig;
    ZD_OBJECT def;
    def.Param[ZD_OBJECT::PARAM_LIFE] = 50;
    ZR_OBJECT* writer = RunsOne(rig, {CMD_GET_SET, {{0, 7}, {3, 1}}});
    writer->pDef = &def;
    writer->Life = 35;
    rig.Frame();
    // The reader is made after the writer's frame, so its get runs against the maximum already
    // stored. It finds 35 where the definition began with 50.
    ZR_OBJECT* reader = RunsOne(rig, {CMD_GET_SET, {{0, 7}, {3, 0}}});
    reader->pDef = &def;
    rig.Frame();
    EXPECT_EQ(reader->Life, 35);
    writer->pDef = reader->pDef = nullptr;
}

TEST(CmdGetSet, WallPropertyReadsTheHitLayersTileShapes)
{
    // Hit layers of 10 by 10 tiles of 32 pixels; the left-half shape is solid in eighths 0 to 3.
    constexpr int32_t LeftHalf = 10;
    // A tile word has its present flag in bit 0 and its shape number from bit 25 up. With 32 pixel
    // tiles an eighth is 4 pixels wide: X 40 is 8 pixels into tile 1, eighth 2, which is solid in
    // the left-half shape, and X 56 is 24 pixels in, eighth 6, which is open. One solid layer is
    // enough for a result of 1.
    struct {
        const char* Name;
        std::vector<uint32_t> Layers;  // one tile word for every tile of each hit layer
        float X, Y;
        int32_t Set;
        int32_t Expected;  // in variable 4, which holds 7 before
    } cases[] = {
        {"on the solid half", {1u | LeftHalf << 25}, 40, 10, 0, 1},
        {"on the open half", {1u | LeftHalf << 25}, 56, 10, 0, 0},
        {"a tile that is not present", {0u | LeftHalf << 25}, 40, 10, 0, 0},
        {"a present tile without a shape", {1u}, 40, 10, 0, 0},
        {"the second layer is solid", {1u, 1u | 1u << 25}, 56, 10, 0, 1},
        {"no hit layers", {}, 40, 10, 0, 0},
        {"set does nothing", {1u | LeftHalf << 25}, 40, 10, 1, 7},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        std::vector<std::unique_ptr<ZD_SCROLL>> maps;
        std::vector<std::unique_ptr<ZD_STAGE_PRIO>> layers;
        // The maps and layers are held through pointers because the game's scrolls keep their
        // addresses. Growing the vectors moves the pointers but leaves the objects in place.
        for (uint32_t word : c.Layers) {
            maps.push_back(std::make_unique<ZD_SCROLL>());
            maps.back()->Resize(10, 10);
            for (int32_t y = 0; y < 10; y++)
                for (int32_t x = 0; x < 10; x++) maps.back()->GetTip(x, y)->Word = word;
            layers.push_back(std::make_unique<ZD_STAGE_PRIO>());
            ZR_SCROLL* s = rig.Game.CreateScroll(maps.back().get());
            s->pLayer = layers.back().get();
            rig.Game.Contacts().AddHitLayer(s);
        }
        ZR_OBJECT* o = RunsOne(rig, {CMD_GET_SET, {{0, 13}, {2, 4}, {3, c.Set}}});
        o->Local.X = -1000;  // the world position is the one tested
        o->World.X = c.X;
        o->World.Y = c.Y;
        o->Vars[4] = 7;
        // The script is stepped alone, so the query meets the world position written just above,
        // which deliberately disagrees with the local one.
        o->pScript->Update();
        EXPECT_EQ(o->Vars[4], c.Expected) << c.Name;
        // Empties the game while the maps and layers still exist. They are declared after the rig,
        // so they would otherwise be destroyed before the scrolls that point at them.
        rig.Game.Clear();
    }
}

// ---- walks inside one step ----

// A command that walks a list the data sizes, run in a loop with no wait: what it walks past the
// first few entries is charged to the thread's steps, and what the thread's turn cannot pay to the
// frame's. Uncharged, the loop ran about 1,100 times in its turn, a million entries.
TEST(WalksInsideAStep, AreChargedToTheThreadsTurnAndTheFrame)
{
    // The number of entries a walk may pass without charge. A walk over LENGTH entries therefore
    // costs at least LENGTH - FREE steps, the figure both bounds below are built on.
    constexpr int32_t FREE = ZR_GAME::WALK_FREE_ENTRIES;
    // Says which list a case fills, since each command walks a different one. The setup below
    // fills that list and leaves the others without test entries.
    enum LIST { STAGES, HIT_LAYERS, STAGE_LAYERS, MESH_EFFECTS, CHAIN_JOINTS };
    // Length defaults to 1000. The joint case uses the per-object joint limit, so its chain is no
    // longer than an object may have.
    struct {
        const char* Name;
        RIG_CELL Walk;
        LIST List;  // Length entries of it; of the stages, the one named first
        int32_t Length = 1000;
    } cases[] = {
        {"next stage", {CMD_NEXT_STAGE, {{0, 9}}}, STAGES},
        {"the on-wall query", {CMD_GET_SET, {{0, 13}, {2, 4}}}, HIT_LAYERS},
        {"scroll speed", {CMD_SCROLL_SPEED, {{0, 7}, {1, 300}, {4, 4}}}, STAGE_LAYERS},
        {"scroll colour", {CMD_SCROLL_COLOR, {{0, 7}, {1, -1}, {2, 4}}}, STAGE_LAYERS},
        {"a mesh-effect tween", {CMD_EFFECT, {{0, 1}, {2, 10}}, 0}, MESH_EFFECTS},
        {"work on every joint's child", {CMD_WORK, {{0, 3}, {3, 1}}}, CHAIN_JOINTS, ZR_GAME::JOINTS_PER_OBJECT_MAX},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t LENGTH = c.Length;
        SCRIPT_RIG rig;
        // These locals are declared after the rig and go before it. The cleanup at the end of the
        // loop therefore has to take them out of the game and project first.
        ZD_STAGE named, other, stage;
        ZD_SCROLL map;
        ZD_STAGE_PRIO layer;
        map.Resize(10, 10);
        // Matches P0 of the two scroll commands, so they find this layer at every entry of the
        // list and do not skip it as another ID.
        layer.Id = 7;
        for (int32_t i = 0; i < LENGTH; i++) {
            if (c.List == HIT_LAYERS) {
                ZR_SCROLL* s = rig.Game.CreateScroll(&map);
                s->pLayer = &layer;
                rig.Game.Contacts().AddHitLayer(s);
            } else if (c.List == STAGES) {
                // The stage looked for stands at index 0, yet the charge expected below is for the
                // whole list. A hit on the first entry does not make the walk cheaper.
                rig.Project.Stages.Add(ZD_GUID{i + 1, i == 0 ? &named : &other});
            } else if (c.List == STAGE_LAYERS) {
                // The same layer is added over and over, which is enough to make the list long. It
                // also means that the list must not free its entries, hence the reset of the count
                // below.
                stage.PrioList.Add(&layer);
            }
        }
        if (c.List == STAGE_LAYERS) {
            layer.pScroll = rig.Game.CreateScroll(&map);
            layer.pScroll->pLayer = &layer;
            rig.Game.pStage = &stage;
        }
        // Entry, a count in variable 1, the walk; the empty cells below lead back to the entry.
        ZD_SCRIPT* script = rig.Script({{0, 0, RIG_CELL{CMD_ENTRY, {{0, 0}}}},
                                        {0, 1, RIG_CELL{CMD_CALC, {{0, 0}, {3, 1}, {5, 1}, {6, 1}, {7, 1}}, 0}},
                                        {0, 2, c.Walk}});
        // The stage to go to is a pointer and not a number, so it is put on the finished cell as
        // its resource 1.
        if (c.List == STAGES) script->GetCell(0, 0, 2)->pResources[1] = &named;
        ZR_OBJECT* o = rig.Scripted(script, 40, 10);
        if (c.List == MESH_EFFECTS)
            for (int32_t i = 0; i < LENGTH; i++) o->MeshEffects.Add(new ZR_OBJECT_EFF);
        if (c.List == CHAIN_JOINTS) {
            // A chain of the object's own, of joints without children: it holds nothing of the
            // game's joint budget.
            o->pChain = new ZR_JOINTCHAIN;
            for (int32_t i = 0; i < LENGTH; i++) o->pChain->Joints.Add(new ZR_OBJECT_JOINT);
        }
        // The frame's allowance is passed in and comes back reduced by what the turn used. The
        // difference from the starting value is what the frame paid.
        int32_t frameSteps = ZR_GAME::SCRIPT_STEPS_MAX;
        o->pScript->Update(frameSteps);
        // Widened to 64 bits before the products below, so a large count of walks cannot overflow
        // the comparison.
        const int64_t walks = o->Vars[1];
        EXPECT_GE(walks, 1);
        // The extra LENGTH allows for the last walk, which may begin while a few steps are left
        // and then run past the budget. Without a charge for the entries the count would be far
        // above this bound.
        EXPECT_LE(walks * (LENGTH - FREE), int64_t(ZR_SCRIPT::STEP_BUDGET) + LENGTH) << "entries walked in one turn";
        // The thread's own budget is not the only limit: the charged entries also have to come out
        // of the frame's allowance, so that many such objects together stay bounded.
        EXPECT_GE(int64_t(ZR_GAME::SCRIPT_STEPS_MAX) - frameSteps, walks * (LENGTH - FREE)) << "the frame pays for the walks";
        EXPECT_EQ(rig.Game.ScriptStepsOwed, 0);
        if (c.List == STAGES) {
            EXPECT_EQ(rig.Game.NextStage, 0);
        }
        // Drops the entries without freeing them, as the stages they point to are locals of this
        // test.
        rig.Project.Stages.Count = 0;
        stage.PrioList.Count = 0;  // the layer is this test's, not the stage's to free
        rig.Game.pStage = nullptr;
        // Has to come while map and layer are still alive, because the scrolls made above point at
        // both.
        rig.Game.Clear();
    }
}

// ---- score ----

TEST(CmdSetScore, ReachesEveryTargetThatExists)
{
    // P0 picks the target: 0 the owner, 1 its parent, 2 a child by slot. Slot numbers 0 to 15 name
    // one child and 16 means the whole set, where empty slots and the one with a missing child are
    // passed over. Scored uses codes, so child slot 5 appears as 7.
    struct {
        const char* Name;
        int32_t Target, Slot;
        std::vector<int32_t> Scored;  // 0 owner, 1 parent, 2 + n child in slot n
    } cases[] = {
        {"owner", 0, 0, {0}},
        {"parent", 1, 0, {1}},
        {"child slot 5", 2, 5, {2 + 5}},
        {"child slot 15", 2, 15, {2 + 15}},
        {"an empty child slot", 2, 1, {}},
        {"a slot whose child is gone", 2, 3, {}},
        {"all sixteen", 2, 16, {2 + 0, 2 + 5, 2 + 15}},
        {"slot 17", 2, 17, {}},
        {"slot -1", 2, -1, {}},
        {"target 3", 3, 0, {}},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_SET_SCORE, {{0, c.Target}, {1, c.Slot}, {2, 4321}}});
        ZR_OBJECT* parent = rig.Object(0, 0);
        rig.Game.SetParent(o, parent->Serial());
        std::map<int32_t, ZR_OBJECT*> scored{{0, o}, {1, parent}};
        for (int32_t n : {0, 5, 15}) {
            ZR_OBJECT* child = rig.Object(0, 0);
            // The children are linked by serial number and not by pointer, which is how a slot can
            // go on naming an object that no longer exists.
            o->ChildSerials[n] = child->Serial();
            scored[2 + n] = child;
        }
        o->ChildSerials[3] = 9999;  // no live object has it
        ZR_OBJECT* stranger = rig.Object(0, 0);
        // Gives a common starting score to the whole cast, the stranger included, so that a score
        // landing on an object outside the case's list is seen.
        for (ZR_OBJECT* x : rig.Game.LiveObjects()) x->Score = 7;
        rig.Frame();
        for (auto [who, object] : scored) {
            bool hit = std::find(c.Scored.begin(), c.Scored.end(), who) != c.Scored.end();
            EXPECT_EQ(object->Score, hit ? 4321 : 7) << c.Name << ", target " << who;
        }
        EXPECT_EQ(stranger->Score, 7) << c.Name;
    }
}

TEST(CmdAddScore, WithoutPlayersDoesNothing)
{
    SCRIPT_RIG rig;
    // The owner's own score is checked as well: points with no player to receive them must not end
    // up on the object that ran the command.
    ZR_OBJECT* o = RunsOne(rig, {CMD_ADD_SCORE, {{0, 100}}});
    rig.Frame();
    EXPECT_EQ(Thread0(o).Row, 2);
    EXPECT_EQ(o->Score, 0);
}

// Player 0 gains with the combo, player 1 never: combo 3 turns 100 into 300, combo 1 leaves 100,
// and a loss stops at 0.
TEST(CmdAddScore, AddsToPlayerZeroWithTheCombo)
{
    // The combo multiplies losses too: -100 at combo 2 takes 200 from 150, and the result of -50
    // is held at 0. Without the multiplier 50 would remain. Combo 0 still gives the full 100
    // points, so the factor does not fall below 1 there.
    struct {
        int32_t Combo, Points, Before, After;
    } cases[] = {{3, 100, 50, 350}, {1, 100, 50, 150}, {0, 100, 0, 100}, {2, -100, 150, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "combo " << c.Combo << ", " << c.Points);
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_ADD_SCORE, {{0, c.Points}}});
        // Two ships give players 0 and 1. The object running the command belongs to neither, so
        // the points go to player 0 whoever the owner is.
        rig.Ship(0, 0);
        rig.Ship(10, 0);
        ZR_PLAYER* first = rig.Game.GetPlayer(0);
        ZR_PLAYER* second = rig.Game.GetPlayer(1);
        first->Combo = second->Combo = c.Combo;
        first->Score = second->Score = c.Before;
        rig.Frame();
        EXPECT_EQ(first->Score, c.After);
        EXPECT_EQ(second->Score, c.Before);
        EXPECT_EQ(o->Score, 0);
    }
}

// ---- wait for children ----

TEST(CmdWaitChildren, WaitsForTheListedChildrenOrTheTimeOut)
{
    enum OUTCOME { WAITING, NEXT, BRANCH };
    // Two ways for a child to be lost: DIE marks the live object as dying and leaves the slot
    // alone, CUT makes the slot name a serial that no object has.
    enum { DIE = 0, CUT = 1 };
    struct EVENT {
        int32_t Frame, Slot, How;  // before that frame, child slot Slot (0 or 1) goes
    };
    // P0 is the time-out, and P4 to P9 list slots counted from 1, so entry 1 is ChildSerials[0].
    // With P1 set the time-out starts at the first loss, and that frame counts: 60 frames from a
    // loss in frame 10 end in frame 69. The branch is taken once the listed children are gone. It
    // is tested before the time-out, so a time-out of 0 with the child already gone still
    // branches.
    struct {
        const char* Name;
        std::map<int, int32_t> Params;
        std::vector<EVENT> Events;
        OUTCOME Outcome;
        int32_t InFrame;  // the frame the outcome comes in; waiting before
    } cases[] = {
        {"time-out from the first loss", {{0, 60}, {1, 1}, {4, 1}, {5, 2}}, {{10, 0, DIE}}, NEXT, 10 + 59},
        {"both gone before the time-out", {{0, 60}, {1, 1}, {4, 1}, {5, 2}}, {{10, 0, DIE}, {20, 1, CUT}}, BRANCH, 20},
        {"no time-out before a loss", {{0, 3}, {1, 1}, {4, 1}, {5, 2}}, {{30, 1, CUT}}, NEXT, 30 + 2},
        {"time-out from the start", {{0, 5}, {4, 1}, {5, 2}}, {}, NEXT, 4},
        {"time-out from the start, both gone first", {{0, 5}, {4, 2}, {5, 1}}, {{2, 0, CUT}, {3, 1, DIE}}, BRANCH, 3},
        {"time-out 1", {{0, 1}, {4, 1}}, {}, NEXT, 0},
        {"time-out 0", {{0, 0}, {4, 1}}, {}, NEXT, 0},
        {"time-out 0, already gone", {{0, 0}, {4, 1}}, {{0, 0, DIE}}, BRANCH, 0},
        {"entries anywhere in P4 to P9", {{0, 100}, {9, 2}}, {{6, 1, DIE}}, BRANCH, 6},
        {"nothing listed", {{0, 100}, {1, 1}}, {}, NEXT, 0},
        {"P3 and P10 are no entries", {{0, 100}, {1, 1}, {3, 1}, {10, 1}}, {}, NEXT, 0},
        {"slot 17 counts as gone", {{0, 100}, {4, 17}}, {}, BRANCH, 0},
        {"slot -1 counts as gone", {{0, 100}, {1, 1}, {4, -1}, {5, 1}}, {{8, 0, CUT}}, BRANCH, 8},
        {"slot 17 starts the time-out at once", {{0, 3}, {1, 1}, {4, 1}, {5, 17}}, {}, NEXT, 2},
        {"an empty slot counts as gone", {{0, 100}, {4, 3}}, {}, BRANCH, 0},
    };
    for (auto& c : cases) {
        SCRIPT_RIG rig;
        ZR_OBJECT* o = RunsOne(rig, {CMD_WAIT_CHILDREN, c.Params});
        ZR_OBJECT* children[2] = {rig.Object(0, 0), rig.Object(0, 0)};
        for (int32_t n = 0; n < 2; n++) o->ChildSerials[n] = children[n]->Serial();
        // Goes two frames past the expected one, to show that the outcome holds. Both ways out
        // lead to a parked thread, so the position does not move again.
        for (int32_t f = 0; f <= c.InFrame + 2; f++) {
            for (const EVENT& e : c.Events) {
                if (e.Frame != f) continue;
                if (e.How == DIE)
                    children[e.Slot]->SetAttrib(ZR_OBJECT::ATTR_DYING, true);
                else
                    o->ChildSerials[e.Slot] = 9999;
            }
            rig.Frame();
            // The column is looked at first, as a branch stays on row 1 and would otherwise read
            // as still waiting.
            OUTCOME now = Thread0(o).Column == 1 ? BRANCH : Thread0(o).Row == 2 ? NEXT : WAITING;
            EXPECT_EQ(now, f < c.InFrame ? WAITING : c.Outcome) << c.Name << ", frame " << f;
        }
    }
}

TEST(CmdWaitChildren, TimeOutStartsAnewOnEveryEntering)
{
    // A loop over a wait that times out in its third frame: a mark counts the passes and a goto
    // brings the thread back to the wait in the same frame, which is then its entering frame.
    SCRIPT_RIG rig;
    // The calculate cell adds 1 to variable 0 on each pass. The parked cell in column 2 is where
    // the wait would branch to. The child stays alive throughout, so the time-out is the one way
    // out of the wait.
    std::vector<RIG_PLACED> cells{
        // Jump labels are looked for from the second row and column on.
        {1, 0, RIG_CELL{CMD_ENTRY, {{0, 0}}}},
        {1, 1, RIG_CELL{CMD_JUMP_LABEL, {{0, 1}}}},
        {1, 2, RIG_CELL{CMD_WAIT_CHILDREN, {{0, 3}, {4, 1}}}},
        {1, 3, RIG_CELL{CMD_CALC, {{0, 0}, {3, 0}, {5, 0}, {6, 1}, {7, 1}}}},
        {1, 4, RIG_CELL{CMD_GOTO, {{0, 1}}}},
        {2, 2, ParkOnWait()},
    };
    ZR_OBJECT* o = rig.Scripted(rig.Script(cells), 0, 0);
    ZR_OBJECT* child = rig.Object(0, 0);
    o->ChildSerials[0] = child->Serial();
    // Passes in frames 2, 4, 6, ...: three frames counted from and including each entering.
    for (int32_t f = 0; f < 12; f++) {
        // The wait is entered in frame 0 and times out in frame 2, where the count goes up and the
        // wait is entered again. Frame 2 thus ends one wait and begins the next, which ends in
        // frame 4, and the count is half the frame number, rounded down.
        rig.Frame();
        EXPECT_EQ(o->Vars[0], f / 2) << "frame " << f;
        // Still in column 1, so the passes counted come from the time-out and not from a branch.
        EXPECT_EQ(o->pScript->Threads[0].Column, 1) << "frame " << f;
    }
}

// ---- scroll layers ----

// A stage of four layers: two of ID 7 and one of ID 8 with scrolls, one more of ID 7 without.
struct SCROLL_STAGE {
    // Declared before the rig, so it is destroyed after it. The scrolls in the rig's game point at
    // this map and must go first.
    ZD_SCROLL Map;
    SCRIPT_RIG Rig;
    ZR_SCROLL* Shared[2] = {};
    ZR_SCROLL* Other = nullptr;
    ZD_STAGE_PRIO* Bare = nullptr;

    // Adds a layer to the rig's stage and, if asked, a scroll linked in both directions: the
    // commands go from the stage's layers to their scrolls, and the tests go back from a scroll to
    // its layer.
    ZD_STAGE_PRIO* Layer(int32_t id, bool scroll)
    {
        auto* layer = new ZD_STAGE_PRIO;
        layer->Id = id;
        Rig.Stage.PrioList.Add(layer);
        if (scroll) {
            ZR_SCROLL* s = Rig.Game.CreateScroll(&Map);
            s->pLayer = layer;
            layer->pScroll = s;
        }
        return layer;
    }
    SCROLL_STAGE()
    {
        Rig.Game.pStage = &Rig.Stage;
        Shared[0] = Layer(7, true)->pScroll;
        Other = Layer(8, true)->pScroll;
        // Placed between the two ID 7 layers that have scrolls. A command that stopped at the
        // missing scroll, and did not skip it, would leave Shared[1] unchanged.
        Bare = Layer(7, false);
        Shared[1] = Layer(7, true)->pScroll;
        Shared[0]->SpeedX = 1.0f;
        Shared[0]->SpeedY = 0.5f;
        Shared[1]->SpeedX = -2.0f;
        Other->SpeedX = 9.0f;
        Shared[0]->Color = 0xFFFFFFFFu;
        Shared[1]->Color = 0xFF000000u;
        Other->Color = 0x12345678u;
    }
    ~SCROLL_STAGE()
    {
        // Runs before the members are destroyed, so no layer still refers to a scroll while the
        // rig takes down its game and its stage.
        for (ZD_STAGE_PRIO* layer : Rig.Stage.PrioList) layer->pScroll = nullptr;
    }
    void StepLayers()
    {
        // Advances the tweens by one frame by hand. The tests run one rig frame for the commands
        // and expect the counts to be 0 after it, so the steps made here are the ones that count.
        for (ZR_SCROLL* s : Rig.Game.Scrolls) s->Update();
    }
};

TEST(ScrollCommands, SpeedTweensEveryLayerOfTheId)
{
    // The parameters are hundredths, 300 and -100 for 3.0 and -1.0. A relative tween adds them to
    // each layer's own speed, so the two layers end apart: 1 + 3 is 4 for the first and -2 + 3 is
    // 1 for the second.
    struct {
        const char* Name;
        int32_t Relative;
        float End[2][2];  // the shared layers' end speeds
    } cases[] = {
        {"absolute", 0, {{3.0f, -1.0f}, {3.0f, -1.0f}}},
        {"relative to the present speed", 1, {{4.0f, -0.5f}, {1.0f, -1.0f}}},
    };
    // Repeats the speeds the stage's constructor sets. Shared[1] is given no vertical speed there,
    // hence the last 0.
    const float start[2][2] = {{1.0f, 0.5f}, {-2.0f, 0.0f}};
    for (auto& c : cases) {
        SCROLL_STAGE st;
        ZR_OBJECT* o =
            RunsOne(st.Rig, {CMD_SCROLL_SPEED, {{0, 7}, {1, 300}, {2, -100}, {3, c.Relative}, {4, 4}}, 1});
        st.Rig.Frame();
        EXPECT_EQ(Thread0(o).Row, 2) << c.Name << ": WAIT 1 does not wait for the tween";
        for (int32_t k = 0; k < 2; k++) {
            ZR_SCROLL* s = st.Shared[k];
            EXPECT_TRUE(s->SpeedTween) << c.Name;
            EXPECT_EQ(s->SpeedFrames, 4) << c.Name;
            // The command sets the tween up without taking a step of it, so the speed is still the
            // starting one when the frame ends.
            EXPECT_EQ(s->SpeedCount, 0) << c.Name;
            EXPECT_FLOAT_EQ(s->SpeedFromX, start[k][0]) << c.Name;
            EXPECT_FLOAT_EQ(s->SpeedFromY, start[k][1]) << c.Name;
            EXPECT_FLOAT_EQ(s->SpeedToX, c.End[k][0]) << c.Name;
            EXPECT_FLOAT_EQ(s->SpeedToY, c.End[k][1]) << c.Name;
        }
        EXPECT_FALSE(st.Other->SpeedTween) << c.Name;
        // The layers step their own tweens: halfway after two of four frames.
        st.StepLayers();
        // Two steps of four bring the absolute case's first layer from 1.0 to 2.0, midway to 3.0.
        st.StepLayers();
        for (int32_t k = 0; k < 2; k++) {
            EXPECT_FLOAT_EQ(st.Shared[k]->SpeedX, (start[k][0] + c.End[k][0]) / 2) << c.Name;
            EXPECT_FLOAT_EQ(st.Shared[k]->SpeedY, (start[k][1] + c.End[k][1]) / 2) << c.Name;
        }
        EXPECT_FLOAT_EQ(st.Other->SpeedX, 9.0f) << c.Name;
    }
}

TEST(ScrollCommands, ColourTweensEveryLayerOfTheIdAndSetsItsBlend)
{
    SCROLL_STAGE st;
    // P1 is the colour's bit pattern, cast because parameters are signed. P2 is the length in
    // frames, and P3 is the blend that goes to the DrawFunc of the layer.
    ZR_OBJECT* o =
        RunsOne(st.Rig, {CMD_SCROLL_COLOR, {{0, 7}, {1, static_cast<int32_t>(0xFF00FF00u)}, {2, 2}, {3, 1}}});
    st.Rig.Frame();
    EXPECT_EQ(Thread0(o).Row, 2);
    const uint32_t starts[2] = {0xFFFFFFFFu, 0xFF000000u};
    for (int32_t k = 0; k < 2; k++) {
        ZR_SCROLL* s = st.Shared[k];
        EXPECT_TRUE(s->ColorTween);
        EXPECT_EQ(s->ColorFrames, 2);
        EXPECT_EQ(s->ColorCount, 0);
        // Channel i is byte i of the colour counted from the lowest: blue, green, red, alpha. The
        // tween keeps them as fractions, so 0xFF becomes 1.0.
        for (int32_t i = 0; i < 4; i++) {
            EXPECT_NEAR(s->ColorFrom[i], ((starts[k] >> (8 * i)) & 0xFF) / 255.0f, 1e-6f) << k << ", channel " << i;
            EXPECT_NEAR(s->ColorTo[i], ((0xFF00FF00u >> (8 * i)) & 0xFF) / 255.0f, 1e-6f) << k << ", channel " << i;
        }
        EXPECT_EQ(s->pLayer->DrawFunc, 1);
    }
    EXPECT_FALSE(st.Other->ColorTween);
    EXPECT_EQ(st.Other->pLayer->DrawFunc, 0);
    EXPECT_EQ(st.Bare->DrawFunc, 0) << "a layer without a scroll is skipped";

    st.StepLayers();
    // Halfway, blue and red of white are 0.5, which packs to 127.
    EXPECT_EQ(st.Shared[0]->Color, 0xFF7FFF7Fu);
    // From black, green is the one channel that moves and is at 0.5 here. Alpha is full at both
    // ends and stays at FF.
    EXPECT_EQ(st.Shared[1]->Color, 0xFF007F00u);
    st.StepLayers();
    // The last step lands on the target exactly, with no rounding left over, from both starting
    // colours.
    EXPECT_EQ(st.Shared[0]->Color, 0xFF00FF00u);
    EXPECT_EQ(st.Shared[1]->Color, 0xFF00FF00u);
    EXPECT_EQ(st.Other->Color, 0x12345678u);
}

TEST(ScrollCommands, AnIdWithoutLayersOrAGameWithoutStageIsSkipped)
{
    // The two passes fail for different reasons. With a stage the ID 99 matches no layer. Without
    // one the ID is 7, which the layers do have, so the missing stage is the one cause of nothing
    // happening.
    for (bool stage : {true, false}) {
        SCROLL_STAGE st;
        if (!stage) st.Rig.Game.pStage = nullptr;
        ZR_OBJECT* o = RunsOne(st.Rig, {CMD_SCROLL_SPEED, {{0, stage ? 99 : 7}, {1, 100}, {4, 1}}});
        ZR_OBJECT* p = RunsOne(st.Rig, {CMD_SCROLL_COLOR, {{0, stage ? 99 : 7}, {3, 1}}});
        st.Rig.Frame();
        // A command that finds nothing to act on still lets its thread go on and does not hold it
        // on the cell.
        EXPECT_EQ(Thread0(o).Row, 2);
        EXPECT_EQ(Thread0(p).Row, 2);
        for (ZR_SCROLL* s : st.Rig.Game.Scrolls) {
            EXPECT_FALSE(s->SpeedTween);
            EXPECT_FALSE(s->ColorTween);
            EXPECT_EQ(s->pLayer->DrawFunc, 0);
        }
    }
}

}  // namespace
