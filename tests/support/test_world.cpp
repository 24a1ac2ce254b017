/*
 * Saves the globals System and pGame on construction, points pGame at a newly built game on each
 * Start, and restores both on destruction.
 */
#include "test_world.h"

#include "zr_game.h"
#include "zr_game_hooks.h"

TEST_WORLD::TEST_WORLD() : FoundSystem(System), pFoundGame(pGame) {}

TEST_WORLD::~TEST_WORLD()
{
    // The game goes first, so its destructor still runs against the test's System, not the
    // restored one.
    reset();
    System = FoundSystem;
    pGame = pFoundGame;
}

ZR_GAME& TEST_WORLD::Start(const SETUP& setup)
{
    reset();
    if (!setup.KeepSystem) System = ZD_SYSTEM{};
    pHeld = std::make_unique<ZR_GAME>();
    ZR_GAME& game = *pHeld;
    game.NextSerial = 1;
    game.pProject = setup.pProject;
    game.pStage = setup.pStage;
    if (setup.SceneGoesOn) game.Hooks().Scene = [](ZR_GAME&) { return 1; };
    pGame = &game;
    return game;
}

ZR_GAME& TEST_WORLD::Start()
{
    return Start(SETUP{});
}

void TEST_WORLD::reset()
{
    pHeld.reset();
}
