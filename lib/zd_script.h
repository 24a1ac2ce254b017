// The script definition: sixteen or more sheets, each a grid of command cells.
#pragma once
#include "zd_command_table.h"
#include "zd_mng.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One script cell: a command (group, index), how a thread leaves it, its wait mode and its
// sixteen parameters.
class ZD_SCRIPT_LOGIC {
public:
    enum { PARAMS = 16, PACKED_SIZE = 96 };

    int32_t Group = 0;
    int32_t Index = 0;
    int32_t OutDir = 0;  // 0 down, 1 right, -1 stay
    int32_t Wait = 0;
    int32_t Frame = 0;
    int32_t Sheet = 0;  // the holding sheet's number, set by resolving; never stored
    int32_t Param[PARAMS] = {};
    // Resolved resources, slot for slot beside Param: a command naming a resource by GUID in
    // one parameter finds it in the slot that follows. The stored parameter keeps its integer.
    ZD_MNG* pResources[PARAMS] = {};

    bool Is(ZD_COMMAND command) const;
    bool IsEmpty() const;
    bool IsEntry() const;
    bool IsJumpLabel() const;

    // The resource resolved into a parameter slot; null for a slot outside 0 to 15 or unresolved.
    ZD_MNG* Resource(int32_t param) const
    {
        return param >= 0 && param < PARAMS ? pResources[param] : nullptr;
    }
    // As the kind the caller expects (decided by class), or null.
    template <class T>
    T* ResourceAs(int32_t param) const
    {
        return MngAs<T>(Resource(param));
    }

    // The older form: one child per cell.
    void Read(ZD_BIN* node);
    // One 96-byte record of "LOGICARRAY" (little-endian words).
    void LoadPacked(const uint8_t* record);
    void StorePacked(uint8_t* record) const;
    void Assign(const ZD_SCRIPT_LOGIC& cell);
    // A freshly placed command with its default parameters (from the command catalogue).
    void SetCommand(int32_t group, int32_t index);
    void SetCommand(ZD_COMMAND command);
    // Fills the resource slots of a command that names resources; every other slot is emptied.
    void ResolveResources(ZD_PROJECT* project);
};

class ZD_SCRIPT_SHEET {
public:
    // The largest grid a sheet may have, per side.
    enum { GRID_MAX = 256 };

    std::string Name;
    int32_t Number = 0;
    // The cells, row by row: Cells, then BlankCells empty ones that no stored data stands behind.
    // An entry of Cells is a cell of its own, or Blank where a resized copy holds a cell equal to
    // it. Blank is shared, so an empty grid costs nothing however large; the only write it ever
    // gets is the interpreter's OUTDIR 0 on an empty cell, which leaves it as it was. Reach cells
    // through CellAt; write only cells of a sheet's own.
    ZD_ALIST<ZD_SCRIPT_LOGIC*> Cells{0};  // no storage until cells arrive
    int32_t BlankCells = 0;
    mutable ZD_SCRIPT_LOGIC Blank;
    // Cells of its own made at once (by a read or a resized copy), one allocation for all.
    std::unique_ptr<ZD_SCRIPT_LOGIC[]> Block;
    int32_t BlockSize = 0;

    int32_t CellCount() const { return Cells.Count + BlankCells; }
    // Cell i in row order, or null past the last one.
    ZD_SCRIPT_LOGIC* CellAt(int64_t i) const
    {
        if (i < 0 || i >= CellCount()) return nullptr;
        return i < Cells.Count ? Cells[static_cast<int32_t>(i)] : &Blank;
    }

    ZD_SCRIPT_SHEET() = default;
    ~ZD_SCRIPT_SHEET();
    ZD_SCRIPT_SHEET(const ZD_SCRIPT_SHEET&) = delete;
    ZD_SCRIPT_SHEET& operator=(const ZD_SCRIPT_SHEET&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    void Clear();
    // Room for count cells of its own in Block; the old block must hold no cell.
    ZD_SCRIPT_LOGIC* NewBlock(int32_t count);
    // Empty cells made one by one, for commands to be placed in.
    void AddEmptyCells(int32_t count);
    // Empty cells shared as above, after every other cell.
    void AddBlankCells(int32_t count);
    // Whether the shared cell is still a new empty cell of the sheet's (only its sheet number set).
    bool BlankIsFresh() const;
    // Lays the source out on a columns by rows grid: cut or padded with empty cells on the right
    // and at the bottom; at most 256 by 256 cells.
    void CopyResized(const ZD_SCRIPT_SHEET* source, int32_t sourceColumns, int32_t sourceRows, int32_t columns,
                     int32_t rows);
};

class ZD_SCRIPT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SCRIPT;
    enum { ENTRY_MAX = 16 };

    struct ENTRY {
        ZD_SCRIPT_LOGIC* pLogic = nullptr;
        int32_t Column = 0;
        int32_t Row = 0;
    };

    int32_t SizeX = 9;
    int32_t SizeY = 9;
    ZD_GUID Inheritance;
    ZD_ALIST<ZD_SCRIPT_SHEET*> Sheets{0};  // sixteen or more after a read, reserved at once
    ENTRY Entries[ENTRY_MAX];
    // Index entries the jump-target lookups looked at, for tests.
    mutable int64_t JumpProbes = 0;

    ZD_SCRIPT();
    ~ZD_SCRIPT() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;

    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);

    void Clear();
    void AddSheet();
    // Every thread of every scripted object reads its cell here each frame.
    ZD_SCRIPT_LOGIC* GetCell(int32_t sheet, int32_t column, int32_t row) const
    {
        if (sheet < 0 || sheet >= Sheets.Count) return nullptr;
        if (column < 0 || row < 0 || column >= SizeX || row >= SizeY) return nullptr;
        return Sheets[sheet]->CellAt(int64_t(row) * SizeX + column);
    }
    // The first entry cell numbered n over all sheets; the outputs are left alone on a miss.
    ZD_SCRIPT_LOGIC* FindLabel(int32_t n, int32_t& column, int32_t& row) const;
    // Entries from one walk of the sheets, the first of each number as FindLabel finds it (its
    // plain form, compared by EntriesDrift in the checked build).
    void FindEntries();
    std::string EntriesDrift() const;
    // Entry n as resolving found it.
    ZD_SCRIPT_LOGIC* GetEntry(int32_t n, int32_t& column, int32_t& row) const;
    bool HasEntry(int32_t n) const { return n >= 0 && n < ENTRY_MAX && Entries[n].pLogic; }
    // The first jump label keyed so in the sheet, outside row 0 and column 0: found through the
    // sheet's labels sorted by key, since a goto runs as often as any command and a sheet holds up
    // to 65,536 cells. The checked build compares every answer with FindJumpTargetByWalk.
    ZD_SCRIPT_LOGIC* FindJumpTarget(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const;
    // The same by the walk of the sheet's cells in row order: the index's plain form.
    ZD_SCRIPT_LOGIC* FindJumpTargetByWalk(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const;
    // Where the index's answer for the key differs from the walk's, what differs; empty otherwise.
    std::string JumpTargetDrift(int32_t sheet, int32_t key) const;

private:
    // A sheet's jump labels as (key, cell index), sorted by key and then place, for the grid and
    // cells they were taken from: a sheet changes only before play, so the first lookup of play
    // builds it and one made before a change is made again.
    struct JUMP_INDEX {
        std::vector<std::pair<int32_t, int32_t>> Labels;
        const void* Cells = nullptr;
        int32_t CellCount = -1, SizeX = -1, SizeY = -1;
    };
    mutable std::vector<JUMP_INDEX> JumpIndexes;
    const JUMP_INDEX& JumpIndexOf(int32_t sheet) const;
    ZD_SCRIPT_LOGIC* FindJumpTargetIndexed(int32_t sheet, int32_t key, int32_t& column, int32_t& row) const;
};
