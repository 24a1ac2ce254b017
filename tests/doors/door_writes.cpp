// Compiled once per case by scripts/check-doors.sh with -DDOOR_CASE=n. Each case's line says what
// the compiler must do with it: the first reads through the read access and writes through the
// doors, and must compile, so the others cannot fail for a reason of their own (a lost header, a
// bad include path); every other case writes past a door and must be refused with the text given.
#include <cstdint>

#include <string>

#include "zr_danmak.h"
#include "zr_game.h"
#include "zr_object.h"

void Touch(ZR_GAME& g, ZR_OBJECT& o, ZR_DANMAK& d)
{
#if DOOR_CASE == 0  // compiles
    int32_t sum = o.Serial() + o.ParentSerial() + o.KindBits() + static_cast<int32_t>(o.Attrib());
    sum += g.LiveObjects().Count + g.DeleteQueue().Count + (o.Firer() == nullptr ? 1 : 0);
    for (ZR_OBJECT* live : g.LiveObjects()) sum += live->Serial();
    o.SetAttrib(ZR_OBJECT::ATTR_DEFENCE, sum != 0);
    g.SetParent(&o, sum);
    g.SetFirer(&o, g.LiveObjects().Count > 0 ? g.LiveObjects()[0] : nullptr);
    ZR_DANMAK* started = g.Emitters.Create(nullptr, nullptr, &o);
    for (const ZR_DANMAK* e : g.Emitters.All()) sum += e && e->pOwner == &o ? 1 : 0;
    sum += g.Emitters.All().Count + g.Emitters.Live() + static_cast<int32_t>(g.Emitters.Scans()) + (started == &d ? 1 : 0);
    const std::string drift = g.Emitters.Drift() + g.Emitters.OwnerDrift();
    g.Emitters.StopOf(drift.empty() ? &o : nullptr);
    g.Emitters.CloseUp();
    g.DeleteObject(&o);
#elif DOOR_CASE == 1  // refused: private
    o.MadeSerial = 7;
#elif DOOR_CASE == 2  // refused: private
    o.AttribBits |= 1u << ZR_OBJECT::ATTR_DEFENCE;
#elif DOOR_CASE == 3  // refused: private
    o.NamedParent = 7;
#elif DOOR_CASE == 4  // refused: private
    o.pNamedFirer = &o;
#elif DOOR_CASE == 5  // refused: private
    o.Kinds = 3;
#elif DOOR_CASE == 6  // refused: private
    o.Index.QueueSlot = 3;
#elif DOOR_CASE == 7  // refused: private
    g.LiveList.Add(&o);
#elif DOOR_CASE == 8  // refused: private
    g.DeleteList.Count = 0;
#elif DOOR_CASE == 9  // refused: private
    g.LiveIndex.Enqueue(&o);
#elif DOOR_CASE == 10  // refused: lvalue
    o.Serial() = 7;
#elif DOOR_CASE == 11  // refused: discards qualifiers|const
    g.LiveObjects().Add(&o);
#elif DOOR_CASE == 12  // refused: read-only
    g.DeleteQueue().Count = 0;
#elif DOOR_CASE == 13  // refused: read-only
    g.LiveObjects()[0] = &o;
#elif DOOR_CASE == 14  // refused: private
    o.NamedParent = o.ParentSerial() + 1;
#elif DOOR_CASE == 15  // refused: private
    g.Emitters.List.Add(&d);
#elif DOOR_CASE == 16  // refused: private
    g.Emitters.ByOwner.Clear();
#elif DOOR_CASE == 17  // refused: private
    g.Emitters.Holes = 0;
#elif DOOR_CASE == 18  // refused: private
    g.Emitters.Remove(0);
#elif DOOR_CASE == 19  // refused: private
    g.Emitters.Compact();
#elif DOOR_CASE == 20  // refused: discards qualifiers|const
    g.Emitters.All().Add(&d);
#elif DOOR_CASE == 21  // refused: read-only
    g.Emitters.All()[0] = &d;
#elif DOOR_CASE == 22  // refused: read-only
    g.Emitters.All().Count = 0;
#elif DOOR_CASE == 23  // refused: private
    d.Slot = 0;
#elif DOOR_CASE == 24  // refused: private
    d.pOwnerNext = nullptr;
#elif DOOR_CASE == 25  // refused: deleted
    g.Emitters = g.Emitters;
#endif
}
