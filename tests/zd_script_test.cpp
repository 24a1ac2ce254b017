// Script definition: stored cell forms, grid lookups, entries, resized copies, resource slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cell_records.h"
#include "definition_fixtures.h"
#include "zd_commands_flow.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_sound.h"

namespace {

struct CELL {
    int32_t Group = 0, Index = 0, OutDir = 0, Wait = 0, Frame = 0;
    std::map<int, int32_t> Params;
};

// One 96-byte record, with junk in the reserved words.
void PutRecord(std::vector<uint8_t>& bytes, size_t record, const CELL& c)
{
    CELL_RECORD r{c.Group, c.Index, c.OutDir, c.Wait, c.Frame, {0x11111111, 0x22222222, 0x33333333}};
    for (auto [i, v] : c.Params) r.Param[i] = v;
    PutCellRecord(bytes, record, r);
}

void ExpectCell(const ZD_SCRIPT_LOGIC* cell, const CELL& c, const std::string& where)
{
    ASSERT_NE(cell, nullptr) << where;
    EXPECT_EQ(cell->Group, c.Group) << where;
    EXPECT_EQ(cell->Index, c.Index) << where;
    EXPECT_EQ(cell->OutDir, c.OutDir) << where;
    EXPECT_EQ(cell->Wait, c.Wait) << where;
    EXPECT_EQ(cell->Frame, c.Frame) << where;
    for (int i = 0; i < 16; i++) {
        auto it = c.Params.find(i);
        EXPECT_EQ(cell->Param[i], it == c.Params.end() ? 0 : it->second) << where << " P" << i;
    }
}

// Every cell of a sheet in row order, the shared empty ones included.
std::vector<const ZD_SCRIPT_LOGIC*> AllCells(const ZD_SCRIPT_SHEET* sheet)
{
    std::vector<const ZD_SCRIPT_LOGIC*> cells;
    for (int32_t j = 0; j < sheet->CellCount(); j++) cells.push_back(sheet->CellAt(j));
    return cells;
}

// A few cells of a 9 by 9 sheet; the rest stay empty.
const std::map<int, CELL> SampleCells = {
    {1, {1, 0, 0, 0, 0, {{0, 0}, {1, 1}, {2, 1}}}},
    {10, {5, 0, 1, 2, 30, {{1, 1}, {2, 30}, {8, 501}, {9, -7}, {10, 601}, {15, INT32_MIN}}}},
    {19, {3, 0, -1, 2, 12, {}}},
    {40, {2, 1, 0, 0, 0, {{0, 42}}}},
    {80, {10, 4, 5, 3, -1, {{0, -1}, {15, INT32_MAX}}}},
    {33, {0, 0, 1, 0, 0, {}}},  // empty cell whose stored OUTDIR is 1
};

void WriteArraySheet(ZD_BIN* sheet, const char* name, int count, const std::map<int, CELL>& cells)
{
    sheet->WriteString("NAME", name);
    sheet->WriteInt("LOGICNUM", count);
    sheet->WriteInt("NOTHING", 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 96);
    for (int j = 0; j < count; j++) PutRecord(bytes, j, CELL{});
    for (auto& [j, c] : cells) PutRecord(bytes, j, c);
    sheet->WriteArray("LOGICARRAY", bytes.data(), static_cast<int32_t>(bytes.size()));
}

void WriteChildSheet(ZD_BIN* sheet, int count, const std::map<int, CELL>& cells)
{
    sheet->WriteInt("LOGICNUM", count);
    sheet->WriteInt("NOTHING", 0);
    for (int j = 0; j < count; j++) {
        auto it = cells.find(j);
        if (it == cells.end()) {
            if (j % 2) sheet->CreateChildAt("LOGIC", j);  // empty children and missing ones alike
            continue;
        }
        const CELL& c = it->second;
        ZD_BIN* n = sheet->CreateChildAt("LOGIC", j);
        n->WriteInt("GROUP", c.Group);
        n->WriteInt("INDEX", c.Index);
        n->WriteInt("OUTDIR", c.OutDir);
        n->WriteInt("WAIT", c.Wait);
        n->WriteInt("FRAME", c.Frame);
        for (auto [i, v] : c.Params) {
            char key[16];
            std::snprintf(key, sizeof key, "PARAM%03d", i);
            n->WriteInt(key, v);
        }
    }
}

void WriteScript(ZD_BIN* n)
{
    n->WriteInt("MNGID", 9);
    n->WriteString("TITLE", "Zako");
    n->WriteInt("GUID", 31);
    n->WriteInt("CATEGORY2", 1);
    n->WriteInt("SIZEX", 9);
    n->WriteInt("SIZEY", 9);
    n->WriteInt("INHERITANCE", 55);
    n->WriteInt("SHEETNUM", 3);
    WriteArraySheet(n->CreateChildAt("SHEET", 0), "main", 81, SampleCells);
    ZD_BIN* s1 = n->CreateChildAt("SHEET", 1);
    s1->WriteString("NAME", "blank");
    s1->WriteInt("LOGICNUM", 81);
    s1->WriteInt("NOTHING", 1);
    WriteChildSheet(n->CreateChildAt("SHEET", 2), 81, SampleCells);
}

TEST(ScriptRead, StoredFormsReadToTheSameCells)
{
    ZD_BIN node;
    WriteScript(&node);
    ZD_SCRIPT s;
    s.Read(&node);

    EXPECT_EQ(s.MngId, 9);
    EXPECT_EQ(s.Title, "Zako");
    EXPECT_EQ(s.SizeX, 9);
    EXPECT_EQ(s.SizeY, 9);
    EXPECT_EQ(s.Inheritance.Guid, 55);
    ASSERT_EQ(s.Sheets.Count, 16);  // three stored, thirteen padded
    EXPECT_EQ(s.Sheets[0]->Name, "main");
    EXPECT_EQ(s.Sheets[1]->Name, "blank");
    EXPECT_EQ(s.Sheets[2]->Name, "");
    for (int sheet : {0, 2}) {
        ASSERT_EQ(s.Sheets[sheet]->CellCount(), 81);
        for (int j = 0; j < 81; j++) {
            auto it = SampleCells.find(j);
            ExpectCell(s.Sheets[sheet]->CellAt(j), it == SampleCells.end() ? CELL{} : it->second,
                       "sheet " + std::to_string(sheet) + " cell " + std::to_string(j));
        }
    }
    for (int sheet = 1; sheet < 16; sheet += (sheet == 1 ? 2 : 1)) {
        ASSERT_EQ(s.Sheets[sheet]->CellCount(), 81) << sheet;
        for (const ZD_SCRIPT_LOGIC* c : AllCells(s.Sheets[sheet])) ExpectCell(c, CELL{}, "sheet " + std::to_string(sheet));
    }
}

TEST(ScriptRead, MissingKeysAndNothingSheets)
{
    ZD_SCRIPT fresh;
    EXPECT_EQ(fresh.SizeX, 9);
    EXPECT_EQ(fresh.SizeY, 9);

    // Everything missing: a 0 by 0 grid, sixteen sheets without cells.
    ZD_SCRIPT s;
    s.Read(&ZD_BIN::Empty());
    EXPECT_EQ(s.MngId, 0);
    EXPECT_EQ(s.SizeX, 0);
    EXPECT_EQ(s.SizeY, 0);
    ASSERT_EQ(s.Sheets.Count, 16);
    for (const ZD_SCRIPT_SHEET* sheet : s.Sheets) EXPECT_EQ(sheet->CellCount(), 0);

    struct CASE {
        int32_t logicNum;
        bool nothing;
        int32_t cells;
    };
    const CASE cases[] = {{81, true, 81}, {0, true, 0}, {-5, true, 0}, {4, false, 4}, {0, false, 0}};
    for (const CASE& c : cases) {
        ZD_BIN node;
        node.WriteInt("LOGICNUM", c.logicNum);
        if (c.nothing) node.WriteInt("NOTHING", 1);
        ZD_SCRIPT_SHEET sheet;
        sheet.Read(&node);
        ASSERT_EQ(sheet.CellCount(), c.cells) << c.logicNum;
        for (const ZD_SCRIPT_LOGIC* cell : AllCells(&sheet)) ExpectCell(cell, CELL{}, "nothing sheet");
    }
}

TEST(ScriptRead, ShortLogicArrayGivesEmptyCellsForTheMissingRecords)
{
    ZD_BIN node;
    node.WriteInt("LOGICNUM", 5);
    node.WriteInt("NOTHING", 0);
    std::vector<uint8_t> bytes;
    PutRecord(bytes, 0, CELL{3, 5, 0, 0, 0, {{0, 13}}});
    PutRecord(bytes, 1, CELL{4, 0, 1, 1, 0, {{15, 9}}});
    PutRecord(bytes, 2, CELL{6, 2, 0, 0, 0, {{0, 1}}});
    bytes.resize(2 * 96 + 50);  // the third record is cut short
    node.WriteArray("LOGICARRAY", bytes.data(), static_cast<int32_t>(bytes.size()));

    ZD_SCRIPT_SHEET sheet;
    sheet.Read(&node);
    ASSERT_EQ(sheet.CellCount(), 5);
    ExpectCell(sheet.CellAt(0), CELL{3, 5, 0, 0, 0, {{0, 13}}}, "record 0");
    ExpectCell(sheet.CellAt(1), CELL{4, 0, 1, 1, 0, {{15, 9}}}, "record 1");
    for (int j = 2; j < 5; j++) ExpectCell(sheet.CellAt(j), CELL{}, "missing record " + std::to_string(j));

    // A present but empty array: all cells empty, not the older child form.
    ZD_BIN empty;
    empty.WriteInt("LOGICNUM", 2);
    empty.WriteArray("LOGICARRAY", nullptr, 0);
    empty.CreateChildAt("LOGIC", 0)->WriteInt("GROUP", 3);
    sheet.Read(&empty);
    ASSERT_EQ(sheet.CellCount(), 2);
    EXPECT_EQ(sheet.CellAt(0)->Group, 0);
}

TEST(ScriptRead, DamagedSizesAndCountsStayBounded)
{
    struct CASE {
        int32_t stored, size;
    };
    for (CASE c : {CASE{-5, 0}, CASE{0, 0}, CASE{1, 1}, CASE{256, 256}, CASE{257, 256}, CASE{INT32_MAX, 256},
                   CASE{INT32_MIN, 0}}) {
        ZD_BIN node;
        node.WriteInt("SIZEX", c.stored);
        node.WriteInt("SIZEY", 3);
        ZD_SCRIPT s;
        s.Read(&node);
        EXPECT_EQ(s.SizeX, c.size) << c.stored;
        EXPECT_EQ(s.Sheets[15]->CellCount(), c.size * 3) << c.stored;
    }

    {
        ZD_BIN node;
        node.WriteInt("SIZEX", 4);
        node.WriteInt("SIZEY", 4);
        node.WriteInt("SHEETNUM", INT32_MAX);
        ZD_BIN* sheet = node.CreateChildAt("SHEET", 0);
        sheet->WriteInt("LOGICNUM", INT32_MAX);
        sheet->WriteInt("NOTHING", 1);
        PARSED_TREE parsed(node);
        ASSERT_NE(parsed.Get(), nullptr);
        ZD_SCRIPT s;
        s.Read(parsed.Get());
        // An eighth of the tree's bytes plus 256: a 16-byte header, three counts and one sheet of a
        // header and two integers, 72 bytes.
        EXPECT_EQ(s.Sheets.Count, 72 / 8 + 256);
        // The stored count, bounded to the largest grid.
        EXPECT_EQ(s.Sheets[0]->CellCount(), 65536);
        // Sheets named by the count but not stored have no cells.
        EXPECT_EQ(s.Sheets[1]->CellCount(), 0);
    }
    {
        ZD_BIN node;
        node.WriteInt("LOGICNUM", INT32_MAX);
        std::vector<uint8_t> bytes;
        PutRecord(bytes, 0, CELL{7, 0, 0, 0, 0, {}});
        node.WriteArray("LOGICARRAY", bytes.data(), 96);
        ZD_SCRIPT_SHEET sheet;
        sheet.Read(&node);
        ASSERT_EQ(sheet.CellCount(), 256 * 256);
        EXPECT_EQ(sheet.CellAt(0)->Group, 7);
        EXPECT_EQ(sheet.CellAt(1)->Group, 0);
    }
}

TEST(ScriptWrite, SheetFormsAndRoundTrip)
{
    ZD_BIN fixture;
    WriteScript(&fixture);
    ZD_SCRIPT s;
    s.Read(&fixture);

    ZD_BIN out;
    s.Write(&out);
    EXPECT_EQ(out.GetInt("SIZEX", -1), 9);
    EXPECT_EQ(out.GetInt("SIZEY", -1), 9);
    EXPECT_EQ(out.GetInt("INHERITANCE", -1), 55);
    EXPECT_EQ(out.GetInt("SHEETNUM", -1), 16);

    // A sheet with one used cell goes whole into the array, reserved words zero.
    ZD_BIN* s0 = out.GetChildAt("SHEET", 0);
    EXPECT_EQ(s0->GetInt("NOTHING", -1), 0);
    EXPECT_EQ(s0->GetInt("LOGICNUM", -1), 81);
    int32_t size = 0;
    const uint8_t* array = static_cast<const uint8_t*>(s0->GetArray("LOGICARRAY", &size));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(size, 81 * 96);
    for (int j = 0; j < 81; j++)
        for (int b = 20; b < 32; b++) ASSERT_EQ(array[j * 96 + b], 0) << "record " << j << " byte " << b;
    int32_t word;
    std::memcpy(&word, array + 10 * 96 + 32 + 8 * 4, 4);
    EXPECT_EQ(word, 501);
    std::memcpy(&word, array + 33 * 96 + 8, 4);
    EXPECT_EQ(word, 1);  // an empty cell's OUTDIR still goes into the array

    // The older child form is never written.
    ZD_BIN* s2 = out.GetChildAt("SHEET", 2);
    EXPECT_NE(s2->GetArray("LOGICARRAY", nullptr), nullptr);
    EXPECT_TRUE(s2->GetChildAt("LOGIC", 1)->IsEmptyNode());

    // An all-empty sheet is "NOTHING" 1 without cell data.
    ZD_BIN* s1 = out.GetChildAt("SHEET", 1);
    EXPECT_EQ(s1->GetInt("NOTHING", -1), 1);
    EXPECT_EQ(s1->GetInt("LOGICNUM", -1), 81);
    EXPECT_EQ(s1->GetArray("LOGICARRAY", nullptr), nullptr);
    EXPECT_EQ(s1->GetString("NAME"), std::string("blank"));

    // Read, Write, Read gives the same image again.
    ZD_SCRIPT again;
    ExpectRoundTrip(s, again);
    for (int j = 0; j < 81; j++) {
        auto it = SampleCells.find(j);
        ExpectCell(again.Sheets[0]->CellAt(j), it == SampleCells.end() ? CELL{} : it->second, "again " + std::to_string(j));
    }

    // Group-0 cells carry nothing once written: their other fields read back as zero.
    ZD_SCRIPT_SHEET quiet;
    quiet.AddEmptyCells(3);
    quiet.Cells[1]->OutDir = 1;
    quiet.Cells[2]->Index = 4;
    quiet.Cells[2]->Param[3] = 9;
    ZD_BIN qn;
    quiet.Write(&qn);
    EXPECT_EQ(qn.GetInt("NOTHING", -1), 1);
    ZD_SCRIPT_SHEET back;
    back.Read(&qn);
    ASSERT_EQ(back.CellCount(), 3);
    for (const ZD_SCRIPT_LOGIC* c : AllCells(&back)) ExpectCell(c, CELL{}, "quiet");
}

TEST(ScriptCells, FreshCommandsGetTheirDefaultParameters)
{
    struct CASE {
        int32_t group, index;
        CELL expected;  // Group and Index are filled from the case
    };
    const CASE cases[] = {
        {0, 0, {}},
        {1, 0, {0, 0, 0, 0, 0, {{1, 1}, {2, 1}}}},
        {1, 7, {0, 0, 0, 0, 0, {{1, 1}, {2, 1}}}},
        {2, 0, {0, 0, -1, 0, 0, {}}},
        {2, 1, {}},
        {3, 0, {}},
        {3, 1, {0, 0, -1, 0, 0, {}}},
        {3, 6, {0, 0, 0, 0, 0, {{1, 1}}}},
        {3, 7, {0, 0, 0, 0, 0, {{1, 1}}}},
        {3, 11, {0, 0, 0, 0, 0, {{0, 1}}}},
        {3, 13, {0, 0, 0, 0, 0, {{0, 50}}}},
        {3, 14, {0, 0, 0, 0, 0, {{0, 50}}}},
        {3, 15, {}},
        {4, 0, {0, 0, 0, 1, 0, {}}},
        {4, 3, {0, 0, 0, 1, 0, {{1, 100}}}},
        {4, 8, {0, 0, 0, 0, 0, {}}},
        {4, 9, {0, 0, 0, 1, 0, {}}},
        {5, 0, {0, 0, 0, 1, 0, {{1, 1}, {2, 30}, {3, 10}, {4, 3}, {7, 100}, {14, 1}}}},
        {5, 1, {0, 0, 0, 1, 0, {{8, 1}}}},
        {5, 3, {0, 0, 0, 1, 0, {}}},
        {6, 0, {0, 0, 0, 0, 0, {{0, 1}}}},
        {6, 1, {0, 0, 0, 0, 0, {{0, 1}}}},
        {6, 2, {0, 0, 0, 0, 0, {{0, 1}, {1, 1}, {2, -1}, {4, 1}}}},
        {6, 3, {0, 0, 0, 0, 0, {{0, 1}}}},
        {6, 4, {0, 0, 0, 0, 0, {{2, 1}}}},
        {7, 0, {}},
        {8, 0, {0, 0, 0, 0, 0, {{4, 1}}}},
        {8, 1, {0, 0, 0, 0, 0, {{1, -1}, {2, 1}}}},
        {9, 0, {}},
        {10, 2, {}},
        // Slots that hold no command: the group's rule alone.
        {2, 5, {}},
        {3, 19, {}},
        {4, 15, {0, 0, 0, 1, 0, {}}},
        {5, 9, {0, 0, 0, 1, 0, {}}},
        {6, 7, {}},
        {8, 4, {}},
        {10, 19, {}},
        {11, 0, {}},
        {-1, 3, {}},
    };
    for (const CASE& c : cases) {
        ZD_SOUND marker;
        ZD_SCRIPT_LOGIC cell;
        cell.OutDir = 7;
        cell.Frame = 5;
        cell.Param[9] = 3;
        cell.pResources[3] = &marker;
        cell.SetCommand(c.group, c.index);
        CELL want = c.expected;
        want.Group = c.group;
        want.Index = c.index;
        ExpectCell(&cell, want, "command " + std::to_string(c.group) + "," + std::to_string(c.index));
        EXPECT_EQ(cell.Resource(3), nullptr);
    }
}

TEST(ScriptCells, CreationDefaultsMakeSixteenSheetsWithAnEntryCell)
{
    ZD_MNG* made = ConstructResource(MNG_SCRIPT, nullptr);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->MngId, ZD_SCRIPT::KIND);
    ZD_SCRIPT& s = *static_cast<ZD_SCRIPT*>(made);
    ASSERT_EQ(s.Sheets.Count, 16);
    for (int sheet = 0; sheet < 16; sheet++) {
        ASSERT_EQ(s.Sheets[sheet]->Cells.Count, 81);
        for (int j = 0; j < 81; j++) {
            CELL want = sheet == 0 && j == 1 ? CELL{1, 0, 0, 0, 0, {{1, 1}, {2, 1}}} : CELL{};
            ExpectCell(s.Sheets[sheet]->Cells[j], want, "sheet " + std::to_string(sheet) + " cell " + std::to_string(j));
        }
    }
    int32_t column = -1, row = -1;
    EXPECT_EQ(s.FindLabel(0, column, row), s.Sheets[0]->Cells[1]);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 0);
    delete made;
}

TEST(ScriptLookup, GetCellBounds)
{
    ZD_SCRIPT s;  // 9 by 9
    s.ApplyCreationDefaults(nullptr);
    // A damaged sheet holding fewer cells than its grid.
    s.Sheets[3]->Clear();
    s.Sheets[3]->AddEmptyCells(20);

    struct CASE {
        int32_t sheet, column, row;
        int32_t cell;  // -1: none
    };
    const CASE cases[] = {
        {0, 0, 0, 0},   {0, 8, 8, 80},  {0, 1, 0, 1},  {0, 9, 0, -1},  {0, 0, 9, -1},  {0, -1, 0, -1},
        {0, 0, -1, -1}, {-1, 0, 0, -1}, {16, 0, 0, -1}, {15, 4, 4, 40}, {3, 1, 2, 19}, {3, 2, 2, -1},
        {3, 8, 8, -1},  {0, INT32_MAX, INT32_MAX, -1},
    };
    for (const CASE& c : cases) {
        ZD_SCRIPT_LOGIC* got = s.GetCell(c.sheet, c.column, c.row);
        ZD_SCRIPT_LOGIC* want = c.cell < 0 ? nullptr : s.Sheets[c.sheet]->Cells[c.cell];
        EXPECT_EQ(got, want) << c.sheet << ":" << c.column << "," << c.row;
    }
}

TEST(ScriptLookup, LabelsEntriesAndJumpTargets)
{
    ZD_SCRIPT s;
    s.ApplyCreationDefaults(nullptr);
    s.GetCell(0, 1, 0)->SetCommand(0, 0);
    ZD_SCRIPT_LOGIC* late = s.GetCell(5, 2, 4);
    late->SetCommand(1, 0);
    late->Param[0] = 3;
    ZD_SCRIPT_LOGIC* early = s.GetCell(2, 7, 7);
    early->SetCommand(1, 0);
    early->Param[0] = 3;
    ZD_SCRIPT_LOGIC* zero = s.GetCell(0, 4, 1);
    zero->SetCommand(1, 0);
    ZD_SCRIPT_LOGIC* fifteen = s.GetCell(15, 0, 8);
    fifteen->SetCommand(1, 0);
    fifteen->Param[0] = 15;
    ZD_SCRIPT_LOGIC* beyond = s.GetCell(1, 0, 0);  // entry numbers past the table are found by label only
    beyond->SetCommand(1, 0);
    beyond->Param[0] = 16;
    s.GetCell(4, 5, 5)->SetCommand(1, 3);  // group 1 but not index 0: no entry
    s.GetCell(4, 5, 5)->Param[0] = 4;

    int32_t column = -1, row = -1;
    EXPECT_EQ(s.FindLabel(3, column, row), early);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(early->Sheet, 0);  // not numbered before resolving
    column = row = -9;
    EXPECT_EQ(s.FindLabel(4, column, row), nullptr);
    EXPECT_EQ(column, -9);
    EXPECT_EQ(row, -9);
    EXPECT_EQ(s.FindLabel(16, column, row), beyond);

    s.Resolve();
    EXPECT_EQ(early->Sheet, 2);
    EXPECT_EQ(late->Sheet, 5);
    for (int i = 0; i < 16; i++) EXPECT_EQ(s.Sheets[i]->Number, i);
    struct ENTRYCASE {
        int32_t n;
        ZD_SCRIPT_LOGIC* cell;
        int32_t column, row;
    };
    for (const ENTRYCASE& e : {ENTRYCASE{0, zero, 4, 1}, ENTRYCASE{3, early, 7, 7}, ENTRYCASE{15, fifteen, 0, 8},
                               ENTRYCASE{4, nullptr, -9, -9}, ENTRYCASE{1, nullptr, -9, -9},
                               ENTRYCASE{16, nullptr, -9, -9}, ENTRYCASE{-1, nullptr, -9, -9}}) {
        column = row = -9;
        EXPECT_EQ(s.GetEntry(e.n, column, row), e.cell) << e.n;
        EXPECT_EQ(column, e.column) << e.n;
        EXPECT_EQ(row, e.row) << e.n;
        EXPECT_EQ(s.HasEntry(e.n), e.cell != nullptr) << e.n;
    }

    // Jump labels: row 0 and column 0 are never searched; the first in row order wins.
    auto label = [&](int32_t sheet, int32_t c, int32_t r, int32_t key) {
        ZD_SCRIPT_LOGIC* cell = s.GetCell(sheet, c, r);
        cell->SetCommand(2, 1);
        cell->Param[0] = key;
        return cell;
    };
    label(6, 3, 0, 8);
    label(6, 0, 3, 8);
    ZD_SCRIPT_LOGIC* target = label(6, 5, 2, 8);
    label(6, 2, 6, 8);
    label(7, 1, 1, 8);
    column = row = -1;
    EXPECT_EQ(s.FindJumpTarget(6, 8, column, row), target);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(s.FindJumpTarget(6, 9, column, row), nullptr);
    EXPECT_EQ(s.FindJumpTarget(16, 8, column, row), nullptr);
    EXPECT_EQ(s.FindJumpTarget(-1, 8, column, row), nullptr);

    // Clearing drops the entry table with the cells it pointed at.
    s.Clear();
    EXPECT_FALSE(s.HasEntry(0));
    EXPECT_EQ(s.Inheritance.Guid, 0);
}

TEST(ScriptLookup, JumpTargetsNeedAGridWiderThanOne)
{
    for (auto [x, y] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{0, 0}}) {
        ZD_SCRIPT s;
        s.SizeX = x;
        s.SizeY = y;
        s.AddSheet();
        for (ZD_SCRIPT_LOGIC* c : s.Sheets[0]->Cells) c->SetCommand(2, 1);
        int32_t column, row;
        EXPECT_EQ(s.FindJumpTarget(0, 0, column, row), nullptr) << x << "x" << y;
    }
}

// The labels' index answers as the walk of the cells does, on grids full of repeated keys, labels
// in row 0 and column 0, and sheets whose stored cells end before their grid does.
TEST(ScriptLookup, TheJumpLabelsIndexFindsWhatTheWalkFinds)
{
    std::mt19937 rng(7);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    int32_t found = 0;
    for (int32_t round = 0; round < 200; round++) {
        ZD_SCRIPT s;
        s.SizeX = pick(1, 40);
        s.SizeY = pick(1, 40);
        for (int32_t k = pick(1, 3); k > 0; k--) s.AddSheet();
        for (ZD_SCRIPT_SHEET* sheet : s.Sheets) {
            // Some sheets store fewer cells than their grid holds.
            if (pick(0, 2) == 0) {
                const int32_t grid = sheet->Cells.Count, stored = pick(0, grid);
                sheet->Clear();
                sheet->AddEmptyCells(stored);
                sheet->AddBlankCells(grid - stored);
            }
            for (ZD_SCRIPT_LOGIC* cell : sheet->Cells)
                if (pick(0, 3) == 0) {
                    cell->SetCommand(2, 1);
                    cell->Param[0] = pick(-2, 6);
                }
        }
        for (int32_t sheet = -1; sheet <= s.Sheets.Count; sheet++)
            for (int32_t key = -3; key <= 7; key++) {
                int32_t column = -9, row = -9, plainColumn = -9, plainRow = -9;
                const ZD_SCRIPT_LOGIC* cell = s.FindJumpTarget(sheet, key, column, row);
                const ZD_SCRIPT_LOGIC* plain = s.FindJumpTargetByWalk(sheet, key, plainColumn, plainRow);
                ASSERT_EQ(cell, plain) << "round " << round << " sheet " << sheet << " key " << key;
                ASSERT_EQ(column, plainColumn);
                ASSERT_EQ(row, plainRow);
                found += cell != nullptr;
            }
    }
    EXPECT_GT(found, 1000);
}

// A goto runs as often as any command: its lookup costs the search of the labels, not a walk of a
// 256 by 256 sheet to the label at its end (65,535 cells each time).
// The entries are found in one walk of the sheets; each is the first of its number that a walk
// for that number alone finds, over random sheets with entries repeated, out of range and absent.
TEST(ScriptLookup, OneWalkFindsEveryEntryTheWalkOfItsNumberFinds)
{
    std::mt19937 random(20261219);
    for (int round = 0; round < 200; round++) {
        ZD_SCRIPT s;
        s.SizeX = 1 + static_cast<int32_t>(random() % 12);
        s.SizeY = 1 + static_cast<int32_t>(random() % 12);
        const int sheets = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < sheets; k++) s.AddSheet();
        const int entries = static_cast<int>(random() % 40);
        for (int i = 0; i < entries; i++) {
            ZD_SCRIPT_LOGIC* cell = s.GetCell(static_cast<int32_t>(random() % sheets), static_cast<int32_t>(random() % s.SizeX),
                                              static_cast<int32_t>(random() % s.SizeY));
            ASSERT_NE(cell, nullptr);
            cell->SetCommand(CMD_ENTRY);
            cell->Param[0] = static_cast<int32_t>(random() % 20) - 2;  // some past either end
        }
        s.FindEntries();
        EXPECT_EQ(s.EntriesDrift(), "") << "round " << round;
        for (int32_t n = 0; n < ZD_SCRIPT::ENTRY_MAX; n++) {
            int32_t column = -1, row = -1, plainColumn = -1, plainRow = -1;
            const ZD_SCRIPT_LOGIC* found = s.GetEntry(n, column, row);
            const ZD_SCRIPT_LOGIC* plain = s.FindLabel(n, plainColumn, plainRow);
            ASSERT_EQ(found, plain) << "round " << round << " entry " << n;
            if (plain) {
                EXPECT_EQ(column, plainColumn);
                EXPECT_EQ(row, plainRow);
            }
        }
    }
}

TEST(ScriptLookup, AJumpTargetIsFoundWithoutWalkingTheSheet)
{
    ZD_SCRIPT s;
    s.SizeX = s.SizeY = ZD_SCRIPT_SHEET::GRID_MAX;
    s.AddSheet();
    for (int32_t r = 1; r < s.SizeY; r += 2) {
        s.GetCell(0, 1, r)->SetCommand(2, 1);
        s.GetCell(0, 1, r)->Param[0] = r;
    }
    ZD_SCRIPT_LOGIC* last = s.GetCell(0, s.SizeX - 1, s.SizeY - 1);
    last->SetCommand(2, 1);
    last->Param[0] = 1000;
    constexpr int32_t LOOKUPS = 10000;
    for (int32_t i = 0; i < LOOKUPS; i++) {
        int32_t column = 0, row = 0;
        ASSERT_EQ(s.FindJumpTarget(0, 1000, column, row), last);
        EXPECT_EQ(column, s.SizeX - 1);
        EXPECT_EQ(row, s.SizeY - 1);
    }
    EXPECT_LE(s.JumpProbes, int64_t(LOOKUPS) * 16) << "index entries looked at";
}

// A sheet of columns by rows whose cell at (c, r) holds 1000 r + c in P0 and the command (3,8).
void FillNumbered(ZD_SCRIPT_SHEET& sheet, int32_t columns, int32_t rows, int32_t number)
{
    sheet.Clear();
    sheet.Name = "src";
    sheet.Number = number;
    sheet.AddEmptyCells(columns * rows);
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < columns; c++) {
            ZD_SCRIPT_LOGIC* cell = sheet.Cells[r * columns + c];
            cell->SetCommand(3, 8);
            cell->Param[0] = 1000 * r + c;
            cell->Sheet = number;
        }
}

TEST(ScriptCopy, ResizedCopiesCutAndPad)
{
    struct CASE {
        int32_t srcColumns, srcRows, columns, rows;
    };
    const CASE cases[] = {{12, 12, 9, 9}, {9, 9, 12, 12}, {5, 5, 9, 9}, {9, 9, 5, 5}, {9, 3, 4, 7}, {0, 0, 3, 3}, {3, 3, 0, 0}};
    for (const CASE& c : cases) {
        ZD_SCRIPT_SHEET source;
        FillNumbered(source, c.srcColumns, c.srcRows, 11);
        ZD_SCRIPT_SHEET copy;
        copy.AddEmptyCells(2);
        copy.CopyResized(&source, c.srcColumns, c.srcRows, c.columns, c.rows);
        EXPECT_EQ(copy.Name, "src");
        EXPECT_EQ(copy.Number, 11);
        ASSERT_EQ(copy.CellCount(), c.columns * c.rows);
        for (int32_t r = 0; r < c.rows; r++)
            for (int32_t col = 0; col < c.columns; col++) {
                const ZD_SCRIPT_LOGIC* cell = copy.CellAt(r * c.columns + col);
                std::string where = std::to_string(c.srcColumns) + "x" + std::to_string(c.srcRows) + " -> " +
                                    std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " + std::to_string(col) +
                                    "," + std::to_string(r);
                if (col < c.srcColumns && r < c.srcRows) {
                    EXPECT_EQ(cell->Group, 3) << where;
                    EXPECT_EQ(cell->Param[0], 1000 * r + col) << where;
                    EXPECT_EQ(cell->Sheet, 11) << where;
                } else {
                    ExpectCell(cell, CELL{}, where);
                    EXPECT_EQ(cell->Sheet, 0) << where;
                }
            }
    }
}

TEST(ScriptCopy, ShortSourcesSelfCopiesAndResourcesAreSafe)
{
    // A source holding fewer cells than its stated grid: the missing ones copy as empty.
    ZD_SCRIPT_SHEET source;
    FillNumbered(source, 4, 4, 2);
    for (int i = 0; i < 6; i++) {
        delete source.Cells[source.Cells.Count - 1];
        source.Cells.Count--;
    }
    ZD_SCRIPT_SHEET copy;
    copy.CopyResized(&source, 4, 4, 4, 4);
    ASSERT_EQ(copy.CellCount(), 16);
    for (int j = 0; j < 16; j++) EXPECT_EQ(copy.CellAt(j)->Group, j < 10 ? 3 : 0) << j;

    // Copying a sheet onto itself changes nothing.
    ZD_SCRIPT_SHEET self;
    FillNumbered(self, 3, 3, 4);
    ZD_SCRIPT_LOGIC* first = self.Cells[0];
    self.CopyResized(&self, 3, 3, 9, 9);
    ASSERT_EQ(self.Cells.Count, 9);
    EXPECT_EQ(self.Cells[0], first);
    EXPECT_EQ(self.Cells[4]->Param[0], 1001);

    // A null source leaves the sheet alone.
    self.CopyResized(nullptr, 3, 3, 3, 3);
    EXPECT_EQ(self.Cells.Count, 9);

    // Resolved resources travel with the copied cells.
    ZD_SCRIPT_SHEET withResource;
    FillNumbered(withResource, 2, 2, 1);
    ZD_SOUND sound;
    withResource.Cells[3]->SetCommand(7, 0);
    withResource.Cells[3]->pResources[1] = &sound;
    ZD_SCRIPT_SHEET target;
    target.CopyResized(&withResource, 2, 2, 3, 3);
    EXPECT_EQ(target.CellAt(4)->Resource(1), &sound);
    EXPECT_EQ(target.CellAt(4)->ResourceAs<ZD_SOUND>(1), &sound);
    EXPECT_EQ(target.CellAt(4)->ResourceAs<ZD_OBJECT>(1), nullptr);

    // Grids are capped at 256 by 256, negative sizes give no cells.
    ZD_SCRIPT_SHEET big;
    big.CopyResized(&withResource, 2, 2, 300, 1);
    EXPECT_EQ(big.CellCount(), 256);
    big.CopyResized(&withResource, 2, 2, -3, -3);
    EXPECT_EQ(big.CellCount(), 0);
    big.CopyResized(&withResource, -2, 2, 2, 2);
    ASSERT_EQ(big.CellCount(), 4);
    EXPECT_EQ(big.CellAt(0)->Group, 0);
}

TEST(ScriptResolve, ResourceParametersResolveIntoTheFollowingSlot)
{
    ZD_PROJECT project;
    ZD_MNG* object = project.NewResource(MNG_OBJECT);
    ZD_MNG* sound = project.NewResource(MNG_SOUND);
    ZD_MNG* explosion = project.NewResource(MNG_OBJECT);
    ZD_MNG* inherited = project.NewResource(MNG_SCRIPT);
    ZD_MNG* made = project.NewResource(MNG_SCRIPT);
    ASSERT_TRUE(object && sound && explosion && inherited && made);
    project.DefExplosion = ZD_GUID{explosion->Guid, explosion};
    ZD_SCRIPT& s = *static_cast<ZD_SCRIPT*>(made);
    s.Inheritance.Guid = inherited->Guid;

    struct CASE {
        int32_t group, index;
        std::vector<int> guidParams;
    };
    const CASE cases[] = {
        {3, 11, {2, 4, 6}}, {3, 15, {0}}, {3, 17, {0}}, {4, 6, {0}}, {5, 0, {8, 10}},
        {5, 1, {0, 2, 4}},  {5, 3, {1}},  {5, 4, {0}},  {7, 0, {0}}, {7, 1, {0}},
    };
    int32_t at = 0;
    for (const CASE& c : cases) {
        ZD_SCRIPT_LOGIC* cell = s.GetCell(2, at % 9, 3 + at / 9);
        at++;
        ASSERT_NE(cell, nullptr);
        cell->SetCommand(c.group, c.index);
        for (int32_t i = 0; i < 16; i++) cell->Param[i] = object->Guid;  // every slot names something
        cell->Param[c.guidParams[0] + 1] = 12345;                       // stored junk in a resolved slot
        cell->pResources[0] = sound;                                     // a stale slot from before
    }
    // Same GUIDs in a command that names no resource, a GUID of 0, an unknown GUID and -20.
    ZD_SCRIPT_LOGIC* plain = s.GetCell(2, 0, 6);
    plain->SetCommand(3, 8);
    for (int32_t i = 0; i < 16; i++) plain->Param[i] = object->Guid;
    ZD_SCRIPT_LOGIC* shoot = s.GetCell(2, 1, 6);
    shoot->SetCommand(5, 0);
    shoot->Param[8] = 0;
    shoot->Param[10] = 999;
    ZD_SCRIPT_LOGIC* pattern = s.GetCell(2, 2, 6);
    pattern->SetCommand(5, 1);
    pattern->Param[0] = -20;
    pattern->Param[2] = object->Guid;
    pattern->Param[4] = sound->Guid;

    s.Resolve();
    EXPECT_EQ(s.Inheritance.pResource, inherited);
    at = 0;
    for (const CASE& c : cases) {
        const ZD_SCRIPT_LOGIC* cell = s.GetCell(2, at % 9, 3 + at / 9);
        at++;
        std::string where = std::to_string(c.group) + "," + std::to_string(c.index);
        for (int32_t slot = 0; slot < 16; slot++) {
            bool resolved = false;
            for (int g : c.guidParams) resolved |= slot == g + 1;
            EXPECT_EQ(cell->Resource(slot), resolved ? object : nullptr) << where << " slot " << slot;
        }
        EXPECT_EQ(cell->Param[c.guidParams[0] + 1], 12345) << where;  // the stored integer is kept
        EXPECT_EQ(cell->Sheet, 2);
    }
    for (int32_t slot = 0; slot < 16; slot++) EXPECT_EQ(plain->Resource(slot), nullptr) << slot;
    EXPECT_EQ(shoot->Resource(9), nullptr);
    EXPECT_EQ(shoot->Resource(11), nullptr);
    EXPECT_EQ(pattern->Resource(1), explosion);
    EXPECT_EQ(pattern->ResourceAs<ZD_OBJECT>(3), object);
    EXPECT_EQ(pattern->ResourceAs<ZD_SOUND>(5), sound);
    EXPECT_EQ(pattern->Resource(-1), nullptr);
    EXPECT_EQ(pattern->Resource(16), nullptr);

    // The stored form keeps the file's integers: a written and re-read cell is resolved afresh.
    ZD_BIN node;
    s.Write(&node);
    ZD_SCRIPT again;
    again.Read(&node);
    EXPECT_EQ(again.GetCell(2, 0, 3)->Param[3], 12345);
    EXPECT_EQ(again.GetCell(2, 0, 3)->Resource(3), nullptr);
}

// Cells no stored data stands behind come from a budget: a few bytes of a damaged script cannot
// make grid after grid of empty cells, while every stored record and every whole sheet still reads.
TEST(ScriptRead, CellsWithoutStoredDataAreEmptyCells)
{
    struct CASE {
        const char* What;
        int32_t SizeX, SizeY, Sheets, LogicNum;
        bool Nothing;
        std::vector<int32_t> Cells;  // of sheets 0 to 15 and any stored beyond them
    };
    const CASE cases[] = {
        // As the tool stores it: every sheet of the grid complete, however many there are.
        {"sixteen blank sheets", 9, 9, 16, 81, true, std::vector<int32_t>(16, 81)},
        {"twenty blank sheets", 9, 9, 20, 81, true, std::vector<int32_t>(20, 81)},
        // Damaged counts: a stored sheet holds its count, never more than 256 by 256.
        {"huge blank sheets", 4, 4, 20, INT32_MAX, true, std::vector<int32_t>(20, 65536)},
        {"huge short arrays", 4, 4, 3, INT32_MAX, false,
         {65536, 65536, 65536, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16}},
        // A count beyond the grid reads as stored; the padding sheets are whole grids.
        {"count beyond the grid", 9, 9, 1, 200, true,
         {200, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81, 81}},
    };
    for (const CASE& c : cases) {
        ZD_BIN node;
        node.WriteInt("SIZEX", c.SizeX);
        node.WriteInt("SIZEY", c.SizeY);
        node.WriteInt("SHEETNUM", c.Sheets);
        for (int32_t i = 0; i < c.Sheets; i++) {
            ZD_BIN* sheet = node.CreateChildAt("SHEET", i);
            sheet->WriteInt("LOGICNUM", c.LogicNum);
            sheet->WriteInt("NOTHING", c.Nothing ? 1 : 0);
            if (!c.Nothing) {
                std::vector<uint8_t> bytes;
                PutRecord(bytes, 0, CELL{7, 1, 0, 0, 0, {{3, 9}}});
                sheet->WriteArray("LOGICARRAY", bytes.data(), 96);
            }
        }
        ZD_SCRIPT s;
        s.Read(&node);
        std::vector<int32_t> cells;
        for (const ZD_SCRIPT_SHEET* sheet : s.Sheets) cells.push_back(sheet->CellCount());
        EXPECT_EQ(cells, c.Cells) << c.What;
        for (int32_t i = 0; i < s.Sheets.Count; i++) {
            const ZD_SCRIPT_SHEET* sheet = s.Sheets[i];
            CELL first = !c.Nothing && i < c.Sheets ? CELL{7, 1, 0, 0, 0, {{3, 9}}} : CELL{};
            ExpectCell(sheet->CellAt(0), first, std::string(c.What) + " first cell");
            ExpectCell(sheet->CellAt(sheet->CellCount() - 1), CELL{}, std::string(c.What) + " last cell");
            EXPECT_EQ(sheet->CellAt(sheet->CellCount()), nullptr) << c.What;
        }
    }

    // The older child form: missing children before the last stored one draw on a budget of one
    // grid per stored sheet (sixteen at least); once it is spent the sheet ends with its last cell
    // that has one, and later children are lost. Missing ones after the last stored one are empty
    // cells like any others.
    struct OLDER {
        int32_t Child;  // index of the one stored "LOGIC" child
        int32_t Cells;
        bool Kept;
    };
    for (OLDER o : {OLDER{3, 65536, true}, OLDER{64, 65536, true}, OLDER{65, 64, false}}) {
        ZD_BIN node;
        node.WriteInt("SIZEX", 2);
        node.WriteInt("SIZEY", 2);
        node.WriteInt("SHEETNUM", 1);
        ZD_BIN* sheet = node.CreateChildAt("SHEET", 0);
        sheet->WriteInt("LOGICNUM", INT32_MAX);
        sheet->CreateChildAt("LOGIC", o.Child)->WriteInt("GROUP", 3);
        ZD_SCRIPT s;
        s.Read(&node);
        ASSERT_EQ(s.Sheets[0]->CellCount(), o.Cells) << o.Child;
        if (o.Kept) {
            EXPECT_EQ(s.Sheets[0]->CellAt(o.Child)->Group, 3) << o.Child;
        }
        for (int32_t j = 0; j < o.Cells; j++) {
            if (j != o.Child) {
                ASSERT_EQ(s.Sheets[0]->CellAt(j)->Group, 0) << o.Child << " cell " << j;
            }
        }
    }
}

// Sheets added to reach sixteen hold a whole grid of empty cells each, however large the grid.
TEST(ScriptRead, PaddingSheetsHoldWholeGrids)
{
    struct CASE {
        int32_t SizeX, SizeY, Stored;
        int32_t Cells;  // of every sheet
    };
    const CASE cases[] = {
        {9, 9, 3, 81}, {32, 32, 0, 1024}, {64, 64, 1, 4096}, {256, 256, 0, 65536}, {256, 3, 0, 768}, {0, 7, 2, 0},
    };
    for (const CASE& c : cases) {
        ZD_BIN node;
        node.WriteInt("SIZEX", c.SizeX);
        node.WriteInt("SIZEY", c.SizeY);
        node.WriteInt("SHEETNUM", c.Stored);
        for (int32_t i = 0; i < c.Stored; i++) {
            ZD_BIN* sheet = node.CreateChildAt("SHEET", i);
            sheet->WriteInt("LOGICNUM", c.SizeX * c.SizeY);
            sheet->WriteInt("NOTHING", 1);
        }
        ZD_SCRIPT s;
        s.Read(&node);
        s.Resolve();
        ASSERT_EQ(s.Sheets.Count, 16);
        std::string where = std::to_string(c.SizeX) + " by " + std::to_string(c.SizeY);
        for (int32_t i = 0; i < 16; i++) {
            EXPECT_EQ(s.Sheets[i]->CellCount(), c.Cells) << where << " sheet " << i;
            if (c.Cells == 0) continue;
            // The corners of the grid are there, empty, and know their sheet.
            for (auto [column, row] : {std::pair{0, 0}, std::pair{c.SizeX - 1, c.SizeY - 1}}) {
                const ZD_SCRIPT_LOGIC* cell = s.GetCell(i, column, row);
                ExpectCell(cell, CELL{}, where + " sheet " + std::to_string(i));
                if (cell) {
                    EXPECT_EQ(cell->Sheet, i) << where;
                }
            }
        }
        // Written back, each padding sheet is an empty sheet of the whole grid.
        ZD_BIN out;
        s.Write(&out);
        ZD_BIN* last = out.GetChildAt("SHEET", 15);
        EXPECT_EQ(last->GetInt("LOGICNUM", -1), c.Cells) << where;
        EXPECT_EQ(last->GetInt("NOTHING", -1), 1) << where;
    }
}

// Cells made one by one after shared empty ones keep the row order: the shared ones become
// cells of their own first.
TEST(ScriptRead, CellsAddedAfterEmptyOnesFollowThem)
{
    ZD_BIN node;
    node.WriteInt("LOGICNUM", 3);
    node.WriteInt("NOTHING", 1);
    ZD_SCRIPT_SHEET sheet;
    sheet.Read(&node);
    sheet.AddEmptyCells(2);
    ASSERT_EQ(sheet.CellCount(), 5);
    std::set<const ZD_SCRIPT_LOGIC*> distinct;
    for (int32_t j = 0; j < 5; j++) distinct.insert(sheet.CellAt(j));
    EXPECT_EQ(distinct.size(), 5u);
    sheet.CellAt(1)->SetCommand(3, 8);
    for (int32_t j = 0; j < 5; j++) EXPECT_EQ(sheet.CellAt(j)->Group, j == 1 ? 3 : 0) << j;
}

}  // namespace

// ---- shared cells against the plain form ----

namespace plain {

// The plain form of a sheet: one cell of its own for every position.
using SHEET = std::vector<ZD_SCRIPT_LOGIC>;

// A stored sheet read the plain way: n cells, the stored records loaded, the rest new.
SHEET Read(int32_t count, bool nothing, const std::vector<uint8_t>& records)
{
    SHEET sheet(static_cast<size_t>(count));
    if (nothing) return sheet;
    int32_t stored = std::min<int32_t>(static_cast<int32_t>(records.size() / ZD_SCRIPT_LOGIC::PACKED_SIZE), count);
    for (int32_t j = 0; j < stored; j++) sheet[static_cast<size_t>(j)].LoadPacked(records.data() + j * ZD_SCRIPT_LOGIC::PACKED_SIZE);
    return sheet;
}

// The resized copy as the construction tool's player makes it: columns by rows new cells, then
// the source's cells assigned over the top-left part.
SHEET CopyResized(const SHEET& source, int32_t sourceColumns, int32_t sourceRows, int32_t columns, int32_t rows)
{
    SHEET copy(static_cast<size_t>(columns * rows));
    for (int32_t r = 0; r < std::min(sourceRows, rows); r++)
        for (int32_t c = 0; c < std::min(sourceColumns, columns); c++) {
            size_t from = static_cast<size_t>(r) * static_cast<size_t>(sourceColumns) + static_cast<size_t>(c);
            if (from < source.size()) copy[static_cast<size_t>(r * columns + c)].Assign(source[from]);
        }
    return copy;
}

}  // namespace plain

void ExpectSameCells(const ZD_SCRIPT_SHEET& sheet, const plain::SHEET& want, const std::string& where)
{
    ASSERT_EQ(sheet.CellCount(), static_cast<int32_t>(want.size())) << where;
    for (int32_t j = 0; j < sheet.CellCount(); j++) {
        const ZD_SCRIPT_LOGIC& got = *sheet.CellAt(j);
        const ZD_SCRIPT_LOGIC& w = want[static_cast<size_t>(j)];
        std::string at = where + " cell " + std::to_string(j);
        ASSERT_EQ(got.Group, w.Group) << at;
        ASSERT_EQ(got.Index, w.Index) << at;
        ASSERT_EQ(got.OutDir, w.OutDir) << at;
        ASSERT_EQ(got.Wait, w.Wait) << at;
        ASSERT_EQ(got.Frame, w.Frame) << at;
        ASSERT_EQ(got.Sheet, w.Sheet) << at;
        for (int i = 0; i < ZD_SCRIPT_LOGIC::PARAMS; i++) {
            ASSERT_EQ(got.Param[i], w.Param[i]) << at << " P" << i;
            ASSERT_EQ(got.pResources[i], w.pResources[i]) << at << " resource " << i;
        }
    }
}

// Random scripts read, resolved, copied into one another's grids and written to by the
// interpreter's one write hold the cells the plain form holds, cell for cell.
TEST(ScriptSharedCells, ReadCopiesAndWritesMatchThePlainForm)
{
    std::mt19937 rng(2024);
    ZD_PROJECT project;
    ZD_MNG* sound = project.NewResource(MNG_SOUND);
    auto random = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    for (int trial = 0; trial < 150; trial++) {
        std::string where = "trial " + std::to_string(trial);
        constexpr int SCRIPTS = 3;
        std::vector<std::unique_ptr<ZD_SCRIPT>> scripts;
        std::vector<std::vector<plain::SHEET>> plains(SCRIPTS);
        for (int k = 0; k < SCRIPTS; k++) {
            int32_t sizeX = random(12), sizeY = random(12);
            ZD_BIN node;
            node.WriteInt("SIZEX", sizeX);
            node.WriteInt("SIZEY", sizeY);
            int32_t sheets = random(20);
            node.WriteInt("SHEETNUM", sheets);
            for (int32_t s = 0; s < sheets; s++) {
                ZD_BIN* sheet = node.CreateChildAt("SHEET", s);
                int32_t count = random(4) == 0 ? random(150) : sizeX * sizeY;
                bool nothing = random(4) == 0;
                // Mostly empty records, some empty ones with an OUTDIR, wait or parameter left in
                // them, a few commands (sound commands naming the one sound among them).
                std::vector<uint8_t> records(static_cast<size_t>(random(4) == 0 ? random(count + 1) : count) * 96);
                for (size_t j = 0; j < records.size() / 96; j++) {
                    int32_t kind = random(10);
                    CELL c;
                    if (kind == 7) c.OutDir = random(3) - 1;
                    if (kind == 8) c.Params[random(16)] = random(5) - 2;
                    if (kind == 9) c.Group = 7, c.Index = 0, c.Params[0] = random(2) ? sound->Guid : 3;
                    if (kind == 6) c.Group = random(11), c.Index = random(20), c.Params[0] = random(16), c.Wait = random(3);
                    PutRecord(records, j, c);
                }
                sheet->WriteInt("LOGICNUM", count);
                sheet->WriteInt("NOTHING", nothing ? 1 : 0);
                if (!records.empty()) sheet->WriteArray("LOGICARRAY", records.data(), static_cast<int32_t>(records.size()));
                plains[k].push_back(plain::Read(count, nothing, records));
            }
            auto script = std::make_unique<ZD_SCRIPT>();
            script->pProject = &project;
            PARSED_TREE parsed(node);
            ASSERT_TRUE(parsed.Get()) << where;
            script->Read(parsed.Get());
            script->Resolve();
            // The plain form padded and resolved the same way.
            while (plains[k].size() < 16) plains[k].push_back(plain::SHEET(static_cast<size_t>(sizeX * sizeY)));
            for (size_t s = 0; s < plains[k].size(); s++)
                for (ZD_SCRIPT_LOGIC& cell : plains[k][s]) {
                    cell.Sheet = static_cast<int32_t>(s);
                    cell.ResolveResources(&project);
                }
            ASSERT_EQ(script->Sheets.Count, static_cast<int32_t>(plains[k].size())) << where;
            for (int32_t s = 0; s < script->Sheets.Count; s++)
                ExpectSameCells(*script->Sheets[s], plains[k][static_cast<size_t>(s)], where + " read " + std::to_string(k) + "/" + std::to_string(s));
            scripts.push_back(std::move(script));
        }
        // Copies from one script into another, as game start makes them, over and over.
        for (int copy = 0; copy < 8; copy++) {
            int to = random(SCRIPTS), from = random(SCRIPTS);
            ZD_SCRIPT& t = *scripts[static_cast<size_t>(to)];
            const ZD_SCRIPT& f = *scripts[static_cast<size_t>(from)];
            int32_t j = random(std::min(t.Sheets.Count, f.Sheets.Count));
            if (t.Sheets[j] == f.Sheets[j]) continue;
            t.Sheets[j]->CopyResized(f.Sheets[j], f.SizeX, f.SizeY, t.SizeX, t.SizeY);
            plains[to][static_cast<size_t>(j)] = plain::CopyResized(plains[from][static_cast<size_t>(j)], f.SizeX, f.SizeY, t.SizeX, t.SizeY);
            std::string step = where + " copy " + std::to_string(copy);
            ExpectSameCells(*t.Sheets[j], plains[to][static_cast<size_t>(j)], step);
            // A thread leaving an empty cell sets its OUTDIR to 0; nothing else may move.
            for (int32_t n = 0; n < t.Sheets[j]->CellCount(); n++) {
                ZD_SCRIPT_LOGIC* cell = t.Sheets[j]->CellAt(n);
                if (cell->Group == 0 && random(2)) {
                    cell->OutDir = 0;
                    plains[to][static_cast<size_t>(j)][static_cast<size_t>(n)].OutDir = 0;
                }
            }
            for (int k = 0; k < SCRIPTS; k++)
                for (int32_t s = 0; s < scripts[static_cast<size_t>(k)]->Sheets.Count; s++)
                    ExpectSameCells(*scripts[static_cast<size_t>(k)]->Sheets[s], plains[k][static_cast<size_t>(s)],
                                    step + " then " + std::to_string(k) + "/" + std::to_string(s));
        }
        // Writing gives what writing the plain cells gives.
        for (int k = 0; k < SCRIPTS; k++) {
            ZD_SCRIPT& s = *scripts[static_cast<size_t>(k)];
            for (int32_t i = 0; i < s.Sheets.Count; i++) {
                ZD_SCRIPT_SHEET copy;
                copy.AddEmptyCells(static_cast<int32_t>(plains[k][static_cast<size_t>(i)].size()));
                for (int32_t n = 0; n < copy.CellCount(); n++) copy.CellAt(n)->Assign(plains[k][static_cast<size_t>(i)][static_cast<size_t>(n)]);
                ZD_BIN a, b;
                s.Sheets[i]->Write(&a);
                copy.Write(&b);
                ASSERT_EQ(TreeImage(a), TreeImage(b)) << where << " write " << k << "/" << i;
            }
        }
    }
}
