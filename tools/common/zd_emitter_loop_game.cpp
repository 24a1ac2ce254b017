#include "zd_emitter_loop_game.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_danmak.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

bool WriteEmitterLoopGame(const std::string& dir, bool inTitle)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    ZD_OBJECT* bullet = FindTitled<ZD_OBJECT>(project, "Small bullet");
    ZD_DANMAK* pattern = FindTitled<ZD_DANMAK>(project, "Ring");
    ZD_STAGE* title = FindTitled<ZD_STAGE>(project, "Title");
    if (!manta || manta->SctGuids.Count == 0 || !bullet || !pattern || !title) return false;
    // Far longer than any run: no emitter ends by itself.
    pattern->LifeFrame = 1 << 30;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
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
    ZD_SCRIPT_RECORD script;
    std::vector<uint8_t> cells;
    if (!EntryOnlySheet(project, scriptGuid, 3, &root, &script, &cells)) return false;
    const size_t row = static_cast<size_t>(script.Columns);
    CELL_RECORD child{.Group = 5, .Index = 3};  // the child command
    child.Param[1] = mantaGuid;
    PutCellRecord(cells, row, child);
    CELL_RECORD danmaku{.Group = 5, .Index = 1};  // the bullet-pattern command
    danmaku.Param[0] = pattern->Guid;
    danmaku.Param[2] = bullet->Guid;
    danmaku.Param[8] = 1;  // fire everywhere
    PutCellRecord(cells, 2 * row, danmaku);
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string EmitterLoopInput()
{
    return FirstStageInput();
}
