// Games that hurt through their music, played through the headless run with SDL's audio device on
// its dummy driver: music asked for on every script step opens or restarts a stream at most once
// a frame and goes on playing; music files the decoder could not set up safely, or could not read
// through at a cost bounded by the frame, stay silent with a line naming them; a stream's worker
// that finds no memory ends the run as an allocation in play does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "scratch_dir.h"
#include "wait_for.h"
#include "zd_music.h"
#include "zd_game_edits.h"
#include "zd_music_games.h"
#include "zd_project.h"
#include "zd_run.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zr_game.h"

namespace {

struct PLAYED {
    bool Device = false;
    int Status = -1;
    std::string Error, Said;
    uint64_t MostStartsInAFrame = 0;
    long FramesWithAStart = 0;
    long FramesPlaying = 0;  // frames that ended with the current music's stream playing
};

PLAYED Play(const std::string& dir, long frames, const std::function<void(const ZD_RUN_FRAME&)>& onFrame = {})
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PLAYED p;
    ZD_RUN_OPTIONS options;
    options.GameDir = dir;
    options.Frames = frames;
    options.Sound = true;
    EXPECT_TRUE(WriteInputFile(dir, MusicGameInput()));
    EXPECT_TRUE(ReadInputWords(dir + "/input.txt", options.Words));
    uint64_t before = ZD_STREAM::Starts;
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        p.Device = p.Device || System.pSoundDevice != nullptr;
        const uint64_t now = ZD_STREAM::Starts;
        p.MostStartsInAFrame = std::max(p.MostStartsInAFrame, now - before);
        if (now != before) p.FramesWithAStart++;
        before = now;
        if (pGame->pMusic && pGame->pMusic->pHandle && pGame->pMusic->pHandle->Playing) p.FramesPlaying++;
        if (onFrame) onFrame(f);
    };
    // The runner does not bind the decoder; the player does at start-up, before the game.
    EXPECT_EQ(BindVorbis(), VORBIS_BOUND) << VorbisBindFailure();
    ::testing::internal::CaptureStderr();
    p.Status = RunGame(options, &p.Error);
    p.Said = ::testing::internal::GetCapturedStderr();
    UnbindVorbis();
    return p;
}

}  // namespace

TEST(MusicGames, MusicOnEveryStepStartsAStreamAtMostOnceAFrameAndKeepsPlaying)
{
    for (bool two : {false, true}) {
        SCOPED_TRACE(two ? "two musics in turn" : "one music");
        SCRATCH_DIR dir("zd_music_every_step_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(WriteMusicEveryStepGame(dir.Path.string(), two));
        const long frames = MUSIC_GAME_FIRST_FRAME + 60;
        const PLAYED p = Play(dir.Path.string(), frames);
        ASSERT_EQ(p.Status, 0) << p.Error;
        if (!p.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
        EXPECT_EQ(p.MostStartsInAFrame, 1u);
        // From the manta's first frame in the stage on, every frame starts the music again, as
        // the loop asks, and it plays on.
        EXPECT_GE(p.FramesWithAStart, frames - MUSIC_GAME_FIRST_FRAME);
        EXPECT_GE(p.FramesPlaying, frames - MUSIC_GAME_STAGE_FRAME);
    }
}

TEST(MusicGames, MusicTheDecoderCouldNotTakeStaysSilentWithALine)
{
    struct ROW {
        const char* Name;
        std::vector<uint8_t> Music;
        const char* Line;
    } rows[] = {
        {"a codebook of 2^20 entries", TinyVorbis(0x5A4D0100, 1), "declares 1048576 entries"},
        {"254 such codebooks", TinyVorbis(0x5A4D0100, 254), "declares 1048576 entries"},
        {"20000 chained links", ChainedVorbis(CHAINED_MUSIC_LINKS), "it chains more than the 256 links"},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.Name);
        SCRATCH_DIR dir("zd_music_refused_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(WriteStageMusicGame(dir.Path.string(), r.Music));
        const PLAYED p = Play(dir.Path.string(), MUSIC_GAME_STAGE_FRAME + 10);
        ASSERT_EQ(p.Status, 0) << p.Error;
        if (!p.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
        EXPECT_EQ(p.FramesPlaying, 0);
        // The title's music and the first stage's.
        EXPECT_NE(p.Said.find("the music bgm\\title.ogg stays silent: "), std::string::npos) << p.Said;
        EXPECT_NE(p.Said.find("the music bgm\\stage1.ogg stays silent: "), std::string::npos) << p.Said;
        EXPECT_NE(p.Said.find(r.Line), std::string::npos) << p.Said;
    }
}

TEST(MusicGames, AStreamWorkerOutOfMemoryEndsTheRunAsPlayDoes)
{
    SCRATCH_DIR dir("zd_music_out_of_memory_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteStageMusicGame(dir.Path.string(), TinyVorbis(0x5A4D0100, 0, HUGE_BOOK_ENTRIES, 4000)));
    constexpr long FAILING = 100;
    long last = -1;
    const PLAYED p = Play(dir.Path.string(), FAILING + 100, [&](const ZD_RUN_FRAME& f) {
        last = f.Frame;
        if (f.Frame != FAILING) return;
        ZD_STREAM::pRefillHook = [] { throw std::bad_alloc(); };
        // The worker's next refill comes within a ring's time; the frame after it ends the run.
        ZD_STREAM* s = pGame->pMusic ? pGame->pMusic->pHandle : nullptr;
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(WaitFor([&] { return s->WorkerEnded.load(); }, "the worker's end", 20000));
        EXPECT_TRUE(s->RanOutOfMemory);
    });
    ZD_STREAM::pRefillHook = nullptr;
    if (!p.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
    EXPECT_EQ(p.Status, 1);
    EXPECT_EQ(last, FAILING);
    EXPECT_EQ(p.Error, "frame " + std::to_string(FAILING + 1) +
                           ": the game ran out of memory: an allocation in play failed, so the game ends here");
    EXPECT_FALSE(MusicOutOfMemory()) << "taken by the game";
}
