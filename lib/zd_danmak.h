// The bullet pattern definition: the parameters of an emitter that fires volleys for LIFEFRAME
// frames, most of them ranges evaluated as the emitter ages.
#pragma once
#include "zd_mng.h"

class ZD_DANMAK : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_DANMAK;
    enum { TARGET_PLAYER = 0, TARGET_MOVE = 1, TARGET_NONE = 2, TARGET_ROTATION = 3 };

    ZD_RANGE OffsetX;
    ZD_RANGE OffsetY;
    ZD_RANGE Speed{0, 200, 200};
    ZD_RANGE Angle{0, -10, 10};
    ZD_RANGE Interval{0, 10, 10};
    ZD_RANGE ShootNum{0, 1, 1};
    int32_t AddPosX = 0;
    int32_t AddPosY = 0;
    int32_t AddAngle = 0;
    int32_t AddSpeed = 0;
    int32_t TargetMode = TARGET_PLAYER;
    int32_t TargetAngle = 0;
    int32_t LifeFrame = 60;
    bool Lock = false;

    ZD_DANMAK();
    ~ZD_DANMAK() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
};
