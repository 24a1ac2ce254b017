// The caches' checks: a cache written behind its door is named by what the game asks, and the
// checked build stops the frame in which it is found.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object_attribs.h"
#include "test_world.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_debug.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_hit.h"
#include "zr_joint.h"
#include "zr_live_list_drift.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"
#include "zr_stage.h"

namespace {

// A stop's text as a death test's pattern that matches it as it stands: some texts hold brackets.
std::string Literally(const std::string& text)
{
    std::string pattern;
    for (char ch : text) {
        if (std::strchr("\\^$.|?*+()[]{}", ch)) pattern += '\\';
        pattern += ch;
    }
    return pattern;
}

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
    TEST_WORLD Game;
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
        Layer.Kind = 3;
        Stage.PrioList.Add(&Layer);
        TargetDef.Kind = 0;  // kind bit 0: mask 1 of a homer
        HomerDef.Kind = 1;
        TurnerDef.Kind = 1;
        for (ZD_OBJECT* d : {&TargetDef, &HomerDef, &TurnerDef}) {
            d->Attrib = CANDIDATE;
            d->Param[ZD_OBJECT::PARAM_PATTERN] = 1;
            d->Param[ZD_OBJECT::PARAM_LIFE] = 1;
        }
        // Homes on a random object of kind mask 1 for a long while; turns for a long while.
        Script(Homing, CMD_HOMING, {0, 3, 0, 100, 1000, 1000});
        Script(Turning, CMD_DIRECTION, {1, 0, 5, 100, 100000});
        ChainDef.Attrib = Bit(ZR_OBJECT::ATTR_JOINT);
        ChainDef.Born.Control = 2;
        for (int32_t i = 0; i < 2; i++) ChainDef.Born.Joints.Add(new ZD_OBJECT_JOINT);
        ZR_GAME& g = Game.Start({.pProject = &Project, .pStage = &Stage, .SceneGoesOn = true});
        g.PlayRect = ZD_RECTI{0, 0, 384, 448};
        g.Hooks().SetPlayerInput = [](ZR_PLAYER&, uint32_t) {};
        g.Hooks().UpdatePlayer = [](ZR_PLAYER&) {};
        g.Hooks().QueueAppears = [](ZR_GAME&) {};
        g.Hooks().SpawnAppears = [](ZR_GAME&) {};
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
    TEST_WORLD Game;
    ZR_OBJECT* pShip = nullptr;

    static void Square(ZR_HITAREA& area, float x, float y, float half)
    {
        ZD_ALIST<ZD_RECTF> list{0};
        list.Add(ZD_RECTF{-half, -half, 2 * half, 2 * half});
        area.BuildFromRects(list, x, y, 65536, 0);
    }
    CROWD()
    {
        ShipDef.Kind = 0;
        EnemyDef.Kind = 11;  // its mask names kind 0
        ZR_GAME& g = Game.Start();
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
            g.Contacts().AddAttacker(a);
        }
        g.Contacts().AddTarget(pShip);
        g.Hooks().WatchHit = [this](ZR_OBJECT&, ZR_OBJECT&) { Square(pShip->GrazeArea, 200, 0, 16); };
    }
};

// The crowd's contacts with two more targets that nothing reaches, of kind bits 0 and 3, while the
// first contact makes the entry of the kind bit's bucket name the target: what the buckets' check
// answers then.
std::string BucketsWith(int32_t bit, size_t entry, int32_t target)
{
    ZD_OBJECT otherDef;
    otherDef.Kind = 3;  // kind bit 3, named by the enemies' mask
    CROWD c;
    for (ZD_OBJECT* def : {&c.ShipDef, &otherDef}) {
        ZR_OBJECT* t = c.Game->CreateObject(def, nullptr);
        SetAttribs(*t, Bit(ZR_OBJECT::ATTR_DEFENCE));
        CROWD::Square(t->DefenceArea, 1000, 1000, 4);
        c.Game->Contacts().AddTarget(t);
    }
    c.Game->Hooks().WatchHit = [&c, bit, entry, target](ZR_OBJECT&, ZR_OBJECT&) {
        ZR_CONTACTS::BUCKET_DRIFT::Misplace(c.Game->Contacts(), bit, entry, target);
    };
    c.Game->Contacts().Collide();
    return c.Game->Contacts().BucketDrift();
}

// The crowd with a third attacker of a mask of its own (kind 4: mask bit 9 alone) and a target of
// kind bit 9, both out of reach; the first contact makes bucket 9's one entry name the ship. Only
// the third attacker's mask reads that bucket.
std::string SecondMaskBucketNamingTheShip()
{
    ZD_OBJECT attackerDef, targetDef;
    attackerDef.Kind = 4;
    targetDef.Kind = 9;
    CROWD c;
    ZR_OBJECT* a = c.Game->CreateObject(&attackerDef, nullptr);
    SetAttribs(*a, Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE));
    CROWD::Square(a->AttackArea, 2000, 2000, 4);
    c.Game->Contacts().AddAttacker(a);
    ZR_OBJECT* t = c.Game->CreateObject(&targetDef, nullptr);
    SetAttribs(*t, Bit(ZR_OBJECT::ATTR_DEFENCE));
    CROWD::Square(t->DefenceArea, 1000, 1000, 4);
    c.Game->Contacts().AddTarget(t);
    c.Game->Hooks().WatchHit = [&c](ZR_OBJECT&, ZR_OBJECT&) { ZR_CONTACTS::BUCKET_DRIFT::Misplace(c.Game->Contacts(), 9, 0, 0); };
    c.Game->Contacts().Collide();
    return c.Game->Contacts().BucketDrift();
}

TEST(CacheChecks, AFrameOfTheWorldsAgreesWithEveryPlainForm)
{
    WORLD w;
    for (int32_t frame = 0; frame < 5; frame++) {
        w.Game->Update();
        EXPECT_EQ(w.Game->CacheDrift(), "") << "frame " << frame;
    }
    // The frames meant something: the homer picked a target and the turner turned.
    EXPECT_NE(w.pTurner->Local.VX, 0.0f);
    // Candidates that change through their doors while the pass runs, after the homer has asked:
    // the homing candidates kept up to date agree with a fresh build, slot for slot and node for
    // node.
    {
        WORLD changed;
        std::string seen = "not asked";
        changed.Game->Hooks().UpdateObject = [&changed, &seen](ZR_OBJECT& o) {
            bool kept = o.Update();
            if (&o == changed.pHomer) {
                changed.Targets[2]->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, false);
                changed.Targets[3]->SetInvincibleCount(5);
                changed.Targets[3]->SetInvincibleCount(0);
                seen = changed.Game->CacheDrift();
            }
            return kept;
        };
        changed.Game->Update();
        EXPECT_EQ(seen, "");
    }
    CROWD c;
    c.Game->Hooks().WatchHit = nullptr;
    c.Game->Contacts().Collide();
    EXPECT_EQ(c.Game->Contacts().GrazeDrift(), "");
    EXPECT_EQ(c.Game->Contacts().BucketDrift(), "");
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
             w.Game->Hooks().UpdateObject = [&w, &seen, checked](ZR_OBJECT& o) {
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
        // The turner's script comes after the homer's in the live list.
        {"a shared blank cell of a later script", "cache drift after the object pass: the shared blank cell of sheet 5",
         [](bool checked) {
             WORLD w;
             w.Game->Update();
             w.Turning.Sheets[5]->Blank.Param[1] = 9;
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        // A node of the tree alone, its candidates and their count kept: once the homer has asked,
        // unless the pass is to find it, the node is mended before the pass ends.
        {"a node of the homing candidates' tree", "cache drift after the object pass: node 1 of the homing tree of mask 1 holds",
         [](bool checked) {
             WORLD w;
             std::string seen;
             w.Game->Hooks().UpdateObject = [&w, &seen, checked](ZR_OBJECT& o) {
                 bool kept = o.Update();
                 if (&o == w.pHomer) {
                     ZR_GAME::LIVE_LIST_DRIFT::HomingNode(*w.Game, 1, 1) += 1;
                     seen = w.Game->CacheDrift();
                     if (!checked) ZR_GAME::LIVE_LIST_DRIFT::HomingNode(*w.Game, 1, 1) -= 1;
                 }
                 return kept;
             };
             w.Game->Update();
             return seen;
         }},
        // A key written in place, past the insertions that keep the runs: asked at once, and
        // mended before the pass ends unless the pass is to find it.
        {"a draw list's runs", "cache drift after the object pass: the draw list of serial",
         [](bool checked) {
             WORLD w;
             std::string seen;
             w.Game->Hooks().UpdateObject = [&w, &seen, checked](ZR_OBJECT& o) {
                 bool kept = o.Update();
                 if (&o == w.pTurner) {
                     o.DrawChildren.Insert(w.Targets[0], 1);
                     auto* first = o.DrawChildren.First();
                     const auto key = first->Key;
                     first->Key = key + 1;
                     seen = w.Game->CacheDrift();
                     if (!checked) first->Key = key;
                 }
                 return kept;
             };
             w.Game->Update();
             return seen;
         }},
        {"a formation's member index", "cache drift after the object pass: formation 0 holds serial 2 in slot 0 where the member index does not",
         [](bool checked) {
             WORLD w;
             auto* record = new ZR_GAME::APPEAR;
             w.Game->GroupAppearList.Add(record);
             record->Members.Add(w.Targets[0]->Serial());  // past ZR_FORMATIONS::Join
             if (checked) w.Game->Update();
             return w.Game->CacheDrift();
         }},
        // An emitter's owner is compared as an address only: any object the list does not hold.
        // The end of a destruction that took an owner looks, and every frame's object pass.
        {"an emitter's owner, at a destruction", "cache drift after a destruction: emitter 0 of 1 names an owner that is not live",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT stray;
             ZR_DANMAK* d = w.Game->Emitters.Create(nullptr, nullptr, w.Targets[4]);
             d->pOwner = &stray;
             if (checked) w.Game->DestroyObject(w.Targets[4]);
             std::string answer = w.Game->Emitters.OwnerDrift();
             d->pOwner = w.Targets[4];
             return answer;
         }},
        {"an emitter's owner, after a frame", "cache drift after the object pass: emitter 0 of 1 names an owner that is not live",
         [](bool checked) {
             WORLD w;
             ZR_OBJECT stray;
             ZR_DANMAK* d = w.Game->Emitters.Create(nullptr, nullptr, w.pTurner);
             d->pOwner = &stray;
             if (checked) w.Game->Update();
             std::string answer = w.Game->CacheDrift();
             d->pOwner = w.pTurner;
             return answer;
         }},
        {"a goto's jump label", "cache drift after a jump-target lookup: the jump labels' index of sheet 0 finds key 5 at (3, 2) where the walk finds no label",
         [](bool checked) {
             ZD_SCRIPT s;
             s.AddSheet();
             ZD_SCRIPT_LOGIC* label = s.GetCell(0, 3, 2);
             label->SetCommand(CMD_JUMP_LABEL);
             label->Param[0] = 5;
             int32_t column = 0, row = 0;
             s.FindJumpTarget(0, 5, column, row);
             label->Param[0] = 6;
             if (checked) s.FindJumpTarget(0, 5, column, row);
             return s.JumpTargetDrift(0, 5);
         }},
        {"a definition's enabled effects",
         "cache drift after a creation: the enabled effects gathered for object 0 are 1 where its 2 effects have 2 enabled, first apart at 1",
         [](bool checked) {
             WORLD w;
             ZD_OBJECT def;
             def.Effects.Add(ZD_OBJECT::NewEffect(ZD_OBJECT_EFF::RASX));
             def.Effects.Add(ZD_OBJECT::NewEffect(ZD_OBJECT_EFF::RASY));
             def.Effects[0]->Enabled = true;
             w.Game->CreateObject(&def, nullptr);
             def.Effects[1]->Enabled = true;  // behind EffectsChanged
             if (checked) w.Game->CreateObject(&def, nullptr);
             return def.EnabledEffectsDrift();
         }},
        // The contact pass asks before it grazes: in the checked build the pass stops first.
        {"the graze candidates", "cache drift after the attack pass: the graze candidates give 0 grazes where the full pass gives 1",
         [](bool) {
             CROWD c;
             c.Game->Contacts().Collide();
             return c.Game->Contacts().GrazeDrift();
         },
         false},
        // The crowd with two more targets out of reach, so the enemies' buckets are merged: bucket 0
        // holds targets 0 and 1, bucket 3 target 2. The first contact makes an entry the pass has
        // passed name another target; the pass asks once its attackers are through, and in the
        // checked build it stops there. The second names the same targets as often as every pair.
        {"a kind bucket naming a target of another kind",
         "cache drift after the attack pass: the kind buckets let attacker 0 try 2 targets where trying every pair gives 3, first apart at pair 0",
         [](bool) { return BucketsWith(0, 0, 2); }, false},
        {"a kind bucket naming a target twice",
         "cache drift after the attack pass: the kind buckets let attacker 0 try 3 targets where trying every pair gives 3, first apart at pair 0",
         [](bool) { return BucketsWith(0, 0, 1); }, false},
        {"a kind bucket only a later attacker's mask reads",
         "cache drift after the attack pass: the kind buckets let attacker 2 try 1 targets where trying every pair gives 1, first apart at pair 0",
         [](bool) { return SecondMaskBucketNamingTheShip(); }, false},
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
            EXPECT_DEATH(c.Run(true), Literally(says));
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
             c.Game->Hooks().WatchHit = [&c](ZR_OBJECT&, ZR_OBJECT&) { c.Game->Contacts().AddAttacker(c.pShip); };
             c.Game->Contacts().Collide();
         },
         "cache drift after the attack pass: attackers came or went while its contacts were resolved"},
        {"a kill resolved outside the contact pass",
         [] {
             CROWD c;
             c.Game->Hooks().WatchHit = nullptr;
             ZR_OBJECT* enemy = c.Game->Contacts().AttackerList()[1];
             enemy->Life = 0;  // dies of any blow
             c.Game->Contacts().ResolveHit(c.pShip, enemy);
             c.Game->Contacts().Collide();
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
