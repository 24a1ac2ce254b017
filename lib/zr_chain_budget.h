// What the live joint chains hold of the game's ceilings on joints and trace entries. A new chain
// takes its share through TakeJoints and TakeTraceHistory, its owner's destruction gives it back
// through GiveBack, and nothing else writes the counts; the checked build compares them with the
// sums over the live chains.
#pragma once
#include <cstdint>

class ZR_JOINTCHAIN;

class ZR_CHAIN_BUDGET {
public:
    ZR_CHAIN_BUDGET(int64_t jointsMax, int64_t traceMax) : JointsMax(jointsMax), TraceMax(traceMax) {}
    ZR_CHAIN_BUDGET(const ZR_CHAIN_BUDGET&) = delete;
    ZR_CHAIN_BUDGET& operator=(const ZR_CHAIN_BUDGET&) = delete;

    // Up to wanted joints: what is left, none once no joint is.
    int32_t TakeJoints(int32_t wanted);
    // Up to wanted entries: what is left, one (the owner's own place) once no entry is.
    int32_t TakeTraceHistory(int64_t wanted);
    // The chain's share comes back; it holds none after.
    void GiveBack(ZR_JOINTCHAIN& chain);
    int64_t Joints() const { return JointsLive; }
    int64_t TraceEntries() const { return TraceLive; }

private:
    const int64_t JointsMax;
    const int64_t TraceMax;
    int64_t JointsLive = 0;
    int64_t TraceLive = 0;
};
