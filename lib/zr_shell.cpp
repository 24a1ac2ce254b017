#include "zr_shell.h"

#include <unistd.h>

#include <algorithm>
#include <initializer_list>

#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_danmak.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_sound.h"
#include "zd_stage.h"
#include "zr_game.h"

namespace {

// Sheet j of the script becomes a resized copy of the source's sheet j.
void InheritSheet(ZD_SCRIPT* script, int32_t j, const ZD_SCRIPT* source)
{
    ZD_SCRIPT_SHEET* sheet = script->Sheets[j];
    const ZD_SCRIPT_SHEET* from = source->Sheets[j];
    if (sheet == from) return;  // a script taking a sheet from itself keeps it as it is
    // An entry of another thread found on this sheet would point at freed cells: it is kept, as the
    // table is not rebuilt, but names the cell that takes its place.
    bool onSheet[ZD_SCRIPT::ENTRY_MAX];
    for (int32_t k = 0; k < ZD_SCRIPT::ENTRY_MAX; k++)
        onSheet[k] = script->Entries[k].pLogic && script->Entries[k].pLogic->Sheet == j;
    sheet->CopyResized(from, source->SizeX, source->SizeY, script->SizeX, script->SizeY);
    for (int32_t k = 0; k < ZD_SCRIPT::ENTRY_MAX; k++) {
        ZD_SCRIPT::ENTRY& e = script->Entries[k];
        if (onSheet[k]) e.pLogic = script->GetCell(j, e.Column, e.Row);
    }
}

// Every script but the default one takes each sheet it has no entry for from its INHERITANCE
// script when that one has the entry, else from the system script. The entry tables are those of
// resolving, so inheritance goes one level deep.
void InheritScripts(ZD_PROJECT& project)
{
    ZD_SCRIPT* system = dynamic_cast<ZD_SCRIPT*>(project.Find(GUID_SYSTEMSCRIPT));
    if (!system) return;
    int32_t sheets = std::min<int32_t>(system->Sheets.Count, ZD_SCRIPT::ENTRY_MAX);
    bool standInDone = false;
    for (int32_t r = 0; r < project.Resources.Count; r++) {
        ZD_SCRIPT* script = dynamic_cast<ZD_SCRIPT*>(project.Resources[r]);
        if (!script || script->Guid == project.DefScript.Guid) continue;
        // The stand-in of missing scripts is listed once for each: taking the same sheets again
        // would give it what it has.
        if (project.IsStandIn(script)) {
            if (standInDone) continue;
            standInDone = true;
        }
        const ZD_SCRIPT* inherited = script->Inheritance.As<ZD_SCRIPT>();
        for (int32_t j = 0; j < sheets; j++) {
            const ZD_SCRIPT* source = inherited && inherited->HasEntry(j) ? inherited : system;
            if (script->HasEntry(j)) continue;
            if (j < script->Sheets.Count && j < source->Sheets.Count) InheritSheet(script, j, source);
        }
    }
}

// What must be ready before the first frame; music, stages, objects and players load later.
void Preload(ZD_PROJECT& project)
{
    for (int32_t guid : {GUID_SYSTEM5, GUID_SYSTEMFONT, GUID_SYSTEMSTAGE, GUID_SYSTEMLAYOUT, GUID_SYSTEMSCRIPT})
        LoadResourceNow(project.Find(guid));
    for (ZD_GUID* g : {&project.MainLayout, &project.SystemFont, &project.DefScript, &project.DebugTama,
                       &project.DefExplosion})
        LoadResourceNow(g->pResource);
    for (const ZD_GUID& g : project.Sprites) LoadResourceNow(g.pResource);
    for (ZD_MNG* m : project.Resources)
        if (dynamic_cast<ZD_SOUND*>(m)) LoadResourceNow(m);
}

// The boot scene, or the test play of the launch block's start resource.
void ChooseFirstScene(ZR_GAME& game, const ZD_MNG* start)
{
    game.Scene = 0;
    game.Step = 0;
    if (!start) return;
    int32_t step = -1;
    if (dynamic_cast<const ZD_OBJECT*>(start))
        step = 0;
    else if (dynamic_cast<const ZD_GROUP*>(start))
        step = 100;
    else if (dynamic_cast<const ZD_STAGE*>(start))
        step = 200;
    else if (dynamic_cast<const ZD_DANMAK*>(start))
        step = 300;
    if (step < 0) return;
    game.Scene = 8;
    game.Step = step;
}

}  // namespace

bool LoadProject(const char* folder, const void* image, size_t length, const ZD_PROJECT::LAUNCH& launch)
{
    pGameProject = nullptr;
    if (!image) return false;
    // Later plain names (score.bin, the replays, plain-file fallbacks) refer to the folder; a
    // folder that cannot be entered is no error.
    if (folder && *folder) (void)::chdir(PlainFileName(folder).c_str());
    ZD_BIN* tree = ZD_BIN::FromImage(image, length);
    if (!tree) return false;
    ZD_PROJECT* project = new ZD_PROJECT;
    pGameProject = project;
    project->Launch = launch;
    project->Read(tree);
    delete tree;
    return true;
}

bool StartGame()
{
    ZD_PROJECT* project = pGameProject;
    if (!project) return false;
    project->Resolve();
    project->Launch.pStartResource = project->Find(project->Launch.StartGuid);
    InheritScripts(*project);
    Preload(*project);

    ZR_GAME* game = new ZR_GAME;
    pGame = game;
    game->pProject = project;
    game->pFont = project->SystemFont.As<ZD_FONT>();
    if (!game->pFont) game->pFont = dynamic_cast<ZD_FONT*>(project->Find(GUID_SYSTEMFONT));
    game->StartFrame = project->Launch.StartFrame;
    game->LaunchGuid = project->Launch.StartGuid;
    game->pLaunchResource = project->Launch.pStartResource;
    ChooseFirstScene(*game, game->pLaunchResource);
    game->ApplyMute();
    game->ScoreTable.Load();
    return true;
}
