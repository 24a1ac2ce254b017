// Stage start and end, the two appear queues, single and group placements, the formation bonus and
// conversions, on a small project built in memory.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "test_world.h"
#include "zd_group.h"
#include "zd_object.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_formations.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_scroll.h"
#include "zr_stage.h"

namespace {

using OBJECT = COUNTING<ZD_OBJECT>;
using MAP = COUNTING<ZD_SCROLL>;

// Fixture that holds an in-memory project and a running game, with helpers that add stages,
// layers, placements and groups to the project. gtest runs SetUp once before a test body, and the
// table tests call it again for each case. That restarts the game but not the project, so
// definitions from earlier cases stay in Tp. Such a loop ends its stage itself at the bottom of
// each pass, and TearDown covers the tests that leave one running.
class StageTest : public ::testing::Test {
protected:
    TEST_PROJECT Tp;
    TEST_WORLD Game;
    // The play area every layout of these tests gives.
    int32_t AreaW = 384, AreaH = 448;
    // The next guid a helper hands out. SetUp leaves it alone on purpose, because the project
    // keeps the definitions of earlier cases and a reset would give two of them the same guid.
    int32_t NextGuid = 100;

    // Starts a game on the shared project and answers its play area hook. The hook reads AreaW and
    // AreaH when it is called, not when it is installed, so a test can still change them after
    // SetUp as long as it does so before StartStage.
    void SetUp() override
    {
        Game.Start({.pProject = &Tp.Project});
        Game->Hooks().FindPlayArea = [this](ZR_LAYOUT& l) {
            l.PlayX = 0, l.PlayY = 0;
            l.PlayW = AreaW, l.PlayH = AreaH;
        };
    }
    // Ends the stage while the game still exists, then drops the game. System is global and
    // outlives the fixture, so its device pointer is cleared too; otherwise the next test could
    // find a device that was a local of this one.
    void TearDown() override
    {
        if (Game) Game->EndStage();
        Game.reset();
        System.pDevice = nullptr;
    }

    // A guid of 0 means the next free one. Only the default stage test passes its own, and that
    // does not use up a number.
    ZD_STAGE* NewStage(int32_t dir = ZD_STAGE::DIR_VERTICAL, int32_t guid = 0)
    {
        ZD_STAGE* s = Tp.Add<ZD_STAGE>(guid ? guid : NextGuid++);
        s->StageDir = dir;
        return s;
    }
    // Kind 0 is what AddMainScroll uses for a layer with a map. Tests that need a layer without a
    // scroll pass another kind.
    ZD_STAGE_PRIO* AddLayer(ZD_STAGE* s, int32_t kind)
    {
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Kind = kind;
        s->PrioList.Add(layer);
        return layer;
    }
    // A main scroll layer at `init`, moving `spd` hundredths of a pixel a frame.
    ZD_STAGE_PRIO* AddMainScroll(ZD_STAGE* s, int32_t initX, int32_t initY, int32_t spdX, int32_t spdY, MAP** mapOut = nullptr)
    {
        MAP* map = Tp.Add<MAP>(NextGuid++);
        ZD_STAGE_PRIO* layer = AddLayer(s, 0);
        layer->ScrollGuid = ZD_GUID{map->Guid, map};
        layer->InitPosX = initX, layer->InitPosY = initY;
        layer->ScrollSpdX = spdX, layer->ScrollSpdY = spdY;
        // The main layer is kept as an index into PrioList, so it must be taken right after the
        // layer was appended. Layers appended later do not shift it.
        s->MainPrio = s->PrioList.Count - 1;
        if (mapOut) *mapOut = map;
        return layer;
    }
    OBJECT* NewObjectDef(int32_t ox = 0, int32_t oy = 0)
    {
        OBJECT* d = Tp.Add<OBJECT>(NextGuid++);
        d->Param[ZD_OBJECT::PARAM_APPEAR_X] = ox;
        d->Param[ZD_OBJECT::PARAM_APPEAR_Y] = oy;
        return d;
    }
    // Adds a placement to the stage. Type 0 comes due by Time, type 1 by the main scroll reaching
    // its position. Mode 0 places a single object and mode 1 a group, so `what` has to be a
    // definition of the matching kind.
    ZD_STAGE_PLACE* AddPlace(ZD_STAGE* s, int32_t type, int32_t time, int32_t posX, int32_t posY, ZD_MNG* what = nullptr, int32_t mode = 0)
    {
        ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
        p->Type = type, p->Time = time, p->PosX = posX, p->PosY = posY, p->Mode = mode;
        // Only the guid that belongs to the mode is filled in. With no definition both stay unset,
        // which is how a test gets a placement whose object or group does not resolve.
        if (what) (mode == 0 ? p->ObjectGuid : p->GroupGuid) = ZD_GUID{what->Guid, what};
        s->PlaceList.Add(p);
        return p;
    }
    // Builds a group from pairs of object definition and delay, in spawn order. A null definition
    // still adds a form, with its guid unset, because such a form keeps its turn and its delay in
    // the sequence.
    ZD_GROUP* NewGroup(const std::vector<std::pair<ZD_OBJECT*, int32_t>>& forms, int32_t score = 0, bool sync = false)
    {
        ZD_GROUP* g = Tp.Add<ZD_GROUP>(NextGuid++);
        for (auto [def, delay] : forms) {
            ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
            if (def) f->ObjectGuid = ZD_GUID{def->Guid, def};
            f->Delay = delay;
            g->FormList.Add(f);
        }
        g->Score = score;
        g->SyncBg = sync;
        return g;
    }
    // One simulated frame's appear steps, then the frame counter, as the update runs them.
    void AppearFrame()
    {
        // Queueing goes before spawning, so a placement due in this frame also spawns in it. The
        // counter moves last, because QueueAppears compares the placement times with the current
        // Frame.
        Game->QueueAppears();
        Game->SpawnAppears();
        Game->Frame++;
    }
    std::vector<int32_t> QueuedPosY(const ZD_ALIST<ZR_GAME::APPEAR*>& list)
    {
        std::vector<int32_t> out;
        for (ZR_GAME::APPEAR* a : list) out.push_back(a->pPlace->PosY);
        return out;
    }
    std::vector<int32_t> QueuedTimes(const ZD_ALIST<ZR_GAME::APPEAR*>& list)
    {
        std::vector<int32_t> out;
        for (ZR_GAME::APPEAR* a : list) out.push_back(a->pPlace->Time);
        return out;
    }
};

TEST_F(StageTest, StartReseedsAndResetsTheGameAndStartsAtItsFrame)
{
    // A start at frame 7 shows what a late start changes: the scroll begins at 40 + 0.3 * 7 = 42.1
    // and 1000 - 1.5 * 7 = 989.5, and the time placements at 0 and 3 are already past.
    for (int32_t start : {0, 7}) {
        SCOPED_TRACE("start frame " + std::to_string(start));
        SetUp();
        ZD_STAGE* stage = NewStage();
        MAP* map = nullptr;
        ZD_STAGE_PRIO* main = AddMainScroll(stage, 40, 1000, -30, 150, &map);
        main->DrawColor = 0x80FF0000u;
        main->HitMy = 1;
        for (int32_t t : {0, 3, 7, 9}) AddPlace(stage, 0, t, 0, 0);
        // Each generator is moved on by one draw first, so a start that forgot to reseed would be
        // one number ahead of the reference below.
        for (int32_t i = 0; i < 3; i++) Tp.Project.Random[i].Next();
        // Every value set from here to the start differs from what the start must leave behind, so
        // none of the later checks can pass just because the field was untouched.
        Game->ViewX = 5, Game->ViewY = 6;
        Game->Frozen = Game->TimeStop = true;
        Game->NextSerial = 40;
        Game->NextStage = 3;
        Game->Frame = 999;

        Game->StartStage(stage, start);

        EXPECT_EQ(Game->pStage, stage);
        EXPECT_EQ(Game->pMainLayer, main);
        EXPECT_EQ(Game->Frame, start);
        EXPECT_FALSE(Game->Frozen);
        EXPECT_FALSE(Game->TimeStop);
        EXPECT_EQ(Game->NextSerial, 1);
        EXPECT_EQ(Game->NextStage, -1);
        EXPECT_EQ(Game->ViewX, 0.0f);
        EXPECT_EQ(Game->ViewY, 0.0f);
        // The three generators start again as a reference generator seeded by value.
        const uint32_t seeds[3] = {0x12345678u, 0x23456781u, 0x34567812u};
        for (int i = 0; i < 3; i++) {
            std::mt19937 reference(seeds[i]);
            for (int k = 0; k < 3; k++) EXPECT_EQ(Tp.Project.Random[i].Next(), reference()) << "generator " << i;
        }
        // The running scroll starts moved back by the frames already gone, in floats.
        ASSERT_NE(main->pScroll, nullptr);
        ZR_SCROLL& s = *main->pScroll;
        EXPECT_EQ(s.pMap, map);
        EXPECT_EQ(s.pLayer, main);
        EXPECT_FLOAT_EQ(s.SpeedX, -0.3f);
        EXPECT_FLOAT_EQ(s.SpeedY, 1.5f);
        EXPECT_FLOAT_EQ(s.X, 40.0f + 0.3f * start);
        EXPECT_FLOAT_EQ(s.Y, 1000.0f - 1.5f * start);
        EXPECT_EQ(s.Color, 0x80FF0000u);
        EXPECT_EQ(s.Depth, main->ScrollDepth);
        // HitMy is set on the layer above, and that is what puts its running scroll in the list of
        // hit layers.
        ASSERT_EQ(Game->Contacts().HitLayers().Count, 1);
        EXPECT_EQ(Game->Contacts().HitLayers()[0], &s);
        ASSERT_EQ(Game->Scrolls.Count, 1);
        // The time queue holds only what is still to come; what is due at the start comes at once.
        Game->QueueAppears();
        // With a start at 7, the placements at 0 and 3 are skipped rather than spawned late, 7 is
        // due at once, and 9 stays in the time queue.
        EXPECT_EQ(QueuedTimes(Game->AppearList), start == 0 ? std::vector<int32_t>{0} : std::vector<int32_t>{7});
        Game->EndStage();
    }
}

TEST_F(StageTest, QueueStartPositionIsWholeNumbersAndWraps)
{
    // The queue's start y is INITPOSY - (SPD * F) / 100 in 32-bit integers: a placement at that y
    // is in the position queue, one pixel further is not. The running scroll uses floats instead.
    struct {
        int32_t InitY, Spd, Start, Y;
    } cases[] = {
        {1000, 150, 7, 990},      // 1050 / 100 = 10; the float start is 989.5
        {1000, -150, 7, 1010},    // -1050 / 100 truncates toward zero to -10
        {0, 100000, 100000, -14100654},  // 10^10 wraps to 1410065408
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Y);
        SetUp();
        ZD_STAGE* stage = NewStage();
        AddMainScroll(stage, 0, c.InitY, 0, c.Spd);
        // The stage is vertical, so the queue keeps placements at or above the start y. In the
        // first case 990 is kept and 991 has been passed; measured against the float start of
        // 989.5, 990 would be lost as well. In the second case, rounding down to -11 instead of
        // truncating would move the edge to 1011 and let both in.
        ZD_STAGE_PLACE* at = AddPlace(stage, 1, 0, 0, c.Y);
        AddPlace(stage, 1, 0, 0, c.Y + 1);
        Game->StartStage(stage, c.Start);
        ASSERT_EQ(stage->PosQueue.Count, 1);
        EXPECT_EQ(stage->PosQueue[0], at);
        Game->EndStage();
    }
}

TEST_F(StageTest, LayersGetTheirDepthsByIndex)
{
    ZD_STAGE* stage = NewStage();
    // Layers lie 3000 apart: scroll at 1000 + 3000 * i, objects 1500 and shadows 2900 behind it.
    // Twenty-three layers are the fewest that reach the cap, since index 22 would give 67000 and
    // 68500 and both become 65535. The shadow depth is not capped, so 22 * 3000 + 3900 stays
    // 69900.
    for (int i = 0; i < 23; i++) AddLayer(stage, i + 1);
    Game->StartStage(stage, 0);
    struct {
        int Index;
        float Scroll, Object, Shadow;
    } rows[] = {{0, 1000, 2500, 3900}, {1, 4000, 5500, 6900}, {21, 64000, 65500, 66900}, {22, 65535, 65535, 69900}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Index);
        const ZD_STAGE_PRIO* layer = stage->PrioList[r.Index];
        EXPECT_EQ(layer->ScrollDepth, r.Scroll);
        EXPECT_EQ(layer->ObjectDepth, r.Object);
        EXPECT_EQ(layer->ShadowDepth, r.Shadow);
    }
}

TEST_F(StageTest, PlaySizeGoesToPlatformProjectAndTargetWithinItsLimits)
{
    RECORDING_DEVICE device;
    struct {
        // A render target is made only when both sides lie within 1 to 16384. The cases sit on
        // both limits and just outside them. A size outside still reaches the platform, the
        // project and the game unchanged; only the target is left out.
        int32_t W, H;
        bool Target;
    } cases[] = {{384, 448, true}, {16384, 1, true}, {0, 480, false}, {640, 16385, false}, {-5, 100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        SetUp();
        // The device has to be in place before StartStage, because the target is created during
        // the start. The recorded calls are cleared as well, so that each case counts only its
        // own.
        System.pDevice = &device;
        device.Calls.clear();
        AreaW = c.W, AreaH = c.H;
        ZD_STAGE* stage = NewStage();
        AddLayer(stage, 1);
        Game->StartStage(stage, 0);
        EXPECT_EQ(System.PlayW, c.W);
        EXPECT_EQ(System.PlayH, c.H);
        EXPECT_EQ(Tp.Project.PlayRect.W, c.W);
        EXPECT_EQ(Tp.Project.PlayRect.H, c.H);
        EXPECT_EQ(Game->PlayRect.X, 0);
        EXPECT_EQ(Game->PlayRect.W, c.W);
        EXPECT_EQ(Game->PlayRect.H, c.H);
        int made = 0;
        for (const auto& call : device.Calls)
            if (call.What == "CreateRenderTarget") {
                made++;
                EXPECT_EQ(call.A, uint32_t(c.W));
                EXPECT_EQ(call.B, uint32_t(c.H));
            }
        EXPECT_EQ(made, c.Target ? 1 : 0);
        EXPECT_EQ(System.pPlayTarget != nullptr, c.Target);
        // Ending the stage releases the target, which the device sees as no texture left alive.
        // The next case therefore starts without one.
        Game->EndStage();
        EXPECT_EQ(System.pPlayTarget, nullptr);
        EXPECT_EQ(device.TexturesAlive, 0);
    }
    System.pDevice = nullptr;
}

TEST_F(StageTest, PlayersStartBeforeAFreelyPanningFieldWidens)
{
    struct {
        int32_t Dir;
        bool FreeX;
        // The size expected after the start. A free field takes the map's extent across the scroll
        // direction, tiles times tile size: 40 * 16 = 640 wide for the vertical stage and 30 * 8 =
        // 240 high for the horizontal one. The second case shows that the field can also get
        // smaller than the play area.
        int32_t W, H;
    } cases[] = {
        {ZD_STAGE::DIR_VERTICAL, true, 40 * 16, 448},
        {ZD_STAGE::DIR_HORIZONTAL, true, 384, 30 * 8},
        {ZD_STAGE::DIR_VERTICAL, false, 384, 448},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dir * 10 + c.FreeX);
        SetUp();
        ZD_STAGE* stage = NewStage(c.Dir);
        MAP* map = nullptr;
        ZD_STAGE_PRIO* main = AddMainScroll(stage, 0, 0, 0, 0, &map);
        main->FreeX = c.FreeX;
        map->Size = {40, 30};
        map->TipSize = {16, 8};
        ZR_PLAYER player;
        Game->Players.Add(&player);
        std::vector<std::pair<int32_t, int32_t>> seen;
        Game->Hooks().StartPlayerStage = [&](ZR_PLAYER& p) {
            EXPECT_EQ(&p, &player);
            seen.push_back({Game->PlayRect.W, Game->PlayRect.H});
        };
        Game->StartStage(stage, 0);
        // The hook ran once, and it saw the layout's own size. Players are thus started against
        // 384x448 even where the field is changed right afterwards, and the project's rectangle
        // keeps the layout's width.
        EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{384, 448}}));
        EXPECT_EQ(Game->PlayRect.W, c.W);
        EXPECT_EQ(Game->PlayRect.H, c.H);
        EXPECT_EQ(Tp.Project.PlayRect.W, 384);
        Game->Hooks().SavePlayerLife = [](ZR_PLAYER&) {};
        Game->EndStage();
        // The player is a local of this pass, so the list is emptied by its count before the
        // player goes out of scope and the game is started again.
        Game->Players.Count = 0;
    }
}

TEST_F(StageTest, EndStageFreesTheStageAndKeepsPlayersWithoutShips)
{
    ZD_STAGE* first = NewStage();
    MAP* map = nullptr;
    AddMainScroll(first, 0, 0, 0, 0, &map);
    OBJECT* def = NewObjectDef();
    AddPlace(first, 0, 5, 0, 0, def);
    ZR_PLAYER* player = new ZR_PLAYER;
    Game->Players.Add(player);
    Game->Hooks().StartPlayerStage = [](ZR_PLAYER&) {};
    std::vector<std::string> order;
    // The hook records whether the ship was still attached at the moment of the call. That fixes
    // the order inside EndStage: first keep the life, then take the ship away, since the life can
    // only be read from a ship that still exists.
    Game->Hooks().SavePlayerLife = [&](ZR_PLAYER& p) {
        // The ship is still there when its life is kept.
        order.push_back(p.pShip ? "save with ship" : "save without ship");
    };
    Game->StartStage(first, 0);
    EXPECT_EQ(map->Loads, 1);
    EXPECT_EQ(def->Loads, 1);
    ZR_OBJECT* ship = Game->CreateObject(def, nullptr);
    player->pShip = ship;
    Game->CreateObject(def, nullptr);
    // Moves the counter to the placement's time and queues it without spawning, so that an appear
    // record is still waiting when the second stage starts. Ending the first stage has to drop
    // that record too.
    Game->Frame = 5;
    Game->QueueAppears();
    EXPECT_EQ(Game->AppearList.Count, 1);

    // A second start while the first stage is current ends the first one.
    ZD_STAGE* second = NewStage();
    AddLayer(second, 1);
    Game->StartStage(second, 0);
    EXPECT_EQ(order, std::vector<std::string>{"save with ship"});
    EXPECT_EQ(map->Unloads, 1);
    EXPECT_EQ(def->Unloads, 1);
    EXPECT_EQ(first->PrioList[0]->pScroll, nullptr);
    EXPECT_EQ(Game->Scrolls.Count, 0);
    EXPECT_EQ(Game->LiveObjects().Count, 0);
    EXPECT_EQ(Game->AppearList.Count, 0);
    // The first stage's layout is gone and the second has its own, so exactly one remains. A count
    // of 2 would mean that the implied end skipped the layout.
    EXPECT_EQ(Game->Layouts.Count, 1);
    EXPECT_EQ(Game->pStage, second);
    ASSERT_EQ(Game->Players.Count, 1);
    EXPECT_EQ(player->pShip, nullptr);

    Game->EndStage();
    EXPECT_EQ(Game->pStage, nullptr);
    EXPECT_EQ(Game->pMainLayer, nullptr);
    EXPECT_EQ(Game->pStageLayout, nullptr);
    EXPECT_EQ(Game->Layouts.Count, 0);
    EXPECT_EQ(Game->Players.Count, 1);
    // The earlier hook holds a reference to `order`, which is gone once this body returns.
    // TearDown calls EndStage after that, with the player still in the list, so the hook is
    // replaced by one that captures nothing.
    Game->Hooks().SavePlayerLife = [](ZR_PLAYER&) {};
}

TEST_F(StageTest, WithoutAStageTheDefaultOneStartsOrNothing)
{
    // No stage and no default stage: nothing starts, no layout is made.
    Game->StartStage(nullptr, 0);
    EXPECT_EQ(Game->pStage, nullptr);
    EXPECT_EQ(Game->Layouts.Count, 0);
    // The default stage is found by this fixed guid. Adding it to the project is all it takes for
    // the same null start to succeed, and the start frame then applies to it as to a named stage.
    ZD_STAGE* fallback = NewStage(ZD_STAGE::DIR_VERTICAL, GUID_SYSTEMSTAGE);
    AddLayer(fallback, 1);
    Game->StartStage(nullptr, 3);
    EXPECT_EQ(Game->pStage, fallback);
    EXPECT_EQ(Game->Frame, 3);
    EXPECT_EQ(Game->Layouts.Count, 1);
}

TEST_F(StageTest, PositionPlacementsAreDueAtTheirEdge)
{
    struct {
        int32_t Dir;
        int32_t ScrollX, ScrollY;
        int32_t Due, NotDue;  // POSY for a vertical stage, POSX for a horizontal one
        int32_t Width = 0;    // the game's play width after the start, when not the layout's
    } cases[] = {
        {ZD_STAGE::DIR_VERTICAL, 0, 500, 468, 467},         // POSY >= y - 32
        {ZD_STAGE::DIR_HORIZONTAL, 100, 0, 516, 517},       // POSX <= W + x + 32, W = 384
        // W is the game's play width, the one a freely panning field widens, not the project's.
        {ZD_STAGE::DIR_HORIZONTAL, 100, 0, 772, 773, 640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dir);
        SetUp();
        ZD_STAGE* stage = NewStage(c.Dir);
        ZD_STAGE_PRIO* main = AddMainScroll(stage, c.ScrollX, c.ScrollY, 0, 0);
        bool vertical = c.Dir == ZD_STAGE::DIR_VERTICAL;
        ZD_STAGE_PLACE* due = AddPlace(stage, 1, 0, vertical ? 0 : c.Due, vertical ? c.Due : 0);
        AddPlace(stage, 1, 0, vertical ? 0 : c.NotDue, vertical ? c.NotDue : 0);
        Game->StartStage(stage, 0);
        // The start has already set the width from the layout, so it can only be overridden
        // afterwards. The project's width stays 384, and the edge moves to 640 + 100 + 32 = 772
        // only if the game's own rectangle is used.
        if (c.Width) Game->PlayRect.W = c.Width;
        ASSERT_EQ(Tp.Project.PlayRect.W, 384);
        ASSERT_EQ(stage->PosQueue.Count, 2);
        Game->QueueAppears();
        ASSERT_EQ(Game->AppearList.Count, 1);
        EXPECT_EQ(Game->AppearList[0]->pPlace, due);
        // PosNext is the index of the first placement still waiting; queueing moves it on and
        // leaves PosQueue as it is. For the vertical case the scroll then goes from 500 to 499,
        // the edge from 468 to 467, and the second placement is due.
        EXPECT_EQ(stage->PosNext, 1);
        // One more pixel of scrolling brings the next one.
        (vertical ? main->pScroll->Y : main->pScroll->X) += vertical ? -1.0f : 1.0f;
        Game->QueueAppears();
        EXPECT_EQ(Game->AppearList.Count, 2);
        Game->EndStage();
    }
}

TEST_F(StageTest, NothingIsQueuedWhilePlacementsAreOffOrWithoutAScroll)
{
    ZD_STAGE* stage = NewStage();
    AddLayer(stage, 1);
    stage->MainPrio = 0;
    AddPlace(stage, 0, 0, 0, 0);
    AddPlace(stage, 1, 0, 0, -100);
    Game->AppearOff = true;
    Game->StartStage(stage, 0);
    Game->QueueAppears();
    EXPECT_EQ(Game->AppearList.Count, 0);
    // The call made while placements were off used nothing up. Frame is still 0, so the time
    // placement due at 0 is queued now.
    Game->AppearOff = false;
    Game->QueueAppears();
    // The main layer has no scroll: only the time placement comes.
    EXPECT_EQ(QueuedTimes(Game->AppearList), std::vector<int32_t>{0});
    EXPECT_EQ(stage->PosNext, 0);
}

TEST_F(StageTest, SinglePlacementsSpawnWhereTheirKindAndDirectionPutThem)
{
    // Scroll at (10.75, 20.5): whole (10, 20); at (-10.75, -20.5): whole (-10, -20). W = 384.
    // Appear offset (3, 4), POSX 100, POSY 200.
    struct {
        int32_t Dir, Type;
        bool Absolute;
        // Along the scroll direction the placement's own coordinate is not used: the object enters
        // 32 pixels outside the edge. A vertical stage gives y = 4 - 32 = -28, a horizontal one x
        // = 384 + 32 + 3 = 419. Across it the whole part of the scroll is subtracted: 100 + 3 - 10
        // = 93. Position placements also add the scroll's fraction, so -28 becomes -27.5 at 20.5
        // and -28.5 at -20.5. An absolute placement ignores the scroll: 103, 204.
        float ScrollX, ScrollY;
        float X, Y;
    } cases[] = {
        {0, 0, true, 10.75f, 20.5f, 103, 204},
        {0, 0, false, 10.75f, 20.5f, 93, -28},
        {1, 0, false, 10.75f, 20.5f, 419, 184},
        {0, 1, false, 10.75f, 20.5f, 93, -27.5f},
        {1, 1, false, 10.75f, 20.5f, 419.75f, 184},
        {0, 1, false, -10.75f, -20.5f, 113, -28.5f},
        {1, 1, false, -10.75f, -20.5f, 418.25f, 224},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Dir) + "/" + std::to_string(c.Type) + (c.Absolute ? " absolute" : "") + " at " + std::to_string(c.ScrollX));
        SetUp();
        ZD_STAGE* stage = NewStage(c.Dir);
        ZD_STAGE_PRIO* main = AddMainScroll(stage, 0, 0, 0, 0);
        OBJECT* def = NewObjectDef(3, 4);
        OBJECT* item = NewObjectDef();
        ZD_STAGE_PLACE* place = AddPlace(stage, c.Type, 0, 100, 200, def);
        place->Absolute = c.Absolute;
        place->ParamA = 11, place->ParamB = 22;
        place->ItemGuid = ZD_GUID{item->Guid, item};
        Game->StartStage(stage, 0);
        // The scroll is moved by hand after the start, because the start puts it at the layer's
        // initial position.
        main->pScroll->X = c.ScrollX;
        main->pScroll->Y = c.ScrollY;
        Game->NextSerial = 9;
        // The record goes straight into the list, past QueueAppears. The case then depends only on
        // where an object spawns and not on whether the scroll position makes the placement due.
        ZR_GAME::APPEAR* record = new ZR_GAME::APPEAR;
        record->pPlace = place;
        Game->AppearList.Add(record);
        Game->SpawnAppears();
        EXPECT_EQ(Game->AppearList.Count, 0);
        ASSERT_EQ(Game->LiveObjects().Count, 1);
        const ZR_OBJECT& o = *Game->LiveObjects()[0];
        EXPECT_EQ(o.pDef, def);
        EXPECT_EQ(Game->LastSpawnSerial, 9);
        EXPECT_FLOAT_EQ(o.Local.X, c.X);
        EXPECT_FLOAT_EQ(o.Local.Y, c.Y);
        EXPECT_EQ(o.World.X, o.Local.X);
        EXPECT_EQ(o.World.Y, o.Local.Y);
        EXPECT_EQ(o.pDeathObject, item);
        EXPECT_EQ(o.PlaceA, 11);
        EXPECT_EQ(o.PlaceB, 22);
        EXPECT_FALSE(o.HasAttrib(ZR_OBJECT::ATTR_GROUPMEMBER));
        Game->EndStage();
    }
}

TEST_F(StageTest, GroupMembersFollowTheirFormsDelays)
{
    // Frames after the queueing frame at which each form's member spawns; -1 for none.
    struct {
        // The first form does not wait, and a form's delay holds back the one after it. Delays of
        // 0 and 1 both mean the same pass, and a larger delay d means d - 1 frames. So 1, 5, 3
        // spawns at 0, 0 and 0 + 4 = 4, while 3, 2, 1 spawns at 0, 2 and 2 + 1 = 3. The last
        // form's delay holds back nothing, so the group is complete as soon as its last form had
        // its turn.
        std::vector<int32_t> Delays;
        std::vector<bool> Resolved;
        std::vector<int32_t> Spawned;
        int32_t AllSpawnedAt;
    } cases[] = {
        {{1, 5, 3}, {true, true, true}, {0, 0, 4}, 4},
        {{0, 0, 0}, {true, true, true}, {0, 0, 0}, 0},
        {{3, 2, 1}, {true, true, true}, {0, 2, 3}, 3},
        // A form without its object takes its turn and its delay.
        {{1, 5, 3}, {true, false, true}, {0, -1, 4}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Delays) + ::testing::PrintToString(c.Resolved));
        SetUp();
        ZD_STAGE* stage = NewStage();
        AddMainScroll(stage, 0, 0, 0, 0);
        std::vector<std::pair<ZD_OBJECT*, int32_t>> forms;
        std::vector<OBJECT*> defs;
        for (size_t i = 0; i < c.Delays.size(); i++) {
            // Each form gets a definition of its own, so that a live object can be traced to its
            // form by pDef. An unresolved form has one here too, but the group never refers to it
            // and its entry stays -1.
            defs.push_back(NewObjectDef());
            forms.push_back({c.Resolved[i] ? defs.back() : nullptr, c.Delays[i]});
        }
        ZD_GROUP* group = NewGroup(forms);
        // The placement is due at frame 2, which is why the loop below subtracts 2 from the frame
        // to count from the queueing frame.
        AddPlace(stage, 0, 2, 0, 0, group, 1);
        Game->StartStage(stage, 0);
        std::vector<int32_t> spawned(c.Delays.size(), -1);
        int32_t allAt = -1;
        for (int32_t f = 0; f < 12; f++) {
            AppearFrame();
            for (ZR_OBJECT* o : Game->LiveObjects())
                for (size_t i = 0; i < defs.size(); i++)
                    if (o->pDef == defs[i] && spawned[i] < 0) spawned[i] = f - 2;
            if (allAt < 0 && Game->GroupAppearList.Count == 1 && Game->GroupAppearList[0]->AllSpawned) allAt = f - 2;
        }
        EXPECT_EQ(spawned, c.Spawned);
        EXPECT_EQ(allAt, c.AllSpawnedAt);
        for (ZR_OBJECT* o : Game->LiveObjects()) EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_GROUPMEMBER));
        Game->EndStage();
    }
}

TEST_F(StageTest, BackgroundSyncedGroupsFollowTheirAnchor)
{
    // Vertical stage, position placement at POSX 100, scroll at (10.75, 20.5) moving 1.5 px down
    // a frame. The first form (its object missing) sets the anchor (100 - 10, 0.5 - 32); the
    // second spawns in the same pass, the third a frame later, after the anchor moved by 1.5.
    ZD_STAGE* stage = NewStage();
    ZD_STAGE_PRIO* main = AddMainScroll(stage, 0, 0, 0, 150);
    OBJECT* second = NewObjectDef(3, 4);
    OBJECT* third = NewObjectDef();
    ZD_GROUP* group = NewGroup({{nullptr, 0}, {second, 2}, {third, 0}}, 0, true);
    group->FormList[1]->OffsetX = 5;
    group->FormList[1]->OffsetY = 6;
    ZD_STAGE_PLACE* place = AddPlace(stage, 1, 0, 100, 0, group, 1);
    Game->StartStage(stage, 0);
    // Whole part and fraction of the scroll go into different places: 100 - 10 = 90 for the
    // anchor's x, and 0.5 - 32 = -31.5 for its y.
    main->pScroll->X = 10.75f;
    main->pScroll->Y = 20.5f;
    ZR_GAME::APPEAR* record = new ZR_GAME::APPEAR;
    record->pPlace = place;
    Game->GroupAppearList.Add(record);

    Game->SpawnAppears();
    ASSERT_EQ(Game->LiveObjects().Count, 1);
    EXPECT_FLOAT_EQ(Game->LiveObjects()[0]->Local.X, 3 + 5 + 90);
    EXPECT_FLOAT_EQ(Game->LiveObjects()[0]->Local.Y, 4 + 6 - 31.5f);
    EXPECT_FLOAT_EQ(record->AnchorX, 90);
    EXPECT_FLOAT_EQ(record->AnchorY, -30);
    // The scroll was not updated between the two passes. The anchor moved from -31.5 to -30 inside
    // the first one, by the layer's speed of 150 hundredths, and the third form spawns there
    // without any offset.
    Game->SpawnAppears();
    ASSERT_EQ(Game->LiveObjects().Count, 2);
    EXPECT_FLOAT_EQ(Game->LiveObjects()[1]->Local.X, 90);
    EXPECT_FLOAT_EQ(Game->LiveObjects()[1]->Local.Y, -30);
    EXPECT_TRUE(record->AllSpawned);
}

// Formations whose members leave in a random order, by a kill or not, some of them twice: what
// each record holds, whether it is broken or done, as the walk of every slot gives it. The walk
// runs where a serial is listed twice, as a formation that outlived the serials' wrap would list
// it: here a last record that lists a serial nobody has, twice.
TEST_F(StageTest, AMemberLeavingFindsItsSlotAsTheWalkOfEveryFormationDoes)
{
    struct OUTCOME {
        std::vector<std::vector<int32_t>> Members;
        std::vector<int> State;  // broken, done
        bool operator==(const OUTCOME&) const = default;
    };
    // Plays one random sequence of leaves and returns the state of the twelve records. The walk
    // flag draws no random numbers and the game is restarted each time, so both runs of a seed get
    // the same serials and the same leaves, and their outcomes can be compared directly.
    auto play = [this](uint32_t seed, bool walk) {
        Game.Start({.pProject = &Tp.Project});
        std::mt19937 random(seed);
        std::vector<ZR_OBJECT*> members;
        ZR_OBJECT* attacker = Game->NewObject();
        for (int32_t r = 0; r < 12; r++) {
            auto* record = new ZR_GAME::APPEAR;
            record->AllSpawned = random() % 4 != 0;
            Game->GroupAppearList.Add(record);
            for (uint32_t m = random() % 6; m > 0; m--) {
                ZR_OBJECT* o = Game->NewObject();
                o->SetAttrib(ZR_OBJECT::ATTR_GROUPMEMBER, true);
                Game->Formations().Join(record, o->Serial());
                members.push_back(o);
            }
        }
        auto* stray = new ZR_GAME::APPEAR;
        Game->GroupAppearList.Add(stray);
        // Joining one serial twice is what makes the formations fall back to the walk. No object
        // has this serial, so the extra entries cannot change the outcome of the twelve records.
        // The stray record is listed in both runs, which keeps the lists the same length.
        if (walk)
            for (int i = 0; i < 2; i++) Game->Formations().Join(stray, 1 << 30);
        EXPECT_EQ(Game->Formations().Drift(), "");
        for (int32_t leave = 0; leave < 80; leave++) {
            // Members are picked with replacement, so one that has already left can come up again.
            // Drift is checked after every leave to catch an index that no longer agrees with the
            // records.
            ZR_OBJECT* o = members[random() % members.size()];
            Game->Formations().MemberGone(random() % 2 ? attacker : nullptr, o);
            EXPECT_EQ(Game->Formations().Drift(), "") << "leave " << leave;
        }
        OUTCOME out;
        for (int32_t r = 0; r < 12; r++) {
            const ZR_GAME::APPEAR* record = Game->GroupAppearList[r];
            out.Members.emplace_back(record->Members.begin(), record->Members.end());
            // Packs both flags into one number, so that 2 is broken but not done, 1 is done and
            // unbroken, and 3 is both.
            out.State.push_back(record->Broken * 2 + record->Done);
        }
        return out;
    };
    for (uint32_t seed = 1; seed <= 30; seed++) {
        const OUTCOME indexed = play(seed, false);
        // This must be read before the second run, because that one restarts the game and with it
        // the counter. Leaves of members already gone count as one look too.
        EXPECT_EQ(Game->Formations().SlotsSeen(), 80) << "one look a leave";
        EXPECT_EQ(indexed, play(seed, true)) << "seed " << seed;
    }
}

// 65,536 members of 64 formations leaving in one frame: each leave looked at every slot of every
// formation still listed, some two billion slots.
TEST_F(StageTest, MembersLeavingAtOnceCostTheirOwnSlots)
{
    constexpr int32_t FORMATIONS = 64, EACH = 1024;
    Game->StartStage(NewStage(), 0);
    std::vector<ZR_OBJECT*> members;
    for (int32_t r = 0; r < FORMATIONS; r++) {
        auto* record = new ZR_GAME::APPEAR;
        record->AllSpawned = true;
        Game->GroupAppearList.Add(record);
        for (int32_t m = 0; m < EACH; m++) {
            ZR_OBJECT* o = Game->NewObject();
            o->SetAttrib(ZR_OBJECT::ATTR_GROUPMEMBER, true);
            Game->Formations().Join(record, o->Serial());
            members.push_back(o);
        }
    }
    // A null killer means that the member left unkilled, so each formation is broken by its first
    // leave and done with its last.
    for (ZR_OBJECT* o : members) Game->Formations().MemberGone(nullptr, o);
    EXPECT_LE(Game->Formations().SlotsSeen(), int64_t(members.size()));
    for (const ZR_GAME::APPEAR* record : Game->GroupAppearList) EXPECT_TRUE(record->Done && record->Broken);
    Game->SpawnAppears();
    EXPECT_EQ(Game->GroupAppearList.Count, 0) << "done formations go with the appearances";
}

TEST_F(StageTest, GroupWithoutItsGroupIsDroppedAndOneWithoutMembersStays)
{
    ZD_STAGE* stage = NewStage();
    AddLayer(stage, 1);
    AddPlace(stage, 0, 0, 0, 0, nullptr, 1);
    // Both forms take their turn and the group counts as fully spawned, but nobody is in it who
    // could leave. The record therefore stays, whereas the placement without a group leaves none.
    ZD_GROUP* empty = NewGroup({{nullptr, 0}, {nullptr, 0}}, 500);
    AddPlace(stage, 0, 0, 0, 0, empty, 1);
    Game->StartStage(stage, 0);
    for (int f = 0; f < 5; f++) AppearFrame();
    ASSERT_EQ(Game->GroupAppearList.Count, 1);
    EXPECT_TRUE(Game->GroupAppearList[0]->AllSpawned);
    EXPECT_EQ(Game->GroupAppearList[0]->Members.Count, 0);
    EXPECT_EQ(Game->LiveObjects().Count, 0);
}

TEST_F(StageTest, FormationBonusIsPaidOnlyForAWholeUnbrokenKill)
{
    // Two groups of two members each (group A scores 500, its bonus item optional; group B 70).
    // Each step: which member goes and whether a killer with a player, one without, or nothing
    // (it left the screen) caused it.
    enum WHO { PLAYER_KILL, PLAIN_KILL, LEFT };
    struct STEP {
        int Member;  // 0, 1 in group A; 2, 3 in group B
        WHO By;
    };
    struct {
        const char* Name;
        bool Item;
        std::vector<STEP> Steps;
        int32_t Score;
        bool BonusSpawned;
        // Out of two records. A record goes once its last member is gone, paid or not, so "one
        // alive" keeps both, and a group B that lost only one member still counts.
        int32_t Records;  // group records left
    } cases[] = {
        {"both killed", true, {{0, PLAYER_KILL}, {1, PLAYER_KILL}}, 500, true, 1},
        {"killed by an object without player", true, {{0, PLAIN_KILL}, {1, PLAIN_KILL}}, 0, true, 1},
        {"no bonus item still pays", false, {{1, PLAYER_KILL}, {0, PLAYER_KILL}}, 500, false, 1},
        {"first left", true, {{0, LEFT}, {1, PLAYER_KILL}}, 0, false, 1},
        {"last left", true, {{0, PLAYER_KILL}, {1, LEFT}}, 0, false, 1},
        {"one alive", true, {{0, PLAYER_KILL}}, 0, false, 2},
        {"other group's member left", true, {{2, LEFT}, {0, PLAYER_KILL}, {1, PLAYER_KILL}}, 500, true, 1},
        {"other group paid too", true, {{2, PLAYER_KILL}, {3, PLAYER_KILL}, {0, PLAYER_KILL}, {1, PLAYER_KILL}}, 570, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        ZD_STAGE* stage = NewStage();
        AddLayer(stage, 1);
        OBJECT* member = NewObjectDef();
        OBJECT* item = NewObjectDef();
        // Group A is due at frame 0 and group B at frame 1, so the two frames run below put A's
        // members at live indices 0 and 1 and B's at 2 and 3. The steps rely on that order. Only A
        // can have a bonus item.
        ZD_STAGE_PLACE* a = AddPlace(stage, 0, 0, 0, 0, NewGroup({{member, 0}, {member, 0}}, 500), 1);
        if (c.Item) a->ItemGuid = ZD_GUID{item->Guid, item};
        AddPlace(stage, 0, 1, 0, 0, NewGroup({{member, 0}, {member, 0}}, 70), 1);
        Game->StartStage(stage, 0);
        AppearFrame();
        AppearFrame();
        ASSERT_EQ(Game->LiveObjects().Count, 4);
        // A copy, taken before the shooters are created, since the live list grows with them and
        // with every bonus item.
        std::vector<ZR_OBJECT*> members(Game->LiveObjects().begin(), Game->LiveObjects().end());
        // Each member stands at an x of its own, 10 to 40, so that the position of the bonus tells
        // which member it came from. It has to be the last one to go.
        for (size_t i = 0; i < members.size(); i++) members[i]->World.X = 10.0f * (i + 1), members[i]->World.Y = 7.0f;
        ZR_PLAYER player;
        player.Combo = 3;  // the bonus is added as it stands, never multiplied by the combo
        ZR_OBJECT* shooter = Game->NewObject();
        ZR_OBJECT* plain = Game->NewObject();
        shooter->pPlayer = &player;
        int32_t last = -1;
        for (const STEP& s : c.Steps) {
            ZR_OBJECT* by = s.By == PLAYER_KILL ? shooter : s.By == PLAIN_KILL ? plain : nullptr;
            Game->Formations().MemberGone(by, members[s.Member]);
            last = s.Member;
        }
        EXPECT_EQ(player.Score, c.Score);
        int bonuses = 0;
        for (ZR_OBJECT* o : Game->LiveObjects())
            if (o->pDef == item) {
                bonuses++;
                EXPECT_EQ(o->Local.X, members[last]->World.X);
                EXPECT_EQ(o->Local.Y, 7.0f);
                EXPECT_EQ(o->World.X, o->Local.X);
            }
        EXPECT_EQ(bonuses, c.BonusSpawned ? 1 : 0);
        // Freed records leave null slots until the next spawn pass.
        Game->SpawnAppears();
        EXPECT_EQ(Game->GroupAppearList.Count, c.Records);
        shooter->pPlayer = nullptr;
        Game->EndStage();
    }
}

// A member the object ceiling refuses is a member lost: the formation can no longer be downed
// whole, so the members that were made pay no bonus. A form whose object does not resolve is no
// member at all and leaves the rest whole.
TEST_F(StageTest, AMemberTheCeilingRefusesBreaksTheFormation)
{
    struct {
        const char* Name;
        bool SecondResolves;
        // The first member takes the last free place when there is room for one. The same room
        // gives 0 or 500 depending on whether the second form resolves, because only a resolved
        // form asks for an object and can be refused.
        int32_t Room;  // places left below the ceiling when the group spawns
        int32_t Made;
        int32_t Score;
    } cases[] = {
        {"both made", true, 2, 2, 500},
        {"the second refused", true, 1, 1, 0},
        {"both refused", true, 0, 0, 0},
        {"the second unresolved", false, 1, 1, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        ZD_STAGE* stage = NewStage();
        AddLayer(stage, 1);
        OBJECT* member = NewObjectDef();
        AddPlace(stage, 0, 0, 0, 0, NewGroup({{member, 0}, {c.SecondResolves ? member : nullptr, 0}}, 500), 1);
        Game->StartStage(stage, 0);
        ZR_PLAYER player;
        // The shooter is made before the list is filled, so it counts toward the ceiling and does
        // not take one of the places left for the group.
        ZR_OBJECT* shooter = Game->NewObject();
        shooter->pPlayer = &player;
        while (Game->LiveObjects().Count < ZR_GAME::LIVE_OBJECTS_MAX - c.Room) Game->NewObject();
        AppearFrame();
        std::vector<ZR_OBJECT*> members;
        for (ZR_OBJECT* o : Game->LiveObjects())
            if (o->pDef == member) members.push_back(o);
        ASSERT_EQ(static_cast<int32_t>(members.size()), c.Made);
        // Every member that was made is killed by a player's object, so a missing bonus can only
        // come from the refused one. With both refused the loop has nothing to do and the score
        // stays 0.
        for (ZR_OBJECT* m : members) Game->Formations().MemberGone(shooter, m);
        EXPECT_EQ(player.Score, c.Score);
        shooter->pPlayer = nullptr;
        Game->EndStage();
    }
}

TEST_F(StageTest, AnObjectOutsideEveryGroupChangesNoRecord)
{
    ZD_STAGE* stage = NewStage();
    AddLayer(stage, 1);
    OBJECT* member = NewObjectDef();
    AddPlace(stage, 0, 0, 0, 0, NewGroup({{member, 0}}, 500), 1);
    Game->StartStage(stage, 0);
    AppearFrame();
    // Same serial as the member, but not a group member: nothing happens.
    Game->NextSerial = Game->LiveObjects()[0]->Serial();
    // Membership is decided by the object's attribute before its serial is looked up. Going by the
    // serial alone would break the formation here.
    ZR_OBJECT* stranger = Game->CreateObject(member, nullptr);
    Game->Formations().MemberGone(nullptr, stranger);
    ASSERT_EQ(Game->GroupAppearList.Count, 1);
    EXPECT_FALSE(Game->GroupAppearList[0]->Broken);
    // A null object is accepted and changes nothing, so the real member is still listed.
    Game->Formations().MemberGone(nullptr, nullptr);
    EXPECT_EQ(Game->GroupAppearList[0]->Members.Count, 1);
}

TEST_F(StageTest, ConversionReplacesConvertibleObjectsOnce)
{
    ZD_STAGE* stage = NewStage();
    AddLayer(stage, 1);
    Game->StartStage(stage, 0);
    OBJECT* into = NewObjectDef();
    into->Attrib = 1u << ZR_OBJECT::ATTR_CONVERTIBLE;  // what it makes would convert again if visited
    ZR_PLAYER player;
    ZR_OBJECT* plain = Game->NewObject();
    ZR_OBJECT* convertible = Game->NewObject();
    ZR_OBJECT* queued = Game->NewObject();
    convertible->SetAttrib(ZR_OBJECT::ATTR_CONVERTIBLE, true);
    convertible->World.X = 12, convertible->World.Y = 34;
    convertible->pPlayer = &player;
    queued->SetAttrib(ZR_OBJECT::ATTR_CONVERTIBLE, true);
    // This one is convertible too, but already on its way out. Converting it would leave a
    // replacement for an object that has been deleted.
    Game->DeleteObject(queued);
    Game->pConvertObject = into;
    Game->ConvertObjects();
    // Three objects plus one replacement. Replaced objects stay in the live list until the delete
    // queue is worked off, so that queue holds both the one deleted above and the converted one.
    ASSERT_EQ(Game->LiveObjects().Count, 4);
    EXPECT_FALSE(plain->DeleteQueued);
    EXPECT_TRUE(convertible->DeleteQueued);
    ASSERT_EQ(Game->DeleteQueue().Count, 2);
    const ZR_OBJECT& made = *Game->LiveObjects()[3];
    EXPECT_EQ(made.pDef, into);
    EXPECT_EQ(made.Local.X, 12.0f);
    EXPECT_EQ(made.Local.Y, 34.0f);
    EXPECT_EQ(made.World.X, 12.0f);
    EXPECT_EQ(made.pPlayer, &player);
    EXPECT_FALSE(made.DeleteQueued);
    // The player is a local of this body and the stage is ended only in TearDown, after it is
    // gone. Both objects that point to it, the old one and its replacement, must let go of it
    // first.
    convertible->pPlayer = nullptr;
    Game->LiveObjects()[3]->pPlayer = nullptr;
}

// At the ceiling a conversion cannot make the replacement, and the convertible object stays as it
// was rather than vanishing; with room, the first ones convert until the room is gone.
TEST_F(StageTest, AConversionAtTheCeilingKeepsWhatItCannotReplace)
{
    struct {
        int32_t Room;  // places left below the ceiling
        // A replaced object is only queued for deletion and keeps its place, so each conversion
        // needs a free place of its own. With room for one, the first object converts and the
        // second is left alone. With room for three, only the two convertible ones use any.
        int32_t Converted;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "room " << c.Room);
        SetUp();
        ZD_STAGE* stage = NewStage();
        AddLayer(stage, 1);
        Game->StartStage(stage, 0);
        OBJECT* into = NewObjectDef();
        ZR_OBJECT* convertible[2];
        for (int32_t i = 0; i < 2; i++) {
            convertible[i] = Game->NewObject();
            convertible[i]->SetAttrib(ZR_OBJECT::ATTR_CONVERTIBLE, true);
            convertible[i]->World.X = 10.0f * (i + 1);
        }
        while (Game->LiveObjects().Count < ZR_GAME::LIVE_OBJECTS_MAX - c.Room) Game->NewObject();
        const int32_t before = Game->LiveObjects().Count;
        Game->pConvertObject = into;
        Game->ConvertObjects();
        EXPECT_EQ(Game->LiveObjects().Count, before + c.Converted);
        EXPECT_EQ(Game->DeleteQueue().Count, c.Converted);
        for (int32_t i = 0; i < 2; i++) {
            EXPECT_EQ(convertible[i]->DeleteQueued, i < c.Converted) << "object " << i;
            EXPECT_TRUE(convertible[i]->HasAttrib(ZR_OBJECT::ATTR_CONVERTIBLE)) << "object " << i;
        }
        for (int32_t i = 0; i < c.Converted; i++) {
            // Replacements are appended in the order of the objects they replace, so the i-th one
            // sits at `before + i` and carries that object's position.
            const ZR_OBJECT& made = *Game->LiveObjects()[before + i];
            EXPECT_EQ(made.pDef, into);
            EXPECT_EQ(made.World.X, convertible[i]->World.X);
        }
        Game->EndStage();
    }
}

}  // namespace
