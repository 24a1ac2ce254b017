// The index of emitters by owner against the plain walk of the emitter list it stands for: the
// same emitters go, in the same order, and the list keeps the rest in theirs; a stop costs its
// owner's emitters, not the list; and an index written behind its door stops the checked build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_world.h"
#include "zd_debug.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_object.h"

namespace {

// The plain form: the list walked in order, each emitter of the owner taken out as it is met.
namespace plain {

struct EMITTER {
    int Id;
    const ZR_OBJECT* pOwner;
    bool Done;  // released and finished
};

std::vector<int> TakeOut(std::vector<EMITTER>& list, const std::function<bool(const EMITTER&)>& goes)
{
    std::vector<int> gone;
    std::vector<EMITTER> kept;
    for (const EMITTER& e : list) (goes(e) ? gone.push_back(e.Id) : kept.push_back(e));
    list = kept;
    return gone;
}

}  // namespace plain

// A game on a stage whose scene always goes on, over bare owners; every emitter carries an id,
// told when it goes.
struct RIG {
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    ZD_OBJECT Bullet;
    TEST_WORLD Game;
    std::map<const ZR_DANMAK*, int> Ids;
    std::vector<int> Gone;
    int NextId = 0;

    RIG()
    {
        Game.Start({.pProject = &Project, .pStage = &Stage, .SceneGoesOn = true});
        Game->Hooks().WatchEmitterGone = [this](ZR_DANMAK& d) {
            auto at = Ids.find(&d);
            Gone.push_back(at == Ids.end() ? -1 : at->second);
            if (at != Ids.end()) Ids.erase(at);
        };
    }
    ~RIG()
    {
        Game.reset();
        System.pDevice = nullptr;
    }
    ZR_OBJECT* Owner() { return Game->NewObject(); }
    ZR_DANMAK* Start(ZR_OBJECT* owner)
    {
        ZR_DANMAK* d = Game->Emitters.Create(nullptr, &Bullet, owner);
        if (d) Ids[d] = NextId++;
        return d;
    }
    // The ids of the list's emitters in order, empty slots passed over.
    std::vector<int> Listed() const
    {
        std::vector<int> out;
        for (ZR_DANMAK* d : Game->Emitters.All())
            if (d) out.push_back(Ids.at(d));
        return out;
    }
};

std::vector<int> IdsOf(const std::vector<plain::EMITTER>& list)
{
    std::vector<int> out;
    for (const plain::EMITTER& e : list) out.push_back(e.Id);
    return out;
}

// Random starts, stops, emitters run out and owners destroyed, some owners made at the address of
// one just freed: after each, the emitters that went and their order are the plain walk's, and
// so are the ones kept.
TEST(EmittersByOwner, StopsSweepsAndRunOutEmittersTakeWhatThePlainWalkTakesInItsOrder)
{
    for (uint32_t seed = 1; seed <= 24; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RIG rig;
        std::mt19937 random(seed);
        auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
        std::vector<ZR_OBJECT*> owners;
        for (int i = 0; i < 7; i++) owners.push_back(rig.Owner());
        std::vector<plain::EMITTER> model;
        std::map<int, ZR_DANMAK*> byId;
        for (int op = 0; op < 600; op++) {
            rig.Gone.clear();
            std::vector<int> expected;
            const uint32_t kind = random() % 20;
            if (kind < 10) {
                ZR_OBJECT* owner = owners[pick(owners.size())];
                ZR_DANMAK* d = rig.Start(owner);
                ASSERT_NE(d, nullptr);
                byId[rig.Ids[d]] = d;
                model.push_back({rig.Ids[d], owner, false});
            } else if (kind < 15) {
                const ZR_OBJECT* owner = owners[pick(owners.size())];
                expected = plain::TakeOut(model, [owner](const plain::EMITTER& e) { return e.pOwner == owner; });
                rig.Game->Emitters.StopOf(owner);
            } else if (kind < 17) {
                // Some emitters have run their course and been let go: the frame's pass frees them.
                for (plain::EMITTER& e : model)
                    if (random() % 3 == 0) {
                        e.Done = true;
                        byId[e.Id]->Released = byId[e.Id]->Finished = true;
                    }
                expected = plain::TakeOut(model, [](const plain::EMITTER& e) { return e.Done; });
                rig.Game->Update();
            } else if (kind < 19) {
                // An owner destroyed: its emitters go in the sweep at the destruction's end. Its
                // successor may well get its storage.
                const size_t at = pick(owners.size());
                const ZR_OBJECT* owner = owners[at];
                expected = plain::TakeOut(model, [owner](const plain::EMITTER& e) { return e.pOwner == owner; });
                rig.Game->DestroyObject(owners[at]);
                owners[at] = rig.Owner();
            } else {
                // A burst of stops and starts of one owner, as a script in a loop makes them.
                ZR_OBJECT* owner = owners[pick(owners.size())];
                for (int k = 0; k < 40; k++) {
                    std::vector<int> gone = plain::TakeOut(model, [owner](const plain::EMITTER& e) { return e.pOwner == owner; });
                    expected.insert(expected.end(), gone.begin(), gone.end());
                    rig.Game->Emitters.StopOf(owner);
                    ZR_DANMAK* d = rig.Start(owner);
                    byId[rig.Ids[d]] = d;
                    model.push_back({rig.Ids[d], owner, false});
                }
            }
            ASSERT_EQ(rig.Gone, expected) << "op " << op;
            ASSERT_EQ(rig.Listed(), IdsOf(model)) << "op " << op;
            ASSERT_EQ(rig.Game->Emitters.Live(), static_cast<int32_t>(model.size())) << "op " << op;
            ASSERT_EQ(rig.Game->Emitters.Drift(), "") << "op " << op;
        }
        // A frame closes the list up, as the plain walk left it after each removal.
        rig.Game->Update();
        EXPECT_EQ(rig.Game->Emitters.All().Count, static_cast<int32_t>(model.size()));
        EXPECT_EQ(rig.Listed(), IdsOf(model));
    }
}

// The fault: each stop walked the whole list, so a script stopping and starting in a loop beside
// a full list paid the list on every stop.
TEST(EmittersByOwner, AStopLooksAtItsOwnersEmittersNotTheWholeList)
{
    RIG rig;
    ZR_OBJECT* holder = rig.Owner();
    ZR_OBJECT* looper = rig.Owner();
    constexpr int32_t HELD = 20000, LOOPS = 5000;
    for (int32_t i = 0; i < HELD; i++) ASSERT_NE(rig.Start(holder), nullptr);
    const int64_t before = rig.Game->Emitters.Scans();
    for (int32_t i = 0; i < LOOPS; i++) {
        ASSERT_NE(rig.Start(looper), nullptr);
        rig.Game->Emitters.StopOf(looper);
        // An owner with no emitter costs nothing either.
        rig.Game->Emitters.StopOf(looper);
    }
    // One look at each emitter stopped, and the compactions they paid for; the plain walk looked
    // at the whole list twice a loop, 2 x 5,000 x 20,000 entries.
    EXPECT_LE(rig.Game->Emitters.Scans() - before, int64_t(3) * LOOPS);
    EXPECT_EQ(rig.Game->Emitters.Live(), HELD);
    EXPECT_EQ(rig.Game->Emitters.Drift(), "");
    rig.Game->Update();
    EXPECT_EQ(rig.Game->Emitters.All().Count, HELD);
}

// The index written behind its door: what the game answers names it, and in the checked build
// the frame that finds it stops there.
TEST(EmittersByOwner, AnIndexWrittenBehindItsDoorIsFoundAndStopsTheCheckedBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using DRIFT = ZR_EMITTERS::DRIFT;
    struct CASE {
        const char* What;
        const char* Says;  // what the game answers, and the stop prints after "cache drift after the object pass: "
        // Breaks the index, and gives what mends it again for the game's teardown.
        std::function<std::function<void()>(RIG&, ZR_OBJECT*, ZR_OBJECT*)> Break;
    } cases[] = {
        {"two emitters of one owner swapped in the list", "the emitters by owner give slot 1 where a walk of the list finds slot 0",
         [](RIG& rig, ZR_OBJECT* a, ZR_OBJECT*) {
             rig.Start(a);
             rig.Start(a);
             auto swap = [g = rig.Game.get()] {
                 ZD_ALIST<ZR_DANMAK*>& list = DRIFT::List(g->Emitters);
                 std::swap(list[0], list[1]);
                 std::swap(DRIFT::Slot(*list[0]), DRIFT::Slot(*list[1]));
             };
             swap();
             return swap;
         }},
        {"an owner's chain cut", "the emitters by owner give slot -1 where a walk of the list finds slot 2",
         [](RIG& rig, ZR_OBJECT* a, ZR_OBJECT* b) {
             ZR_DANMAK* first = rig.Start(a);
             rig.Start(b);
             ZR_DANMAK* last = rig.Start(a);
             DRIFT::Next(*first) = nullptr;
             return std::function<void()>([first, last] { DRIFT::Next(*first) = last; });
         }},
        {"an owner's chain linked forward and not back", "the emitters by owner link slot 0 forward and not back",
         [](RIG& rig, ZR_OBJECT* a, ZR_OBJECT* b) {
             ZR_DANMAK* first = rig.Start(a);
             rig.Start(b);
             ZR_DANMAK* last = rig.Start(a);
             DRIFT::Prev(*last) = nullptr;
             return std::function<void()>([first, last] { DRIFT::Prev(*last) = first; });
         }},
        // The frame closes the list up before its object pass: the slot comes again in that pass.
        {"an empty slot the count of empty slots missed", "the emitter list has 1 empty slots where its count says 0",
         [](RIG& rig, ZR_OBJECT* a, ZR_OBJECT*) {
             rig.Start(a);
             ZR_GAME* g = rig.Game.get();
             ZD_ALIST<ZR_DANMAK*>& list = DRIFT::List(g->Emitters);
             list.Add(nullptr);
             g->Hooks().UpdateObject = [&list](ZR_OBJECT& o) {
                 const bool kept = o.Update();
                 if (list[list.Count - 1]) list.Add(nullptr);
                 return kept;
             };
             return std::function<void()>([&list] { list.Count--; });
         }},
        {"an emitter listed behind the door", "the emitters by owner give slot -1 where a walk of the list finds slot 1",
         [](RIG& rig, ZR_OBJECT* a, ZR_OBJECT* b) {
             rig.Start(a);
             ZR_DANMAK* d = new ZR_DANMAK;
             d->pGame = rig.Game.get();
             d->pOwner = b;
             DRIFT::Slot(*d) = 1;
             rig.Ids[d] = -2;
             DRIFT::List(rig.Game->Emitters).Add(d);
             return std::function<void()>([g = rig.Game.get(), d] {
                 DRIFT::List(g->Emitters).Count--;
                 delete d;
             });
         }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        auto run = [&c](bool frame) {
            RIG rig;
            ZR_OBJECT* a = rig.Owner();
            ZR_OBJECT* b = rig.Owner();
            const std::function<void()> mend = c.Break(rig, a, b);
            if (frame) rig.Game->Update();
            const std::string drift = rig.Game->Emitters.Drift();
            // The game's teardown meets the index whole again.
            mend();
            return drift;
        };
        EXPECT_EQ(run(false), c.Says);
        if (CHECKED_BUILD) {
            // An owner whose emitter the broken index hides outlives the sweep of its destruction,
            // and the check of the owners may see that first.
            EXPECT_DEATH(run(true), std::string("cache drift after (the object pass: ") + c.Says +
                                        "|a destruction: emitter [0-9]+ of [0-9]+ names an owner that is not live)");
        } else {
            // The optimised build asks nothing: the frame runs on.
            EXPECT_EQ(run(true), c.Says);
        }
    }
}

}  // namespace
