#include "zr_script.h"

#include <cstddef>
#include <new>
#include <type_traits>

#include "zd_command_catalogue.h"
#include "zd_debug.h"
#include "zd_math.h"
#include "zd_script.h"
#include "zr_cmd_flow.h"
#include "zr_cmd_motion.h"
#include "zr_cmd_shoot.h"
#include "zr_cmd_vars.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_pool.h"

// ---- command table ----

namespace {

// The cells that only pass the thread on run the empty handler.
constexpr ZR_COMMAND_ROW InterpreterRows[] = {
    {CMD_EMPTY, &ZR_SCRIPT::CmdNothing},
    {CMD_ENTRY, &ZR_SCRIPT::CmdNothing},
    {CMD_JUMP_LABEL, &ZR_SCRIPT::CmdNothing},
};

static_assert(HandlerRowsUnique(CommandCatalogue, InterpreterRows, FlowCommandRows, MotionCommandRows, ShootCommandRows,
                                VarsCommandRows),
              "a command has two handlers, or a row names no command");
static_assert(HandlerRowsCoverCatalogue(CommandCatalogue, InterpreterRows, FlowCommandRows, MotionCommandRows,
                                        ShootCommandRows, VarsCommandRows),
              "a command of the catalogue has no handler row");

}  // namespace

// Made while compiling: no start-up order can see it empty.
constinit const ZR_SCRIPT::TABLE ZR_SCRIPT::CommandTable =
    BuildHandlerTable(InterpreterRows, FlowCommandRows, MotionCommandRows, ShootCommandRows, VarsCommandRows);

// ---- threads ----

inline ZR_SCRIPT::HANDLER ZR_SCRIPT::LookUpHandler(const ZD_SCRIPT_LOGIC& cell) const
{
    int32_t at = CommandTableIndex(cell.Group, cell.Index);
    if (at < 0) return &ZR_SCRIPT::CmdNothing;
    const HANDLER* table = pHandlers ? pHandlers : CommandTable.data();
    HANDLER h = table[at];
    return h ? h : &ZR_SCRIPT::CmdNothing;
}

void* ZR_SCRIPT::operator new(size_t size)
{
    return TakeBlock<ZR_SCRIPT>(size);
}

void ZR_SCRIPT::operator delete(void* p, size_t size) noexcept
{
    GiveBlock<ZR_SCRIPT>(p, size);
}

namespace {

struct MORETHREADS {
    ZR_SCRIPT::THREAD Threads[ZR_SCRIPT::THREADS - 1];
};

// Many objects reach a second thread (a death handler, say), each with nearly 4 kB of them: a
// frame's worth is kept, far fewer than of the contexts themselves.
ZR_BLOCK_POOL& MoreThreadsPool()
{
    thread_local ZR_BLOCK_POOL pool(sizeof(MORETHREADS), 256);
    return pool;
}

}  // namespace

ZR_SCRIPT::THREAD* ZR_SCRIPT::THREADLIST::TakeMore()
{
    return (::new (MoreThreadsPool().Take()) MORETHREADS{})->Threads;
}

void ZR_SCRIPT::THREADLIST::GIVEBACK::operator()(THREAD* more) const noexcept
{
    static_assert(std::is_trivially_destructible_v<MORETHREADS>);
    MoreThreadsPool().Give(more);
}

ZR_SCRIPT::ZR_SCRIPT() = default;

ZR_SCRIPT::~ZR_SCRIPT() = default;

void ZR_SCRIPT::Setup(ZR_GAME* game, ZR_OBJECT* owner, ZD_SCRIPT* script)
{
    pGame = game;
    pOwner = owner;
    pScript = script;
    Threads.Reset();
    StartThread(0, false);
}

void ZR_SCRIPT::StartThread(int32_t n, bool resume)
{
    if (!pScript) return;
    THREAD* t = ThreadAt(n);
    if (!t) return;
    t->Active = 1;
    t->Phase = 0;
    t->WaitCount = 0;
    if (resume) return;
    // The full search, not the resolved entry table: sheets copied in at game start bring their
    // entries without the table being rebuilt.
    int32_t column = t->Column, row = t->Row;
    if (pScript->FindLabel(n, column, row)) {
        t->Column = t->HomeColumn = column;
        t->Row = t->HomeRow = row;
    }
}

ZR_SCRIPT::THREAD* ZR_SCRIPT::ThreadAt(int32_t n)
{
    return n >= 0 && n < THREADS ? &Threads[n] : nullptr;
}

ZR_SCRIPT::LOOP* ZR_SCRIPT::LoopAt(THREAD& thread, int32_t n)
{
    return n >= 0 && n < LOOPS ? &thread.Loops[n] : nullptr;
}

// Out of line for the callers elsewhere; the thread's turn inlines it.
ZR_SCRIPT::HANDLER ZR_SCRIPT::HandlerFor(const ZD_SCRIPT_LOGIC& cell) const
{
    return LookUpHandler(cell);
}

bool ZR_SCRIPT::Update()
{
    int32_t stepsLeft = THREADS * STEP_BUDGET;
    return Update(stepsLeft);
}

bool ZR_SCRIPT::Update(int32_t& stepsLeft)
{
    if (!pOwner || !pGame || !pScript) return false;
    for (int32_t i = 0; i < THREADS; i++) {
        // Read at the moment the thread is reached: a lower thread may just have started or
        // stopped it, and so given threads 1 to 15 their storage.
        if (i > 0 && !Threads.HasMore()) break;
        if (!Threads[i].Active) continue;
        switch (i == 0 ? Turn(Threads[0], 0, stepsLeft) : RunThread(i, stepsLeft)) {
        case TURN_END_UPDATE: return true;
        case TURN_OUT_OF_STEPS: return false;  // later threads and the effects miss this frame
        default: break;
        }
    }
    const ZR_GAME_HOOKS* hooks = pGame->HooksIfAny();
    hooks && hooks->StepEffects ? hooks->StepEffects(*this) : StepEffects();
    return false;
}

// Thread 0 runs in nearly every script: its turn is built into Update, the others call RunThread.
[[gnu::always_inline]] inline int32_t ZR_SCRIPT::Turn(THREAD& t, int32_t n, int32_t& stepsLeft)
{
    // The thread's own budget, or what the frame has left when that is less; either way the
    // thread stops alike when it runs out. Counted in a local the handlers cannot reach; the
    // frame's count is read and settled once, at the end of the turn.
    const int32_t start = stepsLeft < STEP_BUDGET ? stepsLeft + 1 : STEP_BUDGET;
    int32_t left = start;
    for (;;) {
        if (--left == 0) {
            stepsLeft -= start - 1;
            return TURN_OUT_OF_STEPS;
        }
        ZD_SCRIPT_LOGIC* pLogic = pScript->GetCell(n, t.Column, t.Row);
        t.pLogic = pLogic;
        if (!pLogic) {
            AssertFailed(CHECK_SCRIPT_CELL);
            stepsLeft -= start - left;
            return TURN_OVER;
        }
        // Kept: the same cell serves all three calls, even when a handler moves the thread.
        ZD_SCRIPT_LOGIC& cell = *pLogic;
        HANDLER handler = LookUpHandler(cell);
        bool stepOn = true;
        if (t.Phase == 0) {
            t.WaitCount = cell.Frame;
            (this->*handler)(t, cell);
            t.Phase = 1;
        }
        if (t.Phase == 1) {
            switch ((this->*handler)(t, cell)) {
            case RESULT_END_UPDATE:
                // The leave call comes with the thread's next step.
                t.Phase = 2;
                stepsLeft -= start - left;
                if (pGame->ScriptStepsOwed != 0) [[unlikely]]
                    SettleOwed(left, stepsLeft);
                return TURN_END_UPDATE;
            case RESULT_ADVANCE_END:
                t.Phase = 2;
                Advance(t, cell);
                stepOn = false;
                break;
            case RESULT_NEXT:
                t.Phase = 2;
                stepOn = Advance(t, cell);
                break;
            case RESULT_BRANCH:
                t.Phase = 2;
                if (++t.Column >= pScript->SizeX) {
                    t.Column = t.HomeColumn;
                    t.Row = t.HomeRow;
                }
                break;
            case RESULT_JUMP:
                t.Phase = 2;
                break;
            default:
                // Stay (2); no command answers anything else, but an unknown answer must not
                // run on either.
                stepOn = false;
                break;
            }
        }
        if (t.Phase == 2) {
            (this->*handler)(t, cell);
            t.Phase = 0;
        }
        if (pGame->ScriptStepsOwed != 0) [[unlikely]] {
            // A walk spent what the turn had left: it ends as at the end of its budget.
            if (!SettleOwed(left, stepsLeft, start)) return TURN_OUT_OF_STEPS;
        }
        if (!stepOn) {
            stepsLeft -= start - left;
            return TURN_OVER;
        }
    }
}

// Takes what the game's walks owe from the turn's steps: false when it spent them all, the frame's
// count then lowered by everything the turn ran and owed. With start 0 the turn has settled its
// steps already and only the frame is charged.
bool ZR_SCRIPT::SettleOwed(int32_t& left, int32_t& stepsLeft, int32_t start)
{
    const int32_t owed = pGame->ScriptStepsOwed;
    pGame->ScriptStepsOwed = 0;
    if (start != 0 && owed < left) {
        left -= owed;
        return true;
    }
    const int64_t spent = (start != 0 ? int64_t(start) - left : 0) + owed;
    stepsLeft = spent >= stepsLeft ? 0 : static_cast<int32_t>(stepsLeft - spent);
    return false;
}

int32_t ZR_SCRIPT::RunThread(int32_t n, int32_t& stepsLeft)
{
    return Turn(Threads[n], n, stepsLeft);
}

bool ZR_SCRIPT::Advance(THREAD& thread, ZD_SCRIPT_LOGIC& cell)
{
    // Kept: written into the shared definition, so an empty cell passes every thread down from then on.
    if (cell.Group == 0) cell.OutDir = 0;
    bool moved = true;
    switch (cell.OutDir) {
    case -1: moved = false; break;
    case 0: thread.Row++; break;
    case 1: thread.Column++; break;
    default: break;  // Kept: stays, yet counts as moved, so the cell is entered again at once
    }
    if (pScript && (thread.Column >= pScript->SizeX || thread.Row >= pScript->SizeY)) {
        thread.Column = thread.HomeColumn;
        thread.Row = thread.HomeRow;
    }
    return moved;
}

int32_t ZR_SCRIPT::WaitResult(THREAD& thread, const ZD_SCRIPT_LOGIC& cell, int form, bool effectOn)
{
    switch (cell.Wait) {
    case 0: return RESULT_NEXT;
    case 1:
        if (form == WAIT_EFFECT) return effectOn ? RESULT_STAY : RESULT_NEXT;
        return form == WAIT_WAIT ? RESULT_STAY : RESULT_NEXT;
    case 2:
        // Counted down from FRAME by each run call; goes on once below 0. A count already below 0
        // goes on without counting further (a negative FRAME from a file must not wrap).
        if (thread.WaitCount < 0) return RESULT_NEXT;
        return CountDown(thread.WaitCount) < 0 ? RESULT_NEXT : RESULT_STAY;
    default: return RESULT_STAY;
    }
}

// ---- commands ----

int32_t ZR_SCRIPT::CmdNothing(THREAD&, ZD_SCRIPT_LOGIC&)
{
    return RESULT_NEXT;
}
