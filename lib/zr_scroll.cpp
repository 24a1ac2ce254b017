#include "zr_scroll.h"

#include "zd_math.h"
#include "zd_scroll.h"
#include "zd_stage.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_object.h"

namespace {

// How far a tween of `frames` frames has come after `count` steps; one of no frames is done at once.
float TweenProgress(int32_t count, int32_t frames)
{
    if (frames < 1) return 1.0f;
    return static_cast<float>(count) / static_cast<float>(frames);
}

}  // namespace

void ZR_SCROLL::Update()
{
    if (SpeedTween) StepSpeed();
    if (ColorTween) StepColor();
    const bool ignoresStop = pLayer && pLayer->IgnoreTimeStop;
    if (ignoresStop || !pGame || !pGame->TimeStop) {
        X -= SpeedX;
        Y -= SpeedY;
    }
}

void ZR_SCROLL::StepSpeed()
{
    SpeedCount = WrapAdd(SpeedCount, 1);
    const float x = TweenProgress(SpeedCount, SpeedFrames);
    SpeedX = (1.0f - x) * SpeedFromX + x * SpeedToX;
    SpeedY = (1.0f - x) * SpeedFromY + x * SpeedToY;
    if (SpeedCount >= SpeedFrames) SpeedTween = false;
}

void ZR_SCROLL::StepColor()
{
    ColorCount = WrapAdd(ColorCount, 1);
    const float x = TweenProgress(ColorCount, ColorFrames);
    float color[4];
    for (int i = 0; i < 4; i++) color[i] = (1.0f - x) * ColorFrom[i] + x * ColorTo[i];
    Color = PackColor(color);
    if (ColorCount >= ColorFrames) ColorTween = false;
}

void ZR_SCROLL::Draw()
{
    // The blend and the wrap belong to the layer; without one there is nothing to draw by.
    if (!pMap || !pLayer) return;
    const float viewX = pGame ? pGame->ViewX : 0.0f;
    const float viewY = pGame ? pGame->ViewY : 0.0f;
    ZR_SCROLL_DRAW r;
    r.pMap = pMap;
    r.ScrollX = static_cast<float>(WrapAdd(TruncToInt(viewX), TruncToInt(X)));
    r.ScrollY = static_cast<float>(WrapAdd(TruncToInt(viewY), TruncToInt(Y)));
    r.Priority = Depth;
    r.Blend = pLayer->DrawFunc;
    r.Filter = 0;
    r.Address = 0;
    r.Wrap = pLayer->WrapAround;
    r.Diffuse = Color;
    r.Specular = 0;
    DrawScroll(r);
}

ZD_SCROLL_TIP* ZR_SCROLL::TileAt(float wx, float wy, int32_t& ex, int32_t& ey) const
{
    if (!pMap || !pLayer) return nullptr;
    const int32_t tw = pMap->TipSize.X, th = pMap->TipSize.Y;
    const int32_t sx = pMap->Size.X, sy = pMap->Size.Y;
    // A tile or map size of 0 or less holds no tiles, and must not be divided by.
    if (tw < 1 || th < 1 || sx < 1 || sy < 1) return nullptr;
    const int32_t px = WrapAdd(TruncToInt(X), TruncToInt(wx));
    const int32_t py = WrapAdd(TruncToInt(wy), TruncToInt(Y));
    // Both remainder and quotient truncate toward zero, so left of or above the origin the eighths
    // come out negative and the point counts into the tile nearer to zero. In 64 bits, so that
    // INT32_MIN over a size of 1 has no overflowing quotient.
    ex = static_cast<int32_t>(int64_t(px) % tw * 8 / tw);
    ey = static_cast<int32_t>(int64_t(py) % th * 8 / th);
    int64_t col = int64_t(px) / tw, row = int64_t(py) / th;
    if (pLayer->WrapAround) {
        // The least non-negative residue: what multiplying a negative index by (1 - size) and
        // taking the remainder gives, without that product overflowing on wide maps.
        col = ((col % sx) + sx) % sx;
        row = ((row % sy) + sy) % sy;
    }
    return pMap->GetTip(static_cast<int32_t>(col), static_cast<int32_t>(row));
}
