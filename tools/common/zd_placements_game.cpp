/*
 * Picks one enemy placement of the first stage as a model and fills the stage with copies of it.
 * The model's time is set before the copying, so each copy takes the same due time from it.
 * Nothing is written when the stage or a model is missing.
 */
#include "zd_placements_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_loop_children_game.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

static_assert(PLACEMENTS_STAGE_FRAME == LOOP_CHILDREN_STAGE_FRAME, "both games are played in by the same input");

bool WritePlacementsGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_STAGE* stage = FindFirstStage(project);
    if (!stage) return false;
    // The first single enemy placed by time, and copies of it, all due at once.
    ZD_STAGE_PLACE* model = nullptr;
    for (ZD_STAGE_PLACE* place : stage->PlaceList)
        if (place->Type == 0 && place->Mode == 0 && place->Time > 0 && (!model || place->Time < model->Time)) model = place;
    if (!model) return false;
    model->Time = static_cast<int32_t>(PLACEMENTS_DUE_FRAME - PLACEMENTS_STAGE_FRAME);
    // Starts at 1 because the model is itself one of the count, which leaves 99999 copies.
    for (long i = 1; i < PLACEMENTS_COUNT; i++) {
        ZD_STAGE_PLACE* copy = new ZD_STAGE_PLACE(*model);
        // Offsets run from -150 to 149 and repeat every 300 copies: i = 1 gives -149, i = 300
        // gives -150.
        copy->PosX = model->PosX + static_cast<int32_t>(i % 300) - 150;
        stage->PlaceList.Add(copy);
    }
    ZD_BIN root;
    WriteProject(project, &root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string PlacementsInput()
{
    return LoopChildrenInput();
}
