#include "zd_joint_fanout_game.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_loop_children_game.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

constexpr uint32_t ATTR_JOINTS = 1u << 4;

}  // namespace

bool WriteJointFanoutGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (m && m->Title == "Manta") manta = dynamic_cast<ZD_OBJECT*>(m);
    if (!manta || manta->SctGuids.Count == 0) return false;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0)
            for (ZD_STAGE_PLACE* place : stage->PlaceList)
                if (place->ObjectGuid.Guid == mantaGuid && (!first || place->Time < first->Time)) first = place;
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
        joint->PtnNo = manta->Param[0];
        manta->Born.Joints.Add(joint);
    }
    manta->Param[9] = 240 + 32;

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it a wait of
    // a frame, then a child of the manta's own definition, and empty cells down to the bottom,
    // from where the thread goes back to its entry. A child runs its script in the frame it is
    // made, so without the wait the first manta's children would fill the ceiling in one frame;
    // with it they double every other frame.
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_BIN* script = nullptr;
    const int32_t scripts = root.GetInt("MNGNUM_09", 0);
    for (int32_t i = 0; i < scripts && !script; i++) {
        ZD_BIN* node = root.GetChild(ZD_KEY("MNG_09_%04d", i));
        if (node->GetInt("GUID", 0) == scriptGuid) script = node;
    }
    if (!script) return false;
    const int32_t columns = script->GetInt("SIZEX", 0), rows = script->GetInt("SIZEY", 0);
    if (columns < 1 || rows < 2) return false;
    if (rows < 3) return false;
    constexpr size_t CELL = 96, WAIT = 12, FRAME = 16, PARAMS = 32;
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows) * CELL, 0);
    Put32(cells, 0, 1);  // the entry cell of thread 0
    const size_t wait = static_cast<size_t>(columns) * CELL;
    Put32(cells, wait + 0, 3);  // the wait command, counting FRAME down
    Put32(cells, wait + 4, 0);
    Put32(cells, wait + WAIT, 2);
    Put32(cells, wait + FRAME, 1);
    const size_t child = 2 * static_cast<size_t>(columns) * CELL;
    Put32(cells, child + 0, 5);  // the child command
    Put32(cells, child + 4, 3);
    Put32(cells, child + PARAMS + 4 * 1, mantaGuid);
    ZD_BIN* sheet = script->GetChildAt("SHEET", 0);
    if (sheet->IsEmptyNode()) return false;
    sheet->WriteInt("LOGICNUM", columns * rows);
    sheet->WriteInt("NOTHING", 0);
    sheet->WriteArray("LOGICARRAY", cells.data(), static_cast<int32_t>(cells.size()));
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);  // lives enough to outlast any run

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string JointFanoutInput()
{
    static_assert(JOINT_FANOUT_STAGE_FRAME == LOOP_CHILDREN_STAGE_FRAME);
    return LoopChildrenInput();
}
