// Script interpreter: threads, stepping, result codes, wait forms, entries, directions, the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cell_records.h"
#include "debug_capture.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_command_catalogue.h"
#include "zr_cmd_flow.h"
#include "zr_cmd_motion.h"
#include "zr_cmd_shoot.h"
#include "zr_cmd_vars.h"
#include "zd_script.h"
#include "zr_game.h"
#include "zr_script.h"

namespace {

// The interpreter reads nothing of the game but what its walks owe the frame's steps, which these
// zeroed bytes of a game's size hold as none; the owner is never dereferenced.
alignas(ZR_GAME) unsigned char GameDummy[sizeof(ZR_GAME)];
int OwnerDummy;
ZR_GAME* const FakeGame = reinterpret_cast<ZR_GAME*>(GameDummy);
ZR_OBJECT* const FakeOwner = reinterpret_cast<ZR_OBJECT*>(&OwnerDummy);

// Test commands live in slots the command table leaves free.
constexpr int32_t PROBE_GROUP = 3, PROBE_INDEX = 19;  // scripted result and side effects
constexpr int32_t FORM_GROUP = 4, FORM_INDEX = 19;    // answers through WaitResult

// Probe parameters.
enum { P_RESULT = 0, P_ACTION = 1, P_A = 2, P_B = 3, P_STAY_AFTER = 4, P_TAG = 15 };
enum { ACT_NONE, ACT_START_THREAD, ACT_STOP_THREAD, ACT_SET_POSITION };

struct CELL {
    int32_t Group = 0, Index = 0, OutDir = 0, Wait = 0, Frame = 0;
    std::map<int, int32_t> Params;
};

struct PLACED {
    int32_t Sheet, Column, Row;
    CELL Cell;
};

CELL Entry(int32_t n, int32_t outDir = 0)
{
    return CELL{1, 0, outDir, 0, 0, {{0, n}, {1, 1}, {2, 1}}};
}

// A probe: run returns `result` (2 from its stayAfter-th run call on, when stayAfter > 0).
CELL Probe(int32_t tag, int32_t result, int32_t outDir = 0, int32_t stayAfter = 0, int32_t action = ACT_NONE,
           int32_t a = 0, int32_t b = 0)
{
    return CELL{PROBE_GROUP,
                PROBE_INDEX,
                outDir,
                0,
                0,
                {{P_RESULT, result}, {P_ACTION, action}, {P_A, a}, {P_B, b}, {P_STAY_AFTER, stayAfter}, {P_TAG, tag}}};
}

CELL Form(int32_t tag, int32_t form, int32_t wait, int32_t frame, int32_t outDir = 0)
{
    return CELL{FORM_GROUP, FORM_INDEX, outDir, wait, frame, {{0, form}, {P_TAG, tag}}};
}

// A script as the construction tool stores it: literal keys, cells as 96-byte LOGICARRAY records.
// shortSheets gives sheets a LOGICNUM other than SIZEX * SIZEY.
std::unique_ptr<ZD_SCRIPT> MakeScript(int32_t sizeX, int32_t sizeY, const std::vector<PLACED>& cells,
                                      const std::map<int32_t, int32_t>& shortSheets = {})
{
    ZD_BIN node;
    node.WriteInt("MNGID", 9);
    node.WriteInt("GUID", 40);
    node.WriteInt("SIZEX", sizeX);
    node.WriteInt("SIZEY", sizeY);
    node.WriteInt("SHEETNUM", 16);
    for (int32_t s = 0; s < 16; s++) {
        ZD_BIN* sheet = node.CreateChildAt("SHEET", s);
        auto it = shortSheets.find(s);
        int32_t count = it == shortSheets.end() ? sizeX * sizeY : it->second;
        sheet->WriteString("NAME", "s");
        sheet->WriteInt("LOGICNUM", count);
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * 96);
        bool any = false;
        for (const PLACED& p : cells) {
            if (p.Sheet != s) continue;
            size_t record = static_cast<size_t>(p.Row * sizeX + p.Column);
            EXPECT_LT(record * CELL_RECORD_BYTES, bytes.size());
            const CELL& c = p.Cell;
            CELL_RECORD r{c.Group, c.Index, c.OutDir, c.Wait, c.Frame};
            for (auto [i, v] : c.Params) r.Param[i] = v;
            PutCellRecord(bytes, record, r);
            any = true;
        }
        sheet->WriteInt("NOTHING", any ? 0 : 1);
        if (any) sheet->WriteArray("LOGICARRAY", bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    auto script = std::make_unique<ZD_SCRIPT>();
    script->Read(&node);
    script->Resolve();
    return script;
}

class TEST_SCRIPT : public ZR_SCRIPT {
public:
    std::string Trace;  // "<tag><e|r|l> " per handler call
    std::map<int32_t, int32_t> Runs;
    bool EffectOn = false;
    bool Tracing = true;
    HANDLER Table[GROUPS * SLOTS];

    TEST_SCRIPT()
    {
        std::copy(std::begin(CommandTable), std::end(CommandTable), Table);
        Table[PROBE_GROUP * SLOTS + PROBE_INDEX] = static_cast<HANDLER>(&TEST_SCRIPT::CmdProbe);
        Table[FORM_GROUP * SLOTS + FORM_INDEX] = static_cast<HANDLER>(&TEST_SCRIPT::CmdForm);
        pHandlers = Table;
    }

    // Runs one frame and gives its trace.
    std::string Frame(bool* result = nullptr)
    {
        Trace.clear();
        bool r = Update();
        if (result) *result = r;
        if (!Trace.empty()) Trace.pop_back();
        return Trace;
    }

    int32_t CmdProbe(THREAD& t, ZD_SCRIPT_LOGIC& c)
    {
        Note(t, c);
        int32_t action = c.Param[P_ACTION];
        if (t.Phase == 0) {
            if (action == ACT_START_THREAD) StartThread(c.Param[P_A], c.Param[P_B] != 0);
            if (action == ACT_STOP_THREAD)
                if (THREAD* other = ThreadAt(c.Param[P_A])) other->Active = 0;
            return 3;
        }
        if (t.Phase != 1) return 3;
        int32_t runs = ++Runs[c.Param[P_TAG]];
        if (action == ACT_SET_POSITION) {
            t.Column = c.Param[P_A];
            t.Row = c.Param[P_B];
        }
        if (c.Param[P_STAY_AFTER] > 0 && runs >= c.Param[P_STAY_AFTER]) return 2;
        return c.Param[P_RESULT];
    }

    int32_t CmdForm(THREAD& t, ZD_SCRIPT_LOGIC& c)
    {
        Note(t, c);
        return t.Phase == 1 ? WaitResult(t, c, c.Param[0], EffectOn) : 3;
    }

private:
    void Note(THREAD& t, ZD_SCRIPT_LOGIC& c)
    {
        if (!Tracing) return;
        Trace += std::to_string(c.Param[P_TAG]);
        Trace += "erl"[t.Phase < 0 || t.Phase > 2 ? 0 : t.Phase];
        Trace += ' ';
    }
};

const std::string PLogicLine = "\n..\\LIB\\src\\zr_script(160): ASSERT( pLogic )\n";

// ---- setup and starting threads ----

TEST(ScriptSetup, ThreadZeroStartsAtEntryZeroAndEveryOtherFieldIsCleared)
{
    auto script = MakeScript(9, 9, {{0, 3, 2, Entry(0)}, {0, 3, 3, Probe(1, 2)}});
    TEST_SCRIPT s;
    for (auto& t : s.Threads) {
        t.Active = 1;
        t.Phase = 2;
        t.WaitCount = t.Timeout = 7;
        t.Loops[5].Count = 9;
        t.Column = t.Row = t.HomeColumn = t.HomeRow = 4;
    }
    s.Setup(FakeGame, FakeOwner, script.get());
    EXPECT_EQ(s.pGame, FakeGame);
    EXPECT_EQ(s.pOwner, FakeOwner);
    EXPECT_EQ(s.pScript, script.get());
    const ZR_SCRIPT::THREAD& t0 = s.Threads[0];
    EXPECT_EQ(t0.Active, 1);
    EXPECT_EQ(t0.Phase, 0);
    EXPECT_EQ(t0.WaitCount, 0);
    EXPECT_EQ(t0.Column, 3);
    EXPECT_EQ(t0.Row, 2);
    EXPECT_EQ(t0.HomeColumn, 3);
    EXPECT_EQ(t0.HomeRow, 2);
    for (int i = 1; i < 16; i++) {
        const ZR_SCRIPT::THREAD& t = s.Threads[i];
        EXPECT_EQ(t.Active, 0) << i;
        EXPECT_EQ(t.Phase | t.WaitCount | t.Timeout | t.Column | t.Row | t.HomeColumn | t.HomeRow, 0) << i;
        EXPECT_EQ(t.Loops[5].Count, 0) << i;
        EXPECT_EQ(t.pLogic, nullptr) << i;
    }
    EXPECT_EQ(s.Frame(), "1e 1r");

    // Without entry 0 the thread starts at 0, 0.
    auto bare = MakeScript(9, 9, {{0, 0, 0, Probe(5, 2)}});
    TEST_SCRIPT b;
    b.Setup(FakeGame, FakeOwner, bare.get());
    EXPECT_EQ(b.Threads[0].Active, 1);
    EXPECT_EQ(b.Threads[0].Column, 0);
    EXPECT_EQ(b.Threads[0].Row, 0);
    EXPECT_EQ(b.Frame(), "5e 5r");
}

TEST(ScriptSetup, ThreadsAboveZeroReadIdleUntilOneIsStarted)
{
    // A thread started before a frame runs in it, after thread 0, once it has taken its storage.
    auto script = MakeScript(9, 9, {{0, 0, 0, Entry(0)}, {0, 0, 1, Probe(1, 2)}, {5, 0, 0, Entry(5)}, {5, 0, 1, Probe(2, 2)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    const ZR_SCRIPT& view = s;
    EXPECT_FALSE(s.Threads.HasMore());
    int active = 0;
    for (const ZR_SCRIPT::THREAD& t : view.Threads) active += t.Active;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(view.Threads[9].Column | view.Threads[9].Row | view.Threads[9].Phase, 0);
    EXPECT_FALSE(s.Threads.HasMore());  // reading left them without storage

    s.StartThread(5, false);
    ASSERT_TRUE(s.Threads.HasMore());
    EXPECT_EQ(s.Threads[5].Active, 1);
    EXPECT_EQ(s.Threads[5].Row, 0);
    EXPECT_EQ(&s.Threads[5], s.ThreadAt(5));
    EXPECT_EQ(s.Frame(), "1e 1r 2e 2r");

    // A new setup clears them all and keeps thread 0 alone running.
    s.Setup(FakeGame, FakeOwner, script.get());
    active = 0;
    for (const ZR_SCRIPT::THREAD& t : view.Threads) active += t.Active;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(s.Threads[5].Phase | s.Threads[5].Row, 0);
}

TEST(ScriptSetup, MissingPointersRunNothing)
{
    auto script = MakeScript(9, 9, {{0, 0, 0, Probe(1, 2)}});
    struct CASE {
        ZR_GAME* game;
        ZR_OBJECT* owner;
        bool withScript;
    };
    const CASE cases[] = {{nullptr, FakeOwner, true}, {FakeGame, nullptr, true}, {FakeGame, FakeOwner, false}};
    for (const CASE& c : cases) {
        TEST_SCRIPT s;
        s.Setup(c.game, c.owner, c.withScript ? script.get() : nullptr);
        bool r = true;
        EXPECT_EQ(s.Frame(&r), "");
        EXPECT_FALSE(r);
        if (!c.withScript) {
            EXPECT_EQ(s.Threads[0].Active, 0);  // no script, no thread
            s.StartThread(3, false);
            EXPECT_EQ(s.Threads[3].Active, 0);
        }
    }
}

TEST(ScriptStartThread, EntryResumeMissingEntryAndBadNumbers)
{
    // Entry 3 twice: the sheet-2 one is found first (sheet order), and thread 3 runs its own sheet
    // from that position.
    auto script = MakeScript(9, 9,
                             {{5, 2, 4, Entry(3)},
                              {2, 7, 7, Entry(3)},
                              {2, 7, 8, Probe(22, 2)},
                              {3, 7, 7, Probe(33, 2)},
                              {0, 0, 0, Probe(1, 2)},
                              {0, 4, 4, Probe(2, 2)},
                              {6, 0, 0, Probe(6, 2)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    s.Threads[0].Active = 0;
    s.StartThread(3, false);
    EXPECT_EQ(s.Threads[3].Column, 7);
    EXPECT_EQ(s.Threads[3].Row, 7);
    EXPECT_EQ(s.Frame(), "33e 33r");

    // Resume: same position, entered anew.
    s.StartThread(3, true);
    EXPECT_EQ(s.Threads[3].Phase, 0);
    EXPECT_EQ(s.Frame(), "33e 33r");

    // A thread without its entry stays where it was; one that never ran begins at 0, 0 of its sheet.
    s.StartThread(6, false);
    EXPECT_EQ(s.Threads[6].Active, 1);
    EXPECT_EQ(s.Frame(), "33r 6e 6r");
    s.Threads[0] = ZR_SCRIPT::THREAD{};
    s.Threads[0].Column = s.Threads[0].Row = 4;
    s.Threads[0].WaitCount = 9;
    s.Threads[0].Phase = 1;
    s.StartThread(0, false);  // no entry 0 in this script
    EXPECT_EQ(s.Threads[0].Column, 4);
    EXPECT_EQ(s.Threads[0].Row, 4);
    EXPECT_EQ(s.Threads[0].HomeColumn, 0);
    EXPECT_EQ(s.Threads[0].WaitCount, 0);
    EXPECT_EQ(s.Frame(), "2e 2r 33r 6r");

    // Numbers outside 0 to 15 touch nothing.
    for (int32_t n : {-1, 16, 1000, INT32_MIN}) {
        s.StartThread(n, false);
        s.StartThread(n, true);
    }
    int active = 0;
    for (const auto& t : s.Threads) active += t.Active;
    EXPECT_EQ(active, 3);
}

TEST(ScriptStartThread, FindsEntriesPlacedAfterResolving)
{
    // Sheets copied in at game start carry entries the resolved table never saw.
    auto script = MakeScript(9, 9, {{4, 2, 3, Probe(4, 2)}});
    ZD_SCRIPT_LOGIC* cell = script->GetCell(4, 2, 2);
    ASSERT_NE(cell, nullptr);
    cell->SetCommand(1, 0);
    cell->Param[0] = 4;
    ASSERT_FALSE(script->HasEntry(4));
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    s.Threads[0].Active = 0;
    s.StartThread(4, false);
    EXPECT_EQ(s.Threads[4].HomeColumn, 2);
    EXPECT_EQ(s.Threads[4].HomeRow, 2);
    EXPECT_EQ(s.Frame(), "4e 4r");
}

// ---- result codes ----

TEST(ScriptUpdate, ResultCodes)
{
    struct CASE {
        int32_t result, outDir;
        std::vector<std::string> frames;  // traces of frames 1, 2, ...
        bool firstReturn;
        int32_t column, row, phase;  // thread 0 after frame 1
    };
    // A at (1,1) answers the code; B below it, C right of it, D at (5,5) stay. Thread 1 stays on 9.
    const CASE cases[] = {
        {0, 0, {"1e 1r", "1l 1e 1r"}, true, 1, 1, 2},
        {1, 0, {"1e 1r 1l 9e 9r", "2e 2r 9r"}, false, 1, 2, 0},
        {2, 0, {"1e 1r 9e 9r", "1r 9r"}, false, 1, 1, 1},
        {3, 0, {"1e 1r 1l 2e 2r 9e 9r", "2r 9r"}, false, 1, 2, 1},
        {3, 1, {"1e 1r 1l 3e 3r 9e 9r", "3r 9r"}, false, 2, 1, 1},
        {3, -1, {"1e 1r 1l 9e 9r", "1e 1r 1l 9r"}, false, 1, 1, 0},
        {4, -1, {"1e 1r 1l 3e 3r 9e 9r", "3r 9r"}, false, 2, 1, 1},
        {5, -1, {"1e 1r 1l 4e 4r 9e 9r", "4r 9r"}, false, 5, 5, 1},
        {7, 0, {"1e 1r 9e 9r", "1r 9r"}, false, 1, 1, 1},  // no such code: stays
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE("result " + std::to_string(c.result) + " outdir " + std::to_string(c.outDir));
        CELL a = Probe(1, c.result, c.outDir, 0, c.result == 5 ? ACT_SET_POSITION : ACT_NONE, 5, 5);
        auto script = MakeScript(9, 9,
                                 {{0, 1, 0, Entry(0)},
                                  {0, 1, 1, a},
                                  {0, 1, 2, Probe(2, 2)},
                                  {0, 2, 1, Probe(3, 2)},
                                  {0, 5, 5, Probe(4, 2)},
                                  {1, 0, 0, Probe(9, 2)}});
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        s.StartThread(1, false);
        for (size_t f = 0; f < c.frames.size(); f++) {
            bool r = false;
            EXPECT_EQ(s.Frame(&r), c.frames[f]) << "frame " << f + 1;
            EXPECT_EQ(r, f == 0 ? c.firstReturn : c.result == 0) << "frame " << f + 1;
            if (f == 0) {
                EXPECT_EQ(s.Threads[0].Column, c.column);
                EXPECT_EQ(s.Threads[0].Row, c.row);
                EXPECT_EQ(s.Threads[0].Phase, c.phase);
            }
        }
    }
}

// ---- step budget ----

TEST(ScriptUpdate, StepBudgetEndsTheFrameAfter9999Steps)
{
    // A cell whose OUTDIR is not -1, 0 or 1 is entered again at once; the probe stays from its
    // stayAfter-th run call on.
    struct CASE {
        int32_t stayAfter;
        int32_t runs;
        bool laterThreadRuns;
    };
    const CASE cases[] = {{0, 9999, false}, {9999, 9999, true}, {10000, 9999, false}, {9998, 9998, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE("stay after " + std::to_string(c.stayAfter));
        auto script = MakeScript(9, 9, {{0, 0, 0, Probe(1, 3, 7, c.stayAfter)}, {1, 0, 0, Probe(9, 2)}});
        TEST_SCRIPT s;
        s.Tracing = false;
        s.Setup(FakeGame, FakeOwner, script.get());
        s.StartThread(1, false);
        bool r = true;
        s.Frame(&r);
        EXPECT_FALSE(r);
        EXPECT_EQ(s.Runs[1], c.runs);
        EXPECT_EQ(s.Runs[9], c.laterThreadRuns ? 1 : 0);
    }

    // The cause remains, so the next frame is cut short again; a sheet of empty cells does the same.
    auto script = MakeScript(9, 9, {{0, 0, 0, Entry(0)}, {1, 0, 0, Probe(9, 2)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    s.StartThread(1, false);
    for (int f = 0; f < 2; f++) {
        bool r = true;
        EXPECT_EQ(s.Frame(&r), "");
        EXPECT_FALSE(r);
    }
    s.Threads[0].Active = 0;
    EXPECT_EQ(s.Frame(), "9e 9r");
}

TEST(ScriptUpdate, WhatTheFrameHasLeftCutsTheTurnsAsTheThreadsOwnBudgetDoes)
{
    // Thread 0 re-enters its cell at once and stays from its fifth run call on (five steps);
    // thread 1 then takes one step and stays.
    struct CASE {
        int32_t left;
        int32_t runs0, runs1;
        bool result;
        int32_t leftAfter;
    };
    const CASE cases[] = {
        {0, 0, 0, false, 0},      // spent before the first thread: no step at all
        {1, 1, 0, false, 0},      // one step, then thread 0 finds the frame spent
        {4, 4, 0, false, 0},      // thread 0 cut short, and the later thread misses the frame
        {5, 5, 0, false, 0},      // thread 0 done, thread 1 finds nothing left
        {6, 5, 1, false, 0},      // both done on the last step: the turns end normally
        {1000, 5, 1, false, 994}, // far from the end: each step is taken from it
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE("left " + std::to_string(c.left));
        auto script = MakeScript(9, 9, {{0, 0, 0, Probe(1, 3, 7, 5)}, {1, 0, 0, Probe(9, 2)}});
        TEST_SCRIPT s;
        s.Tracing = false;
        s.Setup(FakeGame, FakeOwner, script.get());
        s.StartThread(1, false);
        int32_t left = c.left;
        EXPECT_EQ(s.Update(left), c.result);
        EXPECT_EQ(s.Runs[1], c.runs0);
        EXPECT_EQ(s.Runs[9], c.runs1);
        EXPECT_EQ(left, c.leftAfter);
    }

    // A thread's own budget still ends it first when the frame has more, and only its steps are
    // taken; a turn that ends the owner's update is counted too.
    auto script = MakeScript(9, 9, {{0, 0, 0, Probe(1, 3, 7)}, {1, 0, 0, Probe(9, 0)}});
    TEST_SCRIPT s;
    s.Tracing = false;
    s.Setup(FakeGame, FakeOwner, script.get());
    int32_t left = 50000;
    EXPECT_FALSE(s.Update(left));
    EXPECT_EQ(s.Runs[1], 9999);
    EXPECT_EQ(left, 50000 - 9999);
    s.Threads[0].Active = 0;
    s.StartThread(1, false);
    EXPECT_TRUE(s.Update(left));
    EXPECT_EQ(left, 50000 - 9999 - 1);
}

// ---- wait forms ----

TEST(ScriptWait, WaitResultTable)
{
    using S = ZR_SCRIPT;
    struct CASE {
        int form, wait;
        bool effectOn;
        int32_t countBefore;
        int32_t result, countAfter;
    };
    const CASE cases[] = {
        {S::WAIT_INSTANT, 0, false, 5, 3, 5},
        {S::WAIT_INSTANT, 1, true, 5, 3, 5},
        {S::WAIT_INSTANT, 2, false, 3, 2, 2},
        {S::WAIT_INSTANT, 2, false, 1, 2, 0},
        {S::WAIT_INSTANT, 2, false, 0, 3, -1},
        {S::WAIT_INSTANT, 2, false, -1, 3, -1},
        {S::WAIT_INSTANT, 2, false, INT32_MIN, 3, INT32_MIN},  // a hostile FRAME does not wrap
        {S::WAIT_INSTANT, 3, false, 0, 2, 0},
        {S::WAIT_INSTANT, 5, false, 0, 2, 0},
        {S::WAIT_INSTANT, -1, false, 0, 2, 0},
        {S::WAIT_EFFECT, 0, true, 0, 3, 0},
        {S::WAIT_EFFECT, 1, true, 0, 2, 0},
        {S::WAIT_EFFECT, 1, false, 0, 3, 0},
        {S::WAIT_EFFECT, 2, true, 0, 3, -1},  // timed, whatever the effect does
        {S::WAIT_EFFECT, 2, false, 2, 2, 1},
        {S::WAIT_EFFECT, 4, false, 0, 2, 0},
        {S::WAIT_WAIT, 0, false, 0, 3, 0},
        {S::WAIT_WAIT, 1, false, 0, 2, 0},
        {S::WAIT_WAIT, 1, true, 0, 2, 0},
        {S::WAIT_WAIT, 2, false, 1, 2, 0},
        {S::WAIT_WAIT, 2, false, 0, 3, -1},
        {S::WAIT_WAIT, 9, false, 0, 2, 0},
    };
    for (const CASE& c : cases) {
        ZR_SCRIPT::THREAD t;
        t.WaitCount = c.countBefore;
        ZD_SCRIPT_LOGIC cell;
        cell.Wait = c.wait;
        cell.Frame = 77;
        EXPECT_EQ(ZR_SCRIPT::WaitResult(t, cell, c.form, c.effectOn), c.result)
            << "form " << c.form << " wait " << c.wait << " on " << c.effectOn << " count " << c.countBefore;
        EXPECT_EQ(t.WaitCount, c.countAfter) << "form " << c.form << " wait " << c.wait;
    }
}

TEST(ScriptWait, TimedCellGoesOnFrameFramesAfterEntering)
{
    for (int32_t frames : {0, 1, 3, 5}) {
        SCOPED_TRACE("FRAME " + std::to_string(frames));
        auto script =
            MakeScript(9, 9, {{0, 0, 0, Form(1, ZR_SCRIPT::WAIT_INSTANT, 2, frames)}, {0, 0, 1, Probe(2, 2)}});
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        // Entered in frame 1; the next cell runs in frame 1 + FRAME.
        for (int f = 1; f <= frames + 2; f++) {
            std::string trace = s.Frame();
            std::string expect = f == 1 ? "1e 1r" : f <= frames + 1 ? "1r" : "2r";
            if (f == frames + 1) expect += " 1l 2e 2r";
            EXPECT_EQ(trace, expect) << "frame " << f;
        }
    }
}

TEST(ScriptWait, ChainsOfInstantAndEffectCells)
{
    struct CASE {
        int form, wait;
        bool runsThrough;  // reaches the probe in frame 1
    };
    const CASE cases[] = {{ZR_SCRIPT::WAIT_INSTANT, 0, true},
                          {ZR_SCRIPT::WAIT_INSTANT, 1, true},
                          {ZR_SCRIPT::WAIT_INSTANT, 5, false},
                          {ZR_SCRIPT::WAIT_EFFECT, 0, true},
                          {ZR_SCRIPT::WAIT_WAIT, 1, false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.form) + " wait " + std::to_string(c.wait));
        auto script = MakeScript(9, 9,
                                 {{0, 0, 0, Form(1, c.form, c.wait, 0)},
                                  {0, 0, 1, Form(2, c.form, c.wait, 0)},
                                  {0, 0, 2, Form(3, c.form, c.wait, 0)},
                                  {0, 0, 3, Probe(4, 2)}});
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        if (c.runsThrough) {
            EXPECT_EQ(s.Frame(), "1e 1r 1l 2e 2r 2l 3e 3r 3l 4e 4r");
        } else {
            EXPECT_EQ(s.Frame(), "1e 1r");
            for (int f = 0; f < 10; f++) EXPECT_EQ(s.Frame(), "1r");
            EXPECT_EQ(s.Threads[0].Row, 0);
        }
    }

    // An effect cell with WAIT 1 holds the thread while its effect is on.
    auto script = MakeScript(9, 9, {{0, 0, 0, Form(1, ZR_SCRIPT::WAIT_EFFECT, 1, 0)}, {0, 0, 1, Probe(2, 2)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    s.EffectOn = true;
    EXPECT_EQ(s.Frame(), "1e 1r");
    EXPECT_EQ(s.Frame(), "1r");
    s.EffectOn = false;
    EXPECT_EQ(s.Frame(), "1r 1l 2e 2r");
}

// ---- directions and edges ----

TEST(ScriptAdvance, OutDirOfACell)
{
    struct CASE {
        int32_t outDir;
        std::string frame1, frame2;
    };
    // A at (0,0) goes on (3) once, stays from its second run call; B below, C right.
    const CASE cases[] = {
        {0, "1e 1r 1l 2e 2r", "2r"},
        {1, "1e 1r 1l 3e 3r", "3r"},
        {-1, "1e 1r 1l", "1e 1r"},
        {2, "1e 1r 1l 1e 1r", "1r"},  // stays, yet entered again in the same frame
        {-2, "1e 1r 1l 1e 1r", "1r"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE("outdir " + std::to_string(c.outDir));
        auto script =
            MakeScript(9, 9, {{0, 0, 0, Probe(1, 3, c.outDir, 2)}, {0, 0, 1, Probe(2, 2)}, {0, 1, 0, Probe(3, 2)}});
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        EXPECT_EQ(s.Frame(), c.frame1);
        EXPECT_EQ(s.Frame(), c.frame2);
    }
}

TEST(ScriptAdvance, EmptyCellsPassDownAndHaveTheirOutDirReset)
{
    // Path: (0,0) empty, OUTDIR 1 -> down; (0,1) group 0 slot 7, OUTDIR 1 -> down; (0,2) entry cell,
    // OUTDIR 1 -> right; (1,2) group 11 -> down; (1,3) group -1 OUTDIR 1 -> right; (2,3) index 25 ->
    // down; (2,4) the probe.
    auto script = MakeScript(9, 9,
                             {{0, 0, 0, CELL{0, 0, 1, 0, 0, {}}},
                              {0, 0, 1, CELL{0, 7, 1, 0, 0, {}}},
                              {0, 0, 2, Entry(5, 1)},
                              {0, 1, 2, CELL{11, 0, 0, 0, 0, {}}},
                              {0, 1, 3, CELL{-1, 3, 1, 0, 0, {}}},
                              {0, 2, 3, CELL{3, 25, 0, 0, 0, {}}},
                              {0, 2, 4, Probe(1, 2)}});
    ASSERT_EQ(script->GetCell(0, 0, 0)->OutDir, 1);
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    EXPECT_EQ(s.Frame(), "1e 1r");
    struct WRITTEN {
        int32_t column, row, outDir;
    };
    const WRITTEN after[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 1}, {1, 2, 0}, {1, 3, 1}, {2, 3, 0}};
    for (const WRITTEN& w : after)
        EXPECT_EQ(script->GetCell(0, w.column, w.row)->OutDir, w.outDir) << w.column << "," << w.row;
}

TEST(ScriptAdvance, OffTheEdgeBackToTheEntryInTheSameFrame)
{
    struct CASE {
        const char* name;
        std::vector<PLACED> cells;
        std::string frame1;
    };
    const CASE cases[] = {
        {"bottom", {{0, 4, 0, Entry(0)}, {0, 4, 8, Probe(1, 3, 0, 2)}}, "1e 1r 1l 1e 1r"},
        {"right", {{0, 6, 3, Entry(0, 1)}, {0, 7, 3, Probe(2, 3, 1)}, {0, 8, 3, Probe(1, 3, 1, 2)}},
         "2e 2r 2l 1e 1r 1l 2e 2r 2l 1e 1r"},
        {"branch on the last column", {{0, 7, 2, Entry(0, 1)}, {0, 8, 2, Probe(1, 4, -1, 2)}}, "1e 1r 1l 1e 1r"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = MakeScript(9, 9, c.cells);
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        EXPECT_EQ(s.Frame(), c.frame1);
    }

    // A grid that is not square wraps by its own sizes.
    auto script = MakeScript(3, 5, {{0, 0, 0, Entry(0, 1)}, {0, 1, 0, Probe(1, 3, 1)}, {0, 2, 0, Probe(2, 3, 0, 2)},
                                    {0, 2, 4, Probe(3, 3, 1)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    EXPECT_EQ(s.Frame(), "1e 1r 1l 2e 2r 2l 3e 3r 3l 1e 1r 1l 2e 2r");
}

// ---- threads within a frame ----

TEST(ScriptThreads, OrderWithinAFrame)
{
    auto script = MakeScript(9, 9,
                             {{3, 0, 0, Entry(3)},
                              {3, 0, 1, Probe(3, 2, 0, 0, ACT_START_THREAD, 7, 0)},
                              {7, 0, 0, Entry(7)},
                              {7, 0, 1, Probe(7, 2, 0, 0, ACT_START_THREAD, 3, 0)},
                              {2, 0, 0, Probe(2, 2, 0, 0, ACT_STOP_THREAD, 5)},
                              {5, 0, 0, Probe(5, 2, 0, 0, ACT_STOP_THREAD, 2)}});
    {
        TEST_SCRIPT s;  // 3 starts 7: 7 runs in the same frame
        s.Setup(FakeGame, FakeOwner, script.get());
        s.Threads[0].Active = 0;
        s.StartThread(3, false);
        EXPECT_EQ(s.Frame(), "3e 3r 7e 7r");
    }
    {
        TEST_SCRIPT s;  // 7 starts 3: 3 runs from the next frame
        s.Setup(FakeGame, FakeOwner, script.get());
        s.Threads[0].Active = 0;
        s.StartThread(7, false);
        EXPECT_EQ(s.Frame(), "7e 7r");
        EXPECT_EQ(s.Frame(), "3e 3r 7e 7r");  // 3 in turn restarts 7 from its entry
    }
    {
        TEST_SCRIPT s;  // 2 stops 5 before it runs; 5 stopping 2 comes too late for this frame
        s.Setup(FakeGame, FakeOwner, script.get());
        s.Threads[0].Active = 0;
        s.StartThread(2, false);
        s.StartThread(5, false);
        EXPECT_EQ(s.Frame(), "2e 2r");
        EXPECT_EQ(s.Threads[5].Active, 0);
        s.StartThread(5, true);
        EXPECT_EQ(s.Frame(), "2r 5e 5r");
        EXPECT_EQ(s.Threads[2].Active, 0);
        EXPECT_EQ(s.Frame(), "5r");
    }
}

TEST(ScriptThreads, RestartingItselfMovesOnFromItsEntry)
{
    // The restart sets the entry position in the enter call; the run and leave calls that follow
    // still move it once along the restarting cell's OUTDIR.
    auto script = MakeScript(9, 9,
                             {{0, 1, 0, Entry(0)},
                              {0, 1, 1, Probe(1, 3, 1, 0, ACT_START_THREAD, 0, 0)},
                              {0, 2, 0, Probe(2, 2)}});
    TEST_SCRIPT s;
    s.Setup(FakeGame, FakeOwner, script.get());
    EXPECT_EQ(s.Frame(), "1e 1r 1l 2e 2r");
    EXPECT_EQ(s.Threads[0].HomeColumn, 1);
    EXPECT_EQ(s.Threads[0].HomeRow, 0);
}

// ---- missing cells ----

TEST(ScriptUpdate, NoCellWritesTheAssertionAndEndsTheTurn)
{
    struct CASE {
        const char* name;
        std::vector<PLACED> cells;
        std::map<int32_t, int32_t> shortSheets;
        std::string frame1, frame2;
    };
    const CASE cases[] = {
        {"jump past the right edge",
         {{0, 0, 0, Probe(1, 5, -1, 0, ACT_SET_POSITION, 9, 0)}, {1, 0, 0, Probe(9, 2)}},
         {},
         "1e 1r 1l 9e 9r",
         "9r"},
        {"jump to a negative row",
         {{0, 0, 0, Probe(1, 5, -1, 0, ACT_SET_POSITION, 0, -3)}, {1, 0, 0, Probe(9, 2)}},
         {},
         "1e 1r 1l 9e 9r",
         "9r"},
        {"sheet shorter than its grid",
         {{0, 0, 0, Entry(0)}, {1, 0, 0, Probe(9, 2)}},
         {{0, 5}},
         "9e 9r",
         "9r"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = MakeScript(9, 9, c.cells, c.shortSheets);
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script.get());
        s.StartThread(1, false);
        DEBUG_CAPTURE capture;
        bool r = true;
        EXPECT_EQ(s.Frame(&r), c.frame1);
        EXPECT_FALSE(r);
        EXPECT_EQ(capture.Text, PLogicLine);
        EXPECT_EQ(s.Threads[0].pLogic, nullptr);
        EXPECT_EQ(s.Threads[0].Active, 1);
        capture.Text.clear();
        EXPECT_EQ(s.Frame(), c.frame2);
        EXPECT_EQ(capture.Text, PLogicLine);
    }
}

// A 64 by 64 script stored with one sheet is padded to sixteen whole grids: a thread sent to a
// padding sheet walks its empty cells exactly as it walks a stored sheet of empty cells, and never
// finds a missing cell.
TEST(ScriptAdvance, PaddingSheetsAreWalkedLikeStoredEmptySheets)
{
    constexpr int32_t SIZE = 64;
    auto make = [](int32_t storedSheets) {
        ZD_BIN node;
        node.WriteInt("SIZEX", SIZE);
        node.WriteInt("SIZEY", SIZE);
        node.WriteInt("SHEETNUM", storedSheets);
        for (int32_t sheet = 0; sheet < storedSheets; sheet++) {
            // Every cell stored as a record, so the reference's cells are each of its own.
            std::vector<uint8_t> bytes(SIZE * SIZE * 96);
            if (sheet == 0) {
                const CELL entry = Entry(15);
                CELL_RECORD r{entry.Group};
                for (auto [i, v] : entry.Params) r.Param[i] = v;
                PutCellRecord(bytes, 5, r);  // column 5, row 0
            }
            ZD_BIN* child = node.CreateChildAt("SHEET", sheet);
            child->WriteInt("LOGICNUM", SIZE * SIZE);
            child->WriteInt("NOTHING", 0);
            child->WriteArray("LOGICARRAY", bytes.data(), static_cast<int32_t>(bytes.size()));
        }
        auto script = std::make_unique<ZD_SCRIPT>();
        script->Read(&node);
        script->Resolve();
        return script;
    };
    struct STATE {
        int32_t Active, Column, Row;
        bool OnACell;
        std::string Printed;
    };
    auto run = [](ZD_SCRIPT* script) {
        TEST_SCRIPT s;
        s.Setup(FakeGame, FakeOwner, script);
        s.Threads[0].Active = 0;  // without entry 0 it would walk sheet 0 and use up every step
        s.StartThread(15, false);
        DEBUG_CAPTURE capture;
        for (int frame = 0; frame < 3; frame++) s.Frame();
        const ZR_SCRIPT::THREAD& t = s.Threads[15];
        return STATE{t.Active, t.Column, t.Row, t.pLogic != nullptr, capture.Text};
    };
    auto padded = make(1);
    auto stored = make(16);
    ASSERT_TRUE(padded->HasEntry(15));
    STATE reference = run(stored.get());
    EXPECT_EQ(reference.Printed, "");
    EXPECT_EQ(reference.Active, 1);
    EXPECT_TRUE(reference.OnACell);
    STATE walked = run(padded.get());
    EXPECT_EQ(walked.Printed, "");
    EXPECT_EQ(walked.Active, reference.Active);
    EXPECT_EQ(walked.Column, reference.Column);
    EXPECT_EQ(walked.Row, reference.Row);
    EXPECT_EQ(walked.OnACell, reference.OnACell);
}

// ---- the command table ----

namespace {

using S = ZR_SCRIPT;

// The handler that a command's own name gives: the cells that only pass the thread on share the
// empty handler, every other command runs its specialisation.
template <ZD_COMMAND C>
constexpr S::HANDLER HandlerNamed()
{
    if constexpr (C == CMD_EMPTY || C == CMD_ENTRY || C == CMD_JUMP_LABEL)
        return &S::CmdNothing;
    else
        return &S::Cmd<C>;
}

// By catalogue row.
template <size_t... I>
constexpr std::array<S::HANDLER, CMD_COUNT> HandlersNamed(std::index_sequence<I...>)
{
    return {HandlerNamed<CommandCatalogue[I].Id>()...};
}

}  // namespace

TEST(ScriptTable, SlotsAndHandlers)
{
    // Each command's slot, from the catalogue, holds the handler of its name; every other slot none.
    constexpr std::array<S::HANDLER, CMD_COUNT> named = HandlersNamed(std::make_index_sequence<CMD_COUNT>());
    std::vector<int32_t> owner(S::GROUPS * S::SLOTS, -1);
    for (int32_t r = 0; r < CMD_COUNT; r++) {
        const ZD_COMMAND_INFO& row = CommandCatalogue[r];
        const int32_t at = CommandTableIndex(row.Group, row.Slot);
        ASSERT_GE(at, 0) << row.Name;
        owner[at] = r;
        EXPECT_TRUE(S::CommandTable[at] == named[static_cast<size_t>(r)]) << row.Name;
    }
    std::vector<S::HANDLER> distinct;
    for (int32_t at = 0; at < S::GROUPS * S::SLOTS; at++) {
        const S::HANDLER h = S::CommandTable[at];
        if (owner[at] < 0) {
            EXPECT_TRUE(h == nullptr) << at;
            continue;
        }
        if (std::find(distinct.begin(), distinct.end(), h) == distinct.end()) distinct.push_back(h);
    }
    // The three cells that only pass the thread on share one handler.
    EXPECT_EQ(distinct.size(), size_t{CMD_COUNT} - 2);

    // The lookup: the command, or the empty handler for a free slot or a cell outside the table.
    ZR_SCRIPT script;
    struct LOOKUP {
        int32_t group, index;
        S::HANDLER handler;
    };
    const ZD_COMMAND_INFO& start = CommandInfo(CMD_START_THREAD);
    const ZD_COMMAND_INFO& clamp = CommandInfo(CMD_CLAMP);
    int32_t freeGroup = -1, freeSlot = -1;
    for (int32_t at = 0; at < S::GROUPS * S::SLOTS && freeGroup < 0; at++)
        if (!S::CommandTable[at]) freeGroup = at / S::SLOTS, freeSlot = at % S::SLOTS;
    ASSERT_GE(freeGroup, 0);
    const LOOKUP lookups[] = {{start.Group, start.Slot, &S::Cmd<CMD_START_THREAD>},
                              {clamp.Group, clamp.Slot, &S::Cmd<CMD_CLAMP>},
                              {freeGroup, freeSlot, &S::CmdNothing},
                              {S::GROUPS - 1, S::SLOTS - 1, &S::CmdNothing},
                              {S::GROUPS, 0, &S::CmdNothing},
                              {-1, 0, &S::CmdNothing},
                              {0, S::SLOTS, &S::CmdNothing},
                              {2, -1, &S::CmdNothing},
                              {INT32_MAX, INT32_MAX, &S::CmdNothing}};
    for (const LOOKUP& l : lookups) {
        ZD_SCRIPT_LOGIC cell;
        cell.Group = l.group;
        cell.Index = l.index;
        EXPECT_TRUE(script.HandlerFor(cell) == l.handler) << l.group << "," << l.index;
    }
    ZR_SCRIPT::THREAD t;
    ZD_SCRIPT_LOGIC cell;
    for (int phase = 0; phase < 3; phase++) {
        t.Phase = phase;
        EXPECT_EQ(script.CmdNothing(t, cell), 3);
    }
}

namespace {

constexpr ZR_COMMAND_ROW FlowPart[] = {{CMD_GOTO, &S::Cmd<CMD_GOTO>}, {CMD_WAIT, &S::Cmd<CMD_WAIT>}};
constexpr ZR_COMMAND_ROW MotionPart[] = {{CMD_MOVE, &S::Cmd<CMD_MOVE>}, {CMD_ORBIT, &S::Cmd<CMD_ORBIT>}};
constexpr ZR_COMMAND_ROW GotoTwice[] = {{CMD_GOTO, &S::Cmd<CMD_GOTO>}, {CMD_MOVE, &S::Cmd<CMD_MOVE>}, {CMD_GOTO, &S::Cmd<CMD_WAIT>}};
constexpr ZR_COMMAND_ROW OrbitAgain[] = {{CMD_CLAMP, &S::Cmd<CMD_CLAMP>}, {CMD_ORBIT, &S::Cmd<CMD_ORBIT>}};
constexpr ZR_COMMAND_ROW PastTheTable[] = {{static_cast<ZD_COMMAND>(S::GROUPS * S::SLOTS), &S::CmdNothing}};
// A slot of the table that holds no command.
constexpr ZR_COMMAND_ROW AFreeSlot[] = {{CommandId(10, 19), &S::CmdNothing}};
constexpr ZR_COMMAND_ROW BeforeTheCatalogue[] = {{static_cast<ZD_COMMAND>(-1), &S::CmdNothing}};
// The entry cell and the jump label share the empty handler without sharing a slot.
constexpr ZR_COMMAND_ROW SharedHandler[] = {{CMD_EMPTY, &S::CmdNothing}, {CMD_ENTRY, &S::CmdNothing},
                                            {CMD_JUMP_LABEL, &S::CmdNothing}};

// A catalogue of two commands, one of each part.
constexpr ZD_COMMAND_INFO GotoAndMove[] = {{CMD_GOTO, 2, 0, "goto", 0, 0, {}, {}, -1}, {CMD_MOVE, 4, 0, "move", 0, 0, {}, {}, -1}};

static_assert(HandlerRowsUnique(CommandCatalogue, FlowPart, MotionPart, SharedHandler));
static_assert(!HandlerRowsUnique(CommandCatalogue, FlowPart, MotionPart, OrbitAgain));

}  // namespace

TEST(ScriptTable, SlotCheckRefusesACommandRegisteredTwice)
{
    struct CASE {
        const char* what;
        bool unique;
        bool expected;
    };
    const CASE cases[] = {
        {"two files, distinct commands", HandlerRowsUnique(CommandCatalogue, FlowPart, MotionPart), true},
        {"one handler on three slots", HandlerRowsUnique(CommandCatalogue, SharedHandler), true},
        {"goto twice in one file", HandlerRowsUnique(CommandCatalogue, GotoTwice), false},
        {"orbit in two files", HandlerRowsUnique(CommandCatalogue, MotionPart, OrbitAgain), false},
        {"a file repeated", HandlerRowsUnique(CommandCatalogue, FlowPart, FlowPart), false},
        {"an id past the table", HandlerRowsUnique(CommandCatalogue, PastTheTable), false},
        {"a free slot of the table", HandlerRowsUnique(CommandCatalogue, AFreeSlot), false},
        {"a negative id", HandlerRowsUnique(CommandCatalogue, BeforeTheCatalogue), false},
        {"a command the catalogue lacks", HandlerRowsUnique(GotoAndMove, FlowPart), false},
    };
    for (const CASE& c : cases) EXPECT_EQ(c.unique, c.expected) << c.what;

    // Every command of the catalogue must have a row, wherever its part lists it.
    const CASE covers[] = {
        {"both parts", HandlerRowsCoverCatalogue(GotoAndMove, FlowPart, MotionPart), true},
        {"the motion part missing", HandlerRowsCoverCatalogue(GotoAndMove, FlowPart), false},
        {"only rows the catalogue lacks", HandlerRowsCoverCatalogue(GotoAndMove, OrbitAgain), false},
        {"the whole catalogue, two parts", HandlerRowsCoverCatalogue(CommandCatalogue, FlowPart, MotionPart), false},
    };
    for (const CASE& c : covers) EXPECT_EQ(c.unique, c.expected) << c.what;

    // A table made from rows holds each handler in its command's slot and none elsewhere.
    constexpr S::TABLE table = BuildHandlerTable(FlowPart, MotionPart);
    const std::map<int32_t, S::HANDLER> placed = {
        {CommandSlotOf(CMD_GOTO), &S::Cmd<CMD_GOTO>},
        {CommandSlotOf(CMD_WAIT), &S::Cmd<CMD_WAIT>},
        {CommandSlotOf(CMD_MOVE), &S::Cmd<CMD_MOVE>},
        {CommandSlotOf(CMD_ORBIT), &S::Cmd<CMD_ORBIT>}};
    for (int32_t at = 0; at < S::GROUPS * S::SLOTS; at++) {
        auto it = placed.find(at);
        EXPECT_TRUE(table[at] == (it == placed.end() ? nullptr : it->second)) << at;
    }
}

TEST(ScriptIndexes, ThreadAndLoopLookupsAreChecked)
{
    ZR_SCRIPT s;
    for (int32_t n : {0, 7, 15}) {
        EXPECT_EQ(s.ThreadAt(n), &s.Threads[n]);
        EXPECT_EQ(ZR_SCRIPT::LoopAt(s.Threads[2], n), &s.Threads[2].Loops[n]);
    }
    for (int32_t n : {-1, 16, 17, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(s.ThreadAt(n), nullptr) << n;
        EXPECT_EQ(ZR_SCRIPT::LoopAt(s.Threads[2], n), nullptr) << n;
    }
}

}  // namespace
