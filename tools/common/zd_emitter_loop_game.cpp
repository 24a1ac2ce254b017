#include "zd_emitter_loop_game.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_danmak.h"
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

bool WriteEmitterLoopGame(const std::string& dir, bool inTitle)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = Titled<ZD_OBJECT>(project, "Manta");
    ZD_OBJECT* bullet = Titled<ZD_OBJECT>(project, "Small bullet");
    ZD_DANMAK* pattern = Titled<ZD_DANMAK>(project, "Ring");
    ZD_STAGE* title = Titled<ZD_STAGE>(project, "Title");
    if (!manta || manta->SctGuids.Count == 0 || !bullet || !pattern || !title) return false;
    // Far longer than any run: no emitter ends by itself.
    pattern->LifeFrame = 1 << 30;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0)
            for (ZD_STAGE_PLACE* place : stage->PlaceList)
                if (place->ObjectGuid.Guid == mantaGuid && (!first || place->Time < first->Time)) first = place;
    if (!first) return false;
    first->Time = static_cast<int32_t>(EMITTER_LOOP_FIRST_FRAME - EMITTER_LOOP_STAGE_FRAME);
    if (inTitle) {
        auto* place = new ZD_STAGE_PLACE(*first);
        place->Time = static_cast<int32_t>(EMITTER_LOOP_TITLE_FRAME);
        // Before the title's first placement of a later frame, so the list stays in time order.
        int32_t at = 0;
        while (at < title->PlaceList.Count && title->PlaceList[at]->Time <= place->Time) at++;
        title->PlaceList.InsertAt(at, place);
    }

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it a child
    // of the manta's own definition, then the pattern started for the small bullet, both with no
    // wait, and empty cells down to the bottom, from where the thread goes back to its entry in
    // the same frame.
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
    if (columns < 1 || rows < 3) return false;
    constexpr size_t CELL = 96, PARAMS = 32;
    std::vector<uint8_t> cells(static_cast<size_t>(columns) * static_cast<size_t>(rows) * CELL, 0);
    Put32(cells, 0, 1);  // the entry cell of thread 0
    const size_t child = static_cast<size_t>(columns) * CELL;
    Put32(cells, child + 0, 5);  // the child command
    Put32(cells, child + 4, 3);
    Put32(cells, child + PARAMS + 4 * 1, mantaGuid);
    const size_t danmaku = 2 * child;
    Put32(cells, danmaku + 0, 5);  // the bullet-pattern command
    Put32(cells, danmaku + 4, 1);
    Put32(cells, danmaku + PARAMS + 4 * 0, pattern->Guid);
    Put32(cells, danmaku + PARAMS + 4 * 2, bullet->Guid);
    Put32(cells, danmaku + PARAMS + 4 * 8, 1);  // fire everywhere
    ZD_BIN* sheet = script->GetChildAt("SHEET", 0);
    if (sheet->IsEmptyNode()) return false;
    sheet->WriteInt("LOGICNUM", columns * rows);
    sheet->WriteInt("NOTHING", 0);
    sheet->WriteArray("LOGICARRAY", cells.data(), static_cast<int32_t>(cells.size()));
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);  // lives enough to outlast any run

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string EmitterLoopInput()
{
    std::string text;
    auto hold = [&](const char* word, int frames) {
        for (int i = 0; i < frames; i++) (text += word) += "\n";
    };
    // Title, ship select and opening with button 0; 243 frames in all.
    hold("0", 27), hold("1", 3), hold("0", 130), hold("1", 3), hold("0", 77), hold("1", 3);
    return text;
}
