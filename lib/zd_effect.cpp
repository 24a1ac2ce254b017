#include "zd_effect.h"

ZD_EFFECT::ZD_EFFECT() : ZD_MNG(KIND) {}

ZD_EFFECT::~ZD_EFFECT()
{
    ClearSeeds();
}

void ZD_EFFECT::ClearSeeds()
{
    for (ZD_SEED* seed : SeedList) delete seed;
    SeedList.Count = 0;
}

void ZD_EFFECT::Read(ZD_BIN* node)
{
    ClearSeeds();
    ZD_MNG::Read(node);
    // The count is read and dropped: the seeds themselves are skipped.
    (void)node->GetInt("SEEDNUM", 0);
}

void ZD_EFFECT::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("SEEDNUM", SeedList.Count);
    for (int32_t i = 0; i < SeedList.Count; i++) node->CreateChildAt("SEED", i);
}
