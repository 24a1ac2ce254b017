#include "zd_script.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zd_bytes.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_debug.h"

namespace {

constexpr int32_t CELL_MAX = ZD_SCRIPT_SHEET::GRID_MAX * ZD_SCRIPT_SHEET::GRID_MAX;

inline int32_t GridSize(int32_t stored)
{
    return std::clamp<int32_t>(stored, 0, ZD_SCRIPT_SHEET::GRID_MAX);
}

ZD_KEY ParamKey(int32_t i)
{
    return ZD_KEY("PARAM%03d", i);
}

}  // namespace

// ---- cell ----

bool ZD_SCRIPT_LOGIC::Is(ZD_COMMAND command) const
{
    const ZD_COMMAND_INFO& c = CommandInfo(command);
    return Group == c.Group && Index == c.Slot;
}

// A command's id is its slot, so the interpreter's own cells are told apart without a lookup.
bool ZD_SCRIPT_LOGIC::IsEmpty() const
{
    return CommandTableIndex(Group, Index) == CMD_EMPTY;
}

bool ZD_SCRIPT_LOGIC::IsEntry() const
{
    return CommandTableIndex(Group, Index) == CMD_ENTRY;
}

bool ZD_SCRIPT_LOGIC::IsJumpLabel() const
{
    return CommandTableIndex(Group, Index) == CMD_JUMP_LABEL;
}

void ZD_SCRIPT_LOGIC::Read(ZD_BIN* node)
{
    Group = node->GetInt("GROUP", 0);
    Index = node->GetInt("INDEX", 0);
    OutDir = node->GetInt("OUTDIR", 0);
    Wait = node->GetInt("WAIT", 0);
    Frame = node->GetInt("FRAME", 0);
    for (int32_t i = 0; i < PARAMS; i++) Param[i] = node->GetInt(ParamKey(i), 0);
    std::fill(std::begin(pResources), std::end(pResources), nullptr);
}

void ZD_SCRIPT_LOGIC::LoadPacked(const uint8_t* record)
{
    Group = static_cast<int32_t>(ReadLe32(record + 0));
    Index = static_cast<int32_t>(ReadLe32(record + 4));
    OutDir = static_cast<int32_t>(ReadLe32(record + 8));
    Wait = static_cast<int32_t>(ReadLe32(record + 12));
    Frame = static_cast<int32_t>(ReadLe32(record + 16));
    for (int32_t i = 0; i < PARAMS; i++) Param[i] = static_cast<int32_t>(ReadLe32(record + 32 + 4 * i));
    std::fill(std::begin(pResources), std::end(pResources), nullptr);
}

void ZD_SCRIPT_LOGIC::StorePacked(uint8_t* record) const
{
    WriteLe32(record + 0, static_cast<uint32_t>(Group));
    WriteLe32(record + 4, static_cast<uint32_t>(Index));
    WriteLe32(record + 8, static_cast<uint32_t>(OutDir));
    WriteLe32(record + 12, static_cast<uint32_t>(Wait));
    WriteLe32(record + 16, static_cast<uint32_t>(Frame));
    std::memset(record + 20, 0, 12);
    for (int32_t i = 0; i < PARAMS; i++) WriteLe32(record + 32 + 4 * i, static_cast<uint32_t>(Param[i]));
}

void ZD_SCRIPT_LOGIC::Assign(const ZD_SCRIPT_LOGIC& cell)
{
    *this = cell;
}

void ZD_SCRIPT_LOGIC::SetCommand(int32_t group, int32_t index)
{
    *this = ZD_SCRIPT_LOGIC{};
    Group = group;
    Index = index;
    if (const ZD_COMMAND_INFO* info = FindCommand(group, index)) {
        OutDir = info->OutDir;
        Wait = info->Wait;
        for (const ZD_COMMAND_DEFAULT& d : info->Defaults) Param[d.Param] = d.Value;
    } else if (group >= 0 && group < COMMAND_GROUPS) {
        const ZD_COMMAND_GROUP& g = CommandGroups[group];
        Wait = g.Wait;
        for (const ZD_COMMAND_DEFAULT& d : g.Defaults) Param[d.Param] = d.Value;
    }
}

void ZD_SCRIPT_LOGIC::SetCommand(ZD_COMMAND command)
{
    const ZD_COMMAND_INFO& info = CommandInfo(command);
    SetCommand(info.Group, info.Slot);
}

void ZD_SCRIPT_LOGIC::ResolveResources(ZD_PROJECT* project)
{
    std::fill(std::begin(pResources), std::end(pResources), nullptr);
    const ZD_COMMAND_INFO* info = FindCommand(Group, Index);
    if (!info) return;
    // Any kind is taken as found; the readers ask for the kind they need.
    for (const ZD_COMMAND_GUID& g : info->Guids) {
        ZD_GUID ref{Param[g.Param], nullptr};
        ref.Resolve(project);
        pResources[g.Param + 1] = ref.pResource;
    }
}

// ---- sheet ----

ZD_SCRIPT_SHEET::~ZD_SCRIPT_SHEET()
{
    Clear();
}

void ZD_SCRIPT_SHEET::Clear()
{
    Name.clear();
    const ZD_SCRIPT_LOGIC* block = Block.get();
    for (ZD_SCRIPT_LOGIC* cell : Cells)
        if (cell != &Blank && !(cell >= block && cell < block + BlockSize)) delete cell;
    Cells.Count = 0;
    BlankCells = 0;
    Blank = ZD_SCRIPT_LOGIC{};
    Block.reset();
    BlockSize = 0;
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT_SHEET::NewBlock(int32_t count)
{
    Block = count > 0 ? std::make_unique<ZD_SCRIPT_LOGIC[]>(static_cast<size_t>(count)) : nullptr;
    BlockSize = count > 0 ? count : 0;
    return Block.get();
}

void ZD_SCRIPT_SHEET::AddEmptyCells(int32_t count)
{
    // Shared cells before these become cells of their own, so the row order holds.
    int32_t blank = BlankCells;
    BlankCells = 0;
    for (int32_t i = 0; i < blank; i++) {
        ZD_SCRIPT_LOGIC* cell = new ZD_SCRIPT_LOGIC;
        cell->Sheet = Blank.Sheet;
        Cells.Add(cell);
    }
    for (int32_t i = 0; i < count; i++) Cells.Add(new ZD_SCRIPT_LOGIC);
}

void ZD_SCRIPT_SHEET::AddBlankCells(int32_t count)
{
    if (count > 0) BlankCells += count;
}

namespace {

// Two cells that no reader can tell apart.
bool SameCell(const ZD_SCRIPT_LOGIC& a, const ZD_SCRIPT_LOGIC& b)
{
    return a.Group == b.Group && a.Index == b.Index && a.OutDir == b.OutDir && a.Wait == b.Wait && a.Frame == b.Frame &&
           a.Sheet == b.Sheet && std::equal(std::begin(a.Param), std::end(a.Param), std::begin(b.Param)) &&
           std::equal(std::begin(a.pResources), std::end(a.pResources), std::begin(b.pResources));
}

}  // namespace

bool ZD_SCRIPT_SHEET::BlankIsFresh() const
{
    ZD_SCRIPT_LOGIC fresh;
    fresh.Sheet = Blank.Sheet;
    return SameCell(Blank, fresh);
}

namespace {

// A sheet stored as "NOTHING" and the records a short "LOGICARRAY" lacks are shared empty cells.
// The older form's missing "LOGIC" children before a stored one need cells of their own; those
// come out of a budget, so that a few bytes of a damaged sheet cannot ask for a whole grid of
// cells again and again, and once it is spent the sheet ends with its last cell that has one.
// That form is never written, so no file the construction tool stores comes near the budget.
void ReadSheet(ZD_SCRIPT_SHEET& sheet, ZD_BIN* node, int64_t& unbacked)
{
    sheet.Clear();
    sheet.Name = node->GetString("NAME");
    // No grid holds more than 256 by 256 cells, whatever count a damaged sheet states.
    int32_t count = BoundedCount(node->GetInt("LOGICNUM", 0), CELL_MAX);
    int32_t nothing = node->GetInt("NOTHING", 0);
    if (nothing != 0) {
        sheet.AddBlankCells(count);
        return;
    }
    int32_t size = 0;
    if (const uint8_t* packed = static_cast<const uint8_t*>(node->GetArray("LOGICARRAY", &size))) {
        // Records the array is too short for stay empty cells. The stored ones are cells of
        // the sheet's own, which the tools may write; they come in one allocation.
        int32_t stored = std::min(size / ZD_SCRIPT_LOGIC::PACKED_SIZE, count);
        ZD_SCRIPT_LOGIC* cells = sheet.NewBlock(stored);
        sheet.Cells.Reserve(stored);
        for (int32_t j = 0; j < stored; j++) {
            cells[j].LoadPacked(packed + static_cast<size_t>(j) * ZD_SCRIPT_LOGIC::PACKED_SIZE);
            sheet.Cells.Add(cells + j);
        }
        sheet.AddBlankCells(count - stored);
        return;
    }
    ZD_CHILDINDEX children(node);
    // Missing children after the last stored one are shared empty cells.
    int32_t last = -1;
    for (int32_t j = 0; j < count; j++)
        if (!children.GetAt("LOGIC", j)->IsEmptyNode()) last = j;
    for (int32_t j = 0; j <= last; j++) {
        ZD_BIN* child = children.GetAt("LOGIC", j);
        if (child->IsEmptyNode()) {
            if (unbacked <= 0) return;
            unbacked--;
        }
        ZD_SCRIPT_LOGIC* cell = new ZD_SCRIPT_LOGIC;
        cell->Read(child);
        sheet.Cells.Add(cell);
    }
    sheet.AddBlankCells(count - (last + 1));
}

}  // namespace

void ZD_SCRIPT_SHEET::Read(ZD_BIN* node)
{
    // A sheet read alone may make one whole grid of empty cells.
    int64_t unbacked = CELL_MAX;
    ReadSheet(*this, node, unbacked);
}

void ZD_SCRIPT_SHEET::Write(ZD_BIN* node) const
{
    node->WriteString("NAME", Name);
    node->WriteInt("LOGICNUM", CellCount());
    // Shared empty cells have group 0.
    bool used = std::any_of(Cells.begin(), Cells.end(), [](const ZD_SCRIPT_LOGIC* c) { return c->Group != 0; });
    if (!used) {
        node->WriteInt("NOTHING", 1);
        return;
    }
    node->WriteInt("NOTHING", 0);
    std::vector<uint8_t> packed(static_cast<size_t>(CellCount()) * ZD_SCRIPT_LOGIC::PACKED_SIZE);
    for (int32_t j = 0; j < CellCount(); j++)
        CellAt(j)->StorePacked(packed.data() + static_cast<size_t>(j) * ZD_SCRIPT_LOGIC::PACKED_SIZE);
    node->WriteArray("LOGICARRAY", packed.data(), static_cast<int32_t>(packed.size()));
}

void ZD_SCRIPT_SHEET::CopyResized(const ZD_SCRIPT_SHEET* source, int32_t sourceColumns, int32_t sourceRows,
                                  int32_t columns, int32_t rows)
{
    // Copying a sheet onto itself would clear the source before reading it.
    if (!source || source == this) return;
    Clear();
    Name = source->Name;
    Number = source->Number;
    columns = GridSize(columns);
    rows = GridSize(rows);
    int32_t copyRows = std::min({sourceRows, rows, int32_t(GRID_MAX)});
    int32_t copyColumns = std::min({sourceColumns, columns, int32_t(GRID_MAX)});
    // Cell by cell what the copy holds: the source cell, or a new empty one for padding and for
    // what a short source lacks; null where that equals the shared cell. The source's shared cell
    // stands for every copied cell equal to it.
    Blank = source->Blank;
    const ZD_SCRIPT_LOGIC padding;
    const bool paddingIsBlank = SameCell(padding, Blank);
    const int32_t total = columns * rows;
    // A source of shared cells only, the common case of game start, gives shared cells only.
    const bool allCopied = copyRows >= rows && copyColumns >= columns &&
                           (total == 0 || source->BlankCells >= int64_t(rows - 1) * sourceColumns + columns);
    if (source->Cells.Count == 0 && (paddingIsBlank || allCopied)) {
        AddBlankCells(total);
        return;
    }
    std::vector<const ZD_SCRIPT_LOGIC*> from(static_cast<size_t>(total), nullptr);
    int32_t own = 0, last = -1;
    for (int32_t i = 0; i < total; i++) {
        const int32_t r = i / columns, c = i % columns;
        const ZD_SCRIPT_LOGIC* cell = r < copyRows && c < copyColumns ? source->CellAt(int64_t(r) * sourceColumns + c) : nullptr;
        if (cell == &source->Blank || (cell && SameCell(*cell, Blank))) continue;
        if (!cell && paddingIsBlank) continue;
        from[static_cast<size_t>(i)] = cell ? cell : &padding;
        own++;
        last = i;
    }
    ZD_SCRIPT_LOGIC* cells = NewBlock(own);
    Cells.Reserve(last + 1);
    for (int32_t i = 0; i <= last; i++) {
        const ZD_SCRIPT_LOGIC* cell = from[static_cast<size_t>(i)];
        if (!cell) {
            Cells.Add(&Blank);
            continue;
        }
        cells->Assign(*cell);
        Cells.Add(cells++);
    }
    AddBlankCells(total - (last + 1));
}

// ---- script ----

ZD_SCRIPT::ZD_SCRIPT() : ZD_MNG(KIND) {}

ZD_SCRIPT::~ZD_SCRIPT()
{
    Clear();
}

void ZD_SCRIPT::ApplyCreationDefaults(ZD_PROJECT*)
{
    for (int32_t i = 0; i < ENTRY_MAX; i++) AddSheet();
    if (ZD_SCRIPT_LOGIC* cell = GetCell(0, 1, 0)) cell->SetCommand(1, 0);
}

void ZD_SCRIPT::Clear()
{
    for (ZD_SCRIPT_SHEET* sheet : Sheets) delete sheet;
    Sheets.Count = 0;
    Inheritance.Guid = 0;
    // The entry table and the jump labels' index point into the cells just freed.
    for (ENTRY& e : Entries) e = ENTRY{};
    JumpIndexes.clear();
}

void ZD_SCRIPT::AddSheet()
{
    ZD_SCRIPT_SHEET* sheet = new ZD_SCRIPT_SHEET;
    sheet->AddEmptyCells(GridSize(SizeX) * GridSize(SizeY));
    Sheets.Add(sheet);
    JumpIndexes.clear();
}

void ZD_SCRIPT::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    // Grids are at most 256 by 256 cells; a negative size is an empty grid.
    SizeX = GridSize(node->GetInt("SIZEX", 0));
    SizeY = GridSize(node->GetInt("SIZEY", 0));
    Inheritance = ZD_GUID{node->GetInt("INHERITANCE", 0), nullptr};
    int32_t count = BoundedCount(node->GetInt("SHEETNUM", 0), ImageLimit(node));
    ZD_CHILDINDEX children(node);
    // Cells of their own for the older form's missing children: each stored sheet may make one
    // grid of them, and sixteen are allowed for however few are stored.
    int32_t stored = 0;
    for (int32_t i = 0; i < count; i++) stored += !children.GetAt("SHEET", i)->IsEmptyNode();
    int64_t grid = int64_t(SizeX) * SizeY;
    int64_t unbacked = grid * std::max<int32_t>(stored, ENTRY_MAX);
    Sheets.Reserve(std::max<int32_t>(count, ENTRY_MAX));
    for (int32_t i = 0; i < count; i++) {
        ZD_SCRIPT_SHEET* sheet = new ZD_SCRIPT_SHEET;
        ReadSheet(*sheet, children.GetAt("SHEET", i), unbacked);
        Sheets.Add(sheet);
    }
    // Padding sheets hold a whole grid of shared empty cells each, so a few stored sizes cannot
    // ask for sixteen huge grids of memory.
    while (Sheets.Count < ENTRY_MAX) {
        ZD_SCRIPT_SHEET* sheet = new ZD_SCRIPT_SHEET;
        sheet->AddBlankCells(static_cast<int32_t>(grid));
        Sheets.Add(sheet);
    }
}

void ZD_SCRIPT::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("SIZEX", SizeX);
    node->WriteInt("SIZEY", SizeY);
    node->WriteInt("INHERITANCE", Inheritance.Guid);
    node->WriteInt("SHEETNUM", Sheets.Count);
    for (int32_t i = 0; i < Sheets.Count; i++) Sheets[i]->Write(node->CreateChildAt("SHEET", i));
}

void ZD_SCRIPT::Resolve()
{
    Inheritance.Resolve(pProject);
    for (int32_t s = 0; s < Sheets.Count; s++) {
        ZD_SCRIPT_SHEET* sheet = Sheets[s];
        sheet->Number = s;
        for (ZD_SCRIPT_LOGIC* cell : sheet->Cells) {
            cell->Sheet = s;
            cell->ResolveResources(pProject);
        }
        sheet->Blank.Sheet = s;
    }
    JumpIndexes.clear();
    FindEntries();
    if constexpr (CHECKED_BUILD) {
        const std::string drift = EntriesDrift();
        if (!drift.empty()) CacheDrifted("a script's resolve", drift.c_str());
    }
}

void ZD_SCRIPT::FindEntries()
{
    // One walk for all the entries, the first of each number in the order FindLabel walks: a walk a
    // number cost sixteen walks of every sheet at every start.
    for (ENTRY& e : Entries) e = ENTRY{};
    int32_t left = ENTRY_MAX;
    for (const ZD_SCRIPT_SHEET* s : Sheets) {
        const int32_t count = s->Cells.Count;  // shared empty cells are never entries
        for (int32_t r = 0; r < SizeY && left > 0; r++) {
            const int64_t rowStart = int64_t(r) * SizeX;
            if (rowStart >= count) break;
            for (int32_t c = 0; c < SizeX && rowStart + c < count; c++) {
                ZD_SCRIPT_LOGIC* cell = s->Cells[static_cast<int32_t>(rowStart + c)];
                if (!cell->IsEntry()) continue;
                const int32_t n = cell->Param[0];
                if (n < 0 || n >= ENTRY_MAX || Entries[n].pLogic) continue;
                Entries[n] = ENTRY{cell, c, r};
                left--;
            }
        }
        if (left == 0) break;
    }
}

std::string ZD_SCRIPT::EntriesDrift() const
{
    for (int32_t n = 0; n < ENTRY_MAX; n++) {
        int32_t column = 0, row = 0;
        const ZD_SCRIPT_LOGIC* plain = FindLabel(n, column, row);
        const ENTRY& e = Entries[n];
        if (e.pLogic != plain || (plain && (e.Column != column || e.Row != row)))
            return "entry " + std::to_string(n) + " of script " + std::to_string(Guid) + " is at (" + std::to_string(e.Column) + ", " +
                   std::to_string(e.Row) + ") where the walk finds " +
                   (plain ? "(" + std::to_string(column) + ", " + std::to_string(row) + ")" : std::string("none"));
    }
    return {};
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT::FindLabel(int32_t n, int32_t& column, int32_t& row) const
{
    for (const ZD_SCRIPT_SHEET* s : Sheets) {
        int32_t count = s->Cells.Count;  // shared empty cells are never entries
        for (int32_t r = 0; r < SizeY; r++) {
            int64_t rowStart = int64_t(r) * SizeX;
            if (rowStart >= count) break;
            for (int32_t c = 0; c < SizeX && rowStart + c < count; c++) {
                ZD_SCRIPT_LOGIC* cell = s->Cells[static_cast<int32_t>(rowStart + c)];
                if (cell->IsEntry() && cell->Param[0] == n) {
                    column = c;
                    row = r;
                    return cell;
                }
            }
        }
    }
    return nullptr;
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT::GetEntry(int32_t n, int32_t& column, int32_t& row) const
{
    if (!HasEntry(n)) return nullptr;
    column = Entries[n].Column;
    row = Entries[n].Row;
    return Entries[n].pLogic;
}

const ZD_SCRIPT::JUMP_INDEX& ZD_SCRIPT::JumpIndexOf(int32_t sheet) const
{
    if (JumpIndexes.size() < static_cast<size_t>(Sheets.Count)) JumpIndexes.resize(static_cast<size_t>(Sheets.Count));
    JUMP_INDEX& index = JumpIndexes[static_cast<size_t>(sheet)];
    const ZD_SCRIPT_SHEET* s = Sheets[sheet];
    if (index.Cells == s->Cells.pItems && index.CellCount == s->Cells.Count && index.SizeX == SizeX && index.SizeY == SizeY)
        return index;
    index.Labels.clear();
    for (int32_t r = 1; r < SizeY; r++)
        for (int32_t c = 1; c < SizeX; c++) {
            int64_t at = int64_t(r) * SizeX + c;
            if (at >= s->Cells.Count) break;
            const ZD_SCRIPT_LOGIC* cell = s->Cells[static_cast<int32_t>(at)];
            if (cell->IsJumpLabel()) index.Labels.emplace_back(cell->Param[0], static_cast<int32_t>(at));
        }
    // Gathered in row order, so a stable sort keeps the first of a key first.
    std::stable_sort(index.Labels.begin(), index.Labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    index.Cells = s->Cells.pItems;
    index.CellCount = s->Cells.Count;
    index.SizeX = SizeX;
    index.SizeY = SizeY;
    return index;
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT::FindJumpTargetIndexed(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const
{
    if (sheet < 0 || sheet >= Sheets.Count || SizeX <= 1 || SizeY <= 1) return nullptr;
    const auto& labels = JumpIndexOf(sheet).Labels;
    JumpProbes += std::bit_width(labels.size()) + 1;
    auto it = std::lower_bound(labels.begin(), labels.end(), key, [](const auto& label, int32_t k) { return label.first < k; });
    if (it == labels.end() || it->first != key) return nullptr;
    column = it->second % SizeX;
    row = it->second / SizeX;
    return Sheets[sheet]->Cells[it->second];
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT::FindJumpTarget(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const
{
    if constexpr (CHECKED_BUILD) {
        const std::string drift = JumpTargetDrift(sheet, key);
        if (!drift.empty()) CacheDrifted("a jump-target lookup", drift.c_str());
    }
    return FindJumpTargetIndexed(sheet, key, column, row);
}

std::string ZD_SCRIPT::JumpTargetDrift(int32_t sheet, int32_t key) const
{
    int32_t column = -1, row = -1, plainColumn = -1, plainRow = -1;
    // The comparison's own lookup is not the game's: it leaves the count of probes as it was.
    const int64_t probes = JumpProbes;
    const ZD_SCRIPT_LOGIC* found = FindJumpTargetIndexed(sheet, key, column, row);
    JumpProbes = probes;
    const ZD_SCRIPT_LOGIC* plain = FindJumpTargetByWalk(sheet, key, plainColumn, plainRow);
    if (found == plain && column == plainColumn && row == plainRow) return {};
    auto at = [](const ZD_SCRIPT_LOGIC* cell, int32_t c, int32_t r) {
        return cell ? "(" + std::to_string(c) + ", " + std::to_string(r) + ")" : std::string("no label");
    };
    return "the jump labels' index of sheet " + std::to_string(sheet) + " finds key " + std::to_string(key) + " at " +
           at(found, column, row) + " where the walk finds " + at(plain, plainColumn, plainRow);
}

ZD_SCRIPT_LOGIC* ZD_SCRIPT::FindJumpTargetByWalk(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const
{
    if (sheet < 0 || sheet >= Sheets.Count || SizeX <= 1 || SizeY <= 1) return nullptr;
    const ZD_SCRIPT_SHEET* s = Sheets[sheet];
    for (int32_t r = 1; r < SizeY; r++)
        for (int32_t c = 1; c < SizeX; c++) {
            int64_t at = int64_t(r) * SizeX + c;
            if (at >= s->Cells.Count) return nullptr;  // shared empty cells are never labels
            ZD_SCRIPT_LOGIC* cell = s->Cells[static_cast<int32_t>(at)];
            if (cell->IsJumpLabel() && cell->Param[0] == key) {
                column = c;
                row = r;
                return cell;
            }
        }
    return nullptr;
}
