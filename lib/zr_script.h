// The per-object interpreter of a visual script: sixteen threads over the sheets of a ZD_SCRIPT.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zd_ceilings.h"
#include "zd_command_table.h"
#include "zr_pool.h"

class ZD_OBJECT;
class ZD_PATH;
struct ZD_RANDOM;
class ZD_SCRIPT;
class ZD_SCRIPT_LOGIC;
class ZD_SOUND;
class ZR_DANMAK;
class ZR_OBJECT;
class ZR_OBJECT_EFF;
class ZR_GAME;

// The first 64 bytes hold all that an idle object's frame reads: the owner, the script,
// EffectsOn, and whether thread 0 or any other runs.
class ZR_SCRIPT {
public:
    enum { THREADS = 16, LOOPS = 16, STEP_BUDGET = ZD_CEILING::THREAD_STEPS_MAX, GROUPS = COMMAND_GROUPS, SLOTS = COMMAND_SLOTS };
    // The head: the four pointers, EffectsOn and thread 0 up to its position.
    enum { HEAD_BYTES = 96 };

    // Result codes of a handler's run call.
    enum {
        RESULT_END_UPDATE = 0,  // the owner's update ends for this frame
        RESULT_ADVANCE_END = 1, // leave along OutDir, the thread's turn ends
        RESULT_STAY = 2,        // run the same cell again next frame
        RESULT_NEXT = 3,        // leave along OutDir and step on
        RESULT_BRANCH = 4,      // one column right and step on
        RESULT_JUMP = 5,        // step on at the position the handler set
    };

    // The threads that events start from their entry cells: a hit dealt, damage taken, the owner
    // dying or picked up (the contact pass and the destroy command), a wall bounce.
    enum { THREAD_HIT = 9, THREAD_DAMAGED = 10, THREAD_GONE = 11, THREAD_BOUNCED = 14 };

    // How a command's run call answers its cell's WAIT (see WaitResult).
    enum { WAIT_INSTANT = 0, WAIT_EFFECT = 1, WAIT_WAIT = 2 };

    // A loop starts from a cell of the grid (at most 256 a side), so its body's place fits 16 bits;
    // LoopPlace keeps a place off the grid off it. Sixteen a thread, sixteen threads an object.
    struct LOOP {
        int32_t Count = 0;
        int16_t Column = 0;
        int16_t Row = 0;
    };
    static int16_t LoopPlace(int32_t v) { return v < -1 ? int16_t{-1} : v > INT16_MAX ? int16_t{INT16_MAX} : static_cast<int16_t>(v); }

    // What a turn reads every frame comes first; the loop counters last.
    struct THREAD {
        int32_t Active = 0;
        int32_t Phase = 0;  // 0 enter, 1 run, 2 leave
        ZD_SCRIPT_LOGIC* pLogic = nullptr;
        int32_t WaitCount = 0;
        int32_t HomeColumn = 0, HomeRow = 0;
        int32_t Column = 0, Row = 0;
        int32_t Timeout = 0;
        LOOP Loops[LOOPS];
    };

    // The sixteen threads. Most objects only ever run thread 0, so threads 1 to 15 take their
    // storage when one of them is first reached for change; until then they read as idle.
    class THREADLIST {
    public:
        THREAD& operator[](int32_t n) { return n == 0 ? First : More()[n - 1]; }
        const THREAD& operator[](int32_t n) const { return n == 0 ? First : pMore ? pMore[n - 1] : Idle(); }
        // Whether threads 1 to 15 have storage; without it none of them can be active.
        bool HasMore() const { return pMore != nullptr; }
        // Every thread as constructed, keeping the storage.
        void Reset()
        {
            First = THREAD{};
            if (pMore)
                for (int32_t i = 0; i < THREADS - 1; i++) pMore[i] = THREAD{};
        }

        template <class LIST, class T>
        class ITERATOR {
        public:
            ITERATOR(LIST* list, int32_t n) : pList(list), N(n) {}
            T& operator*() const { return (*pList)[N]; }
            ITERATOR& operator++()
            {
                N++;
                return *this;
            }
            bool operator!=(const ITERATOR& other) const { return N != other.N; }

        private:
            LIST* pList;
            int32_t N;
        };
        ITERATOR<THREADLIST, THREAD> begin() { return {this, 0}; }
        ITERATOR<THREADLIST, THREAD> end() { return {this, THREADS}; }
        ITERATOR<const THREADLIST, const THREAD> begin() const { return {this, 0}; }
        ITERATOR<const THREADLIST, const THREAD> end() const { return {this, THREADS}; }

    private:
        friend struct ZR_SCRIPT_LAYOUT;
        // Threads 1 to 15 of a context, from storage that destroyed contexts leave behind.
        struct GIVEBACK {
            void operator()(THREAD* more) const noexcept;
        };
        static THREAD* TakeMore();
        std::unique_ptr<THREAD[], GIVEBACK> pMore;
        THREAD First;
        THREAD* More()
        {
            if (!pMore) pMore.reset(TakeMore());
            return pMore.get();
        }
        static const THREAD& Idle()
        {
            static const THREAD idle{};
            return idle;
        }
    };

    // The selection menu that the menu command starts: the owner's child objects are its items.
    struct MENU {
        bool On = false;
        bool CancelAllowed = false;
        bool Horizontal = false;
        int32_t Cursor = 0;  // the highlighted child slot; -1 after a cancel
        int32_t State = 0;   // 0 waits for the items, 1 takes the keys, 2 waits for them to close, 3 ends
        ZD_SOUND* pMoveSound = nullptr;
        ZD_SOUND* pDecideSound = nullptr;
        ZD_SOUND* pCancelSound = nullptr;
        int32_t ResultMode = 0;  // 1: the choice also names the player's ship
    };

    // A command handler: (thread, cell) -> result code 0 to 5. Called for enter (thread.Phase 0),
    // run (1) and leave (2); only the run call's result counts.
    typedef int32_t (ZR_SCRIPT::*HANDLER)(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    // The command table, group * SLOTS + index, made from the rows that the interpreter and each
    // file of commands register; a null slot holds no command.
    typedef std::array<HANDLER, GROUPS * SLOTS> TABLE;
    static const TABLE CommandTable;

    ZD_SCRIPT* pScript = nullptr;
    ZR_OBJECT* pOwner = nullptr;
    ZR_GAME* pGame = nullptr;
    // Tests only: a GROUPS * SLOTS table used in place of CommandTable.
    const HANDLER* pHandlers = nullptr;

    // The effects in stepping order, one row each: its name, whether its block is on, and one frame
    // of it, both said of s, the script. The enum, the stepping, the switched-on word and the tests'
    // plain stepping are all made from this list; a new effect goes last, so the older ones keep
    // their order.
#define ZR_SCRIPT_EFFECTS(X)                                                   \
    X(MOVE, s.Move.On, s.StepMove())                                           \
    X(DIRECTION, s.Direction.On, s.StepDirection())                            \
    X(ORBIT, s.Orbit.On, s.StepOrbit())                                        \
    X(HOMING, s.Homing.On, s.StepHoming())                                     \
    X(SCALE, s.Scale.On, s.StepScale())                                        \
    X(ROTATION, s.Rotation.On, s.StepRotate())                                 \
    X(SPEED, s.Speed.On, s.StepSpeed())                                        \
    X(PATH, s.Path.On, s.StepPath())                                           \
    X(SHOOTING, s.Shooting.On, s.StepShoot())                                  \
    X(CONVERSION, s.Conversion.On, s.StepConversion())                         \
    X(MENU, s.Menu.On, s.StepMenu())                                           \
    X(COLOR0, s.ColorTweens[0].On, s.StepColor(0))                             \
    X(COLOR1, s.ColorTweens[1].On, s.StepColor(1))                             \
    X(TWEEN0, s.EffectTweens[0] && s.EffectTweens[0]->On, s.StepEffectTween(0)) \
    X(TWEEN1, s.EffectTweens[1] && s.EffectTweens[1]->On, s.StepEffectTween(1)) \
    X(TWEEN2, s.EffectTweens[2] && s.EffectTweens[2]->On, s.StepEffectTween(2))

    // Each effect's place in the list.
    enum EFFECT_PLACE : int32_t {
#define ZR_EFFECT_PLACE(NAME, ON, STEP) EFFECT_##NAME,
        ZR_SCRIPT_EFFECTS(ZR_EFFECT_PLACE)
#undef ZR_EFFECT_PLACE
        EFFECT_COUNT
    };
    // The effects, one bit each in stepping order, that may be on: every command that switches an
    // effect on sets its bit, and the stepping clears it once it finds the effect off. The
    // block's own switch stays what counts; the word only spares reading the blocks of effects
    // that have ended. The colour pairs' bits follow ON_COLOR0 and the tweens' ON_TWEEN0.
    enum : uint32_t {
#define ZR_EFFECT_BIT(NAME, ON, STEP) ON_##NAME = 1u << EFFECT_##NAME,
        ZR_SCRIPT_EFFECTS(ZR_EFFECT_BIT)
#undef ZR_EFFECT_BIT
    };
    static_assert(EFFECT_COUNT <= 32, "one bit of EffectsOn for every effect");
    uint32_t EffectsOn = 0;
    // The one way an effect is switched on: its block's switch and its bit together.
    template <class BLOCK>
    void SwitchOn(BLOCK& block, uint32_t bit)
    {
        block.On = true;
        EffectsOn |= bit;
    }
    // The bits of the effects whose blocks are on; each must be in EffectsOn.
    uint32_t EffectsSwitchedOn() const;

    THREADLIST Threads;
    MENU Menu;

    // Made and destroyed by the hundred a frame: the storage is reused.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;
    ZR_SCRIPT();
    ~ZR_SCRIPT();
    ZR_SCRIPT(const ZR_SCRIPT&) = delete;
    ZR_SCRIPT& operator=(const ZR_SCRIPT&) = delete;

    void Setup(ZR_GAME* game, ZR_OBJECT* owner, ZD_SCRIPT* script);
    // Ask ahead for what the next Update reads: the head (owner, EffectsOn, thread 0), and, once
    // the head is at hand, the blocks of the effects that run.
    void PrefetchHead() const;
    // The lines the head of a context at p would lie on, without reading anything there.
    static void PrefetchHeadAt(const void* p)
    {
        const char* head = static_cast<const char*>(p);
        __builtin_prefetch(head);
        __builtin_prefetch(head + 64);
        __builtin_prefetch(head + HEAD_BYTES - 1);
    }
    void PrefetchEffects() const;
    // One frame; true ends the owner's update for this frame. stepsLeft is what the frame still
    // allows all scripts together: the threads' steps are taken from it, and a thread that finds
    // it spent stops as at its own budget. Without it the script has the frame to itself.
    bool Update(int32_t& stepsLeft);
    bool Update();
    // Thread n (0 to 15) runs again: from its entry cell, or where it stood when resume is set.
    void StartThread(int32_t n, bool resume);
    bool Advance(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    // The handler that runs a cell; the empty handler for a slot without a command or a cell
    // outside the table.
    HANDLER HandlerFor(const ZD_SCRIPT_LOGIC& cell) const;
    HANDLER LookUpHandler(const ZD_SCRIPT_LOGIC& cell) const;

    // Checked lookups for indexes that commands take from their cells; null when out of range.
    THREAD* ThreadAt(int32_t n);
    static LOOP* LoopAt(THREAD& thread, int32_t n);

    // The run call's result for a command of the given WAIT form; effectOn tells whether the
    // effect the command started is still running (effect form only).
    static int32_t WaitResult(THREAD& thread, const ZD_SCRIPT_LOGIC& cell, int form, bool effectOn);

    // Empty cell, entry cell, jump label and every slot without a command.
    int32_t CmdNothing(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    // The handler of each command of the catalogue, specialised in the file of its concern
    // (zr_cmd_flow, zr_cmd_motion, zr_cmd_shoot, zr_cmd_vars), which also lists it in its rows.
    template <ZD_COMMAND COMMAND>
    int32_t Cmd(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    // One frame of the menu effect, run among the effects while Menu.On (zr_cmd_flow.cpp).
    void StepMenu();

    // A colour tween of one colour pair of the owner (blue, green, red, alpha).
    struct COLORTWEEN {
        bool On = false;
        bool FirstOn = false;
        bool SecondOn = false;
        float FirstStart[4] = {};
        float FirstEnd[4] = {};
        float SecondStart[4] = {};
        float SecondEnd[4] = {};
        int32_t Frames = 0;
        int32_t Count = 0;
    };

    // A tween of the eight parameters of one of the owner's mesh effects.
    struct EFFECTTWEEN {
        enum { PARAMS = 8 };
        bool On = false;
        int32_t Kind = 0;
        int32_t Frames = 0;
        int32_t Count = 0;
        ZR_OBJECT_EFF* pTarget = nullptr;  // not owned; none when the owner has no effect of the kind
        float Start[PARAMS] = {};
        float End[PARAMS] = {};
    };

    enum { COLOR_TWEENS = 2, EFFECT_TWEENS = 3, SHOOT_PARAMS = 15 };
    static_assert(ON_COLOR0 << (COLOR_TWEENS - 1) == ON_COLOR1 && ON_TWEEN0 << (EFFECT_TWEENS - 1) == ON_TWEEN2,
                  "one row of the effects for every colour pair and every tween, in order");

private:
    // Test code reads and fills the effect blocks through this friend.
    friend struct ZR_SCRIPT_PROBE;
    // Its plain form is the direction step's own computation.
    friend class ZR_VELOCITY_MEMO;

    // ---- effect blocks, in stepping order ----

    struct MOVE {
        bool On = false;
        bool PointMode = false;
        int32_t Count = 0;
        int32_t Frames = 0;
        float StartX = 0.0f, StartY = 0.0f;
        float EndX = 0.0f, EndY = 0.0f;
    };

    struct DIRECTION {
        bool On = false;
        int32_t Mode = 0;  // 0 turn once, 1 turn every frame
        int32_t Count = 0;
        int32_t Frames = 0;
        int32_t Turn = 0;   // angle units per frame
        int32_t Speed = 0;  // hundredths of a pixel per frame
        int32_t Angle = 0;  // angle units
    };

    struct ORBIT {
        bool On = false;
        bool HasTarget = false;
        bool TurnOwner = false;
        int32_t TargetSerial = 0;
        int32_t Count = 0;
        int32_t Frames = 0;
        int32_t StartAngle = 0, EndAngle = 0;  // angle units
        int32_t RotationBase = 0;              // angle units
        float StartRadius = 0.0f, EndRadius = 0.0f;
    };

    struct HOMING {
        bool On = false;
        int32_t TargetSerial = -1;  // -1 none
        int32_t Countdown = 0;
        float Speed = 0.0f;        // pixels per frame
        float LargestTurn = 0.0f;  // radians per frame
        int32_t TargetMode = 0;
        int32_t ChildSlot = 0;
    };

    struct SCALE {
        bool On = false;
        int32_t Start = 0, End = 0;  // 16.16
        int32_t Frames = 0;
        int32_t Count = 0;
    };

    struct ROTATION {
        bool On = false;
        bool HasTarget = false;
        int32_t TargetSerial = 0;
        int32_t Start = 0, End = 0;  // angle units
        int32_t Frames = 0;
        int32_t Count = 0;
    };

    struct SPEED {
        bool On = false;
        float Start = 0.0f, End = 0.0f;  // pixels per frame
        int32_t Frames = 0;
        int32_t Count = 0;
    };

    struct PATH {
        bool On = false;
        ZD_PATH* pPath = nullptr;
        float OriginX = 0.0f, OriginY = 0.0f;
        int32_t SegmentFrame = 0;
        int32_t Segment = 0;
        float PrevScale = 0.0f;  // a factor, 1 = full size
        int32_t PrevAngle = 0;   // angle units
        bool Waiting = false;
    };

    // The shoot command's P0 to P14 and the resources it names.
    struct SHOOTING {
        bool On = false;
        int32_t VolleysLeft = 0;
        int32_t Countdown = 0;
        int32_t Param[SHOOT_PARAMS] = {};
        ZD_OBJECT* pBullet = nullptr;  // P9
        ZD_SOUND* pSound = nullptr;    // P11
    };

    struct CONVERSION {
        bool On = false;
        int32_t Countdown = 0;
        ZD_OBJECT* pObject = nullptr;
    };

    MOVE Move;
    DIRECTION Direction;
    ORBIT Orbit;
    HOMING Homing;
    SCALE Scale;
    ROTATION Rotation;
    SPEED Speed;
    PATH Path;
    SHOOTING Shooting;
    CONVERSION Conversion;

    COLORTWEEN ColorTweens[COLOR_TWEENS];
    std::unique_ptr<EFFECTTWEEN> EffectTweens[EFFECT_TWEENS];  // made on first use
    // The bullet pattern's emitter until the script lets it go; not a stepped effect.
    ZR_DANMAK* pEmitter = nullptr;

    // The steppers (zr_steppers.cpp), each called only while its block is on.
    void StepMove();
    void StepDirection();
    void StepOrbit();
    void StepHoming();
    void StepScale();
    void StepRotate();
    void StepSpeed();
    void StepPath();
    void StepShoot();
    void StepConversion();
    void StepColor(int32_t pair);
    void StepEffectTween(int32_t k);

    // Advances every running effect once, after all threads have had their turn (zr_steppers.cpp).
    void StepEffects();

    // Look-ups and conversions the steppers and the motion commands share (zr_steppers.cpp).
    ZR_OBJECT* PlayerShip() const;           // player 0's ship, or null
    ZR_OBJECT* ChildAt(int32_t slot) const;  // the live object in the owner's child slot, or null
    ZR_OBJECT* ParentObject() const;         // the owner's live parent, or null
    // The object a command aims at by its choice: 0 player 0's ship, 1 the parent, 2 the child in
    // childSlot; null for any other choice or an object not there.
    ZR_OBJECT* TargetOf(int32_t choice, int32_t childSlot) const;
    ZD_RANDOM* Random() const;               // generator 0 of the project, or null
    static int32_t DegreesToUnits(int32_t degrees);
    // The angle from p toward q.
    static int32_t AngleToward(float px, float py, float qx, float qy);
    // The velocity of an angle at a speed in hundredths of a pixel per frame.
    static void VelocityOf(int32_t angle, int32_t speed, float& vx, float& vy);
    // The end angle moved by a full turn when it lies more than half a turn from the start.
    static int32_t NearestTurn(int32_t end, int32_t start);
    enum { TURN_OVER, TURN_END_UPDATE, TURN_OUT_OF_STEPS };
    // One turn of thread n on sheet n, of at most STEP_BUDGET - 1 steps and no more than stepsLeft,
    // which it lowers by the steps run.
    int32_t RunThread(int32_t n, int32_t& stepsLeft);
    // The same turn, of thread t = Threads[n], built into its caller.
    int32_t Turn(THREAD& t, int32_t n, int32_t& stepsLeft);
    bool SettleOwed(int32_t& left, int32_t& stepsLeft, int32_t start = 0);
};

// The head's layout, as PrefetchHeadAt and the idle frame rely on it.
struct ZR_SCRIPT_LAYOUT {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static constexpr size_t THREADS = offsetof(ZR_SCRIPT, Threads);
    static constexpr size_t FIRST = THREADS + offsetof(ZR_SCRIPT::THREADLIST, First);
    static_assert(offsetof(ZR_SCRIPT, pScript) + sizeof(ZD_SCRIPT*) <= 64 && offsetof(ZR_SCRIPT, pOwner) + sizeof(ZR_OBJECT*) <= 64 &&
                      offsetof(ZR_SCRIPT, EffectsOn) + sizeof(uint32_t) <= 64,
                  "the owner, the script and EffectsOn lie in the first 64 bytes");
    static_assert(THREADS + offsetof(ZR_SCRIPT::THREADLIST, pMore) + sizeof(void*) <= 64 &&
                      FIRST + offsetof(ZR_SCRIPT::THREAD, Active) + sizeof(int32_t) <= 64,
                  "whether thread 0 or any other runs lies in the first 64 bytes");
    static_assert(offsetof(ZR_SCRIPT, pGame) + sizeof(ZR_GAME*) <= ZR_SCRIPT::HEAD_BYTES &&
                      offsetof(ZR_SCRIPT, pHandlers) + sizeof(ZR_SCRIPT::HANDLER*) <= ZR_SCRIPT::HEAD_BYTES &&
                      FIRST + offsetof(ZR_SCRIPT::THREAD, Row) + sizeof(int32_t) <= ZR_SCRIPT::HEAD_BYTES,
                  "the head holds the four pointers, EffectsOn and thread 0 up to its position");
#pragma GCC diagnostic pop
    static_assert(ZR_SCRIPT::HEAD_BYTES <= 2 * CACHE_LINE, "asks at the first byte, 64 on and the last reach every line of the head");
};

// The cubic Bezier through a (t 0) and d (t 1) with the handles b and c.
float BezierCubic(float a, float b, float c, float d, float t);
// An ARGB word as four floats 0 to 1: blue, green, red, alpha (lowest byte first).
void UnpackColor(uint32_t argb, float out[4]);
