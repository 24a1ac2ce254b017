/*
 * Builds the sample project in memory, loads every ship in it, and only then turns the project
 * into a record tree. Changes made to the project after WriteProject would not reach the archive.
 * GiveLivesForAnyRun edits the finished tree, so it runs between WriteProject and the save.
 */
#include "zd_hud_items_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_loop_children_game.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

// Ties this game's stage frame to the loop children game's, so changing one constant alone stops
// the build.
static_assert(HUD_ITEMS_FRAME == LOOP_CHILDREN_STAGE_FRAME);

bool WriteHudItemsGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    int32_t ships = 0;
    for (ZD_MNG* m : project.Resources) {
        ZD_PLAYER* ship = dynamic_cast<ZD_PLAYER*>(m);
        if (!ship) continue;
        ships++;
        // Every weapon gains power at once, and none has any to gain.
        ship->PowerUpType = 0;
        for (ZD_PLAYER_WEAPON* w : ship->Weapons) w->MaxPower = 0;
        for (int32_t i = 0; i < HUD_WEAPONS_ADDED; i++) {
            ZD_PLAYER_WEAPON* w = new ZD_PLAYER_WEAPON;
            w->Kind = 0;
            w->MaxPower = 0;
            ship->Weapons.Add(w);
        }
        for (int32_t i = 0; i < HUD_ITEMS_ADDED; i++) {
            ZD_PLAYER_POW* item = new ZD_PLAYER_POW;
            item->Pattern = 19;
            item->Items[7] = {true, 1};  // power only
            ship->Pows.Add(item);
        }
    }
    // With no ship in the project nothing would have been added, so that counts as a failure.
    if (ships == 0) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
