#include "zd_object_layers_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_danmak.h"
#include "zd_game_edits.h"
#include "zd_loop_children_game.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"
#include "zd_walks_games.h"

bool WriteObjectLayersGame(const std::string& dir, int32_t layers, int32_t volley)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    ZD_DANMAK* ring = FindTitled<ZD_DANMAK>(project, "Ring");
    ZD_STAGE* first = FindFirstStage(project);
    ZD_STAGE_PLACE* place = manta ? EarliestFirstStagePlace(project, manta->Guid) : nullptr;
    if (!ring || !first || !place) return false;
    // Behind the others: the stage's own layers keep their places, and so their depths.
    for (int32_t i = 0; i < layers; i++) {
        ZD_STAGE_PRIO* layer = new ZD_STAGE_PRIO;
        layer->Id = 100;  // named by no script's scroll command
        layer->Kind = OBJECT_LAYERS_KIND;
        first->PrioList.Add(layer);
    }
    place->Time = static_cast<int32_t>(WALKS_MANTA_FRAME - LOOP_CHILDREN_STAGE_FRAME);
    // The ring's first volley takes whatever room the live objects' ceiling leaves.
    ring->ShootNum = ZD_RANGE{0, volley, volley};
    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
