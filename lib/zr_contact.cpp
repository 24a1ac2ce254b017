#include "zr_contact.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zd_debug.h"
#include "zd_object.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zr_formations.h"
#include "zr_game.h"
#include "zr_game_hooks.h"
#include "zr_hit.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_pool.h"
#include "zr_script.h"
#include "zr_scroll.h"

namespace {

constexpr int32_t KIND_ITEM = 9;
constexpr int32_t WALLHIT_DAMAGE = 1;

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

std::string Format(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
std::string Format(const char* format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

// The object can no longer be hit and is on its way out; its script finishes it.
void ZR_CONTACTS::MarkGone(ZR_OBJECT* o)
{
    o->SetAttrib(ZR_OBJECT::ATTR_DEFENCE, false);
    o->SetAttrib(ZR_OBJECT::ATTR_DYING, true);
    StartThread(o, ZR_SCRIPT::THREAD_GONE);
    // Only the contact pass resolves contacts; a death kept from outside it would still be held
    // when the next pass begins, where the checked build stops.
    ContactDeaths.push_back(o);
}

// The geometry of a graze: what the attack pass reads while the attacker is in the cache.
[[gnu::always_inline]] inline bool ZR_CONTACTS::MayGraze(const ZR_OBJECT* a, const ZR_OBJECT* ship)
{
    return ship && ship != a && (a->HitMask & ship->KindBits()) != 0 && a->AttackArea.Overlaps(ship->GrazeArea);
}

bool ZR_CONTACTS::Grazes(const ZR_OBJECT* a, const ZR_OBJECT* ship)
{
    return MayGraze(a, ship) && a->HasAttrib(ZR_OBJECT::ATTR_ATTACK) && ship->HasAttrib(ZR_OBJECT::ATTR_DEFENCE);
}

void ZR_CONTACTS::Collide()
{
    CheckContactDeathsEmpty();
    AttackPass();
    GrazePass();
    WallPass();
    // The deaths point at objects that may be freed before the next frame.
    ContactDeaths.clear();
}

// The buckets of the named bits merged back into list order: a target of several named bits sits
// in each of their buckets and is visited once. Inlined whole: a call per attacker is a tenth of
// the attack pass's instructions.
template <class VISIT>
[[gnu::always_inline]] inline void ZR_CONTACTS::ForEachTargetOf(uint32_t named, VISIT&& visit) const
{
    if (named == 0) return;
    // Most masks name one bit: its bucket is already in list order.
    if ((named & (named - 1)) == 0) {
        for (int32_t next : TargetsByKind[std::countr_zero(named)]) visit(next);
        return;
    }
    struct HEAD {
        const std::vector<int32_t>* List;
        size_t At;
    };
    HEAD heads[32];
    int32_t n = 0;
    for (uint32_t bits = named; bits; bits &= bits - 1) heads[n++] = HEAD{&TargetsByKind[std::countr_zero(bits)], 0};
    while (n > 0) {
        // The smallest index at the head of any bucket.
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

// Each attacker visits only the targets that share a kind bit with its hit mask, so the contacts
// and their order are those of trying every pair.
void ZR_CONTACTS::AttackPass()
{
    const int32_t attackers = Attackers.Count;
    const int32_t targets = Targets.Count;
    uint32_t filled = 0;
    for (std::vector<int32_t>& bucket : TargetsByKind) bucket.clear();
    for (int32_t i = 0; i < targets; i++) {
        // Far ahead: the loop does little but wait for each target's kind bits.
        constexpr int32_t AHEAD = 48;
        if (i + AHEAD < targets)
            if (const ZR_OBJECT* ahead = Targets[i + AHEAD]) ahead->PrefetchKindBits();
        const ZR_OBJECT* t = Targets[i];
        if (!t) continue;
        for (uint32_t bits = static_cast<uint32_t>(t->KindBits()); bits; bits &= bits - 1) {
            int32_t b = std::countr_zero(bits);
            TargetsByKind[b].push_back(i);
            filled |= 1u << b;
        }
    }
    KindsFilled = filled;
    // The graze pass's geometry is read here, while each attacker is in the cache: areas are built
    // only by the object pass and kind bits and masks only at creation, so only a change of players
    // or ships voids what this finds.
    for (int32_t p = 0; p < 2; p++) {
        GrazeSeen.pPlayers[p] = Game.GetPlayer(p);
        GrazeSeen.pShips[p] = GrazeSeen.pPlayers[p] ? GrazeSeen.pPlayers[p]->pShip : nullptr;
    }
    GrazeSeen.Attackers = attackers;
    GrazeCandidates.clear();
    int64_t testsLeft = ATTACK_TESTS_MAX;
    int64_t rectTestsLeft = ATTACK_RECT_TESTS_MAX;
    for (int32_t i = 0; i < attackers; i++) {
        PrefetchAttacker(Attackers, i);
        ZR_OBJECT* a = Attackers[i];
        if (!a) continue;
        for (const ZR_OBJECT* ship : GrazeSeen.pShips)
            if (MayGraze(a, ship)) {
                GrazeCandidates.push_back(i);
                break;
            }
        // Attackers times targets is the data's to make large: past the frame's ceiling the rest
        // try nothing, and only their graze candidates are still taken.
        const uint32_t named = static_cast<uint32_t>(a->HitMask) & filled;
        int64_t tries = 0;
        for (uint32_t bits = named; bits; bits &= bits - 1) tries += static_cast<int64_t>(TargetsByKind[std::countr_zero(bits)].size());
        if (tries > testsLeft) testsLeft = 0;
        if (testsLeft == 0) continue;
        testsLeft -= tries;
        AttackTests += tries;
        // The areas first: most pairs do not touch, and the test of the attributes would reach
        // one more line of the attacker.
        ForEachTargetOf(named, [this, a, &rectTestsLeft](int32_t next) {
            ZR_OBJECT* t = Targets[next];
            if (t == a || !a->AttackArea.Overlaps(t->DefenceArea, rectTestsLeft) || !CanStrike(a, t)) return;
            ResolveHit(a, t);
        });
    }
    AttackRectTests += ATTACK_RECT_TESTS_MAX - rectTestsLeft;
    CheckBuckets();
}

bool ZR_CONTACTS::GrazeSeenHolds() const
{
    // Only the object pass adds attackers: none comes or goes while the contacts are resolved.
    if constexpr (CHECKED_BUILD)
        if (Attackers.Count != GrazeSeen.Attackers)
            CacheDrifted("the attack pass", "attackers came or went while its contacts were resolved");
    bool unchanged = true;
    for (int32_t p = 0; p < 2 && unchanged; p++) {
        ZR_PLAYER* player = Game.GetPlayer(p);
        unchanged = player == GrazeSeen.pPlayers[p] && (player ? player->pShip : nullptr) == GrazeSeen.pShips[p];
    }
    return unchanged;
}

// For the first two players only.
void ZR_CONTACTS::GrazePass()
{
    auto graze = [this](ZR_OBJECT* a) {
        for (int32_t p = 0; p < 2; p++) {
            ZR_PLAYER* player = Game.GetPlayer(p);
            if (!player || !Grazes(a, player->pShip)) continue;
            if (const ZR_GAME_HOOKS* hooks = Game.HooksIfAny(); hooks && hooks->WatchGraze) hooks->WatchGraze(*player, *a);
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

// Every wall check against every hit layer, so one object can touch several; the frame's tests
// stop at their ceiling, as objects times layers is the data's to make large.
void ZR_CONTACTS::WallPass()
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
    int64_t testsLeft = WALL_TESTS_MAX;
    for (int32_t i = 0; i < checks && testsLeft > 0; i++) {
        ZR_OBJECT* o = WallChecks[i];
        if (!o) continue;
        const int32_t tested = static_cast<int32_t>(std::min<int64_t>(walls, testsLeft));
        testsLeft -= tested;
        WallTests += tested;
        for (int32_t j = 0; j < tested; j++) {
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

void ZR_CONTACTS::ResolveHit(ZR_OBJECT* a, ZR_OBJECT* t)
{
    if (!a || !t) return;
    if (const ZR_GAME_HOOKS* hooks = Game.HooksIfAny(); hooks && hooks->WatchHit) hooks->WatchHit(*a, *t);
    const ZD_OBJECT* def = t->pDef;
    if (def && def->Kind == KIND_ITEM) {
        ZR_PLAYER* player = Game.FindPlayerByShip(a);
        if (!player) return;
        if (!player->PickUpItem(t)) return;
        MarkGone(t);
        return;
    }

    TakeDamage(t, int64_t(a->Attack) - (def ? def->Param[ZD_OBJECT::PARAM_DEFENCE] : 0));
    StartThread(a, ZR_SCRIPT::THREAD_HIT);
    if (a->pPlayer) a->pPlayer->OnHit(t);
    // Kept: only life exactly 0 dies; an object made with negative life takes no damage and never
    // dies of hits.
    if (t->Life != 0) {
        StartThread(t, ZR_SCRIPT::THREAD_DAMAGED);
        return;
    }
    MarkGone(t);
    SpawnDeathObject(&Game, t);
    Game.Formations().MemberGone(a, t);
    if (a->pPlayer) {
        a->pPlayer->AddScore(t->Score);
        a->pPlayer->OnKill(t);
    }
    if (t->HasAttrib(ZR_OBJECT::ATTR_SHIP))
        if (ZR_PLAYER* owner = Game.FindPlayerByShip(t)) owner->OnShipDestroyed();
}

void ZR_CONTACTS::ResolveWallHit(ZR_SCROLL* h, ZR_OBJECT* o)
{
    if (!h || !o) return;
    const ZD_OBJECT* def = o->pDef;
    if (def && def->WallHit == WALLHIT_DAMAGE) {
        TakeDamage(o, h->pLayer ? h->pLayer->Power : 0);
        if (o->Life != 0) {
            StartThread(o, ZR_SCRIPT::THREAD_DAMAGED);
            return;
        }
        MarkGone(o);
        SpawnDeathObject(&Game, o);
        // No attacker: the group's bonus is lost, and no score is given.
        Game.Formations().MemberGone(nullptr, o);
        if (o->HasAttrib(ZR_OBJECT::ATTR_SHIP))
            if (ZR_PLAYER* owner = Game.FindPlayerByShip(o)) owner->OnShipDestroyed();
        return;
    }
    // Any other kind bounces, and only an object that a script steers.
    if (!o->pScript) return;
    o->Local.VX = (o->Prev.X - o->World.X) * 0.3f + h->SpeedX * 1.5f;
    o->Local.VY = (o->Prev.Y - o->World.Y) * 0.3f + h->SpeedY * 1.5f;
    o->SetAttrib(ZR_OBJECT::ATTR_CONTROL, false);
    o->SetAttrib(ZR_OBJECT::ATTR_NODEFENCE, true);
    StartThread(o, ZR_SCRIPT::THREAD_BOUNCED);
}

// ---- the caches against their plain forms ----

std::string ZR_CONTACTS::GrazeDrift() const
{
    // Every pair the graze pass would take, first from the candidates and then from all attackers.
    std::vector<int64_t> fromCandidates, fromAll;
    auto take = [this](std::vector<int64_t>& out, int32_t i) {
        const ZR_OBJECT* a = Attackers[i];
        if (!a) return;
        for (int32_t p = 0; p < 2; p++)
            if (const ZR_PLAYER* player = Game.GetPlayer(p); player && Grazes(a, player->pShip)) out.push_back(int64_t(i) * 2 + p);
    };
    for (int32_t i : GrazeCandidates) {
        if (i < 0 || i >= Attackers.Count) return Format("graze candidate %d lies past the %d attackers", i, Attackers.Count);
        take(fromCandidates, i);
    }
    for (int32_t i = 0; i < Attackers.Count; i++) take(fromAll, i);
    if (fromCandidates == fromAll) return {};
    size_t k = 0;
    while (k < fromCandidates.size() && k < fromAll.size() && fromCandidates[k] == fromAll[k]) k++;
    const int64_t missed = k < fromAll.size() ? fromAll[k] : fromCandidates[k];
    return Format("the graze candidates give %zu grazes where the full pass gives %zu, first apart at attacker %lld",
                  fromCandidates.size(), fromAll.size(), static_cast<long long>(missed / 2));
}

std::string ZR_CONTACTS::BucketDrift() const
{
    // What an attacker tries depends on its mask alone, and a kind gives the mask: each mask is
    // looked at once, at its first attacker.
    std::vector<uint32_t> seen;
    std::vector<int32_t> tried, plain;
    for (int32_t i = 0; i < Attackers.Count; i++) {
        const ZR_OBJECT* a = Attackers[i];
        if (!a) continue;
        const uint32_t mask = static_cast<uint32_t>(a->HitMask);
        if (std::find(seen.begin(), seen.end(), mask) != seen.end()) continue;
        seen.push_back(mask);
        tried.clear();
        plain.clear();
        ForEachTargetOf(mask & KindsFilled, [&tried](int32_t j) { tried.push_back(j); });
        for (int32_t j = 0; j < Targets.Count; j++)
            if (const ZR_OBJECT* t = Targets[j]; t && (mask & static_cast<uint32_t>(t->KindBits())) != 0) plain.push_back(j);
        if (tried == plain) continue;
        size_t k = 0;
        while (k < tried.size() && k < plain.size() && tried[k] == plain[k]) k++;
        return Format("the kind buckets let attacker %d try %zu targets where trying every pair gives %zu, first apart at pair %zu",
                      i, tried.size(), plain.size(), k);
    }
    return {};
}

void ZR_CONTACTS::BUCKET_DRIFT::Misplace(ZR_CONTACTS& contacts, int32_t bit, size_t entry, int32_t target)
{
    contacts.TargetsByKind[bit][entry] = target;
}

void ZR_CONTACTS::CheckContactDeathsEmpty() const
{
    if constexpr (CHECKED_BUILD)
        if (!ContactDeaths.empty())
            CacheDrifted("the last contact pass", Format("%zu of its deaths are still kept", ContactDeaths.size()).c_str());
}

void ZR_CONTACTS::CheckContactDeathsSorted(bool searched, std::ptrdiff_t sorted) const
{
    if constexpr (CHECKED_BUILD)
        if (searched && !std::is_sorted(ContactDeaths.begin(), ContactDeaths.begin() + sorted))
            CacheDrifted("the wall pass", "the attack pass's deaths were searched unsorted");
}

void ZR_CONTACTS::CheckGrazeCandidates() const
{
    if constexpr (CHECKED_BUILD) {
        const std::string drift = GrazeDrift();
        if (!drift.empty()) CacheDrifted("the attack pass", drift.c_str());
    }
}

void ZR_CONTACTS::CheckBuckets() const
{
    if constexpr (CHECKED_BUILD) {
        const std::string drift = BucketDrift();
        if (!drift.empty()) CacheDrifted("the attack pass", drift.c_str());
    }
}
