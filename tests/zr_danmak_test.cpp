/*
 * Drives danmaku emitters by hand and checks the bullets, timers, sounds and random draws that
 * result. A fixture holds a shared pattern that fires one plain bullet a frame; a test alters it,
 * creates an emitter from it, adjusts the emitter's own fields and then calls its update directly.
 * New bullets are found by comparing the game's live objects before and after an update. Tables of
 * cases share one test body, which rebuilds the game around each row, so a row must set whatever
 * pattern fields an earlier row may have changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "test_world.h"
#include "zd_danmak.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_random.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_system.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// The leading 0 picks a random draw between the two ends, so equal ends give v. A leading 1
// instead slides from the first end towards the second as the emitter ages.
constexpr ZD_RANGE Fixed(int32_t v)
{
    return ZD_RANGE{0, v, v};
}

// The pattern is kept apart from the emitter made from it: changes to Pattern are made before
// Start, while fields of the emitter are set between Start and its first Update.
class EmitterTest : public ::testing::Test {
protected:
    ZD_PROJECT Project;
    ZD_DANMAK Pattern;
    // Used by address: a live object counts as a bullet when its pDef points here, so the owner,
    // ships and other bare objects are not counted.
    ZD_OBJECT Bullet;
    // Declared after the project, pattern and bullet definition it is given pointers to, so it is
    // destroyed before them.
    TEST_WORLD Game;
    // Made by Game, so the pointer is good only until Game is reset; SetUp fetches a new one.
    ZR_OBJECT* Owner = nullptr;

    // Runs before a test as usual and is also called by hand for each table row. It restores only
    // the pattern fields listed here; others, such as AddPosX, Lock and TargetAngle, keep their
    // last value within a test.
    void SetUp() override
    {
        Project.PlayRect = {0, 0, 384, 480};
        Game.Start({.pProject = &Project});
        Owner = Game->NewObject();
        Owner->World.X = 100.0f;
        Owner->World.Y = 100.0f;
        // 65536 is a scale of one and 131072 doubles the offsets. Zero would pull them all onto
        // the owner's point.
        Owner->World.Zoom = 65536;
        // One bullet a volley, straight down at one pixel a frame, every frame.
        Pattern.OffsetX = Pattern.OffsetY = Fixed(0);
        Pattern.Angle = Fixed(0);
        // In hundredths of a pixel a frame, so 100 is one pixel.
        Pattern.Speed = Fixed(100);
        Pattern.Interval = Fixed(1);
        Pattern.ShootNum = Fixed(1);
        Pattern.TargetMode = ZD_DANMAK::TARGET_NONE;
        Pattern.LifeFrame = 100;
    }
    void TearDown() override { Game.reset(); }

    ZR_DANMAK* Start() { return Game->Emitters.Create(&Pattern, &Bullet, Owner); }
    // Keeps the order of the game's live list. Tests rely on new bullets following the older ones
    // there, so that the entry at "before + i" is bullet i of the latest volley.
    std::vector<ZR_OBJECT*> Bullets() const
    {
        std::vector<ZR_OBJECT*> out;
        for (ZR_OBJECT* o : Game->LiveObjects())
            if (o->pDef == &Bullet) out.push_back(o);
        return out;
    }
    // The volley sizes of `updates` updates.
    std::vector<int> Run(ZR_DANMAK* d, int updates)
    {
        std::vector<int> sizes;
        for (int u = 0; u < updates; u++) {
            size_t before = Bullets().size();
            d->Update();
            sizes.push_back(static_cast<int>(Bullets().size() - before));
        }
        return sizes;
    }
};

// With interval 3 and lifetime 10, volleys fall on updates 1, 4, 7 and 10. The tenth update both
// fires and reports the end, so the last frame of the lifetime still counts. Intervals of 0 and -5
// act as 1.
TEST_F(EmitterTest, VolleysComeAtTheFirstUpdateThenEveryIntervalForTheLifetime)
{
    struct {
        int32_t Interval, LifeFrame;
        std::vector<int> Sizes;  // bullets made at each update
        // The first update, counted from 1, that returns true; later ones must return true as
        // well.
        int32_t FinishedAfter;
    } cases[] = {
        {3, 10, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, 10},
        {1, 3, {1, 1, 1, 0, 0}, 3},
        {0, 4, {1, 1, 1, 1, 0, 0}, 4},
        {-5, 3, {1, 1, 1, 0}, 3},
        {5, 1, {1, 0, 0}, 1},
        // A lifetime below 1 makes one update, as one of 1 does.
        {5, 0, {1, 0, 0}, 1},
        {5, -2, {1, 0, 0}, 1},
    };
    for (auto& c : cases) {
        SetUp();
        Pattern.Interval = Fixed(c.Interval);
        Pattern.LifeFrame = c.LifeFrame;
        ZR_DANMAK* d = Start();
        std::vector<bool> finished;
        std::vector<int> sizes;
        // Goes on past the end of the lifetime on purpose, to show that a finished emitter can
        // still be updated and fires nothing more.
        for (size_t u = 0; u < c.Sizes.size(); u++) {
            size_t before = Bullets().size();
            bool done = d->Update();
            EXPECT_EQ(done, d->Finished);
            finished.push_back(done);
            sizes.push_back(static_cast<int>(Bullets().size() - before));
        }
        EXPECT_EQ(sizes, c.Sizes) << c.Interval << "/" << c.LifeFrame;
        for (size_t u = 0; u < finished.size(); u++)
            EXPECT_EQ(finished[u], static_cast<int32_t>(u + 1) >= c.FinishedAfter) << c.Interval << "/" << c.LifeFrame << " at " << u + 1;
        // The count stops at the end of the lifetime: for interval 1 and lifetime 3, five updates
        // leave it at 3.
        EXPECT_EQ(d->FrameCount, c.FinishedAfter) << c.Interval << "/" << c.LifeFrame;
        TearDown();
    }
}

// A sliding range is read at t = age / lifetime, with age 0 at the first update. The far end is
// therefore never reached: {1, 8, 0} over 4 frames gives 8, 6, 4 and 2, not 0. A negative count
// fires nothing, like zero.
TEST_F(EmitterTest, RangesAreTakenAtTheEmittersAgeAndEmptyVolleysPlayNoSound)
{
    ZD_SOUND sound;
    sound.Volume = 70;
    struct {
        int32_t LifeFrame;
        ZD_RANGE ShootNum;
        std::vector<int> Sizes;
    } cases[] = {
        // 8t at t = 0, 1/4, 1/2, 3/4.
        {4, {1, 0, 8}, {0, 2, 4, 6}},
        {4, {1, 8, 0}, {8, 6, 4, 2}},
        // No lifetime: the one update takes t = 0, the start of the range.
        {0, {1, 3, 9}, {3}},
        {-4, {1, 3, 9}, {3}},
        {3, Fixed(-2), {0, 0, 0}},
    };
    for (auto& c : cases) {
        SetUp();
        Pattern.LifeFrame = c.LifeFrame;
        Pattern.ShootNum = c.ShootNum;
        ZR_DANMAK* d = Start();
        // A new buffer is made for each row, and the sound is handed to ReleaseSound at the end of
        // that row, before the handle is overwritten here.
        sound.pHandle = new ZD_SOUNDBUFFER;
        d->pSound = &sound;
        for (size_t u = 0; u < c.Sizes.size(); u++) {
            // Cleared before each update so that the volume left by an earlier volley cannot pass
            // for a new sound.
            sound.pHandle->Volume = 0;
            size_t before = Bullets().size();
            d->Update();
            EXPECT_EQ(static_cast<int>(Bullets().size() - before), c.Sizes[u]) << c.LifeFrame << " at " << u + 1;
            // Playing sets the buffer's volume; an empty volley plays nothing.
            EXPECT_EQ(sound.pHandle->Volume, c.Sizes[u] > 0 ? PercentToVolume(70) : 0) << c.LifeFrame << " at " << u + 1;
            // The countdown restarts from the interval either way.
            EXPECT_EQ(d->Countdown, 1);
        }
        EXPECT_TRUE(d->Finished);
        System.ReleaseSound(&sound);
        TearDown();
    }
}

// The point tested is the owner's position plus the emitter's offset, turned and scaled with the
// owner, minus the view position. Points on an edge count as inside.
TEST_F(EmitterTest, AreaTestGivesSixtyFourPixelsOfGraceAboveTheTopOnly)
{
    struct {
        const char* Name;
        ZD_RECTI Rect;
        // For the screen coordinates row, 400 - 20 = 380 is within 384 and -90 + 30 = -60 is
        // within the 64 pixels of grace, so it fires though the world position alone would not.
        float X, Y, ViewX, ViewY, OffsetX, OffsetY;
        // 16384 is a quarter turn. It carries the offset (0, 10) to (-10, 0), which brings x = 390
        // back to 380 and inside the right edge.
        int32_t Angle, Zoom;
        bool Ignore, Fires;
    } cases[] = {
        {"64 above the top", {0, 0, 384, 480}, 100, -64, 0, 0, 0, 0, 0, 65536, false, true},
        {"65 above the top", {0, 0, 384, 480}, 100, -65, 0, 0, 0, 0, 0, 65536, false, false},
        {"bottom edge", {0, 0, 384, 480}, 100, 480, 0, 0, 0, 0, 0, 65536, false, true},
        {"below the bottom", {0, 0, 384, 480}, 100, 481, 0, 0, 0, 0, 0, 65536, false, false},
        {"left edge", {0, 0, 384, 480}, 0, 0, 0, 0, 0, 0, 0, 65536, false, true},
        {"left of the edge", {0, 0, 384, 480}, -1, 0, 0, 0, 0, 0, 0, 65536, false, false},
        {"right edge", {0, 0, 384, 480}, 384, 0, 0, 0, 0, 0, 0, 65536, false, true},
        {"right of the edge", {0, 0, 384, 480}, 385, 0, 0, 0, 0, 0, 0, 65536, false, false},
        {"anywhere when told", {0, 0, 384, 480}, -1000, -1000, 0, 0, 0, 0, 0, 65536, true, true},
        {"in screen coordinates", {0, 0, 384, 480}, 400, -90, 20, -30, 0, 0, 0, 65536, false, true},
        {"offset turned with the owner", {0, 0, 384, 480}, 390, 0, 0, 0, 0, 10, 16384, 65536, false, true},
        {"offset unturned", {0, 0, 384, 480}, 390, 0, 0, 0, 0, 10, 0, 65536, false, false},
        {"offset scaled with the owner", {0, 0, 384, 480}, 200, 0, 0, 0, 100, 0, 0, 131072, false, false},
        {"offset unscaled", {0, 0, 384, 480}, 200, 0, 0, 0, 100, 0, 0, 65536, false, true},
        // The right and bottom bounds are the width and height, not the far edges.
        {"moved rect, grace from its top", {10, 20, 300, 400}, 100, -44, 0, 0, 0, 0, 0, 65536, false, true},
        {"moved rect, past the grace", {10, 20, 300, 400}, 100, -45, 0, 0, 0, 0, 0, 65536, false, false},
        {"moved rect, left edge", {10, 20, 300, 400}, 10, 0, 0, 0, 0, 0, 0, 65536, false, true},
        {"moved rect, left of it", {10, 20, 300, 400}, 9, 0, 0, 0, 0, 0, 0, 65536, false, false},
        {"moved rect, width", {10, 20, 300, 400}, 300, 400, 0, 0, 0, 0, 0, 65536, false, true},
        {"moved rect, past the width", {10, 20, 300, 400}, 301, 0, 0, 0, 0, 0, 0, 65536, false, false},
    };
    for (auto& c : cases) {
        SetUp();
        Project.PlayRect = c.Rect;
        Owner->World.X = c.X, Owner->World.Y = c.Y;
        Owner->World.Angle = c.Angle, Owner->World.Zoom = c.Zoom;
        Game->ViewX = c.ViewX, Game->ViewY = c.ViewY;
        ZR_DANMAK* d = Start();
        d->IgnoreArea = c.Ignore;
        d->OffsetX = c.OffsetX, d->OffsetY = c.OffsetY;
        d->Update();
        EXPECT_EQ(Bullets().size(), c.Fires ? 1u : 0u) << c.Name;
        // The age advances whether or not the emitter was inside, so time spent outside uses up
        // the lifetime.
        EXPECT_EQ(d->FrameCount, 1) << c.Name;
        TearDown();
    }
}

// The first volley sets the countdown to 2. Updates 2 and 3 are outside and leave it there, update
// 4 takes it to 1 and update 5 to 0, which fires. Had it run on outside, a volley would have come
// as soon as the owner returned at update 4.
TEST_F(EmitterTest, OutsideTheAreaTheCountdownHolds)
{
    Pattern.Interval = Fixed(2);
    ZR_DANMAK* d = Start();
    std::vector<int> sizes;
    const float ys[] = {100, -200, -200, 100, 100, 100, 100};
    for (float y : ys) {
        Owner->World.Y = y;
        size_t before = Bullets().size();
        d->Update();
        sizes.push_back(static_cast<int>(Bullets().size() - before));
    }
    EXPECT_EQ(sizes, (std::vector<int>{1, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(d->FrameCount, 7);
}

// Bullet i gets i times each step on top of the pattern's base values. In the first row, bullet 2
// starts at (100 + 2 * 5, 100 - 2 * 3), is turned 20 degrees and flies at (100 + 2 * 50) / 100 = 2
// pixels a frame.
TEST_F(EmitterTest, EachBulletStepsItsOffsetAngleAndSpeed)
{
    struct {
        const char* Name;
        int32_t OwnerAngle, OwnerZoom;
        ZD_RANGE OffsetX;
        float EmitterX, EmitterY;
        // AddAngle is in degrees and AddSpeed in hundredths of a pixel a frame, whereas Direction
        // counts 65536 units to a turn and drops the fraction: 20 degrees is 3640.89 units, stored
        // as 3640.
        int32_t AddPosX, AddPosY, AddAngle, AddSpeed;
        // per bullet: X, Y, Direction, speed in pixels per frame
        std::vector<std::array<float, 4>> Expected;
        int32_t TargetAngle = 0;  // degrees added to every bullet
    } cases[] = {
        {"steps", 0, 65536, Fixed(0), 0, 0, 5, -3, 10, 50,
         {{100, 100, 0, 1.0f}, {105, 97, 1820, 1.5f}, {110, 94, 3640, 2.0f}}},
        {"emitter offset added", 0, 65536, Fixed(7), 3, -4, 0, 0, 0, 0, {{110, 96, 0, 1.0f}}},
        // A quarter turn at twice the size: offset (10, 5) lands at (-10, +20).
        {"turned and scaled", 16384, 131072, Fixed(10), 0, 5, 0, 0, 0, 0, {{90, 120, 0, 1.0f}}},
        // 30 and 40 degrees: 5461.33 and 7281.78 units.
        {"a fixed extra angle", 0, 65536, Fixed(0), 0, 0, 0, 0, 10, 0, {{100, 100, 5461, 1.0f}, {100, 100, 7281, 1.0f}}, 30},
    };
    for (auto& c : cases) {
        SetUp();
        Owner->World.Angle = c.OwnerAngle, Owner->World.Zoom = c.OwnerZoom;
        Pattern.OffsetX = c.OffsetX;
        Pattern.ShootNum = Fixed(static_cast<int32_t>(c.Expected.size()));
        Pattern.AddPosX = c.AddPosX, Pattern.AddPosY = c.AddPosY;
        Pattern.AddAngle = c.AddAngle, Pattern.AddSpeed = c.AddSpeed;
        // SetUp does not restore this field or the steps above, so they are written for each row,
        // zeros included.
        Pattern.TargetAngle = c.TargetAngle;
        ZR_DANMAK* d = Start();
        d->OffsetX = c.EmitterX, d->OffsetY = c.EmitterY;
        d->Update();
        auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.Expected.size()) << c.Name;
        for (size_t i = 0; i < bullets.size(); i++) {
            const ZR_OBJECT* b = bullets[i];
            auto& e = c.Expected[i];
            EXPECT_NEAR(b->Local.X, e[0], 1e-3) << c.Name << " " << i;
            EXPECT_NEAR(b->Local.Y, e[1], 1e-3) << c.Name << " " << i;
            EXPECT_EQ(b->Direction, static_cast<int32_t>(e[2])) << c.Name << " " << i;
            // Angle 0 fires down the screen and grows clockwise; the velocity takes the exact angle.
            const double rad = (static_cast<double>(i) * c.AddAngle + c.TargetAngle) * M_PI / 180.0;
            // The tolerance is tight enough to tell the exact angle from the stored one. At 20
            // degrees and speed 2, a velocity worked out from 3640 units would be off by about
            // 0.00016 in x.
            EXPECT_NEAR(b->Local.VX, -e[3] * std::sin(rad), 1e-4) << c.Name << " " << i;
            EXPECT_NEAR(b->Local.VY, e[3] * std::cos(rad), 1e-4) << c.Name << " " << i;
            // World must match Local straight after the volley; the bullets have had no update of
            // their own here.
            EXPECT_EQ(b->World.X, b->Local.X);
            EXPECT_EQ(b->World.VY, b->Local.VY);
        }
        TearDown();
    }
}

// Modes 0 to 3 measure from the ship, the owner's direction, zero and the owner's rotation. When
// the mode is unknown, or mode 0 finds no player or ship, the emitter's existing aim stays in use,
// shown by the 123 planted before the update.
TEST_F(EmitterTest, AimingModesMeasureTheAngleFromTheirReference)
{
    enum SHIP { NO_PLAYER, NO_SHIP, BELOW_RIGHT, RIGHT };
    // Marks a row whose direction is not compared; NAN in VX does the same for the velocity.
    constexpr int32_t ANY = INT32_MIN;
    struct {
        const char* Name;
        int32_t Mode;
        SHIP Ship;
        // A ship to the right is at -16384 because zero points down and angles grow clockwise. The
        // 70000 row shows that a rotation beyond a full turn of 65536 is passed on without
        // wrapping.
        int32_t Direction;
        float VX, VY;  // at one pixel a frame
    } cases[] = {
        {"toward the ship", 0, BELOW_RIGHT, ANY, 0.6f, 0.8f},
        {"toward the ship on the right", 0, RIGHT, -16384, 1.0f, 0.0f},
        {"no player keeps the aim", 0, NO_PLAYER, 123, NAN, NAN},
        {"no ship keeps the aim", 0, NO_SHIP, 123, NAN, NAN},
        {"the owner's direction", 1, RIGHT, 1000, NAN, NAN},
        {"nothing", 2, RIGHT, 0, 0.0f, 1.0f},
        {"the owner's rotation, whole", 3, RIGHT, 70000, NAN, NAN},
        {"unknown mode keeps the aim", 7, RIGHT, 123, NAN, NAN},
        {"negative mode keeps the aim", -1, RIGHT, 123, NAN, NAN},
    };
    for (auto& c : cases) {
        SetUp();
        Pattern.TargetMode = c.Mode;
        Owner->Direction = 1000;
        Owner->World.Angle = 70000;
        Owner->World.Zoom = 0;  // offsets shrink to the owner's point
        if (c.Ship != NO_PLAYER) {
            ZR_PLAYER* player = Game->CreatePlayer(nullptr);
            if (c.Ship != NO_SHIP) {
                player->pShip = Game->NewObject();
                // An offset of (30, 40) is 50 pixels long, which gives the unit direction (0.6,
                // 0.8) in the table.
                player->pShip->World.X = Owner->World.X + (c.Ship == RIGHT ? 100.0f : 30.0f);
                player->pShip->World.Y = Owner->World.Y + (c.Ship == RIGHT ? 0.0f : 40.0f);
            }
        }
        ZR_DANMAK* d = Start();
        // Must follow Start, which makes the emitter, and precede Update, which reads the aim.
        d->Aim = 123.0f;
        d->Update();
        auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), 1u) << c.Name;
        if (c.Direction != ANY) {
            EXPECT_EQ(bullets[0]->Direction, c.Direction) << c.Name;
        }
        if (!std::isnan(c.VX)) {
            EXPECT_NEAR(bullets[0]->Local.VX, c.VX, 1e-4) << c.Name;
            EXPECT_NEAR(bullets[0]->Local.VY, c.VY, 1e-4) << c.Name;
        }
        // Set after the first volley in every mode, even where the aim was left as it was.
        EXPECT_TRUE(d->Aimed) << c.Name;
        TearDown();
    }
}

// Unlocked, each bullet aims from its own starting point: with the ship at (100, 200), the bullet
// at x = 200 heads along (-100, 200), or (-1, 2). Locked, the first bullet's aim is shared by its
// volley and kept for the next, so the ship's move has no effect.
TEST_F(EmitterTest, LockKeepsTheFirstBulletsAimForEveryVolley)
{
    // Bullets at x = 0, 100, 200 on the owner's row; the ship below, then moved left.
    struct {
        bool Lock;
        std::vector<std::array<double, 2>> First, Second;  // unnormalised directions per bullet
    } cases[] = {
        {false, {{1, 2}, {0, 1}, {-1, 2}}, {{-1, 1}, {-3, 2}, {-2, 1}}},
        {true, {{1, 2}, {1, 2}, {1, 2}}, {{1, 2}, {1, 2}, {1, 2}}},
    };
    for (auto& c : cases) {
        SetUp();
        Owner->World.X = Owner->World.Y = 0.0f;
        Pattern.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        Pattern.Lock = c.Lock;
        Pattern.ShootNum = Fixed(3);
        Pattern.AddPosX = 100;
        ZR_PLAYER* player = Game->CreatePlayer(nullptr);
        player->pShip = Game->NewObject();
        player->pShip->World.X = 100.0f;
        player->pShip->World.Y = 200.0f;
        ZR_DANMAK* d = Start();
        for (int volley = 0; volley < 2; volley++) {
            // The ship moves to (-200, 200), so the unlocked bullet at x = 100 now heads along
            // (-300, 200), or (-3, 2).
            if (volley == 1) player->pShip->World.X = -200.0f;
            size_t before = Bullets().size();
            d->Update();
            auto bullets = Bullets();
            ASSERT_EQ(bullets.size(), before + 3);
            const auto& want = volley == 0 ? c.First : c.Second;
            for (size_t i = 0; i < 3; i++) {
                const ZR_OBJECT* b = bullets[before + i];
                double n = std::hypot(want[i][0], want[i][1]);
                EXPECT_NEAR(b->Local.VX, want[i][0] / n, 1e-4) << c.Lock << " volley " << volley << " bullet " << i;
                EXPECT_NEAR(b->Local.VY, want[i][1] / n, 1e-4) << c.Lock << " volley " << volley << " bullet " << i;
            }
        }
        TearDown();
    }
}

// Any change to the order or number of draws shifts the values that follow, for this emitter and
// for others sharing the generator.
TEST_F(EmitterTest, TwoEmittersDrawFromGeneratorZeroInUpdateOrder)
{
    Pattern.ShootNum = {0, 1, 3};
    Pattern.OffsetX = {0, -50, 50};
    Pattern.OffsetY = {0, 0, 1000};
    Pattern.Angle = {0, -90, 90};
    Pattern.Speed = {0, 10, 400};
    Pattern.Interval = {0, 2, 9};
    Project.Random[0].Seed(20261218u);
    // Copied after seeding and before any emitter runs, so the copy replays the same sequence
    // independently. The copy of generator 1 shows that no draw is taken from there.
    ZD_RANDOM expected = Project.Random[0];
    ZD_RANDOM untouched = Project.Random[1];

    ZR_OBJECT* second = Game->NewObject();
    // The scale must be one and the owner unturned for the drawn offsets to add directly to its
    // position in the exact comparisons below.
    second->World.X = 200.0f, second->World.Y = 300.0f, second->World.Zoom = 65536;
    ZR_DANMAK* a = Start();
    ZR_DANMAK* b = Game->Emitters.Create(&Pattern, &Bullet, second);
    a->Update();
    b->Update();

    // The draws in the stated order: the volley's count, per bullet OFFSETX, OFFSETY, ANGLE,
    // SPEED, then the interval; the first emitter's all before the second's.
    auto bullets = Bullets();
    size_t next = 0;
    for (auto [d, owner] : {std::pair{a, Owner}, std::pair{b, second}}) {
        int32_t n = expected.Range(1, 3);
        for (int32_t i = 0; i < n; i++, next++) {
            ASSERT_LT(next, bullets.size());
            const ZR_OBJECT* bullet = bullets[next];
            float ox = static_cast<float>(expected.Range(-50, 50));
            float oy = static_cast<float>(expected.Range(0, 1000));
            double angle = expected.Range(-90, 90);
            double speed = expected.Range(10, 400) * 0.01;
            EXPECT_EQ(bullet->Local.X, owner->World.X + ox) << next;
            EXPECT_EQ(bullet->Local.Y, owner->World.Y + oy) << next;
            // One unit of slack allows for the fraction dropped when the angle is stored.
            EXPECT_NEAR(bullet->Direction, angle * 65536.0 / 360.0, 1.0) << next;
            EXPECT_NEAR(std::hypot(bullet->Local.VX, bullet->Local.VY), speed, 1e-4) << next;
        }
        // The interval is drawn after the volley's bullets, so this draw has to stay outside the
        // bullet loop.
        EXPECT_EQ(d->Countdown, expected.Range(2, 9));
    }
    EXPECT_EQ(next, bullets.size());
    // Nothing fires on the next update (every interval is at least 2), so nothing more is drawn.
    a->Update();
    b->Update();
    EXPECT_EQ(Bullets().size(), bullets.size());
    // Equal next values show that both generators have advanced by the same number of draws,
    // including none for an update without a volley.
    EXPECT_EQ(Project.Random[0].Next(), expected.Next());
    EXPECT_EQ(Project.Random[1].Next(), untouched.Next());
}

// The count asked for, 100000, is above the limit of 65536 for a volley, so what stops it is that
// limit or the room left for objects, whichever is smaller.
TEST_F(EmitterTest, AVolleyIsCutAt65536BulletsOrAtTheObjectCeiling)
{
    Pattern.ShootNum = Fixed(100000);
    ZR_DANMAK* d = Start();
    // The objects already live take their places under the ceiling first.
    const size_t room = static_cast<size_t>(ZR_GAME::LIVE_OBJECTS_MAX - Game->LiveObjects().Count);
    d->Update();
    auto bullets = Bullets();
    EXPECT_EQ(bullets.size(), std::min<size_t>(65536u, room));
    EXPECT_LE(Game->LiveObjects().Count, ZR_GAME::LIVE_OBJECTS_MAX);
    // Bare bullets linked to nothing: freed without the game's per-object search of every object.
    for (ZR_OBJECT* b : bullets) b->pGame = nullptr;
}

// An emitter can be created with a null pattern. Its update then returns false and leaves the age
// at 0, so it neither fires nor finishes.
TEST_F(EmitterTest, WithoutAPatternNothingIsFired)
{
    ZR_DANMAK* d = Game->Emitters.Create(nullptr, &Bullet, Owner);
    EXPECT_FALSE(d->Update());
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(d->FrameCount, 0);
}

}  // namespace
