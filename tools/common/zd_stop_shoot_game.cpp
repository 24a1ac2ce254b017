#include "zd_stop_shoot_game.h"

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

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it a child
    // of the manta's own definition, the pattern started for the small bullet, the stop of the
    // owner's shooting and the pattern again, all with no wait, and empty cells down to the
    // bottom, from where the thread goes back to its entry in the same frame. Once the objects
    // are at their ceiling each holds the emitter of its last start, so a stop finds the list
    // full and takes one emitter out of it, and the start after it puts one back.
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
    if (columns < 1 || rows < 5) return false;
    constexpr size_t CELL = 96, PARAMS = 32;
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows) * CELL, 0);
    const size_t row = static_cast<size_t>(columns) * CELL;
    auto command = [&](int32_t r, int32_t group, int32_t index) {
        Put32(cells, static_cast<size_t>(r) * row + 0, group);
        Put32(cells, static_cast<size_t>(r) * row + 4, index);
        return static_cast<size_t>(r) * row + PARAMS;
    };
    command(0, 1, 0);  // the entry cell of thread 0
    Put32(cells, command(1, 5, 3) + 4 * 1, mantaGuid);  // the child command
    for (int32_t r : {2, 4}) {
        const size_t p = command(r, 5, 1);  // the bullet-pattern command
        Put32(cells, p + 4 * 0, pattern->Guid);
        Put32(cells, p + 4 * 2, bullet->Guid);
        Put32(cells, p + 4 * 8, 1);  // fire everywhere
    }
    command(3, 5, 2);  // stop shoot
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
