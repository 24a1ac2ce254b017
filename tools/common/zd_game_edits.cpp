/*
 * Helpers for changing a game at two levels: the project's objects before they are written, and
 * the record tree after. For a script, EntryOnlySheet writes the project and finds the record, the
 * caller fills in cells, and WriteSheetCells stores them back in the same tree. Edits to the
 * project must therefore come before the tree is written, or they do not reach it.
 */
#include "zd_game_edits.h"

#include <fstream>

#include "zd_bin.h"
#include "zd_project_writer.h"
#include "zd_stage.h"

ZD_STAGE* FindFirstStage(ZD_PROJECT& project)
{
    ZD_STAGE* first = nullptr;
    // Searching with rfind from position 0 can match only at the start of the title, so this is a
    // prefix test. A null resource stays null through the cast and is skipped.
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0) first = stage;
    return first;
}

ZD_STAGE_PLACE* EarliestFirstStagePlace(ZD_PROJECT& project, int32_t objectGuid)
{
    // The strict comparison below keeps the placement met first when two share the earliest time.
    ZD_STAGE_PLACE* first = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m); stage && stage->Title.rfind("Stage 1", 0) == 0)
            for (ZD_STAGE_PLACE* place : stage->PlaceList)
                if (place->ObjectGuid.Guid == objectGuid && (!first || place->Time < first->Time)) first = place;
    return first;
}

ZD_BIN* FindRecordByGuid(ZD_BIN& root, int kind, int32_t guid)
{
    // Records are numbered from 0 under their kind: kind 9 has its count in MNGNUM_09 and its
    // fourth record in MNG_09_0003.
    const int32_t records = root.GetInt(ZD_KEY("MNGNUM_%02d", kind), 0);
    for (int32_t i = 0; i < records; i++) {
        ZD_BIN* node = root.GetChild(ZD_KEY("MNG_%02d_%04d", kind, i));
        if (node->GetInt("GUID", 0) == guid) return node;
    }
    return nullptr;
}

std::vector<uint8_t> ZD_SCRIPT_RECORD::EmptyCells() const
{
    return std::vector<uint8_t>(static_cast<size_t>(Columns) * static_cast<size_t>(Rows) * CELL_RECORD_BYTES, 0);
}

bool FindScriptRecord(ZD_BIN& root, int32_t guid, int32_t minRows, ZD_SCRIPT_RECORD* pOut)
{
    constexpr int SCRIPTS = 9;
    ZD_BIN* node = FindRecordByGuid(root, SCRIPTS, guid);
    if (!node) return false;
    const int32_t columns = node->GetInt("SIZEX", 0), rows = node->GetInt("SIZEY", 0);
    // A missing size reads as 0, so a record without columns is refused here; pOut is written only
    // on success.
    if (columns < 1 || rows < minRows) return false;
    *pOut = ZD_SCRIPT_RECORD{node, columns, rows};
    return true;
}

bool EntryOnlySheet(const ZD_PROJECT& project, int32_t guid, int32_t minRows, ZD_BIN* root, ZD_SCRIPT_RECORD* pScript,
                    std::vector<uint8_t>* pCells)
{
    WriteProject(project, root);
    // The script record points into root, so root must outlive it.
    if (!FindScriptRecord(*root, guid, minRows, pScript)) return false;
    *pCells = pScript->EmptyCells();
    PutCellRecord(*pCells, 0, CELL_RECORD{.Group = 1});
    return true;
}

bool WriteSheetCells(const ZD_SCRIPT_RECORD& script, const std::vector<uint8_t>& cells)
{
    ZD_BIN* sheet = script.pNode->GetChildAt("SHEET", 0);
    if (sheet->IsEmptyNode()) return false;
    // The count comes from the sheet's size and the array's length from the cells, so the two must
    // agree: 10 columns by 3 rows need 30 records, 2880 bytes. PutCellRecord past the last cell
    // would grow the array beyond the count.
    sheet->WriteInt("LOGICNUM", script.Columns * script.Rows);
    sheet->WriteInt("NOTHING", 0);
    sheet->WriteArray("LOGICARRAY", cells.data(), static_cast<int32_t>(cells.size()));
    return true;
}

bool WriteInputFile(const std::string& dir, const std::string& text)
{
    std::ofstream input(dir + "/input.txt");
    input << text;
    // Closing before the test flushes the text, so a late write error shows in the stream's state.
    input.close();
    return static_cast<bool>(input);
}

void GiveLivesForAnyRun(ZD_BIN& root)
{
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);
}

std::string FirstStageInput()
{
    std::string text;
    auto hold = [&](const char* word, int frames) {
        for (int i = 0; i < frames; i++) (text += word) += "\n";
    };
    // Counted from 0, the presses begin at frames 27, 160 and 240. Changing a length moves the
    // start of the stage, and EMITTER_LOOP_STAGE_FRAME has to follow.
    hold("0", 27), hold("1", 3), hold("0", 130), hold("1", 3), hold("0", 77), hold("1", 3);
    return text;
}
