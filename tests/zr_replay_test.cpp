#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "memory_limit.h"
#include "scratch_dir.h"
#include "zd_bin.h"
#include "zd_bytes.h"
#include "zr_replay.h"

namespace {

constexpr uint32_t START = 0x00000001u;
constexpr uint32_t END = 0x00000003u;
constexpr uint32_t Stage(uint32_t n)
{
    return 0x00000005u | (n << 16);
}
constexpr uint32_t RunOf(uint32_t word, uint32_t frames)
{
    return (word << 16) | (frames << 1);
}

// One step a scene or a frame takes with the recorder.
struct OP {
    char Kind;  // 'w' Filter Count frames of Word, 'm' MarkStage(Count), 'f' Finish
    uint16_t Word;
    int32_t Count;
};

void Record(ZR_REPLAY& r, const std::vector<OP>& ops)
{
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    for (const OP& op : ops) {
        if (op.Kind == 'w') {
            for (int32_t k = 0; k < op.Count; k++) ASSERT_EQ(r.Filter(op.Word), op.Word);
        }
        if (op.Kind == 'm') r.MarkStage(op.Count);
        if (op.Kind == 'f') r.Finish();
    }
}

std::vector<uint32_t> Entries(const ZR_REPLAY& r)
{
    return std::vector<uint32_t>(r.pEntries, r.pEntries + r.EntryCount);
}

class ReplayTest : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zdreplay-"};
    std::string Dir;
    std::string OldDir;

    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        OldDir = cwd;
        ASSERT_TRUE(Scratch.Made());
        Dir = Scratch.Path.string();
        ASSERT_EQ(::chdir(Dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(::chdir(OldDir.c_str()), 0);
    }
    static std::vector<uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteTree(const std::string& path, ZD_BIN& tree)
    {
        size_t size = 0;
        uint8_t* image = tree.Finalize(&size);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image), static_cast<std::streamsize>(size));
        std::free(image);
    }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
};

TEST_F(ReplayTest, RecordingWritesRunsAndMarkers)
{
    struct CASE {
        const char* What;
        std::vector<OP> Ops;
        std::vector<uint32_t> Expected;
    };
    const CASE cases[] = {
        {"the last frame before a stage start belongs to the stage before",
         {{'m', 0, 0}, {'w', 0xA, 2}, {'w', 0xB, 3}, {'m', 0, 1}, {'w', 0xC, 1}, {'f', 0, 0}},
         {START, Stage(0), RunOf(0xA, 2), RunOf(0xB, 3), Stage(1), RunOf(0xC, 1), END}},
        {"a marker ends the run even when the word goes on",
         {{'m', 0, 0}, {'w', 0x1234, 2}, {'m', 0, 3}, {'w', 0x1234, 4}, {'f', 0, 0}},
         {START, Stage(0), RunOf(0x1234, 2), Stage(3), RunOf(0x1234, 4), END}},
        {"one word for 100000 frames",
         {{'m', 0, 0}, {'w', 0x0041, 100000}, {'f', 0, 0}},
         {START, Stage(0), RunOf(0x41, 32753), RunOf(0x41, 32753), RunOf(0x41, 32753), RunOf(0x41, 1741), END}},
        {"32753 frames fit one run", {{'m', 0, 0}, {'w', 0xFFFF, 32753}, {'f', 0, 0}}, {START, Stage(0), RunOf(0xFFFF, 32753), END}},
        {"32754 frames do not", {{'m', 0, 0}, {'w', 0, 32754}, {'f', 0, 0}}, {START, Stage(0), RunOf(0, 32753), RunOf(0, 1), END}},
        {"words changing every frame",
         {{'m', 0, 0}, {'w', 1, 1}, {'w', 2, 1}, {'w', 1, 1}, {'w', 0, 1}, {'f', 0, 0}},
         {START, Stage(0), RunOf(1, 1), RunOf(2, 1), RunOf(1, 1), RunOf(0, 1), END}},
        {"no frames", {{'m', 0, 0}, {'m', 0, 1}, {'f', 0, 0}}, {START, Stage(0), Stage(1), END}},
    };
    for (const CASE& c : cases) {
        ZR_REPLAY r;
        Record(r, c.Ops);
        EXPECT_EQ(r.Mode, ZR_REPLAY::MODE_OFF) << c.What;
        EXPECT_EQ(r.EntryCount, static_cast<int32_t>(c.Expected.size())) << c.What;
        EXPECT_EQ(Entries(r), c.Expected) << c.What;
        // Nothing was written past the end marker.
        for (int32_t i = r.EntryCount; i < r.EntryCapacity; i++) ASSERT_EQ(r.pEntries[i], 0u) << c.What;
    }
}

// A recording of two stages plays back frame for frame, stage by stage as the scenes seek them,
// and once the end marker is read the live word passes again.
TEST_F(ReplayTest, PlaybackRepeatsTheRecordedFrames)
{
    std::vector<uint16_t> stage0, stage2;
    for (int i = 0; i < 500; i++) stage0.push_back(static_cast<uint16_t>((i / 7) % 3 == 0 ? 0 : 0x10 + (i / 7) % 5));
    for (int i = 0; i < 40000; i++) stage2.push_back(static_cast<uint16_t>(i < 39000 ? 0x8001 : 0x2));
    ZR_REPLAY r;
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    r.MarkStage(0);
    for (uint16_t w : stage0) r.Filter(w);
    r.MarkStage(2);  // the play jumped from stage 0 to stage 2
    for (uint16_t w : stage2) r.Filter(w);
    r.Finish();

    r.SetMode(ZR_REPLAY::MODE_PLAY);
    ASSERT_TRUE(r.SeekStage(0));
    EXPECT_EQ(r.Position, 2);
    for (size_t i = 0; i < stage0.size(); i++) ASSERT_EQ(r.Filter(0x7777), stage0[i]) << "stage 0 frame " << i;
    r.SetMode(ZR_REPLAY::MODE_PLAY);  // later stages do not rewind
    ASSERT_TRUE(r.SeekStage(2));
    for (size_t i = 0; i < stage2.size(); i++) ASSERT_EQ(r.Filter(0x7777), stage2[i]) << "stage 2 frame " << i;
    EXPECT_EQ(r.Mode, ZR_REPLAY::MODE_PLAY);
    // The frame that reads the end marker still holds the last word; then the live word is used.
    EXPECT_EQ(r.Filter(0x7777), 0x2);
    EXPECT_EQ(r.Mode, ZR_REPLAY::MODE_OFF);
    EXPECT_EQ(r.Filter(0x7777), 0x7777);
    EXPECT_EQ(r.Filter(0x0101), 0x0101);
}

// A play that a next stage sends back to stages already played: each visit plays its own words,
// not those of the first visit of that stage.
TEST_F(ReplayTest, AStagePlayedAgainReplaysItsSecondVisit)
{
    const int32_t visits[] = {0, 1, 0, 1};
    const int frames[] = {7, 5, 9, 4};
    std::vector<std::vector<uint16_t>> words;
    uint16_t next = 0x100;
    for (int n : frames) {
        words.emplace_back();
        for (int k = 0; k < n; k++) words.back().push_back(next++);  // a different word every frame
    }
    ZR_REPLAY r;
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    for (size_t v = 0; v < words.size(); v++) {
        r.MarkStage(visits[v]);
        for (uint16_t w : words[v]) r.Filter(w);
    }
    r.Finish();

    r.SetMode(ZR_REPLAY::MODE_PLAY);
    for (size_t v = 0; v < words.size(); v++) {
        r.SetMode(ZR_REPLAY::MODE_PLAY);  // only the first stage rewinds
        ASSERT_TRUE(r.SeekStage(visits[v])) << "visit " << v;
        for (size_t k = 0; k < words[v].size(); k++)
            ASSERT_EQ(r.Filter(0x7777), words[v][k]) << "visit " << v << " of stage " << visits[v] << ", frame " << k;
    }
    EXPECT_EQ(r.Filter(0x7777), words.back().back());  // the end marker
    EXPECT_EQ(r.Mode, ZR_REPLAY::MODE_OFF);

    // A stage whose marker lies only behind the position is still found, from the start.
    r.SetMode(ZR_REPLAY::MODE_PLAY);
    ASSERT_TRUE(r.SeekStage(1));
    for (int k = 0; k < 3; k++) r.Filter(0);
    ASSERT_TRUE(r.SeekStage(0));
    EXPECT_EQ(r.Filter(0x7777), words[2][0]);
    ASSERT_TRUE(r.SeekStage(1));
    EXPECT_EQ(r.Filter(0x7777), words[3][0]);
    ASSERT_TRUE(r.SeekStage(0));
    EXPECT_EQ(r.Filter(0x7777), words[0][0]);
}

TEST_F(ReplayTest, SeekingAStageNeverRecordedHoldsTheLastWord)
{
    ZR_REPLAY r;
    Record(r, {{'m', 0, 0}, {'w', 0x44, 3}, {'w', 0x55, 2}, {'m', 0, 2}, {'w', 0x66, 1}, {'f', 0, 0}});
    r.SetMode(ZR_REPLAY::MODE_PLAY);
    ASSERT_TRUE(r.SeekStage(0));
    for (int i = 0; i < 5; i++) r.Filter(0);
    EXPECT_FALSE(r.SeekStage(1));
    EXPECT_EQ(r.Position, r.EntryCount);
    for (int i = 0; i < 100; i++) ASSERT_EQ(r.Filter(0x99), 0x55) << i;
    EXPECT_EQ(r.Mode, ZR_REPLAY::MODE_PLAY);
    // The markers are found by stage, wherever the search starts.
    ASSERT_TRUE(r.SeekStage(2));
    EXPECT_EQ(r.Position, 5);
    EXPECT_FALSE(r.SeekStage(0x10002));  // a stage index beyond 16 bits is not stage 2
    EXPECT_EQ(r.Position, r.EntryCount);
    EXPECT_FALSE(r.SeekStage(-1));
    EXPECT_EQ(r.Position, r.EntryCount);
    EXPECT_TRUE(r.SeekStage(0));
    EXPECT_EQ(r.Position, 2);
}

// A count or a buffer that does not match what the buffer holds never reads past it.
TEST_F(ReplayTest, PlaybackReadsOnlyTheBuffer)
{
    struct CASE {
        int32_t EntryCount;
        std::vector<uint32_t> Buffer;
        std::vector<uint16_t> Words;  // Filter(0x0F0F) frame by frame after SeekStage(0)
        bool Found;
    };
    const CASE cases[] = {
        {1000000, {START, Stage(0), RunOf(7, 2)}, {7, 7, 7, 7}, true},
        {3, {START, Stage(0), RunOf(7, 1), RunOf(8, 1), END}, {7, 7, 7}, true},
        {-5, {START, Stage(0), RunOf(7, 1)}, {0, 0}, false},
        {INT32_MAX, {Stage(1), Stage(0)}, {0, 0}, true},
        {2, {Stage(0), RunOf(9, 0), RunOf(4, 1)}, {9, 9}, true},  // a run of no frames still plays one
    };
    for (const CASE& c : cases) {
        ZD_BIN tree;
        tree.WriteInt("MAXPOINTER", c.EntryCount);
        std::vector<uint8_t> bytes;
        for (uint32_t e : c.Buffer)
            for (int k = 0; k < 4; k++) bytes.push_back(static_cast<uint8_t>(e >> (8 * k)));
        tree.WriteArray("BUFFER", bytes.data(), static_cast<int32_t>(bytes.size()));
        ZR_REPLAY r;
        ASSERT_TRUE(r.ReadTree(tree));
        ASSERT_EQ(r.EntryCapacity, static_cast<int32_t>(c.Buffer.size()));
        r.SetMode(ZR_REPLAY::MODE_PLAY);
        EXPECT_EQ(r.SeekStage(0), c.Found) << c.EntryCount;
        for (size_t i = 0; i < c.Words.size(); i++) EXPECT_EQ(r.Filter(0x0F0F), c.Words[i]) << c.EntryCount << " frame " << i;
        EXPECT_LE(r.Position, r.EntryCapacity);
    }
}

TEST_F(ReplayTest, ModesChangeOnlyOnAChange)
{
    ZR_REPLAY r;
    EXPECT_EQ(r.Filter(0x123), 0x123);  // off: the live word
    EXPECT_EQ(r.CurrentWord, 0x123);
    Record(r, {{'m', 0, 0}, {'w', 5, 3}});
    r.SetMode(ZR_REPLAY::MODE_RECORD);  // a later stage of the same play goes on recording
    r.MarkStage(1);
    r.Filter(6);
    r.Finish();
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{START, Stage(0), RunOf(5, 3), Stage(1), RunOf(6, 1), END}));
    // Markers and the end outside a recording write nothing.
    r.MarkStage(4);
    r.Finish();
    EXPECT_EQ(r.EntryCount, 6);
    EXPECT_EQ(r.pEntries[6], 0u);
}

TEST_F(ReplayTest, RecordingGrowsTheBufferAndKeepsItsEntries)
{
    ZR_REPLAY r;
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    r.MarkStage(0);
    const int frames = 2 * 18000 + 10;  // one entry a frame
    for (int i = 0; i < frames; i++) r.Filter(static_cast<uint16_t>(i & 1));
    r.Finish();
    EXPECT_EQ(r.EntryCapacity, 3 * 18000);
    ASSERT_EQ(r.EntryCount, 2 + frames + 1);
    for (int i = 0; i < frames; i++) ASSERT_EQ(r.pEntries[2 + i], RunOf(static_cast<uint32_t>(i & 1), 1)) << i;
    EXPECT_EQ(r.pEntries[2 + frames], END);  // Finish wrote the last frame's open run before it
    for (int32_t i = r.EntryCount; i < r.EntryCapacity; i++) ASSERT_EQ(r.pEntries[i], 0u) << i;
    r.Save(3, 1, 0);
    EXPECT_EQ(ReadAll("replay03.bin").size(), 73088u + 2u * 72000u);
}

// A long recording is not copied whole at every step of 18,000 entries; the file still holds the
// buffer by those steps, so the same play gives the same file.
TEST_F(ReplayTest, ALongRecordingDoublesItsRoomAndKeepsTheStepsOfItsFile)
{
    ZR_REPLAY r;
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    r.MarkStage(0);
    const int steps = 40, frames = steps * 18000;  // one entry a frame
    int32_t room = r.EntryRoom, moves = 0;
    for (int i = 0; i < frames; i++) {
        r.Filter(static_cast<uint16_t>(i & 1));
        if (r.EntryRoom != room) moves++, room = r.EntryRoom;
        ASSERT_LE(r.EntryCapacity, r.EntryRoom);
        ASSERT_EQ(r.EntryCapacity % 18000, 0);
    }
    r.Finish();
    EXPECT_LE(moves, 7) << "reallocations on the way to " << steps << " steps";
    EXPECT_EQ(r.EntryCapacity, (steps + 1) * 18000);
    ASSERT_EQ(r.EntryCount, 2 + frames + 1);
    for (int i = 0; i < frames; i += 997) ASSERT_EQ(r.pEntries[2 + i], RunOf(static_cast<uint32_t>(i & 1), 1)) << i;
    for (int32_t i = r.EntryCount; i < r.EntryCapacity; i++) ASSERT_EQ(r.pEntries[i], 0u) << i;
    r.Save(4, 1, 0);
    EXPECT_EQ(ReadAll("replay04.bin").size(), 73088u + uint64_t(steps) * 72000u);
    // A new recording starts from the standard room again, its entries zero behind its end.
    r.SetMode(ZR_REPLAY::MODE_OFF);
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    EXPECT_EQ(r.EntryCapacity, 18000);
    EXPECT_EQ(r.EntryRoom, 18000);
    for (int i = 0; i < 20000; i++) r.Filter(static_cast<uint16_t>(i & 1));
    r.Finish();
    for (int32_t i = r.EntryCount; i < r.EntryCapacity; i++) ASSERT_EQ(r.pEntries[i], 0u) << i;
}

// The file, laid out from its keys: PLAYER, HIGHSCORE, VERSION, MAXPOINTER, BUFFER, GLOBALFLAG2.
TEST_F(ReplayTest, SaveWritesTheReplayFile)
{
    ZR_REPLAY r;
    int32_t flags[256];
    for (int i = 0; i < 256; i++) flags[i] = i * 1000003;
    r.SaveFlags(flags);
    Record(r, {{'m', 0, 0}, {'w', 0x0C, 9}, {'w', 0x03, 4}, {'f', 0, 0}});
    r.Save(7, 2, 0);
    std::vector<uint8_t> expected;
    auto word = [&](uint32_t v) {
        for (int k = 0; k < 4; k++) expected.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    word(0);
    word(73088);
    word(0);
    word(73088 - 16);
    word(HashName("PLAYER") << 1), word(2);
    word(HashName("HIGHSCORE") << 1), word(0);
    word(HashName("VERSION") << 1), word(1);
    word(HashName("MAXPOINTER") << 1), word(5);
    word((HashName("BUFFER") << 1) | 1), word(72000);
    const uint32_t entries[] = {START, Stage(0), RunOf(0x0C, 9), RunOf(0x03, 4), END};
    for (uint32_t e : entries) word(e);
    for (int i = 5; i < 18000; i++) word(0);
    word((HashName("GLOBALFLAG2") << 1) | 1), word(1024);
    for (int i = 0; i < 256; i++) word(static_cast<uint32_t>(i * 1000003));
    ASSERT_EQ(expected.size(), 73088u);
    EXPECT_EQ(ReadAll("replay07.bin"), expected);

    r.Save(12, 2, 0);
    EXPECT_TRUE(Exists("replay12.bin"));
    r.Save(-1, 2, 0);
    EXPECT_FALSE(Exists("replay-1.bin"));
    EXPECT_FALSE(Exists("replay-01.bin"));
}

// Whatever the buffer held before, the same recording gives the same file.
TEST_F(ReplayTest, SameRecordingSameFile)
{
    const std::vector<OP> play = {{'m', 0, 0}, {'w', 0x1, 30}, {'w', 0x2, 2}, {'m', 0, 1}, {'w', 0x3, 8}, {'f', 0, 0}};
    ZR_REPLAY fresh;
    Record(fresh, play);
    fresh.Save(0, 0, 0);

    ZR_REPLAY used;
    std::vector<OP> longer;
    longer.push_back({'m', 0, 0});
    for (int i = 0; i < 300; i++) longer.push_back({'w', static_cast<uint16_t>(i), 1});
    longer.push_back({'f', 0, 0});
    Record(used, longer);
    used.Save(1, 0, 0);
    int32_t ship = -1, high = -1;
    ASSERT_TRUE(used.Load(1, ship, high));
    used.SetMode(ZR_REPLAY::MODE_PLAY);
    used.SeekStage(0);
    for (int i = 0; i < 50; i++) used.Filter(0);
    used.SetMode(ZR_REPLAY::MODE_OFF);
    Record(used, play);
    used.Save(2, 0, 0);
    EXPECT_EQ(ReadAll("replay02.bin"), ReadAll("replay00.bin"));
}

TEST_F(ReplayTest, LoadBringsBackTheRecording)
{
    ZR_REPLAY r;
    int32_t flags[256];
    for (int i = 0; i < 256; i++) flags[i] = -i;
    r.SaveFlags(flags);
    Record(r, {{'m', 0, 0}, {'w', 0xAB, 70000}, {'w', 0xCD, 1}, {'m', 0, 1}, {'w', 0xEF, 2}, {'f', 0, 0}});
    r.Save(42, 5, 123456);

    ZR_REPLAY back;
    Record(back, {{'m', 0, 0}, {'w', 1, 1}});  // loading in the middle of a recording replaces it
    int32_t ship = -1, high = -1;
    ASSERT_TRUE(back.Load(42, ship, high));
    EXPECT_EQ(ship, 5);
    EXPECT_EQ(high, 123456);
    EXPECT_EQ(back.Mode, ZR_REPLAY::MODE_OFF);
    EXPECT_EQ(back.EntryCapacity, 18000);
    EXPECT_EQ(Entries(back), Entries(r));
    int32_t restored[256] = {};
    back.RestoreFlags(restored);
    for (int i = 0; i < 256; i++) ASSERT_EQ(restored[i], -i);
    back.SetMode(ZR_REPLAY::MODE_PLAY);
    ASSERT_TRUE(back.SeekStage(0));
    for (int i = 0; i < 70000; i++) ASSERT_EQ(back.Filter(0), 0xAB) << i;
    EXPECT_EQ(back.Filter(0), 0xCD);
    ASSERT_TRUE(back.SeekStage(1));
    EXPECT_EQ(back.Filter(0), 0xEF);
    EXPECT_EQ(back.Filter(0), 0xEF);
    EXPECT_EQ(back.Filter(0x5), 0xEF);
    EXPECT_EQ(back.Filter(0x5), 0x5);
}

// A file that cannot play fails to load and leaves the recorder as it was, ready for a new recording.
TEST_F(ReplayTest, UnplayableFilesFailAndKeepTheBuffer)
{
    struct CASE {
        const char* What;
        int32_t BufferBytes;  // -1: no BUFFER; -2: BUFFER stored as an integer; -3: no file; -4: empty file
        bool Loads;
        int32_t Capacity;
    };
    const CASE cases[] = {
        {"no BUFFER", -1, false, 0},     {"BUFFER an integer", -2, false, 0}, {"BUFFER of 3 bytes", 3, false, 0},
        {"BUFFER of 0 bytes", 0, false, 0}, {"no file", -3, false, 0},        {"empty file", -4, false, 0},
        {"BUFFER of 5 bytes", 5, true, 1},  {"BUFFER of 12 bytes", 12, true, 3},
    };
    for (const CASE& c : cases) {
        ::unlink("replay09.bin");
        if (c.BufferBytes == -4) {
            std::ofstream("replay09.bin", std::ios::binary);
        } else if (c.BufferBytes != -3) {
            ZD_BIN tree;
            tree.WriteInt("PLAYER", 4);
            tree.WriteInt("MAXPOINTER", 3);
            std::vector<uint8_t> bytes(c.BufferBytes > 0 ? static_cast<size_t>(c.BufferBytes) : 0, 0);
            if (c.BufferBytes >= 4) bytes[0] = 1;  // the start marker
            if (c.BufferBytes >= 0) tree.WriteArray("BUFFER", bytes.data(), c.BufferBytes);
            if (c.BufferBytes == -2) tree.WriteInt("BUFFER", 72000);
            int32_t flag = 77;
            tree.WriteArray("GLOBALFLAG2", &flag, 4);
            WriteTree("replay09.bin", tree);
        }
        ZR_REPLAY r;
        Record(r, {{'m', 0, 0}, {'w', 3, 3}, {'f', 0, 0}});
        int32_t ship = -1, high = -1;
        ASSERT_EQ(r.Load(9, ship, high), c.Loads) << c.What;
        if (c.Loads) {
            EXPECT_EQ(r.EntryCapacity, c.Capacity) << c.What;
            EXPECT_EQ(ship, 4);
            EXPECT_EQ(r.FlagSnapshot[0], 77);
        } else {
            EXPECT_EQ(ship, -1) << c.What;
            ASSERT_NE(r.pEntries, nullptr) << c.What;
            EXPECT_EQ(r.EntryCapacity, 18000) << c.What;
            EXPECT_EQ(Entries(r), (std::vector<uint32_t>{START, Stage(0), RunOf(3, 3), END})) << c.What;
            EXPECT_EQ(r.FlagSnapshot[0], 0) << c.What;
        }
        // The next play records as usual, into a buffer that has room for it.
        Record(r, {{'m', 0, 0}, {'w', 8, 2}, {'m', 0, 1}, {'w', 9, 1}, {'f', 0, 0}});
        EXPECT_EQ(Entries(r), (std::vector<uint32_t>{START, Stage(0), RunOf(8, 2), Stage(1), RunOf(9, 1), END})) << c.What;
        r.Save(10, 0, 0);
        ZR_REPLAY again;
        ASSERT_TRUE(again.Load(10, ship, high)) << c.What;
        EXPECT_EQ(Entries(again), Entries(r)) << c.What;
    }
    ZR_REPLAY r;
    int32_t ship = 0, high = 0;
    EXPECT_FALSE(r.Load(-1, ship, high));
}

// The ranking stays when a replay cannot be loaded: one line names the file and why, and a replay
// that loads says nothing.
TEST_F(ReplayTest, AReplayThatCannotBeLoadedSaysWhichFileAndWhy)
{
    ZR_REPLAY saved;
    Record(saved, {{'m', 0, 0}, {'w', 3, 3}, {'f', 0, 0}});
    ASSERT_TRUE(saved.Save(8, 1, 0));
    const std::vector<uint8_t> whole = ReadAll("replay08.bin");
    auto treeWith = [&](std::function<void(ZD_BIN&)> fill) {
        return [fill] {
            ZD_BIN tree;
            tree.WriteInt("PLAYER", 2);
            fill(tree);
            WriteTree("replay09.bin", tree);
        };
    };
    struct CASE {
        const char* What;
        std::function<void()> Make;
        std::string Why;  // empty: it loads
    };
    const CASE cases[] = {
        {"no file", [] {}, "there is no such file in " + std::filesystem::canonical(Dir).string()},
        {"an empty file", [] { std::ofstream("replay09.bin", std::ios::binary); }, "the file is empty"},
        {"a folder", [] { ::mkdir("replay09.bin", 0700); }, "it is a folder, not a file"},
        {"a named pipe", [] { ::mkfifo("replay09.bin", 0600); }, "it is not a regular file"},
        {"a link to nowhere", [] { ::symlink("nowhere", "replay09.bin"); }, "No such file or directory"},
        {"a file cut short", [&] {
             std::ofstream out("replay09.bin", std::ios::binary);
             out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size() - 8));
         }, "it holds no record tree: damaged, or not a file of its kind"},
        {"a file past the bound", [&] {
             std::ofstream("replay09.bin", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 16);
             ::truncate("replay09.bin", (off_t(256) << 20) + 1);
         }, "it holds 268435457 bytes, more than the 268435456 a file of its kind may take"},
        {"no BUFFER", treeWith([](ZD_BIN&) {}), "it holds no recorded input (no BUFFER of whole entries)"},
        {"a BUFFER of 3 bytes", treeWith([](ZD_BIN& t) { t.WriteArray("BUFFER", "\x01\x00\x00", 3); }),
         "it holds no recorded input (no BUFFER of whole entries)"},
        {"a whole replay", [&] {
             std::ofstream out("replay09.bin", std::ios::binary);
             out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
         }, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        std::string cmd = "rm -rf replay09.bin";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        c.Make();
        ZR_REPLAY r;
        int32_t ship = -1, high = -1;
        DEBUG_CAPTURE capture;
        EXPECT_EQ(r.Load(9, ship, high), c.Why.empty());
        EXPECT_EQ(capture.Text, c.Why.empty() ? std::string() : "replay09.bin could not be read: " + c.Why + "\n");
    }
    // A row without a replay has no file to name.
    ZR_REPLAY r;
    int32_t ship = 0, high = 0;
    DEBUG_CAPTURE capture;
    EXPECT_FALSE(r.Load(-1, ship, high));
    EXPECT_EQ(capture.Text, "");
}

TEST_F(ReplayTest, DamagedFileFailsToLoad)
{
    ZR_REPLAY r;
    Record(r, {{'m', 0, 0}, {'w', 3, 3}, {'f', 0, 0}});
    r.Save(5, 1, 0);
    std::vector<uint8_t> bytes = ReadAll("replay05.bin");
    ASSERT_EQ(bytes.size(), 73088u);
    bytes.resize(bytes.size() - 8);
    {
        std::ofstream out("replay05.bin", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ZR_REPLAY other;
    Record(other, {{'m', 0, 0}, {'w', 4, 1}, {'f', 0, 0}});
    int32_t ship = -1, high = -1;
    EXPECT_FALSE(other.Load(5, ship, high));
    EXPECT_EQ(Entries(other), (std::vector<uint32_t>{START, Stage(0), RunOf(4, 1), END}));
}

// Watching a replay whose buffer is larger or smaller than the standard one leaves no trace in the
// next recording: it starts at the standard 18,000 entries, and its file is the one a fresh
// recorder writes.
TEST_F(ReplayTest, StartingARecordingBringsTheBufferBackToTheStandardSize)
{
    const std::vector<OP> play = {{'m', 0, 0}, {'w', 7, 4}, {'f', 0, 0}};
    ZR_REPLAY fresh;
    Record(fresh, play);
    fresh.Save(22, 0, 0);
    ASSERT_EQ(ReadAll("replay22.bin").size(), 73088u);
    for (int32_t capacity : {100000, 3}) {
        SCOPED_TRACE(std::to_string(capacity) + " entries");
        std::vector<uint8_t> buffer(4 * static_cast<size_t>(capacity), 0);
        const uint32_t stored[] = {START, Stage(0), RunOf(5, 2)};
        for (size_t i = 0; i < 3; i++) WriteLe32(buffer.data() + 4 * i, stored[i]);
        ZD_BIN tree;
        tree.WriteInt("PLAYER", 1);
        tree.WriteInt("MAXPOINTER", 3);
        tree.WriteArray("BUFFER", buffer.data(), static_cast<int32_t>(buffer.size()));
        WriteTree("replay20.bin", tree);
        ZR_REPLAY r;
        int32_t ship = -1, high = -1;
        ASSERT_TRUE(r.Load(20, ship, high));
        EXPECT_EQ(r.EntryCapacity, capacity);
        r.SetMode(ZR_REPLAY::MODE_PLAY);
        ASSERT_TRUE(r.SeekStage(0));
        EXPECT_EQ(r.Filter(0), 5);
        EXPECT_EQ(r.Filter(0), 5);
        r.SetMode(ZR_REPLAY::MODE_OFF);
        Record(r, play);
        EXPECT_EQ(r.EntryCapacity, 18000);
        EXPECT_EQ(Entries(r), (std::vector<uint32_t>{START, Stage(0), RunOf(7, 4), END}));
        r.Save(21, 0, 0);
        EXPECT_EQ(ReadAll("replay21.bin"), ReadAll("replay22.bin"));
    }
    // A recording that grew is no different: the next one starts at the standard size.
    ZR_REPLAY grown;
    std::vector<OP> longer = {{'m', 0, 0}};
    for (int i = 0; i < 18010; i++) longer.push_back({'w', static_cast<uint16_t>(i & 1), 1});
    longer.push_back({'f', 0, 0});
    Record(grown, longer);
    ASSERT_EQ(grown.EntryCapacity, 36000);
    Record(grown, play);
    EXPECT_EQ(grown.EntryCapacity, 18000);
    grown.Save(21, 0, 0);
    EXPECT_EQ(ReadAll("replay21.bin"), ReadAll("replay22.bin"));
}

// Run under a memory limit: a recorder with a recording of its own fails to load the slot and
// keeps that recording; 0, or the number of the check that failed.
int LoadFailsAndKeepsTheRecording(int32_t slot, const std::string& line)
{
    ZR_REPLAY r;
    Record(r, {{'m', 0, 0}, {'w', 4, 1}, {'f', 0, 0}});
    int32_t ship = -1, high = -1;
    DEBUG_CAPTURE capture;
    if (r.Load(slot, ship, high)) return 1;
    if (ship != -1) return 2;
    if (capture.Text != line) return 4;
    return Entries(r) == std::vector<uint32_t>{START, Stage(0), RunOf(4, 1), END} ? 0 : 3;
}

// A replay far larger than any recording (a whole replay, then a sparse 3 GB tail) is refused
// before anything is allocated for it, and the recorder keeps what it held.
TEST_F(ReplayTest, AHugeFileIsRefusedWithoutAllocatingForIt)
{
#ifdef ZD_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    ZR_REPLAY saved;
    Record(saved, {{'m', 0, 0}, {'w', 3, 3}, {'f', 0, 0}});
    saved.Save(30, 1, 0);
    ASSERT_EQ(::truncate("replay30.bin", off_t(3) << 30), 0);
    EXPECT_TRUE(EndsWellUnderAMemoryLimit(rlim_t(256) << 20, [] {
        return LoadFailsAndKeepsTheRecording(
            30, "replay30.bin could not be read: it holds 3221225472 bytes, more than the 268435456 a file of its kind may take\n");
    }));
}

// A replay within the size bound whose buffer does not fit in the memory left fails to load like
// a damaged one; the program goes on, and so does the recorder with what it held.
TEST_F(ReplayTest, ABufferThatDoesNotFitInMemoryFailsTheLoadAndTheProgramGoesOn)
{
#ifdef ZD_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    // The root node: MAXPOINTER, then a 192 MiB BUFFER that the file holds as a sparse tail.
    const uint32_t bufferBytes = 192u << 20, dataSize = 8 + 8 + bufferBytes;
    std::vector<uint8_t> head;
    auto word = [&](uint32_t v) {
        for (int k = 0; k < 4; k++) head.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    word(0), word(16 + dataSize), word(0), word(dataSize);
    word(HashName("MAXPOINTER") << 1), word(3);
    word((HashName("BUFFER") << 1) | 1), word(bufferBytes);
    {
        std::ofstream out("replay31.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    ASSERT_EQ(::truncate("replay31.bin", off_t(16) + dataSize), 0);
    // Room for the file's bytes, not for them and the entries made from them as well.
    EXPECT_TRUE(EndsWellUnderAMemoryLimit(rlim_t(320) << 20, [] {
        return LoadFailsAndKeepsTheRecording(31, "replay31.bin could not be read: its 50331648 entries do not fit in the memory left\n");
    }));
}

}  // namespace
