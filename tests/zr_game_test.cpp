/*
 * Runs the game one frame at a time and checks what each frame reads, empties, sorts, deletes and
 * draws. Routines of other parts are replaced through the game's hooks, which count calls or note
 * names, so the order and the stopping points of Update become visible. The project, the stage and
 * the plain definition live in the fixture beside the game, and a test hands the stage over itself
 * when it wants a whole frame. Derived fixtures add a recorder of steps and a device that keeps
 * the drawn batches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "test_world.h"
#include "zd_font.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_scroll.h"


namespace {

// Game is declared last, so it is destroyed before the project, stage and definition it points at.
class GameTest : public ::testing::Test {
protected:
    ZD_PROJECT Project;
    ZD_STAGE Stage;
    ZD_OBJECT Def;  // a plain definition for objects that must be sorted into layers
    TEST_WORLD Game;

    // No stage is given, so pStage stays null until a test sets it. Several tests call this again
    // to begin a case with a new game.
    void SetUp() override { Game.Start({.pProject = &Project}); }
    void TearDown() override
    {
        Game.reset();
        System.pDevice = nullptr;
    }

    // Layers keep the order of the calls, and that order matters: joining walks it forwards,
    // drawing walks it backwards, and the last layer of a kind decides the depth. Stage.Clear()
    // empties the list between cases.
    ZD_STAGE_PRIO* AddLayer(int32_t kind, float objectDepth = 0.0f, float shadowDepth = 0.0f)
    {
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Kind = kind;
        layer->ObjectDepth = objectDepth;
        layer->ShadowDepth = shadowDepth;
        Stage.PrioList.Add(layer);
        return layer;
    }
    // An object without a definition joins no layer and no parent. A new object's PriorityId is 3,
    // which is why the tests mostly add layers of kind 3.
    ZR_OBJECT* Object(ZD_OBJECT* def = nullptr)
    {
        ZR_OBJECT* o = Game->NewObject();
        o->pDef = def;
        return o;
    }
    // The scene step answers `result` and counts its calls.
    int SceneCalls = 0;
    // An answer of 0 ends the frame right after the scene step; 1 lets it go on.
    void SceneAnswers(int32_t result)
    {
        Game->Hooks().Scene = [this, result](ZR_GAME&) {
            SceneCalls++;
            return result;
        };
    }
    // Every object goes on after its update, which empties its child list as the real one does.
    void ObjectsGoOn()
    {
        // Without the clearing, children listed in one frame would still be there when the next
        // frame lists them again.
        Game->Hooks().UpdateObject = [](ZR_OBJECT& o) {
            o.DrawChildren.Clear();
            return true;
        };
    }
    std::vector<int32_t> Serials(const ZD_ALIST<ZR_OBJECT*>& list)
    {
        // An empty slot shows as -1, so a gap in a list is not mistaken for a shorter list.
        std::vector<int32_t> out;
        for (ZR_OBJECT* o : list) out.push_back(o ? o->Serial() : -1);
        return out;
    }
    std::vector<int32_t> LayerSerials(const ZD_STAGE_PRIO* layer)
    {
        std::vector<int32_t> out;
        for (void* p : layer->Objects) out.push_back(static_cast<ZR_OBJECT*>(p)->Serial());
        return out;
    }
};

TEST_F(GameTest, UpdateStopsAtPauseFreezeSceneZeroAndMissingStage)
{
    // Listed in the order in which a frame reaches the stops, because the checks below compare
    // with >=: a later stop has passed all the earlier ones.
    enum STOP { AT_PAUSE, AT_FREEZE, AT_SCENE, AT_NOSTAGE, NONE };
    for (STOP stop : {AT_PAUSE, AT_FREEZE, AT_SCENE, AT_NOSTAGE, NONE}) {
        SetUp();
        SceneCalls = 0;
        ZD_STAGE_PRIO* layer = AddLayer(3);
        ZR_OBJECT* doomed = Object();
        ZR_OBJECT* kept = Object(&Def);
        // Deletion is only queued here. Whether the object is still in the live list afterwards
        // tells if the frame got past the scene step.
        Game->DeleteObject(doomed);
        Game->Contacts().AddAttacker(kept);
        // The layer already holds the object, so a count of 1 after the frame fits both a layer
        // left alone and one emptied and filled again; a layer filled without being emptied would
        // hold 2.
        layer->Objects.Add(kept);
        Game->ConvertRequest = true;
        Game->TimeStop = true;  // no object stops time in this frame
        Game->Frame = 5;
        System.Input[0].Held = 0x12;
        Game->Paused = stop == AT_PAUSE;
        Game->Frozen = stop == AT_FREEZE;
        Game->GameOver = stop == AT_FREEZE;  // the continue prompt keeps reading input
        SceneAnswers(stop == AT_SCENE ? 0 : 1);
        Game->pStage = stop == AT_NOSTAGE ? nullptr : &Stage;
        ObjectsGoOn();

        Game->Update();

        SCOPED_TRACE(stop);
        // Pause comes before the input is read, the other stops after it.
        EXPECT_EQ(Game->InputHeld, stop == AT_PAUSE ? 0u : 0x12u);
        EXPECT_EQ(SceneCalls, stop >= AT_SCENE ? 1 : 0);
        bool pastScene = stop >= AT_NOSTAGE;
        EXPECT_EQ(Game->ConvertRequest, !pastScene);
        EXPECT_EQ(Game->LiveObjects().Count, pastScene ? 1 : 2);
        EXPECT_EQ(Game->Contacts().AttackerList().Count, pastScene ? 0 : 1);
        // Only a frame with a stage empties the layers, runs the object pass and counts.
        EXPECT_EQ(layer->Objects.Count, 1);
        // Needs the whole frame: a frame without a stage has done the deletions but is not
        // counted.
        EXPECT_EQ(Game->Frame, stop == NONE ? 6 : 5);
        if (stop == NONE) {
            EXPECT_EQ(LayerSerials(layer), std::vector<int32_t>{kept->Serial()});
        }
        // The game goes first, while the layers it was using still exist.
        Game.reset();
        Stage.Clear();
    }
}

// One frame with every kind of runtime record, each routine of another part replaced by a hook
// that notes its name. Between two notes the recorder also notes what the update's own steps
// changed, so each step shows where it runs. Steps that no routine between them can tell apart
// (the convert flag and the deletion, emptying the contact and the layer lists, the time-stop flag,
// the frame counter and the pause button) are noted in their listed order.
class UpdateOrderTest : public GameTest {
protected:
    // What the update's own steps change, small enough to copy at every note. A step is recognised
    // by one of these values moving in a given direction.
    struct STATE {
        uint32_t Input = 0;
        bool Convert = false;
        int32_t Live = 0, Top = 0, Attackers = 0, Layer = 0, Children = 0, Frame = 0;
        float ViewX = 0.0f;
        bool TimeStop = false, Paused = false;
    };
    std::vector<std::string> Steps;
    STATE Last;
    ZD_STAGE_PRIO* ObjectLayer = nullptr;
    ZR_OBJECT* Ship = nullptr;
    std::map<int32_t, std::string> Names;

    STATE Now() const
    {
        // The values are matched to STATE by position, so a field added there needs its value at
        // the same place here.
        return {Game->InputHeld,         Game->ConvertRequest, Game->LiveObjects().Count,  Game->TopObjects.Count,
                Game->Contacts().AttackerList().Count,   ObjectLayer->Objects.Count, Ship->DrawChildren.Count, Game->Frame,
                Game->ViewX,             Game->TimeStop,       Game->Paused};
    }
    void Changes()
    {
        // Compares with the snapshot of the last note. The order of the calls below fixes the
        // order in which changes found together are written down, whatever order they really
        // happened in.
        STATE n = Now();
        auto step = [&](bool happened, const char* name) {
            if (happened) Steps.push_back(name);
        };
        step(n.Input != Last.Input, "input read");
        step(Last.Convert && !n.Convert, "convert cleared");
        // A fall and a rise of the same count are different steps: layers and the top list are
        // emptied early in the frame and filled during the object pass.
        step(n.Live < Last.Live, "deleted");
        step(n.Top < Last.Top, "top emptied");
        step(n.Attackers < Last.Attackers, "contacts emptied");
        step(n.Layer < Last.Layer, "layers emptied");
        step(n.ViewX != Last.ViewX, "view panned");
        step(n.Layer > Last.Layer, "layer listed");
        step(n.Children > Last.Children, "child listed");
        step(n.Top > Last.Top, "top listed");
        step(n.TimeStop != Last.TimeStop, "time stop taken");
        step(n.Frame != Last.Frame, "frame counted");
        step(n.Paused != Last.Paused, "paused");
        // Taking the new snapshot here makes each change count once.
        Last = n;
    }
    void Note(const std::string& hook)
    {
        // Changes go first: whatever moved since the last note happened before this hook was
        // called.
        Changes();
        Steps.push_back(hook);
    }

    void SetUp() override
    {
        GameTest::SetUp();
        ZR_GAME_HOOKS& h = Game->Hooks();
        // The comma runs the note and then gives the answer, 0, for the hook to return.
        h.Pause = [this](ZR_GAME&) { return Note("pause"), 0; };
        h.SetPlayerInput = [this](ZR_PLAYER&, uint32_t) { Note("player input"); };
        h.GameOverStep = [this](ZR_GAME&) { return Note("game over"), 0; };
        h.Scene = [this](ZR_GAME&) { return Note("scene"), SceneResult; };
        h.UpdateLayout = [this](ZR_LAYOUT&) { Note("layout"); };
        h.UpdatePlayer = [this](ZR_PLAYER&) { Note("player"); };
        h.UpdateScroll = [this](ZR_SCROLL&) { Note("scroll"); };
        h.UpdateDanmaku = [this](ZR_DANMAK& d) { return Note("emitter"), d.Finished; };
        // Sorting into layers happens after this hook returns, so its effect appears with the next
        // note: "object ship" comes before "layer listed".
        h.UpdateObject = [this](ZR_OBJECT& o) {
            Note("object " + Names[o.Serial()]);
            o.DrawChildren.Clear();  // as the object's own update does
            // The request left by SetUp is cleared earlier in the frame, after the scene step. The
            // one standing when the convert step is reached is raised here, in the object pass.
            if (&o == Top) {
                // A script asks for a conversion, as the conversion effect does.
                Game->ConvertRequest = true;
                Game->pConvertObject = &Def;
            }
            return true;
        };
        h.Collide = [this](ZR_GAME&) { Note("collide"); };
        h.QueueAppears = [this](ZR_GAME&) { Note("queue appears"); };
        h.SpawnAppears = [this](ZR_GAME&) { Note("spawn appears"); };
        h.ConvertObjects = [this](ZR_GAME&) { Note("convert"); };

        Game->pStage = &Stage;
        // The main layer must have FreeX set for the view to pan, and the field of 768 must be
        // wider than the 384 of the project's play area.
        ZD_STAGE_PRIO* main = AddLayer(0);
        main->FreeX = true;
        Game->pMainLayer = main;
        Stage.StageDir = ZD_STAGE::DIR_VERTICAL;
        ObjectLayer = AddLayer(3, 2500.0f);
        Game->PlayRect = ZD_RECTI{0, 0, 768, 480};
        Project.PlayRect.W = 384;
        Project.PauseButton = 1;

        // Made first, so a deletion that came too late would show as "object doomed" ahead of the
        // ship.
        ZR_OBJECT* doomed = Object();
        Ship = Object(&Def);
        Ship->PriorityId = 3;
        Ship->World.X = 100.0f;  // pans the view from 7 to (768 - 384) * 100 / 768 = 50
        Child = Object(&Def);
        Child->Link = ZR_OBJECT::LINK_PARENT;
        // The parent is named by serial. The child is made after the ship, so its listing comes
        // after the ship's update has cleared the child list.
        Game->SetParent(Child, Ship->Serial());
        Top = Object();
        Top->SetAttrib(ZR_OBJECT::ATTR_TOPMOST, true);
        Names = {{doomed->Serial(), "doomed"}, {Ship->Serial(), "ship"}, {Child->Serial(), "child"}, {Top->Serial(), "top"}};
        Game->DeleteObject(doomed);

        ZR_PLAYER* player = new ZR_PLAYER;
        player->pShip = Ship;
        Game->Players.Add(player);
        Game->Layouts.Add(new ZR_LAYOUT);
        Game->CreateScroll(nullptr);
        Game->Emitters.Create(nullptr, &Def, Ship);

        // What the last frame left: each is emptied by its own step.
        Game->TopObjects.Add(Ship);
        // Stands for a contact of the frame before; the drop to zero is what shows "contacts
        // emptied".
        Game->Contacts().AddAttacker(Ship);
        ObjectLayer->Objects.Add(Ship);
        Game->ConvertRequest = true;
        Game->TimeStop = true;  // no object stops time in this frame
        Game->Frame = 5;
        Game->ViewX = 7.0f;
        // Makes the frame call the game over step, whose hook answers 0.
        Game->GameOver = true;
        // Held differs from the 0 the new game starts with, so reading it is a visible change.
        System.Input[0].Held = 0x21;
        System.Input[0].Pressed = 0x01;  // the pause button
    }

    std::vector<std::string> Frame()
    {
        // Last is taken before the update, so that what SetUp arranged does not count as a step.
        Steps.clear();
        Last = Now();
        Game->Update();
        // Catches what follows the last hook: the time-stop flag, the frame counter and the pause
        // button.
        Changes();
        return Steps;
    }

    int32_t SceneResult = 1;
    ZR_OBJECT* Child = nullptr;
    ZR_OBJECT* Top = nullptr;
};

TEST_F(UpdateOrderTest, EveryStepRunsInItsPlace)
{
    const std::vector<std::string> expected = {
        "input read",                                    // 2. the input through the recorder,
        "player input",                                  //    handed to player 0
        "game over",                                     // 3.
        "scene",                                         // 5.
        "convert cleared", "deleted", "top emptied",     // 6. and 7.
        "layout",                                        // 8.
        "contacts emptied", "layers emptied",            // 9. and 11.
        "player",                                        // 12.
        "view panned",                                   // 13.
        "scroll",                                        // 14.
        "emitter",                                       // 15.
        "object ship",                                   // 16. the deleted object is gone;
        "layer listed",                                  //     each object is sorted after its update
        "object child", "child listed",                  //
        "object top", "top listed",                      //
        "collide",                                       // 17.
        "queue appears",                                 //
        "spawn appears",                                 //
        "convert",                                       // 18.
        "time stop taken", "frame counted",              // 19.
        "paused",                                        // 20.
    };
    EXPECT_EQ(Frame(), expected);
    // (768 - 384) * 100 / 768 = 50.
    EXPECT_EQ(Game->ViewX, 50.0f);
    EXPECT_EQ(Game->Frame, 6);

    // Paused: the pause handler and nothing else, not even the input.
    System.Input[0].Held = 0x03;
    // The first frame ended by pausing. The new held word would be noted as "input read" if this
    // frame looked at it.
    EXPECT_EQ(Frame(), std::vector<std::string>{"pause"});
}

TEST_F(UpdateOrderTest, AFrameEndsAtEachOfItsStops)
{
    struct {
        const char* what;
        bool Frozen;
        int32_t Scene;
        bool Stage;
        std::vector<std::string> Expected;
    } cases[] = {
        {"frozen", true, 1, true, {"input read", "player input", "game over"}},
        {"scene step answers 0", false, 0, true, {"input read", "player input", "game over", "scene"}},
        {"no stage",
         false,
         1,
         false,
         {"input read", "player input", "game over", "scene", "convert cleared", "deleted", "top emptied", "layout",
          "contacts emptied"}},
    };
    for (auto& c : cases) {
        // The fixture has already made a game, so the first case drops that one too. The layers
        // are cleared because SetUp adds its own again.
        Game.reset();
        Stage.Clear();
        SetUp();
        Game->Frozen = c.Frozen;
        // Set after SetUp, and for each case, because SetUp leaves SceneResult as the case before
        // had it.
        SceneResult = c.Scene;
        if (!c.Stage) Game->pStage = nullptr;
        EXPECT_EQ(Frame(), c.Expected) << c.what;
    }
}

TEST_F(GameTest, PausedFramesReadNoInputAndHoldTheFrame)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    Game->Paused = true;
    System.Input[0].Held = 0x01;
    for (int i = 0; i < 3; i++) Game->Update();
    EXPECT_EQ(SceneCalls, 0);
    // The previous word moves only when input is read, so 0 means that no frame read the held
    // 0x01.
    EXPECT_EQ(Game->InputPrevious, 0u);
    EXPECT_EQ(Game->Frame, 0);
}

TEST_F(GameTest, ReadInputDerivesPressedFromTheWordBefore)
{
    // The scene step ends the frame, but the input has been read by then.
    SceneAnswers(0);
    // Pressed is the bits held now that were not held in the frame before: 0x07 after 0x03 gives
    // 0x04. Letting buttons go, 0x07 to 0x04, gives nothing.
    struct {
        uint32_t Held, Pressed;
    } frames[] = {{0x03, 0x03}, {0x07, 0x04}, {0x04, 0x00}, {0x00, 0x00}, {0x8001, 0x8001}};
    for (auto& f : frames) {
        System.Input[0].Held = f.Held;
        Game->Update();
        EXPECT_EQ(Game->InputHeld, f.Held);
        EXPECT_EQ(Game->InputPressed, f.Pressed);
        EXPECT_EQ(Game->InputPrevious, f.Held);
    }
}

TEST_F(GameTest, ObjectsMadeDuringThePassAreUpdatedInTheSamePass)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    std::vector<int32_t> updated;
    // The hook appends to the live list while the pass is walking it, so the pass cannot settle
    // its end at the count it began with.
    Game->Hooks().UpdateObject = [&](ZR_OBJECT& o) {
        updated.push_back(o.Serial());
        // Var 0 says how many more generations to spawn.
        if (o.Vars[0] > 0) Object()->Vars[0] = o.Vars[0] - 1;
        return true;
    };
    Object()->Vars[0] = 2;
    Object();
    Game->Update();
    // Object 1 makes 3, then 2 runs, then 3 makes 4, and 4 has no generations left. New objects go
    // to the end and keep the order of their making.
    EXPECT_EQ(updated, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Game->LiveObjects().Count, 4);
}

TEST_F(GameTest, ObjectPassSortsIntoLayersParentsAndTheTopList)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    ObjectsGoOn();
    // The definition's own offset, in percent of the layer's depth; an object's DepthOffset is
    // added to it.
    Def.Param[ZD_OBJECT::PARAM_DEPTH] = 10;
    AddLayer(0);
    ZD_STAGE_PRIO* first = AddLayer(3, 2500.0f, 3900.0f);
    ZD_STAGE_PRIO* second = AddLayer(3, 5500.0f, 6900.0f);
    ZD_STAGE_PRIO* other = AddLayer(5, 1000.0f);

    ZR_OBJECT* early = Object(&Def);  // a child that precedes its parent
    ZR_OBJECT* both = Object(&Def);
    both->DepthOffset = 5;
    ZR_OBJECT* nowhere = Object(&Def);
    // No layer has kind 9, so this object must appear in none of the lists checked below.
    nowhere->PriorityId = 9;
    ZR_OBJECT* bare = Object();  // no definition: joins nothing
    ZR_OBJECT* top = Object();
    top->SetAttrib(ZR_OBJECT::ATTR_TOPMOST, true);
    ZR_OBJECT* five = Object(&Def);
    five->PriorityId = 5;
    ZR_OBJECT* selfish = Object(&Def);
    // An object named as its own parent must not list itself, or drawing its children would come
    // back to it.
    selfish->Link = ZR_OBJECT::LINK_PARENT;
    Game->SetParent(selfish, selfish->Serial());
    ZR_OBJECT* orphan = Object(&Def);
    orphan->Link = ZR_OBJECT::LINK_PARENT;
    // No object has serial 999; the orphan is then left out and does not fall back to a layer.
    Game->SetParent(orphan, 999);
    // The child is sorted first, into the list its parent still has from before, and the parent's
    // update then clears that list. That is why early is missing among the four children below.
    early->Link = ZR_OBJECT::LINK_PARENT;
    Game->SetParent(early, both->Serial());
    std::vector<ZR_OBJECT*> children;
    for (int32_t z : {2, -1, 1, -1}) {
        ZR_OBJECT* c = Object(&Def);
        // A link to a joint goes into the parent's child list just as a plain parent link does.
        c->Link = ZR_OBJECT::LINK_JOINT;
        Game->SetParent(c, both->Serial());
        c->Z = z;
        children.push_back(c);
    }

    Game->Update();

    EXPECT_EQ(LayerSerials(first), std::vector<int32_t>{both->Serial()});
    EXPECT_EQ(LayerSerials(second), std::vector<int32_t>{both->Serial()});
    EXPECT_EQ(LayerSerials(other), std::vector<int32_t>{five->Serial()});
    // The last matching layer gives the depths; the offsets add as percentages of its depth.
    EXPECT_EQ(both->Depth, 5500.0f + 5500.0f * 15.0f * 0.01f);
    // The shadow depth is the layer's value as it stands, with no percentage added.
    EXPECT_EQ(both->ShadowDepth, 6900.0f);
    EXPECT_EQ(five->Depth, 1000.0f + 1000.0f * 10.0f * 0.01f);
    EXPECT_EQ(Serials(Game->TopObjects), std::vector<int32_t>{top->Serial()});
    // Topmost objects get a fixed depth, as no layer gives them one.
    EXPECT_EQ(top->Depth, 2000.0f);
    std::vector<int32_t> drawn, keys;
    // The list is walked node by node up to its End() marker to read the keys along with the
    // objects.
    for (auto* n = both->DrawChildren.First(); n != both->DrawChildren.End(); n = n->pNext) {
        drawn.push_back(n->Value->Serial());
        keys.push_back(n->Key);
    }
    // Lowest Z first. Two children share -1 and keep the order in which they were made, so
    // children[1] comes before children[3].
    EXPECT_EQ(drawn, (std::vector<int32_t>{children[1]->Serial(), children[3]->Serial(), children[2]->Serial(),
                                           children[0]->Serial()}));
    EXPECT_EQ(keys, (std::vector<int32_t>{-1, -1, 1, 2}));
    EXPECT_EQ(selfish->DrawChildren.Count, 0);
    (void)bare, (void)nowhere, (void)orphan;
}

namespace plain {
// Every object of the pass, in order, joins every layer of its kind in list order.
std::vector<std::vector<const ZR_OBJECT*>> JoinLayers(const ZD_STAGE& stage, const std::vector<ZR_OBJECT*>& objects)
{
    // One list for each layer, at the layer's own index, empty when no object has its kind.
    std::vector<std::vector<const ZR_OBJECT*>> joined(static_cast<size_t>(stage.PrioList.Count));
    for (const ZR_OBJECT* o : objects)
        for (int32_t i = 0; i < stage.PrioList.Count; i++)
            if (stage.PrioList[i]->Kind == o->PriorityId) joined[static_cast<size_t>(i)].push_back(o);
    return joined;
}
}  // namespace plain

// Layers of a few kinds in a random order, objects of those kinds and others: each layer holds what
// the walk of every layer for every object gives, and the depths are those of the kind's last layer.
TEST_F(GameTest, ObjectsJoinTheLayersOfTheirKindAsTheWalkOfEveryLayerGives)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    ObjectsGoOn();
    // A fixed seed, so every run sees the same layers and objects.
    std::mt19937 random(3);
    // Kinds run from 0 to 4 and the objects' from 0 to 6, so kinds 5 and 6 match no layer. The two
    // depths grow with the index, which tells the last layer of a kind from the others.
    for (int32_t i = 0; i < 40; i++) AddLayer(static_cast<int32_t>(random() % 5), float(100 + i), float(1000 + i));
    std::vector<ZR_OBJECT*> objects;
    for (int32_t i = 0; i < 300; i++) {
        objects.push_back(Object(&Def));
        objects.back()->PriorityId = static_cast<int32_t>(random() % 7);
    }
    Game->Update();
    const auto joined = plain::JoinLayers(Stage, objects);
    int64_t entries = 0;
    for (int32_t i = 0; i < Stage.PrioList.Count; i++) {
        std::vector<const ZR_OBJECT*> held;
        for (void* p : Stage.PrioList[i]->Objects) held.push_back(static_cast<const ZR_OBJECT*>(p));
        // Compares the pointers in order, so a missing, doubled or misplaced object fails.
        EXPECT_EQ(held, joined[static_cast<size_t>(i)]) << "layer " << i;
        entries += Stage.PrioList[i]->Objects.Count;
    }
    // One look a layer to group them and one an entry, not one a layer for every object.
    EXPECT_EQ(Game->LayersLookedAt, Stage.PrioList.Count + entries);
    for (const ZR_OBJECT* o : objects) {
        const ZD_STAGE_PRIO* last = nullptr;
        // No break: the last match is the one wanted. Objects of kinds 5 and 6 end with null and
        // are not checked.
        for (const ZD_STAGE_PRIO* layer : Stage.PrioList)
            if (layer->Kind == o->PriorityId) last = layer;
        if (last) {
            EXPECT_EQ(o->ShadowDepth, last->ShadowDepth) << "serial " << o->Serial();
        }
    }
}

// 500 layers of the objects' kind over 65,536 objects: a frame's lists held 32 million entries.
TEST_F(GameTest, TheLayersOfAFrameHoldAtMostTheirCeilingAndTheFirstEntriesOfTheWalk)
{
    constexpr int32_t LAYERS = 500, OBJECTS = ZR_GAME::LIVE_OBJECTS_MAX;
    SceneAnswers(1);
    Game->pStage = &Stage;
    ObjectsGoOn();
    for (int32_t i = 0; i < LAYERS; i++) AddLayer(3, float(1 + i));
    std::vector<ZR_OBJECT*> objects;
    for (int32_t i = 0; i < OBJECTS; i++) objects.push_back(Object(&Def));
    Game->Update();
    int64_t held = 0;
    for (const ZD_STAGE_PRIO* layer : Stage.PrioList) held += layer->Objects.Count;
    // 500 layers times the objects would be 32,768,000 entries; the frame stops adding at the
    // ceiling exactly.
    EXPECT_EQ(held, ZR_GAME::LAYER_ENTRIES_MAX);
    // Objects past the ceiling must cost no further looks, although they still get their depth.
    EXPECT_EQ(Game->LayersLookedAt, LAYERS + held) << "the walk of every layer by every object looks at 32 million";
    // The entries are the walk's first: the early objects in every layer, the later in none.
    const int32_t whole = ZR_GAME::LAYER_ENTRIES_MAX / LAYERS;
    EXPECT_EQ(Stage.PrioList[LAYERS - 1]->Objects.Count, whole);
    EXPECT_EQ(Stage.PrioList[0]->Objects.Count, whole + 1);
    EXPECT_EQ(Stage.PrioList[0]->Objects[whole], objects[static_cast<size_t>(whole)]);
    // Every object still takes its depth from its kind's last layer.
    EXPECT_EQ(objects.back()->Depth, float(LAYERS));
}

TEST_F(GameTest, AnObjectThatStopsTimeHoldsTheFrameCounter)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    ObjectsGoOn();
    ZR_OBJECT* stopper = Object();
    stopper->SetAttrib(ZR_OBJECT::ATTR_TIMESTOP, true);
    Game->Update();
    EXPECT_TRUE(Game->TimeStop);
    // The object pass itself ran; only the counter is held.
    EXPECT_EQ(Game->Frame, 0);
    // An update that reports the object stopped does not count it.
    Game->Hooks().UpdateObject = [](ZR_OBJECT&) { return false; };
    Game->Update();
    EXPECT_FALSE(Game->TimeStop);
    EXPECT_EQ(Game->Frame, 1);
}

TEST_F(GameTest, DeletionIsQueuedOnceAndDoneAfterTheSceneStep)
{
    ZR_OBJECT* a = Object();
    ZR_OBJECT* b = Object();
    ZR_OBJECT* c = Object();
    Game->DeleteObject(b);
    // A second request for the same object and a request for null both leave the queue as it is,
    // which keeps an object from being destroyed twice.
    Game->DeleteObject(b);
    Game->DeleteObject(nullptr);
    EXPECT_EQ(Game->DeleteQueue().Count, 1);
    EXPECT_TRUE(b->DeleteQueued);
    // With the scene step answering 0 the queue is kept for a later frame and the object stays
    // live.
    SceneAnswers(0);
    Game->Update();
    EXPECT_EQ(Game->LiveObjects().Count, 3);
    Game->TopObjects.Add(a);
    // Still no stage: the deletions and the emptying of the top list need only the scene step to
    // let the frame go on.
    SceneAnswers(1);
    Game->Update();
    EXPECT_EQ(Serials(Game->LiveObjects()), (std::vector<int32_t>{a->Serial(), c->Serial()}));
    EXPECT_EQ(Game->DeleteQueue().Count, 0);
    EXPECT_EQ(Game->TopObjects.Count, 0);
}

TEST_F(GameTest, EmittersGoWhenReleasedAndFinishedOrWithTheirOwner)
{
    SceneAnswers(1);
    Game->pStage = &Stage;
    ZR_OBJECT* owner = Object();
    ZR_OBJECT* other = Object();
    // With neither a bullet definition nor an owner nothing is made, and the list gets no empty
    // entry.
    EXPECT_EQ(Game->Emitters.Create(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Game->Emitters.All().Count, 0);
    ZR_DANMAK* released = Game->Emitters.Create(nullptr, &Def, owner);
    ZR_DANMAK* running = Game->Emitters.Create(nullptr, &Def, owner);
    ZR_DANMAK* finished = Game->Emitters.Create(nullptr, &Def, other);
    ZR_DANMAK* done = Game->Emitters.Create(nullptr, &Def, other);
    EXPECT_EQ(owner->EmitterCount, 2);
    EXPECT_EQ(released->pOwner, owner);
    EXPECT_EQ(released->pBullet, &Def);
    EXPECT_EQ(released->pGame, Game.get());
    released->Released = true;
    finished->Finished = true;
    // Only the emitter with both flags goes. One merely released may still be running, and one
    // merely finished is still held.
    done->Released = done->Finished = true;
    // The test pointer follows an emitter it does not own, so the game must clear it when that
    // emitter is freed.
    Game->pTestDanmaku = done;
    Game->Update();
    EXPECT_EQ(Game->Emitters.All().Count, 3);
    EXPECT_EQ(Game->Emitters.All()[0], released);
    EXPECT_EQ(Game->Emitters.All()[1], running);
    EXPECT_EQ(Game->Emitters.All()[2], finished);
    EXPECT_EQ(Game->pTestDanmaku, nullptr);

    // A null owner must match nothing.
    Game->Emitters.StopOf(nullptr);
    EXPECT_EQ(Game->Emitters.All().Count, 3);
    Game->pTestDanmaku = running;
    Game->Emitters.StopOf(owner);
    EXPECT_EQ(Game->Emitters.All().Count, 1);
    EXPECT_EQ(Game->Emitters.All()[0], finished);
    EXPECT_EQ(Game->pTestDanmaku, nullptr);
    // The owner's count only ever rises.
    EXPECT_EQ(owner->EmitterCount, 2);
}

// Owners that go together, through the delete queue (in the order of their making or against the
// order of their addresses), as children of one of them (queued, or at once from outside, where no
// slot is taken out), or with the whole field, take their emitters with them and leave the others
// in their order.
TEST_F(GameTest, EmittersOfOwnersDestroyedTogetherGoWithThemAndTheRestKeepTheirOrder)
{
    enum { QUEUE, QUEUE_AGAINST_ADDRESSES, CHILDREN, CHILDREN_AT_ONCE, FIELD };
    const char* names[] = {"the delete queue", "the delete queue against the addresses", "children of one",
                           "children of one at once", "the whole field"};
    for (int how : {QUEUE, QUEUE_AGAINST_ADDRESSES, CHILDREN, CHILDREN_AT_ONCE, FIELD}) {
        SCOPED_TRACE(names[how]);
        // The fixture's own SetUp has already run, so each way begins by taking the last game
        // down.
        TearDown();
        SetUp();
        SceneAnswers(1);
        Game->pStage = &Stage;
        ZR_OBJECT* parent = Object();
        std::vector<ZR_OBJECT*> owners;
        std::vector<ZR_DANMAK*> kept, gone;
        for (int i = 0; i < 6; i++) {
            ZR_OBJECT* o = Object();
            owners.push_back(o);
            // Owners 0, 2 and 4 go and the others stay, so removed and kept emitters alternate in
            // the list, two by two.
            const bool goes = i % 2 == 0;
            if (goes && (how == CHILDREN || how == CHILDREN_AT_ONCE)) Game->SetParent(o, parent->Serial());
            for (int k = 0; k < 2; k++) (goes ? gone : kept).push_back(Game->Emitters.Create(nullptr, &Def, o));
        }
        // The second emitter of owners[2], one that goes in each of the ways, so the pointer must
        // be null afterwards.
        Game->pTestDanmaku = gone[3];
        if (how == QUEUE)
            for (int i = 0; i < 6; i += 2) Game->DeleteObject(owners[i]);
        if (how == QUEUE_AGAINST_ADDRESSES) {
            std::vector<ZR_OBJECT*> going = {owners[0], owners[2], owners[4]};
            // Storage addresses need not follow the order of making, so the order is forced:
            // highest address first.
            std::sort(going.begin(), going.end(), std::greater<>());
            for (ZR_OBJECT* o : going) Game->DeleteObject(o);
        }
        if (how == CHILDREN) Game->DeleteObject(parent);
        // Clearing the game takes the kept emitters as well, so there is no remaining order to
        // compare.
        if (how == FIELD) {
            Game->Clear();
            EXPECT_EQ(Game->Emitters.All().Count, 0);
            continue;
        }
        // No frame is run on this path: the list must already be closed up when the call returns.
        if (how == CHILDREN_AT_ONCE)
            Game->DeleteChildren(parent->Serial());
        else
            Game->Update();
        ASSERT_EQ(Game->Emitters.All().Count, static_cast<int32_t>(kept.size()));
        for (size_t i = 0; i < kept.size(); i++) EXPECT_EQ(Game->Emitters.All()[static_cast<int32_t>(i)], kept[i]);
        EXPECT_EQ(Game->pTestDanmaku, nullptr);
    }
}

TEST_F(GameTest, ViewPansOverAWideFieldByTheShipPosition)
{
    // The pan is (field - play) * ship / field, with the fraction dropped: 384 * 100 / 768 = 50,
    // and down the field 480 * 240 / 960 = 120. Dir 0 pans across, 1 pans down and 2 neither. When
    // the view is worked out, the axis that does not pan is set to 0.
    struct {
        bool FreeX, Ship;
        int32_t Dir, FieldW, FieldH, PlayW, PlayH;
        float ShipX, ShipY, ViewX, ViewY;
    } cases[] = {
        {true, true, 0, 768, 480, 384, 480, 100.0f, 50.0f, 50.0f, 0.0f},
        {true, true, 0, 768, 480, 384, 480, 101.0f, 50.0f, 50.0f, 0.0f},  // 50.5 truncated
        {true, true, 1, 384, 960, 384, 480, 10.0f, 240.0f, 0.0f, 120.0f},
        {true, true, 0, 384, 480, 512, 480, 100.0f, 0.0f, 0.0f, 0.0f},  // narrower: no negative pan
        {true, true, 0, 0, 480, 384, 480, 100.0f, 0.0f, 0.0f, 0.0f},    // no width: no division
        {true, true, 1, 384, -5, 384, 480, 0.0f, 100.0f, 0.0f, 0.0f},
        {true, true, 2, 768, 960, 384, 480, 100.0f, 100.0f, 0.0f, 0.0f},
        {false, true, 0, 768, 480, 384, 480, 100.0f, 0.0f, 7.0f, 9.0f},  // keeps its value
        {true, false, 0, 768, 480, 384, 480, 100.0f, 0.0f, 7.0f, 9.0f},
    };
    for (auto& c : cases) {
        SetUp();
        SceneAnswers(1);
        Game->pStage = &Stage;
        Stage.StageDir = c.Dir;
        ZD_STAGE_PRIO* main = AddLayer(0);
        // Without FreeX the view is not worked out at all and keeps whatever it had.
        main->FreeX = c.FreeX;
        Game->pMainLayer = main;
        Game->PlayRect = ZD_RECTI{0, 0, c.FieldW, c.FieldH};
        Project.PlayRect.W = c.PlayW;
        Project.PlayRect.H = c.PlayH;
        ZR_PLAYER* player = new ZR_PLAYER;
        Game->Players.Add(player);
        // A player without a ship leaves pShip null, and the view then stays where it was.
        if (c.Ship) {
            player->pShip = Object();
            player->pShip->World.X = c.ShipX;
            player->pShip->World.Y = c.ShipY;
        }
        // Neither 0 nor a result of the cases above, so a view left alone can be told from one set
        // to 0.
        Game->ViewX = 7.0f;
        Game->ViewY = 9.0f;
        Game->Update();
        EXPECT_EQ(Game->ViewX, c.ViewX) << c.FieldW << " " << c.ShipX;
        EXPECT_EQ(Game->ViewY, c.ViewY) << c.FieldH << " " << c.ShipY;
        Game.reset();
        Stage.Clear();
    }
}

TEST_F(GameTest, PauseButtonMaskTableOnThePlatformPressedWord)
{
    // Button n stands for bit n - 1, for n from 1 to 8: button 4 is 0x08. Numbers outside that
    // range pause on nothing, even with sixteen bits set.
    struct {
        int32_t Button;
        uint32_t Pressed;
        bool Pauses;
    } cases[] = {
        {0, 0xFFFF, false}, {1, 0x01, true}, {1, 0x02, false}, {2, 0x02, true}, {4, 0x08, true},
        {5, 0x10, true},    {8, 0x80, true}, {8, 0x100, false}, {9, 0xFFFF, false}, {-1, 0xFFFF, false},
    };
    for (auto& c : cases) {
        SetUp();
        SceneAnswers(1);
        Game->pStage = &Stage;
        Project.PauseButton = c.Button;
        System.Input[0].Pressed = c.Pressed;
        System.Input[0].Held = 0xFFFF;  // the held and the recorded words do not pause
        Game->Update();
        EXPECT_EQ(Game->Paused, c.Pauses) << c.Button << " " << c.Pressed;
        Game.reset();
        Stage.Clear();
    }
}

TEST_F(GameTest, PausingPlaysItsSoundMutesTheMusicAndNeedsAStage)
{
    ZD_SOUND sound;
    sound.Volume = 40;
    sound.pHandle = new ZD_SOUNDBUFFER;
    ZD_MUSIC music;
    music.pHandle = new ZD_STREAM;
    Project.SePause.pResource = &sound;
    Project.PauseButton = 3;
    Game->pMusic = &music;
    // Bit 2, which is button 3.
    System.Input[0].Pressed = 0x04;
    SceneAnswers(1);
    Game->Update();
    EXPECT_FALSE(Game->Paused);  // no stage, no pause button
    Game->pStage = &Stage;
    Game->Update();
    EXPECT_TRUE(Game->Paused);
    // The volume on the buffer is the sign that the pause sound was played with its own 40
    // percent.
    EXPECT_EQ(sound.pHandle->Volume, PercentToVolume(40));
    EXPECT_TRUE(music.pHandle->Mute);
    int calls = SceneCalls;
    // A paused frame stops before the scene step, so the count must not move.
    Game->Update();
    EXPECT_EQ(SceneCalls, calls);
    // The game outlives this local music, so its pointer is taken away before the handles are
    // deleted.
    Game->pMusic = nullptr;
    delete sound.pHandle;
    sound.pHandle = nullptr;
    delete music.pHandle;
    music.pHandle = nullptr;
}

TEST_F(GameTest, PlayfieldDrawsLayersLastToFirstThenHitAreas)
{
    std::vector<std::string> drawn;
    // Each entry is a letter for the kind of drawing followed by a serial or, for scrolls, the
    // colour set below as a marker.
    auto note = [&](char what, int32_t n) { drawn.push_back(std::string(1, what) += std::to_string(n)); };
    Game->Hooks().DrawObject = [&](ZR_OBJECT& o) { note('o', o.Serial()); };
    Game->Hooks().DrawHitAreas = [&](ZR_OBJECT& o) { note('h', o.Serial()); };
    Game->Hooks().DrawScroll = [&](ZR_SCROLL& s) { note('s', static_cast<int32_t>(s.Color)); };
    ZD_STAGE_PRIO* front = AddLayer(0);
    ZD_STAGE_PRIO* objects = AddLayer(3);
    AddLayer(0);  // no running scroll: draws nothing
    ZD_STAGE_PRIO* scrolled = AddLayer(0);
    ZD_STAGE_PRIO* back = AddLayer(5);
    // A scroll is drawn through the layer that points at it, not by its place in the game's list.
    front->pScroll = Game->CreateScroll(nullptr);
    front->pScroll->Color = 1;
    scrolled->pScroll = Game->CreateScroll(nullptr);
    scrolled->pScroll->Color = 3;
    ZR_OBJECT* a = Object(&Def);
    ZR_OBJECT* b = Object(&Def);
    ZR_OBJECT* c = Object(&Def);
    // Added against the order of serials, to show that a layer is drawn in the order of its list.
    objects->Objects.Add(b);
    objects->Objects.Add(a);
    back->Objects.Add(c);

    // Without a stage there are no layers to walk, and nothing is drawn even though they are
    // filled.
    Game->DrawPlayfield();  // no stage
    EXPECT_TRUE(drawn.empty());
    Game->pStage = &Stage;
    Game->DrawPlayfield();
    EXPECT_EQ(drawn, (std::vector<std::string>{"o3", "s3", "o2", "o1", "s1"}));
    drawn.clear();
    Project.Launch.ShowHitAreas = 1;
    Game->DrawPlayfield();
    // The hit areas come in a second walk, after the whole field, so no sprite or scroll covers
    // them.
    EXPECT_EQ(drawn, (std::vector<std::string>{"o3", "s3", "o2", "o1", "s1", "h3", "h2", "h1"}));
}

// Adds a font over a hand-made sprite and a stage layout whose play area the texts are centred on,
// and reads back what was drawn from the recording device.
class ScreenTest : public GameTest {
protected:
    RECORDING_DEVICE Device;
    ZD_SPRITE Sprite;
    ZD_FONT Font;

    void SetUp() override
    {
        GameTest::SetUp();
        System.pDevice = &Device;
        // 100 glyphs of 10 by 16 from the space on, pivot at the top-left corner.
        for (int i = 0; i < 100; i++) {
            auto* p = new ZD_SPRITE_PTN;
            p->RW = 10, p->RH = 16;
            Sprite.PtnList.Add(p);
        }
        auto* t = new RECORDING_DEVICE::TEXTURE(&Device);
        t->Width = t->Height = 128;
        t->Id = Device.NextId++;
        Sprite.BankList[0]->pHandle = t;
        Font.SpriteGuid.pResource = &Sprite;
        Font.StartPtn = 1;
        Game->pFont = &Font;
        // The layout also joins the game's list, where a test finds it again as Layouts[0].
        Game->pStageLayout = Game->CreateLayout(nullptr);
        Game->pStageLayout->PlayX = 10;
        Game->pStageLayout->PlayY = 20;
        Game->pStageLayout->PlayW = 384;
        Game->pStageLayout->PlayH = 480;
    }
    void TearDown() override
    {
        GameTest::TearDown();
        // Cleared once the game is gone but while Device still lives, as the texture on its bank
        // was made with a pointer to it.
        Sprite.Clear();
    }
    // Each text is one batch: its glyph count and the top-left corner of its first glyph.
    struct TEXT {
        size_t Glyphs;
        float X, Y;
        // Compares the floats exactly, so expected corners must be worked out without rounding;
        // the numbers used are whole or end in a half.
        bool operator==(const TEXT&) const = default;
        // A failure shows the batch, not its bytes.
        friend void PrintTo(const TEXT& t, std::ostream* out) { *out << t.Glyphs << " glyphs at (" << t.X << ", " << t.Y << ")"; }
    };
    std::vector<TEXT> Texts()
    {
        std::vector<TEXT> out;
        // Each glyph is two triangles, 6 vertices, so a batch of 30 is a text of 5. The batch's
        // first vertex is the top-left corner of the first glyph.
        for (auto& d : Device.Draws) out.push_back({d.size() / 6, d[0].X, d[0].Y});
        return out;
    }
};

TEST_F(ScreenTest, StateTextsAreCentredOnThePlayArea)
{
    const float cx = 10.0f + 192.0f, cy = 20.0f + 240.0f;
    // Half the width of a text is 5 pixels a glyph: "PAUSE" starts at 202 - 25 - 0.5 = 176.5. Down
    // the screen, y is the top edge of the text, not its middle.
    auto at = [&](size_t glyphs, float y) { return TEXT{glyphs, cx - 5.0f * glyphs - 0.5f, y - 0.5f}; };
    ZR_PLAYER* player = new ZR_PLAYER;
    // This is the 3 at the end of "CONTINUE? 3", where the space counts as a glyph and makes it
    // 11.
    player->Continues = 3;
    Game->Players.Add(player);
    // The timer is shown in whole seconds of 60 frames with two digits: 599 / 60 gives "09". The
    // state counts only while GameOver is set, and the pause text is added to the others.
    struct {
        bool GameOver;
        int32_t State, Timer;
        bool Paused;
        std::vector<TEXT> Expected;
    } cases[] = {
        {true, 1, 599, false, {at(11, cy - 20.0f), at(2, cy + 20.0f)}},  // "CONTINUE? 3", "09"
        {true, 2, 0, false, {at(9, cy)}},                                  // "GAME OVER"
        {false, 2, 0, true, {at(5, cy)}},                                  // "PAUSE"
        {true, 2, 0, true, {at(9, cy), at(5, cy)}},
        {true, 0, 60, false, {}},
        {false, 1, 60, false, {}},
    };
    for (auto& c : cases) {
        Device.Draws.clear();
        Game->GameOver = c.GameOver;
        Game->GameOverState = c.State;
        Game->GameOverTimer = c.Timer;
        Game->Paused = c.Paused;
        Game->DrawScreen();
        EXPECT_EQ(Texts(), c.Expected) << c.GameOver << c.State << c.Paused;
    }
    // The last case left GameOver off and the list of draws empty, so the pause text is the single
    // batch.
    Game->Paused = true;
    Game->DrawScreen();
    ASSERT_EQ(Device.Draws.size(), 1u);
    const ZD_GFXVERTEX& v = Device.Draws[0][0];
    // Depth for priority 200, by the formula 1 - priority / 65535.
    EXPECT_EQ(v.Z, 1.0f - 200.0f * (1.0f / 65535.0f));
    EXPECT_EQ(v.Diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v.Specular, 0u);
    EXPECT_EQ(System.CacheBlend, 1);
}

TEST_F(ScreenTest, TopObjectsFollowTheLayoutsAndNoStageLayoutShowsNoText)
{
    std::vector<int32_t> drawn;
    Game->Hooks().DrawObject = [&](ZR_OBJECT& o) { drawn.push_back(o.Serial()); };
    ZR_OBJECT* a = Object();
    ZR_OBJECT* b = Object();
    // Added against the order of serials, so the list's order is what shows.
    Game->TopObjects.Add(b);
    Game->TopObjects.Add(a);
    Game->Paused = true;
    Game->pStageLayout = nullptr;
    Game->DrawScreen();
    EXPECT_EQ(drawn, (std::vector<int32_t>{b->Serial(), a->Serial()}));
    EXPECT_TRUE(Device.Draws.empty());
    // Without a font the texts are skipped.
    Game->pStageLayout = Game->Layouts[0];
    // The stage layout is back and the game still paused, so the missing font is what keeps the
    // text away.
    Game->pFont = nullptr;
    Game->DrawScreen();
    EXPECT_TRUE(Device.Draws.empty());
}

TEST_F(GameTest, LookupsByIndexSerialAndShip)
{
    EXPECT_EQ(Game->FindObject(0), nullptr);
    // Forces a serial of 0, which a game does not give by itself, as its first object gets 1.
    // Looking up 0 must still find nothing, since 0 stands for no object.
    Game->NextSerial = 0;
    ZR_OBJECT* zero = Object();
    ZR_OBJECT* one = Object();
    EXPECT_EQ(zero->Serial(), 0);
    EXPECT_EQ(Game->FindObject(0), nullptr);
    EXPECT_EQ(Game->FindObject(1), one);
    EXPECT_EQ(Game->FindObject(2), nullptr);
    EXPECT_EQ(Game->NextSerial, 2);

    ZR_PLAYER* p0 = Game->CreatePlayer(nullptr);
    ZR_PLAYER* p1 = Game->CreatePlayer(nullptr);
    EXPECT_EQ(p0->pGame, Game.get());
    EXPECT_EQ(Game->GetPlayer(0), p0);
    EXPECT_EQ(Game->GetPlayer(1), p1);
    EXPECT_EQ(Game->GetPlayer(2), nullptr);
    EXPECT_EQ(Game->GetPlayer(-1), nullptr);
    p1->pShip = one;
    EXPECT_EQ(Game->FindPlayerByShip(one), p1);
    EXPECT_EQ(Game->FindPlayerByShip(zero), nullptr);
    EXPECT_EQ(Game->FindPlayerByShip(nullptr), nullptr);  // p0 has no ship, which is no match

    Game->SetFocusObject(one, true);
    // Taking the focus from an object that does not have it changes nothing.
    Game->SetFocusObject(zero, false);
    EXPECT_EQ(Game->pFocus, one);
    Game->SetFocusObject(one, false);
    EXPECT_EQ(Game->pFocus, nullptr);

    ZR_LAYOUT* layout = Game->CreateLayout(nullptr);
    EXPECT_EQ(layout->pGame, Game.get());
    EXPECT_EQ(layout->SelectRow, -1);
    ZR_SCROLL* scroll = Game->CreateScroll(nullptr);
    EXPECT_EQ(scroll->pGame, Game.get());
    EXPECT_FALSE(scroll->SpeedTween || scroll->ColorTween);
    EXPECT_EQ(Game->Layouts.Count, 1);
    EXPECT_EQ(Game->Scrolls.Count, 1);
}

TEST_F(GameTest, GlobalFlagsAreSavedAndRestored)
{
    // A different value for each flag, so one restored to the wrong place would show.
    for (int i = 0; i < ZR_GAME::FLAGS; i++) Game->GlobalFlags[i] = i * 3;
    Game->SaveGlobalFlags();
    for (int i = 0; i < ZR_GAME::FLAGS; i++) Game->GlobalFlags[i] = -1;
    Game->RestoreGlobalFlags();
    for (int i = 0; i < ZR_GAME::FLAGS; i++) ASSERT_EQ(Game->GlobalFlags[i], i * 3);
}

// Answers not loaded for the first polls.
struct SLOW_PLAYER : COUNTING<ZD_PLAYER> {
    int NotYet = 2;
    bool IsLoaded() override
    {
        Polls++;
        // Counts down as it is asked: with NotYet at 2 the first two polls answer no and the third
        // yes.
        return NotYet-- <= 0;
    }
};

TEST_F(GameTest, AddPlayerLoadsItsShipAndTakesTheProjectsCounts)
{
    TEST_PROJECT tp;
    SLOW_PLAYER* def = tp.Add<SLOW_PLAYER>(5);
    tp.Project.Players.Add(ZD_GUID{5, def});
    tp.Project.Players.Add(ZD_GUID{6, nullptr});
    tp.Project.Players.Add(ZD_GUID{7, tp.Add<ZD_SOUND>(7)});  // not a ship
    tp.Project.Param[ZD_PROJECT::PARAM_LIVES] = 4;
    tp.Project.Param[ZD_PROJECT::PARAM_BOMBS] = 2;
    tp.Project.Param[ZD_PROJECT::PARAM_CONTINUES] = 9;
    // The project here is local to the test, so the game must be gone before it is; that is what
    // the reset at the end is for.
    Game->pProject = &tp.Project;
    // Before the list, an entry without a resource, an entry of another type, and past the end.
    for (int32_t index : {-1, 1, 2, 3}) EXPECT_EQ(Game->AddPlayer(index), nullptr) << index;
    // The refused indices must not have started a load.
    EXPECT_EQ(def->Loads, 0);
    ZR_PLAYER* p = Game->AddPlayer(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(def->Loads, 1);
    // AddPlayer loads once and then goes on asking until the ship is ready: two polls answered no,
    // one yes.
    EXPECT_EQ(def->Polls, 3);
    EXPECT_EQ(def->Builds, 1);
    EXPECT_EQ(p->Lives, 4);
    EXPECT_EQ(p->Bombs, 2);
    EXPECT_EQ(p->Continues, 9);
    EXPECT_EQ(p->Score, 0);
    EXPECT_EQ(Game->GetPlayer(0), p);
    Game.reset();
}

TEST_F(GameTest, SoundAndMusicGoThroughTheirHandlesOnly)
{
    ZD_SOUND sound;
    sound.Volume = 70;
    Game->PlaySound(nullptr);
    Game->PlaySound(&sound);  // no buffer: nothing
    sound.pHandle = new ZD_SOUNDBUFFER;
    Game->PlaySound(&sound);
    EXPECT_EQ(sound.pHandle->Volume, PercentToVolume(70));

    ZD_MUSIC first, second;
    first.Volume = 30;
    first.pHandle = new ZD_STREAM;
    // A muted stream is still made current and still gets its volume, so that taking the mute off
    // is enough to hear it.
    Project.Launch.Mute = 1;
    Game->PlayMusic(&first);
    EXPECT_EQ(Game->pMusic, &first);
    EXPECT_TRUE(first.pHandle->Mute);
    EXPECT_EQ(first.pHandle->Volume, PercentToVolume(30));
    // Without a sound device no stream is made for the next one: the first is released, none plays.
    Game->PlayMusic(&second);
    EXPECT_EQ(first.pHandle, nullptr);
    EXPECT_EQ(second.pHandle, nullptr);
    EXPECT_EQ(Game->pMusic, nullptr);
    // A stream put in by hand, so that stopping the music with null has something to release.
    second.pHandle = new ZD_STREAM;
    Game->PlayMusic(&second);
    Game->PlayMusic(nullptr);
    EXPECT_EQ(second.pHandle, nullptr);
    EXPECT_EQ(Game->pMusic, nullptr);

    // The mute reaches every sound buffer and music stream of the project.
    ZD_SOUND silent;
    ZD_MUSIC streamed;
    streamed.pHandle = new ZD_STREAM;
    Project.Resources.Add(&sound);
    Project.Resources.Add(&silent);
    Project.Resources.Add(&streamed);
    Game->ApplyMute();
    EXPECT_TRUE(sound.pHandle->Mute);
    EXPECT_TRUE(streamed.pHandle->Mute);
    Project.Launch.Mute = 0;
    Game->ApplyMute();
    EXPECT_FALSE(sound.pHandle->Mute);
    EXPECT_FALSE(streamed.pHandle->Mute);
    // These resources are locals of the test. Setting the count to 0 takes them out of the
    // project's list before they go out of scope.
    Project.Resources.Count = 0;
    // The handles were made by hand and are given back through the system, once nothing in the
    // project refers to them.
    System.ReleaseSound(&sound);
    System.ReleaseMusic(&streamed);
}

}  // namespace
