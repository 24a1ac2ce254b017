// A running game without a stage or scenes, for scripted objects: scripts built in memory from
// catalogue commands, objects made directly, and frames that run every script and then move every
// object by its velocity as the object's update does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "test_world.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_stage.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

// The effect blocks of a script, for tests that fill or read them.
struct ZR_SCRIPT_PROBE {
    using MOVE = ZR_SCRIPT::MOVE;
    using DIRECTION = ZR_SCRIPT::DIRECTION;
    using ORBIT = ZR_SCRIPT::ORBIT;
    using HOMING = ZR_SCRIPT::HOMING;
    using SCALE = ZR_SCRIPT::SCALE;
    using ROTATION = ZR_SCRIPT::ROTATION;
    using SPEED = ZR_SCRIPT::SPEED;
    using PATH = ZR_SCRIPT::PATH;
    using SHOOTING = ZR_SCRIPT::SHOOTING;
    using CONVERSION = ZR_SCRIPT::CONVERSION;

    // A block handed out here may be switched on by the test: every effect's bit is set, as a
    // command that switches it on would set its own.
    static ZR_SCRIPT::MOVE& Move(ZR_SCRIPT& s) { return Woken(s).Move; }
    static ZR_SCRIPT::DIRECTION& Direction(ZR_SCRIPT& s) { return Woken(s).Direction; }
    static ZR_SCRIPT::ORBIT& Orbit(ZR_SCRIPT& s) { return Woken(s).Orbit; }
    static ZR_SCRIPT::HOMING& Homing(ZR_SCRIPT& s) { return Woken(s).Homing; }
    static ZR_SCRIPT::SCALE& Scale(ZR_SCRIPT& s) { return Woken(s).Scale; }
    static ZR_SCRIPT::ROTATION& Rotation(ZR_SCRIPT& s) { return Woken(s).Rotation; }
    static ZR_SCRIPT::SPEED& Speed(ZR_SCRIPT& s) { return Woken(s).Speed; }
    static ZR_SCRIPT::PATH& Path(ZR_SCRIPT& s) { return Woken(s).Path; }
    static ZR_SCRIPT::SHOOTING& Shooting(ZR_SCRIPT& s) { return Woken(s).Shooting; }
    static ZR_SCRIPT::CONVERSION& Conversion(ZR_SCRIPT& s) { return Woken(s).Conversion; }
    static ZR_SCRIPT::COLORTWEEN& Color(ZR_SCRIPT& s, int p) { return Woken(s).ColorTweens[p]; }
    static ZR_SCRIPT::EFFECTTWEEN& Effect(ZR_SCRIPT& s, int k)
    {
        if (!s.EffectTweens[k]) s.EffectTweens[k] = std::make_unique<ZR_SCRIPT::EFFECTTWEEN>();
        return *Woken(s).EffectTweens[k];
    }
    static ZR_SCRIPT& Woken(ZR_SCRIPT& s)
    {
        s.EffectsOn = ~0u;
        return s;
    }
    // The effects in their stepping order, each looked at through its own switch: the stepping
    // as it reads without the word.
    static void StepEveryEffect(ZR_SCRIPT& s)
    {
#define RIG_STEP_EFFECT(NAME, ON, STEP) \
    if (ON) STEP;
        ZR_SCRIPT_EFFECTS(RIG_STEP_EFFECT)
#undef RIG_STEP_EFFECT
    }
    static int32_t HomingTargetSerial(const ZR_SCRIPT& s) { return s.Homing.TargetSerial; }
    // The bits of the effects that are on while their bit in EffectsOn is clear: none, while every
    // command that switches an effect on also sets its bit.
    static uint32_t OnWithoutBit(const ZR_SCRIPT& s)
    {
        uint32_t missing = 0;
#define RIG_ON_WITHOUT_BIT(NAME, ON, STEP) \
    if ((ON) && !(s.EffectsOn & ZR_SCRIPT::ON_##NAME)) missing |= ZR_SCRIPT::ON_##NAME;
        ZR_SCRIPT_EFFECTS(RIG_ON_WITHOUT_BIT)
#undef RIG_ON_WITHOUT_BIT
        return missing;
    }
    static int32_t AngleToward(float px, float py, float qx, float qy)
    {
        return ZR_SCRIPT::AngleToward(px, py, qx, qy);
    }
};

// A cell to place: a catalogue command with its defaults, then the given changes.
struct RIG_CELL {
    ZD_COMMAND Command;
    std::map<int, int32_t> Params;
    int32_t Wait = -1;  // -1: the command's default
    int32_t OutDir = -2;  // -2: the command's default
    int32_t Frame = 0;
};

struct RIG_PLACED {
    int32_t Column, Row;
    RIG_CELL Cell;
};

// A cell that holds its thread for ever and does nothing: where a thread is parked.
inline RIG_CELL Park()
{
    return RIG_CELL{CMD_STOP_MOTION, {}, 9};
}

// Entry 0 at the top of column 0, the cells below it in order, then a parked thread.
inline std::vector<RIG_PLACED> Column(const std::vector<RIG_CELL>& cells)
{
    std::vector<RIG_PLACED> placed{{0, 0, RIG_CELL{CMD_ENTRY, {{0, 0}}}}};
    int32_t row = 1;
    for (const RIG_CELL& c : cells) placed.push_back({0, row++, c});
    placed.push_back({0, row, Park()});
    return placed;
}

class SCRIPT_RIG {
public:
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    std::vector<std::unique_ptr<ZD_SCRIPT>> Scripts;
    TEST_WORLD World;
    ZR_GAME& Game;

    SCRIPT_RIG() : Game(World.Start({.pProject = &Project})) {}

    // A 9 by 9 script whose sheet 0 holds the cells; the entry cell of thread 0 must be among them.
    ZD_SCRIPT* Script(const std::vector<RIG_PLACED>& cells)
    {
        auto script = std::make_unique<ZD_SCRIPT>();
        for (int i = 0; i < 16; i++) script->AddSheet();
        for (const RIG_PLACED& p : cells) {
            ZD_SCRIPT_LOGIC* cell = script->GetCell(0, p.Column, p.Row);
            EXPECT_NE(cell, nullptr);
            if (!cell) continue;
            cell->SetCommand(p.Cell.Command);
            for (auto [i, v] : p.Cell.Params) cell->Param[i] = v;
            if (p.Cell.Wait >= 0) cell->Wait = p.Cell.Wait;
            if (p.Cell.OutDir >= -1) cell->OutDir = p.Cell.OutDir;
            cell->Frame = p.Cell.Frame;
        }
        script->Resolve();
        Scripts.push_back(std::move(script));
        return Scripts.back().get();
    }

    // A free object at (x, y), its world state that of its local one.
    ZR_OBJECT* Object(float x, float y)
    {
        ZR_OBJECT* o = Game.NewObject();
        o->Local.X = x;
        o->Local.Y = y;
        o->World = o->Local;
        return o;
    }
    // An object that runs the script; with no script its threads all idle.
    ZR_OBJECT* Scripted(ZD_SCRIPT* script, float x, float y)
    {
        ZR_OBJECT* o = Object(x, y);
        o->pScript = new ZR_SCRIPT;
        o->pScript->Setup(&Game, o, script ? script : Script({}));
        if (!script)
            for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
        return o;
    }
    // Player 0 with a ship object at (x, y).
    ZR_OBJECT* Ship(float x, float y)
    {
        ZR_OBJECT* ship = Object(x, y);
        ZR_PLAYER* p = new ZR_PLAYER;
        p->pGame = &Game;
        p->pShip = ship;
        Game.Players.Add(p);
        return ship;
    }

    // One frame: every script in list order, then every object moves by its velocity.
    void Frame()
    {
        for (int32_t i = 0; i < Game.LiveObjects().Count; i++)
            if (ZR_OBJECT* o = Game.LiveObjects()[i]; o && o->pScript) o->pScript->Update();
        for (ZR_OBJECT* o : Game.LiveObjects()) {
            if (!o) continue;
            o->Local.X += o->Local.VX;
            o->Local.Y += o->Local.VY;
            o->World = o->Local;
        }
    }
};
