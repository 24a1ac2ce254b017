#include "zr_hit.h"

#include <algorithm>
#include <cmath>

#include "zd_math.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_pool.h"

const uint32_t ZR_TILESHAPE_MASKS[ZR_TILESHAPES * ZR_TILESHAPE_ROWS] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // nothing
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // the whole tile
    0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00,  // the inner 6 by 6 square
    0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00,  // the central 4 by 4 square
    0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80,  // triangle, top-left corner
    0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01,  // triangle, top-right corner
    0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF,  // triangle, bottom-left corner
    0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF,  // triangle, bottom-right corner
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // lower half
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,  // upper half
    0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0,  // left half
    0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,  // right half
    0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00,  // top-left quarter
    0x0F, 0x0F, 0x0F, 0x0F, 0x00, 0x00, 0x00, 0x00,  // top-right quarter
    0x00, 0x00, 0x00, 0x00, 0xF0, 0xF0, 0xF0, 0xF0,  // bottom-left quarter
    0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F,  // bottom-right quarter
};

bool TileShapeHit(int32_t shape, int32_t x8, int32_t y8)
{
    uint32_t row = ZR_TILESHAPE_MASKS[(shape & 15) * ZR_TILESHAPE_ROWS + (y8 & 7)];
    return (row & (0x80u >> (x8 & 7))) != 0;
}

namespace {

// The running left, top, right and bottom of a build; an area built from nothing keeps a box far
// outside any play field, so it overlaps nothing.
struct EXTENT {
    float Left = 100000.0f, Top = 100000.0f, Right = -100000.0f, Bottom = -100000.0f;

    void Take(const ZD_RECTF& r)
    {
        if (r.X < Left) Left = r.X;
        if (r.Y < Top) Top = r.Y;
        if (Right < r.X + r.W) Right = r.X + r.W;
        if (Bottom < r.Y + r.H) Bottom = r.Y + r.H;
    }
    ZD_RECTF Box() const { return ZD_RECTF{Left, Top, Right - Left, Bottom - Top}; }
};

}  // namespace

ZR_HITAREA::~ZR_HITAREA()
{
    if (Rects.pItems == &One) {
        Rects.pItems = nullptr;
        Rects.Capacity = Rects.Count = 0;
        return;
    }
    GiveRectStorage(Rects);
}

void ZR_HITAREA::MakeRoom(int32_t count)
{
    if (count <= Rects.Capacity) return;
    if (Rects.pItems == &One) {  // more than one now: storage of exactly that many
        Rects.pItems = nullptr;
        Rects.Capacity = 0;
    }
    if (count == 1 && !Rects.pItems) {
        Rects.pItems = &One;
        Rects.Capacity = 1;
        return;
    }
    if (!TakeRectStorage(Rects, count)) Rects.Reserve(count);
}

void ZR_HITAREA::Release()
{
    Rects.Count = 0;
    if (Rects.pItems == &One) {
        Rects.pItems = nullptr;
        Rects.Capacity = 0;
        return;
    }
    GiveRectStorage(Rects);
    Rects.Destroy();
}

void ZR_HITAREA::BuildFromRects(const ZD_ALIST<ZD_RECTF>& list, float x, float y, int32_t zoom, int32_t angle)
{
    // Room kept from a far larger pattern goes back, so what the areas hold follows what they are
    // built with now, not the largest each object ever had.
    if (Rects.Capacity > ROOM_KEPT && Rects.Capacity > 2 * list.Count) Release();
    EXTENT e;
    // A bullet's area: one rectangle, upright and at full size, into the room of the last build.
    if (list.Count == 1 && Rects.Capacity >= 1 && zoom == 65536 && angle == 0) {
        const ZD_RECTF& r = list.pItems[0];
        ZD_RECTF n{r.X + r.W / 2.0f + x - r.W / 2.0f, r.Y + r.H / 2.0f + y - r.H / 2.0f, r.W, r.H};
        Rects.pItems[0] = n;
        Rects.Count = 1;
        e.Take(n);
        Box = e.Box();
        return;
    }
    Rects.Count = 0;
    // Exactly the pattern's rectangles: a field of bullets holds two areas each.
    MakeRoom(list.Count);
    if (zoom == 65536 && angle == 0) {
        for (const ZD_RECTF& r : list) {
            // Kept: out to the centre and back, which rounds as recorded plays expect.
            ZD_RECTF n{r.X + r.W / 2.0f + x - r.W / 2.0f, r.Y + r.H / 2.0f + y - r.H / 2.0f, r.W, r.H};
            Rects.Add(n);
            e.Take(n);
        }
    } else {
        float theta = AngleToRadian(angle);
        float z = static_cast<float>(zoom) / 65536.0f;
        float c = z * cosf(theta);
        float s = z * sinf(theta);
        for (const ZD_RECTF& r : list) {
            float cx = r.X + r.W / 2.0f;
            float cy = r.Y + r.H / 2.0f;
            float nx = x + c * cx - s * cy;
            float ny = y + s * cx + c * cy;
            float w = r.W * z;
            float h = r.H * z;
            ZD_RECTF n{nx - r.W * z / 2.0f, ny - r.H * z / 2.0f, w, h};
            Rects.Add(n);
            e.Take(n);
        }
    }
    Box = e.Box();
}

void ZR_HITAREA::BuildSquare(float half, float x, float y, int32_t, int32_t)
{
    Rects.Count = 0;
    MakeRoom(1);
    ZD_RECTF square{x - half, y - half, 2.0f * half, 2.0f * half};
    Rects.Add(square);
    Box = square;
}

bool ZR_HITAREA::RectsOverlap(const ZR_HITAREA& other) const
{
    for (const ZD_RECTF& a : Rects)
        for (const ZD_RECTF& b : other.Rects)
            if (Crosses(a, b)) return true;
    return false;
}

bool ZR_HITAREA::RectsOverlap(const ZR_HITAREA& other, int64_t& left) const
{
    const int32_t n = other.Rects.Count;
    for (const ZD_RECTF& a : Rects) {
        if (left <= 0) return false;
        const int32_t row = static_cast<int32_t>(std::min<int64_t>(n, left));
        for (int32_t j = 0; j < row; j++)
            if (Crosses(a, other.Rects.pItems[j])) {
                left -= j + 1;
                return true;
            }
        left -= row;
    }
    return false;
}

namespace {

enum { DEBUG_VERTICES = 4096 };
ZR_VERTEX DebugVertices[DEBUG_VERTICES];
int32_t DebugPending = 0;

void FlushDebug()
{
    if (DebugPending > 0)
        System.DrawPrimitiveUP(GFX_LINELIST, static_cast<uint32_t>(DebugPending / 2), DebugVertices, ZR_STRIDE);
    DebugPending = 0;
}

void DebugPoint(float x, float y, uint32_t colour)
{
    ZR_VERTEX& v = DebugVertices[DebugPending++];
    v.X = x;
    v.Y = y;
    v.Z = 1.0f - 10.0f / 65535.0f;
    v.Rhw = 10.0f / 65535.0f;
    v.Diffuse = colour;
    v.Specular = colour;
    v.U = 0.0f;
    v.V = 0.0f;
    if (DebugPending == DEBUG_VERTICES) FlushDebug();
}

void DebugOutline(float ox, float oy, const ZD_RECTF& r, uint32_t colour)
{
    float l = ox + r.X - 0.5f;
    float t = oy + r.Y - 0.5f;
    float rt = ox + r.X + r.W - 0.5f;
    float b = oy + r.Y + r.H - 0.5f;
    DebugPoint(l, t, colour), DebugPoint(l, b, colour);
    DebugPoint(l, b, colour), DebugPoint(rt, b, colour);
    DebugPoint(rt, b, colour), DebugPoint(rt, t, colour);
    DebugPoint(rt, t, colour), DebugPoint(l, t, colour);
}

}  // namespace

void ZR_HITAREA::DrawDebug(float ox, float oy, uint32_t rect, uint32_t box) const
{
    if (Rects.Count <= 0) return;
    System.SetBlendMode(1);
    System.SetTexture(nullptr);
    System.SetFVF(ZR_FVF);
    DebugPending = 0;
    for (const ZD_RECTF& r : Rects) DebugOutline(ox, oy, r, rect);
    DebugOutline(ox, oy, Box, box);
    FlushDebug();
}
