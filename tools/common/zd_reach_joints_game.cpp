/*
 * Takes the sample project, turns one enemy placement of stage 1 into the guardian, gives the
 * guardian a much longer arm and saves the result as a playable archive with an input file. The
 * placement's time and the scripted input both come from the loop-children game, so the guardian
 * enters at a frame that input is known to reach. A step that cannot find what it needs returns
 * false before anything is written.
 */
#include "zd_reach_joints_game.h"

#include <string>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_loop_children_game.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

long ReachJointsFirstFrame()
{
    return LOOP_CHILDREN_FIRST_FRAME;
}

bool WriteReachJointsGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    ZD_OBJECT* guardian = FindTitled<ZD_OBJECT>(project, "Leviathan");
    // The arm must have a joint already: the first one is the model for the new joints and the
    // last one names the gun.
    if (!manta || !guardian || guardian->Born.Joints.Count == 0) return false;
    // The first manta of stage 1 makes way for the guardian, at once.
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, manta->Guid);
    if (!first) return false;
    // A placement counts time from the start of its stage, so the run frame is reduced by the
    // frame at which the stage begins.
    first->Time = static_cast<int32_t>(LOOP_CHILDREN_FIRST_FRAME - LOOP_CHILDREN_STAGE_FRAME);
    first->ObjectGuid.Guid = guardian->Guid;
    first->ItemGuid.Guid = 0;

    // Its arm: joints like its own, the gun at the end as ever.
    const ZD_OBJECT_JOINT model = *guardian->Born.Joints[0];
    // Read before Clear empties the list, as the model joint above is.
    const int32_t gun = guardian->Born.Joints[guardian->Born.Joints.Count - 1]->Object.Guid;
    guardian->Born.Clear();
    for (int j = 0; j < REACH_JOINTS; j++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT(model);
        // Joint 19,999 carries the gun; joints 0 to 19,998 carry no object.
        joint->Object.Guid = j == REACH_JOINTS - 1 ? gun : 0;
        guardian->Born.Joints.Add(joint);
    }

    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat") && WriteInputFile(dir, LoopChildrenInput());
}
