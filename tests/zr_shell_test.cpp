/*
 * Checks the two steps that bring up a game: LoadProject turns a project image into pGameProject,
 * and StartGame readies that project's resources and creates pGame. The first fixture loads real
 * images and may change the working directory; the second skips loading and points pGameProject at
 * a project assembled in memory. Both steps work through globals, so the fixtures put these back
 * after each test. The StartGame tests cover script sheet inheritance, preload order, the choice
 * of font and the scene the game opens in.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "scratch_dir.h"
#include "zd_bin.h"
#include "zd_danmak.h"
#include "zd_effect.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_script.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_game.h"
#include "zr_shell.h"

namespace {

// ---- project loading ----

class LoadProjectTest : public ::testing::Test {
protected:
    // The working directory belongs to the whole process, so it is saved here and put back for the
    // tests that follow.
    std::filesystem::path Start;
    void SetUp() override { Start = std::filesystem::current_path(); }
    void TearDown() override
    {
        // The loaded project belongs to the caller. Deleting is harmless after a failed load,
        // which leaves the pointer null.
        delete pGameProject;
        pGameProject = nullptr;
        std::filesystem::current_path(Start);
    }
    // A project tree written with the construction tool's keys.
    static std::vector<uint8_t> ProjectImage()
    {
        ZD_BIN root;
        root.WriteString("TITLE", "SHELL TEST");
        root.WriteInt("SCREENW", 800);
        // Gives the number of resources of kind 9; the child named below is number 0 of that kind,
        // and its MNGID repeats the kind.
        root.WriteInt("MNGNUM_09", 1);
        ZD_BIN* script = root.CreateChild("MNG_09_0000");
        script->WriteInt("MNGID", 9);
        script->WriteInt("GUID", 7);
        script->WriteString("TITLE", "SCRIPT");
        root.WriteInt("GUIDCOUNTER", 8);
        return TreeImage(root);
    }
};

TEST_F(LoadProjectTest, ImageBecomesTheProjectWithTheLaunchBlock)
{
    std::vector<uint8_t> image = ProjectImage();
    ZD_PROJECT::LAUNCH launch;
    launch.StartGuid = 7;
    launch.StartFrame = 120;
    launch.Invincible = 1;
    launch.Mute = 1;
    launch.ShowHitAreas = 1;
    launch.AppearPos = 2;
    ASSERT_TRUE(LoadProject(nullptr, image.data(), image.size(), launch));
    ASSERT_NE(pGameProject, nullptr);
    EXPECT_EQ(pGameProject->Title, "SHELL TEST");
    EXPECT_EQ(pGameProject->ScreenRect.W, 800);
    ASSERT_EQ(pGameProject->Resources.Count, 1);
    EXPECT_EQ(pGameProject->Resources[0]->Guid, 7);
    // Kind 9 in the image must have produced a script object, not just some resource with the
    // right Guid.
    EXPECT_NE(dynamic_cast<ZD_SCRIPT*>(pGameProject->Resources[0]), nullptr);
    EXPECT_EQ(pGameProject->GuidCounter, 8);
    const ZD_PROJECT::LAUNCH& l = pGameProject->Launch;
    EXPECT_EQ(l.StartGuid, 7);
    EXPECT_EQ(l.pStartResource, nullptr);  // resolved by game start
    EXPECT_EQ(l.StartFrame, 120);
    EXPECT_EQ(l.Invincible, 1);
    EXPECT_EQ(l.Mute, 1);
    EXPECT_EQ(l.ShowHitAreas, 1);
    EXPECT_EQ(l.AppearPos, 2);
}

TEST_F(LoadProjectTest, NullOrDamagedImageBuildsNoProject)
{
    std::vector<uint8_t> image = ProjectImage();
    ZD_PROJECT::LAUNCH launch;
    ASSERT_TRUE(LoadProject(nullptr, image.data(), image.size(), launch));
    // A failed load nulls pGameProject without freeing the project it pointed to. The address is
    // kept so that the test can delete it.
    ZD_PROJECT* earlier = pGameProject;
    EXPECT_FALSE(LoadProject(nullptr, nullptr, image.size(), launch));
    EXPECT_EQ(pGameProject, nullptr);
    delete earlier;

    // 64 equal bytes: long enough to be read as a header, but with no valid content.
    std::vector<uint8_t> garbage(64, 0xEE);
    struct {
        const uint8_t* Bytes;
        size_t Length;
    } damaged[] = {
        {image.data(), image.size() - 1},  // cut short
        {image.data(), 8},                 // not even a header
        {image.data(), 0},
        {garbage.data(), garbage.size()},
    };
    for (auto& d : damaged) {
        EXPECT_FALSE(LoadProject(nullptr, d.Bytes, d.Length, launch)) << d.Length;
        EXPECT_EQ(pGameProject, nullptr);
    }
    // With no project loaded, StartGame reports failure and creates no game.
    EXPECT_FALSE(StartGame());
    EXPECT_EQ(pGame, nullptr);
}

TEST_F(LoadProjectTest, TheFolderBecomesTheCurrentDirectory)
{
    SCRATCH_DIR scratch("zr_shell_");
    ASSERT_TRUE(scratch.Made());
    const std::filesystem::path& folder = scratch.Path;
    std::vector<uint8_t> image = ProjectImage();
    ZD_PROJECT::LAUNCH launch;
    // As the program entry takes it: the directory followed by a backslash.
    std::string stored = folder.string() + "\\";
    ASSERT_TRUE(LoadProject(stored.c_str(), image.data(), image.size(), launch));
    // current_path reports the resolved directory, so the expected path is resolved too, in case
    // the scratch folder is reached through a symbolic link.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
    // Leaves the folder before scratch goes out of scope, which happens ahead of TearDown.
    std::filesystem::current_path(Start);
}

// ---- game start ----

class StartGameTest : public ::testing::Test {
protected:
    TEST_PROJECT Tp;

    void SetUp() override
    {
        // Clears what earlier tests in the same process left in the global.
        System = ZD_SYSTEM{};
        pGameProject = &Tp.Project;
    }
    void TearDown() override
    {
        // The game holds a pointer to the project, so it goes first. The project is a member of
        // Tp, so its global is just nulled, not deleted.
        delete pGame;
        pGame = nullptr;
        pGameProject = nullptr;
    }

    // A script of the given grid whose sheets carry `tag` in a marker cell, with start cells for
    // the listed threads on their own sheets.
    ZD_SCRIPT* Script(int32_t guid, int32_t size, int32_t tag, std::initializer_list<int32_t> entries)
    {
        ZD_SCRIPT* s = Tp.Add<ZD_SCRIPT>(guid);
        s->SizeX = s->SizeY = size;
        for (int32_t j = 0; j < ZD_SCRIPT::ENTRY_MAX; j++) {
            s->AddSheet();
            // Tag 3 on sheet 7 is stored as 307. The grid must be at least 2 by 2 for cell (1, 1)
            // to exist, and the start cells at (0, 0) stay clear of it.
            s->GetCell(j, 1, 1)->Param[15] = tag * 100 + j;
        }
        for (int32_t e : entries) Entry(s, e, e, 0, 0);
        return s;
    }
    // Command 1, 0 makes a start cell and Param[0] names its thread. The sheet is given separately
    // because a thread may start on a sheet other than its own.
    static void Entry(ZD_SCRIPT* s, int32_t thread, int32_t sheet, int32_t column, int32_t row)
    {
        ZD_SCRIPT_LOGIC* cell = s->GetCell(sheet, column, row);
        cell->SetCommand(1, 0);
        cell->Param[0] = thread;
    }
    // The tag of the script whose sheet j now sits in sheet j, 0 when the marker is gone.
    static int32_t SheetTag(const ZD_SCRIPT* s, int32_t j)
    {
        const ZD_SCRIPT_LOGIC* cell = s->GetCell(j, 1, 1);
        int32_t mark = cell ? cell->Param[15] : 0;
        // Checks the sheet number as well as the script: 307 read from sheet 7 yields 3, but the
        // same mark on sheet 5 yields 0, so a sheet copied to the wrong place is noticed.
        return mark % 100 == j ? mark / 100 : 0;
    }
};

// For each thread without a start cell, a script takes the sheet of that number from its parent if
// the parent has that thread itself, otherwise from the script with Guid -1. The child keeps 0 and
// 3, takes 1, 2 and 5 from its parent and the rest from the system script.
TEST_F(StartGameTest, ScriptsInheritMissingSheetsOneLevelDeep)
{
    ZD_SCRIPT* system = Script(-1, 9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});  // not 15
    ZD_SCRIPT* parent = Script(20, 9, 2, {1, 2, 5});
    ZD_SCRIPT* child = Script(21, 9, 3, {0, 3});
    child->Inheritance.Guid = 20;
    ZD_SCRIPT* deflt = Script(22, 9, 4, {});
    // The project's default script keeps its own sheets although it has no start cells at all.
    Tp.Project.DefScript.Guid = 22;
    // Its parent lacks thread 7, so it inherits from the system script whatever the parent took.
    ZD_SCRIPT* grandchild = Script(23, 9, 5, {});
    grandchild->Inheritance.Guid = 21;
    ASSERT_TRUE(StartGame());

    std::vector<int32_t> tags;
    for (int32_t j = 0; j < 16; j++) tags.push_back(SheetTag(child, j));
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 2, 2, 3, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    tags.clear();
    for (int32_t j = 0; j < 16; j++) tags.push_back(SheetTag(parent, j));
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    tags.clear();
    for (int32_t j = 0; j < 16; j++) tags.push_back(SheetTag(grandchild, j));
    // Only its parent's own sheets 0 and 3 pass on; the rest come from the system script.
    EXPECT_EQ(tags, (std::vector<int32_t>{3, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    for (int32_t j = 0; j < 16; j++) EXPECT_EQ(SheetTag(deflt, j), 4) << j;
    for (int32_t j = 0; j < 16; j++) EXPECT_EQ(SheetTag(system, j), 1) << j;  // its sheet 15 from itself
    // The copied sheets run as the script's own; the entry tables are not rebuilt.
    int32_t column = 0, row = 0;
    // Thread 1 came with a copied sheet: its start cell is found by searching the sheet, yet the
    // entry table does not know it.
    EXPECT_FALSE(child->HasEntry(1));
    EXPECT_NE(child->FindLabel(1, column, row), nullptr);
}

// Cells keep their column and row when the grid changes. Going from 9 to 5 cuts off what lies
// beyond column or row 4, and going to 12 adds empty cells.
TEST_F(StartGameTest, InheritedSheetsAreResizedToTheScriptsGrid)
{
    // The system script has no start cell on sheet 1 either. That sheet is still handed on,
    // because what counts is that the receiving script lacks thread 1.
    ZD_SCRIPT* system = Script(-1, 9, 1, {0});
    system->GetCell(1, 4, 4)->Param[15] = 44;
    system->GetCell(1, 8, 8)->Param[15] = 88;
    ZD_SCRIPT* small = Script(30, 5, 2, {0});
    ZD_SCRIPT* large = Script(31, 12, 3, {0});
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(small->Sheets[1]->Cells.Count, 25);
    EXPECT_EQ(SheetTag(small, 1), 1);
    EXPECT_EQ(small->GetCell(1, 4, 4)->Param[15], 44);
    EXPECT_EQ(large->Sheets[1]->Cells.Count, 144);
    EXPECT_EQ(large->GetCell(1, 8, 8)->Param[15], 88);
    EXPECT_TRUE(large->GetCell(1, 11, 11)->IsEmpty());
    EXPECT_EQ(large->GetCell(1, 11, 11)->Param[15], 0);
    // Column 9 is new although row 1 is not, so this catches cells copied as one run without
    // regard to the wider rows.
    EXPECT_EQ(large->GetCell(1, 9, 1)->Param[15], 0);
}

TEST_F(StartGameTest, AnEntryOnAReplacedSheetNamesTheCellInItsPlace)
{
    Script(-1, 9, 1, {0, 1, 2, 3, 4, 5, 6, 7});
    ZD_SCRIPT* s = Script(40, 9, 2, {0});
    Entry(s, 3, 7, 2, 4);  // thread 3 starts on sheet 7, which has no start cell of its own thread
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(SheetTag(s, 7), 1);
    EXPECT_EQ(SheetTag(s, 3), 2);  // thread 3 has its start cell, if on another sheet
    ASSERT_TRUE(s->HasEntry(3));
    int32_t column = 0, row = 0;
    // The entry is a position, not a pointer to the old cell: after sheet 7 is replaced, it leads
    // to whatever the system script has at column 2, row 4.
    EXPECT_EQ(s->GetEntry(3, column, row), s->GetCell(7, 2, 4));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 4);
}

// Script 50 lacks threads 1 to 15, yet it keeps its own sheets when there is no script with Guid
// -1.
TEST_F(StartGameTest, NoSystemScriptSkipsInheritance)
{
    ZD_SCRIPT* s = Script(50, 9, 2, {0});
    ASSERT_TRUE(StartGame());
    for (int32_t j = 0; j < 16; j++) EXPECT_EQ(SheetTag(s, j), 2);
}

// Resources are added out of order on purpose, so the log shows the order StartGame chooses: Guids
// -5 to -1, the project's named defaults, the sprite list, then the sounds. Music 40, stage 41 and
// object 42 must not appear.
TEST_F(StartGameTest, PreloadsInOrderAndCreatesTheGame)
{
    using MNG = COUNTING<ZD_MNG>;
    Tp.Add<COUNTING<ZD_SOUND>>(30);
    Tp.Add<COUNTING<ZD_SPRITE>>(21);
    Tp.Add<COUNTING<ZD_SCRIPT>>(-1);
    Tp.Add<COUNTING<ZD_LAYOUT>>(-2);
    Tp.Add<COUNTING<ZD_STAGE>>(-3);
    Tp.Add<COUNTING<ZD_FONT>>(-4);
    Tp.Add<MNG>(-5);
    Tp.Add<COUNTING<ZD_LAYOUT>>(10);
    ZD_FONT* systemFont = Tp.Add<COUNTING<ZD_FONT>>(11);
    Tp.Add<COUNTING<ZD_SCRIPT>>(12);
    Tp.Add<COUNTING<ZD_OBJECT>>(13);
    Tp.Add<COUNTING<ZD_OBJECT>>(14);
    Tp.Add<COUNTING<ZD_SPRITE>>(20);
    Tp.Add<COUNTING<ZD_MUSIC>>(40);
    Tp.Add<COUNTING<ZD_STAGE>>(41);
    Tp.Add<COUNTING<ZD_OBJECT>>(42);
    Tp.Add<COUNTING<ZD_SOUND>>(31);
    ZD_PROJECT& p = Tp.Project;
    p.MainLayout.Guid = 10;
    p.SystemFont.Guid = 11;
    p.DefScript.Guid = 12;
    p.DebugTama.Guid = 13;
    p.DefExplosion.Guid = 14;
    p.DefSeExp.Guid = 42;  // not preloaded
    p.DefStage.Guid = 41;
    // 99 matches no resource and is passed over without failing the start. Sprite 21 was added
    // before 20, so loading 20 first shows that the list decides.
    for (int32_t g : {20, 99, 21}) p.Sprites.Add(ZD_GUID{g, nullptr});
    p.Launch.StartFrame = 77;

    ASSERT_TRUE(StartGame());

    // Each resource goes through its three steps before the next one begins, so 14 resources give
    // 42 log lines.
    std::vector<std::string> expected;
    for (int32_t g : {-5, -4, -3, -2, -1, 10, 11, 12, 13, 14, 20, 21, 30, 31})
        for (const char* step : {"Load:", "IsLoaded:", "Build:"}) expected.push_back(step + std::to_string(g));
    EXPECT_EQ(Tp.Log, expected);
    ASSERT_NE(pGame, nullptr);
    EXPECT_EQ(pGame->pProject, &p);
    EXPECT_EQ(pGame->pFont, systemFont);
    EXPECT_EQ(pGame->StartFrame, 77);
    EXPECT_EQ(pGame->Scene, 0);
    EXPECT_EQ(pGame->Step, 0);
    EXPECT_EQ(pGame->ScoreTable.pGame, pGame);
}

TEST_F(StartGameTest, WithoutSystemFontTheDefaultFontServes)
{
    ZD_FONT* fallback = Tp.Add<ZD_FONT>(-4);
    // Guid 11 exists but is a sound, so the lookup has to check the kind too before it falls back
    // to font -4.
    Tp.Add<ZD_SOUND>(11);
    Tp.Project.SystemFont.Guid = 11;  // not a font
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(pGame->pFont, fallback);
    // StartGame overwrites pGame without freeing the game before it.
    delete pGame;
    // With a count of 0 no lookup finds anything, the fallback font included. The game still
    // starts, with a null font.
    Tp.Project.Resources.Count = 0;
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(pGame->pFont, nullptr);
}

// Objects, groups, stages and patterns open in scene 8 at steps 0, 100, 200 and 300. A script or
// effect is still resolved and passed to the game, but the scene stays 0.
TEST_F(StartGameTest, StartResourceChoosesTheFirstScene)
{
    ZD_MNG* object = Tp.Add<ZD_OBJECT>(1);
    ZD_MNG* group = Tp.Add<ZD_GROUP>(2);
    ZD_MNG* stage = Tp.Add<ZD_STAGE>(3);
    ZD_MNG* pattern = Tp.Add<ZD_DANMAK>(4);
    ZD_MNG* script = Tp.Add<ZD_SCRIPT>(5);
    ZD_MNG* effect = Tp.Add<ZD_EFFECT>(6);
    struct {
        int32_t Guid;
        ZD_MNG* Resource;
        int32_t Scene, Step;
    } cases[] = {
        {0, nullptr, 0, 0}, {1, object, 8, 0}, {2, group, 8, 100}, {3, stage, 8, 200}, {4, pattern, 8, 300},
        {5, script, 0, 0},  {6, effect, 0, 0}, {99, nullptr, 0, 0},
    };
    for (auto& c : cases) {
        Tp.Project.Launch.StartGuid = c.Guid;
        ASSERT_TRUE(StartGame());
        // The one project is started again for each case, so a Guid with no match must also clear
        // the pointer left by the case before: 99 follows the effect and expects null.
        EXPECT_EQ(Tp.Project.Launch.pStartResource, c.Resource) << c.Guid;
        EXPECT_EQ(pGame->LaunchGuid, c.Guid);
        EXPECT_EQ(pGame->pLaunchResource, c.Resource);
        EXPECT_EQ(pGame->Scene, c.Scene) << c.Guid;
        EXPECT_EQ(pGame->Step, c.Step) << c.Guid;
        delete pGame;
    }
    // The loop has already deleted the last game, and TearDown would delete it a second time.
    pGame = nullptr;
}

}  // namespace
