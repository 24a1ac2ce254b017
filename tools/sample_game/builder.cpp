// The sample game. Everything is made from code: pixel art drawn into RGBA canvases and written
// as PNG, sound effects synthesised into RIFF/WAVE PCM, music sequenced and encoded with
// vorbisenc, and the project built definition by definition through the definitions' own
// fields, then written with WriteProject. The same bytes come out on every run. This file puts
// the definitions together in their order and writes the game's files.
#include "zd_sample_game.h"

#include <cstdio>
#include <cstdlib>

#include "sample_game_internal.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_effect.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_project_writer.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"

namespace zd_sample {

void GAME_BUILDER::Settings()
{
    P.ProjectPath = "C:\\zdgames\\zephyr\\";
    P.ProjectName = "zephyr";
    P.OutputPath = "C:\\zdgames\\zephyr\\out\\";
    P.OutputName = "game.dat";
    P.Title = "ZEPHYR STRIKE";
    P.ExeName = "zephyr.exe";
    P.IconName = "";
    P.SplashName = "GAME.BMP";
    P.IconIdx = 0;
    P.PlayRect = {0, 0, PLAY_W, PLAY_H};
    P.ScreenRect = {0, 0, 640, 480};
    P.SystemFont.Guid = GUID_SYSTEMFONT;
    P.MainLayout.Guid = LayHud->Guid;
    P.DefScript.Guid = GUID_SYSTEMSCRIPT;  // the system script takes no sheets from itself
    P.DebugTama.Guid = O("Debug bullet");
    P.DefExplosion.Guid = O("Explosion");
    P.DefSeExp.Guid = SeGuid("explode");
    P.DefStage.Guid = St1->Guid;
    P.StageTitle.Guid = StTitle->Guid;
    P.StageRanking.Guid = StRanking->Guid;
    P.StagePlayer.Guid = StSelect->Guid;
    P.StageOp.Guid = StOpening->Guid;
    P.StageEd.Guid = StEnding->Guid;
    P.Stages.Count = 0;
    P.Stages.Add(ZD_GUID{St1->Guid, nullptr});
    P.Stages.Add(ZD_GUID{St2->Guid, nullptr});
    P.Players.Count = 0;
    P.Players.Add(ZD_GUID{ShipA->Guid, nullptr});
    P.Players.Add(ZD_GUID{ShipB->Guid, nullptr});
    // Every sprite is made ready at game start: items, explosions and bullets appear from scripts
    // and drops that no stage's resource list names.
    P.Sprites.Count = 0;
    for (ZD_SPRITE* s : {SprShips, SprOptions, SprShots, SprEnemies, SprBullets, SprExplosion, SprItems, SprHud, SprTitle, SprFont,
                         SprBigFont})
        P.Sprites.Add(ZD_GUID{s->Guid, nullptr});
    P.PauseButton = 7;  // input bit 6
    P.SePause.Guid = SeGuid("pause");
    P.OverBgm.Guid = BgmGuid("gameover");
    P.CategoryCount = 4;
    P.Param[ZD_PROJECT::PARAM_LIVES] = 3;
    P.Param[ZD_PROJECT::PARAM_BOMBS] = 3;
    P.Param[ZD_PROJECT::PARAM_CONTINUES] = 3;
}

bool GAME_BUILDER::Build()
{
    Media();
    SprFont->Guid = GUID_SYSTEM5;  // the built-in glyph sheet
    FontSystem->SpriteGuid.Guid = SprFont->Guid;
    FontSystem->Guid = GUID_SYSTEMFONT;
    Scripts();
    Patterns();
    PathsAndGroups();
    Objects();
    WriteScripts(
        Sc, [&](ZD_SCRIPT* s, int n, const char* name) { return Entry(s, n, name); }, [&](const char* n) { return O(n); },
        [&](const char* n) { return SeGuid(n); }, [&](const char* n) { return BgmGuid(n); }, Dm, Paths);
    FitGrids();
    Formations();
    Players();
    Layouts();
    Stages();
    // An effect definition: the construction tool's particle seeds, which the player skips.
    New<ZD_EFFECT>("Sparkles");
    Settings();
    return !Failed;
}

}  // namespace zd_sample

bool BuildSampleProject(ZD_PROJECT& project, zd_sample::MEMBERS& members)
{
    zd_sample::GAME_BUILDER b(project, members);
    return b.Build();
}

bool MakeSampleGame(SAMPLE_GAME_FILES& files)
{
    files = SAMPLE_GAME_FILES{};
    ZD_PROJECT project;
    if (!BuildSampleProject(project, files.Members)) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    size_t size = 0;
    uint8_t* image = root.Finalize(&size);
    if (!image) return false;
    files.ProjectImage.assign(image, image + size);
    std::free(image);
    files.LoadingPicture = zd_sample::EncodeBmp24(zd_sample::LoadingPicture());
    return true;
}

bool BuildSampleGame(const std::string& directory)
{
    SAMPLE_GAME_FILES files;
    if (!MakeSampleGame(files)) return false;
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(std::move(files.ProjectImage));
    for (auto& [name, bytes] : files.Members) archive.Add(name, std::move(bytes));
    std::string dir = directory.empty() ? "." : directory;
    if (!archive.Save(dir + "/game.dat")) return false;
    // The loading picture goes the same way: beside its place first, then renamed over it.
    std::string path = dir + "/GAME.BMP", temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(files.LoadingPicture.data(), 1, files.LoadingPicture.size(), f) == files.LoadingPicture.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
