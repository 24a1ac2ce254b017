#include "zr_script.h"

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_script.h"

// ---- command table ----

#define C(name) &ZR_SCRIPT::name
#define N nullptr

// One row per group; the entry cell (1,0) and the jump label (2,1) run the empty handler.
const ZR_SCRIPT::HANDLER ZR_SCRIPT::CommandTable[GROUPS * SLOTS] = {
    // 0: empty cell
    C(CmdNothing), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 1: entry cell
    C(CmdNothing), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 2: goto, jump label
    C(CmdGoto), C(CmdNothing), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 3: flow, threads, attributes
    C(CmdWait), C(CmdErase), C(CmdLoop), C(CmdLoopEnd), C(CmdIfPlaceParam), C(CmdSetAttrib), C(CmdStartThread),
    C(CmdStopThread), C(CmdWork), C(CmdIfWork), C(CmdStopWork), C(CmdMenu), C(CmdSetLayer), C(CmdIfRandom),
    C(CmdIfLife), C(CmdSetItem), C(CmdIfButton), C(CmdNextStage), C(CmdDestroy), N,
    // 4: motion
    C(CmdMove), C(CmdDirection), C(CmdHoming), C(CmdScale), C(CmdRotate), C(CmdSpeed), C(CmdPath),
    C(CmdStopMotion), C(CmdIfPosition), C(CmdOrbit), N, N, N, N, N, N, N, N, N, N,
    // 5: shooting, children
    C(CmdShoot), C(CmdDanmaku), C(CmdStopShoot), C(CmdChild), C(CmdConvert), N, N, N, N, N, N, N, N, N, N, N, N,
    N, N, N,
    // 6: appearance
    C(CmdPattern), C(CmdAnime), C(CmdColor), C(CmdDrawMode), C(CmdEffect), N, N, N, N, N, N, N, N, N, N, N, N, N,
    N, N,
    // 7: sound
    C(CmdSound), C(CmdMusic), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 8: scroll
    C(CmdScrollSpeed), C(CmdScrollColor), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 9: score, children gone
    C(CmdSetScore), C(CmdAddScore), C(CmdWaitChildren), N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    // 10: variables
    C(CmdGlobal), C(CmdGetSet), C(CmdCalc), C(CmdIfVar), C(CmdClamp), N, N, N, N, N, N, N, N, N, N, N, N, N, N,
    N,
};

#undef C
#undef N

// ---- threads ----

ZR_SCRIPT::ZR_SCRIPT() = default;

ZR_SCRIPT::~ZR_SCRIPT() = default;

void ZR_SCRIPT::Setup(ZR_GAME* game, ZR_OBJECT* owner, ZD_SCRIPT* script)
{
    pGame = game;
    pOwner = owner;
    pScript = script;
    for (THREAD& t : Threads) t = THREAD{};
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

ZR_SCRIPT::HANDLER ZR_SCRIPT::HandlerFor(const ZD_SCRIPT_LOGIC& cell) const
{
    if (cell.Group < 0 || cell.Group >= GROUPS || cell.Index < 0 || cell.Index >= SLOTS) return &ZR_SCRIPT::CmdNothing;
    const HANDLER* table = pHandlers ? pHandlers : CommandTable;
    HANDLER h = table[cell.Group * SLOTS + cell.Index];
    return h ? h : &ZR_SCRIPT::CmdNothing;
}

bool ZR_SCRIPT::Update()
{
    if (!pOwner || !pGame || !pScript) return false;
    for (int32_t i = 0; i < THREADS; i++) {
        // Read at the moment the thread is reached: a lower thread may just have started or
        // stopped it.
        if (!Threads[i].Active) continue;
        switch (RunThread(i)) {
        case TURN_END_UPDATE: return true;
        case TURN_OUT_OF_STEPS: return false;  // later threads and the effects miss this frame
        default: break;
        }
    }
    StepEffects();
    return false;
}

int32_t ZR_SCRIPT::RunThread(int32_t n)
{
    THREAD& t = Threads[n];
    int32_t budget = STEP_BUDGET;
    for (;;) {
        if (--budget == 0) return TURN_OUT_OF_STEPS;
        ZD_SCRIPT_LOGIC* pLogic = pScript->GetCell(n, t.Column, t.Row);
        t.pLogic = pLogic;
        if (!pLogic) {
            AssertFailed(CHECK_SCRIPT_CELL);
            return TURN_OVER;
        }
        // Kept: the same cell serves all three calls, even when a handler moves the thread.
        ZD_SCRIPT_LOGIC& cell = *pLogic;
        HANDLER handler = HandlerFor(cell);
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
        if (!stepOn) return TURN_OVER;
    }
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

void ZR_SCRIPT::StepEffects()
{
    // No effect block exists yet, so none is ever on: the steppers (move, direction, orbit,
    // homing, scale, rotation, speed, path, shooting, conversion, menu, colour pairs 0 and 1,
    // mesh-effect tweens 0 to 2, in that order) come with the commands that start them.
}

// ---- commands ----

int32_t ZR_SCRIPT::CmdNothing(THREAD&, ZD_SCRIPT_LOGIC&)
{
    return RESULT_NEXT;
}

// Commands whose behaviour arrives later: loud in a debug build, and never silently done.
#define ZR_NOT_BUILT_COMMAND(name) \
    int32_t ZR_SCRIPT::name(THREAD&, ZD_SCRIPT_LOGIC&) \
    { \
        ZD_NOT_BUILT("ZR_SCRIPT::" #name); \
        return RESULT_NEXT; \
    }

ZR_NOT_BUILT_COMMAND(CmdGoto)
ZR_NOT_BUILT_COMMAND(CmdWait)
ZR_NOT_BUILT_COMMAND(CmdErase)
ZR_NOT_BUILT_COMMAND(CmdLoop)
ZR_NOT_BUILT_COMMAND(CmdLoopEnd)
ZR_NOT_BUILT_COMMAND(CmdIfPlaceParam)
ZR_NOT_BUILT_COMMAND(CmdSetAttrib)
ZR_NOT_BUILT_COMMAND(CmdStartThread)
ZR_NOT_BUILT_COMMAND(CmdStopThread)
ZR_NOT_BUILT_COMMAND(CmdWork)
ZR_NOT_BUILT_COMMAND(CmdIfWork)
ZR_NOT_BUILT_COMMAND(CmdStopWork)
ZR_NOT_BUILT_COMMAND(CmdMenu)
ZR_NOT_BUILT_COMMAND(CmdSetLayer)
ZR_NOT_BUILT_COMMAND(CmdIfRandom)
ZR_NOT_BUILT_COMMAND(CmdIfLife)
ZR_NOT_BUILT_COMMAND(CmdSetItem)
ZR_NOT_BUILT_COMMAND(CmdIfButton)
ZR_NOT_BUILT_COMMAND(CmdNextStage)
ZR_NOT_BUILT_COMMAND(CmdDestroy)

ZR_NOT_BUILT_COMMAND(CmdMove)
ZR_NOT_BUILT_COMMAND(CmdDirection)
ZR_NOT_BUILT_COMMAND(CmdHoming)
ZR_NOT_BUILT_COMMAND(CmdScale)
ZR_NOT_BUILT_COMMAND(CmdRotate)
ZR_NOT_BUILT_COMMAND(CmdSpeed)
ZR_NOT_BUILT_COMMAND(CmdPath)
ZR_NOT_BUILT_COMMAND(CmdStopMotion)
ZR_NOT_BUILT_COMMAND(CmdIfPosition)
ZR_NOT_BUILT_COMMAND(CmdOrbit)

ZR_NOT_BUILT_COMMAND(CmdShoot)
ZR_NOT_BUILT_COMMAND(CmdDanmaku)
ZR_NOT_BUILT_COMMAND(CmdStopShoot)
ZR_NOT_BUILT_COMMAND(CmdChild)
ZR_NOT_BUILT_COMMAND(CmdConvert)
ZR_NOT_BUILT_COMMAND(CmdPattern)
ZR_NOT_BUILT_COMMAND(CmdAnime)
ZR_NOT_BUILT_COMMAND(CmdColor)
ZR_NOT_BUILT_COMMAND(CmdDrawMode)
ZR_NOT_BUILT_COMMAND(CmdEffect)
ZR_NOT_BUILT_COMMAND(CmdSound)
ZR_NOT_BUILT_COMMAND(CmdMusic)

ZR_NOT_BUILT_COMMAND(CmdScrollSpeed)
ZR_NOT_BUILT_COMMAND(CmdScrollColor)
ZR_NOT_BUILT_COMMAND(CmdSetScore)
ZR_NOT_BUILT_COMMAND(CmdAddScore)
ZR_NOT_BUILT_COMMAND(CmdWaitChildren)
ZR_NOT_BUILT_COMMAND(CmdGlobal)
ZR_NOT_BUILT_COMMAND(CmdGetSet)
ZR_NOT_BUILT_COMMAND(CmdCalc)
ZR_NOT_BUILT_COMMAND(CmdIfVar)
ZR_NOT_BUILT_COMMAND(CmdClamp)

#undef ZR_NOT_BUILT_COMMAND
