#include "zd_stop_shoot_game.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_danmak.h"
#include "zd_emitter_loop_game.h"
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

template <class T>
T* Titled(ZD_PROJECT& project, const char* title)
{
    for (ZD_MNG* m : project.Resources)
        if (m && m->Title == title)
            if (T* t = dynamic_cast<T*>(m)) return t;
    return nullptr;
}

}  // namespace

bool WriteStopShootGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = Titled<ZD_OBJECT>(project, "Manta");
    ZD_OBJECT* bullet = Titled<ZD_OBJECT>(project, "Small bullet");
    ZD_DANMAK* pattern = Titled<ZD_DANMAK>(project, "Ring");
    if (!manta || manta->SctGuids.Count == 0 || !bullet || !pattern) return false;
    // Far longer than any run: no emitter ends by itself, only the stops take them away.
    pattern->LifeFrame = 1 << 30;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0)
            for (ZD_STAGE_PLACE* place : stage->PlaceList)
                if (place->ObjectGuid.Guid == mantaGuid && (!first || place->Time < first->Time)) first = place;
    if (!first) return false;
    first->Time = static_cast<int32_t>(STOP_SHOOT_FIRST_FRAME - STOP_SHOOT_STAGE_FRAME);

    // The manta's sheet 0, written with the record tree's own keys. The placed manta (its
    // placement's parameter A is 1) branches, makes a child and goes into a loop with no wait: a pattern
    // started for the small bullet and a stop of the owner's shooting, over and over, the loop
    // end jumping straight back. Its children branch nowhere: each makes another child of the
    // manta's definition and starts a pattern, then goes back through empty cells to its entry
    // in the same frame, so the objects and the emitters stand at their ceilings and every stop
    // finds the emitter list full.
    first->ParamA = 1;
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
    if (columns < 2 || rows < 6) return false;
    constexpr size_t CELL = 96, PARAMS = 32;
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows) * CELL, 0);
    // The parameters of the command written into the cell of the column and row.
    auto command = [&](int32_t column, int32_t row, int32_t group, int32_t index) {
        const size_t at = (static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)) * CELL;
        Put32(cells, at + 0, group);
        Put32(cells, at + 4, index);
        return at + PARAMS;
    };
    auto danmaku = [&](int32_t column, int32_t row) {
        const size_t p = command(column, row, 5, 1);
        Put32(cells, p + 4 * 0, pattern->Guid);
        Put32(cells, p + 4 * 2, bullet->Guid);
        Put32(cells, p + 4 * 8, 1);  // fire everywhere
    };
    command(0, 0, 1, 0);  // the entry cell of thread 0
    // If placement parameter A = 1, on to the next column.
    const size_t branch = command(0, 1, 3, 4);
    Put32(cells, branch + 4 * 2, 1);
    Put32(cells, command(0, 2, 5, 3) + 4 * 1, mantaGuid);  // the child command
    danmaku(0, 3);
    // The placed manta makes the first child, then loops: register 0 counts far past any run,
    // its body from the next row.
    Put32(cells, command(1, 1, 5, 3) + 4 * 1, mantaGuid);
    Put32(cells, command(1, 2, 3, 2) + 4 * 1, INT32_MAX);
    danmaku(1, 3);
    command(1, 4, 5, 2);  // stop shoot
    command(1, 5, 3, 3);  // loop end of register 0
    ZD_BIN* sheet = script->GetChildAt("SHEET", 0);
    if (sheet->IsEmptyNode()) return false;
    sheet->WriteInt("LOGICNUM", columns * rows);
    sheet->WriteInt("NOTHING", 0);
    sheet->WriteArray("LOGICARRAY", cells.data(), static_cast<int32_t>(cells.size()));
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);  // lives enough to outlast any run

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string StopShootInput()
{
    // The same way into the first stage as the emitter loop's.
    return EmitterLoopInput();
}
