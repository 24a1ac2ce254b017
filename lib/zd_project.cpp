#include "zd_project.h"

#include <cstdio>

#include "zd_math.h"

ZD_PROJECT* pGameProject = nullptr;

const int32_t ZD_PROJECT::KindOrder[14] = {
    MNG_SPRITE, MNG_SOUND, MNG_MUSIC, MNG_PLAYER, MNG_DANMAK, MNG_SCRIPT, MNG_SCROLL,
    MNG_STAGE, MNG_EFFECT, MNG_OBJECT, MNG_GROUP, MNG_FONT, MNG_LAYOUT, MNG_PATH,
};

namespace {

// The default category names, as the code page 932 bytes the program keeps its texts in:
// " 0:全て", " 1:システム", " 2:予約", " 3:予約" and "ユーザー設定".
const char* const CategoryAll = " 0:\x91\x53\x82\xc4";
const char* const CategorySystem = " 1:\x83\x56\x83\x58\x83\x65\x83\x80";
const char* const CategoryReserved2 = " 2:\x97\x5c\x96\xf1";
const char* const CategoryReserved3 = " 3:\x97\x5c\x96\xf1";
const char* const CategoryUser = "\x83\x86\x81\x5b\x83\x55\x81\x5b\x90\xdd\x92\xe8";

ZD_GUID ReadGuid(ZD_BIN* node, const char* key)
{
    return ZD_GUID{node->GetInt(key, 0), nullptr};
}

// "<count key>" with "<format>" keys 0 to n - 1; the count is bounded by what the node can hold.
void ReadGuidList(ZD_BIN* node, const char* countKey, const char* format, ZD_ALIST<ZD_GUID>& list)
{
    int32_t n = BoundedCount(node->GetInt(countKey, 0), ImageLimit(node));
    for (int32_t i = 0; i < n; i++) list.Add(ReadGuid(node, ZD_KEY(format, i).c_str()));
}

// NewResource without the creation defaults: every kind's Read empties what they make (the map
// of 256 by 256 tiles, the sixteen sheets, the layers and parts), so building them first only
// costs, and a damaged count of thousands would build and drop them thousands of times.
ZD_MNG* NewResourceToRead(ZD_PROJECT& project, int32_t kind)
{
    ZD_MNG* m = ConstructResource(kind, &project, false);
    if (!m) return nullptr;
    m->Title = "New Title";
    m->Guid = project.GuidCounter;
    project.GuidCounter = WrapAdd(project.GuidCounter, 1);
    m->pProject = &project;
    project.Resources.Add(m);
    return m;
}

}  // namespace

const ZD_FIELD<ZD_PROJECT> ProjectRootFields[22] = {
    {"PROJECTPATH", &ZD_PROJECT::ProjectPath},
    {"PROJECTNAME", &ZD_PROJECT::ProjectName},
    {"OUTPUTPATH", &ZD_PROJECT::OutputPath},
    {"OUTPUTNAME", &ZD_PROJECT::OutputName},
    {"TITLE", &ZD_PROJECT::Title},
    {"EXENAME", &ZD_PROJECT::ExeName},
    {"ICONNAME", &ZD_PROJECT::IconName},
    {"SPLASHNAME", &ZD_PROJECT::SplashName},
    {"ICONIDX", &ZD_PROJECT::IconIdx},
    // Only the sizes are stored; x and y stay 0.
    {"PLAYW", ZD_FIELD_PART<ZD_PROJECT>{[](ZD_PROJECT& p) -> int32_t& { return p.PlayRect.W; }}},
    {"PLAYH", ZD_FIELD_PART<ZD_PROJECT>{[](ZD_PROJECT& p) -> int32_t& { return p.PlayRect.H; }}},
    {"SCREENW", ZD_FIELD_PART<ZD_PROJECT>{[](ZD_PROJECT& p) -> int32_t& { return p.ScreenRect.W; }}},
    {"SCREENH", ZD_FIELD_PART<ZD_PROJECT>{[](ZD_PROJECT& p) -> int32_t& { return p.ScreenRect.H; }}},
    {"SYSTEMFONT", &ZD_PROJECT::SystemFont},
    {"MAINLAYOUT", &ZD_PROJECT::MainLayout},
    {"DEFSCRIPT", &ZD_PROJECT::DefScript},
    {"DEBUGTAMA", &ZD_PROJECT::DebugTama},
    {"DEFEXPLOSION", &ZD_PROJECT::DefExplosion},
    {"DEFSEEXP", &ZD_PROJECT::DefSeExp},
    {"DEFSTAGE", &ZD_PROJECT::DefStage},
    {"SEPAUSE", &ZD_PROJECT::SePause},
    {"OVERBGM", &ZD_PROJECT::OverBgm},
};

const ZD_FIELD<ZD_PROJECT> ProjectStageFields[5] = {
    {"STAGETITLE", &ZD_PROJECT::StageTitle},
    {"STAGERANKING", &ZD_PROJECT::StageRanking},
    {"STAGEPLAYER", &ZD_PROJECT::StagePlayer},
    {"STAGEOP", &ZD_PROJECT::StageOp},
    {"STAGEED", &ZD_PROJECT::StageEd},
};

const ZD_FIELD<ZD_PROJECT::EXEC> ProjectExecFields[21] = {
    {"ENABLED", &ZD_PROJECT::EXEC::Enabled},
    {"DISPLAY", &ZD_PROJECT::EXEC::Display},
    {"MUTEKI", &ZD_PROJECT::EXEC::Muteki},
    {"MUTE", &ZD_PROJECT::EXEC::Mute},
    {"HIT", &ZD_PROJECT::EXEC::Hit},
    {"APPEARPOS", &ZD_PROJECT::EXEC::AppearPos},
    {"WINDOWX", &ZD_PROJECT::EXEC::WindowX},
    {"WINDOWY", &ZD_PROJECT::EXEC::WindowY},
    {"WINDOWW", &ZD_PROJECT::EXEC::WindowW},
    {"WINDOWH", &ZD_PROJECT::EXEC::WindowH},
    {"DEBUGX", &ZD_PROJECT::EXEC::DebugX},
    {"DEBUGY", &ZD_PROJECT::EXEC::DebugY},
    {"DEBUGW", &ZD_PROJECT::EXEC::DebugW},
    {"DEBUGH", &ZD_PROJECT::EXEC::DebugH},
    {"STARTTIME", &ZD_PROJECT::EXEC::StartTime},
    {"ENDTIME", &ZD_PROJECT::EXEC::EndTime},
    {"STAGEGUID", &ZD_PROJECT::EXEC::StageGuid},
    {"CHARAGUID", &ZD_PROJECT::EXEC::CharaGuid},
    {"GROUPGUID", &ZD_PROJECT::EXEC::GroupGuid},
    {"DANMAKGUID", &ZD_PROJECT::EXEC::DanmakGuid},
    {"DEBUGMODE", &ZD_PROJECT::EXEC::DebugMode},
};

ZD_PROJECT::ZD_PROJECT()
{
    static const uint32_t init[4] = {0x123, 0x234, 0x345, 0x456};
    for (ZD_RANDOM& r : Random) {
        r.SeedByArray(init, 4);
        r.Seed(5489);  // replaces the array seeding: each generator starts in the published default state
    }
    Category[0] = CategoryAll;
    Category[1] = CategorySystem;
    Category[2] = CategoryReserved2;
    Category[3] = CategoryReserved3;
    for (int32_t i = 4; i < CATEGORY_MAX; i++) Category[i] = CategoryUser;
}

ZD_PROJECT::~ZD_PROJECT()
{
    Clear();
    for (std::string* name : FileNames) delete name;
    FileNames.Count = 0;
    if (pGameProject == this) pGameProject = nullptr;
}

void ZD_PROJECT::Clear()
{
    for (ZD_MNG* m : Resources)
        if (!IsStandIn(m)) delete m;
    Resources.Count = 0;
    for (ZD_MNG*& m : pStandIn) {
        delete m;
        m = nullptr;
    }
    Stages.Count = 0;
    Players.Count = 0;
    Sprites.Count = 0;
    // Nothing may keep pointing at the deleted definitions.
    pSystemScript = nullptr;
    Launch.pStartResource = nullptr;
    for (ZD_GUID* g : {&MainLayout, &SystemFont, &DefScript, &DebugTama, &DefExplosion, &DefSeExp, &DefStage,
                       &StageTitle, &StageRanking, &StagePlayer, &StageOp, &StageEd, &SePause, &OverBgm})
        g->pResource = nullptr;
    GuidIndex.clear();
    GuidIndexLive = false;
}

void ZD_PROJECT::Read(ZD_BIN* root)
{
    Clear();
    ReadFields(root, *this, ProjectRootFields);
    ReadStage(root->GetChild("STAGE"));
    ReadEtc(root->GetChild("ETC"));
    ReadExec(root->GetChild("EXEC"));
    ReadCategory(root->GetChild("CATEGORY"));

    // Children are looked up by hash once, and every definition stored in the image takes at
    // least one child header: the kinds share one budget of what the image could hold.
    ZD_CHILDINDEX children(root);
    int64_t budget = ImageLimit(root);
    for (int32_t kind : KindOrder) ReadList(root, kind, children, budget);

    GuidCounter = root->GetInt("GUIDCOUNTER", 0);  // after the definitions, so the stored counter wins
}

void ZD_PROJECT::ReadStage(ZD_BIN* node)
{
    ReadFields(node, *this, ProjectStageFields);
    Stages.Count = 0;
    ReadGuidList(node, "STAGENUM", "STAGE%04d", Stages);
}

void ZD_PROJECT::ReadEtc(ZD_BIN* node)
{
    Sprites.Count = 0;
    Players.Count = 0;
    ReadGuidList(node, "SPRITENUM", "SPRITE%04d", Sprites);
    ReadGuidList(node, "PLAYERNUM", "PLAYER%04d", Players);
    for (int32_t i = 0; i < PARAM_MAX; i++) Param[i] = node->GetInt(ZD_KEY("PARAM%04d", i), 0);
    PauseButton = node->GetInt(ZD_KEY("BUTTON%02d", 0), 0);
    // The mask table has entries 0 to 8 only; anything else is no pause button.
    if (PauseButton < 0 || PauseButton > 8) PauseButton = 0;
}

void ZD_PROJECT::ReadExec(ZD_BIN* node)
{
    ReadFields(node, Exec, ProjectExecFields);
}

void ZD_PROJECT::ReadCategory(ZD_BIN* node)
{
    CategoryCount = node->GetInt("CATEGORY", 0);
    if (CategoryCount == 0) CategoryCount = 1;
    for (int32_t i = 0; i < CATEGORY_MAX; i++) {
        const char* name = node->GetString(ZD_KEY("C_S%04d", i));
        if (*name) Category[i] = name;
    }
}

void ZD_PROJECT::ReadList(ZD_BIN* root, int32_t kind)
{
    ZD_CHILDINDEX children(root);
    int64_t budget = ImageLimit(root);
    ReadList(root, kind, children, budget);
}

void ZD_PROJECT::ReadList(ZD_BIN* root, int32_t kind, const ZD_CHILDINDEX& children, int64_t& budget)
{
    int32_t count = BoundedCount(root->GetInt(ZD_KEY("MNGNUM_%02d", kind), 0), budget);
    budget -= count;
    Resources.Reserve(Resources.Count + count);
    for (int32_t i = 0; i < count; i++) {
        ZD_BIN* node = children.Get(ZD_KEY("MNG_%02d_%04d", kind, i));
        // A record with nothing in it reads as a missing one does.
        if (node->DataSize == 0 && node->Children.Count == 0) {
            if (ZD_MNG* m = StandIn(kind)) Resources.Add(m);
            continue;
        }
        ZD_MNG* m = NewResourceToRead(*this, kind);
        if (m) m->Read(node);
    }
}

ZD_MNG* ZD_PROJECT::StandIn(int32_t kind)
{
    if (kind < 1 || kind > KIND_MAX) return nullptr;
    ZD_MNG*& m = pStandIn[kind];
    if (!m) {
        m = ConstructResource(kind, this, false);
        if (!m) return nullptr;
        m->pProject = this;
        m->Read(&ZD_BIN::Empty());
    }
    return m;
}

bool ZD_PROJECT::IsStandIn(const ZD_MNG* m) const
{
    if (!m) return false;
    for (const ZD_MNG* s : pStandIn)
        if (s == m) return true;
    return false;
}

ZD_MNG* ZD_PROJECT::NewResource(int32_t kind)
{
    ZD_MNG* m = ConstructResource(kind, this);
    if (!m) return nullptr;
    m->Title = "New Title";
    m->Guid = GuidCounter;
    GuidCounter = WrapAdd(GuidCounter, 1);  // a stored counter may sit at the top
    m->pProject = this;
    Resources.Add(m);
    return m;
}

ZD_MNG* ZD_PROJECT::Find(int32_t guid) const
{
    switch (guid) {
    case 0: return nullptr;
    case GUID_DEBUGTAMA: return DebugTama.pResource;
    case GUID_DEFSEEXP: return DefSeExp.pResource;
    case GUID_DEFEXPLOSION: return DefExplosion.pResource;
    default: break;
    }
    if (GuidIndexLive && GuidIndexCount == Resources.Count) {
        auto found = GuidIndex.find(guid);
        return found != GuidIndex.end() ? found->second : nullptr;
    }
    for (ZD_MNG* m : Resources)
        if (m->Guid == guid) return m;
    return nullptr;
}

void ZD_PROJECT::Resolve()
{
    GuidIndex.clear();
    GuidIndex.reserve(static_cast<size_t>(Resources.Count));
    for (ZD_MNG* m : Resources) GuidIndex.emplace(m->Guid, m);  // the first definition of a GUID wins
    GuidIndexCount = Resources.Count;
    GuidIndexLive = true;

    // The special references first, so -20, -21 and -22 answer when the definitions resolve theirs.
    for (ZD_GUID* g : {&MainLayout, &SystemFont, &DefScript, &DebugTama, &DefExplosion, &DefSeExp, &DefStage,
                       &StageTitle, &StageRanking, &StagePlayer, &StageOp, &StageEd})
        g->Resolve(this);
    SePause.Resolve(this);
    OverBgm.Resolve(this);
    for (ZD_GUID& g : Stages) g.Resolve(this);
    for (ZD_GUID& g : Players) g.Resolve(this);
    for (ZD_GUID& g : Sprites) g.Resolve(this);
    for (int32_t i = 0; i < Resources.Count; i++) Resources[i]->Resolve();

    GuidIndexLive = false;
    GuidIndex.clear();
}

uint32_t ZD_PROJECT::PauseMask() const
{
    static const uint32_t Masks[9] = {0, 1, 2, 4, 8, 16, 32, 64, 128};
    return PauseButton >= 0 && PauseButton <= 8 ? Masks[PauseButton] : 0;
}
