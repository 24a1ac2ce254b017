// The path definition: the points an object follows, with their Bezier handles and timing.
#pragma once
#include "zd_mng.h"

class ZD_SCRIPT;

class ZD_PATH_POINT {
public:
    float PosX = 0.0f;
    float PosY = 0.0f;
    float SclX = 1.0f;  // scale reached at the end of the segment starting here
    float SclY = 1.0f;  // kept only
    int32_t Ang = 0;    // degrees reached at the end of the segment starting here
    float RangePos = 0.0f;  // kept only
    float RangeVec = 0.0f;  // kept only
    float RangeScl = 0.0f;  // kept only
    int32_t NextFrame = 60;
    int32_t StopFrame = 0;
    float CtrlBX = 0.0f;  // back handle, relative to this point
    float CtrlBY = 0.0f;
    float CtrlFX = 0.0f;  // forward handle, relative to this point
    float CtrlFY = 0.0f;
    bool CtrlLink = true;     // kept only
    bool CheckRange = false;  // kept only
    int32_t Origin = 0;       // kept only
    int32_t VecMode = 0;  // 0 shorter way, 1 increasing, 2 decreasing
    int32_t VecUse = 1;   // 0 none, 1 heading plus angle, 2 angle, 3 toward player 0 plus angle
    int32_t SclUse = 1;   // 1: the scale follows SclX
    ZD_SCRIPT* pScript = nullptr;  // inline script, owned; kept only, never resolved or run
    bool ReadNoScript = false;     // read from a record without one: none is made

    ZD_PATH_POINT() = default;
    ZD_PATH_POINT(const ZD_PATH_POINT&) = delete;
    ZD_PATH_POINT& operator=(const ZD_PATH_POINT&) = delete;
    ~ZD_PATH_POINT();

    // The inline script, made afresh, gets the given project as its owner.
    void Read(ZD_BIN* node, ZD_PROJECT* project = nullptr);
    void Write(ZD_BIN* node) const;
};

class ZD_PATH : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_PATH;

    int32_t CompMode = 1;  // 0 straight lines, 1 cubic Bezier curves
    ZD_ALIST<ZD_PATH_POINT*> Points{0};  // owned; no storage until a point arrives

    ZD_PATH();
    ~ZD_PATH() override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;

    void Clear();
};
