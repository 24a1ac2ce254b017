#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "test_world.h"
#include "zd_debug.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_script.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_joint.h"
#include "zr_live_index.h"
#include "zr_live_list_drift.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"


namespace {

constexpr uint32_t Bit(int n)
{
    return 1u << n;
}

class ObjectTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<ZD_OBJECT>> Defs;
    TEST_WORLD Game;

    void SetUp() override { Game.Start({.SceneGoesOn = true}); }
    void TearDown() override { Game.reset(); }

    ZD_OBJECT* NewDef()
    {
        Defs.push_back(std::make_unique<ZD_OBJECT>());
        return Defs.back().get();
    }
    // A joint of the definition whose child object is `child` (null: none).
    ZD_OBJECT_JOINT* AddJoint(ZD_OBJECT* def, ZD_OBJECT* child)
    {
        def->Attrib |= Bit(ZR_OBJECT::ATTR_JOINT);
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->Object = ZD_GUID{child ? 1 : 0, child};
        def->Born.Joints.Add(joint);
        return joint;
    }
    ZR_OBJECT* Child(ZR_OBJECT* parent)
    {
        ZR_OBJECT* o = Game->NewObject();
        Game->SetParent(o, parent->Serial());
        return o;
    }
    std::vector<int32_t> Live()
    {
        std::vector<int32_t> out;
        for (ZR_OBJECT* o : Game->LiveObjects()) out.push_back(o->Serial());
        return out;
    }
};

TEST_F(ObjectTest, KindGivesTheCollisionBits)
{
    struct {
        int32_t Kind, HitMask, KindBits, PriorityId;
    } cases[] = {
        {0, 16, 1, 3},   {1, 0, 2, 7},     {2, 16, 4, 3},  {3, 16, 8, 3},    {4, 512, 16, 3}, {5, 1, 32, 3},
        {6, 11, 192, 3}, {7, 2, 128, 3},   {8, 15, 256, 3}, {9, 0, 512, 3},  {10, 9, 64, 3},  {11, 25, 29, 3},
        {12, 0, 0, 3},   {-1, 0, 0, 3},    {1000, 0, 0, 3},
    };
    for (auto& c : cases) {
        ZD_OBJECT* def = NewDef();
        def->Kind = c.Kind;
        ZR_OBJECT* o = Game->CreateObject(def, nullptr);
        EXPECT_EQ(o->HitMask, c.HitMask) << c.Kind;
        EXPECT_EQ(o->KindBits(), c.KindBits) << c.Kind;
        EXPECT_EQ(o->PriorityId, c.PriorityId) << c.Kind;
    }
}

TEST_F(ObjectTest, CreationTakesTheDefinitionsStartValues)
{
    ZR_OBJECT* bare = Game->CreateObject(nullptr, nullptr);
    EXPECT_EQ(bare->Serial(), 1);
    EXPECT_EQ(Game->NextSerial, 2);
    EXPECT_EQ(Game->LiveObjects()[0], bare);
    EXPECT_EQ(bare->pGame, Game.get());
    EXPECT_EQ(bare->pDef, nullptr);
    EXPECT_EQ(bare->PriorityId, 3);
    EXPECT_EQ(bare->Local.Zoom, 65536);
    EXPECT_EQ(bare->World.Zoom, 0);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(bare->Local.MulColor0[i], 1.0f);
        EXPECT_EQ(bare->Local.MulColor1[i], 1.0f);
        EXPECT_EQ(bare->Local.AddColor0[i], 0.0f);
        EXPECT_EQ(bare->World.MulColor0[i], 0.0f);
    }
    EXPECT_EQ(bare->pScript, nullptr);
    EXPECT_EQ(bare->pChain, nullptr);
    EXPECT_EQ(bare->HitMask, 0);

    ZD_OBJECT* def = NewDef();
    for (int i = 0; i < ZD_OBJECT::PARAM_MAX; i++) def->Param[i] = 10 + i;
    def->Attrib = Bit(0) | Bit(ZR_OBJECT::ATTR_FOCUS) | Bit(ZR_OBJECT::ATTR_TIMESTOP);
    ZR_OBJECT* o = Game->CreateObject(def, nullptr);
    EXPECT_EQ(o->pDef, def);
    EXPECT_EQ(o->PatternSel, 10);
    EXPECT_EQ(o->Life, 11);
    EXPECT_EQ(o->Attack, 12);
    EXPECT_EQ(o->Score, 14);
    EXPECT_EQ(o->Attrib(), def->Attrib);
    EXPECT_EQ(Game->pFocus, o);
    EXPECT_TRUE(Game->TimeStop);
    EXPECT_EQ(o->Local.X, 0.0f);
}

TEST_F(ObjectTest, ScriptContextFromTheGivenScriptOrTheFirstListed)
{
    ZD_SCRIPT given, listed;
    ZD_OBJECT* withScript = NewDef();
    withScript->SctGuids.Add(ZD_GUID{5, &listed});
    ZD_OBJECT* unresolved = NewDef();
    unresolved->SctGuids.Add(ZD_GUID{6, nullptr});
    ZD_OBJECT* none = NewDef();
    struct {
        ZD_OBJECT* Def;
        ZD_SCRIPT* Given;
        bool Context;
        ZD_SCRIPT* Bound;
    } cases[] = {
        {withScript, nullptr, true, &listed},
        {withScript, &given, true, &given},
        {unresolved, nullptr, true, nullptr},  // bound to no script: its threads do nothing
        {none, nullptr, false, nullptr},
        {none, &given, true, &given},
        {nullptr, &given, false, nullptr},  // no definition: nothing more is made
    };
    for (auto& c : cases) {
        ZR_OBJECT* o = Game->CreateObject(c.Def, c.Given);
        ASSERT_EQ(o->pScript != nullptr, c.Context);
        if (!o->pScript) continue;
        EXPECT_EQ(o->pScript->pScript, c.Bound);
        EXPECT_EQ(o->pScript->pOwner, o);
        EXPECT_EQ(o->pScript->pGame, Game.get());
    }
}

TEST_F(ObjectTest, ScriptThreadZeroStartsAtEntryZero)
{
    ZD_SCRIPT script;
    script.ApplyCreationDefaults(nullptr);  // its entry 0 sits at column 1, row 0 of sheet 0
    ZR_OBJECT* o = Game->CreateObject(NewDef(), &script);
    ASSERT_NE(o->pScript, nullptr);
    const ZR_SCRIPT::THREAD& t = o->pScript->Threads[0];
    EXPECT_TRUE(t.Active);
    EXPECT_EQ(t.Column, 1);
    EXPECT_EQ(t.Row, 0);
    EXPECT_EQ(t.HomeColumn, 1);
    EXPECT_FALSE(o->pScript->Threads[1].Active);
}

TEST_F(ObjectTest, EnabledEffectsGiveTheBaseGridFirstThenOnePerDefinition)
{
    ZD_OBJECT* def = NewDef();
    for (int32_t kind : {ZD_OBJECT_EFF::UVSCR, ZD_OBJECT_EFF::RASX, ZD_OBJECT_EFF::RASY, ZD_OBJECT_EFF::UVSCR,
                         ZD_OBJECT_EFF::RASX})
        def->Effects.Add(ZD_OBJECT::NewEffect(kind));
    def->Effects[1]->Enabled = true;
    def->Effects[2]->Enabled = true;
    def->Effects[3]->Enabled = true;
    def->Effects[4]->Enabled = true;
    def->Effects[4]->Index = 7;  // a kind that does not exist
    ZR_OBJECT* o = Game->CreateObject(def, nullptr);
    ASSERT_EQ(o->MeshEffects.Count, 4);
    EXPECT_EQ(typeid(*o->MeshEffects[0]), typeid(ZR_OBJECT_EFF));
    EXPECT_EQ(typeid(*o->MeshEffects[1]), typeid(ZR_OBJECT_RASX));
    EXPECT_EQ(typeid(*o->MeshEffects[2]), typeid(ZR_OBJECT_RASY));
    EXPECT_EQ(typeid(*o->MeshEffects[3]), typeid(ZR_OBJECT_UVSCR));

    for (ZD_OBJECT_EFF* e : def->Effects) e->Enabled = false;
    def->EffectsChanged();
    EXPECT_EQ(Game->CreateObject(def, nullptr)->MeshEffects.Count, 0);
    // The base grid comes from the first enabled definition whatever its kind.
    def->Effects[4]->Enabled = true;
    def->EffectsChanged();
    ZR_OBJECT* odd = Game->CreateObject(def, nullptr);
    ASSERT_EQ(odd->MeshEffects.Count, 1);
    EXPECT_EQ(typeid(*odd->MeshEffects[0]), typeid(ZR_OBJECT_EFF));
    EXPECT_EQ(odd->CreateEffect(nullptr, true), nullptr);
}

// A definition may store any number of disabled effects: its creations make the enabled ones
// without walking the rest each time (walked per creation, a field of bullets of such a definition
// made billions of looks a frame).
TEST_F(ObjectTest, ACreationWalksOnlyTheEnabledEffects)
{
    constexpr int32_t STORED = 20000, MADE = 1000;
    ZD_OBJECT* def = NewDef();
    for (int32_t i = 0; i < STORED; i++) def->Effects.Add(ZD_OBJECT::NewEffect(ZD_OBJECT_EFF::RASX));
    def->Effects[STORED / 2]->Enabled = true;
    def->Effects[STORED - 1]->Enabled = true;
    for (int32_t i = 0; i < MADE; i++) {
        ZR_OBJECT* o = Game->CreateObject(def, nullptr);
        ASSERT_EQ(o->MeshEffects.Count, 3);
        EXPECT_EQ(o->MeshEffects[1]->pDef, def->Effects[STORED / 2]);
        EXPECT_EQ(o->MeshEffects[2]->pDef, def->Effects[STORED - 1]);
    }
    EXPECT_LE(def->EffectsGathered, STORED) << "the stored effects are walked once";
}

TEST_F(ObjectTest, JointChainIsBuiltWithItsChildObjects)
{
    ZD_OBJECT* def = NewDef();
    ZD_OBJECT* arm = NewDef();
    ZD_OBJECT_JOINT* j0 = AddJoint(def, arm);
    j0->MinAngle = -90, j0->MaxAngle = 45, j0->MaxDelta = 250, j0->MinDis = 12, j0->MaxDis = 30;
    j0->PtnNo = 3, j0->TraceSpan = 4;
    AddJoint(def, nullptr)->TraceSpan = 5;  // a joint without an object still exists
    AddJoint(def, arm)->TraceSpan = 6;
    def->Born.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    def->Born.DrawType = 1;

    ZR_OBJECT* o = Game->CreateObject(def, nullptr);
    ZR_JOINTCHAIN* chain = o->pChain;
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->pOwner, o);
    EXPECT_EQ(chain->Control, 2);
    EXPECT_EQ(chain->DrawType, 1);
    EXPECT_FALSE(chain->Initialised);
    ASSERT_EQ(chain->Joints.Count, 3);
    const ZR_OBJECT_JOINT* j = chain->Joints[0];
    EXPECT_EQ(j->MinAngle, -90.0f * 0.017453279f);
    EXPECT_EQ(j->MaxAngle, 45.0f * 0.017453279f);
    EXPECT_EQ(j->MaxDelta, 250.0f * 0.017453279f * 0.01f);
    EXPECT_EQ(j->MinDis, 12.0f);
    EXPECT_EQ(j->MaxDis, 30.0f);
    EXPECT_EQ(j->PtnNo, 3);
    EXPECT_EQ(j->Object.pResource, arm);
    EXPECT_EQ(chain->TraceLength, 1 + 4 + 5 + 6);
    EXPECT_NE(chain->pTrace, nullptr);

    EXPECT_EQ(Game->LiveObjects().Count, 3);
    EXPECT_EQ(chain->Joints[1]->ChildSerial, 0);
    for (int32_t i : {0, 2}) {
        ZR_OBJECT* child = Game->FindObject(chain->Joints[i]->ChildSerial);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->pDef, arm);
        EXPECT_EQ(child->Link, ZR_OBJECT::LINK_JOINT);
        EXPECT_EQ(child->JointIndex, i);
        EXPECT_EQ(child->ParentSerial(), o->Serial());
        EXPECT_EQ(child->Z, 1);
    }
    EXPECT_EQ(Game->LiveObjects()[1]->Serial(), chain->Joints[0]->ChildSerial);

    // Reach control keeps no history; without attribute 4 there is no chain and no child.
    def->Born.Control = ZR_JOINTCHAIN::CONTROL_REACH;
    ZR_OBJECT* reach = Game->CreateObject(def, nullptr);
    EXPECT_EQ(reach->pChain->pTrace, nullptr);
    EXPECT_EQ(reach->pChain->TraceLength, 0);
    def->Attrib = 0;
    int32_t before = Game->LiveObjects().Count;
    EXPECT_EQ(Game->CreateObject(def, nullptr)->pChain, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, before + 1);
}

TEST_F(ObjectTest, AtTheCeilingOfLiveObjectsNothingIsMade)
{
    constexpr int32_t ceiling = 1 << 16;
    ASSERT_EQ(ZR_GAME::LIVE_OBJECTS_MAX, ceiling);
    ZD_OBJECT* def = NewDef();
    ZD_OBJECT* arm = NewDef();
    AddJoint(def, arm);
    AddJoint(def, arm);
    while (Game->LiveObjects().Count < ceiling - 2) Game->NewObject();

    // One place left below the ceiling: the owner and its first joint child take it, the second
    // joint keeps no child.
    ZR_OBJECT* owner = Game->CreateObject(def, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(owner->pChain, nullptr);
    ASSERT_EQ(owner->pChain->Joints.Count, 2);
    EXPECT_NE(owner->pChain->Joints[0]->ChildSerial, 0);
    EXPECT_EQ(owner->pChain->Joints[1]->ChildSerial, 0);
    EXPECT_EQ(Game->LiveObjects().Count, ceiling);

    const int32_t serial = Game->NextSerial;
    EXPECT_EQ(Game->CreateObject(def, nullptr), nullptr);
    EXPECT_EQ(Game->CreateObject(nullptr, nullptr), nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, ceiling);
    EXPECT_EQ(Game->NextSerial, serial);  // nothing made, no serial spent

    // Once one is freed there is room for one again.
    Game->DeleteObject(Game->LiveObjects()[0]);
    Game->Update();
    EXPECT_NE(Game->CreateObject(nullptr, nullptr), nullptr);
    EXPECT_EQ(Game->CreateObject(nullptr, nullptr), nullptr);
}

TEST_F(ObjectTest, AChainKeepsAtMostItsCeilingOfJointsAndOnlyTheirChildren)
{
    // A reaching chain's frame costs the square of its joints: a definition with thousands of
    // them gives the first JOINTS_PER_OBJECT_MAX, and the later joints' child objects are not made.
    constexpr int32_t ceiling = 256;
    ASSERT_EQ(ZR_GAME::JOINTS_PER_OBJECT_MAX, ceiling);
    ZD_OBJECT* def = NewDef();
    ZD_OBJECT* arm = NewDef();
    for (int32_t i = 0; i < 20000; i++) AddJoint(def, i == 0 || i == ceiling - 1 || i == ceiling || i == 19999 ? arm : nullptr);
    ZR_OBJECT* o = Game->CreateObject(def, nullptr);
    ASSERT_NE(o->pChain, nullptr);
    ASSERT_EQ(o->pChain->Joints.Count, ceiling);
    EXPECT_NE(o->pChain->Joints[0]->ChildSerial, 0);
    EXPECT_NE(o->pChain->Joints[ceiling - 1]->ChildSerial, 0);
    EXPECT_EQ(Game->LiveObjects().Count, 3);
    EXPECT_EQ(Game->ChainBudget.Joints(), ceiling);
    // A trace chain's history sums the spans of the joints it has.
    def->Born.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    for (ZD_OBJECT_JOINT* j : def->Born.Joints) j->TraceSpan = 2;
    EXPECT_EQ(Game->CreateObject(def, nullptr)->pChain->TraceLength, 1 + 2 * ceiling);
    EXPECT_EQ(Game->CacheDrift(), "");
}

TEST_F(ObjectTest, AllLiveChainsTogetherStayUnderTheJointCeiling)
{
    constexpr int64_t ceiling = 1 << 16;
    ASSERT_EQ(ZR_GAME::JOINTS_LIVE_MAX, ceiling);
    ZD_OBJECT* def = NewDef();
    ZD_OBJECT* arm = NewDef();
    for (int32_t i = 0; i < 256; i++) AddJoint(def, nullptr);
    std::vector<ZR_OBJECT*> made;
    for (int64_t n = 0; n < ceiling / 256; n++) made.push_back(Game->CreateObject(def, nullptr));
    EXPECT_EQ(made.back()->pChain->Joints.Count, 256);
    EXPECT_EQ(Game->ChainBudget.Joints(), ceiling);

    // Past the ceiling the object is made as ever, with no chain and so no joint children.
    ZD_OBJECT* small = NewDef();
    AddJoint(small, arm);
    ZR_OBJECT* none = Game->CreateObject(small, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->pChain, nullptr);
    const int32_t live = Game->LiveObjects().Count;

    // A destroyed owner gives its joints back; a chain made then takes what is left.
    Game->DestroyObject(made[0]);
    ZD_OBJECT* mid = NewDef();
    for (int32_t i = 0; i < 200; i++) AddJoint(mid, i == 199 ? arm : nullptr);
    EXPECT_EQ(Game->CreateObject(mid, nullptr)->pChain->Joints.Count, 200);
    ZR_OBJECT* cut = Game->CreateObject(def, nullptr);
    ASSERT_NE(cut->pChain, nullptr);
    EXPECT_EQ(cut->pChain->Joints.Count, 56);
    EXPECT_EQ(Game->ChainBudget.Joints(), ceiling);
    EXPECT_EQ(Game->LiveObjects().Count, live - 1 + 2 + 1);  // the 200th joint's child
    EXPECT_EQ(Game->CacheDrift(), "");
    Game->Clear();
    EXPECT_EQ(Game->ChainBudget.Joints(), 0);
}

TEST_F(ObjectTest, TraceHistoriesOfAllLiveChainsStayUnderTheirCeiling)
{
    // One chain retraces at most 65536 frames; all chains together hold at most the ceiling.
    constexpr int64_t ceiling = 1 << 22;
    ASSERT_EQ(ZR_GAME::TRACE_HISTORY_MAX, ceiling);
    ZD_OBJECT* snake = NewDef();
    AddJoint(snake, nullptr)->TraceSpan = 65535;
    AddJoint(snake, nullptr)->TraceSpan = 65535;
    snake->Born.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    std::vector<ZR_OBJECT*> made;
    for (int64_t n = 0; n < ceiling / 65536 - 1; n++) made.push_back(Game->CreateObject(snake, nullptr));
    EXPECT_EQ(made.back()->pChain->TraceLength, 65536);
    EXPECT_EQ(Game->ChainBudget.TraceEntries(), ceiling - 65536);

    // A family made at once: the owner takes its history before its joint children take theirs.
    ZD_OBJECT* tail = NewDef();
    AddJoint(tail, nullptr)->TraceSpan = 65535;
    tail->Born.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    ZD_OBJECT* head = NewDef();
    AddJoint(head, tail)->TraceSpan = 30000;
    AddJoint(head, tail)->TraceSpan = 35525;
    head->Born.Control = ZR_JOINTCHAIN::CONTROL_TRACE;
    ZR_OBJECT* family = Game->CreateObject(head, nullptr);
    ASSERT_EQ(Game->LiveObjects().Count, static_cast<int32_t>(made.size()) + 3);
    EXPECT_EQ(family->pChain->TraceLength, 65526);
    ZR_OBJECT* first = Game->FindObject(family->pChain->Joints[0]->ChildSerial);
    ZR_OBJECT* second = Game->FindObject(family->pChain->Joints[1]->ChildSerial);
    EXPECT_EQ(first->pChain->TraceLength, 10);
    // None left: one entry, the owner's own place, so the joints sit on their owner.
    EXPECT_EQ(second->pChain->TraceLength, 1);
    EXPECT_EQ(Game->ChainBudget.TraceEntries(), ceiling + 1);
    second->pChain->Update(0, 12.0f, 34.0f, 0, 0);
    EXPECT_EQ(second->pChain->Joints[0]->X, 12.0f);
    EXPECT_EQ(second->pChain->Joints[0]->DrawY, 34.0f);

    // Destroyed owners give their histories back, their joint children's with them.
    Game->DestroyObject(family);
    EXPECT_EQ(Game->ChainBudget.TraceEntries(), ceiling - 65536);
    Game->DestroyObject(made[0]);
    EXPECT_EQ(Game->CreateObject(tail, nullptr)->pChain->TraceLength, 65536);
    EXPECT_EQ(Game->CreateObject(snake, nullptr)->pChain->TraceLength, 65536);
    EXPECT_EQ(Game->CreateObject(snake, nullptr)->pChain->TraceLength, 1);
    EXPECT_EQ(Game->CacheDrift(), "");
    Game->Clear();
    EXPECT_EQ(Game->ChainBudget.TraceEntries(), 0);
}

TEST_F(ObjectTest, JointDefinitionsLeadingBackToTheirOwnerAreCut)
{
    ZD_OBJECT* self = NewDef();
    AddJoint(self, self);
    AddJoint(self, self);
    ZR_OBJECT* o = Game->CreateObject(self, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 1);
    EXPECT_EQ(o->pChain->Joints.Count, 2);
    EXPECT_EQ(o->pChain->Joints[0]->ChildSerial, 0);

    // A two-step loop keeps its first step.
    ZD_OBJECT* a = NewDef();
    ZD_OBJECT* b = NewDef();
    AddJoint(a, b);
    AddJoint(b, a);
    Game->CreateObject(a, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 3);

    // A definition used twice side by side is no loop.
    ZD_OBJECT* leaf = NewDef();
    ZD_OBJECT* body = NewDef();
    AddJoint(body, leaf);
    AddJoint(body, leaf);
    Game->CreateObject(body, nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 6);

    // A chain of distinct definitions nests sixteen joint levels at most.
    std::vector<ZD_OBJECT*> deep;
    for (int i = 0; i < 20; i++) deep.push_back(NewDef());
    for (int i = 0; i + 1 < 20; i++) AddJoint(deep[i], deep[i + 1]);
    Game->CreateObject(deep[0], nullptr);
    EXPECT_EQ(Game->LiveObjects().Count, 6 + 17);
}

TEST_F(ObjectTest, DestroyingAnObjectTakesItsChildrenJointsAndBulletsTheSameFrame)
{
    ZD_OBJECT* def = NewDef();
    ZD_OBJECT* arm = NewDef();
    AddJoint(def, arm);
    AddJoint(def, arm);
    ZR_OBJECT* before = Game->NewObject();
    ZR_OBJECT* owner = Game->CreateObject(def, nullptr);  // with two joint children
    ZR_OBJECT* child = Child(owner);
    child->Link = ZR_OBJECT::LINK_PARENT;
    ZR_OBJECT* grandchild = Child(child);
    ZR_OBJECT* bullet = Child(owner);
    ZR_OBJECT* queuedChild = Child(owner);
    ZR_OBJECT* lateChild = Child(owner);
    ZR_OBJECT* after = Game->NewObject();
    ZR_OBJECT* orphan = Game->NewObject();  // parent serial 0
    (void)grandchild, (void)bullet;
    // Children queued before and after their parent are each destroyed once.
    Game->DeleteObject(queuedChild);
    Game->DeleteObject(owner);
    Game->DeleteObject(lateChild);
    Game->Emitters.Create(nullptr, nullptr, owner);
    Game->Emitters.Create(nullptr, nullptr, after);
    ASSERT_EQ(Game->LiveObjects().Count, 11);

    Game->Update();
    EXPECT_EQ(Live(), (std::vector<int32_t>{before->Serial(), after->Serial(), orphan->Serial()}));
    ASSERT_EQ(Game->Emitters.All().Count, 1);
    EXPECT_EQ(Game->Emitters.All()[0]->pOwner, after);
    EXPECT_EQ(Game->DeleteQueue().Count, 0);
}

TEST_F(ObjectTest, ParentCyclesAndSerialZeroEndTheCascade)
{
    ZR_OBJECT* a = Game->NewObject();
    ZR_OBJECT* b = Game->NewObject();
    Game->SetParent(a, b->Serial());
    Game->SetParent(b, a->Serial());
    ZR_OBJECT* self = Game->NewObject();
    Game->SetParent(self, self->Serial());
    ZR_OBJECT* keep = Game->NewObject();
    Game->DeleteObject(a);
    Game->DeleteObject(self);
    Game->Update();
    EXPECT_EQ(Live(), std::vector<int32_t>{keep->Serial()});

    // Objects made before any stage carry serial 0; deleting one spares everything without a parent.
    Game->NextSerial = 0;
    ZR_OBJECT* zero = Game->NewObject();
    Game->NewObject();
    Game->DeleteObject(zero);
    Game->Update();
    EXPECT_EQ(Game->LiveObjects().Count, 2);
    Game->DeleteChildren(0);
    EXPECT_EQ(Game->LiveObjects().Count, 2);
}

TEST_F(ObjectTest, DestroyingAnObjectCutsEveryPointerLinkToIt)
{
    ZR_OBJECT* ship = Game->NewObject();
    ZR_OBJECT* option = Game->NewObject();
    ZR_OBJECT* bullet = Game->NewObject();
    Game->SetFirer(bullet, ship);  // its parent serial no longer names the ship, so it outlives it
    ZR_PLAYER* player = Game->CreatePlayer(nullptr);
    player->pShip = ship;
    player->Options[3].pObject = option;
    player->Options[5].pObject = ship;
    ship->pPlayer = player;
    Game->SetFocusObject(ship, true);
    Game->DeleteObject(ship);
    Game->Update();
    EXPECT_EQ(player->pShip, nullptr);
    EXPECT_EQ(player->Options[5].pObject, nullptr);
    EXPECT_EQ(player->Options[3].pObject, option);
    EXPECT_EQ(bullet->Firer(), nullptr);
    EXPECT_EQ(Game->pFocus, nullptr);
    EXPECT_EQ(Game->FindPlayerByShip(ship), nullptr);
}

TEST_F(ObjectTest, EachFieldAfterAStageEndFindsSerialsAndCutsFirersAsTheFirstDid)
{
    // A stage's end tears the whole field down at once, past the serial map and the firer chains;
    // the fields after it keep them again, object by object.
    for (int field = 0; field < 3; field++) {
        SCOPED_TRACE(testing::Message() << "field " << field);
        ZR_OBJECT* ship = Game->NewObject();
        ZR_OBJECT* bullet = Game->NewObject();
        Game->SetFirer(bullet, ship);
        ZR_OBJECT* gone = Game->NewObject();
        const int32_t serial = gone->Serial();
        Game->Update();
        Game->DeleteObject(gone);
        Game->Update();
        EXPECT_EQ(Game->FindObject(serial), nullptr);
        EXPECT_EQ(Game->FindObject(ship->Serial()), ship);
        Game->DestroyObject(ship);
        EXPECT_EQ(bullet->Firer(), nullptr);
        EXPECT_EQ(Game->FindObject(bullet->Serial()), bullet);
        Game->EndStage();
        EXPECT_EQ(Game->LiveObjects().Count, 0);
        Game->NextSerial = 1;
    }
}

// Tells its number to a log when its object's destructor frees the mesh effects, which it does
// after the object's children are gone: the log is the order in which destructions finish.
class RECORDEFF : public ZR_OBJECT_EFF {
public:
    RECORDEFF(std::vector<int>* log, int id) : Log(log), Id(id) {}
    ~RECORDEFF() override { Log->push_back(Id); }
    std::vector<int>* Log;
    int Id;
};

// Destruction written out plainly, every search a walk over the whole list.
struct TEARDOWNMODEL {
    std::vector<int32_t> Serial, Parent;
    std::vector<int> Firer;  // id or -1
    std::vector<int> Live;   // ids; -1 a freed slot
    std::vector<int> Queue;
    std::vector<int> Log;
    // id + 1 when a destruction has cut the object's links, -(id + 1) when its parts are gone.
    std::vector<int> Events;

    void Unlink(int id)
    {
        for (int j : Live)
            if (j >= 0 && Firer[j] == id) Firer[j] = -1;
    }
    void DeleteChildren(int32_t serial)
    {
        if (serial == 0) return;
        for (size_t i = 0; i < Live.size(); i++) {
            int o = Live[i];
            if (o < 0 || Parent[o] != serial) continue;
            Live[i] = -1;
            for (int& q : Queue)
                if (q == o) q = -1;
            Destroy(o);
        }
    }
    void Destroy(int id)
    {
        Unlink(id);
        Events.push_back(id + 1);
        DeleteChildren(Serial[id]);
        Log.push_back(id);
        Events.push_back(-(id + 1));
    }
    void FreeQueue()
    {
        for (size_t i = 0; i < Queue.size(); i++) {
            int o = Queue[i];
            if (o < 0) continue;
            Queue[i] = -1;
            for (int& l : Live)
                if (l == o) {
                    l = -1;
                    break;
                }
            Destroy(o);
        }
        std::vector<int> kept;
        for (int l : Live)
            if (l >= 0) kept.push_back(l);
        Live = kept;
        Queue.clear();
    }
    void Clear()
    {
        for (int& l : Live) {
            int o = l;
            if (o < 0) continue;
            l = -1;
            Destroy(o);
        }
        Live.clear();
    }
};

TEST_F(ObjectTest, DestructionFreesTheSameObjectsInTheSameOrderAsWholeListWalks)
{
    // Random families: parents before and after their children, cycles, objects naming
    // themselves or a missing serial, shared serials, bullets naming a firer, queues in any order;
    // now and then one of thousands of generations. Both halves of every destruction come in the
    // order of the nested form.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; round++) {
        Game.Start({.SceneGoesOn = true});
        TEARDOWNMODEL model;
        std::vector<int> log, events;
        const bool deep = round % 25 == 0;
        int n = deep ? 3000 : 1 + static_cast<int>(random() % 40);
        std::vector<ZR_OBJECT*> objects;
        Game->Hooks().WatchTeardown = [&](ZR_OBJECT& o, bool ended) {
            int id = static_cast<int>(std::find(objects.begin(), objects.end(), &o) - objects.begin());
            events.push_back(ended ? -(id + 1) : id + 1);
        };
        for (int id = 0; id < n; id++) {
            // Now and then a serial made again, as a wrapped counter makes it.
            const int32_t own = Game->NextSerial;
            if (random() % 8 == 0) Game->NextSerial = 1 + static_cast<int32_t>(random() % n);
            ZR_OBJECT* o = Game->NewObject();
            Game->NextSerial = own + 1;
            o->MeshEffects.Add(new RECORDEFF(&log, id));
            objects.push_back(o);
        }
        for (int id = 0; id < n; id++) {
            ZR_OBJECT* o = objects[id];
            if (deep && random() % 16 != 0) {
                // The generations run down the list, or up it for a child made before its parent.
                Game->SetParent(o, objects[round % 50 == 0 ? (id + 1) % n : (id + n - 1) % n]->Serial());
            } else {
                switch (random() % 4) {
                case 0: Game->SetParent(o, 0); break;
                case 1: Game->SetParent(o, n + 5); break;
                default: Game->SetParent(o, objects[random() % n]->Serial()); break;
                }
            }
            int firer = random() % 3 == 0 ? static_cast<int>(random() % n) : -1;
            Game->SetFirer(o, firer >= 0 ? objects[firer] : nullptr);
            model.Serial.push_back(o->Serial());
            model.Parent.push_back(o->ParentSerial());
            model.Firer.push_back(firer);
            model.Live.push_back(id);
        }
        int queued = static_cast<int>(random() % (n + 1));
        for (int k = 0; k < queued; k++) {
            int id = static_cast<int>(random() % n);
            if (objects[id]->DeleteQueued) continue;
            Game->DeleteObject(objects[id]);
            model.Queue.push_back(id);
        }

        Game->Update();
        model.FreeQueue();
        ASSERT_EQ(log, model.Log) << "round " << round;
        ASSERT_EQ(events, model.Events) << "round " << round;
        std::vector<int> live;
        for (ZR_OBJECT* o : Game->LiveObjects()) {
            int id = static_cast<int>(std::find(objects.begin(), objects.end(), o) - objects.begin());
            live.push_back(id);
            int firer = o->Firer() ? static_cast<int>(std::find(objects.begin(), objects.end(), o->Firer()) - objects.begin()) : -1;
            EXPECT_EQ(firer, model.Firer[id]) << "round " << round << " object " << id;
        }
        ASSERT_EQ(live, model.Live) << "round " << round;

        // Then the game's own teardown frees the rest.
        log.clear();
        model.Log.clear();
        events.clear();
        model.Events.clear();
        Game.reset();
        model.Clear();
        ASSERT_EQ(log, model.Log) << "round " << round;
        ASSERT_EQ(events, model.Events) << "round " << round;
    }
}

// The first live object of a serial, found by the plain walk over the list.
ZR_OBJECT* WalkForSerial(const ZR_GAME& game, int32_t serial)
{
    if (serial == 0) return nullptr;
    for (ZR_OBJECT* o : game.LiveObjects())
        if (o && o->Serial() == serial) return o;
    return nullptr;
}

// The player's shot lists as plain lists, emptied of an object in the plain way: by its
// address, which a later object may take again while a freed one's entry is still held.
struct SHOTMODEL {
    static constexpr int LISTS = ZR_PLAYER::ROWS * (1 + ZR_PLAYER::OPTIONS);
    std::vector<const ZR_OBJECT*> Lists[LISTS];  // ship rows, then option 0's rows, option 1's, ...
    int SweptOptions = 0;                        // options below MAXOPTION

    void Forget(const ZR_OBJECT* o)
    {
        for (int l = 0; l < ZR_PLAYER::ROWS * (1 + SweptOptions); l++) std::erase(Lists[l], o);
    }
    static ZD_ALIST<ZR_OBJECT*>& Real(ZR_PLAYER& p, int l)
    {
        return l < ZR_PLAYER::ROWS ? p.Shots[l] : p.Options[l / ZR_PLAYER::ROWS - 1].Shots[l % ZR_PLAYER::ROWS];
    }
};

TEST_F(ObjectTest, TheIndexKeptAcrossFramesFindsAndFreesWhatTheWalksFind)
{
    // Many frames on one game: objects made in every frame naming earlier parents and firers (or
    // themselves, or nobody), serials made twice, stages that start the serials again, the
    // player's shots in its lists; after each frame the frees, the list, the firers, the shot
    // lists and every lookup match the plain walks.
    std::mt19937 random(20261219);
    for (int round = 0; round < 60; round++) {
        Game.Start({.SceneGoesOn = true});
        ZD_PLAYER def;
        def.MaxOption = static_cast<int32_t>(random() % 10);  // above 8 sweeps all eight
        ZR_PLAYER* player = Game->CreatePlayer(nullptr);
        player->pDef = &def;
        SHOTMODEL shots;
        shots.SweptOptions = std::min<int>(def.MaxOption, ZR_PLAYER::OPTIONS);
        TEARDOWNMODEL model;
        std::vector<int> log, events;
        std::vector<ZR_OBJECT*> objects;  // by id; freed ones stay as they were
        std::vector<bool> pPlayerOf;
        // A freed object's address may come back for a later one: the last id made there.
        auto idOf = [&](const ZR_OBJECT* o) {
            for (int id = static_cast<int>(objects.size()) - 1; id >= 0; id--)
                if (objects[id] == o) return id;
            return -1;
        };
        Game->Hooks().WatchTeardown = [&](ZR_OBJECT& o, bool ended) {
            int id = idOf(&o);
            events.push_back(ended ? -(id + 1) : id + 1);
        };
        auto alive = [&] {
            std::vector<int> ids;
            for (int id : model.Live)
                if (id >= 0) ids.push_back(id);
            return ids;
        };
        int frames = 2 + static_cast<int>(random() % 12);
        for (int frame = 0; frame < frames; frame++) {
            // Now and then between frames: the children of one object destroyed, or the links to it
            // cut, from outside any destruction, before this frame's objects are made.
            if (std::vector<int> live = alive(); !live.empty() && random() % 3 == 0) {
                int id = live[random() % live.size()];
                size_t before = model.Log.size();
                if (random() % 2) {
                    Game->DeleteChildren(objects[id]->Serial());
                    model.DeleteChildren(model.Serial[id]);
                } else {
                    Game->UnlinkObject(objects[id]);
                    model.Unlink(id);
                }
                for (size_t i = before; i < model.Log.size(); i++)
                    if (pPlayerOf[model.Log[i]]) shots.Forget(objects[model.Log[i]]);
                ASSERT_EQ(log, model.Log) << "round " << round << " frame " << frame;
                ASSERT_EQ(events, model.Events) << "round " << round << " frame " << frame;
            }
            if (random() % 6 == 0) Game->NextSerial = 1 + static_cast<int32_t>(random() % 8);  // serials made again
            int made = static_cast<int>(random() % 12);
            for (int k = 0; k < made; k++) {
                int id = static_cast<int>(objects.size());
                ZR_OBJECT* o = Game->NewObject();
                o->MeshEffects.Add(new RECORDEFF(&log, id));
                std::vector<int> live = alive();
                switch (random() % 5) {
                case 0: Game->SetParent(o, 0); break;
                case 1: Game->SetParent(o, o->Serial()); break;
                case 2: Game->SetParent(o, Game->NextSerial + 3); break;  // named before it exists
                default: Game->SetParent(o, live.empty() ? 0 : objects[live[random() % live.size()]]->Serial()); break;
                }
                int firer = !live.empty() && random() % 3 == 0 ? live[random() % live.size()] : -1;
                Game->SetFirer(o, firer >= 0 ? objects[firer] : nullptr);
                if (random() % 2) {
                    o->pPlayer = player;
                    for (int n = static_cast<int>(random() % 3); n > 0; n--) {
                        int l = static_cast<int>(random() % SHOTMODEL::LISTS);
                        SHOTMODEL::Real(*player, l).Add(o);
                        shots.Lists[l].push_back(o);
                    }
                } else if (random() % 8 == 0) {
                    // Held by the player's lists without being its object: no destructor drops it.
                    int l = static_cast<int>(random() % SHOTMODEL::LISTS);
                    SHOTMODEL::Real(*player, l).Add(o);
                    shots.Lists[l].push_back(o);
                }
                objects.push_back(o);
                pPlayerOf.push_back(o->pPlayer != nullptr);
                model.Serial.push_back(o->Serial());
                model.Parent.push_back(o->ParentSerial());
                model.Firer.push_back(firer);
                model.Live.push_back(id);
            }
            // A parent or a firer of an object made this frame named once more through the game's
            // door, as a shot's maker names both.
            for (int k = made > 0 ? static_cast<int>(random() % 3) : 0; k > 0; k--) {
                std::vector<int> live = alive();
                int child = static_cast<int>(objects.size()) - 1 - static_cast<int>(random() % made), other = live[random() % live.size()];
                if (random() % 2) {
                    Game->SetParent(objects[child], model.Parent[child] = objects[other]->Serial());
                } else {
                    Game->SetFirer(objects[child], objects[other]);
                    model.Firer[child] = other;
                }
            }
            bool stageEnds = random() % 10 == 0;
            for (int id : alive())
                if (stageEnds || random() % 4 == 0) {
                    if (objects[id]->DeleteQueued) continue;
                    Game->DeleteObject(objects[id]);
                    model.Queue.push_back(id);
                }
            size_t logged = model.Log.size();
            Game->Update();
            model.FreeQueue();
            for (size_t i = logged; i < model.Log.size(); i++) {
                int id = model.Log[i];
                if (pPlayerOf[id]) shots.Forget(objects[id]);
            }
            if (stageEnds) Game->NextSerial = 1;
            ASSERT_EQ(log, model.Log) << "round " << round << " frame " << frame;
            ASSERT_EQ(events, model.Events) << "round " << round << " frame " << frame;

            std::vector<int> live;
            for (ZR_OBJECT* o : Game->LiveObjects()) {
                int id = idOf(o);
                live.push_back(id);
                int firer = o->Firer() ? idOf(o->Firer()) : -1;
                EXPECT_EQ(firer, model.Firer[id]) << "round " << round << " object " << id;
            }
            ASSERT_EQ(live, model.Live) << "round " << round << " frame " << frame;
            for (int l = 0; l < SHOTMODEL::LISTS; l++) {
                const ZD_ALIST<ZR_OBJECT*>& real = SHOTMODEL::Real(*player, l);
                std::vector<const ZR_OBJECT*> held(real.begin(), real.end());
                EXPECT_EQ(held, shots.Lists[l]) << "round " << round << " frame " << frame << " list " << l;
            }
            for (int32_t serial = -2; serial < Game->NextSerial + 4; serial++)
                ASSERT_EQ(Game->FindObject(serial), WalkForSerial(*Game, serial)) << "round " << round << " serial " << serial;
        }
        log.clear();
        model.Log.clear();
        events.clear();
        model.Events.clear();
        for (int l = 0; l < SHOTMODEL::LISTS; l++) SHOTMODEL::Real(*player, l).Count = 0;
        Game.reset();
        model.Clear();
        ASSERT_EQ(log, model.Log) << "round " << round;
        ASSERT_EQ(events, model.Events) << "round " << round;
    }
}

TEST_F(ObjectTest, AFamilyOfAnyDepthIsDestroyedWithoutOverflowingTheStack)
{
    // A script that makes a child of its own kind each frame builds a chain of generations as
    // long as the ceiling allows; past it, objects made by hand. Every way of destroying it takes
    // the deepest first, and the stack no deeper for it.
    constexpr int DEPTH = 150000;
    enum HOW { QUEUED, CHILDREN, TEARDOWN };
    const struct {
        HOW How;
        bool UpTheList;  // each child made before its parent
    } cases[] = {{QUEUED, false}, {QUEUED, true}, {CHILDREN, false}, {TEARDOWN, false}, {TEARDOWN, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "how " << c.How << (c.UpTheList ? " up the list" : ""));
        Game.Start({.SceneGoesOn = true});
        std::vector<int> log;
        std::vector<ZR_OBJECT*> chain;
        ZR_OBJECT* keep = Game->NewObject();
        for (int i = 0; i < DEPTH; i++) {
            ZR_OBJECT* o = Game->NewObject();
            o->MeshEffects.Add(new RECORDEFF(&log, i));
            chain.push_back(o);
        }
        for (int i = 0; i < DEPTH; i++) {
            int parent = c.UpTheList ? i + 1 : i - 1;
            if (parent >= 0 && parent < DEPTH) Game->SetParent(chain[i], chain[parent]->Serial());
        }
        ZR_OBJECT* root = chain[c.UpTheList ? DEPTH - 1 : 0];
        switch (c.How) {
        case QUEUED:
            Game->DeleteObject(root);
            Game->Update();
            break;
        case CHILDREN: Game->DeleteChildren(root->Serial()); break;
        case TEARDOWN: Game.reset(); break;
        }
        std::vector<int> expected;
        for (int i = 0; i < DEPTH; i++) expected.push_back(c.UpTheList ? i : DEPTH - 1 - i);
        if (c.How == CHILDREN) expected.pop_back();  // the root itself lives on
        ASSERT_EQ(log, expected);
        if (c.How == TEARDOWN) continue;
        Game->Update();
        EXPECT_EQ(Live(), (c.How == CHILDREN ? std::vector<int32_t>{keep->Serial(), root->Serial()} : std::vector<int32_t>{keep->Serial()}));
        Game.reset();  // while the log its objects write to lives
    }
}

TEST_F(ObjectTest, DestructionHeedsObjectsNamedBetweenTwoDestructions)
{
    // A child made and named after one destruction and before the next is found by the next.
    ZR_OBJECT* first = Game->NewObject();
    ZR_OBJECT* parent = Game->NewObject();
    Game->DeleteChildren(first->Serial());
    ZR_OBJECT* late = Game->NewObject();
    Game->SetParent(late, parent->Serial());
    Game->DeleteChildren(parent->Serial());
    EXPECT_EQ(Game->LiveObjects()[2], nullptr);
    Game->Update();  // takes out the freed slot
    EXPECT_EQ(Live(), (std::vector<int32_t>{first->Serial(), parent->Serial()}));

    Game->UnlinkObject(first);
    ZR_OBJECT* bullet = Game->NewObject();
    Game->SetFirer(bullet, parent);
    Game->UnlinkObject(parent);
    EXPECT_EQ(bullet->Firer(), nullptr);
}

TEST_F(ObjectTest, ASerialMadeTwiceIsFoundAtItsNextHolderOnceTheFirstIsGone)
{
    // The first of two objects with one serial goes; an object made next, likely in the very
    // storage the first had, takes the serial a third time: a lookup finds the second, as the walk.
    enum HOW { AT_ONCE, QUEUED, AS_A_CHILD };
    for (HOW how : {AT_ONCE, QUEUED, AS_A_CHILD}) {
        SCOPED_TRACE(testing::Message() << "how " << how);
        Game.Start({.SceneGoesOn = true});
        Game->NextSerial = 40;
        ZR_OBJECT* parent = Game->NewObject();
        Game->NextSerial = 7;
        ZR_OBJECT* first = Game->NewObject();
        if (how == AS_A_CHILD) Game->SetParent(first, parent->Serial());
        Game->NextSerial = 7;
        ZR_OBJECT* second = Game->NewObject();
        Game->Update();
        switch (how) {
        case AT_ONCE: Game->DestroyObject(first); break;
        case QUEUED:
            Game->DeleteObject(first);
            Game->Update();
            break;
        case AS_A_CHILD:
            Game->DeleteChildren(parent->Serial());
            Game->Update();
            break;
        }
        Game->NextSerial = 7;
        ZR_OBJECT* third = Game->NewObject();
        EXPECT_EQ(Game->FindObject(7), second);
        EXPECT_EQ(WalkForSerial(*Game, 7), second);
        Game->DestroyObject(second);
        EXPECT_EQ(Game->FindObject(7), third);
    }
}

TEST_F(ObjectTest, TheCheckedBuildStopsWhereTheLiveIndexDrifts)
{
    // Each way of changing what the index stands for behind its back: the next check, after the
    // object pass or at the end of a destruction, stops the program and says what differs. The
    // broken states are made past the game's doors on purpose, as no other test makes them.
    if (!CHECKED_BUILD) GTEST_SKIP() << "an optimised build does not check the index";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using DRIFT = ZR_GAME::LIVE_LIST_DRIFT;
    struct CASE {
        const char* What;
        void (*Break)(ZR_GAME&, ZR_OBJECT& first, ZR_OBJECT& second);
        const char* Says;
    } cases[] = {
        {"a slot of the live list taken out by hand",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT&) { DRIFT::TakeOut(g, &a); },
         "births"},
        {"a parent renamed past the door", [](ZR_GAME&, ZR_OBJECT&, ZR_OBJECT& b) { DRIFT::ParentSerial(b) = 0; }, "another parent"},
        {"a firer renamed past the door", [](ZR_GAME&, ZR_OBJECT& a, ZR_OBJECT& b) { DRIFT::Firer(b) = &a; }, "another firer"},
        {"a serial changed after its making", [](ZR_GAME&, ZR_OBJECT& a, ZR_OBJECT&) { DRIFT::Serial(a) += 1000; }, "FindObject"},
        {"two slots of the live list swapped by hand",
         [](ZR_GAME& g, ZR_OBJECT&, ZR_OBJECT&) { DRIFT::Swap(g, 0, 1); }, "a birth differs"},
        {"a serial taken away, so the map holds one no live object has", [](ZR_GAME&, ZR_OBJECT& a, ZR_OBJECT&) { DRIFT::Serial(a) = 0; },
         "the serial map holds a serial"},
        {"a chained object's record emptied", [](ZR_GAME&, ZR_OBJECT&, ZR_OBJECT& b) { DRIFT::Index(b).Chained = false; },
         "neither chained nor waiting"},
        {"a link of a child chain cut",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT& b) {
             g.SetParent(g.NewObject(), a.Serial());
             g.DestroyObject(g.NewObject());  // the second child chained after the first
             DRIFT::Index(b).pNextChild = nullptr;
         },
         "a child chain differs"},
        {"a link of a firer chain cut",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT&) {
             ZR_OBJECT* first = g.NewObject();
             g.SetFirer(first, &a);
             g.SetFirer(g.NewObject(), &a);
             g.DestroyObject(g.NewObject());  // both chained under their firer
             DRIFT::Index(*first).pNextFired = nullptr;
         },
         "a firer chain differs"},
        {"a child taken out of its chain's records, the chain kept",
         [](ZR_GAME&, ZR_OBJECT&, ZR_OBJECT& b) { DRIFT::ParentSerial(b) = DRIFT::Index(b).Parent = 0; }, "a chain is kept"},
        {"a bullet taken out of its firer chain's records, the chain kept",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT&) {
             ZR_OBJECT* bullet = g.NewObject();
             g.SetFirer(bullet, &a);
             g.DestroyObject(g.NewObject());
             DRIFT::Firer(*bullet) = DRIFT::Index(*bullet).pFirer = nullptr;
         },
         "a chain is kept"},
        // The queue is looked at while it holds something: at the end of a destruction.
        {"a queued object's slot of the queue changed",
         [](ZR_GAME& g, ZR_OBJECT&, ZR_OBJECT& b) {
             g.DeleteObject(&b);
             DRIFT::Index(b).QueueSlot = 3;
             g.DestroyObject(g.NewObject());
         },
         "does not know its slot of the queue"},
        {"a queued object's mark taken away",
         [](ZR_GAME& g, ZR_OBJECT&, ZR_OBJECT& b) {
             g.DeleteObject(&b);
             b.DeleteQueued = false;
             g.DestroyObject(g.NewObject());
         },
         "does not know its slot of the queue"},
        // Only a frame run inside a whole field's teardown meets its state.
        {"a frame run while the whole field is torn down",
         [](ZR_GAME& g, ZR_OBJECT&, ZR_OBJECT&) {
             static ZD_STAGE stage;
             g.pStage = &stage;
             g.Hooks().WatchTeardown = [&g](ZR_OBJECT&, bool ended) {
                 if (!ended) g.Update();
             };
             g.EndStage();
         },
         "the whole-field teardown's state holds outside a teardown"},
        {"an object made and destroyed within a destruction",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT&) {
             g.Hooks().WatchTeardown = [&g](ZR_OBJECT&, bool ended) {
                 if (!ended) g.DestroyObject(g.NewObject());
             };
             g.DestroyObject(&a);
         },
         "destroyed before it is chained"},
        // The destructions that follow such a change, before any frame's check.
        {"a slot taken out by hand, then an object destroyed",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT& b) {
             DRIFT::TakeOut(g, &a);
             g.DestroyObject(&b);
         },
         "came or went past the index"},
        {"a parent renamed past the door, then its children destroyed",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT& b) {
             DRIFT::ParentSerial(b) = 0;
             g.DeleteChildren(a.Serial());
         },
         "names another parent"},
        {"a firer renamed past the door, then the firer unlinked",
         [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT&) {
             ZR_OBJECT* bullet = g.NewObject();
             g.SetFirer(bullet, &a);
             g.DestroyObject(g.NewObject());  // chained under its firer
             DRIFT::Firer(*bullet) = nullptr;
             g.UnlinkObject(&a);
         },
         "names another firer"},
        // Through the door, but for an object made before the last destruction: no caller does.
        {"a chained object's parent named again", [](ZR_GAME& g, ZR_OBJECT&, ZR_OBJECT& b) { g.SetParent(&b, 0); },
         "named again for an object already chained"},
        {"a chained object's firer named again", [](ZR_GAME& g, ZR_OBJECT& a, ZR_OBJECT& b) { g.SetFirer(&b, &a); },
         "named again for an object already chained"},
    };
    for (const CASE& c : cases) {
        auto drift = [&] {
            ZR_OBJECT* a = Game->NewObject();
            ZR_OBJECT* b = Child(a);
            Game->Update();  // both chained
            c.Break(*Game, *a, *b);
            Game->Update();
        };
        // One line for every check: the moment it was asked, then what differs.
        EXPECT_DEATH(drift(), std::string("cache drift after (the object pass|a destruction|a naming): [^\n]*") + c.Says) << c.What;
    }
    // Through the doors, objects named as they are made, even twice, keep the index whole.
    ZR_OBJECT* a = Game->NewObject();
    ZR_OBJECT* b = Child(a);
    Game->SetParent(b, 0);
    Game->SetFirer(b, a);
    Game->DestroyObject(Game->NewObject());
    Game->Update();
    EXPECT_EQ(b->Firer(), a);
    Game->DestroyObject(a);
    EXPECT_EQ(b->Firer(), nullptr);
    EXPECT_EQ(Live(), std::vector<int32_t>{b->Serial()});
}

TEST(LiveIndexAnswer, EachAnswerOfWhatDiffersIsItsOwnAndAnIndexInStepGivesNone)
{
    // Two indexes over lists of their own, each broken its own way: an answer is still whole
    // after the other index is asked, so a caller can hold both.
    ZR_OBJECT a, b;
    ZD_ALIST<ZR_OBJECT*> liveOne, liveTwo, queue;
    ZR_LIVE_INDEX one(liveOne, queue), two(liveTwo, queue);
    EXPECT_EQ(one.Differs(), "") << "an empty field";
    two.List(&b);  // which puts it in the list too
    EXPECT_EQ(two.Differs(), "") << "an object listed through the door";
    liveOne.Add(&a);  // a slot neither listed nor born
    liveTwo.Add(&b);
    const auto first = one.Differs();
    const auto second = two.Differs();
    EXPECT_EQ(std::string(first), "the births are not one a slot of the live list (slot 1, serial 0)");
    EXPECT_EQ(std::string(second), "the births are not one a slot of the live list (slot 2, serial 0)");
}

TEST_F(ObjectTest, SetAttribTakesTheBitModulo32AndBit14MovesTheFocus)
{
    ZR_OBJECT* o = Game->NewObject();
    struct {
        int32_t N;
        bool On;
        uint32_t Attrib;
    } steps[] = {
        {0, true, Bit(0)},
        {33, true, Bit(0) | Bit(1)},
        {-1, true, Bit(0) | Bit(1) | Bit(31)},
        {32, false, Bit(1) | Bit(31)},
        {31, false, Bit(1)},
    };
    for (auto& s : steps) {
        o->SetAttrib(s.N, s.On);
        EXPECT_EQ(o->Attrib(), s.Attrib) << s.N;
        EXPECT_EQ(o->HasAttrib(s.N), s.On) << s.N;
    }
    EXPECT_TRUE(o->HasAttrib(65));
    o->SetAttrib(46, true);
    EXPECT_EQ(Game->pFocus, o);
    ZR_OBJECT* other = Game->NewObject();
    other->SetAttrib(14, false);  // not the focus: nothing changes
    EXPECT_EQ(Game->pFocus, o);
    o->SetAttrib(14, false);
    EXPECT_EQ(Game->pFocus, nullptr);
}

TEST_F(ObjectTest, SetWorkOperations)
{
    constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    struct {
        int32_t Start, Value, Operation, Result;
    } cases[] = {
        {5, 9, 0, 9},     {5, 9, 1, 14},     {5, 9, 2, -4},    {5, 9, 3, 45},     {-7, 2, 4, -3},
        {7, -2, 4, -3},   {7, 0, 4, 7},      {MIN, -1, 4, MIN}, {MIN, 1, 4, MIN}, {MAX, 1, 1, MIN},
        {MIN, 1, 2, MAX}, {65536, 65536, 3, 0}, {5, 9, 7, 5},  {5, 9, -1, 5},
    };
    for (auto& c : cases) {
        ZR_OBJECT o;
        o.Work[3].Value = c.Start;
        o.SetWork(3, c.Value, c.Operation);
        EXPECT_EQ(o.Work[3].Value, c.Result) << c.Start << " op " << c.Operation << " " << c.Value;
        EXPECT_TRUE(o.Work[3].Used);
    }
    ZR_OBJECT o;
    for (int32_t slot : {-1, 16, 1000}) o.SetWork(slot, 1, 0);
    for (const ZR_OBJECT::WORK& w : o.Work) EXPECT_FALSE(w.Used);
    o.SetWork(15, 8, 0);
    EXPECT_TRUE(o.Work[15].Used);
    EXPECT_EQ(o.Work[15].Value, 8);
}

TEST_F(ObjectTest, SetVelocityGivesTheDirectionOfMotion)
{
    struct {
        float VX, VY;
        int32_t Direction;
    } cases[] = {
        {0, 1, 0},          // down
        {-1, 0, 16384},     // left
        {0, -1, 32768},     // up
        {1, 0, -16384},     // right, not reduced to 16 bits
        {1, 1, -8192},
        {3, -4, 39479},
        {0, 0, -16384},     // atan2 of two negative zeros is -pi
    };
    for (auto& c : cases) {
        ZR_OBJECT o;
        o.SetVelocity(c.VX, c.VY);
        EXPECT_EQ(o.Local.VX, c.VX);
        EXPECT_EQ(o.Local.VY, c.VY);
        EXPECT_EQ(o.Direction, c.Direction) << c.VX << "," << c.VY;
    }
}

TEST(ObjectHelpers, PackColorClampsAndOrdersBlueGreenRedAlpha)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        float Color[4];
        uint32_t Word;
    } cases[] = {
        {{0, 0, 0, 0}, 0x00000000u},
        {{1, 1, 1, 1}, 0xFFFFFFFFu},
        {{1, 0, 0, 0}, 0x000000FFu},
        {{0, 0, 0, 1}, 0xFF000000u},
        {{0.5f, 0.25f, 0.999f, 0.1f}, 0x19FE3F7Fu},
        {{2.0f, -1.0f, nan, 0.25f}, 0x3F0000FFu},
    };
    for (auto& c : cases) EXPECT_EQ(PackColor(c.Color), c.Word) << std::hex << c.Word;
}

namespace plain {

// One channel at a time, from alpha down.
uint32_t PackColor(const float color[4])
{
    uint32_t word = 0;
    for (int32_t i = 3; i >= 0; i--) {
        float v = color[i];
        v = v >= 0.0f ? (v > 1.0f ? 1.0f : v) : 0.0f;
        word = (word << 8) | static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f));
    }
    return word;
}

}  // namespace plain

// Random bit patterns and the values where a channel's byte turns (k / 255 and its neighbours),
// signed zeros, infinities and NaNs of either sign: the packed word is the plain loop's.
TEST(ObjectHelpers, PackColorPacksAsTheLoopOverTheChannels)
{
    std::vector<float> edges = {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                                std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 1e30f, -1e30f};
    for (int k = 0; k <= 255; k++) {
        const float at = float(k) / 255.0f;
        edges.insert(edges.end(), {at, std::nextafter(at, 0.0f), std::nextafter(at, 2.0f)});
    }
    std::mt19937 random(4711);
    auto channel = [&]() {
        switch (random() % 3) {
        case 0: return edges[random() % edges.size()];
        case 1: return std::bit_cast<float>(uint32_t(random()));
        default: return float(random() % 1100) / 1000.0f - 0.05f;
        }
    };
    for (int i = 0; i < 1000000; i++) {
        const float color[4] = {channel(), channel(), channel(), channel()};
        ASSERT_EQ(PackColor(color), plain::PackColor(color))
            << std::hex << std::bit_cast<uint32_t>(color[0]) << " " << std::bit_cast<uint32_t>(color[1]) << " "
            << std::bit_cast<uint32_t>(color[2]) << " " << std::bit_cast<uint32_t>(color[3]);
    }
}

TEST(ObjectHelpers, ToAngle16KeepsSixteenBits)
{
    EXPECT_EQ(ToAngle16(3.14159265f), 32768);
    EXPECT_EQ(ToAngle16(-1.5707963f), 49152);
    EXPECT_EQ(ToAngle16(6.2831853f), 0);
    EXPECT_EQ(ToAngle16(1.0f), 10430);
}

}  // namespace
