// The loaded project: game-wide settings, special references, lists and every definition.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "zd_bin.h"
#include "zd_list.h"
#include "zd_mng.h"
#include "zd_random.h"
#include "zd_rect.h"

class ZD_SCRIPT;

class ZD_PROJECT {
public:
    enum { CATEGORY_MAX = 32, PARAM_MAX = 3 };
    // What each of Param holds: a new player's start.
    enum PARAM : int32_t { PARAM_LIVES = 0, PARAM_BOMBS = 1, PARAM_CONTINUES = 2 };

    // Handed over by the shell; this program's shell hands an all-zero block.
    struct LAUNCH {
        int32_t StartGuid = 0;
        ZD_MNG* pStartResource = nullptr;
        int32_t StartFrame = 0;
        int32_t Invincible = 0;
        int32_t Mute = 0;
        int32_t ShowHitAreas = 0;
        int32_t AppearPos = 0;
    };

    // The construction tool's test-play settings, read and kept only.
    struct EXEC {
        bool Enabled = false, Display = false, Muteki = false, Mute = false, Hit = false;
        int32_t AppearPos = 0;
        int32_t WindowX = 0, WindowY = 0, WindowW = 0, WindowH = 0;
        int32_t DebugX = 0, DebugY = 0, DebugW = 0, DebugH = 0;
        int32_t StartTime = 0, EndTime = 0;
        ZD_GUID StageGuid, CharaGuid, GroupGuid, DanmakGuid;
        int32_t DebugMode = 0;
    };

    std::string ProjectPath;
    std::string ProjectName;
    std::string OutputPath;
    std::string OutputName;
    ZD_ALIST<ZD_MNG*> Resources;
    ZD_ALIST<std::string*> FileNames;
    int32_t GuidCounter = 1;
    ZD_RANDOM Random[3];
    ZD_SCRIPT* pSystemScript = nullptr;
    std::string Title;
    std::string ExeName;
    std::string IconName;
    std::string SplashName;
    int32_t IconIdx = 0;
    ZD_RECTI PlayRect{0, 0, 384, 480};
    ZD_RECTI ScreenRect{0, 0, 640, 480};

    // The twelve special references, in field (and resolve) order.
    ZD_GUID MainLayout;
    ZD_GUID SystemFont;
    ZD_GUID DefScript;
    ZD_GUID DebugTama;
    ZD_GUID DefExplosion;
    ZD_GUID DefSeExp;
    ZD_GUID DefStage;
    ZD_GUID StageTitle;
    ZD_GUID StageRanking;
    ZD_GUID StagePlayer;
    ZD_GUID StageOp;
    ZD_GUID StageEd;

    ZD_ALIST<ZD_GUID> Stages;
    ZD_ALIST<ZD_GUID> Players;
    ZD_ALIST<ZD_GUID> Sprites;
    int32_t PauseButton = 0;
    ZD_GUID SePause;
    ZD_GUID OverBgm;
    int32_t CategoryCount = -1;
    std::string Category[CATEGORY_MAX];
    int32_t Param[PARAM_MAX] = {3, 3, 3};
    EXEC Exec;
    LAUNCH Launch;

    ZD_PROJECT();
    ~ZD_PROJECT();
    ZD_PROJECT(const ZD_PROJECT&) = delete;
    ZD_PROJECT& operator=(const ZD_PROJECT&) = delete;

    void Read(ZD_BIN* root);
    void ReadStage(ZD_BIN* node);
    void ReadEtc(ZD_BIN* node);
    void ReadExec(ZD_BIN* node);
    void ReadCategory(ZD_BIN* node);
    void ReadList(ZD_BIN* root, int32_t kind);
    ZD_MNG* NewResource(int32_t kind);
    ZD_MNG* Find(int32_t guid) const;
    void Resolve();
    void Clear();

    // The definition that stands for every one of its kind that a count asks for and the image
    // does not store (or stores with nothing in it): all of them read the same defaults and carry
    // GUID 0, so nothing finds them but the walks over Resources, and they share one object,
    // listed once per definition it stands for. Null for a kind outside 1 to 14.
    ZD_MNG* StandIn(int32_t kind);
    bool IsStandIn(const ZD_MNG* m) const;

    // The pause mask for player 0's pressed word: 0 when there is no pause button.
    uint32_t PauseMask() const;

    // Kinds in the order the project stores and reads them.
    static const int32_t KindOrder[14];

private:
    // GUID -> first definition carrying it, built for the length of Resolve so that linking a
    // large project does not scan the whole list for every reference.
    std::unordered_map<int32_t, ZD_MNG*> GuidIndex;
    enum { KIND_MAX = 14 };
    ZD_MNG* pStandIn[KIND_MAX + 1] = {};  // owned, by kind
    bool GuidIndexLive = false;
    int32_t GuidIndexCount = 0;

    void ReadList(ZD_BIN* root, int32_t kind, const ZD_CHILDINDEX& children, int64_t& budget);
};

// The keys in read order, shared with the tools that write a project: the plain keys of the root
// (before its children), of the child STAGE (before its list) and of the child EXEC.
extern const ZD_FIELD<ZD_PROJECT> ProjectRootFields[22];
extern const ZD_FIELD<ZD_PROJECT> ProjectStageFields[5];
extern const ZD_FIELD<ZD_PROJECT::EXEC> ProjectExecFields[21];

// The kind factory (zd_kinds.cpp): the class of the kind with its creation defaults (unless the
// caller is about to read the definition, which replaces them), or null.
ZD_MNG* ConstructResource(int32_t kind, ZD_PROJECT* project, bool creationDefaults = true);

// The one project, set by project loading.
extern ZD_PROJECT* pGameProject;
