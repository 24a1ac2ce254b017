#include "zd_loop_children_game.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

bool WriteLoopChildrenGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    if (!manta || manta->SctGuids.Count == 0) return false;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
    if (!first) return false;
    first->Time = static_cast<int32_t>(LOOP_CHILDREN_FIRST_FRAME - LOOP_CHILDREN_STAGE_FRAME);

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it a child
    // of the manta's own definition with no wait, and empty cells down to the bottom, from where
    // the thread goes back to its entry in the same frame.
    ZD_BIN root;
    ZD_SCRIPT_RECORD script;
    std::vector<uint8_t> cells;
    if (!EntryOnlySheet(project, scriptGuid, 2, &root, &script, &cells)) return false;
    CELL_RECORD child{.Group = 5, .Index = 3};  // the child command
    child.Param[1] = mantaGuid;
    PutCellRecord(cells, static_cast<size_t>(script.Columns), child);
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string LoopChildrenInput()
{
    return FirstStageInput();
}
