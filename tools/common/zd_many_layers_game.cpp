/*
 * Finds a plain opaque scroll layer in the first stage and appends copies of it until the stage
 * holds the wanted number. The edit is made on the project's objects, before WriteProject turns
 * them into records. The input is borrowed from the loop children game, whose stage frame is
 * checked against this game's at compile time.
 */
#include "zd_many_layers_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_loop_children_game.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_scroll.h"
#include "zd_stage.h"

bool WriteManyLayersGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_STAGE* first = FindFirstStage(project);
    if (!first) return false;
    // The opaque forest layer, copied behind the others: the stage's own layers stay where they
    // were, its main layer with them.
    const ZD_STAGE_PRIO* forest = nullptr;
    // Existing scroll layers count toward the total: if the stage has 3, then 3997 copies are
    // added.
    int32_t scrolls = 0;
    for (const ZD_STAGE_PRIO* layer : first->PrioList)
        if (layer->Kind == 0) {
            scrolls++;
            // When several layers match, the last one in the list is kept.
            if (layer->DrawColor == 0xFFFFFFFFu && layer->DrawFunc == 0) forest = layer;
        }
    if (!forest) return false;
    // Runs after the search has ended, because Add grows the list that the search walks.
    for (; scrolls < MANY_LAYERS_COUNT; scrolls++) {
        ZD_STAGE_PRIO* copy = new ZD_STAGE_PRIO;
        copy->Id = 100;  // named by no script's scroll command
        copy->Kind = 0;
        copy->ScrollGuid.Guid = forest->ScrollGuid.Guid;
        copy->InitPosX = forest->InitPosX;
        copy->InitPosY = forest->InitPosY;
        copy->ScrollSpdX = forest->ScrollSpdX;
        copy->ScrollSpdY = forest->ScrollSpdY;
        copy->DrawColor = forest->DrawColor;
        copy->DrawFunc = forest->DrawFunc;
        copy->WrapAround = forest->WrapAround;
        first->PrioList.Add(copy);
    }
    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string ManyLayersInput()
{
    static_assert(MANY_LAYERS_FIRST_FRAME == LOOP_CHILDREN_STAGE_FRAME - 1);
    return LoopChildrenInput();
}
