#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "definition_fixtures.h"
#include "memory_limit.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_filesys.h"
#include "os/zd_profile.h"
#include "syscall_trace.h"
#include "wait_for.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes ProjectImage()
{
    ZD_BIN root;
    root.WriteString("TITLE", "sample");
    root.CreateChild("STAGE:00000000")->WriteInt("W", 640);
    return TreeImage(root);
}

const Bytes Member1 = BytePattern(1000, 1);
const Bytes Member2 = BytePattern(37, 2);
const Bytes Member3 = BytePattern(70000, 3);

// A scratch directory with one archive; every test leaves the global file system closed and stopped.
class FileSysTest : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zdfs-"};
    std::string Dir = Scratch.Path.string();
    std::string Archive;
    Bytes Entry0;

    void SetUp() override
    {
        ASSERT_TRUE(Scratch.Made());
        Archive = Dir + "/game.dat";
        Entry0 = ProjectImage();
        ZD_ARCHIVE_WRITER w;
        w.SetEntry0(Entry0);
        w.Add("image\\ship.png", Member1);
        w.Add("sound\\shot.wav", Member2);
        w.Add("music\\bgm.ogg", Member3);
        ASSERT_TRUE(w.Save(Archive));
    }
    void TearDown() override
    {
        FileSystem.StopLoader();
        FileSystem.Clear();
    }
    std::string Path(const std::string& name) const { return Dir + "/" + name; }
};

// Plain mode and archive mode deliver the same bytes for the same name.
struct MODE {
    const char* name;
    bool archive;
};

// Without it, test listings and failures would show the record's raw bytes.
void PrintTo(const MODE& mode, std::ostream* out)
{
    *out << mode.name;
}

class FrontEndTest : public FileSysTest, public ::testing::WithParamInterface<MODE> {
protected:
    std::string Name(const std::string& member) const
    {
        return GetParam().archive ? member : Dir + "/" + member;
    }
    void SetUp() override
    {
        FileSysTest::SetUp();
        if (GetParam().archive) {
            FileSystem.StartLoader();
            ASSERT_TRUE(FileSystem.OpenVolume(Archive));
        } else {
            fs::create_directories(Path("image"));
            fs::create_directories(Path("sound"));
            fs::create_directories(Path("music"));
            WriteTestFile(Path("image/ship.png"), Member1);
            WriteTestFile(Path("sound/shot.wav"), Member2);
            WriteTestFile(Path("music/bgm.ogg"), Member3);
        }
    }
};

Bytes Take(void*& buffer, size_t size)
{
    Bytes b(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    std::free(buffer);
    buffer = nullptr;
    return b;
}

void WaitLoaded(int32_t id)
{
    ASSERT_TRUE(WaitFor([&] { return IsLoadDone(id); }, "read " + std::to_string(id)));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, FrontEndTest, ::testing::Values(MODE{"plain", false}, MODE{"archive", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FrontEndTest, RequestFileDeliversTheBytes)
{
    std::string name = Name("image\\ship.png");
    EXPECT_EQ(GetDataSize(name), 1000);
    void* buffer = nullptr;
    int32_t id = RequestFile(name, &buffer, true);
    if (GetParam().archive) {
        EXPECT_GT(id, 0);
        WaitLoaded(id);
    } else {
        EXPECT_EQ(id, -1);  // read at once
    }
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Take(buffer, 1000), Member1);

    id = RequestFile(Name("music\\bgm.ogg"), &buffer, false);  // waits
    EXPECT_TRUE(IsLoadDone(id));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Take(buffer, Member3.size()), Member3);
}

TEST_P(FrontEndTest, MissingNames)
{
    std::string name = Name("image\\none.png");
    void* buffer = reinterpret_cast<void*>(0x1);
    if (GetParam().archive) {
        EXPECT_EQ(GetDataSize(name), 0);
        EXPECT_EQ(RequestFile(name, &buffer, true), -1);
        EXPECT_EQ(buffer, reinterpret_cast<void*>(0x1));  // untouched
    } else {
        EXPECT_EQ(GetDataSize(name), -1);
        EXPECT_EQ(RequestFile(name, &buffer, true), -1);
        EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(StreamOpen(name), nullptr);
    EXPECT_TRUE(IsLoadDone(-1));
}

TEST_P(FrontEndTest, RequestFileIndex)
{
    void* buffer = reinterpret_cast<void*>(0x1);
    if (!GetParam().archive) {
        EXPECT_EQ(RequestFileIndex(0, &buffer, false), -1);
        EXPECT_EQ(buffer, reinterpret_cast<void*>(0x1));
        return;
    }
    buffer = nullptr;
    int32_t id = RequestFileIndex(0, &buffer, false);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(IsLoadDone(id));
    ASSERT_NE(buffer, nullptr);
    Bytes image = Take(buffer, Entry0.size());
    EXPECT_EQ(image, Entry0);
    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(image.data(), image.size()));
    ASSERT_TRUE(tree);
    EXPECT_STREQ(tree->GetString("TITLE"), "sample");

    for (int32_t index : {4, 5, -1, INT32_MIN, INT32_MAX}) {
        buffer = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(RequestFileIndex(index, &buffer, false), -1) << index;
        EXPECT_EQ(buffer, reinterpret_cast<void*>(0x1));
    }
}

TEST_P(FrontEndTest, StreamReadsAndSeeks)
{
    void* h = StreamOpen(Name("image\\ship.png"));
    ASSERT_NE(h, nullptr);
    uint8_t buf[2000];
    ASSERT_EQ(StreamRead(buf, 1, 10, h), 10u);
    EXPECT_EQ(Bytes(buf, buf + 10), Bytes(Member1.begin(), Member1.begin() + 10));
    ASSERT_EQ(StreamSeek(h, 990, 0), 0);
    // Four items of 4 bytes with 10 bytes left: two whole items, the position goes to the end.
    EXPECT_EQ(StreamRead(buf, 4, 4, h), 2u);
    EXPECT_EQ(Bytes(buf, buf + 10), Bytes(Member1.begin() + 990, Member1.end()));
    EXPECT_EQ(StreamRead(buf, 1, 1, h), 0u);
    ASSERT_EQ(StreamSeek(h, -20, 2), 0);
    EXPECT_EQ(StreamRead(buf, 5, 100, h), 4u);
    EXPECT_EQ(Bytes(buf, buf + 20), Bytes(Member1.end() - 20, Member1.end()));
    ASSERT_EQ(StreamSeek(h, 100, 0), 0);
    ASSERT_EQ(StreamSeek(h, -50, 1), 0);
    EXPECT_EQ(StreamRead(buf, 1, 1, h), 1u);
    EXPECT_EQ(buf[0], Member1[50]);
    EXPECT_EQ(StreamRead(buf, 0, 10, h), 0u);
    EXPECT_EQ(StreamRead(buf, 10, 0, h), 0u);
    EXPECT_EQ(StreamClose(h), 0);

    EXPECT_EQ(StreamRead(buf, 1, 1, nullptr), 0u);
    EXPECT_EQ(StreamSeek(nullptr, 0, 0), 0);
    EXPECT_EQ(StreamTell(nullptr), 0);
    EXPECT_EQ(StreamClose(nullptr), 0);
}

TEST_P(FrontEndTest, StreamTell)
{
    void* h = StreamOpen(Name("sound\\shot.wav"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(StreamSeek(h, 0, 2), 0);
    EXPECT_EQ(StreamTell(h), 37);
    ASSERT_EQ(StreamSeek(h, 5, 0), 0);
    // A member stream tells its size at any position, as the decoder has always been given;
    // a plain file tells the position.
    EXPECT_EQ(StreamTell(h), GetParam().archive ? 37 : 5);
    StreamClose(h);
}

TEST_F(FileSysTest, MemberStreamStaysInsideItsMember)
{
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    void* h = StreamOpen("sound\\shot.wav");  // followed by music\bgm.ogg in the file
    ASSERT_NE(h, nullptr);
    uint8_t buf[100];
    EXPECT_EQ(StreamRead(buf, 1, 100, h), 37u);
    EXPECT_EQ(Bytes(buf, buf + 37), Member2);
    EXPECT_EQ(StreamRead(buf, 1, 100, h), 0u);
    // Past the end, or before the start, nothing is read.
    EXPECT_EQ(StreamSeek(h, 100, 0), 0);
    EXPECT_EQ(StreamRead(buf, 1, 1, h), 0u);
    StreamSeek(h, -200, 1);  // the file may position there (inside an earlier member); the stream reads nothing
    EXPECT_EQ(StreamRead(buf, 1, 1, h), 0u);
    EXPECT_NE(StreamSeek(h, INT32_MIN, 0), 0);  // before the start of the file
    EXPECT_EQ(StreamRead(buf, 1, 1, h), 0u);
    EXPECT_EQ(StreamTell(h), 37);
    // Origin 3 leaves the position and puts the file back at it.
    ASSERT_EQ(StreamSeek(h, 30, 0), 0);
    EXPECT_EQ(StreamSeek(h, 12345, 3), 0);
    EXPECT_EQ(StreamRead(buf, 1, 100, h), 7u);
    EXPECT_EQ(Bytes(buf, buf + 7), Bytes(Member2.begin() + 30, Member2.end()));
    // The stream outlives the volume: it holds its own file and member bounds.
    ASSERT_TRUE(FileSystem.CloseVolume(Archive));
    ASSERT_EQ(StreamSeek(h, 0, 0), 0);
    EXPECT_EQ(StreamRead(buf, 1, 100, h), 37u);
    EXPECT_EQ(Bytes(buf, buf + 37), Member2);
    StreamClose(h);
}

TEST_F(FileSysTest, IdsStartAtOneAndQueueInOrder)
{
    ZD_FILESYS sys;  // a fresh file system: the global one has handed out ids in earlier tests
    ASSERT_TRUE(sys.OpenVolume(Archive));
    const char* names[] = {"music\\bgm.ogg", "image\\ship.png", "sound\\shot.wav", "image\\ship.png"};
    const Bytes* expected[] = {&Member3, &Member1, &Member2, &Member1};
    void* buffers[4] = {};
    int32_t ids[4];
    for (int i = 0; i < 4; i++) {
        ids[i] = sys.RequestRead(names[i], &buffers[i], true);
        EXPECT_EQ(ids[i], i + 1);
    }
    void* index = nullptr;
    EXPECT_EQ(sys.RequestReadIndex(0, &index, true), 5);
    ASSERT_EQ(sys.Commands.Count, 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(sys.Commands[i]->State, 1);

    sys.StartLoader();
    // The loader takes one command a tick from the front: what is left is always a suffix of the queue.
    std::string outOfOrder;
    EXPECT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> hold(sys.Lock);
            for (int32_t i = 0; i < sys.Commands.Count; i++)
                if (sys.Commands[i]->Id != 5 - sys.Commands.Count + 1 + i)
                    outOfOrder = "read " + std::to_string(sys.Commands[i]->Id) + " waits at " + std::to_string(i) + " of " +
                                 std::to_string(sys.Commands.Count);
            return !outOfOrder.empty() || !sys.Commands.Count;
        },
        "the loader's five reads"));
    EXPECT_EQ(outOfOrder, "") << "what is left is not the tail of the queue";
    for (int32_t id = 1; id <= 5; id++) EXPECT_TRUE(sys.IsDone(id)) << "read " << id << " never finished";
    for (int i = 0; i < 4; i++) EXPECT_EQ(Take(buffers[i], expected[i]->size()), *expected[i]) << i;
    EXPECT_EQ(Take(index, Entry0.size()), Entry0);
    sys.StopLoader();
    sys.StopLoader();  // a second stop does nothing
    EXPECT_EQ(sys.RequestRead("nothing", &index, true), -1);
    EXPECT_EQ(sys.RequestRead("image\\ship.png", &index, true), 6);
    free(index);
}

TEST_F(FileSysTest, OpenTwiceCloseTwice)
{
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    ASSERT_EQ(FileSystem.Volumes.Count, 1);
    EXPECT_EQ(FileSystem.Volumes[0]->RefCount, 1);
    EXPECT_TRUE(FileSystem.CloseVolume(Archive));
    EXPECT_NE(FileSystem.FindVolume(Archive), nullptr);
    EXPECT_EQ(GetDataSize("sound\\shot.wav"), 37);
    EXPECT_TRUE(FileSystem.CloseVolume(Archive));
    EXPECT_EQ(FileSystem.FindVolume(Archive), nullptr);
    EXPECT_EQ(FileSystem.Volumes.Count, 0);
    EXPECT_TRUE(FileSystem.CloseVolume(Archive));  // closing what is not open is no error
    EXPECT_EQ(GetDataSize("sound\\shot.wav"), -1);  // plain mode again
}

TEST_F(FileSysTest, VolumesAreSearchedInOpenOrder)
{
    ZD_ARCHIVE_WRITER w;
    w.Add("sound\\shot.wav", BytePattern(5, 9));
    w.Add("only\\here", BytePattern(3, 4));
    w.Add("only\\here", BytePattern(4, 4));  // a later entry with the same hash is never found
    ASSERT_TRUE(w.Save(Path("second.dat")));
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    ASSERT_TRUE(FileSystem.OpenVolume(Path("second.dat")));
    FileSystem.StartLoader();
    EXPECT_EQ(GetDataSize("sound\\shot.wav"), 37);
    EXPECT_EQ(GetDataSize("only\\here"), 3);
    void* buffer = nullptr;
    RequestFile("only\\here", &buffer, false);
    EXPECT_EQ(Take(buffer, 3), BytePattern(3, 4));
    // Entry indexes address the first volume.
    RequestFileIndex(1, &buffer, false);
    EXPECT_EQ(Take(buffer, 1000), Member1);
    // Lookups hash the exact bytes in archive mode.
    EXPECT_EQ(GetDataSize("IMAGE\\SHIP.PNG"), 0);
    EXPECT_EQ(GetDataSize("image/ship.png"), 0);
}

TEST_F(FileSysTest, OpenVolumeFailsWhenHeaderOrTableDoNotFit)
{
    Bytes good = ReadTestFile(Archive);  // 4 entries
    struct CASE {
        const char* what;
        Bytes bytes;
    };
    Bytes countTooBig(good.begin(), good.begin() + 16 + 4 * 64);  // the table alone, stating one entry more
    Put32(countTooBig, 8, 5);
    Bytes countHuge = good;
    Put32(countHuge, 8, 0xFFFFFFFF);
    Bytes tableCut(good.begin(), good.begin() + 16 + 4 * 64 - 1);
    const CASE cases[] = {
        {"empty file", {}},
        {"short header", Bytes(15, 0)},
        {"count past the file", countTooBig},
        {"huge count", countHuge},
        {"table cut short", tableCut},
    };
    for (const CASE& c : cases) {
        WriteTestFile(Path("bad.dat"), c.bytes);
        EXPECT_FALSE(FileSystem.OpenVolume(Path("bad.dat"))) << c.what;
        EXPECT_EQ(FileSystem.Volumes.Count, 0) << c.what;
    }
    EXPECT_FALSE(FileSystem.OpenVolume(Path("missing.dat")));
    EXPECT_FALSE(FileSystem.OpenVolume(Dir));  // a directory opens for reading but holds no header

    // A table that exactly fills the file is fine, and so is an archive with no entries.
    Bytes exact(good.begin(), good.begin() + 16 + 4 * 64);
    WriteTestFile(Path("exact.dat"), exact);
    EXPECT_TRUE(FileSystem.OpenVolume(Path("exact.dat")));
    WriteTestFile(Path("none.dat"), Bytes(16, 0));
    EXPECT_TRUE(FileSystem.OpenVolume(Path("none.dat")));
    EXPECT_EQ(FileSystem.FindVolume(Path("none.dat"))->EntryCount, 0);
}

TEST_F(FileSysTest, MembersRunningPastTheFileAreTheBytesItHolds)
{
    Bytes bytes = ReadTestFile(Archive);
    size_t e1 = 16 + 64, e2 = 16 + 128, e3 = 16 + 192;
    uint32_t offset1 = bytes[e1 + 12] | bytes[e1 + 13] << 8 | bytes[e1 + 14] << 16 | uint32_t(bytes[e1 + 15]) << 24;
    // bgm.ogg is moved to the cut's end and claims 2 GiB; ship.png is cut after 600 of its 1000 bytes;
    // shot.wav is moved far past the end.
    bytes.resize(offset1 + 600);
    Put32(bytes, e3 + 12, offset1 + 600);
    Put32(bytes, e3 + 4, 0x80000000u);
    Put32(bytes, e2 + 12, 0xFFFFFF00u);
    WriteTestFile(Archive, bytes);
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    FileSystem.StartLoader();

    struct CASE {
        const char* name;
        int32_t size;    // the bytes the file holds from the member's offset
        Bytes content;
    };
    const CASE cases[] = {
        {"image\\ship.png", 600, Bytes(Member1.begin(), Member1.begin() + 600)},
        {"sound\\shot.wav", 0, {}},
        {"music\\bgm.ogg", 0, {}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetDataSize(c.name), c.size);
        void* buffer = nullptr;
        ASSERT_GT(RequestFile(c.name, &buffer, false), 0);
        ASSERT_NE(buffer, nullptr);
        // The buffer holds what exists, not what the entry claims.
        EXPECT_LT(malloc_usable_size(buffer), size_t(1) << 20);
        EXPECT_EQ(Take(buffer, static_cast<size_t>(c.size)), c.content);
        void* h = StreamOpen(c.name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(StreamTell(h), c.size);
        uint8_t buf[1000];
        EXPECT_EQ(StreamRead(buf, 1, sizeof buf, h), static_cast<size_t>(c.size));
        StreamClose(h);
    }
    // The entry table keeps the hashes and offsets as stored.
    const ZD_FILEVOLM* v = FileSystem.FindVolume(Archive);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ZD_FILEENTRY::Offset(v->pEntry + 128), 0xFFFFFF00u);
    EXPECT_EQ(ZD_FILEENTRY::Hash(v->pEntry + 64), HashName("image\\ship.png"));

    // A buffer the caller supplies is zeroed over the member's size, so no old bytes are handed out.
    std::vector<uint8_t> mine(1000, 0xAB);
    void* buffer = mine.data();
    RequestFile("image\\ship.png", &buffer, false);
    EXPECT_EQ(buffer, mine.data());
    EXPECT_EQ(Bytes(mine.begin(), mine.begin() + 600), Bytes(Member1.begin(), Member1.begin() + 600));
}

TEST_F(FileSysTest, AForgedTinyArchiveOpensWithItsSizesCutAndValidSizesKept)
{
    // Three members over 24 bytes of data: one exactly filling it, one claiming 2 GiB from byte 20,
    // one claiming 4 bytes past the end.
    Bytes data = BytePattern(24, 6);
    Bytes archive(16 + 3 * 64, 0);
    Put32(archive, 8, 3);
    const uint32_t base = 16 + 3 * 64;
    const struct {
        const char* name;
        uint32_t offset, size;
        int32_t held;
    } members[] = {
        {"whole", base, 24, 24},
        {"claims", base + 20, 0x7FFFFFFFu, 4},
        {"over", base + 22, 6, 2},
    };
    for (int i = 0; i < 3; i++) {
        Put32(archive, 16 + 64 * i, HashName(members[i].name));
        Put32(archive, 16 + 64 * i + 4, members[i].size);
        Put32(archive, 16 + 64 * i + 12, members[i].offset);
    }
    archive.insert(archive.end(), data.begin(), data.end());
    WriteTestFile(Path("forged.dat"), archive);
    ASSERT_TRUE(FileSystem.OpenVolume(Path("forged.dat")));
    // The one that ends exactly at the file's end is whole, not cut.
    const ZD_FILEVOLM* volume = FileSystem.FindVolume(Path("forged.dat"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->CutEntries, (std::vector<int32_t>{1, 2}));
    FileSystem.StartLoader();
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(GetDataSize(m.name), m.held);
        uint8_t* bytes = nullptr;
        int32_t size = -1;
        int32_t id = QueueDataRead(m.name, &bytes, &size);
        EXPECT_EQ(size, m.held);
        WaitLoaded(id);
        ASSERT_NE(bytes, nullptr);
        size_t from = m.offset - base;
        EXPECT_EQ(Bytes(bytes, bytes + m.held), Bytes(data.begin() + from, data.begin() + from + m.held));
        std::free(bytes);
    }
}

// Runs a call that opens `fifo` on a thread of its own. A call still waiting after a generous
// bound fails the test; the FIFO is then opened at both ends, which ends a waiting open, so the
// thread can be joined and the suite goes on.
void WithoutWaiting(const std::string& fifo, const std::string& what, const std::function<void()>& call)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread worker([&] {
        call();
        finished.set_value();
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << what << " waits for a writer on a FIFO";
        for (int tries = 0; done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready; tries++) {
            if (tries == 1000) {
                std::fprintf(stderr, "%s still waits on a FIFO opened at both ends\n", what.c_str());
                std::abort();
            }
            int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    worker.join();
}

TEST_F(FileSysTest, AFifoInPlaceOfAFileFailsAsAMissingFileAndNeverWaits)
{
    // Every file the program reads, each through the routine that reads it.
    struct CASE {
        const char* file;
        std::function<void(const std::string& path)> check;
    };
    const CASE cases[] = {
        {"game.dat",
         [&](const std::string& path) {
             EXPECT_FALSE(FileSystem.OpenVolume(path));
             EXPECT_EQ(FileSystem.Volumes.Count, 0);
         }},
        {"GAME.BMP", [](const std::string& path) { EXPECT_EQ(OpenPlainFile(path), nullptr); }},
        {"CONFIG.INI", [](const std::string& path) { EXPECT_EQ(GetProfileInt(path, "KEYCONFIG", "UP", 77), 77); }},
        {"score.bin",
         [](const std::string& path) {
             EXPECT_EQ(GetPlainFileSize(path), -1);
             EXPECT_EQ(GetDataSize(path), -1);
             uint8_t buf[16];
             EXPECT_EQ(ReadFileAt(path, buf, 16, 0), -1);
             void* slot = reinterpret_cast<void*>(0x1);
             EXPECT_EQ(RequestFile(path, &slot, false), -1);
             EXPECT_EQ(slot, nullptr);
             uint8_t* data = reinterpret_cast<uint8_t*>(0x1);
             int32_t size = 5;
             EXPECT_EQ(QueueDataRead(path, &data, &size), -1);
             EXPECT_EQ(data, nullptr);
             EXPECT_EQ(size, 0);
         }},
        {"bgm.ogg", [](const std::string& path) { EXPECT_EQ(StreamOpen(path), nullptr); }},
        // The file a save writes first and renames over score.bin: the pipe is removed, never
        // opened, and the save goes through.
        {"score.bin.tmp",
         [&](const std::string&) {
             WriteTestFile(Path("score.bin"), {7, 7});
             EXPECT_EQ(SaveFile(Path("score.bin"), "\x01\x02\x03", 3), 3);
             EXPECT_EQ(ReadTestFile(Path("score.bin")), (Bytes{1, 2, 3}));
         }},
    };
    ::unlink(Archive.c_str());
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = Path(c.file);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        WithoutWaiting(path, c.file, [&] { c.check(path); });
        ::unlink(path.c_str());
    }
}

TEST_F(FileSysTest, AnArchiveReplacedByAFifoFailsItsReadsWithoutWaiting)
{
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    void* buffer = nullptr;
    int32_t id = RequestFile("sound\\shot.wav", &buffer, true);
    std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::rename(fifo.c_str(), Archive.c_str()), 0);
    WithoutWaiting(Archive, "a member stream", [] { EXPECT_EQ(StreamOpen("sound\\shot.wav"), nullptr); });
    WithoutWaiting(Archive, "the loader", [&] {
        FileSystem.StartLoader();
        WaitLoaded(id);
    });
    EXPECT_EQ(Take(buffer, 37), Bytes(37, 0));
    // Every open tests the file first, a second one too; the volume stays open.
    WithoutWaiting(Archive, "a second open", [&] { EXPECT_FALSE(FileSystem.OpenVolume(Archive)); });
    EXPECT_EQ(FileSystem.Volumes.Count, 1);
}

// The checks run in a forked child under a lowered address-space limit; each failure is its own
// exit code.
int ReadsUnderAMemoryLimit(const std::string& archive, const Bytes& small, int32_t hugeSize)
{
    if (!FileSystem.OpenVolume(archive)) return 10;
    void* slot = nullptr;
    if (RequestFile("huge", &slot, true) != -1 || slot) return 11;
    if (GetDataSize("huge") != hugeSize) return 12;
    uint8_t* data = reinterpret_cast<uint8_t*>(0x1);
    int32_t size = -1;
    if (QueueDataRead("huge", &data, &size) != -1 || data || size != 0) return 13;
    if (FileSystem.Commands.Count != 0) return 14;
    // The game goes on: the next read is served.
    FileSystem.StartLoader();
    if (RequestFile("small", &slot, false) <= 0 || !slot) return 15;
    if (Bytes(static_cast<uint8_t*>(slot), static_cast<uint8_t*>(slot) + small.size()) != small) return 16;
    std::free(slot);
    FileSystem.StopLoader();
    FileSystem.CloseVolume(archive);
    // Plain mode: the file as a whole.
    slot = reinterpret_cast<void*>(0x1);
    if (RequestFile(archive, &slot, true) != -1 || slot) return 17;
    return 0;
}

TEST_F(FileSysTest, AReadWhoseBufferCannotBeAllocatedFailsAndTheProgramGoesOn)
{
#ifdef ZD_ADDRESS_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot hold under AddressSanitizer";
#endif
    // A sparse archive whose second member really holds 2 GiB less 256 bytes.
    const uint32_t huge = 0x7FFFFF00u;
    const Bytes small = BytePattern(8, 3);
    Bytes head(16 + 2 * 64, 0);
    Put32(head, 8, 2);
    Put32(head, 16, HashName("small"));
    Put32(head, 16 + 4, 8);
    Put32(head, 16 + 12, 16 + 128);
    Put32(head, 80, HashName("huge"));
    Put32(head, 80 + 4, huge);
    Put32(head, 80 + 12, 16 + 128 + 8);
    head.insert(head.end(), small.begin(), small.end());
    std::string archive = Path("big.dat");
    ASSERT_TRUE(WriteTestFile(archive, head));
    ASSERT_EQ(::truncate(archive.c_str(), off_t(16 + 128 + 8) + huge), 0);

    // Room for what the process maps now and 512 MiB more: far less than the member.
    ASSERT_LT(AddressSpaceWithHeadroom(rlim_t(512) << 20), rlim_t(huge));
    EXPECT_TRUE(EndsWellUnderAMemoryLimit(rlim_t(512) << 20, [&] { return ReadsUnderAMemoryLimit(archive, small, static_cast<int32_t>(huge)); }));
}

TEST_F(FileSysTest, CloseVolumeDropsItsQueuedReads)
{
    ZD_ARCHIVE_WRITER w;
    w.Add("other", BytePattern(8, 8));
    ASSERT_TRUE(w.Save(Path("other.dat")));
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    ASSERT_TRUE(FileSystem.OpenVolume(Path("other.dat")));
    void* a = nullptr;
    void* b = nullptr;
    void* c = nullptr;
    int32_t ia = RequestFile("image\\ship.png", &a, true);  // no loader yet: they stay queued
    int32_t ib = RequestFile("other", &b, true);
    int32_t ic = RequestFile("sound\\shot.wav", &c, true);
    EXPECT_FALSE(IsLoadDone(ia));
    ASSERT_TRUE(FileSystem.CloseVolume(Archive));
    EXPECT_TRUE(IsLoadDone(ia));
    EXPECT_TRUE(IsLoadDone(ic));
    EXPECT_FALSE(IsLoadDone(ib));
    EXPECT_EQ(Take(a, 1000), Bytes(1000, 0));
    EXPECT_EQ(Take(c, 37), Bytes(37, 0));
    FileSystem.StartLoader();
    WaitLoaded(ib);
    EXPECT_EQ(Take(b, 8), BytePattern(8, 8));
}

TEST_F(FileSysTest, AVolumeThatCannotBeReopenedCompletesWithZeros)
{
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    void* buffer = nullptr;
    int32_t id = RequestFile("sound\\shot.wav", &buffer, true);
    ASSERT_EQ(::unlink(Archive.c_str()), 0);
    FileSystem.StartLoader();
    WaitLoaded(id);
    EXPECT_EQ(Take(buffer, 37), Bytes(37, 0));
    EXPECT_EQ(StreamOpen("sound\\shot.wav"), nullptr);
}

TEST_F(FileSysTest, LoaderStopsWithCommandsQueued)
{
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    FileSystem.StartLoader();
    FileSystem.StopLoader();
    void* buffer = nullptr;
    int32_t id = RequestFile("image\\ship.png", &buffer, true);
    EXPECT_FALSE(IsLoadDone(id));
    FileSystem.Clear();  // deletes the command; the buffer stays the caller's, zeroed
    EXPECT_TRUE(IsLoadDone(id));
    EXPECT_EQ(Take(buffer, 1000), Bytes(1000, 0));
    // The loader starts again after a stop.
    ASSERT_TRUE(FileSystem.OpenVolume(Archive));
    FileSystem.StartLoader();
    EXPECT_GT(RequestFile("image\\ship.png", &buffer, false), 0);
    EXPECT_EQ(Take(buffer, 1000), Member1);
}

TEST_F(FileSysTest, PlainModeEmptyAndOverwrittenSlots)
{
    WriteTestFile(Path("empty.bin"), {});
    void* buffer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(RequestFile(Path("empty.bin"), &buffer, true), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(GetDataSize(Path("empty.bin")), 0);
    WriteTestFile(Path("a.bin"), BytePattern(3, 1));
    void* old = std::malloc(8);
    buffer = old;
    RequestFile(Path("a.bin"), &buffer, true);  // the slot's buffer is overwritten, not reused
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(Take(buffer, 3), BytePattern(3, 1));
    std::free(old);
}

TEST_F(FileSysTest, PlainFiles)
{
    Bytes data = BytePattern(100, 5);
    EXPECT_EQ(SaveFile(Path("score.bin"), data.data(), 100), 100);
    EXPECT_EQ(ReadTestFile(Path("score.bin")), data);
    EXPECT_EQ(GetPlainFileSize(Path("score.bin")), 100);
    uint8_t buf[100];
    EXPECT_EQ(ReadFileAt(Path("score.bin"), buf, 10, 95), 5);
    EXPECT_EQ(Bytes(buf, buf + 5), Bytes(data.begin() + 95, data.end()));
    EXPECT_EQ(ReadFileAt(Path("score.bin"), buf, 10, 200), 0);
    EXPECT_EQ(ReadFileAt(Path("score.bin"), buf, 0, 0), 0);
    EXPECT_EQ(ReadFileAt(Path("nope.bin"), buf, 10, 0), -1);
    EXPECT_EQ(GetPlainFileSize(Path("nope.bin")), -1);
    EXPECT_EQ(GetPlainFileSize(Dir), -1);
    EXPECT_EQ(SaveFile(Path("no/such/dir/x.bin"), data.data(), 10), -1);
    EXPECT_EQ(SaveFile(Path("zero.bin"), data.data(), 0), 0);
    EXPECT_EQ(GetPlainFileSize(Path("zero.bin")), 0);
}

TEST_F(FileSysTest, SaveFileReplacesTheFileWhole)
{
    // The old file stays intact under another name: the new content went to a new file, renamed over it.
    Bytes old = BytePattern(200, 1);
    WriteTestFile(Path("replay00.bin"), old);
    ASSERT_EQ(::link(Path("replay00.bin").c_str(), Path("held").c_str()), 0);
    Bytes fresh = BytePattern(50, 2);
    EXPECT_EQ(SaveFile(Path("replay00.bin"), fresh.data(), 50), 50);
    EXPECT_EQ(ReadTestFile(Path("replay00.bin")), fresh);
    EXPECT_EQ(ReadTestFile(Path("held")), old);
    for (const auto& e : fs::directory_iterator(Dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    // A target that cannot be replaced leaves no temporary behind.
    fs::create_directories(Path("adir"));
    WriteTestFile(Path("adir/inside"), {1});
    EXPECT_EQ(SaveFile(Path("adir"), fresh.data(), 50), -1);
    EXPECT_FALSE(fs::exists(Path("adir.tmp")));
}

// Whatever stands at the temporary's name is replaced, never written through: a link planted there
// leaves what it points at as it was, and the saved file is a file of its own.
TEST_F(FileSysTest, SaveFileNeverWritesThroughWhatStandsAtItsTemporaryName)
{
    const Bytes victim = BytePattern(64, 7), fresh = BytePattern(20, 8);
    const std::string target = Path("score.bin"), temp = target + ".tmp";
    struct CASE {
        const char* What;
        std::function<int()> Plant;
    };
    const CASE cases[] = {
        {"a symbolic link to a file", [&] { return ::symlink(Path("victim").c_str(), temp.c_str()); }},
        {"a hard link to a file", [&] { return ::link(Path("victim").c_str(), temp.c_str()); }},
        {"a symbolic link to nowhere", [&] { return ::symlink(Path("made").c_str(), temp.c_str()); }},
        {"a named pipe", [&] { return ::mkfifo(temp.c_str(), 0600); }},
        {"an old temporary", [&] { return WriteTestFile(temp, BytePattern(5000, 9)) ? 0 : -1; }},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(target);
        fs::remove(temp);
        ASSERT_TRUE(WriteTestFile(Path("victim"), victim));
        ASSERT_EQ(c.Plant(), 0);
        EXPECT_EQ(SaveFile(target, fresh.data(), static_cast<int32_t>(fresh.size())), 20);
        EXPECT_EQ(ReadTestFile(Path("victim")), victim);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path("made"))));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(ReadTestFile(target), fresh);
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    }
}

// A folder at the temporary's name is removed when it is empty, as anything else there is; one that
// holds anything stays as it is, and the save fails, saying where and why.
TEST_F(FileSysTest, SaveFileRemovesAnEmptyFolderAtItsTemporaryNameAndKeepsAFullOne)
{
    const Bytes old = BytePattern(30, 3), fresh = BytePattern(20, 4);
    const std::string target = Path("score.bin"), temp = target + ".tmp";
    struct CASE {
        const char* What;
        std::function<void()> Plant;
        bool Saves;
        std::string Why;
    };
    const std::string full = "in " + Dir + ": Directory not empty (removing the folder score.bin.tmp)";
    const CASE cases[] = {
        {"an empty folder", [&] { fs::create_directory(temp); }, true, ""},
        {"a folder holding a file", [&] {
             fs::create_directory(temp);
             WriteTestFile(temp + "/kept", {7});
         }, false, full},
        {"a folder holding an empty folder", [&] { fs::create_directories(temp + "/inner"); }, false, full},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(temp);
        ASSERT_TRUE(WriteTestFile(target, old));
        c.Plant();
        std::string why = "untouched";
        EXPECT_EQ(SaveFile(target, fresh.data(), static_cast<int32_t>(fresh.size()), &why), c.Saves ? 20 : -1);
        EXPECT_EQ(ReadTestFile(target), c.Saves ? fresh : old);
        if (c.Saves) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
            EXPECT_EQ(why, "untouched");
        } else {
            EXPECT_TRUE(fs::is_directory(temp));
            EXPECT_EQ(why, c.Why);
        }
    }
    EXPECT_EQ(ReadTestFile(temp + "/inner/../../score.bin"), old);
}

// What `child` says when run in a child process, sent back through a pipe.
std::string SaidInAChild(const std::function<std::string()>& child)
{
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string said = child();
        ssize_t put = ::write(fds[1], said.data(), said.size());
        ::_exit(put == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return said;
}

// Run in a child under a file-size limit of 100 bytes: SaveFile of 1000 bytes, its result and why
// sent back through the pipe.
std::string SaveUnderAFileSizeLimit(const std::string& target)
{
    return SaidInAChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Bytes data = BytePattern(1000, 5);
        std::string why;
        return std::to_string(SaveFile(target, data.data(), 1000, &why)) + " " + why;
    });
}

// A save that fails names the folder, the system's reason and the step, and leaves the old file
// and no temporary behind.
TEST_F(FileSysTest, SaveFileSaysWhereAndWhyItFailed)
{
    const Bytes data = BytePattern(10, 6);
    struct CASE {
        const char* What;
        std::function<void()> Make;
        std::string Name;
        std::string Why;
    };
    const CASE cases[] = {
        {"a folder that does not exist", [] {}, "no/such/x.bin",
         "in " + Dir + "/no/such: No such file or directory (making x.bin.tmp)"},
        {"a folder at the target", [&] {
             fs::create_directories(Path("adir"));
             WriteTestFile(Path("adir/inside"), {1});
         }, "adir", "in " + Dir + ": Is a directory (renaming adir.tmp to adir)"},
        {"a file where a folder should be", [&] { WriteTestFile(Path("plain"), {1}); }, "plain/x.bin",
         "in " + Dir + "/plain: Not a directory (making x.bin.tmp)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        c.Make();
        std::string why;
        EXPECT_EQ(SaveFile(Path(c.Name), data.data(), 10, &why), -1);
        EXPECT_EQ(why, c.Why);
        EXPECT_FALSE(fs::exists(fs::symlink_status(Path(c.Name + ".tmp"))));
    }
    // A name without a folder lies in the working folder.
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Dir.c_str()), 0);
    fs::create_directories(Path("here/x"));
    std::string why;
    EXPECT_EQ(SaveFile("here", data.data(), 10, &why), -1);
    EXPECT_EQ(why, "in " + Dir + ": Is a directory (renaming here.tmp to here)");
    // A write the file-size limit cuts short.
    ASSERT_TRUE(WriteTestFile(Path("score.bin"), {1, 2, 3}));
    EXPECT_EQ(SaveUnderAFileSizeLimit("score.bin"), "-1 in " + Dir + ": File too large (writing score.bin.tmp)");
    EXPECT_EQ(ReadTestFile(Path("score.bin")), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fs::exists(Path("score.bin.tmp")));
    ASSERT_EQ(::chdir(cwd), 0);
}

// The check at start-up: where a save would fail it fails the same way and says the same, and
// where one would work it leaves the folder as it found it.
TEST_F(FileSysTest, ProbeSaveFileFindsOutWhatASaveWouldMeetAndTouchesNothingElse)
{
    struct CASE {
        const char* What;
        std::function<void()> Make;
        std::string Name;
        std::string Why;  // "" where the save would work
    };
    const CASE cases[] = {
        {"a folder that takes a file", [&] { WriteTestFile(Path("score.bin"), {1, 2, 3}); }, "score.bin", ""},
        {"a leftover temporary", [&] { WriteTestFile(Path("left.bin.tmp"), {9}); }, "left.bin", ""},
        {"a file where the folder should be", [&] { WriteTestFile(Path("plain"), {1}); }, "plain/score.bin",
         "in " + Dir + "/plain: Not a directory (making score.bin.tmp)"},
        {"a folder holding a file at the temporary's name", [&] {
             fs::create_directories(Path("full.bin.tmp"));
             WriteTestFile(Path("full.bin.tmp/kept"), {7});
         }, "full.bin", "in " + Dir + ": Directory not empty (removing the folder full.bin.tmp)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        c.Make();
        std::string why = "untouched";
        EXPECT_EQ(ProbeSaveFile(Path(c.Name), &why), c.Why.empty());
        EXPECT_EQ(why, c.Why.empty() ? "untouched" : c.Why);
        Bytes data = BytePattern(10, 6);
        std::string saved;
        if (!c.Why.empty()) {
            EXPECT_EQ(SaveFile(Path(c.Name), data.data(), 10, &saved), -1);
            EXPECT_EQ(saved, c.Why) << "the save meets something else";
        }
    }
    // Nothing but the temporaries was made or removed, and no file was written to.
    EXPECT_EQ(ReadTestFile(Path("score.bin")), (Bytes{1, 2, 3}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("score.bin.tmp"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("left.bin"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("left.bin.tmp"))));
    EXPECT_EQ(ReadTestFile(Path("full.bin.tmp/kept")), (Bytes{7}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("full.bin"))));
}

// Run in a child that sees `folder` mounted read-only (a mount namespace of its own): SaveFile of
// `name` there, its result and why sent back through the pipe; "" when no such mount can be made.
std::string SaveInAReadOnlyFolder(const std::string& folder, const std::string& name)
{
    return SaidInAChild([&] {
        const int spaces = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
        std::string said;
        if (::unshare(spaces) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            Bytes data = BytePattern(10, 5);
            std::string why;
            said = std::to_string(SaveFile(folder + "/" + name, data.data(), 10, &why)) + " " + why;
        }
        return said;
    });
}

// A read-only folder answers the removal of a temporary that is not there before it looks for the
// name: the step that fails is the making of the temporary, and that is the step named.
TEST_F(FileSysTest, ASaveInAReadOnlyFolderNamesTheStepThatFailed)
{
    const std::string folder = fs::canonical(Dir).string();
    ASSERT_TRUE(WriteTestFile(Path("score.bin"), {1, 2, 3}));
    const std::string said = SaveInAReadOnlyFolder(folder, "score.bin");
    if (said.empty()) GTEST_SKIP() << "no read-only mount can be made here";
    EXPECT_EQ(said, "-1 in " + folder + ": Read-only file system (making score.bin.tmp)");
    // A temporary that is there is what the removal fails on, and that step is named.
    ASSERT_TRUE(WriteTestFile(Path("score.bin.tmp"), {4}));
    EXPECT_EQ(SaveInAReadOnlyFolder(folder, "score.bin"), "-1 in " + folder + ": Read-only file system (removing score.bin.tmp)");
    EXPECT_EQ(ReadTestFile(Path("score.bin")), (Bytes{1, 2, 3}));
}

// What a power cut can leave: the temporary reaches the disk before it takes the file's name, and
// the folder that holds the new name after it.
TEST_F(FileSysTest, SaveFileSyncsTheTemporaryBeforeTheRenameAndTheFolderAfterIt)
{
    const std::string folder = fs::canonical(Dir).string();
    const Bytes data = BytePattern(500, 7);
    for (const char* name : {"score.bin", "replay07.bin"}) {
        SCOPED_TRACE(name);
        const std::string target = Path(name);
        for (bool replacing : {false, true}) {
            if (replacing) {
                ASSERT_TRUE(WriteTestFile(target, BytePattern(40, 1)));
            }
            SYSCALL_TRACE trace = TraceFileCalls([&] { return SaveFile(target, data.data(), 500) == 500 ? 0 : 1; });
            if (!trace.Traced) {
                GTEST_SKIP() << "no tracer here: " << trace.Failure;
            }
            ASSERT_EQ(trace.Failure, "");
            EXPECT_EQ(trace.ExitCode, 0);
            EXPECT_EQ(trace.Calls, (std::vector<std::string>{"fsync " + folder + "/" + name + ".tmp",
                                                             "rename " + target + ".tmp " + target, "fsync " + folder}));
            EXPECT_EQ(ReadTestFile(target), data);
        }
    }
}

// A size past 2 GiB does not fit the result: the file is refused as one that cannot be read, not
// taken as its first 2 GiB.
TEST_F(FileSysTest, PlainFilesBeyondTwoGibibytesAreRefusedNotClamped)
{
    struct CASE {
        off_t Size;
        int32_t Expected;
    };
    const CASE cases[] = {{off_t(INT32_MAX), INT32_MAX}, {off_t(INT32_MAX) + 1, -1}, {off_t(3) << 30, -1}};
    const std::string name = Path("sparse.bin");
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size) + " bytes");
        ASSERT_TRUE(WriteTestFile(name, {1}));
        ASSERT_EQ(::truncate(name.c_str(), c.Size), 0);
        EXPECT_EQ(GetPlainFileSize(name), c.Expected);
        EXPECT_EQ(GetDataSize(name), c.Expected);
    }
}

TEST_F(FileSysTest, PlainNames)
{
    // "\x95\x5C" is one double-byte character whose trail byte is a backslash.
    const std::string hyo = "\x95\x5C";
    fs::create_directories(Path("Data/" + hyo));
    WriteTestFile(Path("Data/" + hyo + "/Stage.BIN"), {1, 2, 3});
    WriteTestFile(Path("\x83\x41.txt"), {4});  // katakana A; its trail byte is 'A'
    struct CASE {
        std::string name;
        std::string found;  // relative to Dir, empty when nothing matches
    };
    const CASE cases[] = {
        {"Data\\" + hyo + "\\Stage.BIN", "Data/" + hyo + "/Stage.BIN"},
        {"data\\" + hyo + "\\stage.bin", "Data/" + hyo + "/Stage.BIN"},
        {"DATA/" + hyo + "/STAGE.bin", "Data/" + hyo + "/Stage.BIN"},
        {"\x83\x41.TXT", "\x83\x41.txt"},
        {"\x83\x61.txt", ""},  // a different character (small tsu), not another case of the same one
        {"Data\\\x95\x7C\\Stage.BIN", ""},
    };
    for (const CASE& c : cases) {
        std::string name = Dir + "/" + c.name;
        std::string resolved = PlainFileName(name);
        if (c.found.empty()) {
            EXPECT_EQ(GetPlainFileSize(name), -1) << c.name;
        } else {
            EXPECT_EQ(resolved, Dir + "/" + c.found) << c.name;
            EXPECT_GT(GetPlainFileSize(name), 0) << c.name;
        }
    }
    EXPECT_EQ(PlainFileName("a\\" + hyo + "\\b"), "a/" + hyo + "/b");
    EXPECT_EQ(PlainFileName(hyo), hyo);
    EXPECT_EQ(PlainFileName("\\"), "/");
    EXPECT_EQ(PlainFileName("x\x95"), "x\x95");  // a lead byte at the very end

    // Front-end and stream functions find such names in plain mode.
    void* buffer = nullptr;
    RequestFile(Dir + "\\data\\" + hyo + "\\stage.bin", &buffer, true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Take(buffer, 3), (Bytes{1, 2, 3}));
    void* h = StreamOpen(Dir + "\\DATA\\" + hyo + "\\STAGE.BIN");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(StreamClose(h), 0);
    // SaveFile writes over the file that already exists in another case.
    EXPECT_EQ(SaveFile(Dir + "\\DATA\\" + hyo + "\\STAGE.BIN", "\x09", 1), 1);
    EXPECT_EQ(ReadTestFile(Path("Data/" + hyo + "/Stage.BIN")), Bytes{9});
}
