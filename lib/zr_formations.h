// The formations' members by serial: each listed member's record and slot, so that a member
// leaving costs its own slot, not every slot of every formation. A serial listed twice (or 0) is
// left to the plain walk of every record's slots, which the checked build compares it with.
#pragma once
#include <cstdint>
#include <iosfwd>

#include "zd_list.h"
#include "zr_game.h"

class ZR_OBJECT;

class ZR_FORMATIONS {
public:
    using APPEAR = ZR_GAME::APPEAR;

    explicit ZR_FORMATIONS(ZR_GAME& game) : Game(game) {}
    ZR_FORMATIONS(const ZR_FORMATIONS&) = delete;
    ZR_FORMATIONS& operator=(const ZR_FORMATIONS&) = delete;

    // The one door to a formation's members and to the index: the member's serial joins the
    // record's Members.
    void Join(APPEAR* record, int32_t serial);
    // A member left, downed by the attacker or (null) otherwise gone: its formation breaks, or
    // pays its bonus once its last member is down.
    void MemberGone(ZR_OBJECT* attacker, ZR_OBJECT* member);
    // The records go (ZR_GAME::ClearAppears): so does what the index says of them.
    void Clear();

    // Where the index no longer says what a walk of the formations' members says; empty when it holds.
    std::string Drift() const;
    // Member slots looked at by the leaves, for the runner and tests.
    int64_t SlotsSeen() const { return Seen; }

private:
    // Where a formation holds a member: its record and its slot of Members.
    struct SLOT {
        APPEAR* pRecord;
        int32_t Slot;
    };
    ZR_GAME& Game;
    ZD_KEYMAP<SLOT> BySerial;
    bool Walk = false;
    int64_t Seen = 0;

    void GoneByWalk(ZR_OBJECT* attacker, ZR_OBJECT* member);
    // The record has lost the member, others of its members still listed.
    void Leave(APPEAR* record, ZR_OBJECT* attacker, ZR_OBJECT* member, int32_t others);
};
