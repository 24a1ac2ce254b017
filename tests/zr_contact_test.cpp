#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "object_attribs.h"
#include "test_world.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_formations.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_hit.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"
#include "zr_scroll.h"
#include "zr_stage.h"

namespace {

constexpr uint32_t Bit(int n)
{
    return 1u << n;
}

enum { KIND_SHOT = 0, KIND_ENEMY = 11, KIND_COLLECTOR = 4, KIND_ITEM = 9 };
constexpr uint32_t HITTABLE = Bit(ZR_OBJECT::ATTR_ATTACK) | Bit(ZR_OBJECT::ATTR_DEFENCE);

// A game with objects made directly: definitions, one empty script that every scripted object
// runs (so its threads can be seen to start), areas built by hand.
class ContactTest : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<ZD_OBJECT>> Defs;
    std::vector<std::unique_ptr<ZD_SCROLL>> Maps;
    std::vector<std::unique_ptr<ZD_STAGE_PRIO>> Layers;
    ZD_SCRIPT Script;
    TEST_WORLD Game;
    std::vector<std::pair<int32_t, int32_t>> Hits;  // (attacker, target) serials, in order

    void SetUp() override
    {
        Game.Start();
        Game->Hooks().WatchHit = [this](ZR_OBJECT& a, ZR_OBJECT& t) { Hits.emplace_back(a.Serial(), t.Serial()); };
    }
    void TearDown() override { Game.reset(); }

    ZD_OBJECT* Def(int32_t kind, int32_t defence = 0, int32_t wallHit = 0)
    {
        Defs.push_back(std::make_unique<ZD_OBJECT>());
        ZD_OBJECT* d = Defs.back().get();
        d->Kind = kind;
        d->Param[ZD_OBJECT::PARAM_DEFENCE] = defence;
        d->WallHit = wallHit;
        return d;
    }
    // An object of the definition at (x, y) whose attack and defence areas are the square of
    // half size `half` there; its threads all idle.
    ZR_OBJECT* Object(ZD_OBJECT* def, float x, float y, float half = 8.0f, bool scripted = true)
    {
        ZR_OBJECT* o = Game->CreateObject(def, scripted ? &Script : nullptr);
        SetAttribs(*o, HITTABLE);
        o->World.X = o->Prev.X = x;
        o->World.Y = o->Prev.Y = y;
        Square(o->AttackArea, x, y, half);
        Square(o->DefenceArea, x, y, half);
        if (o->pScript)
            for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
        return o;
    }
    static void Square(ZR_HITAREA& area, float x, float y, float half)
    {
        ZD_ALIST<ZD_RECTF> list{0};
        list.Add(ZD_RECTF{-half, -half, 2 * half, 2 * half});
        area.BuildFromRects(list, x, y, 65536, 0);
    }
    static bool Thread(const ZR_OBJECT* o, int n) { return o->pScript && o->pScript->Threads[n].Active != 0; }
    ZR_PLAYER* Player(ZR_OBJECT* ship)
    {
        ZR_PLAYER* p = new ZR_PLAYER;
        p->pGame = Game.get();
        p->pShip = ship;
        Game->Players.Add(p);
        return p;
    }
    int32_t LiveCount() const { return Game->LiveObjects().Count; }
};

// ---- one contact ----

TEST_F(ContactTest, OneContactDamagesKillsOrSparesByTheTable)
{
    struct {
        const char* Name;
        int32_t Life, Attack, Defence;
        int32_t LifeAfter;
        bool Dies;
    } cases[] = {
        {"attack below defence does no damage", 5, 10, 15, 5, false},
        {"life 0 dies at its first hit without damage", 0, 10, 15, 0, true},
        {"exact kill", 5, 5, 0, 0, true},
        {"overkill stops at 0", 5, 12, 0, 0, true},
        {"defence takes its share", 20, 12, 2, 10, false},
        {"equal attack and defence", 7, 4, 4, 7, false},
        // Kept: an object below 0 takes no damage and never dies of a hit.
        {"life below 0 never dies", -1, 100, 0, -1, false},
        {"life far below 0 never dies", INT32_MIN, INT32_MAX, 0, INT32_MIN, false},
        // Attack minus defence in 64 bits: wrapping would have turned it into -1 and no damage.
        {"huge attack against negative defence", 1000, INT32_MAX, INT32_MIN, 0, true},
        {"negative attack heals nothing", 10, -50, 0, 10, false},
    };
    for (auto& c : cases) {
        SetUp();
        ZD_OBJECT* death = Def(1);
        ZR_OBJECT* a = Object(Def(KIND_SHOT), 0, 0);
        ZR_OBJECT* t = Object(Def(KIND_ENEMY, c.Defence), 0, 0);
        a->Attack = c.Attack;
        t->Life = c.Life;
        t->pDeathObject = death;
        t->Local.X = 1.0f, t->Local.Y = 2.0f;
        t->World.X = 33.0f, t->World.Y = 44.0f;
        int32_t before = LiveCount();

        Game->Contacts().ResolveHit(a, t);
        EXPECT_EQ(t->Life, c.LifeAfter) << c.Name;
        EXPECT_TRUE(Thread(a, 9)) << c.Name;
        EXPECT_EQ(Thread(t, 10), !c.Dies) << c.Name;
        EXPECT_EQ(Thread(t, 11), c.Dies) << c.Name;
        EXPECT_EQ(t->HasAttrib(ZR_OBJECT::ATTR_DEFENCE), !c.Dies) << c.Name;
        EXPECT_EQ(t->HasAttrib(ZR_OBJECT::ATTR_DYING), c.Dies) << c.Name;
        ASSERT_EQ(LiveCount(), before + (c.Dies ? 1 : 0)) << c.Name;
        if (c.Dies) {
            // The death object stands where the target was drawn, with no script of its own.
            ZR_OBJECT* d = Game->LiveObjects()[LiveCount() - 1];
            EXPECT_EQ(d->pDef, death) << c.Name;
            EXPECT_EQ(d->Local.X, 33.0f) << c.Name;
            EXPECT_EQ(d->Local.Y, 44.0f) << c.Name;
            EXPECT_EQ(d->World.X, 33.0f) << c.Name;
            EXPECT_EQ(d->World.Y, 44.0f) << c.Name;
            EXPECT_EQ(d->pScript, nullptr) << c.Name;
        }
        TearDown();
        Defs.clear();
    }
}

TEST_F(ContactTest, WithoutADeathObjectOrScriptsNothingIsMadeOrStarted)
{
    ZR_OBJECT* a = Object(Def(KIND_SHOT), 0, 0, 8.0f, false);
    ZR_OBJECT* t = Object(Def(KIND_ENEMY), 0, 0, 8.0f, false);
    a->Attack = 3;
    t->Life = 3;
    t->Score = 500;
    int32_t before = LiveCount();
    Game->Contacts().ResolveHit(a, t);
    EXPECT_EQ(t->Life, 0);
    EXPECT_TRUE(t->HasAttrib(ZR_OBJECT::ATTR_DYING));
    EXPECT_FALSE(t->HasAttrib(ZR_OBJECT::ATTR_DEFENCE));
    EXPECT_EQ(LiveCount(), before);
}

TEST_F(ContactTest, ItemsGoOnlyToAShipAndTakeNoDamage)
{
    struct {
        const char* Name;
        bool AttackerIsShip;
        bool PickedUp;
    } cases[] = {
        {"a player's ship picks it up", true, true},
        {"anything else leaves it alone", false, false},
    };
    for (auto& c : cases) {
        SetUp();
        ZR_OBJECT* a = Object(Def(KIND_COLLECTOR), 0, 0);
        ZR_OBJECT* item = Object(Def(KIND_ITEM, 0), 0, 0);
        item->pDeathObject = Def(1);
        item->Life = 0;  // would die of a hit if it were not an item
        a->Attack = 5;
        if (c.AttackerIsShip) Player(a);
        else Player(nullptr);
        int32_t before = LiveCount();

        Game->Contacts().ResolveHit(a, item);
        EXPECT_EQ(item->HasAttrib(ZR_OBJECT::ATTR_DEFENCE), !c.PickedUp) << c.Name;
        EXPECT_EQ(item->HasAttrib(ZR_OBJECT::ATTR_DYING), c.PickedUp) << c.Name;
        EXPECT_EQ(Thread(item, 11), c.PickedUp) << c.Name;
        EXPECT_FALSE(Thread(item, 10)) << c.Name;
        EXPECT_FALSE(Thread(a, 9)) << c.Name;  // no hit is reported for an item
        EXPECT_EQ(item->Life, 0) << c.Name;
        EXPECT_EQ(LiveCount(), before) << c.Name;  // no death object for an item
        TearDown();
        Defs.clear();
    }
}

// ---- the attack pass ----

TEST_F(ContactTest, AttackPassSkipsWhatCannotBeHit)
{
    struct {
        const char* Name;
        int32_t AttackerKind, TargetKind;
        uint32_t AttackerAttrib, TargetAttrib;
        float TargetX;
        bool Same;
        bool Hit;
    } cases[] = {
        {"a shot hits an enemy", KIND_SHOT, KIND_ENEMY, HITTABLE, HITTABLE, 0, false, true},
        {"no shared kind bit", KIND_SHOT, KIND_SHOT, HITTABLE, HITTABLE, 0, false, false},
        {"the enemy's attack reaches a shot", KIND_ENEMY, KIND_SHOT, HITTABLE, HITTABLE, 0, false, true},
        {"attacker without attribute 0", KIND_SHOT, KIND_ENEMY, Bit(1), HITTABLE, 0, false, false},
        {"target without attribute 1", KIND_SHOT, KIND_ENEMY, HITTABLE, Bit(0), 0, false, false},
        {"areas only touch", KIND_SHOT, KIND_ENEMY, HITTABLE, HITTABLE, 16, false, false},
        {"areas overlap by a little", KIND_SHOT, KIND_ENEMY, HITTABLE, HITTABLE, 15.5f, false, true},
        {"an object never hits itself", KIND_ENEMY, KIND_ENEMY, HITTABLE, HITTABLE, 0, true, false},
    };
    for (auto& c : cases) {
        SetUp();
        Hits.clear();
        ZR_OBJECT* a = Object(Def(c.AttackerKind), 0, 0);
        ZR_OBJECT* t = c.Same ? a : Object(Def(c.TargetKind), c.TargetX, 0);
        SetAttribs(*a, c.AttackerAttrib);
        if (!c.Same) SetAttribs(*t, c.TargetAttrib);
        t->Life = 10;
        Game->Contacts().AddAttacker(a);
        Game->Contacts().AddTarget(t);
        Game->Contacts().Collide();
        EXPECT_EQ(Hits.size(), c.Hit ? 1u : 0u) << c.Name;
        EXPECT_EQ(Thread(a, 9), c.Hit) << c.Name;
        TearDown();
        Defs.clear();
    }
}

TEST_F(ContactTest, TheFirstAttackerThatKillsTakesTheTargetFromTheSecond)
{
    ZD_OBJECT* death = Def(1);
    ZR_OBJECT* first = Object(Def(KIND_SHOT), 0, 0);
    ZR_OBJECT* second = Object(Def(KIND_SHOT), 2, 2);
    ZR_OBJECT* enemy = Object(Def(KIND_ENEMY), 4, 4);
    ZR_OBJECT* other = Object(Def(KIND_ENEMY), 6, 6);  // later in the list, still there for both
    first->Attack = second->Attack = 5;
    enemy->Life = 5;
    other->Life = 100;
    enemy->pDeathObject = other->pDeathObject = death;
    Game->Contacts().AddAttacker(first);
    Game->Contacts().AddAttacker(second);
    Game->Contacts().AddTarget(enemy);
    Game->Contacts().AddTarget(other);
    int32_t before = LiveCount();
    Game->Contacts().Collide();

    using HIT = std::pair<int32_t, int32_t>;
    EXPECT_EQ(Hits, (std::vector<HIT>{{first->Serial(), enemy->Serial()}, {first->Serial(), other->Serial()}, {second->Serial(), other->Serial()}}));
    EXPECT_EQ(enemy->Life, 0);
    EXPECT_EQ(other->Life, 90);
    EXPECT_EQ(LiveCount(), before + 1);
    EXPECT_TRUE(Thread(second, 9));  // it still hit the other enemy
}

// ---- the graze pass ----

// Three players' ships in a row, 100 pixels apart; each ship's graze square has half size 24 and
// its defence square half size 2. The attacker's area overlaps what the case asks for.
TEST_F(ContactTest, GrazePassMarksTheFirstTwoPlayersWhoseGrazeSquareIsTouched)
{
    enum WHERE { OVER_GRAZE, OVER_DEFENCE_ONLY, APART };
    struct {
        const char* Name;
        int32_t AttackerKind;
        uint32_t AttackerAttrib, ShipAttrib;
        int32_t Ship;       // the ship the attacker lies over
        WHERE Where;
        bool IsTheShip;     // the attacker is that ship itself
        int32_t Grazed[3];  // graze now of players 0, 1, 2 afterwards
    } cases[] = {
        {"an enemy over player 0's graze square", KIND_ENEMY, HITTABLE, HITTABLE, 0, OVER_GRAZE, false, {1, 0, 0}},
        {"player 1 grazes too", KIND_ENEMY, HITTABLE, HITTABLE, 1, OVER_GRAZE, false, {0, 1, 0}},
        {"a third player never grazes", KIND_ENEMY, HITTABLE, HITTABLE, 2, OVER_GRAZE, false, {0, 0, 0}},
        {"the graze square, not the defence area", KIND_ENEMY, HITTABLE, HITTABLE, 0, OVER_DEFENCE_ONLY, false, {0, 0, 0}},
        {"apart from every square", KIND_ENEMY, HITTABLE, HITTABLE, 0, APART, false, {0, 0, 0}},
        {"no kind bit of the ship in the hit mask", KIND_SHOT, HITTABLE, HITTABLE, 0, OVER_GRAZE, false, {0, 0, 0}},
        {"attacker without attribute 0", KIND_ENEMY, Bit(1), HITTABLE, 0, OVER_GRAZE, false, {0, 0, 0}},
        {"ship without attribute 1", KIND_ENEMY, HITTABLE, Bit(0), 0, OVER_GRAZE, false, {0, 0, 0}},
        {"a ship never grazes on its own attack", KIND_ENEMY, HITTABLE, HITTABLE, 0, OVER_GRAZE, true, {0, 0, 0}},
    };
    for (auto& c : cases) {
        SetUp();
        ZR_PLAYER* players[3];
        ZR_OBJECT* ships[3];
        for (int32_t p = 0; p < 3; p++) {
            // Ships of kind 0, which an enemy's hit mask names and a shot's does not.
            ships[p] = Object(Def(KIND_SHOT), 100.0f * static_cast<float>(p), 0, 2.0f);
            SetAttribs(*ships[p], p == c.Ship ? c.ShipAttrib : HITTABLE);
            Square(ships[p]->GrazeArea, 100.0f * static_cast<float>(p), 0, 24.0f);
            players[p] = Player(ships[p]);
        }
        float x = 100.0f * static_cast<float>(c.Ship);
        float offset = c.Where == OVER_GRAZE ? 20.0f : c.Where == OVER_DEFENCE_ONLY ? 0.0f : 60.0f;
        ZR_OBJECT* a = ships[c.Ship];
        if (c.IsTheShip) {
            // The ship's own attack area lies inside its graze square, and it is an enemy's kind.
            ZR_OBJECT* enemy = Object(Def(KIND_ENEMY), x, 0, 2.0f);
            a->HitMask = enemy->HitMask;
            Square(a->AttackArea, x, 0, 8.0f);
        } else {
            a = Object(Def(c.AttackerKind), x + offset, 0, 2.0f);
            SetAttribs(*a, c.AttackerAttrib);
            if (c.Where == OVER_DEFENCE_ONLY) {
                // The defence area only: a graze square pushed away from the ship.
                Square(ships[c.Ship]->GrazeArea, x + 60.0f, 0, 24.0f);
            }
        }
        Game->Contacts().AddAttacker(a);
        Game->Contacts().Collide();
        for (int32_t p = 0; p < 3; p++) EXPECT_EQ(players[p]->GrazeNow, c.Grazed[p]) << c.Name << ", player " << p;
        TearDown();
        Defs.clear();
    }
}

// Attackers times targets is the data's to make large: a frame makes at most ATTACK_TESTS_MAX
// attack tests, and an attacker whose targets would pass them tries none, nor does any later one.
// Every attacker here touches only the last target. Unbounded, a field of 32,768 shots over
// 32,768 enemies made a billion tests a frame.
TEST_F(ContactTest, AFrameMakesItsAttackTestsInOrderUpToTheCeiling)
{
    constexpr int64_t MAX = ZR_CONTACTS::ATTACK_TESTS_MAX;
    struct {
        const char* Name;
        int32_t Attackers, Targets;
        int32_t Hitting;  // the first attackers that hit
    } cases[] = {
        {"below the ceiling every attacker tries", 1000, 1000, 1000},
        {"past it the later attackers try nothing", 4300, 4000, static_cast<int32_t>(MAX / 4000)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Hits.clear();
        ZD_OBJECT* enemy = Def(KIND_ENEMY);
        ZD_OBJECT* shot = Def(KIND_SHOT);
        ZR_OBJECT* touched = nullptr;
        for (int32_t j = 0; j < c.Targets; j++) {
            const bool last = j == c.Targets - 1;
            ZR_OBJECT* t = Object(enemy, last ? 0.0f : 1000.0f + 20.0f * static_cast<float>(j), 500.0f * !last, 8.0f, false);
            t->Life = 1 << 30;
            Game->Contacts().AddTarget(t);
            if (last) touched = t;
        }
        std::vector<int32_t> attackers;
        for (int32_t i = 0; i < c.Attackers; i++) {
            ZR_OBJECT* a = Object(shot, 0.0f, 0.0f, 8.0f, false);
            a->Attack = 1;
            Game->Contacts().AddAttacker(a);
            attackers.push_back(a->Serial());
        }
        const int64_t before = Game->Contacts().AttackTests;
        Game->Contacts().Collide();
        EXPECT_EQ(Game->Contacts().AttackTests - before, int64_t(c.Hitting) * c.Targets);
        ASSERT_EQ(Hits.size(), static_cast<size_t>(c.Hitting));
        for (int32_t i = 0; i < c.Hitting; i++)
            if (Hits[i] != std::pair(attackers[i], touched->Serial())) {
                ADD_FAILURE() << "hit " << i << " is not the attacker's";
                break;
            }
        TearDown();
        Defs.clear();
    }
}

// Rectangles times rectangles is the data's to make large too: a frame's attack tests compare at
// most ATTACK_RECT_TESTS_MAX pairs of rectangles, and past them the later pairs are left out. Each
// attacker here attacks with squares on a diagonal and the target defends with squares beside
// them, so the boxes cross and no squares touch but those of the last attacker's one more square.
// Unbounded, 65,536 such objects hitting each other compared 2^48 pairs a frame.
TEST_F(ContactTest, AFrameComparesAtMostTheCeilingsRectanglePairs)
{
    constexpr int64_t MAX = ZR_CONTACTS::ATTACK_RECT_TESTS_MAX;
    constexpr int32_t SQUARES = 256;
    constexpr int64_t PAIRS = int64_t(SQUARES) * SQUARES;
    auto diagonal = [](ZD_ALIST<ZD_RECTF>& list, float dx, bool touching) {
        for (int32_t i = 0; i < SQUARES; i++) list.Add(ZD_RECTF{8.0f * float(i) + dx, 8.0f * float(i), 8.0f, 8.0f});
        if (touching) list.Add(ZD_RECTF{16.0f, 0.0f, 8.0f, 8.0f});  // the target's first square
    };
    ZD_ALIST<ZD_RECTF> attack{0}, touch{0}, defence{0};
    diagonal(attack, 0.0f, false);
    diagonal(touch, 0.0f, true);
    diagonal(defence, 16.0f, false);
    struct {
        const char* Name;
        int32_t Apart;  // attackers whose squares touch none, before the one that touches
        int64_t Compared;
        size_t Hit;
    } cases[] = {
        {"below the ceiling every pair is compared", 200, 200 * PAIRS + PAIRS + 1, 1},
        {"past it the later pairs are left out", static_cast<int32_t>(MAX / PAIRS) + 10, MAX, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Hits.clear();
        ZR_OBJECT* t = Object(Def(KIND_ENEMY), 0.0f, 0.0f);
        t->Life = 1 << 30;
        t->DefenceArea.BuildFromRects(defence, 0.0f, 0.0f, 65536, 0);
        Game->Contacts().AddTarget(t);
        ZD_OBJECT* shot = Def(KIND_SHOT);
        for (int32_t i = 0; i <= c.Apart; i++) {
            ZR_OBJECT* a = Object(shot, 0.0f, 0.0f, 8.0f, false);
            a->Attack = 1;
            a->AttackArea.BuildFromRects(i == c.Apart ? touch : attack, 0.0f, 0.0f, 65536, 0);
            Game->Contacts().AddAttacker(a);
        }
        const int64_t before = Game->Contacts().AttackRectTests;
        Game->Contacts().Collide();
        EXPECT_EQ(Game->Contacts().AttackRectTests - before, c.Compared);
        EXPECT_EQ(Hits.size(), c.Hit);
        TearDown();
        Defs.clear();
    }
}

// ---- walls ----

class WallTest : public ContactTest {
protected:
    // A hit layer of 10 by 10 tiles of 32 pixels, every tile present with the given shape.
    ZR_SCROLL* Wall(int32_t shape, int32_t power, float speedX = 0.0f, float speedY = 0.0f)
    {
        Maps.push_back(std::make_unique<ZD_SCROLL>());
        ZD_SCROLL* map = Maps.back().get();
        map->Resize(10, 10);
        for (int32_t y = 0; y < 10; y++)
            for (int32_t x = 0; x < 10; x++) map->GetTip(x, y)->Word = 1u | (static_cast<uint32_t>(shape) << 25);
        Layers.push_back(std::make_unique<ZD_STAGE_PRIO>());
        ZD_STAGE_PRIO* layer = Layers.back().get();
        layer->HitMy = 1;
        layer->Power = power;
        ZR_SCROLL* s = Game->CreateScroll(map);
        s->pLayer = layer;
        s->SpeedX = speedX;
        s->SpeedY = speedY;
        Game->Contacts().AddHitLayer(s);
        return s;
    }
    ZR_OBJECT* Walker(int32_t wallHit, int32_t life, float x = 40.0f, float y = 10.0f, bool scripted = true)
    {
        ZR_OBJECT* o = Object(Def(KIND_ENEMY, 0, wallHit), x, y, 8.0f, scripted);
        o->Life = life;
        Game->Contacts().AddWallCheck(o);
        return o;
    }
};

TEST_F(WallTest, DamageFromEveryHitLayerUntilTheObjectDies)
{
    struct {
        const char* Name;
        int32_t Life;
        int32_t LifeAfter;
        bool Dies;
        bool Damaged;  // thread 10 started
        int32_t DeathObjects;
    } cases[] = {
        {"both layers hurt", 10, 3, false, true, 0},
        {"the second layer kills", 5, 0, true, true, 1},
        {"the first layer kills, the second is skipped", 3, 0, true, false, 1},
        {"life below 0 never dies", -1, -1, false, true, 0},
    };
    for (auto& c : cases) {
        SetUp();
        Wall(1, 3);
        Wall(1, 4);
        ZR_OBJECT* o = Walker(1, c.Life);
        o->pDeathObject = Def(1);
        int32_t before = LiveCount();
        Game->Contacts().Collide();
        EXPECT_EQ(o->Life, c.LifeAfter) << c.Name;
        EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH)) << c.Name;
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_DYING), c.Dies) << c.Name;
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_DEFENCE), !c.Dies) << c.Name;
        EXPECT_EQ(Thread(o, 11), c.Dies) << c.Name;
        EXPECT_EQ(Thread(o, 10), c.Damaged) << c.Name;
        EXPECT_EQ(LiveCount(), before + c.DeathObjects) << c.Name;
        TearDown();
        Defs.clear();
        Maps.clear();
        Layers.clear();
    }
}

// A wall kill goes on as a kill does, with nobody to credit: the formation's bonus is lost, and a
// player's ship is lost (a life, the dead item, the loss gauge event, its life restored).
TEST_F(WallTest, AWallKillBreaksTheFormationAndLosesAPlayersShip)
{
    Wall(1, 10);
    ZR_OBJECT* member = Walker(1, 3);
    member->SetAttrib(ZR_OBJECT::ATTR_GROUPMEMBER, true);
    auto* record = new ZR_GAME::APPEAR;
    Game->Formations().Join(record, member->Serial());
    Game->Formations().Join(record, 9999);  // another member, still alive
    record->BonusScore = 500;
    Game->GroupAppearList.Add(record);

    ZD_OBJECT* deadItem = Def(KIND_ITEM);
    deadItem->Items[3] = ZD_OBJECT::ITEM{true, 1};  // a bomb
    ZD_PLAYER shipDef;
    shipDef.DeadItem.pResource = deadItem;
    shipDef.DeadMutek = 77;
    shipDef.Gauges[0].Enabled = true;
    shipDef.Gauges[0].Increment[5] = 7;
    ZR_OBJECT* ship = Walker(1, 3, 80.0f, 10.0f);
    ship->SetAttrib(ZR_OBJECT::ATTR_SHIP, true);
    ZR_PLAYER* player = Player(ship);
    player->pDef = &shipDef;
    player->Lives = 2;
    player->Bombs = 1;
    player->MaxLife = 50;

    Game->Contacts().Collide();
    EXPECT_EQ(member->Life, 0);
    EXPECT_TRUE(record->Broken);
    EXPECT_EQ(ship->Life, 50);
    EXPECT_EQ(player->Lives, 1);
    EXPECT_EQ(player->Bombs, 2);
    EXPECT_EQ(player->Gauges[0], 7);
    EXPECT_EQ(ship->InvincibleCount(), 77);
    EXPECT_FALSE(ship->HasAttrib(ZR_OBJECT::ATTR_DYING));
    EXPECT_FALSE(ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE));
    player->pDef = nullptr;
}

TEST_F(WallTest, NegativePowerDoesNoDamage)
{
    Wall(1, -20);
    ZR_OBJECT* o = Walker(1, 10);
    Game->Contacts().Collide();
    EXPECT_EQ(o->Life, 10);
    EXPECT_TRUE(Thread(o, 10));
}

// A ship that dies in the contact pass gets its life back and loses its dying mark at once; the
// later wall tests of the frame must not take it for a live ship and kill it again. Only that
// damage is left out: the wall is still touched, and a ship that bounces off walls still bounces.
TEST_F(WallTest, AShipLostInTheContactPassIsLostOnceThatFrame)
{
    enum { DAMAGE = 1, BOUNCE = 2 };
    struct {
        const char* Name;
        bool Bullet;      // a bullet that kills it overlaps it
        int32_t Layers;   // hit layers under it, each enough to kill if they damage
        int32_t WallHit;  // what the ship's walls do to it
        int32_t LivesAfter;
        int32_t LifeAfter;
    } cases[] = {
        {"killed by a bullet over a damaging layer", true, 1, DAMAGE, 2, 10},
        {"killed by a bullet over two damaging layers", true, 2, DAMAGE, 2, 10},
        {"killed by the first of two damaging layers", false, 2, DAMAGE, 2, 10},
        {"killed by its one damaging layer", false, 1, DAMAGE, 2, 10},
        {"killed by a bullet over a bouncing layer", true, 1, BOUNCE, 2, 10},
        {"killed by a bullet over two bouncing layers", true, 2, BOUNCE, 2, 10},
    };
    for (auto& c : cases) {
        SetUp();
        ZD_PLAYER def;
        def.DeadMutek = 120;
        for (int32_t i = 0; i < c.Layers; i++) Wall(1, 50);
        ZR_OBJECT* ship = Object(Def(KIND_COLLECTOR, 0, c.WallHit), 40.0f, 10.0f);
        ship->SetAttrib(ZR_OBJECT::ATTR_SHIP, true);
        ship->SetAttrib(ZR_OBJECT::ATTR_CONTROL, true);
        ship->Prev.X = 36.0f;  // moved 4 pixels right
        ship->Life = 10;
        Game->Contacts().AddTarget(ship);
        Game->Contacts().AddWallCheck(ship);
        ZR_PLAYER* player = Player(ship);
        player->pDef = &def;
        player->MaxLife = 10;
        player->Lives = 3;
        if (c.Bullet) {
            ZR_OBJECT* bullet = Object(Def(KIND_ENEMY), 40.0f, 10.0f);
            bullet->Attack = 100;
            Game->Contacts().AddAttacker(bullet);
        }

        Game->Contacts().Collide();
        EXPECT_EQ(player->Lives, c.LivesAfter) << c.Name;
        EXPECT_EQ(ship->Life, c.LifeAfter) << c.Name;
        EXPECT_FALSE(Thread(ship, 10)) << c.Name;  // not hurt again after its loss
        EXPECT_TRUE(Thread(ship, 11)) << c.Name;
        EXPECT_EQ(ship->InvincibleCount(), 120) << c.Name;
        EXPECT_FALSE(Game->GameOver) << c.Name;
        EXPECT_TRUE(ship->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH)) << c.Name;
        const bool bounced = c.WallHit == BOUNCE;
        EXPECT_EQ(Thread(ship, 14), bounced) << c.Name;
        EXPECT_EQ(ship->HasAttrib(ZR_OBJECT::ATTR_CONTROL), !bounced) << c.Name;
        EXPECT_EQ(ship->HasAttrib(ZR_OBJECT::ATTR_NODEFENCE), bounced) << c.Name;
        if (bounced) {
            EXPECT_FLOAT_EQ(ship->Local.VX, -1.2f) << c.Name;
        }
        TearDown();
        Defs.clear();
        Maps.clear();
        Layers.clear();
    }
}

TEST_F(WallTest, BounceTakesTheLastMoveAndTheScrollSpeed)
{
    Wall(1, 5, 0.0f, 1.0f);
    ZR_OBJECT* o = Walker(2, 10);
    o->Prev.X = 36.0f;  // moved 4 pixels right to (40, 10)
    AddAttribs(*o, Bit(ZR_OBJECT::ATTR_CONTROL));
    Game->Contacts().Collide();
    EXPECT_FLOAT_EQ(o->Local.VX, -1.2f);
    EXPECT_FLOAT_EQ(o->Local.VY, 1.5f);
    EXPECT_FALSE(o->HasAttrib(ZR_OBJECT::ATTR_CONTROL));
    EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_NODEFENCE));
    EXPECT_TRUE(o->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH));
    EXPECT_TRUE(Thread(o, 14));
    EXPECT_EQ(o->Life, 10);  // a bounce never hurts

    // Over a second layer the later one sets the velocity.
    Wall(1, 5, 2.0f, -2.0f);
    o->pScript->Threads[14].Active = 0;
    Game->Contacts().Collide();
    EXPECT_FLOAT_EQ(o->Local.VX, -1.2f + 3.0f);
    EXPECT_FLOAT_EQ(o->Local.VY, -3.0f);
    EXPECT_TRUE(Thread(o, 14));

    // Without a script nothing bounces, but the touch is still marked.
    SetUp();
    Wall(1, 5, 0.0f, 1.0f);
    ZR_OBJECT* plain = Walker(2, 10, 40.0f, 10.0f, false);
    plain->Prev.X = 36.0f;
    plain->Local.VX = 7.0f;
    Game->Contacts().Collide();
    EXPECT_EQ(plain->Local.VX, 7.0f);
    EXPECT_FALSE(plain->HasAttrib(ZR_OBJECT::ATTR_NODEFENCE));
    EXPECT_TRUE(plain->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH));
}

TEST_F(WallTest, OnlyAPresentShapedSolidEighthTouches)
{
    // The walker stands at map pixel (40, 10): tile (1, 0), eighths (2, 2).
    struct {
        const char* Name;
        uint32_t Word;
        bool Dying;
        float ScrollX;
        bool Touch;
    } cases[] = {
        {"whole tile", 1u | (1u << 25), false, 0, true},
        {"not present", 1u << 25, false, 0, false},
        {"no shape", 1u, false, 0, false},
        {"lower half, standing in the upper", 1u | (8u << 25), false, 0, false},
        {"upper half", 1u | (9u << 25), false, 0, true},
        {"top-left triangle at (2, 2)", 1u | (4u << 25), false, 0, true},
        {"bottom-right triangle at (2, 2)", 1u | (7u << 25), false, 0, false},
        {"shape 16 names no mask", 1u | (16u << 25), false, 0, false},
        {"shape 25 acts as 9", 1u | (25u << 25), false, 0, true},
        {"a dying object", 1u | (1u << 25), true, 0, false},
        // Scrolled by 20: map pixel 60 is eighth 7 of tile 1, in the right half.
        {"scrolled into the right half", 1u | (11u << 25), false, 20.0f, true},
        {"scrolled, left half", 1u | (10u << 25), false, 20.0f, false},
    };
    for (auto& c : cases) {
        SetUp();
        ZR_SCROLL* s = Wall(0, 5);
        s->X = c.ScrollX;
        Maps.back()->GetTip(1, 0)->Word = c.Word;
        ZR_OBJECT* o = Walker(1, 10);
        if (c.Dying) AddAttribs(*o, Bit(ZR_OBJECT::ATTR_DYING));
        Game->Contacts().Collide();
        EXPECT_EQ(o->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH), c.Touch) << c.Name;
        EXPECT_EQ(o->Life, c.Touch ? 5 : 10) << c.Name;
        TearDown();
        Defs.clear();
        Maps.clear();
        Layers.clear();
    }
}

TEST_F(WallTest, TileLookupWrapsAndCountsTowardZero)
{
    struct {
        const char* Name;
        float X, Y;
        bool Wrap;
        bool Found;
        int32_t Col, Row, Ex, Ey;
    } cases[] = {
        {"inside", 40, 10, false, true, 1, 0, 2, 2},
        {"past the right edge, wrapped", 330, 40, true, true, 0, 1, 2, 2},
        {"past the right edge, not wrapped", 330, 40, false, false, 0, 0, 2, 2},
        {"just left of the origin", -5, 0, true, true, 0, 0, -1, 0},
        {"a tile left of the origin, wrapped", -40, 0, true, true, 9, 0, -2, 0},
        {"a tile above, not wrapped", 0, -40, false, false, 0, 0, 0, -2},
    };
    for (auto& c : cases) {
        SetUp();
        ZR_SCROLL* s = Wall(1, 1);
        s->pLayer->WrapAround = c.Wrap;
        int32_t ex = 99, ey = 99;
        ZD_SCROLL_TIP* tip = s->TileAt(c.X, c.Y, ex, ey);
        EXPECT_EQ(tip != nullptr, c.Found) << c.Name;
        if (tip) {
            EXPECT_EQ(tip, Maps.back()->GetTip(c.Col, c.Row)) << c.Name;
        }
        EXPECT_EQ(ex, c.Ex) << c.Name;
        EXPECT_EQ(ey, c.Ey) << c.Name;
        TearDown();
        Maps.clear();
        Layers.clear();
    }
    // A damaged tile size is no wall and no division.
    SetUp();
    ZR_SCROLL* s = Wall(1, 1);
    Maps.back()->TipSize = {0, 32};
    int32_t ex = 0, ey = 0;
    EXPECT_EQ(s->TileAt(10, 10, ex, ey), nullptr);
    s->pLayer = nullptr;
    Maps.back()->TipSize = {32, 32};
    EXPECT_EQ(s->TileAt(10, 10, ex, ey), nullptr);
}

// Objects times hit layers is the data's to make large: a frame makes at most WALL_TESTS_MAX wall
// tests, the first ones in the pass's order, and a frame below the ceiling makes every one. Each
// layer does 1 damage, so an object's life tells how many layers it was tested against. Unbounded,
// the hostile game's frames made 262 million tests (seconds each).
TEST_F(WallTest, AFrameMakesItsWallTestsInOrderUpToTheCeiling)
{
    constexpr int64_t MAX = ZR_CONTACTS::WALL_TESTS_MAX;
    constexpr int32_t LIFE = 1 << 20;
    struct {
        const char* Name;
        int32_t Walls, Walkers;
    } cases[] = {
        {"a heavy game's frame, below the ceiling", 64, 4000},
        {"past the ceiling, inside an object's layers", 2100, 2000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        for (int32_t j = 0; j < c.Walls; j++) Wall(1, 1);
        std::vector<ZR_OBJECT*> walkers;
        for (int32_t i = 0; i < c.Walkers; i++) walkers.push_back(Walker(1, LIFE));
        const int64_t before = Game->Contacts().WallTests;
        Game->Contacts().Collide();
        const int64_t all = int64_t(c.Walls) * c.Walkers;
        EXPECT_EQ(Game->Contacts().WallTests - before, std::min(all, MAX));
        int32_t wrong = 0, firstWrong = -1;
        for (int32_t i = 0; i < c.Walkers; i++) {
            const int64_t tested = std::clamp<int64_t>(MAX - int64_t(i) * c.Walls, 0, c.Walls);
            const bool right = walkers[i]->Life == LIFE - tested && walkers[i]->HasAttrib(ZR_OBJECT::ATTR_WALLTOUCH) == (tested > 0);
            if (!right && wrong++ == 0) firstWrong = i;
        }
        EXPECT_EQ(wrong, 0) << "first at walker " << firstWrong << " of " << c.Walkers;
        TearDown();
        Defs.clear();
        Maps.clear();
        Layers.clear();
    }
}

// ---- the bucketed attack pass against every pair ----

// The frame's contacts in their plain form: every attacker against every target, in list order.
void PairwiseAttackPass(ZR_GAME& game)
{
    const int32_t attackers = game.Contacts().AttackerList().Count;
    const int32_t targets = game.Contacts().TargetList().Count;
    for (int32_t i = 0; i < attackers; i++) {
        ZR_OBJECT* a = game.Contacts().AttackerList()[i];
        for (int32_t j = 0; j < targets; j++) {
            ZR_OBJECT* t = game.Contacts().TargetList()[j];
            if (a == t) continue;
            if ((a->HitMask & t->KindBits()) == 0) continue;
            if (!a->HasAttrib(ZR_OBJECT::ATTR_ATTACK) || !t->HasAttrib(ZR_OBJECT::ATTR_DEFENCE)) continue;
            if (a->AttackArea.Overlaps(t->DefenceArea)) game.Contacts().ResolveHit(a, t);
        }
    }
}

// The graze pass as written first: every attacker against the first two players' ships.
void PlainGrazePass(ZR_GAME& game)
{
    for (int32_t i = 0; i < game.Contacts().AttackerList().Count; i++) {
        ZR_OBJECT* a = game.Contacts().AttackerList()[i];
        for (int32_t p = 0; p < 2; p++) {
            ZR_PLAYER* player = game.GetPlayer(p);
            ZR_OBJECT* ship = player ? player->pShip : nullptr;
            if (!ship || ship == a || (a->HitMask & ship->KindBits()) == 0) continue;
            if (!a->HasAttrib(ZR_OBJECT::ATTR_ATTACK) || !ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE)) continue;
            if (!a->AttackArea.Overlaps(ship->GrazeArea)) continue;
            game.Hooks().WatchGraze(*player, *a);
            player->Graze(a);
        }
    }
}

struct OUTCOME {
    std::vector<std::pair<int32_t, int32_t>> Hits;
    std::vector<std::pair<int32_t, int32_t>> Grazes;  // player, attacker serial
    std::vector<int32_t> Lives;
    std::vector<uint32_t> Attribs;
    std::vector<uint32_t> Threads;  // bit n: thread n active
    std::vector<std::pair<float, float>> Made;  // objects made by the pass, in order, by position
};

// One frame of many overlapping objects of every kind, the same for every seed on every run.
OUTCOME RunFrame(uint32_t seed, bool bucketed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<std::unique_ptr<ZD_OBJECT>> defs;
    ZD_SCRIPT script;
    OUTCOME out;
    {
        TEST_WORLD world;
        ZR_GAME& game = world.Start();
        // On some frames a contact hands player 0 another ship, as a lost ship's replacement would.
        const bool swapShip = seed % 3 == 0;
        ZR_OBJECT* replacement = nullptr;
        game.Hooks().WatchHit = [&](ZR_OBJECT& a, ZR_OBJECT& t) {
            out.Hits.emplace_back(a.Serial(), t.Serial());
            if (swapShip && replacement && out.Hits.size() == 2) game.GetPlayer(0)->pShip = replacement;
        };
        game.Hooks().WatchGraze = [&](ZR_PLAYER& player, ZR_OBJECT& a) {
            out.Grazes.emplace_back(&player == game.GetPlayer(0) ? 0 : 1, a.Serial());
        };
        defs.push_back(std::make_unique<ZD_OBJECT>());
        ZD_OBJECT* death = defs.back().get();
        death->Kind = 1;

        const int32_t count = pick(40, 120);
        std::vector<ZR_OBJECT*> objects;
        for (int32_t i = 0; i < count; i++) {
            defs.push_back(std::make_unique<ZD_OBJECT>());
            ZD_OBJECT* def = defs.back().get();
            def->Kind = pick(0, 12);  // 12 is a kind without collision bits
            def->Param[ZD_OBJECT::PARAM_DEFENCE] = pick(0, 4);
            ZR_OBJECT* o = game.CreateObject(def, pick(0, 3) ? &script : nullptr);
            if (o->pScript)
                for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
            SetAttribs(*o, (pick(0, 4) ? Bit(0) : 0) | (pick(0, 4) ? Bit(1) : 0));
            o->Life = pick(-2, 12);
            o->Attack = pick(0, 8);
            o->World.X = static_cast<float>(pick(0, 120));
            o->World.Y = static_cast<float>(pick(0, 120));
            if (pick(0, 2)) o->pDeathObject = death;
            for (ZR_HITAREA* area : {&o->AttackArea, &o->DefenceArea}) {
                ZD_ALIST<ZD_RECTF> list{0};
                for (int32_t r = pick(0, 3); r > 0; r--)
                    list.Add(ZD_RECTF{static_cast<float>(pick(-20, 10)), static_cast<float>(pick(-20, 10)),
                                      static_cast<float>(pick(1, 24)), static_cast<float>(pick(1, 24))});
                area->BuildFromRects(list, o->World.X, o->World.Y, pick(0, 3) ? 65536 : 98304, pick(0, 3) ? 0 : 8192);
            }
            objects.push_back(o);
        }
        // Two players whose ships collect items; the lists in an order of their own.
        for (int p = 0; p < 2; p++) {
            ZR_PLAYER* player = new ZR_PLAYER;
            player->pGame = &game;
            player->pShip = objects[static_cast<size_t>(pick(0, count - 1))];
            game.Players.Add(player);
        }
        replacement = objects[static_cast<size_t>(pick(0, count - 1))];
        for (ZR_OBJECT* ship : {game.Players[0]->pShip, game.Players[1]->pShip, replacement})
            ship->GrazeArea.BuildSquare(static_cast<float>(pick(4, 30)), ship->World.X, ship->World.Y, 65536, 0);
        std::vector<ZR_OBJECT*> order = objects;
        std::shuffle(order.begin(), order.end(), rng);
        for (ZR_OBJECT* o : order)
            if (pick(0, 2)) game.Contacts().AddAttacker(o);
        std::shuffle(order.begin(), order.end(), rng);
        for (ZR_OBJECT* o : order)
            if (pick(0, 2)) game.Contacts().AddTarget(o);

        if (bucketed) {
            game.Contacts().Collide();
        } else {
            PairwiseAttackPass(game);
            PlainGrazePass(game);
        }

        for (ZR_OBJECT* o : objects) {
            out.Lives.push_back(o->Life);
            out.Attribs.push_back(o->Attrib());
            uint32_t threads = 0;
            if (o->pScript)
                for (int n = 0; n < ZR_SCRIPT::THREADS; n++) threads |= (o->pScript->Threads[n].Active ? 1u : 0u) << n;
            out.Threads.push_back(threads);
        }
        for (int32_t i = count; i < game.LiveObjects().Count; i++)
            out.Made.emplace_back(game.LiveObjects()[i]->World.X, game.LiveObjects()[i]->World.Y);
    }
    return out;
}

TEST(ContactPass, BucketsByKindAndGrazeCandidatesGiveTheContactsAndGrazesOfEveryPairInTheirOrder)
{
    size_t contacts = 0, made = 0, grazes = 0, swappedGrazes = 0;
    for (uint32_t seed = 1; seed <= 60; seed++) {
        OUTCOME plain = RunFrame(seed, false);
        OUTCOME fast = RunFrame(seed, true);
        ASSERT_EQ(fast.Hits, plain.Hits) << "seed " << seed;
        EXPECT_EQ(fast.Grazes, plain.Grazes) << "seed " << seed;
        EXPECT_EQ(fast.Lives, plain.Lives) << "seed " << seed;
        EXPECT_EQ(fast.Attribs, plain.Attribs) << "seed " << seed;
        EXPECT_EQ(fast.Threads, plain.Threads) << "seed " << seed;
        EXPECT_EQ(fast.Made, plain.Made) << "seed " << seed;
        contacts += plain.Hits.size();
        made += plain.Made.size();
        grazes += plain.Grazes.size();
        swappedGrazes += seed % 3 == 0 ? plain.Grazes.size() : 0;
    }
    EXPECT_GT(grazes, 0u);
    EXPECT_GT(swappedGrazes, 0u);
    // The frames are crowded enough to mean something: contacts, kills and skipped second hits.
    EXPECT_GT(contacts, 0u);
    EXPECT_GT(made, 0u);
}

// The plain wall pass: every wall check against every hit layer; a dying object is left alone, and
// a ship lost earlier in the frame, in either pass, touches the wall but takes none of a damaging
// wall's damage (its loss gave it its life back). What died is told by the marks, lives and
// lost-ship counts themselves.
void PlainWallPass(ZR_GAME& game, std::vector<const ZR_OBJECT*>& died)
{
    auto lost = [&game](const ZR_OBJECT* o) {
        const ZR_PLAYER* player = game.FindPlayerByShip(o);
        return player ? player->Lives : 0;
    };
    for (int32_t i = 0; i < game.Contacts().WallCheckList().Count; i++) {
        ZR_OBJECT* o = game.Contacts().WallCheckList()[i];
        for (int32_t j = 0; j < game.Contacts().HitLayers().Count; j++) {
            ZR_SCROLL* h = game.Contacts().HitLayers()[j];
            int32_t ex = 0, ey = 0;
            const ZD_SCROLL_TIP* tip = h->TileAt(o->World.X, o->World.Y, ex, ey);
            if (!tip || !tip->IsPresent() || tip->GetHit() == 0) continue;
            if (o->HasAttrib(ZR_OBJECT::ATTR_DYING) || !TileShapeHit(tip->GetHit(), ex, ey)) continue;
            o->SetAttrib(ZR_OBJECT::ATTR_WALLTOUCH, true);
            if (o->pDef && o->pDef->WallHit == 1 && std::find(died.begin(), died.end(), o) != died.end()) continue;
            const int32_t lives = lost(o);
            game.Contacts().ResolveWallHit(h, o);
            if (o->HasAttrib(ZR_OBJECT::ATTR_DYING) || lost(o) != lives) died.push_back(o);
        }
    }
}

struct FRAMES {
    std::vector<std::pair<int32_t, int32_t>> Hits;  // serials; (0, frame) between frames
    std::vector<int32_t> Lives;                     // every object's, then the ship's player's, each frame
    std::vector<uint32_t> Attribs;
    std::vector<uint32_t> Threads;
    int32_t Deaths = 0, ShipLosses = 0;  // over the frames, of the attack passes
};

// Two frames of a crowd over damaging walls, among them a player's ship that bullets and walls
// kill: several deaths a frame, the ship's among them, and a ship that lives again by the next
// frame standing on a wall.
FRAMES RunWallFrames(uint32_t seed, bool plain)
{
    std::mt19937 rng(seed);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<std::unique_ptr<ZD_OBJECT>> defs;
    std::vector<std::unique_ptr<ZD_SCROLL>> maps;
    std::vector<std::unique_ptr<ZD_STAGE_PRIO>> layers;
    ZD_SCRIPT script;
    ZD_PLAYER shipDef;
    shipDef.DeadMutek = 30;
    FRAMES out;
    {
        TEST_WORLD world;
        ZR_GAME& game = world.Start();
        game.Hooks().WatchHit = [&](ZR_OBJECT& a, ZR_OBJECT& t) { out.Hits.emplace_back(a.Serial(), t.Serial()); };
        for (int32_t k = pick(1, 2); k > 0; k--) {
            maps.push_back(std::make_unique<ZD_SCROLL>());
            ZD_SCROLL* map = maps.back().get();
            map->Resize(10, 10);
            for (int32_t y = 0; y < 10; y++)
                for (int32_t x = 0; x < 10; x++) map->GetTip(x, y)->Word = 1u | (static_cast<uint32_t>(pick(0, 3) ? 1 : 0) << 25);
            layers.push_back(std::make_unique<ZD_STAGE_PRIO>());
            layers.back()->HitMy = 1;
            layers.back()->Power = pick(1, 12);
            ZR_SCROLL* wall = game.CreateScroll(map);
            wall->pLayer = layers.back().get();
            game.Contacts().AddHitLayer(wall);
        }
        auto make = [&](int32_t kind) {
            defs.push_back(std::make_unique<ZD_OBJECT>());
            ZD_OBJECT* def = defs.back().get();
            def->Kind = kind;
            def->Param[ZD_OBJECT::PARAM_DEFENCE] = pick(0, 2);
            def->WallHit = 1;  // every one takes damage from walls: none bounces
            ZR_OBJECT* o = game.CreateObject(def, &script);
            for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
            SetAttribs(*o, HITTABLE);
            o->Life = pick(1, 10);
            o->Attack = pick(2, 12);
            o->World.X = static_cast<float>(pick(0, 100));
            o->World.Y = static_cast<float>(pick(0, 100));
            for (ZR_HITAREA* area : {&o->AttackArea, &o->DefenceArea}) {
                ZD_ALIST<ZD_RECTF> list{0};
                list.Add(ZD_RECTF{static_cast<float>(pick(-16, 0)), static_cast<float>(pick(-16, 0)),
                                  static_cast<float>(pick(8, 32)), static_cast<float>(pick(8, 32))});
                area->BuildFromRects(list, o->World.X, o->World.Y, 65536, 0);
            }
            return o;
        };
        // Enemies (kind 11) and their bullets strike the ship (kind 0 is named by their masks).
        std::vector<ZR_OBJECT*> objects;
        for (int32_t i = pick(30, 70); i > 0; i--) objects.push_back(make(pick(0, 3) ? KIND_ENEMY : KIND_SHOT));
        ZR_OBJECT* ship = objects[static_cast<size_t>(pick(0, static_cast<int32_t>(objects.size()) - 1))];
        ship->SetAttrib(ZR_OBJECT::ATTR_SHIP, true);
        ZR_PLAYER* player = new ZR_PLAYER;
        player->pGame = &game;
        player->pShip = ship;
        player->pDef = &shipDef;
        player->MaxLife = pick(1, 6);
        player->Lives = 9;
        game.Players.Add(player);

        for (int32_t frame = 0; frame < 2; frame++) {
            out.Hits.emplace_back(0, frame);
            game.Contacts().BeginFrame();
            std::vector<ZR_OBJECT*> order = objects;
            std::shuffle(order.begin(), order.end(), rng);
            for (ZR_OBJECT* o : order)
                if (pick(0, 2)) game.Contacts().AddAttacker(o);
            // On some second frames nothing can strike the ship: only the walls can reach it.
            const bool shielded = frame == 1 && pick(0, 1);
            std::shuffle(order.begin(), order.end(), rng);
            for (ZR_OBJECT* o : order)
                if (o == ship ? !shielded : pick(0, 3) != 0) game.Contacts().AddTarget(o);
            std::shuffle(order.begin(), order.end(), rng);
            for (ZR_OBJECT* o : order)
                if (o == ship || pick(0, 1)) game.Contacts().AddWallCheck(o);

            std::vector<bool> dying;
            for (const ZR_OBJECT* o : objects) dying.push_back(o->HasAttrib(ZR_OBJECT::ATTR_DYING));
            const int32_t lives = player->Lives;
            if (plain) {
                PairwiseAttackPass(game);
                std::vector<const ZR_OBJECT*> died;
                for (size_t k = 0; k < objects.size(); k++)
                    if (!dying[k] && objects[k]->HasAttrib(ZR_OBJECT::ATTR_DYING)) died.push_back(objects[k]);
                if (player->Lives != lives) died.push_back(ship);
                out.Deaths += static_cast<int32_t>(died.size());
                out.ShipLosses += player->Lives != lives;
                PlainWallPass(game, died);
            } else {
                game.Contacts().Collide();
            }
            for (const ZR_OBJECT* o : objects) {
                out.Lives.push_back(o->Life);
                out.Attribs.push_back(o->Attrib());
                uint32_t threads = 0;
                for (int n = 0; n < ZR_SCRIPT::THREADS; n++) threads |= (o->pScript->Threads[n].Active ? 1u : 0u) << n;
                out.Threads.push_back(threads);
                // The next frame's scripts start from idle, as the pass would find them.
                for (ZR_SCRIPT::THREAD& t : o->pScript->Threads) t.Active = 0;
            }
            out.Lives.push_back(player->Lives);
        }
        player->pDef = nullptr;
    }
    return out;
}

// The deaths the wall pass skips are kept sorted for a search, with the wall pass's own after
// them, and emptied for the next frame: against a pass that asks every death in turn.
TEST(ContactPass, TheWallPassSkipsExactlyTheObjectsThatDiedEarlierInTheFrame)
{
    int32_t deaths = 0, crowded = 0, shipLosses = 0;
    for (uint32_t seed = 1; seed <= 80; seed++) {
        FRAMES plain = RunWallFrames(seed, true);
        FRAMES fast = RunWallFrames(seed, false);
        ASSERT_EQ(fast.Hits, plain.Hits) << "seed " << seed;
        EXPECT_EQ(fast.Lives, plain.Lives) << "seed " << seed;
        EXPECT_EQ(fast.Attribs, plain.Attribs) << "seed " << seed;
        EXPECT_EQ(fast.Threads, plain.Threads) << "seed " << seed;
        deaths += plain.Deaths;
        crowded += plain.Deaths >= 4;
        shipLosses += plain.ShipLosses;
    }
    // Enough happened to mean something: crowded frames of deaths, the ship lost in some.
    EXPECT_GT(deaths, 0);
    EXPECT_GT(crowded, 0);
    EXPECT_GT(shipLosses, 0);
}

}  // namespace
