// The bare game the runtime's tests build by hand: a fresh platform object, a game with no stage
// started whose serials begin at 1 as a stage start sets them, on the test's project and stage
// when it names them, and on a scene that always goes on when the test has no use for the scene
// machine. A fixture reaches its game as through the owning pointer it held before (`Game->`,
// `Game.get()`, `Game.reset()`), so one test can drop its game and start another. When the world
// goes, the platform object and the current game are again those it found.
#pragma once
#include <memory>

#include "zd_system.h"

class ZR_GAME;
class ZD_PROJECT;
class ZD_STAGE;

class TEST_WORLD {
public:
    struct SETUP {
        ZD_PROJECT* pProject = nullptr;
        ZD_STAGE* pStage = nullptr;
        bool SceneGoesOn = false;  // the scene handler answers 1 without running
        bool KeepSystem = false;   // a game made again within a test, on the platform object it set up
    };

    TEST_WORLD();
    ~TEST_WORLD();
    TEST_WORLD(const TEST_WORLD&) = delete;
    TEST_WORLD& operator=(const TEST_WORLD&) = delete;

    // Drops the game held, resets the platform object unless kept and makes the new game the
    // current one.
    ZR_GAME& Start(const SETUP& setup);
    ZR_GAME& Start();

    // The owning pointer's own interface, which the fixtures were written against.
    ZR_GAME* operator->() const { return pHeld.get(); }
    ZR_GAME& operator*() const { return *pHeld; }
    ZR_GAME* get() const { return pHeld.get(); }
    explicit operator bool() const { return pHeld != nullptr; }
    void reset();
    // Hands the game to code that deletes it itself (the shell's shutdown).
    ZR_GAME* release() { return pHeld.release(); }

private:
    std::unique_ptr<ZR_GAME> pHeld;
    ZD_SYSTEM FoundSystem;
    ZR_GAME* pFoundGame;
};
