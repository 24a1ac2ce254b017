// The canvas the art is drawn on, the colours it mixes, the seeded noise the art draws from, and
// the canvas written out as the image files the game loads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sample_game_internal.h"
#include "zd_argb_png.h"

namespace zd_sample {

// Builds pictures in memory from code alone. Integer hashes feed a tiling noise that gives the
// same value for the same position and seed, and the colour helpers work on one 32-bit word with
// alpha in the top byte. The shapes reach the pixels in two ways: Fill, Disc, Poly, Line, Outline
// and MirrorX replace what is there through Set, while BlendFill, Glow, Ring and Blit lay colour
// over it through Blend. The encoders at the end only read the finished canvas.
uint32_t Hash3(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return h;
}

// Drops the low 8 bits because a float holds 24 bits exactly. The largest result is
// 16777215/16777216, so it stays below 1.
float Hash01(int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float>(Hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Hashes the four lattice corners around the point and interpolates between them. The period must
// be at least one cell, or the remainder below divides by zero, and a multiple of the cell for the
// edges to meet: with period 64 and cell 16, x = 64 lands on corner 4, which wraps to corner 0.
float PeriodicNoise(float x, float y, int32_t cell, int32_t period, uint32_t seed)
{
    int32_t cells = period / cell;
    float fx = x / static_cast<float>(cell), fy = y / static_cast<float>(cell);
    int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    // Eases the fraction so that the slope is zero at the lattice lines and no creases show there:
    // 0.25 becomes 0.15625.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int32_t gx, int32_t gy) {
        // The remainder of a negative number is negative in C++, hence the second step: -1 with 4
        // cells gives 3.
        gx = ((gx % cells) + cells) % cells;
        gy = ((gy % cells) + cells) % cells;
        return Hash01(gx, gy, seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1.0f - ty) + (c + (d - c) * tx) * ty;
}

// The weights add up to 1, so the sum keeps the range of a single layer. Each layer has its own
// seed so that their corners do not repeat each other. The period must be at least 16, the largest
// cell.
float Fractal(float x, float y, int32_t period, uint32_t seed)
{
    return PeriodicNoise(x, y, 16, period, seed) * 0.55f + PeriodicNoise(x, y, 8, period, seed + 1) * 0.3f +
           PeriodicNoise(x, y, 4, period, seed + 2) * 0.15f;
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](int x, int y) { return Clamp255(static_cast<float>(x) + (static_cast<float>(y - x)) * t); };
    return Rgb(m(ChR(a), ChR(b)), m(ChG(a), ChG(b)), m(ChB(a), ChB(b)), m(ChA(a), ChA(b)));
}

// Factors above 1 brighten until a channel reaches its limit; alpha is kept as it was.
uint32_t Shade(uint32_t c, float f)
{
    return Rgb(Clamp255(ChR(c) * f), Clamp255(ChG(c) * f), Clamp255(ChB(c) * f), ChA(c));
}

uint32_t WithAlpha(uint32_t c, int a)
{
    return (c & 0x00FFFFFFu) | static_cast<uint32_t>(a & 255) << 24;
}

void CANVAS::Blend(int x, int y, uint32_t c)
{
    if (!In(x, y)) return;
    int sa = ChA(c);
    if (sa == 0) return;
    uint32_t d = Get(x, y);
    // An opaque source hides the pixel and an empty pixel has no colour to contribute, so both are
    // plain copies. Past this point both alphas are above zero, which keeps the division by oa
    // valid.
    if (sa == 255 || ChA(d) == 0) {
        Set(x, y, c);
        return;
    }
    float a = sa / 255.0f, da = ChA(d) / 255.0f;
    // Colours are not premultiplied, so each is weighted by its alpha and divided by the total.
    // Half over half gives 0.75, with the source counting for two thirds and the old pixel for one
    // third.
    float oa = a + da * (1.0f - a);
    auto ch = [&](int s, int t) { return Clamp255((s * a + t * da * (1.0f - a)) / oa); };
    Set(x, y, Rgb(ch(ChR(c), ChR(d)), ch(ChG(c), ChG(d)), ch(ChB(c), ChB(d)), Clamp255(oa * 255.0f)));
}

void CANVAS::Fill(int x, int y, int w, int h, uint32_t c)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) Set(i, j, c);
}

void CANVAS::BlendFill(int x, int y, int w, int h, uint32_t c)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) Blend(i, j, c);
}

void CANVAS::Disc(float cx, float cy, float r, uint32_t c)
{
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); y++)
        for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); x++) {
            // Distances are measured from the pixel's centre, hence the half; the loops reach
            // slightly past the circle and this test decides.
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= r * r) Set(x, y, c);
        }
}

void CANVAS::Glow(float cx, float cy, float r, uint32_t c)
{
    for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); y++)
        for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy) / r;
            // The alpha falls with the square of the closeness: halfway out, an alpha of 200 is
            // down to 50.
            if (d < 1.0f) Blend(x, y, WithAlpha(c, Clamp255(ChA(c) * (1.0f - d) * (1.0f - d))));
        }
}

void CANVAS::Ring(float cx, float cy, float r0, float r1, uint32_t c)
{
    for (int y = static_cast<int>(std::floor(cy - r1)); y <= static_cast<int>(std::ceil(cy + r1)); y++)
        for (int x = static_cast<int>(std::floor(cx - r1)); x <= static_cast<int>(std::ceil(cx + r1)); x++) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float d2 = dx * dx + dy * dy;
            if (d2 <= r1 * r1 && d2 >= r0 * r0) Blend(x, y, c);
        }
}

void CANVAS::Poly(const std::vector<std::pair<float, float>>& p, uint32_t c)
{
    if (p.size() < 3) return;
    float minY = p[0].second, maxY = p[0].second;
    for (auto& q : p) {
        minY = std::min(minY, q.second);
        maxY = std::max(maxY, q.second);
    }
    for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); y++) {
        float sy = y + 0.5f;
        std::vector<float> xs;
        for (size_t i = 0; i < p.size(); i++) {
            auto a = p[i], b = p[(i + 1) % p.size()];
            // The test is half open, so a corner lying exactly on the scanline is not counted
            // twice and a level edge is skipped, which also keeps the divisor below from being
            // zero. Crossings therefore come in pairs.
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
                xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(xs[i] - 0.5f)); x <= static_cast<int>(std::floor(xs[i + 1] - 0.5f)); x++)
                Set(x, y, c);
    }
}

void CANVAS::Line(float x0, float y0, float x1, float y1, uint32_t c)
{
    // At least one step, so a line of no length still draws its pixel. Neither axis moves more
    // than one pixel per step, which leaves no gaps.
    int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= n; i++) {
        float t = static_cast<float>(i) / n;
        Set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
    }
}

void CANVAS::Outline(int x0, int y0, int w, int h, uint32_t c)
{
    // The solid pixels are recorded before anything is drawn; otherwise fresh outline pixels would
    // count as solid and the outline would spread.
    std::vector<uint8_t> solid(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) solid[static_cast<size_t>(y) * w + x] = ChA(Get(x0 + x, y0 + y)) > 96;
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && solid[static_cast<size_t>(y) * w + x]; };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!at(x, y) && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1))) Set(x0 + x, y0 + y, c);
}

void CANVAS::MirrorX(int x0, int y0, int w, int h)
{
    // Copies the left half over the right. With an odd width the middle column stays: for 5,
    // columns 0 and 1 go to 4 and 3.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w / 2; x++) Set(x0 + w - 1 - x, y0 + y, Get(x0 + x, y0 + y));
}

void CANVAS::Blit(const CANVAS& src, int sx, int sy, int w, int h, int dx, int dy)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) Blend(dx + x, dy + y, src.Get(sx + x, sy + y));
}

// Through the one image writer the tools share.
BYTES EncodePng(const CANVAS& c)
{
    return ArgbPng(c.W, c.H, c.Px);
}

BYTES EncodeBmp24(const CANVAS& c)
{
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    int rowBytes = (c.W * 3 + 3) & ~3;
    uint32_t imageSize = static_cast<uint32_t>(rowBytes) * c.H;
    // The 14-byte file header and the 40-byte info header come first. Zero filling covers the row
    // padding and the fields not set below, among them the compression, where 0 means none.
    BYTES out(54 + imageSize, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(c.W));
    put32(22, static_cast<uint32_t>(c.H));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < c.H; y++) {
        // A positive height means the rows are stored from the bottom up, so the canvas's top row
        // goes last.
        uint8_t* row = out.data() + 54 + static_cast<size_t>(c.H - 1 - y) * rowBytes;
        for (int x = 0; x < c.W; x++) {
            uint32_t p = c.Get(x, y);
            row[x * 3 + 0] = static_cast<uint8_t>(ChB(p));
            row[x * 3 + 1] = static_cast<uint8_t>(ChG(p));
            row[x * 3 + 2] = static_cast<uint8_t>(ChR(p));
        }
    }
    return out;
}

}  // namespace zd_sample
