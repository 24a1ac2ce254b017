// The object definition.
#pragma once
#include "zd_mng.h"

// Binds the type to MNG_OBJECT, which its constructor gives ZD_MNG.
class ZD_OBJECT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_OBJECT;

    ZD_OBJECT();
};
