#include "zd_digest.h"

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "zd_project.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

// FNV-1a over whole 32-bit words, one word a value (floats by their bits, narrower values
// widened with zeros), so padding never enters and each value costs one multiply.
class DIGEST {
public:
    uint64_t Value = 0xCBF29CE484222325ull;

    template <class T>
    void Add(const T& v)
    {
        static_assert(sizeof(T) <= sizeof(uint32_t) && std::is_trivially_copyable_v<T>);
        uint32_t word = 0;
        std::memcpy(&word, &v, sizeof(T));
        Value = (Value ^ word) * 0x100000001B3ull;
    }
    void AddState(const ZR_OBJECT::STATE& s)
    {
        Add(s.X), Add(s.Y), Add(s.VX), Add(s.VY), Add(s.Angle), Add(s.Zoom);
        for (int i = 0; i < 4; i++) Add(s.MulColor0[i]), Add(s.AddColor0[i]), Add(s.MulColor1[i]), Add(s.AddColor1[i]);
    }
};

constexpr int32_t PREFETCH_AHEAD = 4;

// The lines of an object that the digest reads.
void Prefetch(const ZR_OBJECT* o)
{
    if (!o) return;
    for (const void* p : {static_cast<const void*>(o), static_cast<const void*>(&o->Direction),
                          static_cast<const void*>(&o->Vars[0]), static_cast<const void*>(&o->Work[0]),
                          static_cast<const void*>(&o->Work[ZR_OBJECT::WORKS - 1]), static_cast<const void*>(&o->Local.X),
                          static_cast<const void*>(&o->Local.AddColor1[3]), static_cast<const void*>(&o->World.X),
                          static_cast<const void*>(&o->World.AddColor1[3])})
        __builtin_prefetch(p);
}

}  // namespace

uint64_t GameDigest(const ZR_GAME& g)
{
    DIGEST d;
    d.Add(g.Frozen), d.Add(g.TimeStop), d.Add(g.Paused), d.Add(g.GameOver), d.Add(g.GameOverState), d.Add(g.GameOverTimer);
    d.Add(g.PauseState), d.Add(g.Frame), d.Add(g.Scene), d.Add(g.Step), d.Add(g.PlayerType), d.Add(g.StageIndex);
    d.Add(g.NextStage), d.Add(g.NextSerial), d.Add(g.ViewX), d.Add(g.ViewY), d.Add(g.InputHeld), d.Add(g.InputPressed);
    d.Add(g.LastSpawnSerial), d.Add(g.LiveObjects().Count), d.Add(g.Players.Count), d.Add(g.Emitters.All().Count);
    // Playing and Recording are left out: they are all that tells a play from its replay, whose
    // frames must digest alike.
    d.Add(g.AppearList.Count), d.Add(g.GroupAppearList.Count);
    for (int32_t v : g.StageFlags) d.Add(v);
    for (int32_t v : g.GlobalFlags) d.Add(v);
    if (g.pProject) {
        const ZD_RANDOM& r = g.pProject->Random[0];
        d.Add(r.Index);
        for (uint32_t w : r.State) d.Add(w);
    }
    for (int32_t i = 0; i < g.LiveObjects().Count; i++) {
        const ZR_OBJECT* o = g.LiveObjects()[i];
        // Objects lie apart on the heap: the ones a few ahead are fetched while this one digests.
        if (i + PREFETCH_AHEAD < g.LiveObjects().Count) Prefetch(g.LiveObjects()[i + PREFETCH_AHEAD]);
        if (!o) continue;
        d.Add(o->Serial()), d.Add(o->DeleteQueued), d.Add(o->PriorityId), d.Add(o->Attrib()), d.Add(o->Link), d.Add(o->ParentSerial());
        d.Add(o->Direction), d.Add(o->Life), d.Add(o->Score), d.Add(o->Attack), d.Add(o->Pattern), d.Add(o->PatternSel);
        d.Add(o->AnimFrame), d.Add(o->AnimCount), d.Add(o->InvincibleCount()), d.Add(o->EmitterCount);
        for (int32_t v : o->Vars) d.Add(v);
        for (const ZR_OBJECT::WORK& w : o->Work) d.Add(w.Used), d.Add(w.Value);
        d.AddState(o->Local);
        d.AddState(o->World);
    }
    for (const ZR_PLAYER* p : g.Players) {
        if (!p) continue;
        d.Add(p->Score);
    }
    return d.Value;
}
