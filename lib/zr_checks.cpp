// The game's caches against the plain forms they stand for. The checked build asks after every
// object pass and in the contact pass, and stops at the first answer that differs; tests ask
// directly.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zd_debug.h"
#include "zd_script.h"
#include "zr_danmak.h"
#include "zr_formations.h"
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

void ZR_GAME::CheckCaches(const char* when) const
{
    if constexpr (CHECKED_BUILD) {
        const std::string drift = CacheDrift();
        if (!drift.empty()) CacheDrifted(when, drift.c_str());
    }
}

std::string ZR_GAME::CacheDrift() const
{
    std::string drift = HomingTargets.Drift();
    if (!drift.empty()) return drift;
    drift = pFormations->Drift();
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
        if (const int32_t run = o->DrawChildren.RunDrift(); run >= 0)
            return Format("the draw list of serial %lld holds its run %lld apart from its nodes", o->Serial(), run);
        const int32_t plain = HeadingOfVelocity(std::bit_cast<float>(o->HeadingVX), std::bit_cast<float>(o->HeadingVY));
        if (o->Heading != plain)
            return Format("the heading memo of serial %lld holds %lld where its velocity gives %lld", o->Serial(), o->Heading, plain);
        if (const ZR_SCRIPT* s = o->pScript) {
            if (const uint32_t missing = s->EffectsSwitchedOn() & ~s->EffectsOn)
                return Format("the effect word of serial %lld lacks the bits %#llx of effects that are on", o->Serial(), missing);
            // A frame writes a cell only where a thread of a running context steps off it
            // (ZR_SCRIPT::Advance), into that context's own script; contexts run only in the object
            // pass, which destroys nothing (its deletions wait in the queue), and a script is loaded,
            // resolved and inherited before the first frame. So the scripts of the live list are all
            // a frame can have written. Neighbours mostly share their script: each run of one is
            // looked at once.
            if (s->pScript && s->pScript != lastScript) {
                lastScript = s->pScript;
                if (int32_t sheet = WrittenBlank(lastScript); sheet >= 0)
                    return Format("the shared blank cell of sheet %lld of the script of serial %lld was written", sheet, o->Serial());
            }
        }
    }
    if (joints != ChainBudget.Joints())
        return Format("the live chains hold %lld joints where their count says %lld", joints, ChainBudget.Joints());
    if (history != ChainBudget.TraceEntries())
        return Format("the live chains hold %lld trace entries where their count says %lld", history, ChainBudget.TraceEntries());

    if (int32_t entry = VelocityMemo.StaleEntry(); entry >= 0)
        return Format("velocity memo entry %lld is not the plain computation of its key", entry);
    // An owner that is not live says more than the index by owners that it then breaks.
    drift = Emitters.OwnerDrift();
    if (!drift.empty()) return drift;
    return Emitters.Drift();
}

