#include "zd_joint_fanout_game.h"

#include <cstdint>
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

constexpr uint32_t ATTR_JOINTS = 1u << 4;

}  // namespace

bool WriteJointFanoutGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    if (!manta || manta->SctGuids.Count == 0) return false;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
    if (!first) return false;
    first->Time = static_cast<int32_t>(JOINT_FANOUT_FIRST_FRAME - JOINT_FANOUT_STAGE_FRAME);

    // Two joints that bend toward the ship, each drawn with the manta's own pattern; the manta
    // comes in at the middle of the field and stays there, so every one of them is drawn whole.
    manta->Attrib |= ATTR_JOINTS;
    manta->Born.Control = 0;
    manta->Born.DrawType = 0;
    for (int j = 0; j < JOINT_FANOUT_JOINTS; j++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->MinAngle = -60;
        joint->MaxAngle = 60;
        joint->MaxDelta = 300;
        joint->MinDis = 20;
        joint->MaxDis = 20;
        joint->PtnNo = manta->Param[ZD_OBJECT::PARAM_PATTERN];
        manta->Born.Joints.Add(joint);
    }
    manta->Param[ZD_OBJECT::PARAM_APPEAR_Y] = 240 + 32;

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it a wait of
    // a frame, then a child of the manta's own definition, and empty cells down to the bottom,
    // from where the thread goes back to its entry. A child runs its script in the frame it is
    // made, so without the wait the first manta's children would fill the ceiling in one frame;
    // with it they double every other frame.
    ZD_BIN root;
    ZD_SCRIPT_RECORD script;
    std::vector<uint8_t> cells;
    if (!EntryOnlySheet(project, scriptGuid, 3, &root, &script, &cells)) return false;
    const size_t row = static_cast<size_t>(script.Columns);
    PutCellRecord(cells, row, CELL_RECORD{.Group = 3, .Index = 0, .Wait = 2, .Frame = 1});  // the wait, counting Frame down
    CELL_RECORD child{.Group = 5, .Index = 3};  // the child command
    child.Param[1] = mantaGuid;
    PutCellRecord(cells, 2 * row, child);
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string JointFanoutInput()
{
    static_assert(JOINT_FANOUT_STAGE_FRAME == LOOP_CHILDREN_STAGE_FRAME);
    return LoopChildrenInput();
}
