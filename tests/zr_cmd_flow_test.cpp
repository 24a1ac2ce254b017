// Flow, thread and attribute commands and the selection menu, run by the interpreter over sheets
// built in memory, on objects of a game without a stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cell_records.h"
#include "debug_capture.h"
#include "object_attribs.h"
#include "test_world.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_random.h"
#include "zd_script.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_game.h"
#include "zr_joint.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

namespace {

// ---- cells and sheets ----

// A cell as a freshly placed command holds it (the catalogue's defaults), then changed.
struct CELL {
    // Group and Index together pick the command. OutDir 1 leaves the cell to the right, as the
    // loop laid out sideways shows. Every field starts at 0, so a CELL built without Cmd is an
    // all-zero record.
    int32_t Group = 0, Index = 0, OutDir = 0, Wait = 0, Frame = 0;
    int32_t Param[16] = {};

    // Returns the cell itself so that changes chain on the temporary from Cmd; the finished cell
    // is copied into a list before that temporary dies. The index is not checked and must be 0 to
    // 15.
    CELL& P(int i, int32_t v)
    {
        Param[i] = v;
        return *this;
    }
    CELL& Out(int32_t dir)
    {
        OutDir = dir;
        return *this;
    }
    // Sets both wait fields, so W(1) also puts Frame back to 0 instead of leaving an earlier count
    // in place.
    CELL& W(int32_t wait, int32_t frame = 0)
    {
        Wait = wait;
        Frame = frame;
        return *this;
    }
};

// Parameters without a catalogue default stay 0, and so does Frame, which is not taken from the
// catalogue. A test that leaves a parameter out therefore runs with the catalogue's value, not
// necessarily with 0.
CELL Cmd(ZD_COMMAND id)
{
    const ZD_COMMAND_INFO& info = CommandInfo(id);
    CELL c;
    c.Group = info.Group;
    c.Index = info.Slot;
    c.OutDir = info.OutDir;
    c.Wait = info.Wait;
    for (const ZD_COMMAND_DEFAULT& d : info.Defaults) c.Param[d.Param] = d.Value;
    return c;
}

// The entry cell of thread n. The tests place it on the sheet with the same number: Entry(9)
// stands on sheet 9 and Entry(11) on sheet 11.
CELL Entry(int32_t n)
{
    return Cmd(CMD_ENTRY).P(0, n);
}
// Adds 1 to the owner's work slot: a mark that the thread passed here.
CELL Mark(int32_t slot)
{
    return Cmd(CMD_WORK).P(0, 0).P(2, slot).P(3, 1).P(4, ZR_OBJECT::WORK_ADD);
}
// The thread stays here for ever.
CELL Halt()
{
    return Cmd(CMD_WAIT).W(1);
}
// Holds the thread for the rest of this frame only.
CELL NextFrame()
{
    return Cmd(CMD_WAIT).W(2, 1);
}

// Column comes before Row, both counted from 0, so {0, 4, 3, cell} is sheet 0, column 4, row 3.
struct PLACED {
    int32_t Sheet, Column, Row;
    CELL Cell;
};

// A script as the construction tool stores it: literal keys, cells as 96-byte LOGICARRAY records.
std::unique_ptr<ZD_SCRIPT> MakeScript(int32_t sizeX, int32_t sizeY, const std::vector<PLACED>& cells)
{
    ZD_BIN node;
    node.WriteInt("MNGID", 9);
    node.WriteInt("GUID", 40);
    node.WriteInt("SIZEX", sizeX);
    node.WriteInt("SIZEY", sizeY);
    node.WriteInt("SHEETNUM", 16);
    // All 16 sheets are written, including those without a placed cell, to agree with SHEETNUM.
    for (int32_t s = 0; s < 16; s++) {
        ZD_BIN* sheet = node.CreateChildAt("SHEET", s);
        // The vector starts zero-filled, so a position that no test cell takes is stored as an
        // all-zero record.
        std::vector<uint8_t> bytes(static_cast<size_t>(sizeX * sizeY) * 96);
        for (const PLACED& p : cells) {
            if (p.Sheet != s) continue;
            // Records run row by row. On a 9 wide sheet, column 4 of row 3 is record 3 * 9 + 4 =
            // 31. Column must be below sizeX, because the bounds check sees only the finished
            // record number and column 9 would count as column 0 of the next row.
            size_t record = static_cast<size_t>(p.Row * sizeX + p.Column);
            EXPECT_LT(record * CELL_RECORD_BYTES, bytes.size());
            const CELL& c = p.Cell;
            CELL_RECORD r{c.Group, c.Index, c.OutDir, c.Wait, c.Frame};
            std::copy(std::begin(c.Param), std::end(c.Param), std::begin(r.Param));
            PutCellRecord(bytes, record, r);
        }
        sheet->WriteString("NAME", "s");
        sheet->WriteInt("LOGICNUM", sizeX * sizeY);
        sheet->WriteInt("NOTHING", 0);
        sheet->WriteArray("LOGICARRAY", bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    auto script = std::make_unique<ZD_SCRIPT>();
    // Reading comes first, then resolving. Tests that need a resource put its address into a
    // cell's pResources after this function has returned, when resolving is already over.
    script->Read(&node);
    script->Resolve();
    return script;
}

// A column of cells on one sheet, from row 0 down.
std::vector<PLACED> Column(int32_t sheet, int32_t column, const std::vector<CELL>& cells)
{
    std::vector<PLACED> out;
    // The position in the list becomes the row, so a test can read row numbers straight off its
    // cell list: the third cell is row 2.
    for (size_t i = 0; i < cells.size(); i++) out.push_back({sheet, column, static_cast<int32_t>(i), cells[i]});
    return out;
}

std::vector<PLACED> operator+(std::vector<PLACED> a, const std::vector<PLACED>& b)
{
    // The left side is a copy, so it can be extended and returned. A bare braced list cannot be an
    // operand of +, which is why callers spell out std::vector<PLACED>{...} on the right.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the game ----

class FlowTest : public ::testing::Test {
protected:
    ZD_PROJECT Project;
    // Scripts and Defs grow through a whole test and are not emptied by Reset(), so pointers held
    // by game objects stay valid. The unique_ptr elements keep each script and definition at a
    // fixed address while the vectors grow.
    std::vector<std::unique_ptr<ZD_SCRIPT>> Scripts;
    std::vector<std::unique_ptr<ZD_OBJECT>> Defs;
    TEST_WORLD Game;

    void SetUp() override { Reset(); }
    // The game has to go first, while the scripts, definitions and project that its objects point
    // to still exist. Left to the destructors, IdleScript would die before Game, since it is
    // declared after it.
    void TearDown() override { Game.reset(); }

    void Reset()
    {
        // The game works on the fixture's own Project, so a test can seed its generators or fill
        // its stage list after Reset() and the scripts will see it.
        Game.Start({.pProject = &Project});
    }

    // Life defaults to 0, which is enough where the test does not look at life; the percentage
    // test passes its own value.
    ZD_OBJECT* Def(int32_t life = 0)
    {
        Defs.push_back(std::make_unique<ZD_OBJECT>());
        Defs.back()->Param[ZD_OBJECT::PARAM_LIFE] = life;
        return Defs.back().get();
    }
    // An object running a 9 by 9 script of the given cells.
    ZR_OBJECT* Run(const std::vector<PLACED>& cells, ZD_OBJECT* def = nullptr, int32_t sizeX = 9, int32_t sizeY = 9)
    {
        // The new script goes to the end of Scripts, so Scripts.back() is the script of the latest
        // Run and tests use it to patch cells. No frame runs here: fields set on the returned
        // object are in place before the first Frame.
        Scripts.push_back(MakeScript(sizeX, sizeY, cells));
        ZR_OBJECT* o = Game->CreateObject(def ? def : Def(), Scripts.back().get());
        EXPECT_NE(o->pScript, nullptr);
        return o;
    }
    // A plain object with no script.
    ZR_OBJECT* Plain() { return Game->NewObject(); }
    // An object whose script has every thread idle.
    ZR_OBJECT* Idle()
    {
        // One empty script serves the idle objects of a test. It survives Reset(), because the
        // fixture owns it and not the game.
        if (!IdleScript) IdleScript = MakeScript(2, 2, {});
        ZR_OBJECT* o = Game->CreateObject(Def(), IdleScript.get());
        // A new script starts with thread 0 running, which is how the objects from Run begin
        // without a start command. Here every thread is switched off, so that a test decides by
        // hand which one is active.
        for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
        return o;
    }
    // Runs one frame of one object's script and nothing else of the game. The result is true when
    // the update ended the owner's turn, as an erase or a goto without its label does, and false
    // when the threads ran to their waits.
    static bool Frame(ZR_OBJECT* o) { return o->pScript->Update(); }
    static void Frames(ZR_OBJECT* o, int n)
    {
        // The result of Update is dropped here; a test that cares about it calls Frame itself.
        for (int i = 0; i < n; i++) Frame(o);
    }
    // Reads the value only. A slot can hold a value with Used still false, so tests that care
    // about use look at Used directly.
    static int32_t W(const ZR_OBJECT* o, int slot) { return o->Work[slot].Value; }

private:
    std::unique_ptr<ZD_SCRIPT> IdleScript;
};

// ---- loops ----

TEST_F(FlowTest, LoopRunsItsBodyCountTimesAndBadRegistersStop)
{
    // The count is tested at the loop end, after the body, so counts of 0 and below still run the
    // body once. Count 3 runs the body, jumps back twice and then goes on.
    struct {
        const char* Name;
        int32_t Register, Count;
        int32_t Body;   // runs of the body
        bool Through;   // the cell after the loop end is reached
    } cases[] = {
        {"three times", 0, 3, 3, true},
        {"the last register", 15, 4, 4, true},
        {"count 1 once", 2, 1, 1, true},
        {"count 0 once", 2, 0, 1, true},
        {"negative count once", 2, -5, 1, true},
        // The count stops at INT_MIN: wrapping would loop on past the step budget.
        {"lowest count once", 2, INT32_MIN, 1, true},
        {"register 16: the loop end waits for ever", 16, 3, 1, false},
        {"negative register acts as 16 or more", -1, 3, 1, false},
        {"lowest register acts as 16 or more", INT32_MIN, 3, 1, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0,
                                  {Entry(0), Cmd(CMD_LOOP).P(0, c.Register).P(1, c.Count), Mark(0),
                                   Cmd(CMD_LOOP_END).P(0, c.Register), Mark(1), Halt()}));
        EXPECT_FALSE(Frame(o));
        // Three more frames on the final wait prove that nothing is counted again once the thread
        // has settled.
        Frames(o, 3);
        EXPECT_EQ(W(o, 0), c.Body);
        EXPECT_EQ(W(o, 1), c.Through ? 1 : 0);
        const ZR_SCRIPT::THREAD& t = o->pScript->Threads[0];
        // Rows are entry 0, loop 1, mark 2, loop end 3, mark 4, halt 5. A thread that got through
        // rests on 5; one with a bad register rests on the loop end at 3.
        EXPECT_EQ(t.Row, c.Through ? 5 : 3);
        // Phase 1 means that the cell has been entered and is being waited on; 0 means that it has
        // yet to be entered.
        EXPECT_EQ(t.Phase, 1);
    }
}

TEST_F(FlowTest, NestedLoopsAndALoopLaidOutToTheRight)
{
    // Outer twice around (mark 0, inner three times around mark 1): the inner loop cell is entered
    // anew on each outer turn and sets its count again.
    ZR_OBJECT* nested = Run(Column(0, 0,
                                   {Entry(0), Cmd(CMD_LOOP).P(0, 0).P(1, 2), Mark(0), Cmd(CMD_LOOP).P(0, 1).P(1, 3),
                                    Mark(1), Cmd(CMD_LOOP_END).P(0, 1), Cmd(CMD_LOOP_END).P(0, 0), Mark(2), Halt()}));
    // One frame is enough for the whole nest, since no cell before the final halt waits. The inner
    // body runs 2 * 3 = 6 times.
    Frame(nested);
    EXPECT_EQ(W(nested, 0), 2);
    EXPECT_EQ(W(nested, 1), 6);
    EXPECT_EQ(W(nested, 2), 1);

    // A loop leaving to the right returns to the cell on its right.
    ZR_OBJECT* across =
        Run({{0, 0, 0, Entry(0)},
             {0, 0, 1, Cmd(CMD_LOOP).P(0, 4).P(1, 3).Out(1)},
             {0, 1, 1, Mark(0).Out(1)},
             {0, 2, 1, Cmd(CMD_LOOP_END).P(0, 4).Out(1)},
             {0, 3, 1, Halt()}});
    // The three passes along row 1 also fit in one frame and end on the halt in column 3.
    Frame(across);
    EXPECT_EQ(W(across, 0), 3);
    EXPECT_EQ(across->pScript->Threads[0].Column, 3);

    // A loop on the last row returns below the grid: the loop end (met first with count 0, and
    // again from the entry) jumps there and leaves the thread without a cell.
    ZR_OBJECT* below =
        Run({{0, 0, 0, Entry(0)}, {0, 0, 1, Cmd(CMD_LOOP_END).P(0, 0)}, {0, 0, 8, Cmd(CMD_LOOP).P(0, 0).P(1, 2)}});
    // Must exist before the frame runs, since it collects the assertion text that the frame
    // prints.
    DEBUG_CAPTURE capture;
    Frame(below);
    // The grid has rows 0 to 8, so row 9 is one past the last.
    EXPECT_EQ(below->pScript->Threads[0].Row, 9);
    // The whole text is compared, with its path and number, so any change to the message fails
    // here.
    EXPECT_EQ(capture.Text, "\n..\\LIB\\src\\zr_script(160): ASSERT( pLogic )\n");
}

// ---- branches ----

// Row 1 holds the test; false goes down to mark 2, true one column right to mark 1.
std::vector<PLACED> Branch(const CELL& test)
{
    // Mark 2 is on row 2 of column 0 and mark 1 on row 1 of column 1, each followed by a halt, so
    // a path is counted once however many frames follow. Slots 1 and 2 are taken by these marks;
    // tests that use work slots of their own keep to others, such as 3, 5 and 9.
    return Column(0, 0, {Entry(0), test, Mark(2), Halt()}) + std::vector<PLACED>{{0, 1, 1, Mark(1)}, {0, 1, 2, Halt()}};
}

// STAYS means that neither path was taken and the thread still waits on the test cell.
enum OUTCOME { FALSE_PATH, TRUE_PATH, STAYS };

void ExpectOutcome(const ZR_OBJECT* o, OUTCOME want)
{
    // Both slots are compared with exact counts, so running both paths, or one path twice, fails
    // as well as taking the wrong one.
    EXPECT_EQ(o->Work[1].Value, want == TRUE_PATH ? 1 : 0) << "true path";
    EXPECT_EQ(o->Work[2].Value, want == FALSE_PATH ? 1 : 0) << "false path";
    if (want == STAYS) {
        // Neither mark alone would also fit a thread that went astray, so the position and the
        // entered phase are checked too.
        EXPECT_EQ(o->pScript->Threads[0].Row, 1);
        EXPECT_EQ(o->pScript->Threads[0].Phase, 1);
    }
}

TEST_F(FlowTest, IfPlacementParameterTestsAOrB)
{
    // Operators are 0 equal, 1 not equal, 2 greater and 3 less, with the placement parameter on
    // the left. Which 0 reads A, here 5, and Which 1 reads B, here -3: {2, 0, 4} asks 5 > 4 and
    // takes the true path, {3, 1, 0} asks -3 < 0 and does too.
    struct {
        int32_t Op, Which, Value;
        OUTCOME Want;
    } cases[] = {
        {0, 0, 5, TRUE_PATH},  {0, 0, 6, FALSE_PATH}, {1, 0, 6, TRUE_PATH},  {1, 0, 5, FALSE_PATH},
        {2, 0, 4, TRUE_PATH},  {2, 0, 5, FALSE_PATH}, {3, 0, 6, TRUE_PATH},  {3, 0, 5, FALSE_PATH},
        {3, 1, 0, TRUE_PATH},  {0, 1, -3, TRUE_PATH}, {0, 1, 5, FALSE_PATH},
        // Another parameter reads 0; another operator is false.
        {0, 2, 0, TRUE_PATH},  {0, -1, 0, TRUE_PATH}, {4, 0, 5, FALSE_PATH}, {-1, 0, 5, FALSE_PATH},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.Op << " which " << c.Which << " value " << c.Value);
        Reset();
        Scripts.push_back(MakeScript(9, 9, Branch(Cmd(CMD_IF_PLACE_PARAM).P(0, c.Op).P(1, c.Which).P(2, c.Value))));
        // Placement parameters arrive before the first frame, as an appear event gives them.
        ZR_OBJECT* o = Game->CreateObject(Def(), Scripts.back().get());
        o->PlaceA = 5;
        o->PlaceB = -3;
        // The branch is decided in the first frame; the second shows that the result stays as it
        // is.
        Frames(o, 2);
        ExpectOutcome(o, c.Want);
    }
}

TEST_F(FlowTest, IfWorkTestsASlotAndCanWaitForUse)
{
    // The operators are those of the placement test, with the slot's value on the left: slot 3
    // holds 7, so "greater" asks 7 > 6. WaitForUse holds the thread on the cell until some slot is
    // marked used; without it an unused slot is compared like any other.
    struct {
        const char* Name;
        int32_t WaitForUse, Op, Slot, Value;
        bool AnyUsed;
        OUTCOME Want;
    } cases[] = {
        {"equal", 0, 0, 3, 7, true, TRUE_PATH},
        {"not equal", 0, 1, 3, 7, true, FALSE_PATH},
        {"greater", 0, 2, 3, 6, true, TRUE_PATH},
        {"less", 0, 3, 3, 7, true, FALSE_PATH},
        {"unknown operator", 0, 9, 3, 7, true, FALSE_PATH},
        {"an unused slot still reads", 0, 0, 3, 7, false, TRUE_PATH},
        {"slot 16 reads 0", 0, 0, 16, 0, true, TRUE_PATH},
        {"negative slot reads 0", 0, 1, -1, 0, true, FALSE_PATH},
        {"waits while no slot is used", 1, 0, 3, 7, false, STAYS},
        {"goes on once a slot is used", 1, 0, 3, 7, true, TRUE_PATH},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Scripts.push_back(MakeScript(
            9, 9, Branch(Cmd(CMD_IF_WORK).P(0, c.WaitForUse).P(1, c.Op).P(2, c.Slot).P(3, c.Value))));
        ZR_OBJECT* o = Game->CreateObject(Def(), Scripts.back().get());
        // Only the value is written, not Used, so the wait cases depend on slot 9 alone.
        o->Work[3].Value = 7;
        // Slot 9 stands for any slot: the wait asks for use of any of the sixteen.
        o->Work[9].Used = c.AnyUsed;
        Frames(o, 3);
        ExpectOutcome(o, c.Want);
    }

    // Another object's work command ends the wait.
    Reset();
    ZR_OBJECT* waiter = Run(Branch(Cmd(CMD_IF_WORK).P(0, 1).P(1, 0).P(2, 5).P(3, 4)));
    Frames(waiter, 2);
    ExpectOutcome(waiter, STAYS);
    ZR_OBJECT* other = Run(Column(0, 0, {Entry(0), Cmd(CMD_WORK).P(0, 2).P(1, 0).P(2, 5).P(3, 4), Halt()}));
    // Target 2 with child slot 0 addresses the object whose serial is stored here, which makes the
    // waiter the receiver of the other object's work command.
    other->ChildSerials[0] = waiter->Serial();
    // The order matters: the other object writes 4 into the waiter's slot 5 first, so the waiter
    // finds a used slot and the right value in its own frame straight after.
    Frame(other);
    Frame(waiter);
    ExpectOutcome(waiter, TRUE_PATH);
}

TEST_F(FlowTest, IfLifeTakesThePercentageOfTheDefinitionsLife)
{
    // The test is true when life * 100 / full, cut toward zero, is at most Percent. Life 100 of
    // 200 gives 50, true at 50 and false at 49. Life -2 of 3 gives -66, which is above -67;
    // rounding down would give -67 and turn that case true.
    struct {
        const char* Name;
        int32_t Full, Life, Percent, Hold;
        OUTCOME Want;
    } cases[] = {
        {"half at 50", 200, 100, 50, 0, TRUE_PATH},
        {"half above 49", 200, 100, 49, 0, FALSE_PATH},
        {"full life at 100", 200, 200, 100, 0, TRUE_PATH},
        {"truncated toward zero", 3, 2, 66, 0, TRUE_PATH},   // 200 / 3 = 66
        {"truncated, not rounded", 3, 2, 65, 0, FALSE_PATH},
        {"negative truncated toward zero", 3, -2, -67, 0, FALSE_PATH},
        {"life 0 at 0", 200, 0, 0, 0, TRUE_PATH},
        {"hold waits", 200, 100, 49, 1, STAYS},
        // A definition of life 0 makes every life 0 per cent.
        {"definition life 0", 0, 500, 0, 0, TRUE_PATH},
        {"definition life 0 below 0", 0, 500, -1, 0, FALSE_PATH},
        // life * 100 in 64 bits: in 32 it would wrap to -100, below every percentage.
        {"no overflow", 1, INT32_MAX, INT32_MAX, 0, FALSE_PATH},
        {"no overflow at the bottom", -1, INT32_MIN, INT32_MAX, 0, FALSE_PATH},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        Scripts.push_back(MakeScript(9, 9, Branch(Cmd(CMD_IF_LIFE).P(0, c.Percent).P(1, c.Hold))));
        ZR_OBJECT* o = Game->CreateObject(Def(c.Full), Scripts.back().get());
        // Set after creation, so that the current life can differ from the definition's full life.
        o->Life = c.Life;
        Frames(o, 2);
        ExpectOutcome(o, c.Want);
    }
}

// The test on row 1, evaluated once in every frame: each frame ends on a one-frame wait, and the
// thread walks off the bottom back to its entry. Mark 1 counts true frames, mark 2 false ones.
std::vector<PLACED> EveryFrame(const CELL& test)
{
    // Whichever path is taken, its mark is followed by a one-frame wait, so marks 1 and 2 together
    // count the frames. After the wait the thread passes the empty rows below and wraps to the
    // entry.
    return Column(0, 0, {Entry(0), test, Mark(2), NextFrame()}) +
           std::vector<PLACED>{{0, 1, 1, Mark(1)}, {0, 1, 2, NextFrame()}};
}

TEST_F(FlowTest, IfButtonReadsTheRecordedWordHeldOrNewlyPressed)
{
    // Words as the platform reads them, frame by frame; they reach the scripts through the recorder.
    const std::vector<uint32_t> words = {0, 1, 1, 0, 1, 3, 2, 0x80, 0x100};
    // Held 1 looks at the current word, Held 0 asks for a bit that was off in the frame before.
    // Button 1 is on in words 1, 2, 4 and 5 counted from 0, which gives FTTFTTFFF held, but only
    // words 1 and 4 are new presses, giving FTFFTFFFF.
    struct {
        const char* Name;
        int32_t Held, Button;
        std::string Want;  // one letter per frame: T branch, F go on
    } cases[] = {
        {"button 1 held", 1, 1, "FTTFTTFFF"},
        {"button 1 newly pressed", 0, 1, "FTFFTFFFF"},
        {"button 2 held", 1, 2, "FFFFFTTFF"},
        {"button 2 newly pressed", 0, 2, "FFFFFTFFF"},
        {"button 8 held", 1, 8, "FFFFFFFTF"},
        {"button 0 never", 1, 0, "FFFFFFFFF"},
        {"button 9 never", 1, 9, "FFFFFFFFF"},
        {"negative button never", 1, -1, "FFFFFFFFF"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ZR_OBJECT* o = Run(EveryFrame(Cmd(CMD_IF_BUTTON).P(0, c.Held).P(2, c.Button)));
        std::string got;
        for (uint32_t w : words) {
            // The word has to be set before ReadInput, and ReadInput has to run before the
            // script's frame, or the script would test the word of the previous frame.
            System.Input[0].Held = w;
            Game->ReadInput();
            // The marks only grow, so comparing with the count before the frame tells whether this
            // frame took the true path.
            int32_t before = W(o, 1);
            Frame(o);
            got += W(o, 1) > before ? 'T' : 'F';
            EXPECT_EQ(W(o, 1) + W(o, 2), static_cast<int32_t>(got.size())) << "one test a frame";
        }
        EXPECT_EQ(got, c.Want);
    }

    // With hold set the thread waits on the cell until the button comes.
    Reset();
    // P1 is the hold flag and P2 asks for button 3, bit value 4. The words 0, 1 and 2 do not
    // contain it, so the thread must still be on the cell after three frames.
    ZR_OBJECT* o = Run(Branch(Cmd(CMD_IF_BUTTON).P(0, 0).P(1, 1).P(2, 3)));
    for (uint32_t w : {0u, 1u, 2u}) {
        System.Input[0].Held = w;
        Game->ReadInput();
        Frame(o);
    }
    ExpectOutcome(o, STAYS);
    System.Input[0].Held = 4;
    Game->ReadInput();
    Frame(o);
    ExpectOutcome(o, TRUE_PATH);
}

TEST_F(FlowTest, IfRandomDrawsOnceFromGeneratorZeroEachTime)
{
    // At 50 and 7 the outcome depends on the draw. 0 and -5 give no true result, since the draw is
    // at least 0, and 100 gives only true ones, since it is at most 99.
    for (int32_t percent : {50, 0, 100, 7, -5}) {
        SCOPED_TRACE(percent);
        Reset();
        Project.Random[0].Seed(1234u + static_cast<uint32_t>(percent));
        // A copy taken straight after seeding yields the same sequence as the generator, so the
        // test can predict each draw without disturbing it.
        ZD_RANDOM mirror = Project.Random[0];
        Project.Random[1].Seed(99u);
        ZD_RANDOM otherMirror = Project.Random[1];
        ZR_OBJECT* o = Run(EveryFrame(Cmd(CMD_IF_RANDOM).P(0, percent)));
        std::string want, got;
        for (int f = 0; f < 40; f++) {
            // The remainder is 0 to 99 and unsigned. Widening it to a signed 64-bit value keeps
            // the comparison with -5 signed; compared as unsigned, -5 would become a huge number
            // and each draw would pass.
            want += static_cast<int64_t>(mirror.Next() % 100u) < percent ? 'T' : 'F';
            int32_t before = W(o, 1);
            Frame(o);
            got += W(o, 1) > before ? 'T' : 'F';
        }
        EXPECT_EQ(got, want);
        // One further draw from both shows that they stand at the same place: a test that drew
        // twice, or not at all, would have shifted the game's generator against the copy.
        EXPECT_EQ(Project.Random[0].Next(), mirror.Next()) << "one draw per test";
        EXPECT_EQ(Project.Random[1].Next(), otherMirror.Next()) << "only generator 0 draws";
    }
}

// ---- goto and wait ----

TEST_F(FlowTest, GotoFindsItsLabelOnItsOwnSheetOnly)
{
    // The goto asks for key 7. The label search passes over row 0 and column 0 and does not leave
    // the thread's own sheet, so the same label is found at column 4, row 3 and missed at the
    // other positions.
    struct {
        const char* Name;
        std::vector<PLACED> Labels;
        bool Found;
    } cases[] = {
        {"label on the sheet", {{0, 4, 3, Cmd(CMD_JUMP_LABEL).P(0, 7)}}, true},
        {"another key", {{0, 4, 3, Cmd(CMD_JUMP_LABEL).P(0, 8)}}, false},
        {"label in column 0", {{0, 0, 6, Cmd(CMD_JUMP_LABEL).P(0, 7)}}, false},
        {"label in row 0", {{0, 4, 0, Cmd(CMD_JUMP_LABEL).P(0, 7)}}, false},
        {"label on another sheet", {{1, 4, 3, Cmd(CMD_JUMP_LABEL).P(0, 7)}}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Mark(0), Cmd(CMD_GOTO).P(0, 7)}) + c.Labels +
                           std::vector<PLACED>{{0, 4, 4, Mark(1)}, {0, 4, 5, Halt()}});
        for (int f = 0; f < 3; f++) {
            // Kept: without its label the goto ends the owner's update on every frame.
            EXPECT_EQ(Frame(o), !c.Found) << "frame " << f;
        }
        EXPECT_EQ(W(o, 0), 1) << "the thread stays on the goto";
        EXPECT_EQ(W(o, 1), c.Found ? 1 : 0);
        // Row 5 is the halt below the label's mark in column 4; row 2 is the goto itself.
        EXPECT_EQ(o->pScript->Threads[0].Row, c.Found ? 5 : 2);
    }
}

TEST_F(FlowTest, WaitHoldsByItsWaitMode)
{
    // Wait 0 goes on at once whatever Frame says. Wait 2 holds for Frame frames: with 3 the thread
    // is held in frames 0, 1 and 2 and goes on in frame 3, while 0 or less does not hold. The
    // other modes tried, 1, 3 and -1, hold for good.
    struct {
        int32_t Wait, Frame;
        int32_t GoesOnIn;  // the frame in which the next cell runs; -1 never
    } cases[] = {{0, 5, 0}, {1, 0, -1}, {2, 0, 0}, {2, 3, 3}, {2, -4, 0}, {3, 0, -1}, {-1, 0, -1}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wait " << c.Wait << " frame " << c.Frame);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_WAIT).W(c.Wait, c.Frame), Mark(0), Halt()}));
        int32_t wentOn = -1;
        for (int f = 0; f < 6; f++) {
            Frame(o);
            // Takes the first frame in which the mark appears; wentOn is -1 until then and keeps
            // its value afterwards.
            if (wentOn < 0 && W(o, 0) > 0) wentOn = f;
        }
        EXPECT_EQ(wentOn, c.GoesOnIn);
    }
}

// ---- threads ----

TEST_F(FlowTest, StartThreadRunsAHigherThreadAtOnceAndALowerOneNextFrame)
{
    // Threads take their turns in rising order within a frame. Thread 0 starts 9, whose turn is
    // still to come, so it runs at once. Thread 9 starts 4, whose turn has passed, so 4 is active
    // but does not run until the next frame.
    ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_START_THREAD).P(0, 9), Halt()}) +
                       Column(9, 0, {Entry(9), Mark(9), Cmd(CMD_START_THREAD).P(0, 4), Halt()}) +
                       Column(4, 0, {Entry(4), Mark(4), Halt()}));
    Frame(o);
    EXPECT_EQ(W(o, 9), 1);
    EXPECT_EQ(W(o, 4), 0);
    EXPECT_EQ(o->pScript->Threads[4].Active, 1);
    Frame(o);
    EXPECT_EQ(W(o, 4), 1);
    EXPECT_EQ(W(o, 9), 1);

    // Threads outside 0 to 15 are none.
    Reset();
    // The out-of-range starts and stops must neither hold the thread nor disturb a real one: the
    // mark after them is reached and threads 1 to 15 remain inactive.
    ZR_OBJECT* bad = Run(Column(0, 0, {Entry(0), Cmd(CMD_START_THREAD).P(0, 16), Cmd(CMD_START_THREAD).P(0, -1),
                                       Cmd(CMD_STOP_THREAD).P(0, 16), Cmd(CMD_STOP_THREAD).P(0, -1), Mark(0), Halt()}));
    Frame(bad);
    EXPECT_EQ(W(bad, 0), 1);
    for (int i = 1; i < 16; i++) EXPECT_EQ(bad->pScript->Threads[i].Active, 0) << i;
}

TEST_F(FlowTest, AThreadThatStopsItselfResumesOnTheNextCell)
{
    // Thread 0 starts thread 1, marks, stops itself; thread 1 starts it again two frames later,
    // resuming (P1 0) or from its entry (P1 1).
    struct {
        int32_t FromEntry;
        int32_t Mark0, Mark1;  // after frame 3
    } cases[] = {{0, 1, 1}, {1, 2, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.FromEntry);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0,
                                  {Entry(0), Cmd(CMD_START_THREAD).P(0, 1), Mark(0), Cmd(CMD_STOP_THREAD).P(0, 0),
                                   Mark(1), Halt()}) +
                           Column(1, 0,
                                  {Entry(1), Cmd(CMD_WAIT).W(2, 2), Cmd(CMD_START_THREAD).P(0, 0).P(1, c.FromEntry),
                                   Halt()}));
        Frame(o);
        // A reference, so the later checks read the thread's current state without fetching it
        // again.
        const ZR_SCRIPT::THREAD& t0 = o->pScript->Threads[0];
        EXPECT_EQ(t0.Active, 0);
        EXPECT_EQ(t0.Row, 4) << "inactive on the next cell";
        EXPECT_EQ(W(o, 0), 1);
        Frames(o, 2);
        EXPECT_EQ(W(o, 1), 0) << "a stopped thread does not run";
        EXPECT_EQ(t0.Active, 1) << "started by a higher thread in frame 2";
        Frame(o);
        EXPECT_EQ(W(o, 0), c.Mark0);
        EXPECT_EQ(W(o, 1), c.Mark1);
    }
}

TEST_F(FlowTest, StopThreadStopsAnotherThreadBeforeItsTurn)
{
    // Thread 2 counts once in frame 0. In frame 1 thread 0 has the earlier turn and stops it
    // before it can count, so the total stays 1. Stopping thread 3, or a number outside 0 to 15,
    // leaves it counting to 3.
    struct {
        int32_t Stop;
        int32_t Counted;  // thread 2's frames after three frames
    } cases[] = {{2, 1}, {3, 3}, {16, 3}, {-1, 3}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.Stop);
        Reset();
        // Thread 2 marks once a frame.
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_START_THREAD).P(0, 2), NextFrame(),
                                         Cmd(CMD_STOP_THREAD).P(0, c.Stop), Halt()}) +
                           Column(2, 0, {Entry(2), Mark(2).W(2, 1)}));
        Frames(o, 3);
        EXPECT_EQ(W(o, 2), c.Counted);
    }
}

// ---- the owner's attributes, work slots, layer and item ----

TEST_F(FlowTest, SetAttributeSetsAndClearsBits)
{
    // P0 is the bit number and P1 sets the bit when it is not 0, so 5 works like 1.
    ZR_OBJECT* o = Run(Column(0, 0,
                              {Entry(0), Cmd(CMD_SET_ATTRIB).P(0, 3).P(1, 1), Cmd(CMD_SET_ATTRIB).P(0, 27).P(1, 5),
                               Cmd(CMD_SET_ATTRIB).P(0, 1).P(1, 0), Cmd(CMD_SET_ATTRIB).P(0, 14).P(1, 1), Halt()}));
    // Bit 1 is on beforehand so that the cell with P1 0 has something to clear. The later
    // comparison of the whole attribute word also catches any other bit being touched.
    SetAttribs(*o, 1u << 1);
    Frame(o);
    EXPECT_EQ(o->Attrib(), (1u << 3) | (1u << 27) | (1u << 14));
    EXPECT_EQ(Game->pFocus, o) << "bit 14 makes the focus object";
}

TEST_F(FlowTest, WorkReachesEachTarget)
{
    // These values index the object table and the Reached lists; COUNT gives the table's size.
    // OTHER is linked to nothing and shows that a command does not spread further.
    enum { OWNER, PARENT, CHILD0, CHILD3, CHILD15, JOINT, OTHER, COUNT };
    struct {
        const char* Name;
        int32_t Target, Child;
        std::vector<int> Reached;
    } cases[] = {
        {"the owner", 0, 0, {OWNER}},
        {"the parent", 1, 0, {PARENT}},
        {"child slot 3", 2, 3, {CHILD3}},
        {"child slot 15", 2, 15, {CHILD15}},
        {"an empty child slot", 2, 1, {}},
        {"a child that has gone", 2, 2, {}},
        {"every child", 2, 16, {CHILD0, CHILD3, CHILD15}},
        {"child slot 17 is none", 2, 17, {}},
        {"negative child slot is none", 2, -1, {}},
        {"the joint chain", 3, 0, {JOINT}},
        {"another target", 4, 0, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ZR_OBJECT* all[COUNT] = {};
        all[PARENT] = Plain();
        all[CHILD0] = Plain();
        all[CHILD3] = Plain();
        all[CHILD15] = Plain();
        all[JOINT] = Plain();
        all[OTHER] = Plain();
        // The cell adds 5 to slot 6. The slot starts at 2, so an object that was reached shows 7
        // and the others still show 2.
        CELL work = Cmd(CMD_WORK).P(0, c.Target).P(1, c.Child).P(2, 6).P(3, 5).P(4, ZR_OBJECT::WORK_ADD);
        all[OWNER] = Run(Column(0, 0, {Entry(0), work, Halt()}));
        ZR_OBJECT* owner = all[OWNER];
        Game->SetParent(owner, all[PARENT]->Serial());
        owner->ChildSerials[0] = all[CHILD0]->Serial();
        owner->ChildSerials[2] = 9999;  // gone
        owner->ChildSerials[3] = all[CHILD3]->Serial();
        owner->ChildSerials[15] = all[CHILD15]->Serial();
        owner->pChain = new ZR_JOINTCHAIN;
        // Serials 0 and 8888 belong to no object here. They stand before and after the real one,
        // so the walk along the chain must pass over a joint with nobody on it.
        for (int32_t serial : {0, all[JOINT]->Serial(), 8888}) {
            ZR_OBJECT_JOINT* joint = new ZR_OBJECT_JOINT;
            joint->ChildSerial = serial;
            owner->pChain->Joints.Add(joint);
        }
        // Written without setting Used, so that Used afterwards tells whether the command reached
        // the object, separately from the value.
        for (ZR_OBJECT* x : all) x->Work[6].Value = 2;
        Frame(owner);
        for (int i = 0; i < COUNT; i++) {
            bool reached = std::find(c.Reached.begin(), c.Reached.end(), i) != c.Reached.end();
            EXPECT_EQ(all[i]->Work[6].Value, reached ? 7 : 2) << "object " << i;
            EXPECT_EQ(all[i]->Work[6].Used, reached) << "object " << i;
        }
    }
}

TEST_F(FlowTest, WorkOperationsAndSlots)
{
    // Operations are 0 set, 1 add, 2 subtract, 3 multiply and 4 divide. The slot starts at 7, so 7
    // / 2 gives 3 and 7 / -2 gives -3, both cut toward zero. Operation 7 leaves the value but
    // still marks the slot used. INT32_MAX + 7 wraps round to INT32_MIN + 6.
    struct {
        int32_t Slot, Value, Operation;
        int32_t After;
        bool Used;
    } cases[] = {
        {4, 3, 0, 3, true},          {4, 3, 1, 10, true},   {4, 3, 2, 4, true},
        {4, 3, 3, 21, true},         {4, 2, 4, 3, true},    {4, -2, 4, -3, true},
        {4, 3, 7, 7, true},          {4, INT32_MAX, 1, INT32_MIN + 6, true},
        {16, 3, 0, 7, false},        {-1, 3, 0, 7, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.Slot << " value " << c.Value << " op " << c.Operation);
        Reset();
        ZR_OBJECT* o = Run(
            Column(0, 0, {Entry(0), Cmd(CMD_WORK).P(0, 0).P(2, c.Slot).P(3, c.Value).P(4, c.Operation), Halt()}));
        o->Work[4].Value = 7;
        Frame(o);
        EXPECT_EQ(o->Work[4].Value, c.After);
        EXPECT_EQ(o->Work[4].Used, c.Used);
    }
}

TEST_F(FlowTest, StopWorkClearsOneSlotOrAllKeepingValuesOnRequest)
{
    // A non-zero All ignores the slot number, so even 99 clears the lot. Keep saves the values
    // only; Used goes off either way. A single slot outside 0 to 15 clears nothing.
    struct {
        int32_t All, Slot, Keep;
        std::vector<int> Cleared;
    } cases[] = {
        {0, 5, 0, {5}}, {0, 5, 1, {5}}, {1, 5, 0, {0, 5, 15}}, {1, 99, 1, {0, 5, 15}}, {0, 16, 0, {}}, {0, -1, 0, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "all " << c.All << " slot " << c.Slot << " keep " << c.Keep);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_STOP_WORK).P(0, c.All).P(1, c.Slot).P(2, c.Keep), Halt()}));
        // The values 10, 15 and 25 differ from each other and from 0, so a cleared value and a
        // mixed-up slot would both show.
        for (int s : {0, 5, 15}) o->Work[s] = {true, 10 + s};
        Frame(o);
        for (int s : {0, 5, 15}) {
            bool cleared = std::find(c.Cleared.begin(), c.Cleared.end(), s) != c.Cleared.end();
            EXPECT_EQ(o->Work[s].Used, !cleared) << s;
            EXPECT_EQ(o->Work[s].Value, cleared && !c.Keep ? 0 : 10 + s) << s;
        }
    }
}

TEST_F(FlowTest, SetLayerAndSetItem)
{
    // A layer above 0 becomes the priority as it is, while 0 and -2 end up as 3. The offset is
    // taken over unchanged, negative ones included.
    struct {
        int32_t Layer, Offset;
        int32_t PriorityId;
    } cases[] = {{5, 20, 5}, {0, -30, 3}, {-2, 7, 3}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.Layer);
        Reset();
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_SET_LAYER).P(0, c.Layer).P(1, c.Offset), Halt()}));
        Frame(o);
        EXPECT_EQ(o->PriorityId, c.PriorityId);
        EXPECT_EQ(o->DepthOffset, c.Offset);
    }

    ZD_OBJECT* item = Def();
    ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_SET_ITEM).P(0, 77), Halt(), Cmd(CMD_SET_ITEM), Halt()}));
    // GetCell takes sheet, column and row, so this is the item cell on row 1. The item is taken
    // from the cell's resource slot 1, filled by hand because MakeScript has no object to resolve
    // 77 to.
    Scripts.back()->GetCell(0, 0, 1)->pResources[1] = item;
    Frame(o);
    EXPECT_EQ(o->pItemDef, item);
    // An unresolved definition clears it.
    o->pScript->Threads[0].Row = 3;
    o->pScript->Threads[0].Phase = 0;
    Frame(o);
    EXPECT_EQ(o->pItemDef, nullptr);
}

// ---- erase, destroy and the next stage ----

TEST_F(FlowTest, EraseQueuesTheOwnerOnceAndEndsItsUpdate)
{
    ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_ERASE), Mark(0), Halt()}));
    // True ends the owner's update at the erase cell, which is why the mark below it is not
    // reached.
    EXPECT_TRUE(Frame(o));
    EXPECT_TRUE(o->DeleteQueued);
    ASSERT_EQ(Game->DeleteQueue().Count, 1);
    EXPECT_EQ(Game->DeleteQueue()[0], o);
    EXPECT_TRUE(Frame(o)) << "entered again while the owner still exists";
    EXPECT_EQ(Game->DeleteQueue().Count, 1);
    EXPECT_EQ(W(o, 0), 0);
}

TEST_F(FlowTest, DestroyActsOnEveryRunCall)
{
    // The action comes each time the cell is run, before its wait is judged. Wait 2 for two frames
    // acts in frames 0 and 1 and again in frame 2 when it lets go, 3 times in all. Wait 1 holds as
    // well but acts once.
    struct {
        const char* Name;
        int32_t P0, Wait, Frame;
        int32_t Acts;  // in three frames
    } cases[] = {
        {"wait 0", 0, 0, 0, 1},
        {"wait 1", 0, 1, 0, 1},
        // Kept: destroy acts again on each frame it waits.
        {"wait 2 for two frames", 0, 2, 2, 3},
        {"wait 2 for one frame", 0, 2, 1, 2},
        {"a wait that holds for ever", 0, 6, 0, 3},
        {"P0 not 0 does nothing", 1, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ZD_OBJECT* deathDef = Def();
        // Thread 11 is not started by any cell here: destroying the owner starts it. Its mark
        // therefore counts the acts.
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_DESTROY).P(0, c.P0).W(c.Wait, c.Frame), Halt()}) +
                           Column(11, 0, {Entry(11), Mark(11), Halt()}));
        SetAttribs(*o, (1u << ZR_OBJECT::ATTR_DEFENCE) | (1u << ZR_OBJECT::ATTR_ATTACK));
        o->pDeathObject = deathDef;
        // World and Local are given different values, so the checks below show that the death
        // object appears at the owner's world position.
        o->World.X = 30.0f;
        o->World.Y = -40.5f;
        o->Local.X = 1.0f;
        Frames(o, 3);
        EXPECT_EQ(W(o, 11), c.Acts) << "thread 11 from its entry each time";
        std::vector<ZR_OBJECT*> deaths;
        // The live list can contain null entries, so the pointer is checked before its definition
        // is read.
        for (ZR_OBJECT* x : Game->LiveObjects())
            if (x && x->pDef == deathDef) deaths.push_back(x);
        // The loop below checks every death object found, so a wrong count stops the test before
        // it.
        ASSERT_EQ(static_cast<int32_t>(deaths.size()), c.Acts);
        for (ZR_OBJECT* d : deaths) {
            EXPECT_EQ(d->Local.X, 30.0f);
            EXPECT_EQ(d->Local.Y, -40.5f);
            EXPECT_EQ(d->World.X, 30.0f);
            EXPECT_EQ(d->World.Y, -40.5f);
            EXPECT_EQ(d->pScript, nullptr) << "no script given";
        }
        bool acted = c.Acts > 0;
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_DEFENCE), !acted);
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_DYING), acted);
        EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_ATTACK));
        EXPECT_FALSE(o->DeleteQueued) << "destroy does not delete";
    }

    // A ship without a player, and an owner without a death object, are destroyed all the same.
    Reset();
    ZR_OBJECT* ship = Run(Column(0, 0, {Entry(0), Cmd(CMD_DESTROY), Halt()}));
    SetAttribs(*ship, (1u << ZR_OBJECT::ATTR_SHIP) | (1u << ZR_OBJECT::ATTR_DEFENCE));
    // Counted before the frame, so that an extra object created without a death definition would
    // show as a difference.
    int32_t before = Game->LiveObjects().Count;
    Frame(ship);
    EXPECT_EQ(Game->LiveObjects().Count, before);
    EXPECT_FALSE(ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE));
    EXPECT_TRUE(ship->HasAttrib(ZR_OBJECT::ATTR_DYING));

    // A real player's ship is lost: a life goes and the ship is invincible for DEADMUTEK frames.
    Reset();
    ZD_PLAYER shipDef;
    shipDef.DeadMutek = 77;
    ZR_OBJECT* owned = Run(Column(0, 0, {Entry(0), Cmd(CMD_DESTROY), Halt()}));
    SetAttribs(*owned, (1u << ZR_OBJECT::ATTR_SHIP) | (1u << ZR_OBJECT::ATTR_DEFENCE));
    auto* player = new ZR_PLAYER;
    player->pGame = Game.get();
    // The player points to a definition on this function's stack. That is why the game is reset at
    // the end of the test, while shipDef still exists.
    player->pDef = &shipDef;
    player->pShip = owned;
    player->Lives = 2;
    Game->Players.Add(player);
    Frame(owned);
    EXPECT_EQ(player->Lives, 1);
    EXPECT_EQ(owned->InvincibleCount(), 77);
    EXPECT_FALSE(owned->HasAttrib(ZR_OBJECT::ATTR_DEFENCE));
    Game.reset();
}

TEST_F(FlowTest, NextStageTakesTheLastPlaceOfTheStageAndCanEndTheStage)
{
    // The list places are 0 for a, 1 for b, 2 for a again, 3 for c and 4 for an entry without a
    // stage. A null stage in the command does not match that last entry: the next stage stays -1.
    ZD_STAGE a, b, c, notListed;
    Project.Stages.Add(ZD_GUID{1, &a});
    Project.Stages.Add(ZD_GUID{2, &b});
    Project.Stages.Add(ZD_GUID{1, &a});
    Project.Stages.Add(ZD_GUID{3, &c});
    Project.Stages.Add(ZD_GUID{4, nullptr});
    struct {
        const char* Name;
        ZD_STAGE* Stage;
        int32_t EndNow;
        int32_t Next, Frame;
    } cases[] = {
        {"listed twice: the last place", &a, 0, 2, 5},
        {"listed once", &c, 0, 3, 5},
        {"not listed leaves it", &notListed, 0, -1, 5},
        {"unresolved leaves it", nullptr, 0, -1, 5},
        {"ends the stage", &b, 1, 1, 0x100000},
        {"ends the stage even when not listed", &notListed, 1, -1, 0x100000},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.Name);
        Reset();
        // Both fields get known values first, so "left alone" shows as -1 and 5.
        Game->NextStage = -1;
        Game->Frame = 5;
        ZR_OBJECT* o = Run(Column(0, 0, {Entry(0), Cmd(CMD_NEXT_STAGE).P(0, 9).P(2, k.EndNow), Halt()}));
        Scripts.back()->GetCell(0, 0, 1)->pResources[1] = k.Stage;
        Frame(o);
        EXPECT_EQ(Game->NextStage, k.Next);
        EXPECT_EQ(Game->Frame, k.Frame);
    }
    // The project outlives this function but the stages do not, so the list is emptied before
    // their addresses go stale.
    Project.Stages.Count = 0;
}

// ---- the selection menu ----

class MenuTest : public FlowTest {
protected:
    // The game owns these objects. After a Reset() the pointers are stale, so Make sets them anew
    // before using them.
    ZR_OBJECT* Owner = nullptr;
    ZR_OBJECT* Items[16] = {};

    // An owner with ready items in the given child slots, its menu started by a menu cell.
    void Make(const std::vector<int>& slots, int32_t cancel = 1, int32_t horizontal = 0, int32_t resultMode = 0)
    {
        Reset();
        // P0 allows cancelling, P1 makes the menu horizontal and P8 is the result mode. Wait 1
        // keeps the thread on the cell while the menu is on.
        CELL menu = Cmd(CMD_MENU).P(0, cancel).P(1, horizontal).P(8, resultMode).W(1);
        Owner = Run(Column(0, 0, {Entry(0), menu, Mark(0), Halt()}));
        for (ZR_OBJECT*& item : Items) item = nullptr;
        for (int s : slots) {
            Items[s] = Idle();
            Owner->ChildSerials[s] = Items[s]->Serial();
        }
        // The items open after the menu cell's frame, so the menu's first step is each test's own.
        Frame(Owner);
        // Thread 12 of an item's script stands for the item being open: active means ready,
        // inactive means not yet open or already closed.
        for (ZR_OBJECT* item : Items)
            if (item) item->pScript->Threads[12].Active = 1;
    }
    ZR_SCRIPT::MENU& Menu() { return Owner->pScript->Menu; }
    void Step(uint32_t pressed = 0)
    {
        // Sets the newly pressed keys directly, without the recorder, and steps the menu alone, so
        // no script cell of the owner or the items runs in between.
        Game->InputPressed = pressed;
        Owner->pScript->StepMenu();
    }
    // Work slot 0 of each item in slot order, "_" where it was never written.
    std::string Marks() const
    {
        std::string s;
        for (ZR_OBJECT* item : Items)
            if (item) s += item->Work[0].Used ? std::to_string(item->Work[0].Value) : "_";
        return s;
    }
    void Close()
    {
        // Ends thread 12 on each item by hand, which is what the menu waits for after a decision
        // or a cancel.
        for (ZR_OBJECT* item : Items)
            if (item) item->pScript->Threads[12].Active = 0;
    }
};

TEST_F(MenuTest, TheCommandStartsTheMenuAndItsWaitHoldsUntilTheMenuEnds)
{
    Make({0, 1}, 1, 1, 1);
    ZD_SCRIPT_LOGIC* cell = Scripts.back()->GetCell(0, 0, 1);
    EXPECT_TRUE(Menu().On);
    EXPECT_TRUE(Menu().CancelAllowed);
    EXPECT_TRUE(Menu().Horizontal);
    EXPECT_EQ(Menu().Cursor, 0);
    EXPECT_EQ(Menu().ResultMode, 1);
    EXPECT_EQ(Menu().pMoveSound, nullptr);
    EXPECT_EQ(W(Owner, 0), 0);
    Frames(Owner, 2);
    EXPECT_EQ(Owner->pScript->Threads[0].Row, 1) << "held while the menu is on";
    // Switched off by hand to test the wait alone: the next frame lets the thread through to the
    // mark on row 2.
    Menu().On = false;
    Frame(Owner);
    EXPECT_EQ(W(Owner, 0), 1);

    // The sounds come from the cell's resolved resources, cancel and direction from P0 and P1.
    ZD_SOUND move, decide, cancel;
    // Resource slots 3, 5 and 7 hold the move, decide and cancel sounds.
    cell->pResources[3] = &move;
    cell->pResources[5] = &decide;
    cell->pResources[7] = &cancel;
    cell->Param[0] = 0;
    cell->Param[1] = 0;
    cell->Param[8] = 0;
    Owner->pScript->Threads[0].Row = 1;
    Owner->pScript->Threads[0].Phase = 0;
    // Left-over values, so that the cursor check below proves that starting the menu again puts it
    // back to 0.
    Menu().Cursor = 5;
    Menu().State = 3;
    Frame(Owner);
    EXPECT_TRUE(Menu().On);
    EXPECT_FALSE(Menu().CancelAllowed);
    EXPECT_FALSE(Menu().Horizontal);
    EXPECT_EQ(Menu().Cursor, 0);
    EXPECT_EQ(Menu().ResultMode, 0);
    EXPECT_EQ(Menu().pMoveSound, &move);
    EXPECT_EQ(Menu().pDecideSound, &decide);
    EXPECT_EQ(Menu().pCancelSound, &cancel);
    // The script lives on in the fixture after these local sounds are gone, so the cell must not
    // keep their addresses.
    for (int i = 0; i < 16; i++) cell->pResources[i] = nullptr;
}

TEST_F(MenuTest, HighlightWaitsForEveryItemThenMovesWithWrapping)
{
    Make({0, 1, 2});
    // A single item that is not open holds back the first highlight, even though the cursor's own
    // item is ready.
    Items[1]->pScript->Threads[12].Active = 0;
    Step();
    EXPECT_EQ(Menu().State, 0) << "an item not ready yet";
    EXPECT_EQ(Marks(), "___");
    Items[1]->pScript->Threads[12].Active = 1;
    Step();
    EXPECT_EQ(Menu().State, 1);
    EXPECT_EQ(Marks(), "1__");

    // The move sound plays with every move of the cursor, and only then.
    ZD_SOUND move;
    move.Volume = 50;
    move.pHandle = new ZD_SOUNDBUFFER;
    Menu().pMoveSound = &move;
    // An item's slot 0 is set to 1 when it gains the highlight and 2 when it loses it; "_" is an
    // item not yet told anything. After the first move down, "21_" reads: item 0 lost it, item 1
    // has it, item 2 is untouched.
    struct {
        uint32_t Pressed;
        int32_t Cursor;
        const char* Marks;
        bool Sound;
    } presses[] = {
        {0x2000, 1, "21_", true},           // down
        {0x2000, 2, "221", true},           // down
        {0x2000, 0, "122", true},           // down past the last: the first
        {0x1000, 2, "221", true},           // up past the first: the last
        {0x1000, 1, "212", true},           // up
        {0x3000, 2, "221", true},           // both: next wins
        {0x4000 | 0x8000, 2, "221", false},  // left and right do nothing in a vertical menu
        {0, 2, "221", false},
    };
    for (auto& p : presses) {
        SCOPED_TRACE(testing::Message() << std::hex << p.Pressed);
        move.pHandle->Volume = 1;  // no volume a play can set
        Step(p.Pressed);
        EXPECT_EQ(Menu().Cursor, p.Cursor);
        EXPECT_EQ(Marks(), std::string(p.Marks));
        EXPECT_EQ(Menu().State, 1);
        // Playing a sound sets its buffer's volume, so a volume changed from 1 to that of 50 per
        // cent is the sign that it was played.
        EXPECT_EQ(move.pHandle->Volume == PercentToVolume(50), p.Sound);
    }
    Menu().pMoveSound = nullptr;

    // Horizontal: left and right move, up and down do not.
    Make({0, 1, 2}, 1, 1);
    Step();
    // 0x8000 is right, to the next item, and 0x4000 is left, to the previous one. The second left
    // at the end goes from 0 round to 2, the last item.
    for (auto [pressed, cursor] : {std::pair{0x2000u, 0}, {0x8000u, 1}, {0x1000u, 1}, {0x4000u, 0}, {0x4000u, 2}}) {
        Step(pressed);
        EXPECT_EQ(Menu().Cursor, cursor) << std::hex << pressed;
    }
}

TEST_F(MenuTest, DecideAndCancelTellTheItemsAndTheOwner)
{
    // The cursor stands on item 1. Deciding tells that item 3 and the others 4, hence "434";
    // cancelling tells every item 4. The result is the cursor, 1, or -1 for cancel, and result
    // mode 1 also copies it to PlayerType, which otherwise keeps its 7.
    struct {
        const char* Name;
        int32_t Cancel, ResultMode;
        uint32_t Key;
        const char* Marks;
        int32_t Result;
        int32_t PlayerType;
    } cases[] = {
        {"decide", 1, 0, 0x1, "434", 1, 7},
        {"decide names the ship", 1, 1, 0x1, "434", 1, 1},
        {"decide wins over cancel", 1, 0, 0x3, "434", 1, 7},
        {"cancel", 1, 0, 0x2, "444", -1, 7},
        {"cancel names no ship", 1, 1, 0x2, "444", -1, -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Make({0, 1, 2}, c.Cancel, 0, c.ResultMode);
        Game->PlayerType = 7;
        // The state runs 0 waiting for the items, 1 choosing, 2 waiting for them to close, 3
        // result written. The owner's slot 0 is written only on reaching 3, and the menu stays on
        // until one step later, so a script sees the result before its wait ends.
        Step();
        Step(0x2000);
        Step(c.Key);
        EXPECT_EQ(Menu().State, 2);
        EXPECT_EQ(Marks(), std::string(c.Marks));
        Step();
        EXPECT_EQ(Menu().State, 2) << "the items are still closing";
        EXPECT_FALSE(Owner->Work[0].Used);
        Close();
        Step();
        EXPECT_EQ(Menu().State, 3);
        EXPECT_TRUE(Owner->Work[0].Used);
        EXPECT_EQ(W(Owner, 0), c.Result);
        EXPECT_EQ(Game->PlayerType, c.PlayerType);
        EXPECT_TRUE(Menu().On);
        Step();
        EXPECT_FALSE(Menu().On);
    }

    // Cancel not allowed: the key does nothing.
    Make({0, 1}, 0);
    // The first step highlights item 0, so the marks after the refused cancel must still be "1_".
    Step();
    Step(0x2);
    EXPECT_EQ(Menu().State, 1);
    EXPECT_EQ(Marks(), "1_");
}

TEST_F(MenuTest, ItemsAreTheScriptedChildrenAndAnEmptySlotTakesNoMark)
{
    // A child without a script is no item, but the cursor still counts child slots.
    Make({0, 1});
    ZR_OBJECT* plain = Plain();
    // Slot 2 holds a live child, but without a script it is not counted, so the cursor wraps after
    // two.
    Owner->ChildSerials[2] = plain->Serial();
    Step();
    Step(0x2000);
    Step(0x2000);
    EXPECT_EQ(Menu().Cursor, 0) << "two items: down twice comes back to the first";
    Step(0x1);
    EXPECT_EQ(Marks(), "34");
    // Marks() covers the menu's items only, so the plain child has to be checked on its own.
    EXPECT_EQ(plain->Work[0].Used, false);

    // No items: the cursor goes to -1 on the previous key, a slot outside the children.
    Make({});
    Step();
    EXPECT_EQ(Menu().State, 1) << "no items are all ready";
    // One back from 0 is -1, which wraps to the last item; with a count of 0 the last item is -1
    // as well.
    Step(0x1000);
    EXPECT_EQ(Menu().Cursor, -1);
    // Deciding on slot -1 finds no child to tell and gives the same result as a cancel, -1. With
    // no items to wait for, the next step already writes it.
    Step(0x1);
    Step();
    EXPECT_EQ(W(Owner, 0), -1);
    EXPECT_EQ(Menu().State, 3);
}

}  // namespace
