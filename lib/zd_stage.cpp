/*
 * Stores and restores a stage's layers and placements, and prepares what a stage start needs from
 * them. Read fills the two owned lists, upgrading old layer kinds on the way, and Resolve then
 * ties the stored GUIDs to the project's definitions. BuildAppearQueues sorts the placements into
 * the time queue and the position queue, while BuildResourceList gathers the objects and tile maps
 * they need. Load, IsLoaded, Build and Unload pass the call on to the layout and to each usable
 * entry of that resource list, so the list has to be built before Load and left unchanged until
 * Unload.
 */
#include "zd_stage.h"

#include <algorithm>
#include <vector>

#include "zd_command.h"
#include "zd_exchange_sort.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_scroll.h"

namespace {

// In read order; the writer puts the three bools last.
constexpr ZD_FIELD<ZD_STAGE_PRIO> PrioFields[] = {
    {"ID", &ZD_STAGE_PRIO::Id, 0},
    {"KIND", &ZD_STAGE_PRIO::Kind, 0},
    {"SCROLLGUID", &ZD_STAGE_PRIO::ScrollGuid, 0},
    {"INITPOSX", &ZD_STAGE_PRIO::InitPosX, 0},
    {"INITPOSY", &ZD_STAGE_PRIO::InitPosY, 0},
    {"SCROLLSPDX", &ZD_STAGE_PRIO::ScrollSpdX, 0},
    {"SCROLLSPDY", &ZD_STAGE_PRIO::ScrollSpdY, 0},
    {"DRAWCOLOR", &ZD_STAGE_PRIO::DrawColor, 0},
    {"DRAWFUNC", &ZD_STAGE_PRIO::DrawFunc, 0},
    {"WRAPAROUND", &ZD_STAGE_PRIO::WrapAround, 0, 13},
    {"IGNORETIMESTOP", &ZD_STAGE_PRIO::IgnoreTimeStop, 0, 14},
    {"FREEX", &ZD_STAGE_PRIO::FreeX, 0, 15},
    {"HITMY", &ZD_STAGE_PRIO::HitMy, 0, 9},
    {"HITENE", &ZD_STAGE_PRIO::HitEne, 0, 10},
    {"HITTAMA", &ZD_STAGE_PRIO::HitTama, 0, 11},
    {"POWER", &ZD_STAGE_PRIO::Power, 0, 12},
};
// The fourth number is a write position. The first nine fields hold places 0 to 8, HITMY to POWER
// take 9 to 12 although they are read last, and the bools take 13 to 15. A new field means
// renumbering those after it.
static_assert(IsWriteOrder(PrioFields));

const ZD_FIELD<ZD_STAGE_PLACE> PlaceFields[] = {
    {"VER", &ZD_STAGE_PLACE::Ver, 0},
    {"DIR", &ZD_STAGE_PLACE::Dir, 0},
    {"TYPE", &ZD_STAGE_PLACE::Type, 0},
    {"MODE", &ZD_STAGE_PLACE::Mode, 0},
    {"TIME", &ZD_STAGE_PLACE::Time, 0},
    {"POSX", &ZD_STAGE_PLACE::PosX, 0},
    {"POSY", &ZD_STAGE_PLACE::PosY, 0},
    {"PARAMA", &ZD_STAGE_PLACE::ParamA, 0},
    {"PARAMB", &ZD_STAGE_PLACE::ParamB, 0},
    {"OBJECTGUID", &ZD_STAGE_PLACE::ObjectGuid, 0},
    {"GROUPGUID", &ZD_STAGE_PLACE::GroupGuid, 0},
    {"ITEMGUID", &ZD_STAGE_PLACE::ItemGuid, 0},
};

// Keys between "VERSION" and "PRIONUM", in read and write order.
const ZD_FIELD<ZD_STAGE> StageFields[] = {
    {"MAINBGM", &ZD_STAGE::MainBgm, 0},
    {"LAYOUT", &ZD_STAGE::Layout, 0},
    {"MAINPRIO", &ZD_STAGE::MainPrio, 0},
    {"TOTALTIME", &ZD_STAGE::TotalTime, 0},
    {"STAGEDIR", &ZD_STAGE::StageDir, 0},
    {"SNAP", &ZD_STAGE::Snap, 0},
    {"OFFSET", &ZD_STAGE::Offset, 0},
    {"SHADOWED", &ZD_STAGE::Shadowed, 0},
    {"SHADOWALPHA", &ZD_STAGE::ShadowAlpha, 0},
    {"SHADOWSCALE", &ZD_STAGE::ShadowScale, 0},
    {"SHADOWPOSX", &ZD_STAGE::ShadowPosX, 0},
    {"SHADOWPOSY", &ZD_STAGE::ShadowPosY, 0},
};

// Kinds of a version-0 stage's layers: 0 to 5 become 0, 1, 4, 5, 8, 9; the gaps are filled later.
int32_t UpgradeKind(int32_t kind)
{
    // Kinds 0 and 1 pass through the default, as does a kind outside the old range: 6 stays 6.
    switch (kind) {
    case 2: return 4;
    case 3: return 5;
    case 4: return 8;
    case 5: return 9;
    default: return kind;
    }
}

// A queue's key, counting the comparisons made of it.
struct COUNTED_KEY {
    int64_t Value;
    // Points to one counter shared by all keys of a sort, so copies of a key still count in the
    // same place.
    int64_t* pCompared;
    bool operator<(const COUNTED_KEY& o) const
    {
        ++*pCompared;
        return Value < o.Value;
    }
};

// Sorts keys instead of the placements themselves: ExchangeSortOrder returns, for each final
// position, the index the entry had before.
template <class KEY>
void SortQueue(ZD_ALIST<ZD_STAGE_PLACE*>& queue, KEY key, int64_t* compared)
{
    std::vector<COUNTED_KEY> keys(static_cast<size_t>(queue.Count));
    for (int32_t i = 0; i < queue.Count; i++) keys[static_cast<size_t>(i)] = {key(queue[i]), compared};
    const std::vector<int32_t> order = ExchangeSortOrder(keys);
    // The copy is needed because the queue is overwritten in place. With A B C and the order 2 1
    // 0, position 2 must still find A after position 0 has become C.
    std::vector<ZD_STAGE_PLACE*> stored(queue.begin(), queue.end());
    for (int32_t i = 0; i < queue.Count; i++) queue[i] = stored[static_cast<size_t>(order[static_cast<size_t>(i)])];
}

}  // namespace

// ---- ZD_STAGE_PRIO ----

void ZD_STAGE_PRIO::Read(ZD_BIN* node)
{
    ReadFields(node, *this, PrioFields);
}

void ZD_STAGE_PRIO::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PrioFields);
}

// ---- ZD_STAGE_PLACE ----

void ZD_STAGE_PLACE::ClearRefs()
{
    ObjectGuid = ZD_GUID{};
    GroupGuid = ZD_GUID{};
    ItemGuid = ZD_GUID{};
}

void ZD_STAGE_PLACE::Read(ZD_BIN* node)
{
    ClearRefs();
    ReadFields(node, *this, PlaceFields);
}

void ZD_STAGE_PLACE::Write(ZD_BIN* node)
{
    // Whatever version was read, a placement is saved as version 1, which is why this method is
    // not const.
    Ver = 1;
    WriteFields(node, *this, PlaceFields);
}

// ---- ZD_STAGE ----

ZD_STAGE::ZD_STAGE() : ZD_MNG(KIND) {}

ZD_STAGE::~ZD_STAGE()
{
    Clear();
}

// Both queues hold pointers into PlaceList, so they must be emptied together with it or they would
// point to deleted placements.
void ZD_STAGE::Clear()
{
    for (ZD_STAGE_PRIO* layer : PrioList) delete layer;
    for (ZD_STAGE_PLACE* place : PlaceList) delete place;
    PrioList.Count = 0;
    PlaceList.Count = 0;
    TimeQueue.Count = 0;
    PosQueue.Count = 0;
    ResList.Count = 0;
    MainBgm = ZD_GUID{};
    Layout = ZD_GUID{};
}

// Adds one object layer for each kind from 1 to 9 and no tile map layer. It appends, so it is
// meant for a stage whose layer list is still empty.
void ZD_STAGE::ApplyCreationDefaults(ZD_PROJECT*)
{
    for (int32_t kind = 1; kind <= 9; kind++) {
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Kind = kind;
        PrioList.Add(layer);
    }
}

void ZD_STAGE::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    // A node without a VERSION key counts as version 0 and takes the upgrade path.
    int32_t version = node->GetInt("VERSION", 0);
    ReadFields(node, *this, StageFields);

    // Layers and placements share one budget of what the image could hold.
    ZD_CHILDINDEX children(node);
    int64_t budget = ImageLimit(node);
    int32_t prioCount = BoundedCount(node->GetInt("PRIONUM", 0), budget);
    // With a limit of 100 and 30 layers, 70 is left as the limit for placements.
    budget -= prioCount;
    for (int32_t i = 0; i < prioCount; i++) {
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Read(children.GetAt("PRIO", i));
        // The kinds must be converted before InsertLayer runs, since it searches for the new kinds
        // 4 and 8.
        if (version == 0) layer->Kind = UpgradeKind(layer->Kind);
        PrioList.Add(layer);
    }
    if (version == 0) {
        // Each call inserts directly before its anchor, so 2 then 3 before 4 gives 2 3 4. Layers 0
        // 1 4 5 8 9 end up as 0 to 9 in order.
        InsertLayer(2, 4);
        InsertLayer(3, 4);
        InsertLayer(6, 8);
        InsertLayer(7, 8);
    }

    int32_t placeCount = BoundedCount(node->GetInt("PLACENUM", 0), budget);
    for (int32_t i = 0; i < placeCount; i++) {
        ZD_STAGE_PLACE* place = new ZD_STAGE_PLACE;
        place->Read(children.GetAt("PLACE", i));
        PlaceList.Add(place);
    }
}

void ZD_STAGE::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    // Layers are written with their upgraded kinds, so the version must be 1 or the next Read
    // would convert them again.
    node->WriteInt("VERSION", 1);
    WriteFields(node, *this, StageFields);
    node->WriteInt("PRIONUM", PrioList.Count);
    for (int32_t i = 0; i < PrioList.Count; i++) PrioList[i]->Write(node->CreateChildAt("PRIO", i));
    node->WriteInt("PLACENUM", PlaceList.Count);
    for (int32_t i = 0; i < PlaceList.Count; i++) PlaceList[i]->Write(node->CreateChildAt("PLACE", i));
}

void ZD_STAGE::Resolve()
{
    MainBgm.Resolve(pProject);
    Layout.Resolve(pProject);
    for (ZD_STAGE_PRIO* layer : PrioList) layer->ScrollGuid.Resolve(pProject);
    for (ZD_STAGE_PLACE* place : PlaceList) {
        place->ObjectGuid.Resolve(pProject);
        place->GroupGuid.Resolve(pProject);
        place->ItemGuid.Resolve(pProject);
    }
}

// Inserts before the first layer of beforeKind and does nothing if there is none.
void ZD_STAGE::InsertLayer(int32_t kind, int32_t beforeKind)
{
    int32_t at = -1;
    for (int32_t i = 0; i < PrioList.Count; i++) {
        if (PrioList[i]->Kind == beforeKind) {
            at = i;
            break;
        }
    }
    if (at < 0) return;
    ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
    layer->Kind = kind;
    PrioList.InsertAt(at, layer);
    // MainPrio is an index, so it moves along with its layer. If it is 2 and the insertion is at
    // 2, it becomes 3; an unset -1 stays.
    if (MainPrio >= at) MainPrio++;
}

ZD_STAGE_PRIO* ZD_STAGE::MainLayer() const
{
    return MainPrio >= 0 && MainPrio < PrioList.Count ? PrioList[MainPrio] : nullptr;
}

int32_t ZD_STAGE::BuildAppearQueues(int32_t startFrame, int32_t x, int32_t y)
{
    TimeQueue.Count = 0;
    PosQueue.Count = 0;
    for (ZD_STAGE_PLACE* place : PlaceList) {
        if (place->Type == 0) {
            if (place->Time >= startFrame) TimeQueue.Add(place);
        } else if (StageDir == DIR_VERTICAL) {
            // The vertical queue runs towards smaller PosY. With y at 1000, placements at 400,
            // 1200 and 900 give 900, 400, and 1200 is left out.
            if (place->PosY <= y) PosQueue.Add(place);
        } else if (StageDir == DIR_HORIZONTAL) {
            if (place->PosX >= x) PosQueue.Add(place);
        }
    }
    // Kept: the order of the queues' exchange sort, equal keys included (A5 B5 C3 comes out C3 B5
    // A5); the appear order of stages relies on it.
    SortQueue(TimeQueue, [](const ZD_STAGE_PLACE* p) { return static_cast<int64_t>(p->Time); }, &QueueSortComparisons);
    // Negating the key turns the ascending sort into a descending one. Widening to 64 bits first
    // keeps the lowest 32-bit value from overflowing.
    if (StageDir == DIR_VERTICAL)
        SortQueue(PosQueue, [](const ZD_STAGE_PLACE* p) { return -static_cast<int64_t>(p->PosY); }, &QueueSortComparisons);
    else
        SortQueue(PosQueue, [](const ZD_STAGE_PLACE* p) { return static_cast<int64_t>(p->PosX); }, &QueueSortComparisons);
    // Both cursors restart, as old positions mean nothing in rebuilt queues.
    TimeNext = 0;
    PosNext = 0;
    return 0;
}

void ZD_STAGE::BuildResourceList()
{
    // Duplicates are kept on purpose: an object placed three times is listed three times, loaded
    // three times and unloaded three times.
    ResList.Count = 0;
    for (ZD_STAGE_PLACE* place : PlaceList) {
        if (place->Mode == 0) {
            AddObjectResources(place->ObjectGuid);
        } else if (ZD_GROUP* group = place->GroupGuid.As<ZD_GROUP>()) {
            for (ZD_GROUP_FORM* form : group->FormList) AddObjectResources(form->ObjectGuid);
        }
    }
    for (ZD_STAGE_PRIO* layer : PrioList)
        if (layer->Kind == 0 && layer->ScrollGuid.As<ZD_SCROLL>()) ResList.Add(layer->ScrollGuid);
}

void ZD_STAGE::AddObjectResources(const ZD_GUID& object)
{
    ZD_OBJECT* def = object.As<ZD_OBJECT>();
    if (!def) return;
    ResList.Add(object);
    // One level only: the objects found here are listed without looking into their own scripts.
    for (const ZD_GUID& sg : def->SctGuids) {
        ZD_SCRIPT* script = sg.As<ZD_SCRIPT>();
        if (!script) continue;
        for (int32_t j = 0; j < ZD_SCRIPT::ENTRY_MAX && j < script->Sheets.Count; j++) {
            int32_t column = 0, row = 0;
            if (!script->GetEntry(j, column, row)) continue;
            // Once a sheet has an entry, all its cells are scanned, whether or not the entry leads
            // to them.
            for (const ZD_SCRIPT_LOGIC* cell : script->Sheets[j]->Cells) {
                const ZD_COMMAND_INFO* command = FindCommand(cell->Group, cell->Index);
                if (!command || command->PreloadParam < 0) continue;
                // PreloadParam counts from 0 and ResourceAs from 1: for 0, the GUID is Param[0]
                // and its object is ResourceAs(1).
                int32_t param = command->PreloadParam;
                // Only an object is loaded here: a GUID naming anything else (the stage itself
                // among them) would have the stage load it, or itself, in a circle.
                if (ZD_OBJECT* made = cell->ResourceAs<ZD_OBJECT>(param + 1))
                    ResList.Add(ZD_GUID{cell->Param[param], made});
            }
        }
    }
}

// What the stage's load passes an entry of its resource list on to: an object or a tile map.
static ZD_MNG* Listed(const ZD_GUID& res)
{
    // Gives null for a GUID that names neither kind, and the callers skip it.
    if (ZD_OBJECT* object = res.As<ZD_OBJECT>()) return object;
    return res.As<ZD_SCROLL>();
}

void ZD_STAGE::Load()
{
    if (ZD_LAYOUT* layout = Layout.As<ZD_LAYOUT>()) layout->Load();
    for (ZD_GUID& res : ResList)
        if (ZD_MNG* m = Listed(res)) m->Load();
}

void ZD_STAGE::Unload()
{
    if (ZD_LAYOUT* layout = Layout.As<ZD_LAYOUT>()) layout->Unload();
    for (ZD_GUID& res : ResList)
        if (ZD_MNG* m = Listed(res)) m->Unload();
}

bool ZD_STAGE::IsLoaded()
{
    // A missing layout does not hold up the stage; only one that exists and is still loading does.
    if (ZD_LAYOUT* layout = Layout.As<ZD_LAYOUT>(); layout && !layout->IsLoaded()) return false;
    for (ZD_GUID& res : ResList)
        if (ZD_MNG* m = Listed(res); m && !m->IsLoaded()) return false;
    return true;
}

void ZD_STAGE::Build()
{
    if (ZD_LAYOUT* layout = Layout.As<ZD_LAYOUT>()) layout->Build();
    // A repeated entry has its Build called once per repeat, so Build must tolerate being called
    // again.
    for (ZD_GUID& res : ResList)
        if (ZD_MNG* m = Listed(res)) m->Build();
}
