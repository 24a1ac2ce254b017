/*
 * Checks how a texture bank gets its image bytes, turns them into a device texture and gives both
 * up again. The bytes come embedded in a ZD_BIN node through Read, or through Load from a plain
 * file or an archive member. Build then hands them to the device in System.pDevice. The fixtures
 * put a recording device in that shared global, so the tests judge Build by the logged calls and
 * the count of live textures. Archive reads are queued on the shared FileSystem, so a test waits
 * for IsLoaded before it looks at the bytes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "definition_fixtures.h"
#include "recording_device.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_system.h"
#include "zd_texture.h"
#include "wait_for.h"

namespace {

// The assertion sits in a helper, so a failed write marks the test as failed but returns only from
// here; the caller runs on without the file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(WriteTestFile(path, bytes));
}

// Declaration order matters: Dir is built from Scratch.Path, so Scratch must come before it. Banks
// are locals of the test bodies and are destroyed before TearDown, while System.pDevice still
// points to Device and can take their textures back.
class TextureTest : public ::testing::Test {
protected:
    RECORDING_DEVICE Device;
    SCRATCH_DIR Scratch{"zd_texture_"};
    std::string Dir = Scratch.Path.string();

    void SetUp() override
    {
        System.pDevice = &Device;
        ASSERT_TRUE(Scratch.Made());
    }
    // System outlives the fixture, so the pointer must not be left on a Device that is about to be
    // destroyed.
    void TearDown() override { System.pDevice = nullptr; }

    // Counts attempts, not successes: a creation the device refuses is logged too, which is how
    // the refusal tests see whether Build tried again.
    int CreateCalls() const
    {
        int n = 0;
        for (const RECORDING_DEVICE::CALL& c : Device.Calls) n += c.What == "CreateTexture";
        return n;
    }
    // A bank loaded with nothing to show: it counts as loaded, builds no texture and unloads to
    // no references.
    void ExpectNothingBuilt(ZD_TEXTURE& t)
    {
        EXPECT_TRUE(t.IsLoaded());
        t.Build();
        EXPECT_EQ(t.pHandle, nullptr);
        // Looks at the whole log, so a test must not have created a texture before it calls this
        // helper.
        EXPECT_EQ(CreateCalls(), 0);
        t.Unload();
        EXPECT_EQ(t.RefCount, 0);
    }
};

// Writes the keys in the order that ZD_TEXTURE::Write uses; the round-trip test compares the raw
// data areas, so reordering these lines breaks it. memorySize is separate from the real length so
// that a test can make the two disagree, and a null memory leaves the MEMORY key out altogether.
void EmbeddedNode(ZD_BIN* node, int32_t memorySize, const std::vector<uint8_t>* memory, bool buildIn = true)
{
    node->WriteFloat("SIZEX", 300.0f);
    node->WriteFloat("SIZEY", 200.0f);
    node->WriteString("IMAGENAME", "embedded.png");
    node->WriteInt("COLORKEY", static_cast<int32_t>(0xFFFF00FFu));
    node->WriteBool("BUILDIN", buildIn);
    node->WriteInt("MEMORYSIZE", memorySize);
    if (memory) node->WriteArray("MEMORY", memory->data(), static_cast<int32_t>(memory->size()));
}

TEST_F(TextureTest, ReadsKeysAndReadDefaults)
{
    ZD_TEXTURE fresh;
    EXPECT_EQ(fresh.ColorKey, 0xFF000000u);
    EXPECT_EQ(fresh.InvSizeX, 0.0f);
    EXPECT_EQ(fresh.InvSizeY, 0.0f);
    EXPECT_EQ(fresh.PendingRead, -1);

    ZD_BIN node;
    node.WriteFloat("SIZEX", 256.0f);
    node.WriteFloat("SIZEY", 128.0f);
    node.WriteString("IMAGENAME", "img\\ship.png");
    ZD_TEXTURE t;
    t.Read(&node);
    EXPECT_EQ(t.SizeX, 256.0f);
    EXPECT_EQ(t.SizeY, 128.0f);
    EXPECT_EQ(t.ImageName, "img\\ship.png");
    EXPECT_EQ(t.ColorKey, 0u);  // a missing key is no colour key, unlike a new texture's opaque black
    EXPECT_FALSE(t.BuildIn);
    EXPECT_EQ(t.pData, nullptr);
    EXPECT_EQ(t.InvSizeX, 1.0f / 256.0f);
    EXPECT_EQ(t.InvSizeY, 1.0f / 128.0f);

    // A zero size keeps the reciprocal it had.
    ZD_BIN second;
    second.WriteFloat("SIZEX", 0.0f);
    second.WriteFloat("SIZEY", 16.0f);
    t.Read(&second);
    EXPECT_EQ(t.InvSizeX, 1.0f / 256.0f);
    EXPECT_EQ(t.InvSizeY, 1.0f / 16.0f);
    // The second node has no IMAGENAME, and Read replaces the old name with an empty one instead
    // of keeping it.
    EXPECT_EQ(t.ImageName, "");
}

TEST_F(TextureTest, EmbeddedMemoryCopiesOnlyWhatIsStored)
{
    // MEMORYSIZE sets the buffer's size and MEMORY only fills it. With 1000 and 600 stored, 600
    // bytes are copied and 400 stay zero; with 1200 stored, only the first 1000 are taken. A size
    // of 0 or -5 is kept in DataSize but gets no buffer, and so does a node whose BUILDIN is
    // false.
    struct CASE {
        int32_t memorySize;
        int stored;  // -1: no MEMORY key
        bool buildIn;
        int32_t dataSize;
        bool hasData;
    } cases[] = {
        {1000, 1000, true, 1000, true}, {1000, 600, true, 1000, true}, {1000, 1200, true, 1000, true},
        {1000, -1, true, 1000, true},   {1000, 0, true, 1000, true},   {1000, 1000, false, 1000, false},
        {0, 100, true, 0, false},       {-5, 100, true, -5, false},
        {INT32_MAX, 10, true, 10, true},  // damage: no more than the stored bytes
    };
    for (const CASE& c : cases) {
        // Both -1 and 0 give an empty vector here; the call below tells them apart by passing null
        // for -1, so one node lacks the key and the other holds an empty array.
        std::vector<uint8_t> memory = BytePattern(c.stored > 0 ? static_cast<size_t>(c.stored) : 0, 3);
        ZD_BIN node;
        EmbeddedNode(&node, c.memorySize, c.stored >= 0 ? &memory : nullptr, c.buildIn);
        ZD_TEXTURE t;
        t.Read(&node);
        SCOPED_TRACE(testing::Message() << "MEMORYSIZE " << c.memorySize << " stored " << c.stored << " BUILDIN " << c.buildIn);
        EXPECT_EQ(t.DataSize, c.dataSize);
        ASSERT_EQ(t.pData != nullptr, c.hasData);
        // Without a buffer there is nothing to compare, and a DataSize of -5 must not reach the
        // cast to size_t below.
        if (!t.pData) continue;
        size_t copied = std::min<size_t>(memory.size(), static_cast<size_t>(t.DataSize));
        // An empty vector may return a null data pointer, which memcmp must not be given even for
        // zero bytes.
        if (copied) {
            EXPECT_EQ(0, std::memcmp(t.pData, memory.data(), copied));
        }
        // Bytes that the node did not supply must read as zero, not as whatever the allocation
        // held.
        for (int32_t i = static_cast<int32_t>(copied); i < t.DataSize; i++) ASSERT_EQ(t.pData[i], 0) << i;
    }
}

TEST_F(TextureTest, WriteOrderAndRoundTrip)
{
    std::vector<uint8_t> memory = BytePattern(40, 9);
    ZD_BIN node;
    EmbeddedNode(&node, 40, &memory);
    ZD_TEXTURE t;
    t.Read(&node);
    ZD_BIN written;
    t.Write(&written);
    // Equal data areas mean that Write gives the same keys, values and order as the node that was
    // read.
    EXPECT_EQ(DataArea(written), DataArea(node));

    ZD_TEXTURE back;
    back.Read(&written);
    EXPECT_EQ(back.ImageName, "embedded.png");
    EXPECT_EQ(back.ColorKey, 0xFFFF00FFu);
    EXPECT_EQ(back.SizeX, 300.0f);
    EXPECT_TRUE(back.BuildIn);
    ASSERT_EQ(back.DataSize, 40);
    EXPECT_EQ(0, std::memcmp(back.pData, memory.data(), 40));

    // A file bank writes no MEMORY.
    ZD_TEXTURE file;
    file.ImageName = "a.png";
    // Set without a buffer, to show that MEMORYSIZE is written from DataSize even when no bytes go
    // with it.
    file.DataSize = 12;
    ZD_BIN fileNode;
    file.Write(&fileNode);
    EXPECT_EQ(fileNode.GetArray("MEMORY", nullptr), nullptr);
    EXPECT_EQ(fileNode.GetInt("MEMORYSIZE", -1), 12);
    EXPECT_EQ(fileNode.GetInt("COLORKEY", 0), static_cast<int32_t>(0xFF000000u));
}

TEST_F(TextureTest, EmbeddedBankLoadsAtOnceAndOutlivesUnload)
{
    std::vector<uint8_t> memory = BytePattern(1000, 1);
    ZD_BIN node;
    EmbeddedNode(&node, 1000, &memory);
    {
        // The inner scope destroys the bank before the last check, so that the destructor's
        // release can be seen in the device's count.
        ZD_TEXTURE t;
        t.Read(&node);
        t.Load();
        EXPECT_EQ(t.PendingRead, -1);
        EXPECT_EQ(t.RefCount, 0);  // embedded bytes count no reference
        EXPECT_TRUE(t.IsLoaded());
        // Differs from the stored 300 by 200, so the size checks below can tell the device's
        // answer from the node's values.
        Device.NextWidth = 512;
        Device.NextHeight = 256;
        t.Build();
        ASSERT_NE(t.pHandle, nullptr);
        ASSERT_EQ(CreateCalls(), 1);
        EXPECT_EQ(Device.Calls.back(), (RECORDING_DEVICE::CALL{"CreateTexture", 1000, 0xFFFF00FFu}));
        auto* made = static_cast<RECORDING_DEVICE::TEXTURE*>(t.pHandle);
        EXPECT_EQ(made->Bytes, memory);
        // The sizes become the device texture's, so pixel rectangles still map onto the right texels.
        EXPECT_EQ(t.SizeX, 512.0f);
        EXPECT_EQ(t.SizeY, 256.0f);
        EXPECT_EQ(t.InvSizeX, 1.0f / 512.0f);
        EXPECT_EQ(t.InvSizeY, 1.0f / 256.0f);
        t.Build();
        EXPECT_EQ(CreateCalls(), 1) << "a built bank is not built again";

        // No reference was counted for the embedded bytes, so this Unload drops neither them nor
        // the texture.
        t.Unload();
        EXPECT_NE(t.pHandle, nullptr);
        EXPECT_NE(t.pData, nullptr);
        EXPECT_EQ(Device.TexturesAlive, 1);

        t.Read(&node);  // a new read releases the old texture
        EXPECT_EQ(t.pHandle, nullptr);
        EXPECT_EQ(Device.TexturesAlive, 0);
        t.Build();
        EXPECT_EQ(Device.TexturesAlive, 1);
    }
    EXPECT_EQ(Device.TexturesAlive, 0) << "destruction releases the texture";
}

TEST_F(TextureTest, FailedBuildKeepsTheStoredSizes)
{
    std::vector<uint8_t> memory = BytePattern(64, 1);
    ZD_BIN node;
    EmbeddedNode(&node, 64, &memory);
    ZD_TEXTURE t;
    t.Read(&node);
    // A next width of 0 makes the recording device refuse the creation.
    Device.NextWidth = 0;
    t.Build();
    EXPECT_EQ(t.pHandle, nullptr);
    EXPECT_EQ(t.SizeX, 300.0f);
    EXPECT_EQ(t.SizeY, 200.0f);
    EXPECT_EQ(t.InvSizeX, 1.0f / 300.0f);

    System.pDevice = nullptr;  // no device: nothing is made either
    // The device could make a texture again, so only the null pointer can be what stops this
    // build.
    Device.NextWidth = 64;
    t.Build();
    EXPECT_EQ(t.pHandle, nullptr);
}

TEST_F(TextureTest, BytesTheDeviceRefusedAreNotDecodedAgain)
{
    // Every stage start and every owner builds its banks again; a damaged image must cost one
    // decode, not one per build.
    std::vector<uint8_t> bytes = BytePattern(64, 3);
    WriteFile(Dir + "/bad.png", bytes);
    ZD_BIN node;
    EmbeddedNode(&node, 64, &bytes);
    struct CASE {
        const char* What;
        bool Embedded;
    } cases[] = {{"embedded", true}, {"plain file", false}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        // The log is shared by both cases, so it is emptied to make the counts below start from
        // zero.
        Device.Calls.clear();
        ZD_TEXTURE t;
        // Starts the bank afresh, by Read for embedded bytes and by Clear plus a name for a file.
        // Both forget an earlier refusal, which Unload followed by Load does not.
        auto take = [&] {
            if (c.Embedded) {
                t.Read(&node);
            } else {
                t.Clear();
                t.ImageName = Dir + "/bad.png";
            }
            t.Load();
            ASSERT_TRUE(t.IsLoaded());
        };
        take();
        System.pDevice = nullptr;  // nothing tried without a device, so nothing to remember
        t.Build();
        System.pDevice = &Device;
        Device.NextWidth = 0;
        for (int i = 0; i < 3; i++) t.Build();
        EXPECT_EQ(CreateCalls(), 1);
        EXPECT_EQ(t.pHandle, nullptr);
        // From here the device would accept the image, so a count that stays at 1 shows that the
        // bank itself holds back the call.
        Device.NextWidth = 64;
        t.Build();
        t.Unload();  // a file bank is read again from the same file: the same bytes
        t.Load();
        ASSERT_TRUE(t.IsLoaded());
        t.Build();
        EXPECT_EQ(CreateCalls(), 1) << "the refusal is remembered";
        EXPECT_EQ(t.pHandle, nullptr);
        t.Unload();
        take();  // a bank read anew is tried anew
        t.Build();
        // One refused attempt before the fresh read and one successful attempt after it.
        EXPECT_EQ(CreateCalls(), 2);
        EXPECT_NE(t.pHandle, nullptr);
        t.Unload();
    }
}

// Only bytes that do not decode are refused for good; a driver's error (out of memory, a context
// lost for a moment) says nothing of the bytes, so the next build tries them again and a texture
// the device then takes is made, without the bank being read anew.
TEST_F(TextureTest, ARefusalOfTheDeviceIsTriedAgainAtTheNextBuild)
{
    std::vector<uint8_t> bytes = BytePattern(64, 5);
    ZD_BIN node;
    EmbeddedNode(&node, 64, &bytes);
    // The device refuses three builds and would accept the fourth. With IMAGE the first refusal is
    // final: one call, and no texture from the fourth build. With DEVICE each build asks again:
    // three calls, then the fourth makes the texture.
    struct CASE {
        ZD_GFXREFUSAL Refusal;
        int CallsAfterThreeBuilds;
        bool MadeOnceTaken;
    } cases[] = {{ZD_GFXREFUSAL::IMAGE, 1, false}, {ZD_GFXREFUSAL::DEVICE, 3, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.Refusal == ZD_GFXREFUSAL::IMAGE ? "bytes that do not decode" : "a driver's error");
        Device.Calls.clear();
        ZD_TEXTURE t;
        t.Read(&node);
        t.Load();
        ASSERT_TRUE(t.IsLoaded());
        Device.NextWidth = 0;
        Device.NextRefusal = c.Refusal;
        for (int i = 0; i < 3; i++) t.Build();
        EXPECT_EQ(CreateCalls(), c.CallsAfterThreeBuilds);
        EXPECT_EQ(t.pHandle, nullptr);
        Device.NextWidth = 64;
        t.Build();
        EXPECT_EQ(t.pHandle != nullptr, c.MadeOnceTaken);
        // The flag stays set only for bytes that do not decode; it is what keeps later builds from
        // asking again.
        EXPECT_EQ(t.BuildFailed, !c.MadeOnceTaken);
        t.Unload();
    }
}

TEST_F(TextureTest, EmptyNameLoadsNothing)
{
    ZD_TEXTURE t;
    t.Load();
    EXPECT_EQ(t.RefCount, 0);
    EXPECT_EQ(t.PendingRead, -1);
    ExpectNothingBuilt(t);
}

TEST_F(TextureTest, PlainFileReferenceCounts)
{
    std::vector<uint8_t> bytes = BytePattern(777, 5);
    WriteFile(Dir + "/Ship.png", bytes);
    ZD_TEXTURE t;
    t.ImageName = Dir + "/ship.PNG";  // names match case-insensitively in plain-file mode

    t.Unload();  // without a Load: nothing
    EXPECT_EQ(t.RefCount, 0);

    t.Load();
    t.Load();
    EXPECT_EQ(t.RefCount, 2);
    EXPECT_EQ(t.PendingRead, -1);  // plain files are read at once
    EXPECT_TRUE(t.IsLoaded());
    ASSERT_EQ(t.DataSize, 777);
    ASSERT_NE(t.pData, nullptr);
    EXPECT_EQ(0, std::memcmp(t.pData, bytes.data(), bytes.size()));
    t.Build();
    ASSERT_NE(t.pHandle, nullptr);

    // Two loads were counted, so the first Unload only lowers the count; the second one frees the
    // bytes and the texture.
    t.Unload();
    EXPECT_EQ(t.RefCount, 1);
    EXPECT_NE(t.pData, nullptr);
    EXPECT_NE(t.pHandle, nullptr);

    t.Unload();
    EXPECT_EQ(t.RefCount, 0);
    EXPECT_EQ(t.pData, nullptr);
    EXPECT_EQ(t.pHandle, nullptr);
    EXPECT_EQ(Device.TexturesAlive, 0);
    EXPECT_EQ(t.DataSize, 777);  // the size stays as it was

    // One Unload too many must not take the count below zero, or the next Load would not start
    // again from one.
    t.Unload();
    EXPECT_EQ(t.RefCount, 0);

    t.Load();  // loads again from scratch
    EXPECT_EQ(t.RefCount, 1);
    ASSERT_NE(t.pData, nullptr);
    EXPECT_EQ(t.pData[776], bytes[776]);
}

TEST_F(TextureTest, MissingFileGivesNoDataAndNoTexture)
{
    ZD_TEXTURE t;
    t.ImageName = Dir + "/absent.png";
    t.Load();
    // A failed load still counts its reference, so the caller owes an Unload just as after a
    // successful one.
    EXPECT_EQ(t.RefCount, 1);
    EXPECT_EQ(t.pData, nullptr);
    EXPECT_EQ(t.DataSize, 0);
    ExpectNothingBuilt(t);
}

TEST_F(TextureTest, ListsOnlyFileBanks)
{
    // ListFiles adds strings allocated with new that belong to the caller, hence the delete loop
    // at the end. A bank without a name and an embedded bank add nothing, as neither has a file to
    // load.
    ZD_ALIST<std::string*> files;
    ZD_TEXTURE file, empty, embedded;
    file.ImageName = "a.png";
    embedded.ImageName = "b.png";
    embedded.BuildIn = true;
    file.ListFiles(files);
    empty.ListFiles(files);
    embedded.ListFiles(files);
    ASSERT_EQ(files.Count, 1);
    EXPECT_EQ(*files[0], "a.png");
    for (std::string* s : files) delete s;
}

// Runs the same fixture with names resolved in an archive, where Load only queues the read and the
// loader delivers the bytes later.
class TextureArchiveTest : public TextureTest {
protected:
    std::string Archive;
    std::vector<uint8_t> Image = BytePattern(5000, 11);

    void SetUp() override
    {
        TextureTest::SetUp();
        Archive = Dir + "/game.dat";
        WriteFile(Archive, MakeArchive({{"project", BytePattern(32, 0)}, {"img\\enemy.png", Image}, {"img\\tiny.png", BytePattern(3, 1)}}));
        ASSERT_TRUE(FileSystem.OpenVolume(Archive));
        // Started only once the volume is open, so that there is an archive to serve the reads
        // from.
        FileSystem.StartLoader();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the loader stops before its volume is closed, and the base
        // fixture drops the device last.
        FileSystem.StopLoader();
        FileSystem.CloseVolume(Archive);
        TextureTest::TearDown();
    }

    // A failed wait returns only from this helper, so callers still check pData before they read
    // through it.
    static void WaitLoaded(ZD_TEXTURE& t)
    {
        ASSERT_TRUE(WaitFor([&] { return t.IsLoaded(); }, "the texture's load"));
    }
};

TEST_F(TextureArchiveTest, QueuedReadDeliversTheMember)
{
    ZD_TEXTURE t;
    t.ImageName = "img\\enemy.png";
    t.Load();
    // Load returns with the read queued and the size already known; the buffer's contents may be
    // used only once IsLoaded is true.
    EXPECT_GT(t.PendingRead, 0);
    EXPECT_EQ(t.DataSize, 5000);
    WaitLoaded(t);
    EXPECT_EQ(t.PendingRead, -1);
    ASSERT_NE(t.pData, nullptr);
    EXPECT_EQ(0, std::memcmp(t.pData, Image.data(), Image.size()));
    t.Load();
    EXPECT_EQ(t.RefCount, 2);
    EXPECT_EQ(t.PendingRead, -1) << "a second reference queues nothing";
    t.Build();
    EXPECT_EQ(Device.Calls.back().A, 5000u);
    t.Unload();
    t.Unload();
    EXPECT_EQ(t.pData, nullptr);
    EXPECT_EQ(Device.TexturesAlive, 0);

    // A name that the archive lacks queues nothing, so there is no read to wait for.
    ZD_TEXTURE missing;
    missing.ImageName = "img\\none.png";
    missing.Load();
    EXPECT_EQ(missing.PendingRead, -1);
    EXPECT_EQ(missing.pData, nullptr);
    EXPECT_EQ(missing.DataSize, 0);
}

TEST_F(TextureArchiveTest, FreeingWaitsForAPendingRead)
{
    // Unload, Clear, a new Read and destruction right after Load: the loader must never write
    // into a freed buffer (the sanitizer build catches it if it does).
    for (int round = 0; round < 4; round++) {
        ZD_TEXTURE t;
        t.ImageName = "img\\enemy.png";
        t.Load();
        switch (round) {
        case 0: t.Unload(); break;
        case 1: t.Clear(); break;
        case 2: t.Read(&ZD_BIN::Empty()); break;
        default: break;  // destruction
        }
        // In round 3 the bank is still loaded at this point; its destructor runs at the end of the
        // loop body and has to deal with the read itself.
        if (round < 3) {
            EXPECT_EQ(t.pData, nullptr) << round;
            EXPECT_EQ(t.PendingRead, -1) << round;
        }
    }
    // The loader is still serving later reads.
    ZD_TEXTURE t;
    t.ImageName = "img\\tiny.png";
    t.Load();
    WaitLoaded(t);
    ASSERT_NE(t.pData, nullptr);
    EXPECT_EQ(t.pData[2], BytePattern(3, 1)[2]);
}

}  // namespace
