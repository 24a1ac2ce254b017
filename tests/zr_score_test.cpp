#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "definition_fixtures.h"
#include "memory_limit.h"
#include "score_fixtures.h"
#include "scratch_dir.h"
#include "test_world.h"
#include "zd_bin.h"
#include "zr_game.h"
#include "zr_player.h"
#include "zr_score.h"

namespace {

const char DEFAULT_NAME[16] = {'N', 'O', ' ', 'E', 'N', 'T', 'R', 'Y', ' ', '.', '.', ' ', ' ', ' ', ' ', 0};

// Each test runs in a folder of its own, where score.bin is read and written.
class ScoreTest : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zdscore-"};
    std::string Dir;
    std::string OldDir;
    TEST_WORLD Game;

    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        OldDir = cwd;
        ASSERT_TRUE(Scratch.Made());
        Dir = Scratch.Path.string();
        ASSERT_EQ(::chdir(Dir.c_str()), 0);
        Game.Start();
    }
    void TearDown() override
    {
        Game.reset();
        ASSERT_EQ(::chdir(OldDir.c_str()), 0);
    }
    ZR_SCORETABLE& Table() { return Game->ScoreTable; }

    static std::vector<uint8_t> ReadAll(const std::string& path)
    {
        if (!std::filesystem::is_regular_file(path)) return {};
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<uint8_t> Image(ZD_BIN& tree)
    {
        size_t size = 0;
        uint8_t* image = tree.Finalize(&size);
        std::vector<uint8_t> bytes(image, image + size);
        std::free(image);
        return bytes;
    }
};

// The image laid out word by word, independent of the record-tree writer.
struct IMAGE {
    std::vector<uint8_t> Bytes;
    void Word(uint32_t v)
    {
        for (int k = 0; k < 4; k++) Bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void Int(const char* key, int32_t v)
    {
        Word(HashName(key) << 1);
        Word(static_cast<uint32_t>(v));
    }
    void Array(const char* key, const void* data, uint32_t size)
    {
        Word((HashName(key) << 1) | 1u);
        Word(size);
        const uint8_t* p = static_cast<const uint8_t*>(data);
        Bytes.insert(Bytes.end(), p, p + size);
        while (Bytes.size() % 8) Bytes.push_back(0);
    }
};

TEST_F(ScoreTest, DefaultTableHoldsItsRows)
{
    for (int i = 0; i < 100; i++) {
        const ZR_SCORETABLE::ENTRY& e = Table().Entries[i];
        ASSERT_EQ(e.Score, 10000 - 100 * i) << i;
        ASSERT_EQ(e.Stage, 0);
        ASSERT_EQ(e.Type, 0);
        ASSERT_EQ(e.Option, 0);
        ASSERT_EQ(e.ReplaySlot, -1);
        ASSERT_EQ(std::memcmp(e.Name, DEFAULT_NAME, 16), 0) << i;
    }
}

// Plays entering one after another: equal scores rank below the older row, slots go to the first
// unused one, and a play that beats no row leaves the table as it was.
TEST_F(ScoreTest, InsertRanksPlaysAndChoosesReplaySlots)
{
    struct STEP {
        int32_t Score;
        bool Entered;
        int32_t Rank;
        int32_t Slot;
    };
    const STEP steps[] = {
        {10000, true, 1, 0},   // ties with the default 10000, so below it
        {10001, true, 0, 1},   //
        {9950, true, 3, 2},    // rows: 10001, 10000, 10000, [9950], 9900
        {400, false, -7, -1},  // row 99 is now the default 400 (10000 - 100 * 96): equal does not enter
        {401, true, 99, 3},    //
        {401, false, -7, -1},  // ties with the new row 99
        {-5, false, -7, -1},
        {INT32_MIN, false, -7, -1},
    };
    for (const STEP& s : steps) {
        ZR_SCORETABLE::ENTRY e;
        e.Score = s.Score;
        e.Stage = 4;
        e.ReplaySlot = 77;  // what the caller brings is never kept
        std::memcpy(e.Name, "PLAYER", 7);
        ZR_SCORETABLE::ENTRY before[100];
        std::memcpy(before, Table().Entries, sizeof before);
        int32_t rank = -7;
        ASSERT_EQ(Table().Insert(e, rank), s.Entered) << s.Score;
        EXPECT_EQ(rank, s.Rank) << s.Score;
        if (!s.Entered) {
            EXPECT_EQ(std::memcmp(before, Table().Entries, sizeof before), 0) << s.Score;
            continue;
        }
        EXPECT_EQ(e.ReplaySlot, s.Slot) << s.Score;
        const ZR_SCORETABLE::ENTRY& row = Table().Entries[s.Rank];
        EXPECT_EQ(row.Score, s.Score);
        EXPECT_EQ(row.Stage, 4);
        EXPECT_EQ(row.ReplaySlot, s.Slot);
        EXPECT_STREQ(row.Name, "PLAYER");
        // The rows below moved down by one, the old row 99 dropped.
        for (int i = s.Rank + 1; i < 100; i++) ASSERT_EQ(std::memcmp(&Table().Entries[i], &before[i - 1], sizeof before[0]), 0) << i;
    }
    for (int i = 1; i < 100; i++) ASSERT_GE(Table().Entries[i - 1].Score, Table().Entries[i].Score);
}

TEST_F(ScoreTest, InsertReusesTheSlotOfTheDroppedRow)
{
    struct CASE {
        int32_t FreeSlot;  // -1: every row holds a slot
        int32_t Score;
        int32_t Rank;
        int32_t Slot;
    };
    const CASE cases[] = {
        {-1, 5050, 50, 99},  // row 99 (slot 99) drops out and its slot is taken again
        {-1, 150, 99, -1},   // Kept: the row replaced in place still counts, so nothing is free
        {42, 150, 99, 42},   //
        {42, 9999, 1, 42},   // the lowest free slot wins over the dropped row's 99
        {0, 20000, 0, 0},
    };
    for (const CASE& c : cases) {
        Table().Reset();
        for (int i = 0; i < 100; i++) Table().Entries[i].ReplaySlot = i;
        if (c.FreeSlot >= 0) Table().Entries[c.FreeSlot].ReplaySlot = -1;
        ZR_SCORETABLE::ENTRY e;
        e.Score = c.Score;
        int32_t rank = -1;
        ASSERT_TRUE(Table().Insert(e, rank)) << c.Score;
        EXPECT_EQ(rank, c.Rank) << c.Score;
        EXPECT_EQ(e.ReplaySlot, c.Slot) << c.FreeSlot << " " << c.Score;
        EXPECT_EQ(Table().Entries[c.Rank].ReplaySlot, c.Slot);
        // No two rows share a slot.
        bool seen[100] = {};
        for (const ZR_SCORETABLE::ENTRY& row : Table().Entries) {
            if (row.ReplaySlot < 0) continue;
            ASSERT_FALSE(seen[row.ReplaySlot]) << row.ReplaySlot;
            seen[row.ReplaySlot] = true;
        }
    }
}

TEST_F(ScoreTest, EnterHighScoreEntersTheFirstPlayer)
{
    struct CASE {
        bool Player;
        int32_t Score;
        int32_t Stage;
        int32_t Result;
        int32_t Rank;
    };
    const CASE cases[] = {
        {true, 10000, 2, 0, 1},
        {true, 10001, -1, 0, 0},  // every stage cleared
        {true, 100, 0, -1, -1},   // equal to row 99
        {false, 50000, 0, -1, -1},
    };
    for (const CASE& c : cases) {
        Game.Start();
        Game->PlayerType = 3;
        Game->ScoreInserted = true;
        Game->InsertedRank = -1;
        if (c.Player) {
            ZR_PLAYER* player = new ZR_PLAYER;
            player->Score = c.Score;
            Game->Players.Add(player);
        }
        EXPECT_EQ(Game->EnterHighScore(c.Stage), c.Result) << c.Score;
        EXPECT_EQ(Game->ScoreInserted, c.Rank >= 0);
        if (c.Rank < 0) continue;
        EXPECT_EQ(Game->InsertedRank, c.Rank);
        const ZR_SCORETABLE::ENTRY& row = Table().Entries[c.Rank];
        EXPECT_EQ(row.Score, c.Score);
        EXPECT_EQ(row.Stage, c.Stage);
        EXPECT_EQ(row.Type, 3);
        EXPECT_EQ(row.Option, 0);
        EXPECT_EQ(row.ReplaySlot, c.Result);
        const char name[16] = {'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(row.Name, name, 16), 0);
    }
}

// The default table with a pattern of flags, against the image laid out from the file's layout.
TEST_F(ScoreTest, DefaultSaveIsTheExpectedImage)
{
    for (int i = 0; i < 256; i++) Game->GlobalFlags[i] = i * 7919 - 1000000;
    IMAGE root;
    root.Word(0);
    root.Word(9056);
    root.Word(100);
    root.Word(8 + 8 + 1024);
    root.Int("VERSION", 1);
    uint8_t flags[1024];
    for (int i = 0; i < 256; i++) {
        uint32_t v = static_cast<uint32_t>(i * 7919 - 1000000);
        for (int k = 0; k < 4; k++) flags[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    root.Array("GLOBALFLAG2", flags, 1024);
    for (int i = 0; i < 100; i++) {
        char key[16];
        std::snprintf(key, sizeof key, "BUF:%08d", i);
        root.Word(HashName(key));
        root.Word(80);
        root.Word(0);
        root.Word(64);
        root.Int("SCORE", 10000 - 100 * i);
        root.Int("STAGE", 0);
        root.Int("TYPE", 0);
        root.Int("OPTION", 0);
        root.Int("REPLAY", -1);
        root.Array("NAME", DEFAULT_NAME, 16);
    }
    ASSERT_EQ(root.Bytes.size(), 9056u);

    Table().Save();
    EXPECT_EQ(ReadAll("score.bin"), root.Bytes);
    EXPECT_FALSE(std::ifstream("score.bin.tmp").good());
}

// What follows a name's terminator never reaches the file, and a name filling all 16 bytes is cut
// to 15 characters.
TEST_F(ScoreTest, SaveWritesNamesTerminatedAndClean)
{
    struct CASE {
        char Name[16];
        char Written[16];
    };
    const CASE cases[] = {
        {{'B', 'O', 'B', 0, 'X', 'Y', 'Z', 'W', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'},
         {'B', 'O', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'},
         {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 0}},
        {{0, 'G', 'A', 'R', 'B', 'A', 'G', 'E', 0, 0, 0, 0, 0, 0, 0, 1}, {}},
    };
    for (const CASE& c : cases) {
        Table().Reset();
        std::memcpy(Table().Entries[7].Name, c.Name, 16);
        Table().Save();
        std::vector<uint8_t> bytes = ReadAll("score.bin");
        ASSERT_EQ(bytes.size(), 9056u);
        std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(bytes.data(), bytes.size()));
        ASSERT_TRUE(tree);
        int32_t size = 0;
        const void* name = tree->GetChildAt("BUF", 7)->GetArray("NAME", &size);
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(size, 16);
        EXPECT_EQ(std::memcmp(name, c.Written, 16), 0) << c.Name[0];
    }
}

TEST_F(ScoreTest, SavedTableLoadsBack)
{
    for (int i = 0; i < 100; i++) {
        ZR_SCORETABLE::ENTRY& e = Table().Entries[i];
        e.Score = 500000 - 37 * i;
        e.Stage = i % 5 - 1;
        e.Type = i % 3;
        e.Option = i * 11;
        e.ReplaySlot = (i * 13) % 100;
        std::snprintf(e.Name, 16, "P%02d", i);
    }
    for (int i = 0; i < 256; i++) Game->GlobalFlags[i] = INT32_MIN + i;
    ZR_SCORETABLE::ENTRY saved[100];
    std::memcpy(saved, Table().Entries, sizeof saved);
    Table().Save();

    Game.Start();
    for (int i = 0; i < 256; i++) Game->GlobalFlags[i] = 5;
    Table().Load();
    for (int i = 0; i < 100; i++) {
        const ZR_SCORETABLE::ENTRY& e = Table().Entries[i];
        ASSERT_EQ(e.Score, saved[i].Score);
        ASSERT_EQ(e.Stage, saved[i].Stage);
        ASSERT_EQ(e.Type, saved[i].Type);
        ASSERT_EQ(e.Option, saved[i].Option);
        ASSERT_EQ(e.ReplaySlot, saved[i].ReplaySlot);
        ASSERT_STREQ(e.Name, saved[i].Name);
    }
    for (int i = 0; i < 256; i++) ASSERT_EQ(Game->GlobalFlags[i], INT32_MIN + i);
}

// Files the table meets: rows or keys missing, slots out of range, names of any length, flags of
// any length.
TEST_F(ScoreTest, LoadReadsMissingAndOddFieldsSafely)
{
    struct CASE {
        const char* What;
        void (*Edit)(ZD_BIN& root);
        int32_t Row;
        ZR_SCORETABLE::ENTRY Expected;
    };
    auto row = [](int32_t score, int32_t stage, int32_t slot, const char* name) {
        ZR_SCORETABLE::ENTRY e;
        e.Score = score;
        e.Stage = stage;
        e.Type = 1;
        e.Option = 2;
        e.ReplaySlot = slot;
        std::memcpy(e.Name, name, 16);
        return e;
    };
    ZR_SCORETABLE::ENTRY missing;
    std::memcpy(missing.Name, DEFAULT_NAME, 16);
    const CASE cases[] = {
        {"row present", [](ZD_BIN&) {}, 5, row(505, 3, 5, "ROW05\0\0\0\0\0\0\0\0\0\0")},
        {"row missing", [](ZD_BIN& r) { r.GetChildAt("BUF", 5)->Hash = HashName("GONE"); }, 5, missing},
        {"row under another key", [](ZD_BIN& r) { r.GetChildAt("BUF", 5)->Hash = 0; }, 5, missing},
        {"no REPLAY", [](ZD_BIN&) {}, 5, row(505, 3, -1, "ROW05\0\0\0\0\0\0\0\0\0\0")},
        {"REPLAY 150, unterminated NAME", [](ZD_BIN&) {}, 6, row(606, 3, -1, "ZZZZZZZZZZZZZZZ")},
        {"short NAME", [](ZD_BIN&) {}, 8, row(808, 3, 99, "AB ENTRY ..    ")},
        {"REPLAY -2", [](ZD_BIN&) {}, 9, row(909, 3, -1, "ROW09\0\0\0\0\0\0\0\0\0\0")},
    };
    for (const CASE& c : cases) {
        ZD_BIN root;
        root.WriteInt("VERSION", 1);
        for (int i = 0; i < 100; i++) {
            ZD_BIN* r = root.CreateChildAt("BUF", i);
            r->WriteInt("SCORE", i * 101);
            r->WriteInt("STAGE", 3);
            r->WriteInt("TYPE", 1);
            r->WriteInt("OPTION", 2);
            if (std::string(c.What) == "no REPLAY" && i == 5) {
                // a table from before replays: the key is absent
            } else {
                r->WriteInt("REPLAY", i == 6 ? 150 : i == 8 ? 99 : i == 9 ? -2 : i);
            }
            char name[16] = {};
            std::snprintf(name, sizeof name, "ROW%02d", i);
            if (i == 6) {
                std::memset(name, 'Z', 16);
                r->WriteArray("NAME", name, 16);
            } else if (i == 8) {
                r->WriteArray("NAME", "AB", 2);
            } else {
                r->WriteArray("NAME", name, 16);
            }
        }
        c.Edit(root);
        WriteAll("score.bin", Image(root));
        Table().Load();
        const ZR_SCORETABLE::ENTRY& e = Table().Entries[c.Row];
        EXPECT_EQ(e.Score, c.Expected.Score) << c.What;
        EXPECT_EQ(e.Stage, c.Expected.Stage) << c.What;
        EXPECT_EQ(e.Type, c.Expected.Type) << c.What;
        EXPECT_EQ(e.Option, c.Expected.Option) << c.What;
        EXPECT_EQ(e.ReplaySlot, c.Expected.ReplaySlot) << c.What;
        EXPECT_EQ(std::memcmp(e.Name, c.Expected.Name, 16), 0) << c.What << ": " << std::string(e.Name, 16);
        // The neighbours read as written.
        EXPECT_EQ(Table().Entries[4].Score, 404) << c.What;
        EXPECT_EQ(Table().Entries[4].ReplaySlot, 4) << c.What;
        EXPECT_EQ(Table().Entries[99].Score, 9999) << c.What;
    }
}

TEST_F(ScoreTest, LoadSetsTheFlagsTheFileHolds)
{
    struct CASE {
        int32_t Bytes;  // -1: no GLOBALFLAG2
    };
    const CASE cases[] = {{8}, {1024}, {2000}, {6}, {-1}, {0}};
    for (const CASE& c : cases) {
        ZD_BIN root;
        root.WriteInt("VERSION", 1);
        std::vector<uint8_t> flags(c.Bytes > 0 ? static_cast<size_t>(c.Bytes) : 0);
        for (size_t k = 0; k < flags.size(); k++) flags[k] = static_cast<uint8_t>(k % 4 == 0 ? 1 + k / 4 : 0);
        if (c.Bytes >= 0) root.WriteArray("GLOBALFLAG2", flags.data(), c.Bytes);
        WriteAll("score.bin", Image(root));
        for (int i = 0; i < 256; i++) Game->GlobalFlags[i] = -9;
        Table().Load();
        for (int i = 0; i < 256; i++) {
            // Flag i's low byte is 1 + i, its other bytes 0; only the first 1024 bytes count.
            int32_t expected = 4 * i < c.Bytes ? static_cast<int32_t>(static_cast<uint8_t>(1 + i)) : 0;
            ASSERT_EQ(Game->GlobalFlags[i], expected) << c.Bytes << " flag " << i;
        }
        // Every row is missing: zeros, default names, no replays.
        EXPECT_EQ(Table().Entries[0].Score, 0);
        EXPECT_EQ(Table().Entries[0].ReplaySlot, -1);
        EXPECT_STREQ(Table().Entries[0].Name, DEFAULT_NAME);
    }
}

// Without a readable file the table holds its defaults and the flags are left alone, whatever was
// in the table before.
TEST_F(ScoreTest, LoadOfNoUsableFileGivesTheDefaults)
{
    ZD_BIN good;
    good.WriteInt("VERSION", 1);
    for (int i = 0; i < 100; i++) good.CreateChildAt("BUF", i)->WriteInt("SCORE", 1);
    int32_t flag = 3;
    good.WriteArray("GLOBALFLAG2", &flag, 4);
    std::vector<uint8_t> image = Image(good);
    struct CASE {
        const char* What;
        size_t Keep;  // bytes of the image kept; SIZE_MAX: no file
    };
    const CASE cases[] = {
        {"missing", SIZE_MAX}, {"empty", 0}, {"header only", 16}, {"truncated", image.size() - 1}, {"half", image.size() / 2},
    };
    for (const CASE& c : cases) {
        ::unlink("score.bin");
        if (c.Keep != SIZE_MAX) WriteAll("score.bin", std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(c.Keep)));
        for (ZR_SCORETABLE::ENTRY& e : Table().Entries) e.Score = 7;
        for (int i = 0; i < 256; i++) Game->GlobalFlags[i] = 40 + i;
        Table().Load();
        ZR_SCORETABLE defaults;
        EXPECT_EQ(std::memcmp(Table().Entries, defaults.Entries, sizeof defaults.Entries), 0) << c.What;
        for (int i = 0; i < 256; i++) ASSERT_EQ(Game->GlobalFlags[i], 40 + i) << c.What;
    }
    WriteAll("score.bin", image);
    Table().Load();
    EXPECT_EQ(Table().Entries[50].Score, 1);
    EXPECT_EQ(Game->GlobalFlags[0], 3);
}

// A write that cannot complete leaves the old file and says so, with the folder and the system's
// reason on the line after the message; an empty folder left at the temporary's name is no such
// write.
TEST_F(ScoreTest, FailedSaveKeepsTheOldFileAndIsReported)
{
    std::vector<uint8_t> old = {1, 2, 3, 4, 5};
    WriteAll("score.bin", old);
    ASSERT_EQ(::mkdir("score.bin.tmp", 0700), 0);
    WriteAll("score.bin.tmp/kept", {9});  // the temporary copy cannot be made
    {
        DEBUG_CAPTURE capture;
        Table().Save();
        EXPECT_EQ(ReadAll("score.bin"), old);
        EXPECT_EQ(capture.Text, "score.bin could not be written\n  in " + std::filesystem::canonical(Dir).string() +
                                    ": Directory not empty (removing the folder score.bin.tmp)\n");
        EXPECT_EQ(ReadAll("score.bin.tmp/kept"), std::vector<uint8_t>{9});
    }
    ::unlink("score.bin.tmp/kept");
    DEBUG_CAPTURE quiet;
    Table().Save();
    EXPECT_EQ(ReadAll("score.bin").size(), 9056u);
    EXPECT_EQ(quiet.Text, "");
    EXPECT_FALSE(std::filesystem::exists("score.bin.tmp"));
}

// Row by row what ScoreFileImage holds, and its flags.
::testing::AssertionResult HoldsTheFixtureTable(ZR_GAME& game)
{
    for (int i = 0; i < 100; i++) {
        const ZR_SCORETABLE::ENTRY& e = game.ScoreTable.Entries[i];
        if (e.Score != 50000 - 10 * i || e.Stage != 1 || e.Type != 0 || e.Option != 0 || e.ReplaySlot != (i < 5 ? i : -1) ||
            std::strcmp(e.Name, "ROW") != 0)
            return ::testing::AssertionFailure() << "row " << i << " differs";
    }
    if (game.GlobalFlags[0] != 11 || game.GlobalFlags[255] != -3) return ::testing::AssertionFailure() << "the flags differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HoldsTheDefaults(const ZR_SCORETABLE& table)
{
    ZR_SCORETABLE defaults;
    if (std::memcmp(table.Entries, defaults.Entries, sizeof defaults.Entries) != 0) return ::testing::AssertionFailure() << "not the default table";
    return ::testing::AssertionSuccess();
}

ino_t Inode(const char* path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 ? st.st_ino : 0;
}

// A table file that exists but cannot be used is moved aside as it stands before the first save
// replaces it, and one line says where it went; later saves move nothing more.
TEST_F(ScoreTest, AFileThatFailsToLoadIsKeptAsideBeforeTheTableIsSaved)
{
    const std::vector<uint8_t> damaged = WithDamagedRowHeader(ScoreFileImage());
    ASSERT_EQ(PARSED_TREE(damaged).Get(), nullptr) << "the damaged image still parses";
    std::vector<uint8_t> oversized = ScoreFileImage();
    oversized.resize(2 << 20);  // a whole table followed by zeros, twice the 1 MiB a table file may take
    struct CASE {
        const char* What;
        std::function<void()> Make;
        std::vector<uint8_t> Bytes;  // what the kept file holds; empty for a folder or a pipe
    };
    const CASE cases[] = {
        {"one bit flipped in a node header", [&] { WriteAll("score.bin", damaged); }, damaged},
        {"a table past the size a table file may take", [&] { WriteAll("score.bin", oversized); }, oversized},
        {"a folder", [] {
             ::mkdir("score.bin", 0700);
             WriteAll("score.bin/inside", {1, 2});
         }, {}},
        {"a named pipe", [] { ::mkfifo("score.bin", 0600); }, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all("score.bin");
        std::filesystem::remove_all("score.bin.bad");
        c.Make();
        const ino_t original = Inode("score.bin");
        ASSERT_NE(original, 0u);
        Game->GlobalFlags[0] = 77;
        Table().Load();
        EXPECT_TRUE(HoldsTheDefaults(Table()));
        EXPECT_EQ(Game->GlobalFlags[0], 77);
        {
            DEBUG_CAPTURE capture;
            Table().Save();
            EXPECT_EQ(capture.Text, "score.bin could not be read: kept as score.bin.bad\n");
        }
        EXPECT_EQ(Inode("score.bin.bad"), original);
        if (!c.Bytes.empty()) {
            EXPECT_EQ(ReadAll("score.bin.bad"), c.Bytes);
        }
        if (std::string(c.What) == "a folder") {
            EXPECT_EQ(ReadAll("score.bin.bad/inside"), (std::vector<uint8_t>{1, 2}));
        }
        EXPECT_EQ(ReadAll("score.bin").size(), 9056u);
        {
            DEBUG_CAPTURE quiet;
            Table().Save();
            EXPECT_EQ(quiet.Text, "");
        }
        EXPECT_EQ(Inode("score.bin.bad.1"), 0u);
        Table().Load();
        EXPECT_TRUE(HoldsTheDefaults(Table()));
        EXPECT_EQ(Game->GlobalFlags[0], 77);
    }
}

// A kept file never overwrites another: each takes the next free name, and a name that anything
// holds, a link to nowhere too, is passed over.
TEST_F(ScoreTest, FilesKeptAsideNeverOverwriteEachOther)
{
    ASSERT_EQ(::symlink("nowhere", "score.bin.bad.1"), 0);
    const char* const names[] = {"score.bin.bad", "score.bin.bad.2", "score.bin.bad.3"};
    std::vector<std::vector<uint8_t>> versions;
    for (const char* name : names) {
        std::vector<uint8_t> bytes = WithDamagedRowHeader(ScoreFileImage());
        bytes.back() = static_cast<uint8_t>(versions.size() + 1);
        versions.push_back(bytes);
        WriteAll("score.bin", bytes);
        Table().Load();
        DEBUG_CAPTURE capture;
        Table().Save();
        EXPECT_EQ(capture.Text, std::string("score.bin could not be read: kept as ") + name + "\n");
    }
    for (size_t i = 0; i < versions.size(); i++) EXPECT_EQ(ReadAll(names[i]), versions[i]) << names[i];
    char link[16] = {};
    EXPECT_EQ(::readlink("score.bin.bad.1", link, sizeof link - 1), 7);
    EXPECT_STREQ(link, "nowhere");
}

// With every name for a kept file taken the damaged file cannot be moved, and the table is not
// saved over it; it says so.
TEST_F(ScoreTest, ADamagedFileThatCannotBeKeptAsideIsNotSavedOver)
{
    ASSERT_EQ(::symlink("nowhere", "score.bin.bad"), 0);
    for (int n = 1; n < 1000; n++) ASSERT_EQ(::symlink("nowhere", ("score.bin.bad." + std::to_string(n)).c_str()), 0);
    const std::vector<uint8_t> damaged = WithDamagedRowHeader(ScoreFileImage());
    WriteAll("score.bin", damaged);
    Table().Load();
    {
        DEBUG_CAPTURE capture;
        Table().Save();
        EXPECT_EQ(capture.Text, "score.bin could not be read and cannot be kept aside: the table is not saved\n  in " + std::filesystem::canonical(Dir).string() +
                                    ": every name from score.bin.bad to score.bin.bad.999 is taken\n");
    }
    EXPECT_EQ(ReadAll("score.bin"), damaged);
    // Once a name is free again the next save keeps the file there, then writes the table.
    ASSERT_EQ(::unlink("score.bin.bad.500"), 0);
    DEBUG_CAPTURE capture;
    Table().Save();
    EXPECT_EQ(capture.Text, "score.bin could not be read: kept as score.bin.bad.500\n");
    EXPECT_EQ(ReadAll("score.bin.bad.500"), damaged);
    EXPECT_EQ(ReadAll("score.bin").size(), 9056u);
}

// Only a file that failed is kept: without one, or after one that loaded, nothing is moved and the
// save says nothing. A valid table loads row for row and is written back byte for byte.
TEST_F(ScoreTest, AMissingEmptyOrValidFileIsNeverKeptAside)
{
    const std::vector<uint8_t> valid = ScoreFileImage();
    struct CASE {
        const char* What;
        bool Write;
        std::vector<uint8_t> Bytes;
    };
    const CASE cases[] = {{"missing", false, {}}, {"empty", true, {}}, {"valid", true, valid}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        ::unlink("score.bin");
        if (c.Write) WriteAll("score.bin", c.Bytes);
        Game.Start();
        Table().Load();
        EXPECT_TRUE(c.Bytes.empty() ? HoldsTheDefaults(Table()) : HoldsTheFixtureTable(*Game));
        DEBUG_CAPTURE capture;
        Table().Save();
        EXPECT_EQ(capture.Text, "");
        EXPECT_EQ(Inode("score.bin.bad"), 0u);
        if (!c.Bytes.empty()) {
            EXPECT_EQ(ReadAll("score.bin"), valid);
        }
    }
}

// The bound on the file's size holds at exactly its size: a table grown by an unknown array to
// 1 MiB loads, one grown a record further is refused. The array goes at the end of the root's
// own fields, so every row still reads.
TEST_F(ScoreTest, AFileOfExactlyTheBoundLoadsAndOneRecordMoreIsRefused)
{
    struct CASE {
        uint32_t Size;
        bool Loads;
    } cases[] = {{1u << 20, true}, {(1u << 20) + 8, false}, {(1u << 20) - 8, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size) + " bytes");
        Game.Start();
        Table().Entries[3].Score = 123456;
        Table().Save();
        std::vector<uint8_t> bytes = ReadAll("score.bin");
        ASSERT_EQ(bytes.size(), 9056u);
        auto word = [&bytes](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
        };
        auto put = [](std::vector<uint8_t>& to, size_t at, uint32_t v) {
            for (int k = 0; k < 4; k++) to[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
        };
        const uint32_t grow = c.Size - 9056u;  // one array record: its two words and its bytes
        const size_t fieldsEnd = 16 + word(12);
        IMAGE pad;
        std::vector<uint8_t> zeros(grow - 8, 0);
        pad.Array("PADDING", zeros.data(), grow - 8);
        ASSERT_EQ(pad.Bytes.size(), grow);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(fieldsEnd), pad.Bytes.begin(), pad.Bytes.end());
        put(bytes, 4, c.Size);
        put(bytes, 12, word(12) + grow);
        WriteAll("score.bin", bytes);

        Game.Start();
        Table().Load();
        if (c.Loads)
            EXPECT_EQ(Table().Entries[3].Score, 123456);
        else
            EXPECT_TRUE(HoldsTheDefaults(Table()));
    }
}

// A file far larger than any table (a whole table, then a sparse 3 GB tail) is refused before
// anything is allocated for it, and kept aside at the save.
TEST_F(ScoreTest, AHugeFileIsRefusedWithoutAllocatingForIt)
{
#ifdef ZD_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    WriteAll("score.bin", ScoreFileImage());
    ASSERT_EQ(::truncate("score.bin", off_t(3) << 30), 0);
    EXPECT_TRUE(EndsWellUnderAMemoryLimit(rlim_t(256) << 20, [&] {
        Game->GlobalFlags[0] = 77;
        Table().Load();
        if (!HoldsTheDefaults(Table())) return 1;
        if (Game->GlobalFlags[0] != 77) return 2;
        Table().Save();
        if (Inode("score.bin.bad") == 0) return 3;
        return ReadAll("score.bin").size() == 9056u ? 0 : 4;
    }));
}

// A play whose replay cannot be written keeps its row, but the row offers no replay: the table is
// saved with -1 where the slot would have been.
TEST_F(ScoreTest, APlayWhoseReplayCannotBeWrittenKeepsNoReplaySlot)
{
    TEST_PROJECT tp;
    tp.Project.Stages.Add(ZD_GUID{});
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "replay00.bin cannot be written" : "replay00.bin can be written");
        std::filesystem::remove_all("replay00.bin");
        std::filesystem::remove("score.bin");
        if (blocked) {
            ASSERT_EQ(::mkdir("replay00.bin", 0700), 0);
            WriteAll("replay00.bin/inside", {1});
        }
        Game.Start({.pProject = &tp.Project});
        ZR_PLAYER* player = new ZR_PLAYER;
        player->pGame = Game.get();
        player->Score = 20000;
        Game->Players.Add(player);
        Game->Recording = true;
        Game->Scene = 6;
        Game->Step = 0;
        Game->StageIndex = 1;  // past the one stage of the list: the play ends
        DEBUG_CAPTURE capture;
        Game->UpdateScene();
        ASSERT_EQ(Game->Scene, 7);
        ASSERT_TRUE(Game->ScoreInserted);
        ASSERT_EQ(Game->InsertedRank, 0);
        const int32_t slot = blocked ? -1 : 0;
        EXPECT_EQ(Table().Entries[0].Score, 20000);
        EXPECT_EQ(Table().Entries[0].ReplaySlot, slot);
        PARSED_TREE saved(ReadAll("score.bin"));
        ASSERT_NE(saved.Get(), nullptr);
        EXPECT_EQ(saved->GetChildAt("BUF", 0)->GetInt("SCORE", 0), 20000);
        EXPECT_EQ(saved->GetChildAt("BUF", 0)->GetInt("REPLAY", 7), slot);
        const std::string failed = "replay00.bin could not be written\n  in " + std::filesystem::canonical(Dir).string() + ": Is a directory (renaming replay00.bin.tmp to replay00.bin)\n";
        EXPECT_EQ(capture.Text.find(failed) != std::string::npos, blocked) << capture.Text;
        EXPECT_EQ(std::filesystem::is_regular_file("replay00.bin"), !blocked);
    }
}

}  // namespace
