// Edits that the games built to hurt make to the sample project, and to the record tree written
// from it, before they save it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zd_cell_records.h"
#include "zd_project.h"
#include "zd_stage.h"

class ZD_BIN;

// The resource titled `title` that is a T; nullptr when there is none.
template <class T>
T* FindTitled(ZD_PROJECT& project, const char* title)
{
    for (ZD_MNG* m : project.Resources)
        if (m && m->Title == title)
            if (T* t = dynamic_cast<T*>(m)) return t;
    return nullptr;
}

// The sample game's first stage (the stage titled "Stage 1..."); nullptr when there is none.
ZD_STAGE* FindFirstStage(ZD_PROJECT& project);

// The earliest placement of the object `objectGuid` in the first stage; nullptr when it is not placed.
ZD_STAGE_PLACE* EarliestFirstStagePlace(ZD_PROJECT& project, int32_t objectGuid);

// The record of kind `kind` (its MNG_kk_nnnn node) whose GUID is `guid`; nullptr when none has it.
ZD_BIN* FindRecordByGuid(ZD_BIN& root, int kind, int32_t guid);

// The script with GUID `guid` in the written tree: its record, columns and rows; false when it is
// missing or has fewer than `minRows` rows.
struct ZD_SCRIPT_RECORD {
    ZD_BIN* pNode = nullptr;
    int32_t Columns = 0, Rows = 0;
    // The empty cells of the whole sheet, ready for PutCellRecord.
    std::vector<uint8_t> EmptyCells() const;
};
bool FindScriptRecord(ZD_BIN& root, int32_t guid, int32_t minRows, ZD_SCRIPT_RECORD* pOut);

// The project written into `root`, the script with GUID `guid` found in it (at least `minRows`
// rows), and its sheet's cells empty but for the entry cell of thread 0 in the first: the start of
// a script rewritten by hand. False where the script is missing or short.
bool EntryOnlySheet(const ZD_PROJECT& project, int32_t guid, int32_t minRows, ZD_BIN* root, ZD_SCRIPT_RECORD* pScript,
                    std::vector<uint8_t>* pCells);

// Replaces the cells of the script's sheet 0 with `cells` (Columns * Rows records); false when it
// has no sheet 0.
bool WriteSheetCells(const ZD_SCRIPT_RECORD& script, const std::vector<uint8_t>& cells);

// Writes dir/input.txt; false when it could not.
bool WriteInputFile(const std::string& dir, const std::string& text);

// Gives the player lives enough to outlast any run.
void GiveLivesForAnyRun(ZD_BIN& root);

// Player 0's words into the first stage, one a line as the headless runner reads them: button 0
// through the title, the ship select and the opening, 243 frames in all.
std::string FirstStageInput();
