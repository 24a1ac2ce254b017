// A game.dat cut short, as a download that stopped leaves it: the runner says once which members
// lie past its end, by the kinds of file the project names them as, and the game plays on.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner_lines.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_startup.h"
#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_sample_game.h"

namespace fs = std::filesystem;

namespace {

const std::string Headless = std::string(ZD_BIN_DIR) + "/headless";

// Reads four bytes, lowest first: 40 01 00 00 in hex gives 0x140, or 320. The caller must keep at
// + 3 inside the string, as nothing here checks it.
uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    // The cast to uint8_t comes first because a plain char may be signed, and a byte of 0x80 or
    // more would then spread ones over the higher bits.
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

// The words returned are those the expected line is built from. A name without a dot is taken
// whole as its extension, since npos + 1 is 0.
std::string Kind(const std::string& name)
{
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "png" || ext == "bmp") return "image";
    if (ext == "wav") return "sound";
    if (ext == "ogg") return "music file";
    return "?";
}

TEST(CutArchive, AGameDatCutInHalfSaysOnceWhatLiesPastItsEndAndPlaysOn)
{
    SCRATCH_DIR dir("zd_cut_archive_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(BuildSampleGame(dir.Path.string()));
    SAMPLE_GAME_FILES files;
    ASSERT_TRUE(MakeSampleGame(files));
    std::map<uint32_t, std::string> kindOfHash;
    // The archive's table is matched to names by hash, so the kinds are keyed the same way.
    for (const auto& [name, bytes] : files.Members) kindOfHash[HashName(name)] = Kind(name);

    // Cut the file in half and find, from its own table, the members that no longer fit.
    const fs::path game = dir.Path / "game.dat";
    std::string bytes = ReadText(game);
    const size_t half = bytes.size() / 2;
    const uint32_t count = Le32(bytes, 8);
    std::map<std::string, int> past;
    int pastCount = 0;
    for (uint32_t i = 1; i < count; i++) {
        // Entries are 64 bytes each after 16 bytes of header, so entry 3 starts at 208 and its end
        // is the sum of the fields at 220 and 212.
        const size_t e = 16 + size_t(i) * 64;
        // The sum is taken in 64 bits so that large fields cannot wrap round to a small end. A
        // member ending exactly at the cut still fits.
        if (uint64_t(Le32(bytes, e + 12)) + Le32(bytes, e + 4) > half) {
            past[kindOfHash.at(Le32(bytes, e))]++;
            pastCount++;
        }
    }
    ASSERT_GT(pastCount, 1);
    // Whole, its last member ends exactly at the file's end, and that is no cut.
    uint64_t end = 0;
    for (uint32_t i = 0; i < count; i++) end = std::max(end, uint64_t(Le32(bytes, 16 + size_t(i) * 64 + 12)) + Le32(bytes, 16 + size_t(i) * 64 + 4));
    ASSERT_EQ(end, bytes.size());
    ASSERT_TRUE(FileSystem.OpenVolume(game.string()));
    EXPECT_EQ(CutArchiveLine("game.dat", dir.Path.string() + "/", *FileSystem.FindVolume(game.string()), nullptr), "");
    // Drops the volume opened on the whole file before that file is shortened on disk.
    FileSystem.Clear();
    ASSERT_GE(past.size(), 2u) << "the cut should reach more than one kind of member";
    fs::resize_file(game, half);
    std::string kinds;
    // The order is spelled out because the map would give music files before sounds. One image and
    // two sounds read "1 image, 2 sounds".
    for (const char* kind : {"image", "sound", "music file"}) {
        const auto found = past.find(kind);
        if (found == past.end()) continue;
        if (!kinds.empty()) kinds += ", ";
        kinds += std::to_string(found->second) + " " + kind + (found->second == 1 ? "" : "s");
    }
    const std::string line = "game.dat in the folder " + fs::canonical(dir.Path).string() +
                             "/ is cut short (a download or copy that stopped?): " + std::to_string(pastCount) + " of its " +
                             std::to_string(count) + " members lie past its end (" + kinds +
                             "); the game plays on without what is missing\n";

    constexpr int FRAMES = 400;
    WriteIntoFirstStageInput(dir.Path / "input.txt");
    const fs::path out = dir.Path / "frames.txt", err = dir.Path / "stderr.txt";
    const HEADLESS_RUN run =
        RunHeadlessToEnd(Headless, dir.Path, FRAMES, out, err, "the headless run of the game cut in half", 5 * 60 * 1000);
    ASSERT_TRUE(run.Finished);
    ASSERT_EQ(run.Status, 0) << run.Errors;
    // Comparing the whole error output also proves that the line comes once and that nothing else
    // is reported.
    EXPECT_EQ(run.Errors, line);
    const std::vector<FRAME_LINE> frames = FrameLines(run.Frames);
    ASSERT_EQ(frames.size(), size_t(FRAMES));
    EXPECT_EQ(frames.back().Scene, 6) << "the cut game still reaches its first stage";
}

}  // namespace
