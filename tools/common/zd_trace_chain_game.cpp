/*
 * Loads the sample project into memory, edits it there and saves the result. The manta's earliest
 * placement in the first stage is moved to LOOP_CHILDREN_FIRST_FRAME, the trailing objects are
 * made from the deepest up, and TraceTwice ties each to the next by guid, the manta last. A piece
 * missing from the sample ends the work before a file is written.
 */
#include "zd_trace_chain_game.h"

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

namespace {

// Each generation doubles the one above: 2 + 4 + ... + 4096 is 8190 objects, and the manta makes
// 8191.
constexpr int GENERATIONS = 12;
constexpr int ATTRIB_JOINTS = 1 << 4;
constexpr int CONTROL_TRACE = 2;

// Two joints that each retrace the longest span a definition can ask for, carrying `child`.
void TraceTwice(ZD_OBJECT* o, ZD_OBJECT* child)
{
    o->Born.Clear();
    o->Attrib |= ATTRIB_JOINTS;
    o->Born.Control = CONTROL_TRACE;
    o->Born.DrawType = 0;
    for (int j = 0; j < 2; j++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->PtnNo = 9;
        joint->TraceSpan = 65535;
        if (child) joint->Object.Guid = child->Guid;
        o->Born.Joints.Add(joint);
    }
}

}  // namespace

long TraceChainFirstFrame()
{
    return LOOP_CHILDREN_FIRST_FRAME;
}

bool WriteTraceChainGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    if (!manta || manta->SprGuids.Count == 0) return false;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, manta->Guid);
    if (!first) return false;
    first->Time = static_cast<int32_t>(LOOP_CHILDREN_FIRST_FRAME - LOOP_CHILDREN_STAGE_FRAME);

    // The generations below the manta, the last without joints; each drawn as a joint of the arm.
    std::vector<ZD_OBJECT*> generation(GENERATIONS + 1, nullptr);
    // Counts down because a parent's joints take the guid of generation g + 1, which must exist by
    // then. Slot 0 stays null and unused.
    for (int g = GENERATIONS; g >= 1; g--) {
        auto* o = static_cast<ZD_OBJECT*>(project.NewResource(ZD_OBJECT::KIND));
        if (!o) return false;
        o->Title = "Trail " + std::to_string(g);
        o->Enabled = true;
        o->Kind = 1;  // nothing reaches it
        o->SprGuids.Add(ZD_GUID{manta->SprGuids[0].Guid, nullptr});
        o->Param[ZD_OBJECT::PARAM_PATTERN] = 9;
        if (g < GENERATIONS) TraceTwice(o, generation[g + 1]);
        generation[g] = o;
    }
    TraceTwice(manta, generation[1]);

    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat") && WriteInputFile(dir, LoopChildrenInput());
}
