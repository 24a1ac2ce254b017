// The stage definition: priority layers, placements (appear events), and what a stage start
// builds from them (the two appear queues and the resource list).
#pragma once
#include "zd_mng.h"

class ZR_SCROLL;

// One priority layer: KIND 0 draws and scrolls a tile map, any other KIND is the object layer of
// that priority id.
class ZD_STAGE_PRIO {
public:
    int32_t Id = 0;
    int32_t Kind = 0;
    ZD_GUID ScrollGuid;
    int32_t InitPosX = 0;
    int32_t InitPosY = 0;
    int32_t ScrollSpdX = 0;  // hundredths of a pixel per frame
    int32_t ScrollSpdY = 0;
    uint32_t DrawColor = 0xFFFFFFFFu;
    int32_t DrawFunc = 0;
    bool WrapAround = true;
    bool IgnoreTimeStop = false;
    bool FreeX = false;
    int32_t HitMy = 0;
    int32_t HitEne = 0;
    int32_t HitTama = 0;
    int32_t Power = 1;

    // Set by the running game at each stage start and cleared at its end; never stored.
    float ScrollDepth = 0.0f;
    float ObjectDepth = 0.0f;
    float ShadowDepth = 0.0f;
    ZR_SCROLL* pScroll = nullptr;
    ZD_ALIST<void*> Objects{0};  // storage only once objects arrive

    ZD_STAGE_PRIO() = default;
    ZD_STAGE_PRIO(const ZD_STAGE_PRIO&) = delete;
    ZD_STAGE_PRIO& operator=(const ZD_STAGE_PRIO&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

// One placement: an object or a group brought into play by time or by scroll position.
class ZD_STAGE_PLACE {
public:
    int32_t Ver = 1;
    int32_t Dir = 0;
    int32_t Type = 0;  // 0 by time, otherwise by scroll position
    int32_t Mode = 0;  // 0 one object, otherwise a group
    int32_t Time = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t ParamA = 0;
    int32_t ParamB = 0;
    ZD_GUID ObjectGuid;
    ZD_GUID GroupGuid;
    ZD_GUID ItemGuid;
    bool Absolute = false;  // only the test play's own placement sets it

    void ClearRefs();
    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node);
};

class ZD_STAGE : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_STAGE;
    enum { DIR_VERTICAL = 0, DIR_HORIZONTAL = 1 };

    ZD_ALIST<ZD_STAGE_PRIO*> PrioList{0};    // owned; index 0 is the front-most layer
    ZD_ALIST<ZD_STAGE_PLACE*> PlaceList{0};  // owned
    int32_t MainPrio = -1;
    int32_t StageDir = DIR_VERTICAL;
    int32_t TotalTime = 3600;
    ZD_GUID MainBgm;
    ZD_GUID Layout;
    bool Shadowed = true;
    int32_t ShadowAlpha = 128;
    int32_t ShadowScale = 50;
    int32_t ShadowPosX = 40;
    int32_t ShadowPosY = 40;
    ZD_ALIST<ZD_STAGE_PLACE*> TimeQueue{0};  // entries point into PlaceList
    ZD_ALIST<ZD_STAGE_PLACE*> PosQueue{0};
    int32_t TimeNext = 0;
    int32_t PosNext = 0;
    // Key comparisons the queues' sorts have made: a hundred thousand placements due at once must
    // cost n log n of them, never the exchange sort's n squared.
    int64_t QueueSortComparisons = 0;
    int32_t Snap = 0;
    int32_t Offset = 0;
    ZD_ALIST<ZD_GUID> ResList{0};  // may repeat: one entry per load it stands for

    ZD_STAGE();
    ~ZD_STAGE() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void Clear();
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
    void InsertLayer(int32_t kind, int32_t beforeKind);
    int32_t BuildAppearQueues(int32_t startFrame, int32_t x, int32_t y);
    void BuildResourceList();
    void AddObjectResources(const ZD_GUID& object);

    // The layer MainPrio names, or null when it names none.
    ZD_STAGE_PRIO* MainLayer() const;
};
