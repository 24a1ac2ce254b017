#include "zd_stop_shoot_game.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_danmak.h"
#include "zd_emitter_loop_game.h"
#include "zd_game_edits.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

bool WriteStopShootGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    ZD_OBJECT* bullet = FindTitled<ZD_OBJECT>(project, "Small bullet");
    ZD_DANMAK* pattern = FindTitled<ZD_DANMAK>(project, "Ring");
    if (!manta || manta->SctGuids.Count == 0 || !bullet || !pattern) return false;
    // Far longer than any run: no emitter ends by itself, only the stops take them away.
    pattern->LifeFrame = 1 << 30;
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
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
    ZD_SCRIPT_RECORD script;
    if (!FindScriptRecord(root, scriptGuid, 6, &script) || script.Columns < 2) return false;
    std::vector<uint8_t> cells = script.EmptyCells();
    // The command written into the cell of the column and row.
    auto command = [&](int32_t column, int32_t row, const CELL_RECORD& c) {
        PutCellRecord(cells, static_cast<size_t>(row) * static_cast<size_t>(script.Columns) + static_cast<size_t>(column), c);
    };
    auto child = [&](int32_t column, int32_t row) {
        CELL_RECORD c{.Group = 5, .Index = 3};
        c.Param[1] = mantaGuid;
        command(column, row, c);
    };
    auto danmaku = [&](int32_t column, int32_t row) {
        CELL_RECORD c{.Group = 5, .Index = 1};
        c.Param[0] = pattern->Guid;
        c.Param[2] = bullet->Guid;
        c.Param[8] = 1;  // fire everywhere
        command(column, row, c);
    };
    command(0, 0, CELL_RECORD{.Group = 1});  // the entry cell of thread 0
    // If placement parameter A = 1, on to the next column.
    CELL_RECORD branch{.Group = 3, .Index = 4};
    branch.Param[2] = 1;
    command(0, 1, branch);
    child(0, 2);
    danmaku(0, 3);
    // The placed manta makes the first child, then loops: register 0 counts far past any run,
    // its body from the next row.
    child(1, 1);
    CELL_RECORD loop{.Group = 3, .Index = 2};
    loop.Param[1] = INT32_MAX;
    command(1, 2, loop);
    danmaku(1, 3);
    command(1, 4, CELL_RECORD{.Group = 5, .Index = 2});  // stop shoot
    command(1, 5, CELL_RECORD{.Group = 3, .Index = 3});  // loop end of register 0
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string StopShootInput()
{
    // The same way into the first stage as the emitter loop's.
    return EmitterLoopInput();
}
