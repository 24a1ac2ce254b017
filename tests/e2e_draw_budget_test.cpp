// Games whose every drawn frame would ask for seconds of drawing, played through the headless runner
// drawing every frame as a user's player does: a stage of thousands of scroll layers each covering
// the play field, and a field of mantas at the object ceiling, each drawn with its two joints. Each
// drawing pass stops at its budget, leaving its later draws out, and the play goes on. The dearest
// fields a real game draws (sprites at the object ceiling, 20,000 32x32 ones filtered either way)
// are drawn whole, on the reference device and on the OpenGL one. (How long the frames take is
// measured by scripts/hostile-frames.sh.)
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gl_window.h"
#include "hostile_games.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_counting_device.h"
#include "zd_joint_fanout_game.h"
#include "zd_many_layers_game.h"
#include "zd_run.h"
#include "zd_sprite_field_game.h"
#include "zd_system.h"
#include "zr_game.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Every pixel pays for the sanitizers here: a stretch past the hurt's start shows the same.
constexpr long FRAMES_PAST = 24;
#else
constexpr long FRAMES_PAST = 300;
#endif
// A still field draws alike every frame: a turn of its script's one-second wait shows them all.
constexpr long FIELD_FRAMES_PAST = FRAMES_PAST < 61 ? FRAMES_PAST : 61;
constexpr int BOUND_SECONDS = 20 * 60;

struct DRAWN {
    long Frame = -1;
    unsigned long long Cost = 0, LeftOut = 0;
};

// The --cpu lines' drawing figures.
std::vector<DRAWN> DrawnFrames(const std::string& out)
{
    std::vector<DRAWN> frames;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        DRAWN d;
        const size_t at = line.find(" draw_cost=");
        if (line.rfind("F=", 0) != 0 || at == std::string::npos) continue;
        if (std::sscanf(line.c_str(), "F=%ld", &d.Frame) == 1 &&
            std::sscanf(line.c_str() + at, " draw_cost=%llu left_out=%llu", &d.Cost, &d.LeftOut) == 2)
            frames.push_back(d);
    }
    return frames;
}

struct PLAYED {
    long First = -1;  // where the hurt starts
    std::vector<FRAME_LINE> Lines;
    std::vector<DRAWN> Drawn;
};

// The test's one game of the registry, drawn every frame up to FRAMES_PAST past where its hurt starts.
void Play(PLAYED& played)
{
    std::vector<HOSTILE_GAME> games;
    ASSERT_TRUE(HostileGamesOfThisTest(&games));
    ASSERT_EQ(games.size(), 1u);
    ASSERT_EQ(games[0].Run, "draw-all") << games[0].Maker << " is drawn every frame";
    HOSTILE_PLAY play;
    ASSERT_TRUE(PlayHostileGame(games[0], FRAMES_PAST, BOUND_SECONDS, &play));
    played.First = play.First;
    played.Lines = play.Play.Lines;
    played.Drawn = DrawnFrames(play.Play.Run.Output);
    ASSERT_EQ(played.Drawn.size(), static_cast<size_t>(play.First + FRAMES_PAST));
}

// A game written in dir, with the input, drawn every frame for `frames` frames.
void PlayWritten(const SCRATCH_DIR& dir, const std::string& input, long frames, PLAYED& played)
{
    ASSERT_TRUE(WriteInputFile(dir.Path.string(), input));
    HEADLESS_PLAY play;
    ASSERT_TRUE(PlayHeadless(dir.Path, frames, BOUND_SECONDS, "the game", &play, " --draw-all --cpu"));
    played.Lines = play.Lines;
    played.Drawn = DrawnFrames(play.Run.Output);
    ASSERT_EQ(played.Drawn.size(), static_cast<size_t>(frames));
}

// Before `hurt` every frame draws all it asks for; from `cut` on every frame's costlier pass stops
// at its budget, and at least `leftOut` of the draws it asked for are counted as left out; no pass
// goes past it; the play outlasts the run.
void ExpectBounded(const PLAYED& played, long hurt, long cut, unsigned long long leftOut)
{
    for (const DRAWN& d : played.Drawn) {
        EXPECT_LE(d.Cost, ZD_SYSTEM::DRAW_PASS_BUDGET) << "frame " << d.Frame;
        if (d.Frame < hurt) {
            EXPECT_EQ(d.LeftOut, 0u) << "frame " << d.Frame << " left out draws of a real game's frame";
        }
        if (d.Frame >= cut) {
            EXPECT_GT(d.Cost, ZD_SYSTEM::DRAW_PASS_BUDGET / 2) << "frame " << d.Frame;
            EXPECT_GE(d.LeftOut, leftOut) << "frame " << d.Frame << ": the draws left out";
        }
    }
    EXPECT_EQ(played.Lines.back().Scene, 6) << "the play outlasts the run";
}

TEST(DrawBudget, ThousandsOfScrollLayersLeaveEveryDrawnFrameBounded)
{
    PLAYED played;
    Play(played);
    if (HasFatalFailure()) return;
    // A pass holds no more whole-field layers than the budget has room for their pixels; every
    // other layer is at least one draw left out.
    constexpr uint64_t FIELD = 384 * 480 * DRAW_PIXEL_WEIGHT;
    ExpectBounded(played, played.First, played.First, MANY_LAYERS_COUNT - ZD_SYSTEM::DRAW_PASS_BUDGET / FIELD);
}

TEST(DrawBudget, AFieldOfJointedObjectsAtTheCeilingLeavesEveryDrawnFrameBounded)
{
    constexpr int LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
    PLAYED played;
    Play(played);
    if (HasFatalFailure()) return;
    long ceiling = -1;
    for (const FRAME_LINE& f : played.Lines)
        if (ceiling < 0 && f.Objects == LIVE_OBJECTS_MAX) ceiling = f.Frame;
    ASSERT_GE(ceiling, played.First) << "the mantas never reach the ceiling";
    // Each manta asks for three draws, its own and its joints'; the budget holds well under two
    // thirds of them.
    ExpectBounded(played, played.First, ceiling, LIVE_OBJECTS_MAX);
    EXPECT_EQ(played.Lines.back().Objects, LIVE_OBJECTS_MAX);
}

struct FIELD_CASE {
    const char* Name;
    SPRITE_FIELD Field;
};
const FIELD_CASE FIELDS[] = {
    {"65,536 16x16 sprites", {65536, 16, false}},
    {"20,000 32x32 sprites", {20000, 32, false}},
    {"20,000 32x32 sprites filtered linearly", {20000, 32, true}},
};

// What a pass that draws the whole field costs at least: each sprite's call and its box of
// size by size pixels inside the play field.
uint64_t FieldUnitsAtLeast(const SPRITE_FIELD& field, long sprites)
{
    const float size = float(field.Size);
    return uint64_t(sprites) * (DRAW_CALL_COST + UprightQuadUnits(-0.5f, size - 0.5f, -0.5f, size - 0.5f, 384, 480, field.Linear));
}

// The field's sprites the object ceiling lets in beside the objects there before them.
long FieldSprites(const SPRITE_FIELD& field, int objectsBefore)
{
    return std::min<long>(field.Count, ZR_GAME::LIVE_OBJECTS_MAX - objectsBefore);
}

TEST(DrawBudget, TheDearestFieldsARealGameDrawsAreDrawnWhole)
{
    for (const FIELD_CASE& c : FIELDS) {
        SCOPED_TRACE(c.Name);
        SCRATCH_DIR dir("zd_sprite_field_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(WriteSpriteFieldGame(dir.Path.string(), c.Field));
        PLAYED played;
        PlayWritten(dir, SpriteFieldInput(), SPRITE_FIELD_FIRST_FRAME + FIELD_FRAMES_PAST, played);
        if (HasFatalFailure()) return;
        const int before = played.Lines[size_t(SPRITE_FIELD_FIRST_FRAME - 1)].Objects;
        const uint64_t whole = FieldUnitsAtLeast(c.Field, FieldSprites(c.Field, before));
        for (const DRAWN& d : played.Drawn) {
            EXPECT_EQ(d.LeftOut, 0u) << "frame " << d.Frame;
            EXPECT_LE(d.Cost, ZD_SYSTEM::DRAW_PASS_BUDGET) << "frame " << d.Frame;
            // The field joins the layers in the object pass after it came in.
            if (d.Frame > SPRITE_FIELD_FIRST_FRAME) {
                EXPECT_GE(d.Cost, whole) << "frame " << d.Frame << ": the field drawn";
            }
        }
        EXPECT_EQ(played.Lines.back().Scene, 6) << "the play outlasts the run";
    }
}

// What a run in this process drew, frame by frame: its costlier pass's cost, the draws its passes
// left out, and the draws that reached the device.
struct DEVICE_RUN {
    std::vector<ZD_RUN_FRAME> Frames;
    std::vector<uint64_t> Reached;
    int ObjectsBefore = 0;  // live before the field came in
};

DEVICE_RUN RunField(const SCRATCH_DIR& dir, long drawn, const std::function<ZD_GFXDEVICE*(const ZD_GFXPRESENT&)>& make)
{
    DEVICE_RUN run;
    ZD_RUN_OPTIONS options;
    options.GameDir = dir.Path.string();
    options.WorkDir = dir.Path.string();
    options.Frames = SPRITE_FIELD_FIRST_FRAME + 1 + drawn;
    EXPECT_TRUE(ReadInputWords((dir.Path / "input.txt").string(), options.Words));
    options.DrawFrame = [](long f) { return f > SPRITE_FIELD_FIRST_FRAME; };
    ZD_COUNTING_DEVICE* counting = nullptr;
    options.MakeDevice = [&](const ZD_GFXPRESENT& p) -> ZD_GFXDEVICE* {
        ZD_GFXDEVICE* device = make(p);
        return device ? counting = new ZD_COUNTING_DEVICE(device) : nullptr;
    };
    uint64_t reached = 0;
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        if (f.Frame == SPRITE_FIELD_FIRST_FRAME - 1) run.ObjectsBefore = f.Objects;
        if (f.Frame <= SPRITE_FIELD_FIRST_FRAME) return;
        run.Frames.push_back(f);
        const uint64_t draws = counting ? counting->Draws : 0;
        run.Reached.push_back(draws - reached);
        reached = draws;
    };
    std::string error;
    EXPECT_EQ(RunGame(options, &error), 0) << error;
    return run;
}

// The budget is counted in front of the device: the OpenGL device is handed every draw of the
// fields, as the reference device is, and the same draws.
TEST(DrawBudget, TheDearestFieldsAreDrawnWholeOnTheOpenGLDeviceToo)
{
    GL_WINDOW_OR_SKIP(window);
    constexpr long DRAWN = 2;
    for (const FIELD_CASE& c : FIELDS) {
        SCOPED_TRACE(c.Name);
        SCRATCH_DIR dir("zd_sprite_field_gl_");
        ASSERT_TRUE(dir.Made());
        ASSERT_TRUE(WriteSpriteFieldGame(dir.Path.string(), c.Field));
        ASSERT_TRUE(WriteInputFile(dir.Path.string(), SpriteFieldInput()));
        const DEVICE_RUN ref = RunField(dir, DRAWN, [](const ZD_GFXPRESENT& p) { return CreateReferenceDevice(p); });
        const DEVICE_RUN gl = RunField(dir, DRAWN, [&](const ZD_GFXPRESENT& p) {
            ZD_GFXDEVICE* d = CreateGfxDevice(window, p, true);
            EXPECT_TRUE(d && d->IsHardware()) << "the OpenGL device";
            return d;
        });
        ASSERT_EQ(ref.Frames.size(), size_t(DRAWN));
        ASSERT_EQ(gl.Frames.size(), size_t(DRAWN));
        for (size_t i = 0; i < gl.Frames.size(); i++) {
            const long frame = gl.Frames[i].Frame;
            EXPECT_EQ(gl.Frames[i].DrawsLeftOut, 0u) << "frame " << frame;
            EXPECT_EQ(gl.Frames[i].DrawCost, ref.Frames[i].DrawCost) << "frame " << frame;
            EXPECT_GE(gl.Frames[i].DrawCost, FieldUnitsAtLeast(c.Field, FieldSprites(c.Field, gl.ObjectsBefore)))
                << "frame " << frame << ": the field drawn";
            EXPECT_EQ(gl.Reached[i], ref.Reached[i]) << "frame " << frame << ": the draws that reached the devices";
            EXPECT_EQ(ref.Frames[i].DrawsLeftOut, 0u) << "frame " << frame;
        }
    }
}

}  // namespace
