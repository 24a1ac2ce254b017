// A damaged sample game whose manta makes a child of its own kind every frame, each child doing the
// same: a chain of generations as long as the object ceiling allows, built in the first frame (the
// children made during the object pass are updated in it). Played through the headless runner past
// the end of its stage, which destroys the chain, and drawn while it stands.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "sample_game_internal.h"
#include "scratch_dir.h"
#include "stage_input.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_script.h"
#include "zd_stage.h"
#include "zr_game.h"

namespace fs = std::filesystem;

namespace {

constexpr long FRAMES = 2000;
constexpr int32_t LIVE_OBJECTS_MAX = ZR_GAME::LIVE_OBJECTS_MAX;
constexpr int32_t APPEARS_AT = 20;    // stage frames
// Every frame the chain stands costs as much as the ceiling's worth of objects, the same each
// frame: a few of them draw it and show it steady before the stage's end takes it.
constexpr int32_t STAGE_LENGTH = 30;  // stage frames
// Into the first stage with button 0 (it starts about frame 243); the shot falls while the chain stands.
constexpr long SHOT_FRAME = 268;

// The manta's script: a child of its own kind in child slot 0, drawn over it, then a frame's wait,
// for ever.
bool WriteChainScript(ZD_SCRIPT& script, int32_t manta)
{
    script.Clear();
    script.SizeX = 4;
    script.SizeY = 8;
    for (int i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) script.AddSheet();
    bool failed = false;
    zd_sample::SHEETW w(&script, 0, 1, 0, &failed);
    w.EntryCell(0);
    w.Label(1);
    w.Child(0, manta, 0, 0, 0);
    w.Wait(1);
    w.Goto(1);
    return !failed;
}

// The sample game with one manta early in the first stage making the chain, every other manta
// held back past every stage's end, the first stage cut short and lives enough for the run.
bool WriteChainGame(const fs::path& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = nullptr;
    ZD_SCRIPT* script = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (m && m->Title == "Manta") {
            if (auto* o = dynamic_cast<ZD_OBJECT*>(m)) manta = o;
            if (auto* s = dynamic_cast<ZD_SCRIPT*>(m)) script = s;
        }
    if (!manta || !script || !WriteChainScript(*script, manta->Guid)) return false;
    ZD_STAGE* first = nullptr;
    ZD_STAGE_PLACE* chain = nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m))
            for (ZD_STAGE_PLACE* place : stage->PlaceList) {
                if (place->ObjectGuid.Guid != manta->Guid) continue;
                if (!chain && stage->Title.rfind("Stage 1", 0) == 0) {
                    chain = place;
                    first = stage;
                    continue;
                }
                place->Time = INT32_MAX / 2;
            }
    if (!chain) return false;
    chain->Time = APPEARS_AT;
    first->TotalTime = STAGE_LENGTH;
    ZD_BIN root;
    WriteProject(project, &root);
    root.GetChild("ETC")->WriteInt("PARAM0000", 999);
    return SaveGameArchive(root, members, (dir / "game.dat").string());
}

TEST(DeepFamily, AChainOfChildrenAsLongAsTheCeilingIsDrawnAndDestroyedAtTheStageEnd)
{
    SCRATCH_DIR dir("zd_deep_family_");
    ASSERT_TRUE(dir.Made());
    ASSERT_TRUE(WriteChainGame(dir.Path));
    WriteIntoFirstStageInput(dir.Path / "input.txt");
    const BOUNDED_RUN run =
        RunHeadlessBounded(dir.Path, FRAMES, 20 * 60, " --shot " + std::to_string(SHOT_FRAME) + " --out shot 2>diagnostics.txt");
    ASSERT_TRUE(run.Ended) << "the headless run of the chained game";
    ASSERT_EQ(run.Status, 0) << "ended by a signal or a failure";

    std::vector<FRAME_LINE> lines = FrameLines(run.Output);
    ASSERT_EQ(lines.size(), size_t(FRAMES));
    long full = -1, ended = -1;
    int chainStage = -1;
    for (const FRAME_LINE& f : lines) {
        EXPECT_LE(f.Objects, LIVE_OBJECTS_MAX) << "frame " << f.Frame;
        if (full < 0 && f.Objects > LIVE_OBJECTS_MAX - 1000) {
            full = f.Frame;
            chainStage = f.Stage;
        } else if (full >= 0 && ended < 0 && f.Objects < 1000) {
            ended = f.Frame;
        }
    }
    ASSERT_GE(full, 0) << "the chain never filled the field";
    EXPECT_LT(full, SHOT_FRAME) << "the chain was not standing when the frame was drawn";
    ASSERT_GE(ended, 0) << "the chain was never destroyed";
    EXPECT_GT(ended, SHOT_FRAME) << "the chain was gone when the frame was drawn";
    EXPECT_NE(lines[ended].Stage, chainStage) << "the chain went before the end of its stage";
    EXPECT_TRUE(fs::exists(dir.Path / ("shot" + std::to_string(SHOT_FRAME) + ".png"))) << "the chain's frame was not drawn";
}

}  // namespace
