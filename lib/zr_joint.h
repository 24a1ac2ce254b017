// Joint chains: a row of joints hanging from a live object, moved by reach, trace or rope control,
// each able to carry a child object.
#pragma once
#include <cstdint>

#include "zd_list.h"
#include "zd_mng.h"

class ZR_OBJECT;
struct ZR_SPRITE_DRAW;

class ZR_OBJECT_JOINT {
public:
    float MinAngle = 0.0f;  // radians
    float MaxAngle = 0.0f;
    float MaxDelta = 0.0f;  // radians per frame
    float MinDis = 0.0f;
    float MaxDis = 0.0f;
    int32_t PtnNo = 0;
    int32_t TraceSpan = 0;
    ZD_GUID Object;
    int32_t ChildSerial = 0;
    int32_t AbsAngle = 0;
    int32_t RelAngle = 0;
    float X = 0.0f;
    float Y = 0.0f;
    float DrawX = 0.0f;
    float DrawY = 0.0f;
};

class ZR_JOINTCHAIN {
public:
    enum { CONTROL_REACH = 0, CONTROL_TRACE = 2, CONTROL_ROPE = 3 };

    struct TRACE {
        float X;
        float Y;
        int32_t Angle;
    };

    ZD_ALIST<ZR_OBJECT_JOINT*> Joints;  // owned
    int32_t Control = 0;
    int32_t DrawType = 0;
    int32_t BaseAngle = 0;
    bool Initialised = false;
    // TraceLength entries, owned; trace control only. A ring: the newest sits at TraceHead and
    // each older one in the slot after it, so a frame writes one entry instead of moving them all.
    TRACE* pTrace = nullptr;
    int32_t TraceLength = 0;
    int32_t TraceHead = 0;
    ZR_OBJECT* pOwner = nullptr;
    // What the chain holds of its game's ceilings on the joints and the trace history of all live
    // chains (0 for a chain no game made), given back when its owner is destroyed.
    int32_t JointsHeld = 0;
    int32_t TraceHeld = 0;

    ZR_JOINTCHAIN() = default;
    ~ZR_JOINTCHAIN();
    ZR_JOINTCHAIN(const ZR_JOINTCHAIN&) = delete;
    ZR_JOINTCHAIN& operator=(const ZR_JOINTCHAIN&) = delete;

    // One frame of the control: the owner's world angle and position, and the point a reaching
    // chain bends toward.
    void Update(int32_t angle, float x, float y, float targetX, float targetY);
    // The joints as patterns of the owner's sprite, right after the owner was drawn with record.
    void Draw(const ZR_SPRITE_DRAW& record, float viewX, float viewY);

    // Places the joints from joint 0 outward by their relative angles and lengths.
    void Layout();
    // The trace entry of `age` frames ago, 0 the newest (below TraceLength).
    const TRACE& TraceEntry(int32_t age) const
    {
        int32_t slot = TraceHead + age;
        if (slot >= TraceLength) slot -= TraceLength;
        return pTrace[slot];
    }
    // One pass of cyclic coordinate descent bending the chain toward the target.
    void SolveReach(int32_t angle, float x, float y, float targetX, float targetY);
    // The joints retrace the owner's own path.
    void FollowTrace(int32_t angle, float x, float y);
    // The chain hangs between the owner and the owner's parent.
    void FollowRope(int32_t angle, float x, float y);

private:
    // Layout from joint `first` on: the joints before it keep their places and angles.
    void LayoutFrom(int32_t first);
};
