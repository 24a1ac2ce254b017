#include "zr_scroll.h"

#include "zd_debug.h"
#include "zd_math.h"
#include "zd_scroll.h"
#include "zd_stage.h"

void ZR_SCROLL::Update()
{
    ZD_NOT_BUILT("ZR_SCROLL::Update");
}

void ZR_SCROLL::Draw()
{
    ZD_NOT_BUILT("ZR_SCROLL::Draw");
}

ZD_SCROLL_TIP* ZR_SCROLL::TileAt(float wx, float wy, int32_t& ex, int32_t& ey) const
{
    if (!pMap || !pLayer) return nullptr;
    const int32_t tw = pMap->TipSize.X, th = pMap->TipSize.Y;
    const int32_t sx = pMap->Size.X, sy = pMap->Size.Y;
    // A tile or map size of 0 or less holds no tiles, and must not be divided by.
    if (tw <= 0 || th <= 0 || sx <= 0 || sy <= 0) return nullptr;
    int32_t px = WrapAdd(TruncToInt(X), TruncToInt(wx));
    int32_t py = WrapAdd(TruncToInt(wy), TruncToInt(Y));
    // The remainder is smaller than the tile in magnitude, so eight of it fit in 64 bits.
    ex = static_cast<int32_t>(static_cast<int64_t>(px % tw) * 8 / tw);
    ey = static_cast<int32_t>(static_cast<int64_t>(py % th) * 8 / th);
    int32_t col = px / tw, row = py / th;
    if (pLayer->WrapAround) {
        if (col < 0) col = WrapMul(col, WrapAdd(1, -sx));
        if (row < 0) row = WrapMul(row, WrapAdd(1, -sy));
        col %= sx;
        row %= sy;
    }
    return pMap->GetTip(col, row);
}
