// The effect definition. Its seeds are skipped on reading, so an effect keeps nothing but its
// common keys.
#pragma once
#include "zd_mng.h"

// Nothing fills or reads a seed; it only gives the seed list an element type.
struct ZD_SEED {
    ZD_RANGE Range0;
    ZD_RANGE Range1;
};

class ZD_EFFECT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_EFFECT;

    ZD_ALIST<ZD_SEED*> SeedList{0};  // owned; empty after every Read
    int32_t Reserved0 = 0;        // neither read nor written
    int32_t Reserved1 = 0;

    ZD_EFFECT();
    ~ZD_EFFECT() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;

    void ClearSeeds();
};
