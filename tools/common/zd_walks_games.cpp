#include "zd_walks_games.h"

#include <climits>
#include <functional>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_group.h"
#include "zd_loop_children_game.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_sprite.h"
#include "zd_stage.h"

namespace {

static_assert(WALKS_MANTA_FRAME == LOOP_CHILDREN_FIRST_FRAME);

using MEMBERS = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
// Writes the cells of the manta's sheet 0: what `cells` puts there, given the sheet's command writer.
using COMMAND = std::function<void(int32_t column, int32_t row, const CELL_RECORD&)>;

// The sample project with the first manta placed at WALKS_MANTA_FRAME, its placement's parameter A
// 1, `edit` applied to the project, the manta's sheet written by `cells`, and saved.
bool SaveWithManta(const std::string& dir, const std::function<bool(ZD_PROJECT&, ZD_OBJECT& manta)>& edit,
                   const std::function<void(const COMMAND&, int32_t mantaGuid)>& cells)
{
    ZD_PROJECT project;
    MEMBERS members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    if (!manta || manta->SctGuids.Count == 0) return false;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
    if (!first) return false;
    first->Time = static_cast<int32_t>(WALKS_MANTA_FRAME - LOOP_CHILDREN_STAGE_FRAME);
    first->ParamA = 1;
    if (edit && !edit(project, *manta)) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_SCRIPT_RECORD script;
    if (!FindScriptRecord(root, scriptGuid, 6, &script) || script.Columns < 2) return false;
    std::vector<uint8_t> sheet = script.EmptyCells();
    COMMAND command = [&](int32_t column, int32_t row, const CELL_RECORD& c) {
        PutCellRecord(sheet, static_cast<size_t>(row) * static_cast<size_t>(script.Columns) + static_cast<size_t>(column), c);
    };
    // The entry; the placed manta (parameter A 1) branches to column 1, any other parks.
    command(0, 0, CELL_RECORD{.Group = 1});
    CELL_RECORD branch{.Group = 3, .Index = 4};
    branch.Param[2] = 1;
    command(0, 1, branch);
    command(0, 2, CELL_RECORD{.Group = 4, .Index = 7, .Wait = 9});  // stop motion, held for ever
    cells(command, mantaGuid);
    if (!WriteSheetCells(script, sheet)) return false;
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

// Column 1 from row 1: a loop of register 0 that outlasts any run, around the body's cells.
void Loop(const COMMAND& command, const std::vector<CELL_RECORD>& body)
{
    CELL_RECORD loop{.Group = 3, .Index = 2};
    loop.Param[1] = INT32_MAX;
    command(1, 1, loop);
    int32_t row = 2;
    for (const CELL_RECORD& c : body) command(1, row++, c);
    command(1, row, CELL_RECORD{.Group = 3, .Index = 3});
}

CELL_RECORD Child(int32_t objectGuid, int32_t drawOrder)
{
    CELL_RECORD c{.Group = 5, .Index = 3};
    c.Param[1] = objectGuid;
    c.Param[5] = drawOrder;
    return c;
}

// The manta's children, parked, linked to it: the live objects' ceiling within a few frames.
void ChildrenInALoop(const COMMAND& command, int32_t mantaGuid, int32_t orderA, int32_t orderB)
{
    Loop(command, {Child(mantaGuid, orderA), Child(mantaGuid, orderB)});
}

ZD_STAGE_PRIO* CopyLayer(const ZD_STAGE_PRIO& from)
{
    ZD_STAGE_PRIO* copy = new ZD_STAGE_PRIO;
    copy->Id = 100;  // named by no script's scroll command
    copy->Kind = from.Kind;
    copy->ScrollGuid.Guid = from.ScrollGuid.Guid;
    copy->InitPosX = from.InitPosX;
    copy->InitPosY = from.InitPosY;
    copy->ScrollSpdX = from.ScrollSpdX;
    copy->ScrollSpdY = from.ScrollSpdY;
    copy->DrawColor = from.DrawColor;
    copy->DrawFunc = from.DrawFunc;
    copy->WrapAround = from.WrapAround;
    return copy;
}

}  // namespace

bool WriteDrawOrdersGame(const std::string& dir)
{
    return SaveWithManta(dir, nullptr, [](const COMMAND& command, int32_t manta) { ChildrenInALoop(command, manta, 0, 9); });
}

bool WriteNextStageGame(const std::string& dir)
{
    int32_t stageGuid = 0;
    auto edit = [&stageGuid](ZD_PROJECT& project, ZD_OBJECT&) {
        if (project.Stages.Count < 2) return false;
        // The first stage first and nowhere else, the second over and over after it.
        stageGuid = project.Stages[0].Guid;
        const int32_t second = project.Stages[1].Guid;
        project.Stages.Count = 1;
        while (project.Stages.Count < LISTED_STAGES) project.Stages.Add(ZD_GUID{second, nullptr});
        return true;
    };
    return SaveWithManta(dir, edit, [&stageGuid](const COMMAND& command, int32_t) {
        CELL_RECORD next{.Group = 3, .Index = 17};
        next.Param[0] = stageGuid;
        Loop(command, {next});
    });
}

namespace {

// The first stage's forest copied HIT_LAYERS_ADDED times as hit layers.
bool AddHitLayers(ZD_PROJECT& project)
{
    ZD_STAGE* first = FindFirstStage(project);
    if (!first) return false;
    const ZD_STAGE_PRIO* forest = nullptr;
    for (const ZD_STAGE_PRIO* layer : first->PrioList)
        if (layer->Kind == 0 && layer->DrawColor == 0xFFFFFFFFu && layer->DrawFunc == 0) forest = layer;
    if (!forest) return false;
    // Behind the others: the stage's own layers, its main layer among them, keep their places.
    for (int32_t i = 0; i < HIT_LAYERS_ADDED; i++) {
        ZD_STAGE_PRIO* copy = CopyLayer(*forest);
        copy->HitMy = 1;
        first->PrioList.Add(copy);
    }
    return true;
}

}  // namespace

bool WriteWallPassGame(const std::string& dir)
{
    auto edit = [](ZD_PROJECT& project, ZD_OBJECT& manta) {
        // Hurt by walls (the copies' power is 0), so every manta is a wall check while it defends.
        manta.WallHit = 1;
        return AddHitLayers(project);
    };
    return SaveWithManta(dir, edit, [](const COMMAND& command, int32_t manta) { ChildrenInALoop(command, manta, 0, 9); });
}

bool WriteRectPairsGame(const std::string& dir, int32_t squares)
{
    auto edit = [squares](ZD_PROJECT& project, ZD_OBJECT& manta) {
        if (manta.SprGuids.Count == 0) return false;
        ZD_SPRITE* sprite = nullptr;
        for (ZD_MNG* m : project.Resources)
            if (m && m->Guid == manta.SprGuids[0].Guid) sprite = dynamic_cast<ZD_SPRITE*>(m);
        if (!sprite || sprite->PtnList.Count == 0) return false;
        // Squares of 8, each its own piece: attack squares on the diagonal, defence squares two to their
        // right. Squares of a diagonal and of the one beside it share edges at most.
        constexpr float SIDE = 8.0f;
        for (ZD_SPRITE_PTN* ptn : sprite->PtnList) {
            ptn->AttList.Count = ptn->DefList.Count = 0;
            for (int32_t i = 0; i < squares; i++) {
                const float at = static_cast<float>(i) * SIDE;
                ptn->AttList.Add(ZD_RECTF{at, at, SIDE, SIDE});
                ptn->DefList.Add(ZD_RECTF{at + 2.0f * SIDE, at, SIDE, SIDE});
            }
        }
        manta.Kind = 11;  // hits its own kind
        return true;
    };
    return SaveWithManta(dir, edit, [](const COMMAND& command, int32_t manta) { ChildrenInALoop(command, manta, 0, 0); });
}

bool WriteItemPickupsGame(const std::string& dir)
{
    int32_t itemGuid = 0;
    auto edit = [&itemGuid](ZD_PROJECT& project, ZD_OBJECT&) {
        const ZD_OBJECT* item = FindTitled<ZD_OBJECT>(project, "Power item");
        if (!item) return false;
        itemGuid = item->Guid;
        auto spriteOf = [&project](const ZD_OBJECT* o) -> ZD_SPRITE* {
            if (!o || o->SprGuids.Count == 0) return nullptr;
            for (ZD_MNG* m : project.Resources)
                if (m && m->Guid == o->SprGuids[0].Guid) return dynamic_cast<ZD_SPRITE*>(m);
            return nullptr;
        };
        int32_t ships = 0;
        for (ZD_MNG* m : project.Resources) {
            ZD_PLAYER* ship = dynamic_cast<ZD_PLAYER*>(m);
            if (!ship) continue;
            ships++;
            // The ship's attack covers the play field and more, so it touches each item made.
            const ZD_OBJECT* shipObject = nullptr;
            for (ZD_MNG* o : project.Resources)
                if (o && o->Guid == ship->Object.Guid) shipObject = dynamic_cast<ZD_OBJECT*>(o);
            ZD_SPRITE* sprite = spriteOf(shipObject);
            if (!sprite) return false;
            for (ZD_SPRITE_PTN* ptn : sprite->PtnList) {
                ptn->AttList.Count = 0;
                ptn->AttList.Add(ZD_RECTF{-600.0f, -600.0f, 1200.0f, 1200.0f});
            }
            // Every weapon gains power at once, and each has far more to gain than a run gives.
            ship->PowerUpType = 0;
            for (ZD_PLAYER_WEAPON* w : ship->Weapons) w->MaxPower = INT32_MAX;
            for (int32_t i = 0; i < PICKUP_WEAPONS_ADDED; i++) {
                ZD_PLAYER_WEAPON* w = new ZD_PLAYER_WEAPON;
                w->Kind = 0;
                w->MaxPower = INT32_MAX;
                ship->Weapons.Add(w);
            }
        }
        return ships > 0;
    };
    return SaveWithManta(dir, edit, [&itemGuid](const COMMAND& command, int32_t) { Loop(command, {Child(itemGuid, 0)}); });
}

bool WriteOnWallGame(const std::string& dir)
{
    auto edit = [](ZD_PROJECT& project, ZD_OBJECT&) { return AddHitLayers(project); };
    return SaveWithManta(dir, edit, [](const COMMAND& command, int32_t) {
        CELL_RECORD onWall{.Group = 10, .Index = 1};
        onWall.Param[0] = 13;  // on a wall, into variable 4
        onWall.Param[2] = 4;
        Loop(command, {onWall});
    });
}

bool WriteFormationLeavingGame(const std::string& dir)
{
    ZD_PROJECT project;
    MEMBERS members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_STAGE* first = FindFirstStage(project);
    ZD_GROUP* group = FindTitled<ZD_GROUP>(project, "Dart V");
    if (!first || !group || group->FormList.Count == 0) return false;
    ZD_STAGE_PLACE* place = nullptr;
    for (ZD_STAGE_PLACE* p : first->PlaceList)
        if (p->Mode != 0 && p->Type == 0 && p->GroupGuid.Guid == group->Guid && (!place || p->Time < place->Time)) place = p;
    if (!place) return false;
    place->Time = static_cast<int32_t>(FORMATION_FRAME - LOOP_CHILDREN_STAGE_FRAME);
    // Every member far to the left of the play field, all in one frame: none is ever seen, so all
    // leave together when their frames off screen are up.
    const ZD_GROUP_FORM form = *group->FormList[0];
    group->ClearForms();
    for (int32_t i = 0; i < FORMATION_MEMBERS; i++) {
        ZD_GROUP_FORM* f = new ZD_GROUP_FORM(form);
        f->OffsetX = -4000;
        f->OffsetY = 0;
        f->Delay = 0;
        group->FormList.Add(f);
    }
    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string WalksInput()
{
    return LoopChildrenInput();
}
