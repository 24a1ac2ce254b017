/*
 * Checks the archive writer and the pack program from both ends: the bytes of an archive built in
 * memory, an archive packed by the real executable and read back through the global FileSystem,
 * and the exit status and message of failing command lines. The fixture gives each packing test a
 * scratch folder for inputs and output, runs the program through a shell, and stops the loader and
 * clears FileSystem afterwards, since that object is shared by the whole process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_filesys.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts four bytes together lowest first, whatever the byte order of the machine: 78 56 34 12 gives
// 0x12345678.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Bytes PackedTree()
{
    ZD_BIN root;
    root.WriteString("TITLE", "packed");
    return TreeImage(root);
}

class PackTest : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zdpack-"};
    std::string Dir = Scratch.Path.string();
    void SetUp() override { ASSERT_TRUE(Scratch.Made()); }
    void TearDown() override
    {
        FileSystem.StopLoader();
        FileSystem.Clear();
    }
    // Runs the packer; its exit status, with its messages in output.
    int Pack(const std::string& args, std::string* output = nullptr)
    {
        // The arguments pass through a shell, so a caller must quote a backslash itself; 2>&1 puts
        // the error messages into the pipe that is read here.
        std::string command = std::string(ZD_BIN_DIR) + "/pack " + args + " 2>&1";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return -1;
        std::string text;
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, p)) text.append(chunk, n);
        int status = ::pclose(p);
        if (output) *output = text;
        // A program ended by a signal has no exit status and gives -1, which matches no expected
        // status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST(ZdArchiveWriter, WritesTheArchiveFormat)
{
    ZD_ARCHIVE_WRITER w;
    w.SetEntry0({1, 2, 3});
    w.Add("image\\a.png", {9, 8});
    w.AddHashed(0x12345678u, {});
    Bytes b = w.Build();
    ASSERT_EQ(b.size(), 16u + 3 * 64 + 5);
    EXPECT_EQ(Get32(&b[0]), 0u);
    EXPECT_EQ(Get32(&b[4]), 0u);
    EXPECT_EQ(Get32(&b[8]), 3u);
    EXPECT_EQ(Get32(&b[12]), 0u);
    struct ENTRY {
        uint32_t hash, size, offset;
    };
    // The data starts at 16 + 3 * 64 = 208. The 3 bytes of entry 0 put the next one at 211, its 2
    // bytes put the empty one at 213, which is also the end of the archive.
    const ENTRY expected[] = {{0, 3, 208}, {HashName("image\\a.png"), 2, 211}, {0x12345678u, 0, 213}};
    for (int i = 0; i < 3; i++) {
        const uint8_t* e = &b[16 + 64 * i];
        EXPECT_EQ(Get32(e), expected[i].hash) << i;
        EXPECT_EQ(Get32(e + 4), expected[i].size) << i;
        EXPECT_EQ(Get32(e + 8), expected[i].size) << i;
        EXPECT_EQ(Get32(e + 12), expected[i].offset) << i;
        EXPECT_EQ(Bytes(e + 16, e + 64), Bytes(48, 0)) << i;
    }
    EXPECT_EQ(Bytes(b.begin() + 208, b.end()), (Bytes{1, 2, 3, 9, 8}));
    EXPECT_EQ(ZD_ARCHIVE_WRITER().Build(), Bytes(16, 0));
}

TEST_F(PackTest, PacksAnArchiveThePlayerReads)
{
    Bytes image = PackedTree();
    WriteTestFile(Dir + "/project.bin", image);
    WriteTestFile(Dir + "/ship.png", {1, 2, 3, 4});
    WriteTestFile(Dir + "/empty.wav", {});
    std::string out = Dir + "/game.dat";
    // Two ways of getting one backslash past the shell: single quotes keep it as it stands, and
    // outside quotes a doubled one becomes single.
    ASSERT_EQ(Pack(out + " " + Dir + "/project.bin 'image\\ship.png=" + Dir + "/ship.png' sound\\\\empty.wav=" + Dir +
                   "/empty.wav"),
              0);
    Bytes archive = ReadTestFile(out);
    ASSERT_GE(archive.size(), 16u);
    EXPECT_EQ(Get32(&archive[8]), 3u);

    ASSERT_TRUE(FileSystem.OpenVolume(out));
    FileSystem.StartLoader();
    void* buffer = nullptr;
    RequestFileIndex(0, &buffer, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + image.size()), image);
    std::free(buffer);
    buffer = nullptr;
    EXPECT_EQ(GetDataSize("image\\ship.png"), 4);
    RequestFile("image\\ship.png", &buffer, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + 4), (Bytes{1, 2, 3, 4}));
    std::free(buffer);
    buffer = nullptr;
    EXPECT_EQ(GetDataSize("sound\\empty.wav"), 0);
    // An empty member still gives a positive request id, so size 0 does not mean that the request
    // failed.
    EXPECT_GT(RequestFile("sound\\empty.wav", &buffer, false), 0);
    std::free(buffer);
}

TEST_F(PackTest, ErrorsAreReported)
{
    WriteTestFile(Dir + "/project.bin", PackedTree());
    WriteTestFile(Dir + "/broken.bin", {1, 2, 3});
    WriteTestFile(Dir + "/a", {1});
    struct CASE {
        std::string args;
        int status;
        const char* message;
    };
    std::string out = Dir + "/game.dat";
    std::string project = Dir + "/project.bin";
    const CASE cases[] = {
        {"", 2, "usage"},
        {out, 2, "usage"},
        {out + " " + Dir + "/none.bin", 1, "cannot read entry 0 image"},
        {out + " " + Dir + "/broken.bin", 1, "not a valid record-tree image"},
        {out + " " + project + " nameonly", 1, "is not MEMBERNAME=FILE"},
        {out + " " + project + " =" + Dir + "/a", 1, "is not MEMBERNAME=FILE"},
        {out + " " + project + " x=", 1, "is not MEMBERNAME=FILE"},
        {out + " " + project + " x=" + Dir + "/missing", 1, "cannot read"},
        {out + " " + project + " x=" + Dir + "/a X=" + Dir + "/a x=" + Dir + "/a", 1, "has the hash of an earlier member"},
        {Dir + "/no/such/dir/game.dat " + project, 1, "cannot write"},
    };
    for (const CASE& c : cases) {
        std::string output;
        EXPECT_EQ(Pack(c.args, &output), c.status) << c.args;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.args << ": " << output;
        // The cases share one output path, so an archive left by one of them would fail this check
        // in the later ones too.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args;
    }
}
