#include "zd_sprite_field_game.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
#include "zd_sprite.h"
#include "zd_stage.h"

static_assert(SPRITE_FIELD_STAGE_FRAME == LOOP_CHILDREN_STAGE_FRAME, "both games are played in by the same input");

namespace {

// The play field's width, which every sprite lies inside; the field comes in on the row at y 240.
constexpr int FIELD_WIDTH = 384;
constexpr int32_t FIELD_ROW = 240;
constexpr long COUNT_MOST = 1000000;

}  // namespace

bool ParseSpriteField(const std::string& text, SPRITE_FIELD* pField)
{
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0) return false;
    std::string size = text.substr(x + 1);
    SPRITE_FIELD f;
    constexpr const char* LINEAR = "-linear";
    if (size.size() > 7 && size.compare(size.size() - 7, 7, LINEAR) == 0) {
        f.Linear = true;
        size.resize(size.size() - 7);
    }
    const std::string count = text.substr(0, x);
    if (count.find_first_not_of("0123456789") != std::string::npos || count.size() > 7) return false;
    f.Count = std::strtol(count.c_str(), nullptr, 10);
    if (f.Count < 1 || f.Count > COUNT_MOST) return false;
    if (size != "16" && size != "32") return false;
    f.Size = size == "16" ? 16 : 32;
    *pField = f;
    return true;
}

bool WriteSpriteFieldGame(const std::string& dir, const SPRITE_FIELD& field)
{
    if (field.Count < 1 || field.Count > COUNT_MOST || (field.Size != 16 && field.Size != 32)) return false;
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    if (!manta || manta->SctGuids.Count == 0 || manta->SprGuids.Count == 0) return false;
    ZD_SPRITE* sprite = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (m && m->Guid == manta->SprGuids[0].Guid) sprite = dynamic_cast<ZD_SPRITE*>(m);
    const int32_t own = manta->Param[ZD_OBJECT::PARAM_PATTERN];
    if (!sprite || own < 1 || own > sprite->PtnList.Count) return false;
    const ZD_SPRITE_PTN* model = sprite->PtnList[own - 1];
    const ZD_TEXTURE* bank = sprite->GetBank(model);
    if (!bank || bank->SizeX < float(field.Size) || bank->SizeY < float(field.Size)) return false;

    // A pattern of the field's size cut from the manta's own art, with no hit rectangles: the
    // field's objects touch nothing and nothing touches them.
    ZD_SPRITE_PTN* square = new ZD_SPRITE_PTN;
    square->Bank = model->Bank;
    square->RX = std::min(model->RX, bank->SizeX - float(field.Size));
    square->RY = std::min(model->RY, bank->SizeY - float(field.Size));
    square->RW = square->RH = float(field.Size);
    square->CX = square->CY = float(field.Size) / 2.0f;
    sprite->PtnList.Add(square);
    manta->Param[ZD_OBJECT::PARAM_PATTERN] = sprite->PtnList.Count;
    manta->Param[ZD_OBJECT::PARAM_APPEAR_X] = 0;
    // A placement by time comes in 32 pixels above its object's appear row.
    manta->Param[ZD_OBJECT::PARAM_APPEAR_Y] = FIELD_ROW + 32;
    manta->Attrib = 0;  // no attack, no defence, no shadow, no scroll: still and drawn once each
    manta->Born.Clear();
    const int32_t mantaGuid = manta->Guid, scriptGuid = manta->SctGuids[0].Guid;

    ZD_STAGE* stage = FindFirstStage(project);
    if (!stage) return false;
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, mantaGuid);
    if (!first) return false;
    first->Time = static_cast<int32_t>(SPRITE_FIELD_FIRST_FRAME - SPRITE_FIELD_STAGE_FRAME);
    // Centres from one sprite's width in from the field's left edge to as far from its right one.
    const int32_t span = FIELD_WIDTH - 2 * field.Size + 1;
    first->PosX = field.Size;
    for (long i = 1; i < field.Count; i++) {
        ZD_STAGE_PLACE* copy = new ZD_STAGE_PLACE(*first);
        copy->PosX = field.Size + static_cast<int32_t>(i * 37 % span);
        stage->PlaceList.Add(copy);
    }

    // The manta's sheet 0, written with the record tree's own keys: its entry, below it the draw
    // mode (the field's filter, alpha blending, clamped addresses), then a wait of a second, and
    // empty cells down to the bottom, from where the thread goes back to its entry.
    ZD_BIN root;
    ZD_SCRIPT_RECORD script;
    std::vector<uint8_t> cells;
    if (!EntryOnlySheet(project, scriptGuid, 3, &root, &script, &cells)) return false;
    const size_t row = static_cast<size_t>(script.Columns);
    CELL_RECORD mode{.Group = 6, .Index = 3};          // the draw mode command
    mode.Param[0] = 1;
    mode.Param[3] = field.Linear ? 1 : 0;
    mode.Param[4] = 1;
    PutCellRecord(cells, row, mode);
    PutCellRecord(cells, 2 * row, CELL_RECORD{.Group = 3, .Index = 0, .Wait = 2, .Frame = 60});  // the wait, counting Frame down
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);

    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string SpriteFieldInput()
{
    return LoopChildrenInput();
}
