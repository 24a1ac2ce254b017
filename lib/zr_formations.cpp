// The formations' members by serial, and the plain walk that serials listed twice fall back on.
#include "zr_formations.h"

#include <cstdint>
#include <string>

#include "zd_math.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_stage.h"

namespace {

// Bit 32 is set in every key, so even serial 0 gives a nonzero one, and the cast through uint32_t
// keeps a negative serial from spreading into it: -1 becomes 0x1FFFFFFFF.
uint64_t GroupSlotKey(int32_t serial)
{
    return uint64_t(uint32_t(serial)) | (uint64_t(1) << 32);
}

}  // namespace

void ZR_FORMATIONS::Join(APPEAR* record, int32_t serial)
{
    // Read before the append, so it is the index the new serial gets.
    const int32_t slot = record->Members.Count;
    record->Members.Add(serial);
    if (serial == 0) return;  // counts as a gone member's slot
    record->Listed++;
    if (Walk) return;
    bool inserted = false;
    SLOT& at = BySerial.Insert(GroupSlotKey(serial), inserted);
    if (inserted)
        at = SLOT{record, slot};
    else
        Walk = true;  // serials wrapped round: every record that holds it must hear
}

// A formation pays only if every member fell to an attacker: one that leaves with none sets Broken
// for good, so of three members, one gone by itself and two downed give Done but no bonus. Until
// AllSpawned is set, an empty formation is not finished.
void ZR_FORMATIONS::Leave(APPEAR* record, ZR_OBJECT* attacker, ZR_OBJECT* member, int32_t others)
{
    bool done = others == 0 && record->AllSpawned;
    if (!attacker) {
        record->Broken = true;
    } else if (done && !record->Broken) {
        if (record->pBonusObject)
            if (ZR_OBJECT* bonus = Game.CreateObject(record->pBonusObject, nullptr)) {
                bonus->Local.X = member->World.X;
                bonus->Local.Y = member->World.Y;
                bonus->World = bonus->Local;
            }
        // An attacker without a player still brings the bonus object, but no score.
        if (ZR_PLAYER* player = attacker->pPlayer) player->Score = ClampedAdd(player->Score, record->BonusScore, INT32_MIN, INT32_MAX);
    }
    // Counted and drawn as before: the record keeps its place in the list until the appearances.
    if (done) record->Done = true;
}

void ZR_FORMATIONS::MemberGone(ZR_OBJECT* attacker, ZR_OBJECT* member)
{
    if (!member || !member->HasAttrib(ZR_OBJECT::ATTR_GROUPMEMBER)) return;
    const int32_t serial = member->Serial();
    if (Walk || serial == 0) {
        GoneByWalk(attacker, member);
        return;
    }
    const uint64_t key = GroupSlotKey(serial);
    const SLOT* at = BySerial.Find(key);
    Seen++;
    if (!at) return;
    // Taken out of the entry before Erase, after which at must not be used. Leave comes last, so
    // index and count already agree when it creates the bonus object.
    APPEAR* record = at->pRecord;
    record->Members[at->Slot] = 0;
    record->Listed--;
    BySerial.Erase(key);
    Leave(record, attacker, member, record->Listed);
}

// The plain form: every slot of every record.
void ZR_FORMATIONS::GoneByWalk(ZR_OBJECT* attacker, ZR_OBJECT* member)
{
    const int32_t serial = member->Serial();
    for (int32_t i = 0; i < Game.GroupAppearList.Count; i++) {
        APPEAR* record = Game.GroupAppearList[i];
        // A finished record had all its slots at 0, which a member with serial 0 would match,
        // paying the bonus again.
        if (!record || record->Done) continue;
        Seen += record->Members.Count;
        bool held = false;
        int32_t others = 0;
        // No stop at the first match: with slots 7, 0, 9, 7 and serial 7, both sevens are cleared,
        // Listed falls from 3 to 1, others is 1 and Leave runs once.
        for (int32_t& slot : record->Members) {
            if (slot == serial) {
                // Join never counted a 0, so matching one must not lower Listed.
                if (slot != 0) record->Listed--;
                slot = 0;
                held = true;
            } else if (slot != 0) {
                others++;
            }
        }
        if (held) Leave(record, attacker, member, others);
    }
}

std::string ZR_FORMATIONS::Drift() const
{
    int32_t listed = 0;
    for (int32_t i = 0; i < Game.GroupAppearList.Count; i++) {
        const APPEAR* record = Game.GroupAppearList[i];
        if (!record) continue;
        int32_t held = 0;
        for (int32_t slot = 0; slot < record->Members.Count; slot++) {
            const int32_t serial = record->Members[slot];
            if (serial == 0) continue;
            held++;
            if (Walk) continue;
            const SLOT* at = BySerial.Find(GroupSlotKey(serial));
            if (!at || at->pRecord != record || at->Slot != slot)
                return "formation " + std::to_string(i) + " holds serial " + std::to_string(serial) + " in slot " + std::to_string(slot) +
                       " where the member index does not";
        }
        if (held != record->Listed)
            return "formation " + std::to_string(i) + " holds " + std::to_string(held) + " members where its count says " +
                   std::to_string(record->Listed);
        listed += held;
    }
    // Each listed serial has found its own entry by now, so a differing count means entries no
    // formation holds.
    if (!Walk && BySerial.Count != listed)
        return "the member index holds " + std::to_string(BySerial.Count) + " members where the formations hold " + std::to_string(listed);
    return {};
}

void ZR_FORMATIONS::Clear()
{
    BySerial.Clear();
    // Nothing else ends the walk; Seen runs on as a total.
    Walk = false;
}
