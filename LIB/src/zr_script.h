// The per-object interpreter of a visual script: sixteen threads over the sheets of a ZD_SCRIPT.
#pragma once
#include <cstdint>

class ZD_SCRIPT;
class ZD_SCRIPT_LOGIC;
class ZR_OBJECT;
class ZR_GAME;

class ZR_SCRIPT {
public:
    enum { THREADS = 16, LOOPS = 16, STEP_BUDGET = 10000, GROUPS = 11, SLOTS = 20 };

    struct LOOP {
        int32_t Count = 0;
        int32_t Column = 0;
        int32_t Row = 0;
    };

    struct THREAD {
        int32_t Active = 0;
        ZD_SCRIPT_LOGIC* pLogic = nullptr;
        int32_t Phase = 0;  // 0 enter, 1 run, 2 leave
        LOOP Loops[LOOPS];
        int32_t WaitCount = 0;
        int32_t HomeColumn = 0, HomeRow = 0;
        int32_t Column = 0, Row = 0;
        int32_t Timeout = 0;
    };

    // A command handler: (thread, cell) -> result code 0 to 5.
    typedef int32_t (ZR_SCRIPT::*HANDLER)(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    THREAD Threads[THREADS];
    ZD_SCRIPT* pScript = nullptr;
    ZR_OBJECT* pOwner = nullptr;
    ZR_GAME* pGame = nullptr;

    ZR_SCRIPT();
    ~ZR_SCRIPT();
    ZR_SCRIPT(const ZR_SCRIPT&) = delete;
    ZR_SCRIPT& operator=(const ZR_SCRIPT&) = delete;

    void Setup(ZR_GAME* game, ZR_OBJECT* owner, ZD_SCRIPT* script);
    // One frame; true ends the owner's update for this frame.
    bool Update();
    void StartThread(int32_t n, bool resume);
    bool Advance(THREAD& thread, ZD_SCRIPT_LOGIC& cell);

    int32_t CmdNothing(THREAD& thread, ZD_SCRIPT_LOGIC& cell);
};
