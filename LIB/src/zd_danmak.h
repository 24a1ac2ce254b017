// The bullet pattern definition.
#pragma once
#include "zd_mng.h"

class ZD_DANMAK : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_DANMAK;

    ZD_DANMAK();
};
