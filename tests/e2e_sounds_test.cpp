// Games whose sounds are built as the player builds them at start: on SDL's audio device with its
// dummy driver (a real device that plays to nowhere), through the headless run with the sound
// device open. The sample game's sounds are all built; sounds whose conversion would pass what
// one sound or all sounds together may take stay silent, and the device never holds more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/zd_audio.h"
#include "debug_capture.h"
#include "scratch_dir.h"
#include "zd_project.h"
#include "zd_run.h"
#include "zd_sample_game.h"
#include "zd_slow_sounds_game.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_system.h"

namespace {

struct BUILT {
    bool Started = false;
    bool Device = false;
    int32_t Sample = 0, SampleBuilt = 0;  // the sample game's own sounds with a wave file
    int32_t Slow = 0, SlowBuilt = 0;
    int32_t Long = 0, LongBuilt = 0;
    uint64_t Frames = 0;     // what the buffers hold converted
    uint64_t Held = 0;       // what the device counts
    uint64_t HeldBytes = 0;  // what the buffers were made from, as the device counts it
    std::vector<std::string> SlowFiles, Refused;  // the slow sounds, and those left silent
    std::vector<std::string> Lines;               // what the diagnostics printed
};

// Runs the game of the folder for one frame with the sound device open and looks at its sounds.
BUILT BuildSounds(const std::string& dir)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    BUILT b;
    ZD_RUN_OPTIONS options;
    options.GameDir = dir;
    options.Frames = 1;
    options.Sound = true;
    options.OnFrame = [&](const ZD_RUN_FRAME&) {
        b.Started = true;
        b.Device = System.pSoundDevice != nullptr;
        if (System.pSoundDevice) b.Held = System.pSoundDevice->StaticFrames();
        if (System.pSoundDevice) b.HeldBytes = System.pSoundDevice->StaticBytes();
        for (ZD_MNG* m : pGameProject->Resources) {
            ZD_SOUND* s = dynamic_cast<ZD_SOUND*>(m);
            if (!s || s->SoundName.empty()) continue;
            const bool slow = s->Title.rfind("Slow ", 0) == 0, longer = s->Title.rfind("Long ", 0) == 0;
            (slow ? b.Slow : longer ? b.Long : b.Sample)++;
            if (slow) b.SlowFiles.push_back(s->SoundName);
            if (!s->pHandle) {
                if (slow) b.Refused.push_back(s->SoundName);
                continue;
            }
            (slow ? b.SlowBuilt : longer ? b.LongBuilt : b.SampleBuilt)++;
            b.Frames += s->pHandle->pBuffer->Samples().size() / 2;
        }
    };
    std::string error;
    DEBUG_CAPTURE printed;
    EXPECT_EQ(RunGame(options, &error), 0) << error;
    for (size_t from = 0; from < printed.Text.size();) {
        const size_t to = std::min(printed.Text.find('\n', from), printed.Text.size());
        b.Lines.push_back(printed.Text.substr(from, to - from));
        from = to + 1;
    }
    return b;
}

}  // namespace

TEST(GameSounds, TheSampleGameBuildsEverySoundOnTheDummyDevice)
{
    SCRATCH_DIR dir("zd_sounds_sample_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(BuildSampleGame(dir.Path.string()));
    const BUILT b = BuildSounds(dir.Path.string());
    ASSERT_TRUE(b.Started);
    if (!b.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
    EXPECT_GT(b.Sample, 0);
    EXPECT_EQ(b.SampleBuilt, b.Sample);
    EXPECT_EQ(b.Held, b.Frames);
    // No sound of its grows past what it stores by more than the ceiling's factor.
    EXPECT_LE(b.Frames * 4, b.HeldBytes * AUDIO_CONVERTED_PER_STORED);
    std::printf("the sample game's %d sounds take %llu frames converted\n", b.Sample, static_cast<unsigned long long>(b.Frames));
}

// Twelve waves at 100 Hz: each just under the frames of the table, converted. They grow 1,764
// times: past the slack that sounds share, none is built.
TEST(GameSounds, SlowSoundsPastTheCeilingStaySilent)
{
    struct ROW {
        uint64_t Frames;  // each slow sound stays just under it, converted
        int32_t LeastBuilt, MostBuilt;
    };
    const ROW rows[] = {
        {uint64_t(1) << 26, 0, 0},                     // each past the slack
        {AUDIO_CONVERTED_SLACK_BYTES / 4, 1, SLOW_SOUNDS - 1},  // a few fit in the slack, not all
    };
    for (const ROW& r : rows) {
        SCRATCH_DIR dir("zd_sounds_slow_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(WriteSlowSoundsGame(dir.Path.string(), r.Frames));
        const BUILT b = BuildSounds(dir.Path.string());
        ASSERT_TRUE(b.Started);
        if (!b.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
        EXPECT_EQ(b.Slow, SLOW_SOUNDS);
        EXPECT_EQ(b.SampleBuilt, b.Sample) << r.Frames << ": the game's own sounds come first and fit";
        EXPECT_GE(b.SlowBuilt, r.LeastBuilt) << r.Frames;
        EXPECT_LE(b.SlowBuilt, r.MostBuilt) << r.Frames;
        EXPECT_LE(b.Frames * 4, b.HeldBytes * AUDIO_CONVERTED_PER_STORED + AUDIO_CONVERTED_SLACK_BYTES) << r.Frames;
        EXPECT_EQ(b.Held, b.Frames) << r.Frames;
        // Each sound left silent has one line that names its file and says so; a built one, none.
        for (const std::string& file : b.SlowFiles) {
            const bool refused = std::find(b.Refused.begin(), b.Refused.end(), file) != b.Refused.end();
            size_t naming = 0, saying = 0;
            for (const std::string& line : b.Lines) {
                if (line.find(file) == std::string::npos) continue;
                naming++;
                saying += line.find("silent") != std::string::npos || line.find("refused") != std::string::npos;
            }
            EXPECT_EQ(naming, refused ? 1u : 0u) << r.Frames << ": " << file;
            EXPECT_EQ(saying, naming) << r.Frames << ": " << file;
        }
    }
}

// Eight one-minute sound effects at the device's rate: past what the old ceiling of all sounds
// (2^24 frames) let in, and all built.
TEST(GameSounds, LongSoundsStoredAtTheDevicesRateAreAllBuilt)
{
    SCRATCH_DIR dir("zd_sounds_long_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteLongSoundsGame(dir.Path.string()));
    const BUILT b = BuildSounds(dir.Path.string());
    ASSERT_TRUE(b.Started);
    if (!b.Device) GTEST_SKIP() << "SDL's dummy audio driver does not open here";
    EXPECT_EQ(b.Long, LONG_SOUNDS);
    EXPECT_EQ(b.LongBuilt, LONG_SOUNDS);
    EXPECT_EQ(b.SampleBuilt, b.Sample);
    EXPECT_GT(b.Frames, uint64_t(1) << 24);
    EXPECT_EQ(b.Held, b.Frames);
}
