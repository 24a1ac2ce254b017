#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zd_object.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zr_game.h"
#include "zr_hit.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_pool.h"
#include "zr_script.h"
#include "zr_scroll.h"

namespace {

constexpr int32_t KIND_ITEM = 9;
constexpr int32_t DEFENCE_PARAM = 3;
constexpr int32_t WALLHIT_DAMAGE = 1;

enum : int32_t {
    THREAD_HIT = 9,
    THREAD_DAMAGED = 10,
    THREAD_GONE = 11,
    THREAD_BOUNCED = 14,
};

void StartThread(ZR_OBJECT* o, int32_t n)
{
    if (o->pScript) o->pScript->StartThread(n, false);
}

// Life after a blow: only a living object takes damage, never below 0. Taken in 64 bits, so a huge
// attack against a negative defence cannot wrap into healing.
void TakeDamage(ZR_OBJECT* o, int64_t damage)
{
    if (o->Life <= 0) return;
    if (damage < 0) damage = 0;
    int64_t life = int64_t(o->Life) - damage;
    o->Life = life < 0 ? 0 : static_cast<int32_t>(life);
}

void SpawnDeathObject(ZR_GAME* game, const ZR_OBJECT* o)
{
    if (!o->pDeathObject) return;
    float x = o->World.X, y = o->World.Y;
    ZR_OBJECT* death = game->CreateObject(o->pDeathObject, nullptr);
    if (!death) return;
    death->Local.X = x;
    death->Local.Y = y;
    death->World = death->Local;
}

// Asks ahead for what an attacker's test reads: a field of bullets is far larger than the caches.
void PrefetchAttacker(const ZD_ALIST<ZR_OBJECT*>& list, int32_t i)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t mask = offsetof(ZR_OBJECT, HitMask), area = offsetof(ZR_OBJECT, AttackArea);
    static_assert(WorstLines(mask, area + sizeof(ZR_HITAREA) - mask) <= 2,
                  "the mask to the end of the attack area lies on at most two lines");
#pragma GCC diagnostic pop
    constexpr int32_t AHEAD = 24;
    if (i + AHEAD < list.Count)
        if (const ZR_OBJECT* o = list[i + AHEAD]) {
            // The mask, then the area right behind it: from the first byte to the last they may lie on two lines.
            __builtin_prefetch(&o->HitMask);
            __builtin_prefetch(reinterpret_cast<const char*>(&o->AttackArea + 1) - 1);
        }
}

bool CanStrike(const ZR_OBJECT* a, const ZR_OBJECT* t)
{
    return (a->HitMask & t->KindBits()) != 0 && a->HasAttrib(ZR_OBJECT::ATTR_ATTACK) && t->HasAttrib(ZR_OBJECT::ATTR_DEFENCE);
}

}  // namespace

// The object can no longer be hit and is on its way out; its script finishes it.
void ZR_GAME::MarkGone(ZR_OBJECT* o)
{
    o->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, false);
    o->SetAttrib(ZR_OBJECT::ATTR_DYING, true);
    StartThread(o, THREAD_GONE);
    // Only the contact pass resolves contacts; a death kept from outside it would still be held
    // when the next pass begins, where the checked build stops.
    ContactDeaths.push_back(o);
}

// The geometry of a graze: what the attack pass reads while the attacker is in the cache.
bool ZR_GAME::MayGraze(const ZR_OBJECT* a, const ZR_OBJECT* ship)
{
    return ship && ship != a && (a->HitMask & ship->KindBits()) != 0 && a->AttackArea.Overlaps(ship->GrazeArea);
}

bool ZR_GAME::Grazes(const ZR_OBJECT* a, const ZR_OBJECT* ship)
{
    return MayGraze(a, ship) && a->HasAttrib(ZR_OBJECT::ATTR_ATTACK) && ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE);
}

void ZR_GAME::Collide()
{
    CheckContactDeathsEmpty();
    AttackPass();
    GrazePass();
    WallPass();
    // The deaths point at objects that may be freed before the next frame.
    ContactDeaths.clear();
}

// Each attacker visits only the targets that share a kind bit with its hit mask, merged from the
// buckets of those bits back into list order, so the contacts and their order are those of trying
// every pair.
void ZR_GAME::AttackPass()
{
    // Asked here, where the kind bits may be named: PrefetchAttacker's lines hold them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(ZR_OBJECT, Kinds) > offsetof(ZR_OBJECT, HitMask) && offsetof(ZR_OBJECT, Kinds) < offsetof(ZR_OBJECT, AttackArea),
                  "the mask, the kind bits and the attack area lie side by side");
#pragma GCC diagnostic pop
    const int32_t attackers = Attackers.Count;
    const int32_t targets = Targets.Count;
    uint32_t filled = 0;
    for (std::vector<int32_t>& bucket : TargetsByKind) bucket.clear();
    for (int32_t i = 0; i < targets; i++) {
        // Far ahead: the loop does little but wait for each target's kind bits.
        constexpr int32_t AHEAD = 48;
        if (i + AHEAD < targets)
            if (const ZR_OBJECT* ahead = Targets[i + AHEAD]) __builtin_prefetch(&ahead->Kinds);
        const ZR_OBJECT* t = Targets[i];
        if (!t) continue;
        for (uint32_t bits = static_cast<uint32_t>(t->KindBits()); bits; bits &= bits - 1) {
            int32_t b = std::countr_zero(bits);
            TargetsByKind[b].push_back(i);
            filled |= 1u << b;
        }
    }
    // The graze pass's geometry is read here, while each attacker is in the cache: areas are built
    // only by the object pass and kind bits and masks only at creation, so only a change of players
    // or ships voids what this finds.
    for (int32_t p = 0; p < 2; p++) {
        GrazeSeen.pPlayers[p] = GetPlayer(p);
        GrazeSeen.pShips[p] = GrazeSeen.pPlayers[p] ? GrazeSeen.pPlayers[p]->pShip : nullptr;
    }
    GrazeSeen.Attackers = attackers;
    GrazeCandidates.clear();
    for (int32_t i = 0; i < attackers; i++) {
        PrefetchAttacker(Attackers, i);
        ZR_OBJECT* a = Attackers[i];
        if (!a) continue;
        for (const ZR_OBJECT* ship : GrazeSeen.pShips)
            if (MayGraze(a, ship)) {
                GrazeCandidates.push_back(i);
                break;
            }
        // The areas first: most pairs do not touch, and the test of the attributes would reach
        // one more line of the attacker.
        auto visit = [this, a](int32_t next) {
            ZR_OBJECT* t = Targets[next];
            if (t == a || !a->AttackArea.Overlaps(t->DefenceArea) || !CanStrike(a, t)) return;
            ResolveHit(a, t);
        };
        const uint32_t named = static_cast<uint32_t>(a->HitMask) & filled;
        if (named == 0) continue;
        // Most masks name one bit: its bucket is already in list order.
        if ((named & (named - 1)) == 0) {
            for (int32_t next : TargetsByKind[std::countr_zero(named)]) visit(next);
            continue;
        }
        struct HEAD {
            const std::vector<int32_t>* List;
            size_t At;
        };
        HEAD heads[32];
        int32_t n = 0;
        for (uint32_t bits = named; bits; bits &= bits - 1) heads[n++] = HEAD{&TargetsByKind[std::countr_zero(bits)], 0};
        while (n > 0) {
            // The smallest index at the head of any bucket; a target of several named bits sits in
            // each of their buckets and is visited once.
            int32_t next = INT32_MAX;
            for (int32_t k = 0; k < n; k++) {
                int32_t head = (*heads[k].List)[heads[k].At];
                if (head < next) next = head;
            }
            for (int32_t k = 0; k < n;) {
                if ((*heads[k].List)[heads[k].At] == next && ++heads[k].At == heads[k].List->size())
                    heads[k] = heads[--n];
                else
                    k++;
            }
            visit(next);
        }
    }
}

bool ZR_GAME::GrazeSeenHolds() const
{
    // Only the object pass adds attackers: none comes or goes while the contacts are resolved.
    if constexpr (CHECKED_BUILD)
        if (Attackers.Count != GrazeSeen.Attackers)
            CacheDrifted("the attack pass", "attackers came or went while its contacts were resolved");
    bool unchanged = true;
    for (int32_t p = 0; p < 2 && unchanged; p++) {
        ZR_PLAYER* player = GetPlayer(p);
        unchanged = player == GrazeSeen.pPlayers[p] && (player ? player->pShip : nullptr) == GrazeSeen.pShips[p];
    }
    return unchanged;
}

// For the first two players only.
void ZR_GAME::GrazePass()
{
    auto graze = [this](ZR_OBJECT* a) {
        for (int32_t p = 0; p < 2; p++) {
            ZR_PLAYER* player = GetPlayer(p);
            if (!player || !Grazes(a, player->pShip)) continue;
            if (WatchGraze) WatchGraze(*player, *a);
            player->Graze(a);
        }
    };
    if (GrazeSeenHolds()) {
        CheckGrazeCandidates();
        for (int32_t i : GrazeCandidates)
            if (ZR_OBJECT* a = Attackers[i]) graze(a);
    } else {
        for (int32_t i = 0; i < Attackers.Count; i++) {
            PrefetchAttacker(Attackers, i);
            if (ZR_OBJECT* a = Attackers[i]) graze(a);
        }
    }
}

// Every wall check against every hit layer, so one object can touch several.
void ZR_GAME::WallPass()
{
    const int32_t checks = WallChecks.Count;
    const int32_t walls = HitScrolls.Count;
    // The attack pass's deaths, sorted; the few of the wall pass itself follow them unsorted.
    if (checks > 0 && walls > 0) std::sort(ContactDeaths.begin(), ContactDeaths.end());
    const std::ptrdiff_t sorted = static_cast<std::ptrdiff_t>(ContactDeaths.size());
    auto diedEarlier = [this, sorted](const ZR_OBJECT* o) {
        const auto tail = ContactDeaths.begin() + sorted;
        return std::binary_search(ContactDeaths.begin(), tail, o) || std::find(tail, ContactDeaths.end(), o) != ContactDeaths.end();
    };
    for (int32_t i = 0; i < checks; i++) {
        ZR_OBJECT* o = WallChecks[i];
        if (!o) continue;
        for (int32_t j = 0; j < walls; j++) {
            ZR_SCROLL* h = HitScrolls[j];
            if (!h) continue;
            int32_t ex = 0, ey = 0;
            const ZD_SCROLL_TIP* tip = h->TileAt(o->World.X, o->World.Y, ex, ey);
            if (!tip || !tip->IsPresent() || tip->GetHit() == 0) continue;
            if (o->HasAttrib(ZR_OBJECT::ATTR_DYING) || !TileShapeHit(tip->GetHit(), ex, ey)) continue;
            o->SetAttrib(ZR_OBJECT::ATTR_WALLTOUCH, true);
            // A ship lost earlier in the frame is back with its life: one frame costs one life, so
            // only the wall's damage is left out; its touch and bounce stay.
            if (o->pDef && o->pDef->WallHit == WALLHIT_DAMAGE && diedEarlier(o)) continue;
            ResolveWallHit(h, o);
        }
    }
    CheckContactDeathsSorted(checks > 0 && walls > 0, sorted);
}

void ZR_GAME::ResolveHit(ZR_OBJECT* a, ZR_OBJECT* t)
{
    if (!a || !t) return;
    if (WatchHit) WatchHit(*a, *t);
    const ZD_OBJECT* def = t->pDef;
    if (def && def->Kind == KIND_ITEM) {
        ZR_PLAYER* player = FindPlayerByShip(a);
        if (!player) return;
        player->PickUpItem(t);
        MarkGone(t);
        return;
    }

    TakeDamage(t, int64_t(a->Attack) - (def ? def->Param[DEFENCE_PARAM] : 0));
    StartThread(a, THREAD_HIT);
    if (a->pPlayer) a->pPlayer->OnHit(t);
    // Kept: only life exactly 0 dies; an object made with negative life takes no damage and never
    // dies of hits.
    if (t->Life != 0) {
        StartThread(t, THREAD_DAMAGED);
        return;
    }
    MarkGone(t);
    SpawnDeathObject(this, t);
    OnGroupMemberGone(a, t);
    if (a->pPlayer) {
        a->pPlayer->AddScore(t->Score);
        a->pPlayer->OnKill(t);
    }
    if (t->HasAttrib(ZR_OBJECT::ATTR_SHIP))
        if (ZR_PLAYER* owner = FindPlayerByShip(t)) owner->OnShipDestroyed();
}

void ZR_GAME::ResolveWallHit(ZR_SCROLL* h, ZR_OBJECT* o)
{
    if (!h || !o) return;
    const ZD_OBJECT* def = o->pDef;
    if (def && def->WallHit == WALLHIT_DAMAGE) {
        TakeDamage(o, h->pLayer ? h->pLayer->Power : 0);
        if (o->Life != 0) {
            StartThread(o, THREAD_DAMAGED);
            return;
        }
        MarkGone(o);
        SpawnDeathObject(this, o);
        // No attacker: the group's bonus is lost, and no score is given.
        OnGroupMemberGone(nullptr, o);
        if (o->HasAttrib(ZR_OBJECT::ATTR_SHIP))
            if (ZR_PLAYER* owner = FindPlayerByShip(o)) owner->OnShipDestroyed();
        return;
    }
    // Any other kind bounces, and only an object that a script steers.
    if (!o->pScript) return;
    o->Local.VX = (o->Prev.X - o->World.X) * 0.3f + h->SpeedX * 1.5f;
    o->Local.VY = (o->Prev.Y - o->World.Y) * 0.3f + h->SpeedY * 1.5f;
    o->SetAttrib(ZR_OBJECT::ATTR_CONTROL, false);
    o->SetAttrib(ZR_OBJECT::ATTR_NODEFENCE, true);
    StartThread(o, THREAD_BOUNCED);
}
