// The caches' checks: a cache written behind its door is named by what the game asks, and the
// checked build stops the frame in which it is found.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object_attribs.h"
#include "zd_command.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_hit.h"
#include "zr_joint.h"
#include "zr_live_list_drift.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

namespace {

constexpr uint32_t Bit(int n)
{
    return 1u << n;
}

constexpr uint32_t CANDIDATE = Bit(ZR_OBJECT::ATTR_DEFENCE) | Bit(ZR_OBJECT::ATTR_PARENTDEFENCE) | Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN);

// A stage without scenes or players' updates, whose frames run the object pass and the contacts:
// a homer that picks among kind 0, candidates for it, and an object whose direction effect runs.
struct WORLD {
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    ZD_STAGE_PRIO Layer;
    ZD_OBJECT TargetDef, HomerDef, TurnerDef;
    ZD_OBJECT ChainDef;  // a trace chain of two joints, made only where a case asks
    ZD_SCRIPT Homing, Turning;
    std::unique_ptr<ZR_GAME> Game;
    ZR_OBJECT* pHomer = nullptr;
    ZR_OBJECT* pTurner = nullptr;
    std::vector<ZR_OBJECT*> Targets;

    static void Script(ZD_SCRIPT& script, ZD_COMMAND command, std::vector<int32_t> params)
    {
        for (int32_t i = 0; i < 16; i++) script.AddSheet();
        script.GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
        ZD_SCRIPT_LOGIC* cell = script.GetCell(0, 0, 1);
        cell->SetCommand(command);
        for (size_t i = 0; i < params.size(); i++) cell->Param[i] = params[i];
        script.Resolve();
    }

    WORLD()
    {
        System = ZD_SYSTEM{};
        Layer.Kind = 3;
        Stage.PrioList.Add(&Layer);
        TargetDef.Kind = 0;  // kind bit 0: mask 1 of a homer
        HomerDef.Kind = 1;
        TurnerDef.Kind = 1;
        for (ZD_OBJECT* d : {&TargetDef, &HomerDef, &TurnerDef}) {
            d->Attrib = CANDIDATE;
            d->Param[0] = 1;
            d->Param[1] = 1;
        }
        // Homes on a random object of kind mask 1 for a long while; turns for a long while.
        Script(Homing, CMD_HOMING, {0, 3, 0, 100, 1000, 1000});
        Script(Turning, CMD_DIRECTION, {1, 0, 5, 100, 100000});
        ChainDef.Attrib = Bit(ZR_OBJECT::ATTR_JOINT);
        ChainDef.Born.Control = 2;
        for (int32_t i = 0; i < 2; i++) ChainDef.Born.Joints.Add(new ZD_OBJECT_JOINT);
        Game = std::make_unique<ZR_GAME>();
        ZR_GAME& g = *Game;
        g.pProject = &Project;
        g.pStage = &Stage;
        g.PlayRect = ZD_RECTI{0, 0, 384, 448};
        g.NextSerial = 1;
        g.Hooks.Scene = [](ZR_GAME&) { return 1; };
        g.Hooks.SetPlayerInput = [](ZR_PLAYER&, uint32_t) {};
        g.Hooks.UpdatePlayer = [](ZR_PLAYER&) {};
        g.Hooks.QueueAppears = [](ZR_GAME&) {};
        g.Hooks.SpawnAppears = [](ZR_GAME&) {};
        pHomer = g.CreateObject(&HomerDef, &Homing);
        for (int32_t i = 0; i < 5; i++) {
            ZR_OBJECT* t = g.CreateObject(&TargetDef, nullptr);
            t->Local.X = t->World.X = 40.0f * static_cast<float>(i);
            Targets.push_back(t);
        }
        pTurner = g.CreateObject(&TurnerDef, &Turning);
    }
    ~WORLD()
    {
        Game.reset();
        Stage.PrioList.Count = 0;
    }
};

// An attacker that no graze square touches, then one whose contact moves player 0's graze square
// over the first: the candidates, read before the move, miss a graze the full pass finds.
struct CROWD {
    ZD_OBJECT ShipDef, EnemyDef;
    std::unique_ptr<ZR_GAME> Game;
    ZR_OBJECT* pShip = nullptr;

    static void Square(ZR_HITAREA& area, float x, float y, float half)
    {
        ZD_ALIST<ZD_RECTF> list{0};
        list.Add(ZD_RECTF{-half, -half, 2 * half, 2 * half});
        area.BuildFromRects(list, x, y, 65536, 0);
    }
    CROWD()
    {
        System = ZD_SYSTEM{};
        ShipDef.Kind = 0;
        EnemyDef.Kind = 11;  // its mask names kind 0
        Game = std::make_unique<ZR_GAME>();
        ZR_GAME& g = *Game;
        g.NextSerial = 1;
        pShip = g.CreateObject(&ShipDef, nullptr);
        SetAttribs(*pShip, Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE));
        pShip->Life = 100;  // outlives its contacts, so it can still be grazed
        Square(pShip->GrazeArea, 0, 0, 16);
        Square(pShip->DefenceArea, 0, 0, 4);
        auto* player = new ZR_PLAYER;
        player->pGame = &g;
        player->pShip = pShip;
        g.Players.Add(player);
        for (float x : {200.0f, 0.0f}) {
            ZR_OBJECT* a = g.CreateObject(&EnemyDef, nullptr);
            SetAttribs(*a, Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE));
            Square(a->AttackArea, x, 0, 4);
            g.AddAttacker(a);
        }
        g.AddTarget(pShip);
        g.WatchHit = [this](ZR_OBJECT&, ZR_OBJECT&) { Square(pShip->GrazeArea, 200, 0, 16); };
    }
};

TEST(CacheChecks, AFrameOfTheWorldsAgreesWithEveryPlainForm)
{
    WORLD w;
    for (int32_t frame = 0; frame < 5; frame++) {
        w.Game->Update();
        EXPECT_EQ(w.Game->CacheDrift(), "") << "frame " << frame;
    }
    // The frames meant something: the homer picked a target and the turner turned.
    EXPECT_NE(w.pTurner->Local.VX, 0.0f);
    CROWD c;
    c.Game->WatchHit = nullptr;
    c.Game->Collide();
    EXPECT_EQ(c.Game->GrazeDrift(), "");
    EXPECT_EQ(c.Game->GetPlayer(0)->GrazeNow, 1);
}

// Each cache written behind its door, by a field that stays public for the tests and the
// digests; what the game answers names the cache, and in the checked build the frame that finds
// it stops there.
TEST(CacheChecks, ACacheWrittenBehindItsDoorIsFoundAndStopsTheCheckedBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct CASE {
        const char* Cache;
        const char* Says;  // what the stop prints
        // Makes the drift, then runs what finds it; returns what the game answers once it is there.
        std::function<std::string(bool checked)> Run;
        bool AnsweredInCheckedBuild = true;
    } cases[] = {
        {"the heading memo", "cache drift after the object pass: the heading memo of serial",
         [](bool checked) {
             WORLD w;
             w.Game->Update();
             w.Targets[0]->Heading += 1;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        {"the effect word", "cache drift after the object pass: the effect word of serial",
         [](bool checked) {
             WORLD w;
             w.Game->Update();
             w.pTurner->pScript->EffectsOn = 0;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        {"the homing candidates", "cache drift after the object pass: the homing candidates",
         [](bool checked) {
             WORLD w;
             std::string seen;
             // Once the homer has asked, a candidate loses its defence without the index hearing;
             // unless the pass is to find it, the defence is back before the pass ends.
             w.Game->Hooks.UpdateObject = [&w, &seen, checked](ZR_OBJECT& o) {
                 bool kept = o.Update();
                 if (&o == w.pHomer) {
                     ZR_GAME::LIVE_LIST_DRIFT::Attrib(*w.Targets[2]) &= ~Bit(ZR_OBJECT::ATTR_DEFENCE);
                     seen = w.Game->CacheDrift();
                     if (!checked) ZR_GAME::LIVE_LIST_DRIFT::Attrib(*w.Targets[2]) |= Bit(ZR_OBJECT::ATTR_DEFENCE);
                 }
                 return kept;
             };
             w.Game->Update();
             return seen;
         }},
        {"the joints the chains hold", "cache drift after the object pass: the live chains hold 3 joints where their count says 2",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT* o = w.Game->CreateObject(&w.ChainDef, nullptr);
             w.Game->Update();
             o->pChain->JointsHeld += 1;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        {"the trace entries the chains hold", "cache drift after the object pass: the live chains hold 2 trace entries where their count says 3",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT* o = w.Game->CreateObject(&w.ChainDef, nullptr);
             w.Game->Update();
             o->pChain->TraceHeld -= 1;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        {"a shared blank cell", "cache drift after the object pass: the shared blank cell of sheet 3",
         [](bool checked) {
             WORLD w;
             w.Game->Update();
             w.Homing.Sheets[3]->Blank.Param[2] = 7;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        // An emitter's owner is compared as an address only: any object the list does not hold.
        // The end of a destruction that took an owner looks, and every frame's object pass.
        {"an emitter's owner, at a destruction", "cache drift after a destruction: emitter 0 of 1 names an owner that is not live",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT stray;
             ZR_DANMAK* d = w.Game->CreateDanmaku(nullptr, nullptr, w.Targets[4]);
             d->pOwner = &stray;
             if (checked) w.Game->DestroyObject(w.Targets[4]);
             std::string answer = w.Game->DanmakuDrift();
             d->pOwner = w.Targets[4];
             return answer;
         }},
        {"an emitter's owner, after a frame", "cache drift after the object pass: emitter 0 of 1 names an owner that is not live",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT stray;
             ZR_DANMAK* d = w.Game->CreateDanmaku(nullptr, nullptr, w.pTurner);
             d->pOwner = &stray;
             if (checked) w.Game->Update();
             std::string answer = w.Game->CacheDrift();
             d->pOwner = w.pTurner;
             return answer;
         }},
        // The contact pass asks before it grazes: in the checked build the pass stops first.
        {"the graze candidates", "cache drift after the attack pass: the graze candidates give 0 grazes where the full pass gives 1",
         [](bool) {
             CROWD c;
             c.Game->Collide();
             return c.Game->GrazeDrift();
         },
         false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Cache);
        // The text the stop prints after its "after ...: ".
        const std::string says = c.Says;
        const std::string what = says.substr(says.find(": ") + 2);
        if (!CHECKED_BUILD || c.AnsweredInCheckedBuild) {
            const std::string answer = c.Run(false);
            EXPECT_EQ(answer.rfind(what, 0), 0u) << answer;
        }
        if (CHECKED_BUILD) {
            EXPECT_DEATH(c.Run(true), says);
        }
    }
}

// What the program never does, and what the checked build stops on where it would need a path of
// its own: attackers added while the contacts are resolved, a kill resolved outside the contact
// pass, a lookup of the heading memo that answers for another velocity than the caller's.
TEST(CacheChecks, TheCheckedBuildStopsWhereAPathNoRunTakesWouldBeNeeded)
{
    if (!CHECKED_BUILD) GTEST_SKIP() << "an optimised build does not check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct CASE {
        const char* What;
        std::function<void()> Run;
        const char* Says;
    } cases[] = {
        {"an attacker added during the attack pass",
         [] {
             CROWD c;
             c.Game->WatchHit = [&c](ZR_OBJECT&, ZR_OBJECT&) { c.Game->AddAttacker(c.pShip); };
             c.Game->Collide();
         },
         "cache drift after the attack pass: attackers came or went while its contacts were resolved"},
        {"a kill resolved outside the contact pass",
         [] {
             CROWD c;
             c.Game->WatchHit = nullptr;
             ZR_OBJECT* enemy = c.Game->Attackers[1];
             enemy->Life = 0;  // dies of any blow
             c.Game->ResolveHit(c.pShip, enemy);
             c.Game->Collide();
         },
         "cache drift after the last contact pass: 1 of its deaths are still kept"},
        {"the heading memo written behind its door, then looked up",
         [] {
             WORLD w;
             w.Game->Update();
             w.Targets[0]->SetVelocity(1.0f, 2.0f);
             w.Targets[0]->Heading += 1;
             w.Game->Update();
         },
         "cache drift after a heading lookup: the heading memo of serial 2 gives"},
    };
    for (const CASE& c : cases) EXPECT_DEATH(c.Run(), c.Says) << c.What;
}

}  // namespace
