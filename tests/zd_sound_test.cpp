/*
 * Checks how sound and music definitions are stored, loaded and destroyed. The key tests read and
 * write nodes in memory and compare the fields or the written bytes. The file tests load real
 * bytes from a scratch directory and from an archive, where the read runs on a loader, so a
 * sound's buffer must outlive the read still filling it. Loads are counted, and the bytes go when
 * the count returns to zero. The last test routes the debug text into a capture object to see what
 * a destructor prints when its handle was left set.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "definition_fixtures.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_debug.h"
#include "zd_music.h"
#include "zd_sound.h"
#include "wait_for.h"

namespace {

// Volume has two defaults, 100 from the constructor and 0 from a node without the key, so a
// definition built in code and one read from an empty record differ.
TEST(SoundKeys, ReadDefaultsDifferFromConstructor)
{
    ZD_SOUND fresh;
    ZD_MUSIC freshMusic;
    EXPECT_EQ(fresh.MngId, MNG_SOUND);
    EXPECT_EQ(fresh.Volume, 100);
    EXPECT_EQ(fresh.PendingRead, -1);
    EXPECT_EQ(freshMusic.MngId, MNG_MUSIC);
    EXPECT_EQ(freshMusic.Volume, 100);

    // A record without VOLUME plays at full volume: 0, not the constructor's 100.
    ZD_BIN node;
    node.WriteInt("MNGID", 2);
    node.WriteString("TITLE", "shot");
    node.WriteString("SOUNDNAME", "se\\shot.wav");
    ZD_SOUND s;
    s.Read(&node);
    EXPECT_EQ(s.Volume, 0);
    EXPECT_EQ(s.SoundName, "se\\shot.wav");
    EXPECT_EQ(s.Title, "shot");

    ZD_BIN musicNode;
    musicNode.WriteInt("VOLUME", 80);
    musicNode.WriteString("MUSICNAME", "bgm\\stage1.ogg");
    ZD_MUSIC m;
    m.Read(&musicNode);
    EXPECT_EQ(m.Volume, 80);
    EXPECT_EQ(m.MusicName, "bgm\\stage1.ogg");
    EXPECT_EQ(m.MngId, 0);  // no MNGID stored
    // Reading over a filled object replaces the earlier 80 and file name instead of keeping values
    // whose keys are absent.
    m.Read(&ZD_BIN::Empty());
    EXPECT_EQ(m.Volume, 0);
    EXPECT_EQ(m.MusicName, "");
}

// The expected node is built by the base class's Write followed by the derived keys. Comparing
// data areas instead of fields pins the order of the keys: base first, then VOLUME, then the file
// name.
TEST(SoundKeys, WriteOrderAndRoundTrip)
{
    ZD_SOUND s;
    s.Title = "boom";
    s.Guid = 12;
    s.Volume = 55;
    s.SoundName = "boom.wav";
    ZD_BIN written;
    s.Write(&written);
    ZD_BIN expected;
    ZD_MNG base(MNG_SOUND);
    base.Title = "boom";
    base.Guid = 12;
    base.Write(&expected);
    expected.WriteInt("VOLUME", 55);
    expected.WriteString("SOUNDNAME", "boom.wav");
    EXPECT_EQ(DataArea(written), DataArea(expected));
    ZD_SOUND back;
    back.Read(&written);
    EXPECT_EQ(back.Volume, 55);
    EXPECT_EQ(back.SoundName, "boom.wav");
    EXPECT_EQ(back.Guid, 12);
    EXPECT_EQ(back.MngId, MNG_SOUND);

    ZD_MUSIC m;
    m.Volume = 0;
    m.MusicName = "x.ogg";
    ZD_BIN musicWritten;
    m.Write(&musicWritten);
    ZD_BIN musicExpected;
    ZD_MNG(MNG_MUSIC).Write(&musicExpected);
    musicExpected.WriteInt("VOLUME", 0);
    musicExpected.WriteString("MUSICNAME", "x.ogg");
    EXPECT_EQ(DataArea(musicWritten), DataArea(musicExpected));
}

TEST(SoundKeys, ListFilesNamesTheFileUnlessEmpty)
{
    ZD_ALIST<std::string*> files;
    ZD_SOUND s, empty;
    ZD_MUSIC m;
    s.SoundName = "a.wav";
    m.MusicName = "b.ogg";
    // ListFiles appends to the list it is given. Three calls leave two entries, since the
    // definition without a name adds none.
    s.ListFiles(files);
    empty.ListFiles(files);
    m.ListFiles(files);
    ASSERT_EQ(files.Count, 2);
    EXPECT_EQ(*files[0], "a.wav");
    EXPECT_EQ(*files[1], "b.ogg");
    // The strings were allocated for the caller, who deletes them.
    for (std::string* f : files) delete f;
}

class SoundFileTest : public ::testing::Test {
protected:
    SCRATCH_DIR Scratch{"zd_sound_"};
    // Initialised from Scratch, so it must stay declared after it.
    std::string Dir = Scratch.Path.string();
    void SetUp() override { ASSERT_TRUE(Scratch.Made()); }
};

TEST_F(SoundFileTest, LoadAndUnloadCountReferences)
{
    // The bytes are a plain pattern and no wave file, which shows that Load copies without
    // parsing. Values wrap at 256: index 86 holds 258 - 256 = 2.
    std::vector<uint8_t> wave(300);
    for (size_t i = 0; i < wave.size(); i++) wave[i] = static_cast<uint8_t>(i * 3);
    FILE* f = std::fopen((Dir + "/hit.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wave.data(), 1, wave.size(), f);
    std::fclose(f);

    ZD_SOUND s;
    s.SoundName = Dir + "/hit.wav";
    s.Unload();  // nothing to drop
    EXPECT_EQ(s.RefCount, 0);
    s.Load();
    s.Load();
    EXPECT_EQ(s.RefCount, 2);
    EXPECT_TRUE(s.IsLoaded());
    ASSERT_EQ(s.DataSize, 300);
    ASSERT_NE(s.pData, nullptr);
    EXPECT_EQ(0, std::memcmp(s.pData, wave.data(), wave.size()));
    s.Build();  // no sound device: silent, no buffer
    EXPECT_EQ(s.pHandle, nullptr);
    // The count goes from 2 to 1 here, so the bytes stay; the next Unload reaches 0 and drops
    // them.
    s.Unload();
    EXPECT_NE(s.pData, nullptr);
    s.Unload();
    EXPECT_EQ(s.pData, nullptr);
    EXPECT_EQ(s.RefCount, 0);
    // An unmatched Unload leaves the count at 0 instead of taking it to -1, which would swallow
    // the next Load.
    s.Unload();
    EXPECT_EQ(s.RefCount, 0);

    // A new read drops the bytes and the count and restores the constructor values first.
    s.Load();
    ASSERT_NE(s.pData, nullptr);
    s.Read(&ZD_BIN::Empty());
    EXPECT_EQ(s.pData, nullptr);
    EXPECT_EQ(s.RefCount, 0);
    EXPECT_EQ(s.DataSize, 0);

    ZD_SOUND missing;
    missing.SoundName = Dir + "/none.wav";
    // A load that fails still counts as a reference and reports itself loaded, so a loop waiting
    // on IsLoaded ends even when the file does not exist.
    missing.Load();
    EXPECT_EQ(missing.RefCount, 1);
    EXPECT_EQ(missing.pData, nullptr);
    EXPECT_EQ(missing.DataSize, 0);
    EXPECT_TRUE(missing.IsLoaded());
}

TEST_F(SoundFileTest, ArchiveReadIsAwaitedBeforeItsBufferIsFreed)
{
    std::vector<uint8_t> wave(20000, 0x5A);
    std::string archive = Dir + "/game.dat";
    ASSERT_TRUE(WriteTestFile(archive, MakeArchive({{"project", {}}, {"se\\boom.wav", wave}})));
    ASSERT_TRUE(FileSystem.OpenVolume(archive));
    FileSystem.StartLoader();
    // Each round gives up the buffer by another route while the read may still be running: Unload,
    // then a new Read, then the destructor.
    for (int round = 0; round < 3; round++) {
        ZD_SOUND s;
        s.SoundName = "se\\boom.wav";
        s.Load();
        // A started archive read leaves a positive number here, against -1 in a fresh sound. The
        // size is known at once, before the bytes have arrived.
        EXPECT_GT(s.PendingRead, 0);
        EXPECT_EQ(s.DataSize, 20000);
        if (round == 0) s.Unload();
        if (round == 1) s.Read(&ZD_BIN::Empty());
        // round 2: destruction waits too
    }
    ZD_SOUND s;
    s.SoundName = "se\\boom.wav";
    s.Load();
    // The content may be looked at after IsLoaded turns true; until then the loader can still be
    // writing it. The last byte is checked because it shows the read reached the end.
    ASSERT_TRUE(WaitFor([&] { return s.IsLoaded(); }, "the sound's load"));
    ASSERT_NE(s.pData, nullptr);
    EXPECT_EQ(s.pData[19999], 0x5A);
    // The sound lets go first, then the loader stops, and the archive it read from is closed last.
    s.Unload();
    FileSystem.StopLoader();
    FileSystem.CloseVolume(archive);
}

TEST(MusicDefinition, LoadsNothing)
{
    // The path does not exist, yet the definition counts as loaded right after Load, so nothing
    // waits on a music file at this stage.
    ZD_MUSIC m;
    m.MusicName = "/nonexistent/x.ogg";
    m.Load();
    EXPECT_TRUE(m.IsLoaded());
    m.Build();
    m.Unload();
    EXPECT_EQ(m.pHandle, nullptr);
}

// Captures the debug text; clearing the handles stands in for the platform's release, which
// would delete them (the handles in this test are not real objects).
struct CAPTURE {
    std::string Text;
    // Address of the handle member inside the object being deleted. The sink writes through it
    // while the destructor is still running.
    ZD_SOUNDBUFFER** pSound = nullptr;
    ZD_STREAM** pStream = nullptr;
};
void CaptureSink(const char* text, void* user)
{
    CAPTURE* c = static_cast<CAPTURE*>(user);
    c->Text += text;
    if (c->pSound) *c->pSound = nullptr;
    if (c->pStream) *c->pStream = nullptr;
}

TEST(SoundDestructor, UnreleasedHandlePrintsTheAssertion)
{
    int dummy = 0;
    CAPTURE capture;
    SetDebugSink(CaptureSink, &capture);

    ZD_SOUND* s = new ZD_SOUND;
    // Any address that is not null will do, since the sink clears the handle before it could be
    // used as an object.
    s->pHandle = reinterpret_cast<ZD_SOUNDBUFFER*>(&dummy);
    capture.pSound = &s->pHandle;
    delete s;
    EXPECT_EQ(capture.Text, "\n..\\LIB\\src\\zd_sound(18): ASSERT( pHandle==NULL )\n");

    // Besides emptying the text, this drops pSound, which now points into the deleted sound; the
    // next message would otherwise write there.
    capture = CAPTURE{};
    ZD_MUSIC* m = new ZD_MUSIC;
    m->pHandle = reinterpret_cast<ZD_STREAM*>(&dummy);
    capture.pStream = &m->pHandle;
    delete m;
    EXPECT_EQ(capture.Text, "\n..\\LIB\\src\\zd_music(16): ASSERT( pHandle==NULL )\n");

    capture = CAPTURE{};
    delete new ZD_SOUND;
    delete new ZD_MUSIC;
    EXPECT_EQ(capture.Text, "") << "a released handle asserts nothing";
    // The capture is a local, so the sink must be removed before it goes out of scope.
    SetDebugSink(nullptr, nullptr);
}

}  // namespace
