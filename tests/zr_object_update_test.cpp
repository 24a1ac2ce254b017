/*
 * Drives a game object's per-frame update and its drawing on a game built in memory, and compares
 * the outcome with tables of expected values. A test places an object of a definition, sets its
 * fields, runs its update and reads back position, attribute bits, hit areas and the game's
 * contact lists. Drawing tests then read the vertices and state changes a recording device has
 * kept. Sprites, definitions and the game live in the fixture, so pointers between them hold until
 * the game is dropped. Order matters in two places: the contact lists are begun anew before a
 * frame is counted, and a parent is updated before its child.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "object_attribs.h"
#include "recording_device.h"
#include "test_world.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_vars.h"
#include "zd_script.h"
#include "zd_font.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_draw.h"
#include "zr_effect.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_joint.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"
#include "zr_scroll.h"

namespace {

// Turns an attribute number into its mask, so that several can be joined with |. The number has to
// lie in 0 to 31, since a wider shift of a 32-bit value is undefined.
constexpr uint32_t Bit(int n)
{
    return 1u << n;
}

// Games, definitions and sprites made in memory; objects are driven by their own update alone.
class ObjectUpdateTest : public ::testing::Test {
protected:
    // Keeps what is drawn in two forms: Calls, the ordered log of device calls, and Draws, the
    // vertices of each draw. Tests clear whichever one they are about to read.
    RECORDING_DEVICE Device;
    TEST_WORLD Game;
    ZD_STAGE Stage;
    ZD_PROJECT Project;
    // Unique pointers, because objects hold raw pointers to these definitions: when the vector
    // grows only the smart pointers move, and the definitions stay at their addresses.
    std::vector<std::unique_ptr<ZD_OBJECT>> Defs;
    std::vector<std::unique_ptr<ZD_SPRITE>> Sprites;

    // Also called by hand in the script budget test, which needs a new game for each of its cases.
    void SetUp() override
    {
        Game.Start({.pProject = &Project});
        System.pDevice = &Device;
        // Left, top, right and bottom of the field. Later numbers rest on it: a ship is held
        // between 8 and 440 vertically, and an object at x = -1000 is off screen.
        Game->PlayRect = ZD_RECTI{0, 0, 384, 448};
    }
    void TearDown() override
    {
        // The game goes first, while the definitions, sprites and stage its objects point to are
        // still alive. Left to the members' own destruction, Defs and Sprites would go before it,
        // as members are destroyed in reverse order.
        Game.reset();
        Project.Resources.Count = 0;
        // System is global and outlasts the fixture, so it must not keep a pointer to the Device
        // member.
        System.pDevice = nullptr;
    }

    ZD_SPRITE* NewSprite()
    {
        Sprites.push_back(std::make_unique<ZD_SPRITE>());
        return Sprites.back().get();
    }
    // Adds a pattern and hands it to the sprite's list. Selectors count from 1, so the first one
    // added is PatternSel 1, and 0 means no pattern. (cx, cy) is the point laid on the object's
    // position: with w = 32 and cx = 16 the left edge falls at x - 16.
    static ZD_SPRITE_PTN* AddPattern(ZD_SPRITE* sprite, float w, float h, float cx, float cy)
    {
        auto* p = new ZD_SPRITE_PTN;
        p->RW = w, p->RH = h, p->CX = cx, p->CY = cy;
        p->TexU = 0.0f, p->TexV = 0.0f, p->TexW = 1.0f, p->TexH = 1.0f;
        sprite->PtnList.Add(p);
        return p;
    }
    // Adds an animation of {pattern, COUNT} frames. Animations are chosen by negative selectors:
    // -1 is the first added, -2 the second. A loop mode of 0 repeats, and the other values tested
    // stay on the last frame.
    static ZD_SPRITE_ANIM* AddAnim(ZD_SPRITE* sprite, int32_t loop, std::vector<ZD_SPRITE_ANIM::FRAME> frames)
    {
        auto* a = new ZD_SPRITE_ANIM;
        a->Loop = loop;
        for (auto& f : frames) a->Frames.Add(f);
        sprite->AnimList.Add(a);
        return a;
    }
    ZD_OBJECT* NewDef(ZD_SPRITE* sprite = nullptr)
    {
        Defs.push_back(std::make_unique<ZD_OBJECT>());
        ZD_OBJECT* def = Defs.back().get();
        // Without a sprite the list stays empty, and an object of such a definition draws the red
        // marker for a missing sprite.
        if (sprite) def->SprGuids.Add(ZD_GUID{1, sprite});
        return def;
    }
    // A live object of the definition at (x, y), Local and World alike, as its creator leaves it.
    ZR_OBJECT* Place(ZD_OBJECT* def, float x, float y, uint32_t attrib = 0)
    {
        ZR_OBJECT* o = Game->NewObject();
        o->pDef = def;
        SetAttribs(*o, attrib);
        o->Local.X = x;
        o->Local.Y = y;
        // Several tests draw or apply a parent without running an update first. Drawing reads
        // World, so it needs the position here already.
        o->World = o->Local;
        return o;
    }
    // Makes a player for the ship and appends it to the game's list. The order counts, since items
    // are pulled by player 0 alone. A null ship is accepted and gives a player without one.
    ZR_PLAYER* AddPlayer(ZR_OBJECT* ship)
    {
        ZR_PLAYER* p = new ZR_PLAYER;
        p->pGame = Game.get();
        p->pShip = ship;
        Game->Players.Add(p);
        return p;
    }
    // Reduces the call log to depth comparison changes and draws, in their recorded order, so that
    // a test can show which comparison was in force at each draw.
    std::vector<RECORDING_DEVICE::CALL> DepthAndDraws() const
    {
        std::vector<RECORDING_DEVICE::CALL> out;
        for (auto& c : Device.Calls)
            if ((c.What == "RS" && c.A == GFX_RS_ZFUNC) || c.What == "Draw") out.push_back(c);
        return out;
    }
};

// ---- the frame ----

TEST_F(ObjectUpdateTest, AnimationFramesTimingAndLoopModes)
{
    using F = ZD_SPRITE_ANIM::FRAME;
    // Each row lists the pattern shown after each update. For "count 1, repeat" the first update
    // loads frame 0, counts its 1 down to 0 and moves on, so pattern 2 is the first shown. It
    // stays for its COUNT of 2, then 3 and 1 follow for one update each.
    struct {
        const char* Name;
        int32_t Loop;
        std::vector<F> Frames;
        std::vector<int32_t> Patterns;  // shown by updates 1, 2, ...
        bool AnimatingAtEnd;
    } cases[] = {
        // The starting update already counts down: a first frame of COUNT 1 is never shown.
        {"count 1, repeat", 0, {{1, 1}, {2, 2}, {3, 1}}, {2, 2, 3, 1, 2, 2, 3, 1, 2}, true},
        {"count 1, stay", 1, {{1, 1}, {2, 2}, {3, 1}}, {2, 2, 3, 3, 3, 3}, false},
        {"other loop mode stays", 5, {{1, 1}, {2, 2}, {3, 1}}, {2, 2, 3, 3, 3, 3}, false},
        {"negative loop mode stays", -1, {{1, 1}, {2, 2}, {3, 1}}, {2, 2, 3, 3, 3}, false},
        // The first round shows frame 0 for COUNT - 1 updates, later rounds for COUNT.
        {"count 3, repeat", 0, {{1, 3}, {2, 1}}, {1, 1, 2, 1, 1, 1, 2, 1}, true},
        {"count 0 lasts one update", 0, {{4, 2}, {5, 0}}, {4, 5, 4, 4, 5}, true},
        // A count of INT_MIN has run out; counting down from it must not wrap to the top.
        {"lowest count", 1, {{1, INT32_MIN}, {2, 5}}, {2, 2, 2, 2, 2}, true},
        {"single frame stays", 1, {{3, 2}}, {3, 3, 3}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZD_SPRITE* sprite = NewSprite();
        for (int i = 0; i < 5; i++) AddPattern(sprite, 8, 8, 4, 4);
        // A decoy in first place: if -2 were resolved to the wrong index, the object would show
        // pattern 1 throughout.
        AddAnim(sprite, 0, {{1, 1}});
        AddAnim(sprite, c.Loop, c.Frames);
        ZR_OBJECT* o = Place(NewDef(sprite), 100, 100, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        o->PatternSel = -2;  // animation 1
        std::vector<int32_t> shown;
        // The length of the expected list sets the number of updates, and so decides when the
        // ANIMATING bit is read. In "lowest count" five updates leave one count on the last frame,
        // so the bit is still set there.
        for (size_t i = 0; i < c.Patterns.size(); i++) {
            ASSERT_TRUE(o->Update());
            shown.push_back(o->Pattern);
            // Even an animation of a single frame counts as running after its first update. The
            // bit drops later, when a mode that stays has used up its last frame.
            if (i == 0) {
                EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_ANIMATING));
            }
        }
        EXPECT_EQ(shown, c.Patterns);
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_ANIMATING), c.AnimatingAtEnd);
    }
}

TEST_F(ObjectUpdateTest, AnimationChoiceRestartsOnANewSelectorAndMissingOnesAreNone)
{
    ZD_SPRITE* sprite = NewSprite();
    for (int i = 0; i < 4; i++) AddPattern(sprite, 8, 8, 4, 4);
    // With COUNT 3 the first round shows pattern 2 for two updates, so the third update below is
    // already on frame 1 with pattern 3.
    AddAnim(sprite, 0, {{2, 3}, {3, 3}});
    AddAnim(sprite, 0, {});  // no frames
    ZR_OBJECT* o = Place(NewDef(sprite), 100, 100, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));

    o->PatternSel = -1;
    o->Update();
    o->Update();
    o->Update();
    EXPECT_EQ(o->Pattern, 3);
    EXPECT_EQ(o->AnimFrame, 1);

    // The rows run in order on one object, and each starts from the state the row before left. The
    // return to -1 shows pattern 2, not 3, because the selector changed in between and the
    // animation starts over.
    struct {
        int32_t Sel;
        bool HasAnim;
        int32_t Pattern;
    } cases[] = {
        {-2, false, -2},        // an animation without frames is none
        {-3, false, -3},        // past the list
        {INT32_MIN, false, INT32_MIN},
        {-1, true, 2},          // back to the first: starts again at its frame 0
        {4, true, 4},           // a plain pattern leaves the animation as it was
    };
    for (auto& c : cases) {
        o->PatternSel = c.Sel;
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->pAnim != nullptr, c.HasAnim) << c.Sel;
        // A selector that finds no animation is passed through as the pattern itself, which is why
        // the expected values are negative.
        EXPECT_EQ(o->Pattern, c.Pattern) << c.Sel;
        // AnimSel remembers the last negative selector. The plain pattern 4 in the last row does
        // not touch it, so it still holds the -1 of the row before.
        EXPECT_EQ(o->AnimSel, c.Sel < 0 ? c.Sel : -1) << c.Sel;
    }
}

TEST_F(ObjectUpdateTest, OffScreenDeletionAfterSixtyUpdatesOrAtOnceOnceSeen)
{
    // An object not yet seen may spend 60 updates off screen, and the 61st returns false and
    // queues it. STAYOFFSCREEN lifts the limit, which 200 updates confirm.
    struct {
        const char* Name;
        uint32_t Attrib;
        float X;
        int Updates;        // updates run
        int DeletedAt;      // update that returns false, 0 for none
    } cases[] = {
        {"never on screen", 0, -1000.0f, 61, 61},
        {"kept off screen", Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN), -1000.0f, 200, 0},
        {"on screen", 0, 100.0f, 200, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZR_OBJECT* o = Place(NewDef(), c.X, 100, c.Attrib);
        // The objects of the cases before stay in the queue: none of them is updated again.
        const int32_t queued = Game->DeleteQueue().Count;
        int deletedAt = 0;
        // The loop stops at the first false, because an object in the delete queue is not to be
        // updated again.
        for (int i = 1; i <= c.Updates && !deletedAt; i++) {
            if (!o->Update()) deletedAt = i;
            EXPECT_EQ(o->DeleteQueued, deletedAt != 0) << i;
        }
        EXPECT_EQ(deletedAt, c.DeletedAt);
        // Deletion adds exactly one entry. The check below that it is the last one ties it to this
        // object, since the entries of earlier rows remain.
        EXPECT_EQ(Game->DeleteQueue().Count, queued + (c.DeletedAt ? 1 : 0));
        if (c.DeletedAt) {
            EXPECT_EQ(Game->DeleteQueue()[Game->DeleteQueue().Count - 1], o);
        }
    }

    // Once seen, the first update off screen deletes it, before any count.
    ZR_OBJECT* o = Place(NewDef(), 100, 100);
    ASSERT_TRUE(o->Update());
    EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_ONSCREEN));
    EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_WASONSCREEN));
    // One step carries the object from x = 100 to -400, far outside. OffscreenCount stays 0, which
    // shows that an object seen before does not go through the count.
    o->Local.VX = -500.0f;
    EXPECT_FALSE(o->Update());
    EXPECT_FALSE(o->HasAttrib(ZR_OBJECT::ATTR_ONSCREEN));
    EXPECT_TRUE(o->DeleteQueued);
    EXPECT_EQ(o->OffscreenCount, 0);

    // Coming in late: the count stops, the object stays.
    ZR_OBJECT* late = Place(NewDef(), -1000, 100);
    // Sixty is the most an unseen object survives: one more update out here would delete it.
    for (int i = 0; i < 60; i++) ASSERT_TRUE(late->Update());
    late->Local.X = 100;
    for (int i = 0; i < 100; i++) ASSERT_TRUE(late->Update());
    // Coming on screen neither resets the count nor lets it run on.
    EXPECT_EQ(late->OffscreenCount, 60);
}

TEST_F(ObjectUpdateTest, ScreenEdgesWithAPatternAndAsAPoint)
{
    Game->PlayRect = ZD_RECTI{16, 24, 400, 464};  // w and h are the right and bottom edges
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 32, 16, 16, 8);  // left x - 16, right x + 16, top y - 8, bottom y + 8
    // With a pattern, its box is tested with a margin of 8 pixels; a point gets 32. Both limits
    // are inclusive. At x = -8 the box's right edge is -8 + 16 = 8, which is the left bound 16
    // less 8 and still on screen; at -8.5 it is 7.5 and off. The point's limit on that side is 16
    // - 32 = -16.
    struct {
        int32_t Sel;
        float X, Y;
        bool OnScreen;
    } cases[] = {
        {1, -8.0f, 200.0f, true},     // right edge at x - 8
        {1, -8.5f, 200.0f, false},
        {1, 424.0f, 200.0f, true},    // left edge at w + 8
        {1, 424.5f, 200.0f, false},
        {1, 100.0f, 8.0f, true},      // bottom edge at y - 8
        {1, 100.0f, 7.5f, false},
        {1, 100.0f, 480.0f, true},    // top edge at h + 8
        {1, 100.0f, 480.5f, false},
        {0, -16.0f, 200.0f, true},    // a point, 32 pixels out
        {0, -16.5f, 200.0f, false},
        {0, 432.0f, 200.0f, true},
        {0, 432.5f, 200.0f, false},
        {0, 100.0f, -8.0f, true},
        {0, 100.0f, -8.5f, false},
        {0, 100.0f, 496.0f, true},
        {0, 100.0f, 496.5f, false},
        {2, -16.0f, 200.0f, true},    // a pattern past the list: the point test
        {2, -16.5f, 200.0f, false},
    };
    for (auto& c : cases) {
        // A new object for each row, so that WASONSCREEN starts clear and has to equal the
        // ONSCREEN of this one update.
        ZR_OBJECT* o = Place(NewDef(sprite), c.X, c.Y, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        o->PatternSel = c.Sel;
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_ONSCREEN), c.OnScreen) << c.Sel << " " << c.X << " " << c.Y;
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_WASONSCREEN), c.OnScreen) << c.Sel << " " << c.X << " " << c.Y;
    }
}

TEST_F(ObjectUpdateTest, AFramesHitAreasHoldAtMostTheCeilingsRectanglesAndUnbuiltOnesKeepNoRoom)
{
    constexpr int64_t MAX = ZR_CONTACTS::HIT_RECTS_MAX;
    constexpr int32_t PIECES = 1 << 16;  // one list at its most
    // Each object takes two lists of PIECES rectangles, one to attack and one to defend, so this
    // many use up the ceiling. The exact total checked below also requires the ceiling to be a
    // multiple of 2 * PIECES.
    constexpr int32_t FULL = static_cast<int32_t>(MAX / (2 * PIECES));  // objects built whole each frame
    // Four more than fit, so that the frame has objects which meet a spent ceiling.
    constexpr int32_t OBJECTS = FULL + 4;
    ZD_SPRITE* sprite = NewSprite();
    ZD_SPRITE_PTN* big = AddPattern(sprite, 32, 32, 16, 16);
    for (int32_t i = 0; i < PIECES; i++) {
        big->AttList.Add(ZD_RECTF{-4, -4, 8, 8});
        big->DefList.Add(ZD_RECTF{-4, -4, 8, 8});
    }
    // Pattern 2 has a single defence rectangle. It is used to see whether areas grown for 65536
    // rectangles shrink again.
    AddPattern(sprite, 32, 32, 16, 16)->DefList.Add(ZD_RECTF{-4, -4, 8, 8});
    ZD_OBJECT* def = NewDef(sprite);
    std::vector<ZR_OBJECT*> objects;
    for (int32_t i = 0; i < OBJECTS; i++)
        objects.push_back(Place(def, 100, 50, Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE)));
    // Adds up capacity, not count: an area that is emptied but keeps its memory would go unnoticed
    // by count alone.
    auto room = [&] {
        int64_t n = 0;
        for (const ZR_OBJECT* o : objects) n += o->AttackArea.Rects.Capacity + o->DefenceArea.Rects.Capacity;
        return n;
    };
    // Runs one pass over the objects in creation order, which decides who is built before the
    // ceiling is reached. BeginFrame empties the contact lists and makes the whole ceiling
    // available again.
    auto frame = [&](int32_t sel) {
        Game->Contacts().BeginFrame();
        for (ZR_OBJECT* o : objects) {
            o->PatternSel = sel;
            ASSERT_TRUE(o->Update());
        }
    };

    for (int32_t f = 0; f < 2; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // HitRectsBuilt keeps adding up across frames, so one frame's share is the difference from
        // the value before it.
        const int64_t before = Game->Contacts().HitRectsBuilt;
        frame(1);
        EXPECT_EQ(Game->Contacts().HitRectsBuilt - before, MAX);
        // The objects first in the pass are built whole; those past the ceiling touch nothing,
        // yet still take their part in the contact lists.
        for (int32_t i = 0; i < OBJECTS; i++) {
            EXPECT_EQ(objects[i]->AttackArea.Rects.Count, i < FULL ? PIECES : 0) << "object " << i;
            EXPECT_EQ(objects[i]->DefenceArea.Rects.Count, i < FULL ? PIECES : 0) << "object " << i;
        }
        // Objects without rectangles are still listed as targets. Going by the length of this list
        // says nothing about how many rectangles were built.
        EXPECT_EQ(Game->Contacts().TargetList().Count, OBJECTS);
        EXPECT_LE(room(), MAX + 2 * OBJECTS * ZR_HITAREA::ROOM_KEPT);
    }
    // A small pattern, then none: the room of the large one goes back.
    frame(2);
    EXPECT_EQ(objects[0]->DefenceArea.Rects.Count, 1);
    // Each of the two areas of an object may keep up to ROOM_KEPT rectangles of room, so that
    // small patterns need not allocate anew. Anything beyond that has to be given back.
    EXPECT_LE(room(), 2 * OBJECTS * ZR_HITAREA::ROOM_KEPT);
    // Grows the areas again, then selects no pattern at all: the release must also happen when
    // nothing is built.
    frame(1);
    frame(0);
    EXPECT_LE(room(), 2 * OBJECTS * ZR_HITAREA::ROOM_KEPT);
}

TEST_F(ObjectUpdateTest, HitAreasAndTheContactListsTheObjectJoins)
{
    ZD_SPRITE* sprite = NewSprite();
    ZD_SPRITE_PTN* p = AddPattern(sprite, 32, 32, 16, 16);
    p->AttList.Add(ZD_RECTF{-4, -4, 8, 8});
    p->DefList.Add(ZD_RECTF{-6, -2, 12, 4});
    constexpr uint32_t ATT = Bit(ZR_OBJECT::ATTR_ATTACK), DEF = Bit(ZR_OBJECT::ATTR_DEFENCE);
    constexpr uint32_t SHIP = Bit(ZR_OBJECT::ATTR_SHIP), NODEF = Bit(ZR_OBJECT::ATTR_NODEFENCE);
    // An object becomes a target with the defence bit, no NODEFENCE, no invincible frames left
    // and, for a ship, no invincible test play. The wall check needs WallHit and also that the
    // object is a target, so "invincible frames" has WallHit 1 and no wall check. The graze area
    // belongs to ships and remains even when the ship cannot be hit.
    struct {
        const char* Name;
        uint32_t Attrib;
        int32_t Sel, Invincible, LaunchInvincible, WallHit;
        bool Attacker, Target, WallCheck, Graze;
    } cases[] = {
        {"attacks", ATT, 1, 0, 0, 0, true, false, false, false},
        {"can be hit", DEF, 1, 0, 0, 1, false, true, true, false},
        {"no wall hit", DEF, 1, 0, 0, 0, false, true, false, false},
        {"both", ATT | DEF, 1, 0, 0, 0, true, true, false, false},
        {"no defence bit", DEF | NODEF, 1, 0, 0, 1, false, false, false, false},
        {"invincible frames", ATT | DEF, 1, 3, 0, 1, true, false, false, false},
        {"ship of an invincible test play", DEF | SHIP, 1, 0, 1, 0, false, false, false, true},
        {"invincible test play, no ship", DEF, 1, 0, 1, 0, false, true, false, false},
        {"ship", ATT | DEF | SHIP, 1, 0, 0, 0, true, true, false, true},
        {"no pattern", ATT | DEF | SHIP, 0, 0, 0, 1, false, false, false, false},
        {"pattern past the list", ATT | DEF | SHIP, 2, 0, 0, 1, false, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The objects of earlier rows joined these lists too. Without a new frame the counts below
        // would add up from row to row.
        Game->Contacts().BeginFrame();
        Project.Launch.Invincible = c.LaunchInvincible;
        ZD_OBJECT* def = NewDef(sprite);
        def->WallHit = c.WallHit;
        ZR_OBJECT* o = Place(def, 100, 50, c.Attrib);
        o->PatternSel = c.Sel;
        o->SetInvincibleCount(c.Invincible);
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(Game->Contacts().AttackerList().Count, c.Attacker ? 1 : 0);
        EXPECT_EQ(Game->Contacts().TargetList().Count, c.Target ? 1 : 0);
        EXPECT_EQ(Game->Contacts().WallCheckList().Count, c.WallCheck ? 1 : 0);
        EXPECT_EQ(o->AttackArea.Rects.Count, c.Attacker ? 1 : 0);
        EXPECT_EQ(o->DefenceArea.Rects.Count, c.Target ? 1 : 0);
        if (c.Attacker) {
            // The pattern's rectangle is relative to the object: at (100, 50) the corner (-4, -4)
            // becomes (96, 46).
            EXPECT_EQ(o->AttackArea.Rects[0], (ZD_RECTF{96, 46, 8, 8}));
        }
        if (c.Target) {
            // In the same way (-6, -2) becomes (94, 48), with the size of 12 by 4 unchanged at
            // normal zoom.
            EXPECT_EQ(o->DefenceArea.Rects[0], (ZD_RECTF{94, 48, 12, 4}));
        }
        // An ASSERT, since the next check reads element 0 and must not run on an empty list.
        ASSERT_EQ(o->GrazeArea.Rects.Count, c.Graze ? 1 : 0);
        if (c.Graze) {
            // A square reaching 24 pixels to each side of the ship's position, 100 - 24 = 76 and
            // 50 - 24 = 26. It does not follow the pattern's defence rectangle, which is 12 by 4.
            EXPECT_EQ(o->GrazeArea.Rects[0], (ZD_RECTF{76, 26, 48, 48}));
        }
        // Counts down by one, from 3 to 2, and stays at 0 once there.
        EXPECT_EQ(o->InvincibleCount(), c.Invincible > 0 ? c.Invincible - 1 : 0);
    }
}

// The invincible frames count down after the hit areas are built: an object on its last one is
// no target in that update, and is one in the next.
TEST_F(ObjectUpdateTest, AnObjectOnItsLastInvincibleFrameBecomesATargetInTheNextUpdate)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 32, 32, 16, 16)->DefList.Add(ZD_RECTF{-6, -2, 12, 4});
    ZR_OBJECT* o = Place(NewDef(sprite), 100, 50, Bit(ZR_OBJECT::ATTR_DEFENCE));
    o->PatternSel = 1;
    o->SetInvincibleCount(1);
    std::vector<int32_t> targets;
    for (int f = 0; f < 3; f++) {
        Game->Contacts().BeginFrame();
        ASSERT_TRUE(o->Update());
        targets.push_back(Game->Contacts().TargetList().Count);
    }
    EXPECT_EQ(targets, (std::vector<int32_t>{0, 1, 1}));
}

// A thread parked on a goto without its label ends its owner's update every frame: the object
// neither moves nor joins a contact list nor counts down, and the update says so.
TEST_F(ObjectUpdateTest, AScriptThatEndsTheUpdateEndsTheObjectsUpdateThere)
{
    ZD_SPRITE* sprite = NewSprite();
    ZD_SPRITE_PTN* p = AddPattern(sprite, 32, 32, 16, 16);
    p->AttList.Add(ZD_RECTF{-4, -4, 8, 8});
    p->DefList.Add(ZD_RECTF{-4, -4, 8, 8});
    ZD_SCRIPT script;
    for (int i = 0; i < 16; i++) script.AddSheet();
    // Cells are addressed by sheet, column and row. The entry at row 0 is where the thread starts,
    // and the goto at row 1 is the next cell it reaches.
    script.GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
    ZD_SCRIPT_LOGIC* jump = script.GetCell(0, 0, 1);
    jump->SetCommand(CMD_GOTO);
    jump->Param[0] = 77;  // no such label
    // Comes after the cells are filled in, so that it works on the finished script.
    script.Resolve();
    // The second pass is the control: the same object without a script moves, attacks and counts
    // down, so the first pass's stillness comes from the script.
    for (bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "without the script");
        Game->Contacts().BeginFrame();
        ZR_OBJECT* o = Place(NewDef(sprite), 100, 50, Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE));
        o->PatternSel = 1;
        o->Local.VX = 3.0f;
        o->SetInvincibleCount(5);
        if (scripted) {
            o->pScript = new ZR_SCRIPT;
            o->pScript->Setup(Game.get(), o, &script);
        }
        EXPECT_EQ(o->Update(), !scripted);
        // The velocity of 3 is applied in the part of the update the script cuts off, so the
        // scripted object stays at 100.
        EXPECT_EQ(o->World.X, scripted ? 100.0f : 103.0f);
        EXPECT_EQ(Game->Contacts().AttackerList().Count, scripted ? 0 : 1);
        EXPECT_EQ(o->InvincibleCount(), scripted ? 5 : 4);
    }
}

// Objects whose thread walks a column of empty cells without a wait spend their whole budget
// each frame (var 0 counts the rounds); past the frame's budget of script steps every thread still
// to run stops as at its own: it takes no step, and its effects miss the frame. Thread 0 and the
// others run their turns through different calls: the burners' one thread is 0, 1 or 15.
TEST_F(ObjectUpdateTest, AFramesScriptStepsStopAtTheFramesBudget)
{
    // A thread that does not wait takes one step fewer than STEP_BUDGET in a frame. A round is 9
    // steps, one for each row of the column, before it returns to the top.
    constexpr int32_t THREAD_STEPS = ZR_SCRIPT::STEP_BUDGET - 1, ROUND = 9;  // 9 rows
    constexpr int32_t FULL = ZR_GAME::SCRIPT_STEPS_MAX / THREAD_STEPS;
    // What is left of the frame's budget after FULL whole burners. The next burner gets these
    // steps. The count is the second cell of a round, so S steps count (S - 2) / 9 + 1 times: 20
    // steps reach it at steps 2, 11 and 20, which is 18 / 9 + 1 = 3.
    constexpr int32_t REST = ZR_GAME::SCRIPT_STEPS_MAX - FULL * THREAD_STEPS;
    static_assert(REST > 3, "the quiet object's three steps fit beside the full burners");
    ZD_SCRIPT burn;
    for (int i = 0; i < 16; i++) burn.AddSheet();
    burn.GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
    ZD_SCRIPT_LOGIC* count = burn.GetCell(0, 0, 1);
    count->SetCommand(CMD_CALC);
    count->Param[0] = 0, count->Param[3] = 0, count->Param[5] = 0, count->Param[6] = 1, count->Param[7] = 1;
    // Without a wait the thread carries on to the next row in the same frame, which makes it spend
    // its whole budget.
    count->Wait = 0;
    // Gives burners started on thread 1 or 15 the same column to walk as those on thread 0.
    for (int32_t sheet : {1, 15}) {
        burn.GetCell(sheet, 0, 0)->SetCommand(CMD_ENTRY);
        burn.GetCell(sheet, 0, 1)->Assign(*count);
    }
    burn.Resolve();
    // Counts once and stays for ever: three steps.
    ZD_SCRIPT quiet;
    for (int i = 0; i < 16; i++) quiet.AddSheet();
    quiet.GetCell(0, 0, 0)->SetCommand(CMD_ENTRY);
    quiet.GetCell(0, 0, 1)->Assign(*count);
    quiet.GetCell(0, 0, 2)->SetCommand(CMD_WAIT);
    quiet.GetCell(0, 0, 2)->Wait = 1;
    quiet.Resolve();

    struct CASE {
        int32_t burners;
        int32_t lastRounds;   // var 0 of the last burner after the frame
        bool quietRuns;       // the quiet object after them takes its step and its effects run
        int32_t stepsTaken;
        int32_t thread = 0;   // the burners' thread
    };
    // Up to FULL burners run whole and leave at least three steps for the quiet object. With FULL
    // + 1 the last burner takes the rest and the quiet object gets nothing. With FULL + 3 the last
    // burner itself comes after the end of the budget and counts 0.
    const CASE cases[] = {
        {1, THREAD_STEPS / ROUND, true, THREAD_STEPS + 3},
        {FULL, THREAD_STEPS / ROUND, true, FULL * THREAD_STEPS + 3},
        {FULL + 1, (REST - 2) / ROUND + 1, false, ZR_GAME::SCRIPT_STEPS_MAX},
        {FULL + 3, 0, false, ZR_GAME::SCRIPT_STEPS_MAX},
        {FULL, THREAD_STEPS / ROUND, true, FULL * THREAD_STEPS + 3, 1},
        {FULL + 1, (REST - 2) / ROUND + 1, false, ZR_GAME::SCRIPT_STEPS_MAX, 1},
        {FULL + 3, 0, false, ZR_GAME::SCRIPT_STEPS_MAX, 15},
    };
    ZD_OBJECT* def = NewDef();
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.burners) + " burners on thread " + std::to_string(c.thread));
        // A new game for each case, without the objects of the one before, whose threads would
        // draw on the same budget.
        SetUp();
        Game->pStage = &Stage;
        Game->Hooks().Scene = [](ZR_GAME&) { return 1; };
        std::vector<const ZR_OBJECT*> stepped;
        // Records whose effects were stepped. A burner is absent from every expected list because
        // its thread was stopped by a budget, its own or the frame's.
        Game->Hooks().StepEffects = [&](ZR_SCRIPT& s) { stepped.push_back(s.pOwner); };
        auto scripted = [&](ZD_SCRIPT* script) {
            ZR_OBJECT* o = Place(def, 100, 100);
            o->pScript = new ZR_SCRIPT;
            o->pScript->Setup(Game.get(), o, script);
            return o;
        };
        std::vector<ZR_OBJECT*> burners;
        for (int32_t i = 0; i < c.burners; i++) {
            ZR_OBJECT* o = burners.emplace_back(scripted(&burn));
            if (c.thread == 0) continue;
            // Switches off the thread the script began with, so that the burner has one running
            // thread and its step count stays that of the table.
            o->pScript->Threads[0].Active = 0;
            o->pScript->StartThread(c.thread, false);
        }
        // Created after the burners, so its turn comes after theirs and it finds only what they
        // have left.
        ZR_OBJECT* calm = scripted(&quiet);
        // The second frame finds the budget whole again.
        for (int frame = 0; frame < 2; frame++) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            stepped.clear();
            for (ZR_OBJECT* o : burners) o->Vars[0] = 0;
            calm->Vars[0] = 0;
            // The quiet script comes to rest on its wait cell. Starting the thread again makes it
            // walk its three cells in the second frame as well.
            calm->pScript->StartThread(0, false);
            // Runs the game's whole frame, not one object's update, because the step budget is
            // shared among the objects of a frame.
            Game->Update();
            EXPECT_EQ(ZR_GAME::SCRIPT_STEPS_MAX - Game->ScriptStepsLeft, c.stepsTaken);
            // With several burners the first is always within the budget and completes its rounds.
            // With just one it is also the last.
            EXPECT_EQ(burners.front()->Vars[0], c.burners > 1 ? THREAD_STEPS / ROUND : c.lastRounds);
            EXPECT_EQ(burners.back()->Vars[0], c.lastRounds);
            EXPECT_EQ(calm->Vars[0], c.quietRuns ? 1 : 0);
            EXPECT_EQ(stepped, c.quietRuns ? std::vector<const ZR_OBJECT*>{calm} : std::vector<const ZR_OBJECT*>{});
        }
        // The effects hook refers to this pass's local vector, so the game that holds the hook is
        // dropped before the vector goes out of scope.
        Game.reset();
    }
}

// A player's controlled ship is held 8 pixels inside the play rectangle (0, 0, 384, 448) by its
// own update; a ship object that belongs to no player is not.
TEST_F(ObjectUpdateTest, TheUpdateKeepsAPlayersShipInsideThePlayArea)
{
    constexpr uint32_t SHIP = Bit(ZR_OBJECT::ATTR_SHIP) | Bit(ZR_OBJECT::ATTR_CONTROL);
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "a player's ship" : "nobody's ship");
        ZR_OBJECT* ship = Place(NewDef(), -50.0f, 500.0f, SHIP | Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        if (owned) AddPlayer(ship);
        ship->Update();
        // From (-50, 500) the ship is brought to the nearest allowed point: x = 0 + 8 and y = 448
        // - 8 = 440.
        EXPECT_EQ(ship->World.X, owned ? 8.0f : -50.0f);
        EXPECT_EQ(ship->World.Y, owned ? 440.0f : 500.0f);
        // Local has to be held too. The next update builds World from Local and would otherwise
        // start outside again.
        EXPECT_EQ(ship->Local.X, owned ? 8.0f : -50.0f);
    }
}

TEST_F(ObjectUpdateTest, ALinkedChildAttacksOnlyWhileItsParentDoes)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 32, 32, 16, 16)->AttList.Add(ZD_RECTF{-4, -4, 8, 8});
    ZR_OBJECT* parent = Place(NewDef(sprite), 100, 100);
    ZR_OBJECT* child = Place(NewDef(sprite), 0, 0, Bit(ZR_OBJECT::ATTR_ATTACK));
    child->PatternSel = 1;
    child->Link = ZR_OBJECT::LINK_PARENT;
    // A child names its parent by serial number, not by pointer, so a parent that has gone can be
    // noticed.
    Game->SetParent(child, parent->Serial());
    for (bool parentAttacks : {false, true}) {
        Game->Contacts().BeginFrame();
        // Only the parent's bit changes. The child keeps its own attack bit throughout, so a
        // missing entry in the list is due to the parent.
        parent->SetAttrib(ZR_OBJECT::ATTR_ATTACK, parentAttacks);
        // The parent goes first, because the child takes its position and attack state from it.
        ASSERT_TRUE(parent->Update());
        ASSERT_TRUE(child->Update());
        EXPECT_EQ(child->HasAttrib(ZR_OBJECT::ATTR_PARENTATTACK), parentAttacks);
        // The parent selects no pattern and therefore does not join the list, which leaves the
        // child as the one attacker counted.
        EXPECT_EQ(Game->Contacts().AttackerList().Count, parentAttacks ? 1 : 0);
        EXPECT_EQ(child->World.X, 100.0f);
    }
}

TEST_F(ObjectUpdateTest, ParentTurnsScalesAndTintsItsChild)
{
    // Zoom is fixed point with 65536 as 1, and 65536 angle units make a full turn. In "quarter
    // turn, twice the size" the offset (10, 0) doubles to 20 and turns onto the vertical axis,
    // giving (100, 70). The zoom is 131072 * 32768 / 65536 = 65536 and the angle 16384 + 100 =
    // 16484. With OWNANGLE the position still turns, but the angle stays 100.
    struct {
        const char* Name;
        int32_t ParentAngle, ParentZoom;
        float LocalX, LocalY;
        int32_t LocalAngle, LocalZoom;
        bool OwnAngle;
        float X, Y;
        int32_t Angle, Zoom;
    } cases[] = {
        {"plain", 0, 65536, 10, -4, 7, 65536, false, 110, 46, 7, 65536},
        {"scaled by three", 0, 196608, 10, -4, 0, 65536, false, 130, 38, 0, 196608},
        {"quarter turn, twice the size", 16384, 131072, 10, 0, 100, 32768, false, 100, 70, 16484, 65536},
        {"own angle", 16384, 131072, 10, 0, 100, 32768, true, 100, 70, 100, 65536},
        // The parent's angle turns as a 16-bit value but is added whole.
        {"angle past a turn", 65536 + 16384, 65536, 0, 10, 5, 65536, false, 90, 50, 65536 + 16389, 65536},
        {"half turn", 32768, 65536, 10, 5, 0, 65536, false, 90, 45, 32768, 65536},
        {"angle sum wraps", INT32_MAX, 65536, 0, 0, 1, 65536, false, 100, 50, INT32_MIN, 65536},
        // A zoom past what 32 bits hold is the processor's INT_MIN.
        {"zoom out of range", 0, 1 << 30, 0, 0, 0, 1 << 30, false, 100, 50, 0, INT32_MIN},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZR_OBJECT* parent = Place(NewDef(), 100, 50);
        parent->World.Angle = c.ParentAngle;
        parent->World.Zoom = c.ParentZoom;
        ZR_OBJECT* child = Place(NewDef(), c.LocalX, c.LocalY, c.OwnAngle ? Bit(ZR_OBJECT::ATTR_OWNANGLE) : 0);
        child->Local.Angle = c.LocalAngle;
        child->Local.Zoom = c.LocalZoom;
        // Called directly, without an update, so no movement or scripts come between the inputs
        // and the result.
        child->ApplyParent(parent);
        // The turned offset goes through sine and cosine and gets a tolerance; angle and zoom are
        // integers and must match exactly.
        EXPECT_NEAR(child->World.X, c.X, 1e-3);
        EXPECT_NEAR(child->World.Y, c.Y, 1e-3);
        EXPECT_EQ(child->World.Angle, c.Angle);
        EXPECT_EQ(child->World.Zoom, c.Zoom);
    }
}

TEST_F(ObjectUpdateTest, ParentGivesAttackBitsColoursAndTheShadowAnchor)
{
    Game->pStage = &Stage;
    Stage.Shadowed = true;
    Stage.ShadowScale = 50;
    ZR_OBJECT* parent = Place(NewDef(), 100, 50, Bit(ZR_OBJECT::ATTR_DEFENCE));
    parent->ShadowX = 140, parent->ShadowY = 90;
    // The colours are sums and products of powers of two, which floats hold exactly, so the checks
    // below can compare for equality.
    for (int i = 0; i < 4; i++) parent->World.MulColor0[i] = 0.5f, parent->World.AddColor0[i] = 0.25f;
    for (bool shadowed : {false, true}) {
        ZR_OBJECT* child = Place(NewDef(), 10, 20, shadowed ? Bit(ZR_OBJECT::ATTR_SHADOW) : 0);
        // Plants a leftover bit. The parent does not attack, so applying it has to clear this bit,
        // not just leave new ones unset.
        AddAttribs(*child, Bit(ZR_OBJECT::ATTR_PARENTATTACK));
        // Marker values: without the shadow bit the anchor must come through unchanged as (1, 2).
        child->ShadowX = 1, child->ShadowY = 2;
        for (int i = 0; i < 4; i++) {
            child->Local.MulColor0[i] = 0.5f, child->Local.MulColor1[i] = 0.25f;
            child->Local.AddColor0[i] = 0.125f, child->Local.AddColor1[i] = 0.5f;
        }
        child->ApplyParent(parent);
        EXPECT_FALSE(child->HasAttrib(ZR_OBJECT::ATTR_PARENTATTACK));
        EXPECT_TRUE(child->HasAttrib(ZR_OBJECT::ATTR_PARENTDEFENCE));
        for (int i = 0; i < 4; i++) {
            // The child's two multiply colours and the parent's are multiplied, 0.5 * 0.25 * 0.5 =
            // 0.0625, while the add colours are summed, 0.125 + 0.5 + 0.25 = 0.875.
            EXPECT_EQ(child->World.MulColor0[i], 0.0625f);
            EXPECT_EQ(child->World.AddColor0[i], 0.875f);
        }
        // Half the shadow scale: the child's offset (10, 20) halved from the parent's anchor.
        EXPECT_EQ(child->ShadowX, shadowed ? 145.0f : 1.0f);
        EXPECT_EQ(child->ShadowY, shadowed ? 100.0f : 2.0f);
    }
    ZR_OBJECT* orphan = Place(NewDef(), 10, 20);
    orphan->World.X = 3;
    // A null parent is allowed and leaves World as it was.
    orphan->ApplyParent(nullptr);
    EXPECT_EQ(orphan->World.X, 3.0f);
}

TEST_F(ObjectUpdateTest, LinkedObjectsTakeTheirPlaceInTheUpdate)
{
    Game->pStage = &Stage;
    Stage.ShadowPosX = 40, Stage.ShadowPosY = 30;
    ZR_OBJECT* parent = Place(NewDef(), 100, 50);
    ZR_OBJECT* child = Place(NewDef(), 10, -4);
    child->Link = ZR_OBJECT::LINK_PARENT;
    Game->SetParent(child, parent->Serial());
    ASSERT_TRUE(parent->Update());
    ASSERT_TRUE(child->Update());
    EXPECT_EQ(child->World.X, 110.0f);
    EXPECT_EQ(child->World.Y, 46.0f);
    EXPECT_EQ(child->Local.X, 10.0f);
    // Without the shadow bit the anchor is the child's own place, offset once.
    EXPECT_EQ(child->ShadowX, 50.0f);
    EXPECT_EQ(child->ShadowY, 26.0f);
    EXPECT_EQ(parent->ShadowX, 140.0f);

    // No object has this serial. The child is not deleted for it: its update goes on and takes
    // Local as its place in the world.
    Game->SetParent(child, 999);  // gone: its own place
    ASSERT_TRUE(child->Update());
    EXPECT_EQ(child->World.X, 10.0f);
    EXPECT_EQ(child->World.Y, -4.0f);
}

TEST_F(ObjectUpdateTest, BulletsFollowTheirFirerAlongTheNamedAxes)
{
    // The firer has moved by (3, 5). Bit 0 of Axes passes on the horizontal part and bit 1 the
    // vertical part, so axes 1 give (103, 100). With Rotated 1 the same value gives (100, 105).
    // Rotated values other than 0 and 1 follow nothing.
    struct {
        int32_t Rotated, Axes;
        bool Follows;
        float X, Y;
    } cases[] = {
        {0, 1, true, 103, 100}, {0, 2, true, 100, 105}, {0, 3, true, 103, 105}, {0, 0, true, 100, 100},
        // The quarter-turned layout swaps the axes: bit 0 follows the vertical movement.
        {1, 1, true, 100, 105}, {1, 2, true, 103, 100}, {1, 3, true, 103, 105},
        {2, 3, true, 100, 100}, {-1, 3, true, 100, 100},
        {0, 3, false, 100, 100},
    };
    for (auto& c : cases) {
        ZR_OBJECT* firer = Place(nullptr, 13, 25);
        // Following uses the firer's step since its previous position, here 13 - 10 = 3 and 25 -
        // 20 = 5, not its distance from the bullet.
        firer->Prev.X = 10, firer->Prev.Y = 20;
        ZR_PLAYER* player = AddPlayer(firer);
        player->Rotated = c.Rotated;
        ZR_OBJECT* bullet = Place(nullptr, 100, 100, c.Follows ? Bit(ZR_OBJECT::ATTR_FOLLOWFIRER) : 0);
        bullet->pPlayer = player;
        Game->SetFirer(bullet, firer);
        bullet->FollowAxes = c.Axes;
        ASSERT_TRUE(bullet->Update());
        EXPECT_EQ(bullet->Local.X, c.X) << c.Rotated << " " << c.Axes;
        EXPECT_EQ(bullet->Local.Y, c.Y) << c.Rotated << " " << c.Axes;
        bullet->pPlayer = nullptr;
    }
}

TEST_F(ObjectUpdateTest, ItemsAreDrawnTowardTheShipWithinTheirRadius)
{
    // An item in range moves 6 pixels straight toward the ship. From (130, 140) the ship is (30,
    // 40) away, 50 in all, so the step is 30 / 50 * 6 = 3.6 and 40 / 50 * 6 = 4.8. The radius
    // itself counts as inside. The second radius takes over once SinceShot has passed the span,
    // unless it is 0.
    struct {
        const char* Name;
        int32_t Range0, Range1, Span, SinceShot;
        float X, Y;
        float ToX, ToY;
    } cases[] = {
        {"on the radius", 50, 0, 0, 0, 130, 140, 130 - 3.6f, 140 - 4.8f},
        {"just outside", 50, 0, 0, 0, 130.5f, 140, 130.5f, 140},
        {"second radius after the span", 50, 100, 5, 10, 160, 180, 160 - 3.6f, 180 - 4.8f},
        {"first radius while shooting", 50, 100, 5, 3, 160, 180, 160, 180},
        {"second radius of 0 keeps the first", 50, 0, 5, 10, 130, 140, 130 - 3.6f, 140 - 4.8f},
        {"on the ship: six to the left", 50, 0, 0, 0, 100, 100, 94, 100},
        {"no radius", 0, 100, 5, 3, 101, 101, 101, 101},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZR_OBJECT* ship = Place(nullptr, 100, 100);
        AddPlayer(ship)->SinceShot = c.SinceShot;
        ZD_OBJECT* def = NewDef();
        def->AspilRange0 = c.Range0, def->AspilRange1 = c.Range1, def->AspilSpan = c.Span;
        ZR_OBJECT* item = Place(def, c.X, c.Y, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        ASSERT_TRUE(item->Update());
        EXPECT_FLOAT_EQ(item->Local.X, c.ToX);
        EXPECT_FLOAT_EQ(item->Local.Y, c.ToY);
        // The pull is applied to Local before World is made from it, so the item appears at its
        // new place in the same update.
        EXPECT_EQ(item->World.X, item->Local.X);
        // The next row adds its own player, which must become player 0 again. The count is set to
        // 0 so that the list does not keep the deleted pointers.
        for (ZR_PLAYER* p : Game->Players) delete p;
        Game->Players.Count = 0;
    }
    // Only player 0's ship pulls.
    ZD_OBJECT* def = NewDef();
    def->AspilRange0 = 1000;
    ZR_OBJECT* item = Place(def, 130, 140, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
    // Player 0 has no ship, and the second player's ship is well within the radius of 1000. The
    // item still stays where it is.
    AddPlayer(nullptr);
    AddPlayer(Place(nullptr, 100, 100));
    item->Update();
    EXPECT_EQ(item->Local.X, 130.0f);
}

TEST_F(ObjectUpdateTest, DirectionFollowsTheVelocityAndTheScrollCarriesTheObject)
{
    // Direction 0 points down the screen and grows by way of the left: left is 16384, up 32768,
    // right -16384. An object that does not move keeps the direction it had.
    struct {
        float VX, VY;
        int32_t Direction;
    } moves[] = {
        {0, 1, 0}, {-1, 0, 16384}, {0, -1, 32768}, {1, 0, -16384}, {3, 3, -8192}, {0, 0, 777},  // still: kept
    };
    for (auto& m : moves) {
        // FACEMOVE makes the drawn angle follow the direction, which is why World.Angle is
        // expected to equal it.
        ZR_OBJECT* o = Place(NewDef(), 100, 100, Bit(ZR_OBJECT::ATTR_FACEMOVE));
        o->Direction = 777;
        o->Local.Angle = 777;
        o->Local.VX = m.VX, o->Local.VY = m.VY;
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->Direction, m.Direction) << m.VX << " " << m.VY;
        EXPECT_EQ(o->World.Angle, m.Direction) << m.VX << " " << m.VY;
        EXPECT_EQ(o->World.X, 100 + m.VX);
    }

    Game->pStage = &Stage;
    ZD_STAGE_PRIO main;
    ZR_SCROLL scroll;
    scroll.SpeedX = 1.5f, scroll.SpeedY = -2.0f;
    main.pScroll = &scroll;
    Game->pMainLayer = &main;
    // The main layer's scroll speed is added to objects with the SCROLL bit: 100 + 1.5 and 100 -
    // 2. A time stop halts this unless the layer is set to ignore it.
    struct {
        uint32_t Attrib;
        bool TimeStop, Ignore;
        float X, Y;
    } cases[] = {
        {Bit(ZR_OBJECT::ATTR_SCROLL), false, false, 101.5f, 98.0f},
        {Bit(ZR_OBJECT::ATTR_SCROLL), true, false, 100.0f, 100.0f},
        {Bit(ZR_OBJECT::ATTR_SCROLL), true, true, 101.5f, 98.0f},
        {0, false, false, 100.0f, 100.0f},
    };
    for (auto& c : cases) {
        Game->TimeStop = c.TimeStop;
        main.IgnoreTimeStop = c.Ignore;
        ZR_OBJECT* o = Place(NewDef(), 100, 100, c.Attrib);
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->World.X, c.X) << c.TimeStop << c.Ignore;
        EXPECT_EQ(o->World.Y, c.Y) << c.TimeStop << c.Ignore;
    }
    // The scroll and the layer are locals of this test, while the game lives on until TearDown, so
    // the pointers to them are taken back.
    main.pScroll = nullptr;
    Game->pMainLayer = nullptr;
}

// The plain direction of motion, worked out every time.
// A NaN truncates to INT_MIN, as on x86, and the difference wraps in 32 bits.
int32_t PlainDirection(float vx, float vy)
{
    // The factor turns radians into angle units, about 32768 for half a turn. For (1, 0) atan2f
    // gives -pi, the product is about 32768 and the result 16384 - 32768 = -16384, to the right.
    // With vy = -0 the sign flips and the result is 49152, the same heading one whole turn on.
    float turn = atan2f(-vy, -vx) * -10430.387f;
    // Converting a NaN to an integer is undefined in C++, so it is handled apart.
    int64_t t = std::isnan(turn) ? INT32_MIN : int64_t(std::trunc(turn));
    // Subtracts in 64 bits and then cuts to 32. For a NaN, 16384 + 2147483648 = 2147500032 does
    // not fit a signed 32-bit value and becomes -2147467264.
    return static_cast<int32_t>(static_cast<uint32_t>(16384 - t));
}

TEST_F(ObjectUpdateTest, AnUnchangedVelocityGivesTheDirectionAtan2fWouldGive)
{
    // Velocities that repeat, signed zeros (atan2 tells them apart), a NaN, tiny and huge ones;
    // between updates the velocity is kept, changed in place or through SetVelocity, and the
    // direction is overwritten as the steppers do.
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 3.0f, -2.25f, 1e-30f, -1e-38f, 1e30f, NAN, 0.70710678f};
    // A fixed seed, so that a failing run and step can be repeated.
    std::mt19937 rng(17);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int run = 0; run < 40; run++) {
        // A velocity such as 1e30 throws the object off screen. Without this bit the update would
        // delete it and return false.
        ZR_OBJECT* o = Place(NewDef(), 100, 100, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        for (int step = 0; step < 200; step++) {
            switch (pick(0, 4)) {
            case 0: break;
            case 1: o->Local.VX = pool[pick(0, 11)]; break;
            case 2: o->Local.VY = pool[pick(0, 11)]; break;
            case 3: {
                float vx = pool[pick(0, 11)], vy = pool[pick(0, 11)];
                o->SetVelocity(vx, vy);
                // SetVelocity works the direction out even for (0, 0), where atan2f still gives a
                // definite angle. The update keeps the old direction in that case.
                ASSERT_EQ(o->Direction, PlainDirection(vx, vy)) << vx << " " << vy;
                break;
            }
            // Overwrites the direction while the velocity stays as it is. If the object is moving,
            // the next update has to bring back the direction of the velocity, though the velocity
            // has not changed.
            default: o->Direction = pick(-70000, 70000); break;
            }
            int32_t before = o->Direction;
            float vx = o->Local.VX, vy = o->Local.VY;
            o->Local.X = o->Local.Y = 100.0f;  // stays on screen whatever it moved
            ASSERT_TRUE(o->Update());
            // Both signed zeros compare equal to 0, so (-0, 0) counts as standing still. A NaN
            // compares unequal and goes through the calculation.
            int32_t want = vx != 0.0f || vy != 0.0f ? PlainDirection(vx, vy) : before;
            ASSERT_EQ(o->Direction, want) << vx << " " << vy << " run " << run << " step " << step;
        }
    }
}

TEST_F(ObjectUpdateTest, JointChildrenSitOnTheirJointTintedByTheParent)
{
    ZR_OBJECT* parent = Place(NewDef(), 100, 50);
    parent->pChain = new ZR_JOINTCHAIN;
    for (int i = 0; i < 2; i++) {
        auto* joint = new ZR_OBJECT_JOINT;
        // Joint 0 lies at (10, -5) and joint 1 at (20, -10). These are places in the field, not
        // offsets from the parent at (100, 50).
        joint->X = 10.0f * (i + 1), joint->Y = -5.0f * (i + 1);
        parent->pChain->Joints.Add(joint);
    }
    // Set on Local and combined into World by the parent's own update below, which therefore has
    // to run before the children's.
    for (int i = 0; i < 4; i++) parent->Local.MulColor0[i] = 0.5f, parent->Local.AddColor1[i] = 0.25f;
    ASSERT_TRUE(parent->Update());
    struct {
        int32_t Index;
        bool OnJoint;
        float X, Y;
    } cases[] = {{1, true, 20, -10}, {0, true, 10, -5}, {2, false, 7, 8}, {-1, false, 7, 8}};
    for (auto& c : cases) {
        ZR_OBJECT* child = Place(NewDef(), 7, 8);
        child->Link = ZR_OBJECT::LINK_JOINT;
        Game->SetParent(child, parent->Serial());
        child->JointIndex = c.Index;
        child->Local.Angle = 99;
        for (int i = 0; i < 4; i++) child->Local.MulColor1[i] = 0.5f, child->Local.AddColor0[i] = 0.125f;
        ASSERT_TRUE(child->Update());
        // On a joint the child's Local position is not used. With an index outside the chain, 2 or
        // -1, it falls back to its own (7, 8).
        EXPECT_EQ(child->World.X, c.X) << c.Index;
        EXPECT_EQ(child->World.Y, c.Y) << c.Index;
        EXPECT_EQ(child->World.Angle, 99);
        // On a joint the parent's multiply colour of 0.5 is multiplied by the child's 0.5 to give
        // 0.25, and the add colours make 0.125 + 0.25 = 0.375. Without a joint the child's colours
        // stand alone.
        EXPECT_EQ(child->World.MulColor0[2], c.OnJoint ? 0.25f : 0.5f) << c.Index;
        EXPECT_EQ(child->World.AddColor0[2], c.OnJoint ? 0.375f : 0.125f) << c.Index;
        // The shadow anchor keeps to the child's Local x even when the child itself is drawn at a
        // joint.
        EXPECT_EQ(child->ShadowX, 7.0f);
    }
}

TEST_F(ObjectUpdateTest, ActiveMeshEffectsDrawThroughTheirGrids)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 16, 16, 8, 8);
    for (bool active : {true, false}) {
        ZR_OBJECT* o = Place(NewDef(sprite), 100, 100, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
        o->PatternSel = 1;
        auto* effect = new ZR_OBJECT_EFF;
        effect->Active = active;
        // One cell each way needs two grid points each way, hence four vertices, stored row by
        // row.
        effect->DivX = effect->DivY = 1;
        effect->GridW = effect->GridH = 2;
        effect->pGrid = new ZR_VERTEX[4];
        for (int v = 0; v < 4; v++) effect->pGrid[v] = ZR_VERTEX{1000.0f + v, 2000.0f, 0.5f, 0.5f, 0, 0, 0, 0};
        o->MeshEffects.Add(effect);
        // The update sets the MESH bit when an effect is active. Drawing is then expected to go
        // through the grid and not the plain quad.
        ASSERT_TRUE(o->Update());
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_MESH), active);
        Device.Draws.clear();
        o->Draw();
        ASSERT_EQ(Device.Draws.size(), 1u);
        // The grid row as a strip: top-left, bottom-left, top-right, bottom-right.
        if (active)
            EXPECT_EQ((std::vector<float>{Device.Draws[0][0].X, Device.Draws[0][1].X, Device.Draws[0][2].X, Device.Draws[0][3].X}),
                      (std::vector<float>{1000, 1002, 1001, 1003}));
        else
            EXPECT_EQ(Device.Draws[0][0].X, 100.0f - 8.0f - 0.5f);
    }
}

// ---- drawing ----

TEST_F(ObjectUpdateTest, DrawTreeDrawsChildrenByZAroundTheParentAtItsDepth)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 8, 8, 4, 4);
    ZD_OBJECT* def = NewDef(sprite);
    // Makes an object that can be recognised in the recorded vertices by its colour. The depth of
    // 9999 must not appear in any of them, as the root's depth replaces it.
    auto make = [&](float tint, int32_t z) {
        ZR_OBJECT* o = Place(def, 50, 50);
        o->PatternSel = 1;
        o->Z = z;
        o->Depth = 9999.0f;
        for (int i = 0; i < 4; i++) o->World.MulColor0[i] = 1.0f;
        o->World.MulColor0[0] = tint;  // the blue byte names the object
        return o;
    };
    ZR_OBJECT* parent = make(0.0f, 0);
    parent->Depth = 500.0f;
    // The half keeps the value clear of rounding: (k + 0.5) / 255 scaled by 255 and truncated
    // gives k again.
    auto tint = [](int k) { return (k + 0.5f) / 255.0f; };
    ZR_OBJECT* kids[] = {make(1.0f, 2), make(tint(2), -1), make(tint(3), 1), make(tint(4), -3),
                         make(tint(5), 1), make(tint(6), 0)};
    for (ZR_OBJECT* k : kids) parent->DrawChildren.Insert(k, k->Z);
    ZR_OBJECT* grandchild = make(tint(7), -1);
    kids[1]->DrawChildren.Insert(grandchild, grandchild->Z);
    ZR_OBJECT* hidden = make(tint(8), 1);
    // A suspended child takes its branch with it: neither colour 8 nor its child's 9 is in the
    // expected order.
    AddAttribs(*hidden, Bit(ZR_OBJECT::ATTR_SUSPENDED));
    parent->DrawChildren.Insert(hidden, hidden->Z);
    hidden->DrawChildren.Insert(make(tint(9), 1), 1);

    parent->DrawTree();
    std::vector<uint32_t> order;
    for (auto& d : Device.Draws) {
        ASSERT_EQ(d.size(), 4u);
        order.push_back(d[0].Diffuse & 0xFF);
        // The root's depth of 500 is mapped to the device's range as 1 - depth / 65535, so larger
        // depths come out as smaller z.
        EXPECT_EQ(d[0].Z, 1.0f - 500.0f * (1.0f / 65535.0f));
    }
    // Z -3, -1 (its own child under it), the Z 0 child, the parent, Z 0 again, 1, 1 in insertion order, 2.
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 7, 2, 6, 0, 6, 3, 5, 255}));
    // The depth is written into each object on the way down, not merely used for the draw.
    EXPECT_EQ(grandchild->Depth, 500.0f);

    Device.Draws.clear();
    AddAttribs(*parent, Bit(ZR_OBJECT::ATTR_SUSPENDED));
    parent->DrawTree();
    EXPECT_TRUE(Device.Draws.empty());
    for (ZR_OBJECT* o : Game->LiveObjects()) o->DrawChildren.Clear();
}

// The drawing walks written as their plain nesting: children of Z 0 and below under the object,
// the object, then children of Z 0 and above; DrawTree passes its depth and its shadow's depth
// down and stops at a suspended object. What each would draw: (object, depth, a shadow) in order,
// a shadowed object's shadow first.
struct DRAWN {
    // The object's index in DRAWMODEL::Objects, which is also what its x coordinate encodes.
    int Id;
    float Depth;
    bool Shadow;
    bool operator==(const DRAWN&) const = default;
};
std::ostream& operator<<(std::ostream& out, const DRAWN& d)
{
    return out << "(" << d.Id << ", " << d.Depth << (d.Shadow ? ", shadow)" : ")");
}
struct DRAWMODEL {
    std::vector<ZR_OBJECT*> Objects;
    std::vector<DRAWN> Seen;
    int IdOf(const ZR_OBJECT* o) const { return static_cast<int>(std::find(Objects.begin(), Objects.end(), o) - Objects.begin()); }
    // Works out by recursion what a walk should draw and appends it to Seen. With tree set it
    // follows DrawTree; otherwise it follows the hit area walk, which ignores suspended and hidden
    // bits and draws no shadows.
    void Tree(ZR_OBJECT* o, float depth, float shadowDepth, bool tree)
    {
        if (tree && o->HasAttrib(ZR_OBJECT::ATTR_SUSPENDED)) return;
        for (int pass = 0; pass < 2; pass++) {
            for (auto* node = o->DrawChildren.First(); node != o->DrawChildren.End(); node = node->pNext) {
                ZR_OBJECT* child = node->Value;
                // Pass 0 takes Z of 0 and below, pass 1 Z of 0 and above, so a child of Z 0 passes
                // both and is drawn on either side of its parent. Empty entries are skipped.
                if (!child || (pass == 0 ? child->Z > 0 : child->Z < 0)) continue;
                Tree(child, depth, shadowDepth, tree);
            }
            // A hidden object leaves out itself alone; its children are visited in both passes.
            if (pass != 0 || (tree && o->HasAttrib(ZR_OBJECT::ATTR_HIDDEN))) continue;
            if (tree && o->HasAttrib(ZR_OBJECT::ATTR_SHADOW)) Seen.push_back({IdOf(o), shadowDepth, true});
            Seen.push_back({IdOf(o), depth, false});
        }
    }
};

TEST_F(ObjectUpdateTest, DrawingWalksDrawRandomFamiliesInTheOrderOfTheirNesting)
{
    // Forests of any shape: children under and over, of Z 0, suspended, hidden or shadowed ones,
    // children in two lists, empty entries; each object drawn where its number says, its shadow
    // (black, of the stage's alpha, over the same spot) at the shadow depth its root was given.
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 8, 8, 4, 4);
    ZD_OBJECT* def = NewDef(sprite);
    Stage.Shadowed = true;
    Stage.ShadowAlpha = 0x40;
    Stage.ShadowScale = 100;
    Stage.ShadowPosX = Stage.ShadowPosY = 0;
    std::mt19937 random(20261219);
    size_t drawn = 0, shadows = 0;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Game.Start({.pStage = &Stage, .KeepSystem = true});
        DRAWMODEL model;
        int n = 1 + static_cast<int>(random() % 50);
        std::vector<int> parent(n, -1);
        for (int id = 0; id < n; id++) {
            // Objects stand 10 pixels apart along x, so that the number of an object can be worked
            // out from where it was drawn.
            ZR_OBJECT* o = Place(def, 10.0f * static_cast<float>(id), 0.0f);
            o->PatternSel = 1;
            o->Z = static_cast<int32_t>(random() % 5) - 2;
            o->Depth = static_cast<float>(random() % 1000);
            o->ShadowDepth = static_cast<float>(1000 + random() % 1000);
            // Puts the shadow over the same spot as the object, so that its vertices lead to the
            // same number.
            o->ShadowX = 10.0f * static_cast<float>(id);
            if (random() % 10 == 0) AddAttribs(*o, Bit(ZR_OBJECT::ATTR_SUSPENDED));
            if (random() % 10 == 0) AddAttribs(*o, Bit(ZR_OBJECT::ATTR_HIDDEN));
            if (random() % 3 == 0) AddAttribs(*o, Bit(ZR_OBJECT::ATTR_SHADOW));
            o->AttackArea.BuildSquare(2, 10.0f * static_cast<float>(id), 0.0f, 65536, 0);
            model.Objects.push_back(o);
            if (id > 0 && random() % 4 != 0) {
                // A parent always has a lower number than its child, and so do the extra lists
                // below. The families therefore hold no cycles, and each walk comes to an end.
                parent[id] = static_cast<int>(random() % id);
                model.Objects[parent[id]]->DrawChildren.Insert(o, o->Z);
                // Puts some objects in a further list, perhaps the same one again. They are
                // expected once more for each entry.
                if (random() % 12 == 0) model.Objects[random() % id]->DrawChildren.Insert(o, o->Z);
            }
            if (id > 0 && random() % 12 == 0) model.Objects[random() % id]->DrawChildren.Insert(nullptr, 0);
        }
        for (bool tree : {true, false}) {
            model.Seen.clear();
            for (int id = 0; id < n; id++)
                if (parent[id] < 0) model.Tree(model.Objects[id], model.Objects[id]->Depth, model.Objects[id]->ShadowDepth, tree);
            Device.Draws.clear();
            for (int id = 0; id < n; id++)
                if (parent[id] < 0) tree ? model.Objects[id]->DrawTree() : model.Objects[id]->DrawHitAreas();
            std::vector<DRAWN> seen;
            for (auto& d : Device.Draws) {
                ASSERT_FALSE(d.empty());
                // Undoes the placing of the first vertex: half a pixel plus 4 for the sprite's
                // centre or 2 for the hit square. Object 3 has its sprite's corner at 30 - 4.5 =
                // 25.5, and (25.5 + 0.5 + 4) / 10 = 3.
                int id = static_cast<int>(std::lround((d[0].X + 0.5f + (tree ? 4.0f : 2.0f)) / 10.0f));
                // A shadow is told from a body by its colour, black with the stage's alpha of
                // 0x40.
                seen.push_back({id, tree ? d[0].Z : 0.0f, tree && d[0].Diffuse == 0x40000000u});
            }
            std::vector<DRAWN> expected = model.Seen;
            // Brings the model's depths to the device's scale. Hit areas are compared without a
            // depth, so both sides are set to 0.
            for (DRAWN& e : expected) e.Depth = tree ? 1.0f - e.Depth * (1.0f / 65535.0f) : 0.0f;
            ASSERT_EQ(seen, expected) << (tree ? "DrawTree" : "DrawHitAreas");
            drawn += seen.size();
            for (const DRAWN& e : seen) shadows += e.Shadow;
        }
        for (ZR_OBJECT* o : model.Objects) o->DrawChildren.Clear();
    }
    // Keeps the test from passing on families that are mostly suspended or hidden and draw
    // nothing.
    EXPECT_GT(drawn, 2000u) << "the families drew next to nothing";
    EXPECT_GT(shadows, 300u) << "the families drew next to no shadows";
    Stage.Shadowed = false;
}

TEST_F(ObjectUpdateTest, DrawingAFamilyOfAnyDepthTakesNoDeeperStack)
{
    // A chain of generations far deeper than a stack of nested calls could hold, under and over.
    constexpr int DEPTH = 300000;
    // Allocated as one array outside the game. The objects have no definition and so draw nothing
    // themselves; only depth and hit areas show how far a walk has come.
    std::unique_ptr<ZR_OBJECT[]> chain(new ZR_OBJECT[DEPTH]);
    chain[0].Depth = 77.0f;
    for (int i = 1; i < DEPTH; i++) {
        // Alternates the sides, so that both passes of a walk have to go down through the
        // generations.
        chain[i].Z = i % 2 ? 1 : -1;
        chain[i - 1].DrawChildren.Insert(&chain[i], chain[i].Z);
    }
    // The last object has the one hit area, so a single draw below proves that the walk reached
    // the bottom of the chain.
    chain[DEPTH - 1].AttackArea.BuildSquare(2, 30, 40, 65536, 0);
    chain[0].DrawTree();
    EXPECT_EQ(chain[DEPTH - 1].Depth, 77.0f);
    Device.Draws.clear();
    chain[0].DrawHitAreas();
    ASSERT_EQ(Device.Draws.size(), 1u);
    EXPECT_EQ(Device.Draws[0][0].X, 28 - 0.5f);
    for (int i = 0; i < DEPTH; i++) chain[i].DrawChildren.Clear();
}

TEST_F(ObjectUpdateTest, ShadowIsDrawnFirstWithTheDepthTestGreaterForItselfOnly)
{
    Game->pStage = &Stage;
    Stage.Shadowed = true;
    Stage.ShadowAlpha = 128;
    Stage.ShadowScale = 50;
    Stage.ShadowPosX = 40;
    Stage.ShadowPosY = 30;
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 16, 16, 8, 8);
    ZR_OBJECT* o = Place(NewDef(sprite), 100, 100, Bit(ZR_OBJECT::ATTR_SHADOW) | Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN));
    o->PatternSel = 1;
    ASSERT_TRUE(o->Update());
    // The update already adds the stage's offset once: 100 + 40.
    EXPECT_EQ(o->ShadowX, 140.0f);
    o->Depth = 100.0f;
    o->ShadowDepth = 300.0f;
    Game->ViewX = 10.75f;

    Device.Calls.clear();
    o->Draw();
    using CALL = RECORDING_DEVICE::CALL;
    // The shadow's comparison is in force for its own draw alone. The usual one is set back before
    // the body is drawn, or the body would be tested with the shadow's rule.
    EXPECT_EQ(DepthAndDraws(), (std::vector<CALL>{{"RS", GFX_RS_ZFUNC, GFX_CMP_GREATER},
                                                  {"Draw", GFX_TRIANGLESTRIP, 2, 32},
                                                  {"RS", GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL},
                                                  {"Draw", GFX_TRIANGLESTRIP, 2, 32}}));
    ASSERT_EQ(Device.Draws.size(), 2u);
    // The anchor holds the offset once already: the shadow lies twice the offset away, at half size,
    // black with the stage's alpha, less the truncated view offset.
    const auto& shadow = Device.Draws[0];
    // The drawing adds the offset a second time, 140 + 40 = 180. The view offset of 10.75 is cut
    // to 10, and half the scale leaves 4 of the 8 pixels on each side.
    EXPECT_EQ(shadow[0].X, 180.0f - 10.0f - 4.0f - 0.5f);
    EXPECT_EQ(shadow[0].Y, 160.0f - 4.0f - 0.5f);
    EXPECT_EQ(shadow[3].X, 180.0f - 10.0f + 4.0f - 0.5f);
    EXPECT_EQ(shadow[0].Diffuse, 0x80000000u);
    EXPECT_EQ(shadow[0].Specular, 0u);
    EXPECT_EQ(shadow[0].Z, 1.0f - 300.0f * (1.0f / 65535.0f));
    const auto& body = Device.Draws[1];
    EXPECT_EQ(body[0].X, 100.0f - 10.0f - 8.0f - 0.5f);
    EXPECT_EQ(body[0].Diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(body[0].Z, 1.0f - 100.0f * (1.0f / 65535.0f));

    // Without shadow drawing in the stage, or without the object's bit, no depth state is touched.
    for (int without = 0; without < 2; without++) {
        // The first pass turns shadows off in the stage and keeps the object's bit; the second
        // does the reverse. Both conditions have to hold for a shadow.
        Stage.Shadowed = without != 0;
        o->SetAttrib(ZR_OBJECT::ATTR_SHADOW, without == 0);
        Device.Calls.clear();
        o->Draw();
        EXPECT_EQ(DepthAndDraws(), (std::vector<CALL>{{"Draw", GFX_TRIANGLESTRIP, 2, 32}}));
    }
}

TEST_F(ObjectUpdateTest, HitAreaDisplayWalksChildrenByZAndTakesTheView)
{
    Game->ViewX = 10.0f, Game->ViewY = 4.0f;
    // Suspended and hidden, yet it and its children are expected below: the hit area display pays
    // no heed to either bit.
    ZR_OBJECT* parent = Place(NewDef(), 0, 0, Bit(ZR_OBJECT::ATTR_SUSPENDED) | Bit(ZR_OBJECT::ATTR_HIDDEN));
    parent->AttackArea.BuildSquare(2, 100, 100, 65536, 0);
    parent->DefenceArea.BuildSquare(3, 100, 100, 65536, 0);
    ZR_OBJECT* under = Place(NewDef(), 0, 0);
    under->Z = -1;
    under->AttackArea.BuildSquare(2, 50, 60, 65536, 0);
    ZR_OBJECT* over = Place(NewDef(), 0, 0);
    over->Z = 1;
    over->DefenceArea.BuildSquare(1, 200, 70, 65536, 0);
    // Put in before the child that lies under, so the expected order can come only from Z and not
    // from the order of insertion.
    parent->DrawChildren.Insert(over, over->Z);
    parent->DrawChildren.Insert(under, under->Z);
    parent->DrawHitAreas();
    struct SEEN {
        float X, Y;
        uint32_t Rect, Box;
        bool operator==(const SEEN&) const = default;
    };
    std::vector<SEEN> seen;
    for (auto& d : Device.Draws) {
        // Eight vertices for the rectangle and eight for the box around it, two to a line. Vertex
        // 0 therefore shows the rectangle's colour and vertex 8 the box's.
        ASSERT_EQ(d.size(), 16u);  // one rectangle and the box, four lines each
        seen.push_back({d[0].X, d[0].Y, d[0].Diffuse, d[8].Diffuse});
    }
    // The first entry is the child under: 50 - 2 = 48, less the view's 10 and half a pixel. The
    // parent follows with its attack area before its defence area, and then the child over. The
    // two kinds differ in both colours.
    EXPECT_EQ(seen, (std::vector<SEEN>{{48 - 10 - 0.5f, 58 - 4 - 0.5f, 0xFFFF0000u, 0xFF800060u},
                                       {98 - 10 - 0.5f, 98 - 4 - 0.5f, 0xFFFF0000u, 0xFF800060u},
                                       {97 - 10 - 0.5f, 97 - 4 - 0.5f, 0xFF00FFFFu, 0xFF0030A0u},
                                       {199 - 10 - 0.5f, 69 - 4 - 0.5f, 0xFF00FFFFu, 0xFF0030A0u}}));
    parent->DrawChildren.Clear();
}

TEST_F(ObjectUpdateTest, MarkersNameWhatIsMissing)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 8, 8, 4, 4);
    AddAnim(sprite, 0, {});
    // The marker's colour tells the cause: red for a missing sprite, green for a sprite index out
    // of range, blue for a missing animation. Pattern 0 is a valid choice that draws nothing, and
    // a hidden object shows no marker either.
    struct {
        const char* Name;
        bool Sprite, Resolved;
        int32_t Index, Sel;
        bool Hidden;
        int Draws;
        uint32_t Colour;
    } cases[] = {
        {"no sprite list", false, true, 0, 1, false, 1, 0xFFFF0000u},
        {"unresolved sprite", true, false, 0, 1, false, 1, 0xFFFF0000u},
        {"index past the list", true, true, 1, 1, false, 1, 0xFF00FF00u},
        {"negative index", true, true, -1, 1, false, 1, 0xFF00FF00u},
        {"animation without frames", true, true, 0, -1, false, 1, 0xFF0000FFu},
        {"animation past the list", true, true, 0, -2, false, 1, 0xFF0000FFu},
        {"pattern 0 draws nothing", true, true, 0, 0, false, 0, 0},
        {"a pattern", true, true, 0, 1, false, 1, 0xFFFFFFFFu},
        {"not drawn", false, true, 0, 1, true, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ZD_OBJECT* def = NewDef();
        if (c.Sprite) def->SprGuids.Add(ZD_GUID{1, c.Resolved ? sprite : nullptr});
        ZR_OBJECT* o = Place(def, 100, 100, Bit(ZR_OBJECT::ATTR_STAYOFFSCREEN) | (c.Hidden ? Bit(ZR_OBJECT::ATTR_HIDDEN) : 0));
        o->SpriteIndex = c.Index;
        o->PatternSel = c.Sel;
        ASSERT_TRUE(o->Update());
        Device.Draws.clear();
        o->Draw();
        ASSERT_EQ(static_cast<int>(Device.Draws.size()), c.Draws);
        if (c.Draws) {
            EXPECT_EQ(Device.Draws[0][0].Diffuse, c.Colour);
        }
    }
    // With no definition at all there is nothing to name as missing, so not even a marker is
    // drawn.
    ZR_OBJECT* bare = Place(nullptr, 100, 100);
    Device.Draws.clear();
    bare->Draw();
    EXPECT_TRUE(Device.Draws.empty());
}

// A joint chain hangs its joints from the owner's drawing: with attribute 4 the chain's joint is
// drawn after the object; without it only the object is.
TEST_F(ObjectUpdateTest, TheJointChainIsDrawnWithTheObject)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 16, 16, 8, 8);
    for (bool joint : {true, false}) {
        SCOPED_TRACE(joint ? "attribute 4" : "no attribute 4");
        ZR_OBJECT* o = Place(NewDef(sprite), 100, 100, joint ? Bit(ZR_OBJECT::ATTR_JOINT) : 0u);
        o->PatternSel = 1;
        o->pChain = new ZR_JOINTCHAIN;
        o->pChain->Control = ZR_JOINTCHAIN::CONTROL_TRACE;
        auto* j = new ZR_OBJECT_JOINT;
        // The joint is drawn from its own DrawX and DrawY with a pattern of the owner's sprite, so
        // its left edge lies at 300 - 8 - 0.5.
        j->DrawX = 300.0f, j->DrawY = 200.0f, j->PtnNo = 1;
        o->pChain->Joints.Add(j);
        Device.Draws.clear();
        o->Draw();
        ASSERT_EQ(Device.Draws.size(), joint ? 2u : 1u);
        EXPECT_EQ(Device.Draws[0][0].X, 100.0f - 8.0f - 0.5f);
        if (joint) {
            EXPECT_EQ(Device.Draws[1][0].X, 300.0f - 8.0f - 0.5f);
        }
    }
}

// The view offset (10.75, -20.5) moves the sprite by its truncation and the text by itself, unless
// the object is screen-fixed (attribute 5); the text's centring flag is the definition's.
TEST_F(ObjectUpdateTest, ScreenFixedObjectsAndTextsTakeTheViewAsTheyShould)
{
    ZD_SPRITE* sprite = NewSprite();
    AddPattern(sprite, 16, 16, 8, 8);
    ZD_SPRITE* glyphs = NewSprite();
    for (int i = 0; i < 96; i++) AddPattern(glyphs, 8, 8, 0, 0);
    ZD_FONT font;
    font.SpriteGuid.pResource = glyphs;
    font.StartPtn = 1;
    Game->pFont = &font;
    Game->ViewX = 10.75f;
    Game->ViewY = -20.5f;
    // The sprite truncates position and view separately: 100.5 becomes 100, 10.75 becomes 10, and
    // the result is 90. Truncating the difference of 89.75 would give 89. The text keeps its
    // fractions, 100.5 - 10.75 = 89.75.
    struct {
        bool Fixed, Centre;
        float SpriteX, SpriteY;  // where the sprite's top-left corner lies
        float TextX, TextY;      // the text record's position
    } cases[] = {
        {false, false, 100 - 10 - 8 - 0.5f, 200 + 20 - 8 - 0.5f, 100.5f - 10.75f, 200.25f + 20.5f},
        {true, false, 100 - 8 - 0.5f, 200 - 8 - 0.5f, 100.5f, 200.25f},
        {false, true, 100 - 10 - 8 - 0.5f, 200 + 20 - 8 - 0.5f, 100.5f - 10.75f, 200.25f + 20.5f},
        {true, true, 100 - 8 - 0.5f, 200 - 8 - 0.5f, 100.5f, 200.25f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Fixed ? "fixed" : "in the field") << (c.Centre ? ", centred" : ""));
        ZD_OBJECT* def = NewDef(sprite);
        def->StrEnabled = true;
        def->StrCenter = c.Centre;
        def->Text = "AB";
        ZR_OBJECT* o = Place(def, 100.5f, 200.25f, c.Fixed ? Bit(ZR_OBJECT::ATTR_TOPMOST) : 0u);
        o->PatternSel = 1;
        o->Depth = 40.0f;
        // The text as the drawing routine places a record at the expected position.
        ZR_TEXT_DRAW expected;
        expected.pFont = &font;
        expected.X = c.TextX;
        expected.Y = c.TextY;
        expected.Priority = 40.0f;
        expected.Centre = c.Centre;
        expected.Diffuse = PackColor(o->World.MulColor0);
        expected.Specular = PackColor(o->World.AddColor0);
        Device.Draws.clear();
        DrawTextString(expected, "AB");
        ASSERT_EQ(Device.Draws.size(), 1u);
        // Copied, because the recorded draws are cleared before the object is drawn.
        std::vector<ZD_GFXVERTEX> text = Device.Draws[0];

        Device.Draws.clear();
        o->Draw();
        // The sprite comes first and the text over it as a second draw.
        ASSERT_EQ(Device.Draws.size(), 2u);
        EXPECT_EQ(Device.Draws[0][0].X, c.SpriteX);
        EXPECT_EQ(Device.Draws[0][0].Y, c.SpriteY);
        ASSERT_EQ(Device.Draws[1].size(), text.size());
        for (size_t v = 0; v < text.size(); v++) {
            EXPECT_EQ(Device.Draws[1][v].X, text[v].X) << "vertex " << v;
            EXPECT_EQ(Device.Draws[1][v].Y, text[v].Y) << "vertex " << v;
        }
    }
    // The font is a local of the test, so the game must not keep its address.
    Game->pFont = nullptr;
}

TEST_F(ObjectUpdateTest, ObjectTextDrawsEveryByteButADoubledPercentSign)
{
    ZD_SPRITE* glyphs = NewSprite();
    for (int i = 0; i < 96; i++) AddPattern(glyphs, 8, 8, 0, 0)->TexU = i / 128.0f;  // U names the glyph
    ZD_FONT font;
    font.SpriteGuid.pResource = glyphs;
    font.StartPtn = 1;  // byte b is pattern b - 32
    Game->pFont = &font;
    // A doubled percent sign becomes one, taken in pairs from the left: "%%%" is a pair and a
    // single one and gives "%%". Sequences such as %d or %n are plain bytes and are drawn as they
    // stand.
    struct {
        const char* Text;
        const char* Drawn;
    } cases[] = {
        {"100%%", "100%"}, {"%d%s", "%d%s"}, {"%%%", "%%"}, {"%%%%", "%%"}, {"a%n%%x%", "a%n%x%"}, {"", ""},
    };
    for (auto& c : cases) {
        ZD_OBJECT* def = NewDef();
        def->StrEnabled = true;
        def->Text = c.Text;
        ZR_OBJECT* o = Place(def, 100, 100);
        Device.Draws.clear();
        o->Draw();
        std::string drawn;
        // A glyph takes six vertices, and its u names it: "A" is byte 65, index 33, u = 33 / 128,
        // which leads back to 33 + 32 = 65.
        for (auto& d : Device.Draws)
            for (size_t v = 0; v < d.size(); v += 6) drawn.push_back(static_cast<char>(32 + std::lround(d[v].U * 128.0f)));
        // The marker of the missing sprite list comes first and has u = 0, a space.
        ASSERT_FALSE(drawn.empty());
        // Leaves out the marker's character. For the empty text nothing remains after it.
        EXPECT_EQ(drawn.substr(1), c.Drawn) << c.Text;
    }
    Game->pFont = nullptr;
}

}  // namespace
