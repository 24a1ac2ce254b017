// The shared test world: what a fixture gets from it, and the globals it puts back, on which the
// tests that run after it in the same process stand.
#include <gtest/gtest.h>

#include "recording_device.h"
#include "test_world.h"
#include "zd_project.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_game.h"
#include "zr_game_hooks.h"

namespace {

TEST(TestWorld, StartsABareGameAndPutsBackThePlatformObjectAndTheCurrentGame)
{
    RECORDING_DEVICE before, during;
    ZR_GAME found;
    ZD_PROJECT project;
    ZD_STAGE stage;
    System.pDevice = &before;
    System.CacheBlend = 7;
    pGame = &found;
    {
        TEST_WORLD world;
        ZR_GAME& game = world.Start({.pProject = &project, .pStage = &stage, .SceneGoesOn = true});
        EXPECT_EQ(System.pDevice, nullptr) << "a fresh platform object";
        EXPECT_EQ(System.CacheBlend, ZD_SYSTEM{}.CacheBlend);
        EXPECT_EQ(pGame, &game);
        EXPECT_EQ(world.get(), &game);
        EXPECT_EQ(game.NextSerial, 1);
        EXPECT_EQ(game.pProject, &project);
        EXPECT_EQ(game.pStage, &stage);
        ASSERT_TRUE(game.Hooks().Scene);
        EXPECT_EQ(game.Hooks().Scene(game), 1);

        // A game made again within the test: the platform object it set up stays when asked.
        System.pDevice = &during;
        ZR_GAME& again = world.Start({.KeepSystem = true});
        EXPECT_EQ(System.pDevice, &during);
        EXPECT_EQ(pGame, &again);
        EXPECT_FALSE(again.Hooks().Scene) << "the scene machine runs unless asked otherwise";
        EXPECT_EQ(again.pProject, nullptr);
        world.Start();
        EXPECT_EQ(System.pDevice, nullptr);
    }
    EXPECT_EQ(System.pDevice, &before);
    EXPECT_EQ(System.CacheBlend, 7);
    EXPECT_EQ(pGame, &found);
    pGame = nullptr;
    System = ZD_SYSTEM{};
}

}  // namespace
