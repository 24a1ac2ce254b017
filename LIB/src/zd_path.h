// The path definition.
#pragma once
#include "zd_mng.h"

class ZD_PATH : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_PATH;

    ZD_PATH();
};
