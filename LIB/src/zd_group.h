// The group definition.
#pragma once
#include "zd_mng.h"

class ZD_GROUP : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_GROUP;

    ZD_GROUP();
};
