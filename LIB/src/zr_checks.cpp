// The game's caches against the plain forms they stand for. The checked build asks after every
// object pass and in the contact pass, and stops at the first answer that differs; tests ask
// directly.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zd_mng.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_joint.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_script.h"

namespace {

std::string Format(const char* format, long long a, long long b = 0, long long c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The first sheet of the script whose shared cell has been written; -1 when none.
int32_t WrittenBlank(const ZD_SCRIPT* script)
{
    for (int32_t s = 0; s < script->Sheets.Count; s++)
        if (script->Sheets[s] && !script->Sheets[s]->BlankIsFresh()) return s;
    return -1;
}

}  // namespace

std::string ZR_GAME::CacheDrift() const
{
    std::string drift = HomingDrift();
    if (!drift.empty()) return drift;

    const ZD_SCRIPT* lastScript = nullptr;
    int64_t joints = 0, history = 0;
    for (int32_t i = 0; i < LiveObjects().Count; i++) {
        const ZR_OBJECT* o = LiveObjects()[i];
        if (!o) continue;
        if (const ZR_JOINTCHAIN* chain = o->pChain) {
            joints += chain->JointsHeld;
            history += chain->TraceHeld;
        }
        const int32_t plain = HeadingOfVelocity(std::bit_cast<float>(o->HeadingVX), std::bit_cast<float>(o->HeadingVY));
        if (o->Heading != plain)
            return Format("the heading memo of serial %lld holds %lld where its velocity gives %lld", o->Serial(), o->Heading, plain);
        if (const ZR_SCRIPT* s = o->pScript) {
            if (const uint32_t missing = s->EffectsSwitchedOn() & ~s->EffectsOn)
                return Format("the effect word of serial %lld lacks the bits %#llx of effects that are on", o->Serial(), missing);
            // Neighbours mostly share their script: each run of one is looked at once.
            if (s->pScript && s->pScript != lastScript) {
                lastScript = s->pScript;
                if (int32_t sheet = WrittenBlank(lastScript); sheet >= 0)
                    return Format("the shared blank cell of sheet %lld of the script of serial %lld was written", sheet, o->Serial());
            }
        }
    }
    if (joints != JointsLive) return Format("the live chains hold %lld joints where their count says %lld", joints, JointsLive);
    if (history != TraceHistoryLive)
        return Format("the live chains hold %lld trace entries where their count says %lld", history, TraceHistoryLive);
    if (pProject)
        for (const ZD_MNG* resource : pProject->Resources)
            if (const ZD_SCRIPT* script = MngAs<const ZD_SCRIPT>(resource))
                if (int32_t sheet = WrittenBlank(script); sheet >= 0)
                    return Format("the shared blank cell of sheet %lld of a project script was written", sheet);

    if (int32_t entry = VelocityMemo.StaleEntry(); entry >= 0)
        return Format("velocity memo entry %lld is not the plain computation of its key", entry);
    // An owner that is not live says more than the index by owners that it then breaks.
    drift = DanmakuDrift();
    if (!drift.empty()) return drift;
    return EmitterDrift();
}

std::string ZR_GAME::DanmakuDrift() const
{
    if (Danmaku.Count == 0) return {};
    // The owners are only compared, never read: a freed one is just an address. Emitters are few
    // beside the objects, so each live object is looked for among their sorted owners.
    static std::vector<const ZR_OBJECT*> owners;
    owners.clear();
    for (const ZR_DANMAK* d : Danmaku)
        if (d) owners.push_back(d->pOwner);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    size_t live = 0;
    for (const ZR_OBJECT* o : LiveObjects())
        if (o && std::binary_search(owners.begin(), owners.end(), o)) live++;
    if (live == owners.size()) return {};
    int32_t first = 0;
    for (; first < Danmaku.Count; first++) {
        const ZR_DANMAK* d = Danmaku[first];
        if (d && std::find(LiveObjects().begin(), LiveObjects().end(), d->pOwner) == LiveObjects().end()) break;
    }
    return Format("emitter %lld of %lld names an owner that is not live", first, Danmaku.Count);
}

std::string ZR_GAME::GrazeDrift() const
{
    // Every pair the graze pass would take, first from the candidates and then from all attackers.
    std::vector<int64_t> fromCandidates, fromAll;
    auto take = [this](std::vector<int64_t>& out, int32_t i) {
        const ZR_OBJECT* a = Attackers[i];
        if (!a) return;
        for (int32_t p = 0; p < 2; p++)
            if (const ZR_PLAYER* player = GetPlayer(p); player && Grazes(a, player->pShip)) out.push_back(int64_t(i) * 2 + p);
    };
    for (int32_t i : GrazeCandidates) {
        if (i < 0 || i >= Attackers.Count) return Format("graze candidate %lld lies past the %lld attackers", i, Attackers.Count);
        take(fromCandidates, i);
    }
    for (int32_t i = 0; i < Attackers.Count; i++) take(fromAll, i);
    if (fromCandidates == fromAll) return {};
    size_t k = 0;
    while (k < fromCandidates.size() && k < fromAll.size() && fromCandidates[k] == fromAll[k]) k++;
    const int64_t missed = k < fromAll.size() ? fromAll[k] : fromCandidates[k];
    return Format("the graze candidates give %lld grazes where the full pass gives %lld, first apart at attacker %lld",
                  static_cast<long long>(fromCandidates.size()), static_cast<long long>(fromAll.size()), missed / 2);
}

void ZR_GAME::CheckContactDeathsEmpty() const
{
    if constexpr (CHECKED_BUILD)
        if (!ContactDeaths.empty())
            CacheDrifted("the last contact pass",
                         Format("%lld of its deaths are still kept", static_cast<long long>(ContactDeaths.size())).c_str());
}

void ZR_GAME::CheckContactDeathsSorted(bool searched, std::ptrdiff_t sorted) const
{
    if constexpr (CHECKED_BUILD)
        if (searched && !std::is_sorted(ContactDeaths.begin(), ContactDeaths.begin() + sorted))
            CacheDrifted("the wall pass", "the attack pass's deaths were searched unsorted");
}
