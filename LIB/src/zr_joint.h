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
    TRACE* pTrace = nullptr;  // TraceLength entries, newest first, owned; trace control only
    int32_t TraceLength = 0;
    ZR_OBJECT* pOwner = nullptr;

    ZR_JOINTCHAIN() = default;
    ~ZR_JOINTCHAIN();
    ZR_JOINTCHAIN(const ZR_JOINTCHAIN&) = delete;
    ZR_JOINTCHAIN& operator=(const ZR_JOINTCHAIN&) = delete;

    // One frame of the control: the owner's world angle and position, and the point a reaching
    // chain bends toward.
    void Update(int32_t angle, float x, float y, float targetX, float targetY);
    // The joints as patterns of the owner's sprite, right after the owner was drawn with record.
    void Draw(const ZR_SPRITE_DRAW& record, float viewX, float viewY);
};
