// A small running game with one player, its ship definition and a stage, for the player's tests:
// objects are created and linked, nothing is drawn and the game's own update never runs.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_world.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_stage.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

// Input-word bits of the four directions.
constexpr uint32_t UP = 0x1000u, DOWN = 0x2000u, LEFT = 0x4000u, RIGHT = 0x8000u;

class PlayerFixture : public ::testing::Test {
protected:
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    ZD_OBJECT ShipDef;
    ZD_OBJECT BulletDef;
    ZD_PLAYER Def;
    TEST_WORLD Game;
    ZR_PLAYER* Player = nullptr;

    void SetUp() override
    {
        ShipDef.Param[ZD_OBJECT::PARAM_LIFE] = 50;
        ShipDef.Attrib = 1u << ZR_OBJECT::ATTR_CONTROL;
        Def.Object.pResource = &ShipDef;
        // Action n on button bit n for the first eight actions; the rest on no button.
        for (int32_t a = 0; a < ZD_PLAYER::BUTTONS; a++) Def.Button[a] = a < 8 ? a + 1 : 0;
        for (ZD_PLAYER::SPEED& s : Def.Speed) s = ZD_PLAYER::SPEED{100, 400, 800};
        Game.Start({.pProject = &Project, .pStage = &Stage});
        Game->PlayRect = ZD_RECTI{0, 0, 384, 480};
    }
    void TearDown() override
    {
        Game->pStage = nullptr;
        Game.reset();
    }

    // Binds an action to an input bit (0 to 7).
    void Bind(int32_t action, int32_t bit) { Def.Button[action] = bit + 1; }

    ZD_PLAYER_WEAPON* AddWeapon(int32_t kind, bool skip = false, int32_t maxPower = 7)
    {
        auto* w = new ZD_PLAYER_WEAPON;
        w->Kind = kind;
        w->Skip = skip;
        w->MaxPower = maxPower;
        Def.Weapons.Add(w);
        return w;
    }
    ZD_PLAYER_BULLET* AddLine(ZD_PLAYER_WEAPON* w, int32_t delay, int32_t repeat, int32_t level = 0)
    {
        auto* b = new ZD_PLAYER_BULLET;
        b->Object.pResource = &BulletDef;
        b->Delay = delay;
        b->Repeat = repeat;
        b->Level = level;
        b->Derive();
        w->Bullets.Add(b);
        return b;
    }

    // Creates the player and starts the stage; the ship is placed at (x, y).
    ZR_OBJECT* Start(float x = 192.0f, float y = 240.0f)
    {
        Player = Game->CreatePlayer(&Def);
        Player->StartStage();
        ZR_OBJECT* ship = Player->pShip;
        if (ship) {
            ship->Local.X = ship->World.X = x;
            ship->Local.Y = ship->World.Y = y;
        }
        return ship;
    }
    void Frame(uint32_t word)
    {
        Player->SetInput(word);
        Player->Update();
    }
    // Destroys an object as the game's queue would, without running a game frame.
    void Destroy(ZR_OBJECT* object)
    {
        Game->DestroyObject(object);
    }
    int32_t CountObjectsOf(const ZD_OBJECT* def) const
    {
        int32_t n = 0;
        for (ZR_OBJECT* o : Game->LiveObjects())
            if (o && o->pDef == def) n++;
        return n;
    }
};
