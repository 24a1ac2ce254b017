// The sample game. Everything is made from code: pixel art drawn into RGBA canvases and written
// as PNG, sound effects synthesised into RIFF/WAVE PCM, music sequenced and encoded with
// vorbisenc, and the project built definition by definition through the definitions' own
// fields, then written with WriteProject. The same bytes come out on every run.
#include "zd_sample_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include <stb_image_write.h>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_danmak.h"
#include "zd_effect.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"

namespace {

using BYTES = std::vector<uint8_t>;
using MEMBERS = std::vector<std::pair<std::string, BYTES>>;

// ======================================================================================
// Deterministic numbers
// ======================================================================================

// xorshift32: the art and the melodies draw from their own seeds, never from the clock.
struct DICE {
    // Must not be 0, since shifting and xoring 0 gives 0 again and the sequence would stand still.
    uint32_t State;
    explicit DICE(uint32_t seed) : State(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    // Both ends are included: Range(-2, 2) takes the remainder by 5 and yields -2 to 2. hi must
    // not be below lo. Each call uses up one number, so adding or removing a call changes
    // everything drawn after it from the same dice.
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but not including 1.
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
};

// A hash without state: the same point and seed give the same number in whatever order the pixels
// are visited. The arithmetic wraps in 32 bits, so negative coordinates are fine.
uint32_t Hash3(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return h;
}

float Hash01(int32_t x, int32_t y, uint32_t seed)
{
    return static_cast<float>(Hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Value noise that repeats every `period` pixels, so tiles cut from it join without seams.
float PeriodicNoise(float x, float y, int32_t cell, int32_t period, uint32_t seed)
{
    // The period must be a multiple of the cell and at least as large, or the wrapped lattice does
    // not line up with the repeat. A period of 32 with cells of 8 gives 4 lattice points per row.
    int32_t cells = period / cell;
    float fx = x / static_cast<float>(cell), fy = y / static_cast<float>(cell);
    // Floor rather than a plain cast, so that -0.5 belongs to cell -1 and the fraction stays
    // between 0 and 1.
    int32_t ix = static_cast<int32_t>(std::floor(fx)), iy = static_cast<int32_t>(std::floor(fy));
    float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
    // Eases the fraction so that its slope is 0 at both ends of a cell; straight interpolation
    // would show the lattice as creases.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int32_t gx, int32_t gy) {
        // The remainder of a negative number is negative in C++, so the cell count is added once
        // more: with 4 cells, -1 becomes 3 and 4 becomes 0.
        gx = ((gx % cells) + cells) % cells;
        gy = ((gy % cells) + cells) % cells;
        return Hash01(gx, gy, seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    // Blends along x on the upper and the lower edge of the cell, then between the two along y.
    // The result stays within the range of the four lattice values.
    return (a + (b - a) * tx) * (1.0f - ty) + (c + (d - c) * tx) * ty;
}

float Fractal(float x, float y, int32_t period, uint32_t seed)
{
    // The weights add up to 1, so the sum stays between 0 and 1 and callers can use it directly as
    // a blend factor. The period has to suit the coarsest cell, 16.
    return PeriodicNoise(x, y, 16, period, seed) * 0.55f + PeriodicNoise(x, y, 8, period, seed + 1) * 0.3f +
           PeriodicNoise(x, y, 4, period, seed + 2) * 0.15f;
}

// ======================================================================================
// Canvas: 0xAARRGGBB pixels
// ======================================================================================

constexpr uint32_t Rgb(int r, int g, int b, int a = 255)
{
    // Masks each channel instead of clamping it, so 256 would become 0. Values that are computed
    // go through Clamp255 first.
    return static_cast<uint32_t>(a & 255) << 24 | static_cast<uint32_t>(r & 255) << 16 |
           static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255);
}

inline int ChA(uint32_t c) { return static_cast<int>(c >> 24); }
inline int ChR(uint32_t c) { return static_cast<int>((c >> 16) & 255); }
inline int ChG(uint32_t c) { return static_cast<int>((c >> 8) & 255); }
inline int ChB(uint32_t c) { return static_cast<int>(c & 255); }

int Clamp255(float v)
{
    // Adding 0.5 before the cast rounds to the nearest value: 127.5 becomes 128.
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<int>(v + 0.5f);
}

uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    // Callers rely on this clamp. DrawBlast, for one, passes t * 1.4, which goes beyond 1 in its
    // last frames.
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](int x, int y) { return Clamp255(static_cast<float>(x) + (static_cast<float>(y - x)) * t); };
    return Rgb(m(ChR(a), ChR(b)), m(ChG(a), ChG(b)), m(ChB(a), ChB(b)), m(ChA(a), ChA(b)));
}

uint32_t Shade(uint32_t c, float f)
{
    // Factors above 1 brighten, stopping at 255 in each channel. The alpha is kept.
    return Rgb(Clamp255(ChR(c) * f), Clamp255(ChG(c) * f), Clamp255(ChB(c) * f), ChA(c));
}

uint32_t WithAlpha(uint32_t c, int a)
{
    return (c & 0x00FFFFFFu) | static_cast<uint32_t>(a & 255) << 24;
}

// The surface all the art is drawn on. Get and Set check the bounds, so shapes may hang over the
// edge and are simply cut off. Set replaces a pixel, alpha included, while Blend lays a colour
// over what is there; the shapes below differ in which of the two they use, and that decides how
// overlapping parts look.
struct CANVAS {
    int W = 0, H = 0;
    std::vector<uint32_t> Px;

    // A new canvas is fully transparent, and whatever is not painted stays that way in the image.
    CANVAS(int w, int h) : W(w), H(h), Px(static_cast<size_t>(w) * h, 0) {}

    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    uint32_t Get(int x, int y) const { return In(x, y) ? Px[static_cast<size_t>(y) * W + x] : 0; }
    void Set(int x, int y, uint32_t c)
    {
        if (In(x, y)) Px[static_cast<size_t>(y) * W + x] = c;
    }
    // Source-over blending of a colour with its own alpha.
    void Blend(int x, int y, uint32_t c)
    {
        if (!In(x, y)) return;
        int sa = ChA(c);
        if (sa == 0) return;
        uint32_t d = Get(x, y);
        // An opaque source or an empty destination needs no arithmetic. In the second case the
        // colour is kept together with its own alpha, so a glow on empty ground is stored as a
        // translucent glow.
        if (sa == 255 || ChA(d) == 0) {
            Set(x, y, c);
            return;
        }
        float a = sa / 255.0f, da = ChA(d) / 255.0f;
        // The alpha of the two layers together. The colour sum is divided by it because pixels are
        // stored with colour not multiplied by alpha. Half-transparent white over opaque black
        // gives an alpha of 1 and a mid grey.
        float oa = a + da * (1.0f - a);
        auto ch = [&](int s, int t) { return Clamp255((s * a + t * da * (1.0f - a)) / oa); };
        Set(x, y, Rgb(ch(ChR(c), ChR(d)), ch(ChG(c), ChG(d)), ch(ChB(c), ChB(d)), Clamp255(oa * 255.0f)));
    }
    void Fill(int x, int y, int w, int h, uint32_t c)
    {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) Set(i, j, c);
    }
    void BlendFill(int x, int y, int w, int h, uint32_t c)
    {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) Blend(i, j, c);
    }
    // Tests the centres of the pixels, so a disc at 4.0 with a radius of 3.6 lies evenly in an
    // 8-pixel cell. It replaces pixels, so a translucent disc cuts into what lies below it instead
    // of tinting it.
    void Disc(float cx, float cy, float r, uint32_t c)
    {
        for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); y++)
            for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); x++) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r) Set(x, y, c);
            }
    }
    // A soft glow: alpha falls off with the distance from the centre.
    void Glow(float cx, float cy, float r, uint32_t c)
    {
        for (int y = static_cast<int>(std::floor(cy - r)); y <= static_cast<int>(std::ceil(cy + r)); y++)
            for (int x = static_cast<int>(std::floor(cx - r)); x <= static_cast<int>(std::ceil(cx + r)); x++) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float d = std::sqrt(dx * dx + dy * dy) / r;
                // The falloff is squared: halfway out, at d = 0.5, a quarter of the colour's alpha
                // is left, and at the rim nothing. Since it blends, a glow can be laid over
                // finished art.
                if (d < 1.0f) Blend(x, y, WithAlpha(c, Clamp255(ChA(c) * (1.0f - d) * (1.0f - d))));
            }
    }
    void Ring(float cx, float cy, float r0, float r1, uint32_t c)
    {
        for (int y = static_cast<int>(std::floor(cy - r1)); y <= static_cast<int>(std::ceil(cy + r1)); y++)
            for (int x = static_cast<int>(std::floor(cx - r1)); x <= static_cast<int>(std::ceil(cx + r1)); x++) {
                float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                float d2 = dx * dx + dy * dy;
                // Both radii are included, and the ring blends. Two rings that share a radius may
                // both paint the pixels lying exactly on it.
                if (d2 <= r1 * r1 && d2 >= r0 * r0) Blend(x, y, c);
            }
    }
    // Even-odd scanline fill of a polygon given in pixel coordinates.
    void Poly(const std::vector<std::pair<float, float>>& p, uint32_t c)
    {
        if (p.size() < 3) return;
        float minY = p[0].second, maxY = p[0].second;
        for (auto& q : p) {
            minY = std::min(minY, q.second);
            maxY = std::max(maxY, q.second);
        }
        for (int y = static_cast<int>(std::floor(minY)); y <= static_cast<int>(std::ceil(maxY)); y++) {
            // The scan runs through the centres of the pixel row.
            float sy = y + 0.5f;
            std::vector<float> xs;
            for (size_t i = 0; i < p.size(); i++) {
                auto a = p[i], b = p[(i + 1) % p.size()];
                // One end of an edge counts and the other does not, so a corner lying on the
                // scanline is crossed once rather than twice. Level edges meet neither condition
                // and are left out, which also keeps the division below from dividing by 0.
                if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
                    xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
            }
            // Sorted crossings pair up as entry and exit, which gives the even-odd rule.
            std::sort(xs.begin(), xs.end());
            // A span covers the pixels whose centres lie in it: crossings at 2.0 and 5.0 fill
            // pixels 2, 3 and 4.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5f)); x <= static_cast<int>(std::floor(xs[i + 1] - 0.5f)); x++)
                    Set(x, y, c);
        }
    }
    void Line(float x0, float y0, float x1, float y1, uint32_t c)
    {
        // One more step than the longer axis has pixels, so consecutive points lie less than a
        // pixel apart and leave no gap. It is at least 1, so a line of length 0 divides by no
        // zero.
        int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= n; i++) {
            float t = static_cast<float>(i) / n;
            Set(static_cast<int>(std::floor(x0 + (x1 - x0) * t)), static_cast<int>(std::floor(y0 + (y1 - y0) * t)), c);
        }
    }
    // Transparent pixels of the box that touch an opaque one become the outline colour.
    void Outline(int x0, int y0, int w, int h, uint32_t c)
    {
        // The solid pixels are noted before anything is painted; otherwise a fresh outline pixel
        // would count as part of the shape and grow an outline of its own. Pixels with an alpha of
        // 96 or less count as empty, so the faint rim of a glow gets covered where it touches the
        // shape.
        std::vector<uint8_t> solid(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) solid[static_cast<size_t>(y) * w + x] = ChA(Get(x0 + x, y0 + y)) > 96;
        // Points outside the box are empty, so the neighbouring sprite on the sheet does not
        // affect this one.
        auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && solid[static_cast<size_t>(y) * w + x]; };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (!at(x, y) && (at(x - 1, y) || at(x + 1, y) || at(x, y - 1) || at(x, y + 1))) Set(x0 + x, y0 + y, c);
    }
    // The left half of the box copied mirrored onto its right half.
    void MirrorX(int x0, int y0, int w, int h)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w / 2; x++) Set(x0 + w - 1 - x, y0 + y, Get(x0 + x, y0 + y));
    }
    void Blit(const CANVAS& src, int sx, int sy, int w, int h, int dx, int dy)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) Blend(dx + x, dy + y, src.Get(sx + x, sy + y));
    }
};

// PNG bytes of the canvas (RGBA, 8 bits a channel).
BYTES EncodePng(const CANVAS& c)
{
    // The pixels are packed as 32-bit words, but the encoder wants the bytes in the order red,
    // green, blue, alpha, so they are taken apart here.
    std::vector<uint8_t> rgba(c.Px.size() * 4);
    for (size_t i = 0; i < c.Px.size(); i++) {
        uint32_t p = c.Px[i];
        rgba[i * 4 + 0] = static_cast<uint8_t>(ChR(p));
        rgba[i * 4 + 1] = static_cast<uint8_t>(ChG(p));
        rgba[i * 4 + 2] = static_cast<uint8_t>(ChB(p));
        rgba[i * 4 + 3] = static_cast<uint8_t>(ChA(p));
    }
    BYTES out;
    // The callback appends to the vector handed in as context, so the bytes come out right however
    // many pieces the encoder delivers.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            BYTES* o = static_cast<BYTES*>(context);
            const uint8_t* b = static_cast<const uint8_t*>(data);
            o->insert(o->end(), b, b + size);
        },
        &out, c.W, c.H, 4, rgba.data(), c.W * 4);
    return out;
}

// 24-bit bottom-up BMP, the loading picture's format.
BYTES EncodeBmp24(const CANVAS& c)
{
    // BMP rows are padded to a multiple of 4 bytes. A row of 320 pixels takes 960 bytes and needs
    // no padding; one of 5 pixels takes 15 and is stored in 16.
    int rowBytes = (c.W * 3 + 3) & ~3;
    uint32_t imageSize = static_cast<uint32_t>(rowBytes) * c.H;
    // The 14-byte file header and the 40-byte info header come before the pixels. Fields not
    // written below stay 0.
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
        // A positive height means the bottom row is stored first, so row 0 of the canvas goes to
        // the end of the file.
        uint8_t* row = out.data() + 54 + static_cast<size_t>(c.H - 1 - y) * rowBytes;
        for (int x = 0; x < c.W; x++) {
            uint32_t p = c.Get(x, y);
            // BMP stores blue first. The alpha is dropped.
            row[x * 3 + 0] = static_cast<uint8_t>(ChB(p));
            row[x * 3 + 1] = static_cast<uint8_t>(ChG(p));
            row[x * 3 + 2] = static_cast<uint8_t>(ChR(p));
        }
    }
    return out;
}

// ======================================================================================
// The 5 by 7 glyphs of printable ASCII, space to tilde
// ======================================================================================

const char* const Glyphs[95][7] = {
    {".....", ".....", ".....", ".....", ".....", ".....", "....."},  // space
    {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."},  // !
    {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", "....."},  // "
    {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."},  // #
    {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."},  // $
    {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"},  // %
    {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"},  // &
    {"..#..", "..#..", ".....", ".....", ".....", ".....", "....."},  // '
    {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."},  // (
    {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."},  // )
    {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."},  // *
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."},  // +
    {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."},  // ,
    {".....", ".....", ".....", "#####", ".....", ".....", "....."},  // -
    {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."},  // .
    {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."},  // /
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},  // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},  // 9
    {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."},  // :
    {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."},  // ;
    {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."},  // <
    {".....", ".....", "#####", ".....", "#####", ".....", "....."},  // =
    {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."},  // >
    {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."},  // ?
    {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."},  // @
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."},  // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."},  // C
    {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."},  // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"},  // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."},  // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"},  // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // H
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."},  // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},  // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},  // M
    {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"},  // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},  // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"},  // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."},  // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."},  // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},  // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},  // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"},  // Z
    {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."},  // [
    {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."},  // backslash
    {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."},  // ]
    {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."},  // ^
    {".....", ".....", ".....", ".....", ".....", ".....", "#####"},  // _
    {".#...", "..#..", ".....", ".....", ".....", ".....", "....."},  // `
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"},  // a
    {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."},  // b
    {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."},  // c
    {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"},  // d
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."},  // e
    {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."},  // f
    {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."},  // g
    {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // h
    {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."},  // i
    {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."},  // j
    {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."},  // k
    {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},  // l
    {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"},  // m
    {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"},  // n
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},  // o
    {".....", ".....", "####.", "#...#", "####.", "#....", "#...."},  // p
    {".....", ".....", ".##.#", "#..##", ".####", "....#", "....#"},  // q
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},  // r
    {".....", ".....", ".###.", "#....", ".###.", "....#", "####."},  // s
    {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."},  // t
    {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"},  // u
    {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."},  // v
    {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."},  // w
    {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // x
    {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."},  // y
    {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"},  // z
    {"...#.", "..#..", "..#..", ".#...", "..#..", "..#..", "...#."},  // {
    {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // |
    {".#...", "..#..", "..#..", "...#.", "..#..", "..#..", ".#..."},  // }
    {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."},  // ~
};

bool GlyphBit(int index, int x, int y)
{
    // Anything outside the table or the 5 by 7 cell reads as blank, so callers can pass any
    // character less 32 without checking it first.
    return index >= 0 && index < 95 && x >= 0 && x < 5 && y >= 0 && y < 7 && Glyphs[index][y][x] == '#';
}

// Draws a string in the 5x7 glyphs at a pixel scale, with a top-to-bottom colour ramp.
void DrawGlyphText(CANVAS& c, int x, int y, const std::string& text, int scale, uint32_t top, uint32_t bottom)
{
    // Letters advance by 6 pixels times the scale, five for the glyph and one for the gap. A
    // character without a glyph still takes its place.
    for (size_t k = 0; k < text.size(); k++) {
        int g = static_cast<uint8_t>(text[k]) - 32;
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (GlyphBit(g, gx, gy))
                    c.Fill(x + static_cast<int>(k) * 6 * scale + gx * scale, y + gy * scale, scale, scale,
                           Mix(top, bottom, gy / 6.0f));
    }
}

// ======================================================================================
// Sprite sheets: each image is drawn together with the pattern records cut from it
// ======================================================================================

struct PTNDEF {
    int Bank = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    // The pivot, counted from the pattern's top-left corner: the point that lands on the position
    // where the pattern is drawn.
    float CX = 0.0f, CY = 0.0f;
    // Attack and defence boxes, measured from the pivot. On a 32 by 32 pattern with a centred
    // pivot, {-14, -14, 28, 28} covers pixels 2 to 30 both ways. A pattern may have either list
    // empty.
    std::vector<ZD_RECTF> Att, Def;
};

struct ANIMDEF {
    // The sheets here give 1 to the hit spark and the explosions and 0 to everything that keeps
    // moving.
    int Loop = 0;
    std::vector<std::pair<int, int>> Frames;  // pattern number, count
};

struct SPRITEDEF {
    std::string Title;
    std::vector<std::string> Banks;  // image names, bank by bank
    // Runs parallel to Banks: MakeSprite reads one size for each image name.
    std::vector<std::pair<int, int>> BankSizes;
    std::vector<PTNDEF> Ptns;
    std::vector<ANIMDEF> Anims;

    // Adds a pattern with its pivot at the centre; returns its number, counted from 1.
    int Add(int bank, int x, int y, int w, int h)
    {
        PTNDEF p;
        p.Bank = bank;
        p.X = x;
        p.Y = y;
        p.W = w;
        p.H = h;
        p.CX = w / 2.0f;
        p.CY = h / 2.0f;
        Ptns.push_back(p);
        // Pattern numbers follow from the order of the calls, and scripts, ships and layouts name
        // patterns by plain numbers. A pattern added in the middle of a sheet shifts those after
        // it, so new ones belong at the end.
        return static_cast<int>(Ptns.size());
    }
    // Refers to the pattern added last. The next Add may move the list, so the reference must not
    // be kept across it.
    PTNDEF& Last() { return Ptns.back(); }
    // Adds a box to the pattern added last, so Add has to come first. Repeated calls give a
    // pattern several boxes.
    void Att(float x, float y, float w, float h) { Ptns.back().Att.push_back(ZD_RECTF{x, y, w, h}); }
    void Def(float x, float y, float w, float h) { Ptns.back().Def.push_back(ZD_RECTF{x, y, w, h}); }
    int Anim(int loop, std::vector<std::pair<int, int>> frames)
    {
        Anims.push_back(ANIMDEF{loop, std::move(frames)});
        return static_cast<int>(Anims.size());  // the pattern selector -n plays animation n - 1
    }
};

// Named image files made by the art code, kept in the order they are made.
struct IMAGES {
    MEMBERS* pMembers;
    void Put(const std::string& name, const CANVAS& c) { pMembers->emplace_back(name, EncodePng(c)); }
};

const uint32_t Ink = Rgb(16, 12, 28);  // the outline of every sprite

// ---- player ships: nose up, 32 by 32, centre and banking frames ----

// bank: -1 left, 0 level, 1 right (the near wing grows, the far one shrinks).
void DrawShipA(CANVAS& c, int ox, int oy, int bank)
{
    const uint32_t hull = Rgb(232, 236, 244), hullDark = Rgb(150, 160, 184), red = Rgb(220, 40, 52),
                   redDark = Rgb(140, 20, 40), glass = Rgb(80, 200, 255), glow = Rgb(255, 180, 60);
    // The x of the wing tips. Bank -1 draws the left tip in from 2 to 7 and darkens that wing;
    // bank 1 does the same on the right, from 30 to 25.
    float lw = bank < 0 ? 7.0f : 2.0f, rw = bank > 0 ? 25.0f : 30.0f;
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(14, 13), P(lw, 22), P(lw, 26), P(14, 23)}, bank < 0 ? redDark : red);
    c.Poly({P(18, 13), P(rw, 22), P(rw, 26), P(18, 23)}, bank > 0 ? redDark : red);
    c.Poly({P(lw, 22), P(lw + 3, 22), P(lw + 3, 27), P(lw, 27)}, hullDark);
    c.Poly({P(rw - 3, 22), P(rw, 22), P(rw, 27), P(rw - 3, 27)}, hullDark);
    c.Poly({P(16, 1), P(19.5f, 9), P(20, 26), P(16, 29), P(12, 26), P(12.5f, 9)}, hull);
    // The right half is painted again in a darker tone over the whole hull, which makes the light
    // seem to come from the left.
    c.Poly({P(16, 1), P(19.5f, 9), P(20, 26), P(16, 29)}, bank > 0 ? hullDark : Shade(hull, 0.9f));
    c.Poly({P(12, 24), P(9, 30), P(13, 29)}, red);
    c.Poly({P(20, 24), P(23, 30), P(19, 29)}, red);
    c.Disc(ox + 16, oy + 11, 2.6f, glass);
    c.Set(ox + 15, oy + 10, Rgb(220, 250, 255));
    c.Fill(ox + 15, oy + 16, 2, 8, red);
    c.Glow(ox + 14, oy + 29.5f, 3.0f, WithAlpha(glow, 255));
    c.Glow(ox + 18, oy + 29.5f, 3.0f, WithAlpha(glow, 255));
    // Last of all, because the outline is worked out from the pixels already there.
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawShipB(CANVAS& c, int ox, int oy, int bank)
{
    const uint32_t hull = Rgb(70, 110, 200), hullDark = Rgb(40, 60, 130), trim = Rgb(255, 210, 60),
                   glass = Rgb(170, 255, 180), glow = Rgb(120, 220, 255);
    // The same contract as DrawShipA: the wing on the side of the bank is drawn in and darkened,
    // and the frame stays inside its 32 by 32 cell.
    float lw = bank < 0 ? 6.0f : 1.0f, rw = bank > 0 ? 26.0f : 31.0f;
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(12, 20), P(lw, 8), P(lw + 3, 8), P(13, 27)}, bank < 0 ? hullDark : hull);
    c.Poly({P(20, 20), P(rw, 8), P(rw - 3, 8), P(19, 27)}, bank > 0 ? hullDark : hull);
    c.Line(ox + lw + 1, oy + 9, ox + 12, oy + 24, trim);
    c.Line(ox + rw - 2, oy + 9, ox + 19, oy + 24, trim);
    c.Poly({P(16, 3), P(21, 12), P(22, 27), P(16, 30), P(10, 27), P(11, 12)}, hull);
    c.Poly({P(16, 3), P(21, 12), P(22, 27), P(16, 30)}, bank > 0 ? hullDark : Shade(hull, 0.85f));
    c.Fill(ox + 10, oy + 24, 3, 6, hullDark);
    c.Fill(ox + 19, oy + 24, 3, 6, hullDark);
    c.Disc(ox + 16, oy + 13, 3.0f, glass);
    c.Set(ox + 15, oy + 12, Rgb(240, 255, 240));
    c.Fill(ox + 13, oy + 19, 6, 2, trim);
    c.Glow(ox + 11.5f, oy + 30.5f, 3.0f, glow);
    c.Glow(ox + 20.5f, oy + 30.5f, 3.0f, glow);
    c.Outline(ox, oy, 32, 32, Ink);
}

SPRITEDEF ArtShips(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Player ships";
    s.Banks = {"img\\ships.png"};
    s.BankSizes = {{128, 80}};
    CANVAS c(128, 80);
    for (int row = 0; row < 2; row++)
        for (int f = 0; f < 3; f++) {
            // The frames lie in the order level, left, right. That makes patterns 1 to 3 the first
            // ship and 4 to 6 the second, and Players relies on it by adding 1 or 2 to a ship's
            // base pattern.
            int bank = f == 0 ? 0 : f == 1 ? -1 : 1;
            if (row == 0)
                DrawShipA(c, f * 32, 0, bank);
            else
                DrawShipB(c, f * 32, 32, bank);
            s.Add(0, f * 32, row * 32, 32, 32);
            s.Att(-14, -14, 28, 28);  // what the ship picks up items with
            s.Def(-3, -3, 6, 6);      // the small core that bullets must touch
        }
    // Life icons at half size.
    CANVAS big(64, 32);
    // Both ships are drawn at full size on a spare canvas and then thinned out to every second
    // pixel. The copies become patterns 7 and 8; the HUD shows 7 next to the lives.
    DrawShipA(big, 0, 0, 0);
    DrawShipB(big, 32, 0, 0);
    for (int i = 0; i < 2; i++) {
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) c.Set(i * 16 + x, 64 + y, big.Get(i * 32 + x * 2, y * 2 + 1));
        s.Add(0, i * 16, 64, 16, 16);
    }
    img.Put(s.Banks[0], c);
    return s;
}

// ---- options: glowing orbs ----

SPRITEDEF ArtOptions(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Options";
    s.Banks = {"img\\options.png"};
    s.BankSizes = {{64, 32}};
    CANVAS c(64, 32);
    const uint32_t cores[2] = {Rgb(255, 150, 40), Rgb(60, 230, 255)};
    for (int row = 0; row < 2; row++)
        for (int f = 0; f < 4; f++) {
            float cx = f * 16 + 8.0f, cy = row * 16 + 8.0f;
            // The radius goes 5, 5.7, 6.4, 5.7, so the four frames swell and shrink without a jump
            // when the animation starts over.
            float r = 5.0f + (f == 1 || f == 3 ? 0.7f : f == 2 ? 1.4f : 0.0f);
            c.Glow(cx, cy, r + 2.5f, WithAlpha(cores[row], 200));
            c.Disc(cx, cy, r - 1.0f, cores[row]);
            c.Disc(cx - 1.0f, cy - 1.0f, r - 3.0f, Mix(cores[row], Rgb(255, 255, 255), 0.7f));
            s.Add(0, f * 16, row * 16, 16, 16);
        }
    // Animation 1 is the orange orb and animation 2 the cyan one; the option objects pick them as
    // -1 and -2.
    s.Anim(0, {{1, 4}, {2, 4}, {3, 4}, {4, 4}});
    s.Anim(0, {{5, 4}, {6, 4}, {7, 4}, {8, 4}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- player shots, sparks and the bomb's shock wave ----

SPRITEDEF ArtShots(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Player shots";
    // Two images: the small shots share bank 0, and the shock wave has bank 1 to itself.
    s.Banks = {"img\\shots.png", "img\\bomb.png"};
    s.BankSizes = {{128, 64}, {128, 128}};
    CANVAS c(128, 64);
    // 1 vulcan
    c.Glow(4, 8, 6, Rgb(255, 240, 120, 200));
    c.Fill(2, 2, 4, 12, Rgb(255, 250, 200));
    c.Fill(3, 1, 2, 14, Rgb(255, 255, 255));
    s.Add(0, 0, 0, 8, 16);
    // The attack box is a little smaller than the picture, so the glow around the shot hits
    // nothing.
    s.Att(-3, -7, 6, 14);
    // 2 wide ball
    c.Glow(14, 6, 6, Rgb(120, 180, 255, 255));
    c.Disc(14, 6, 3, Rgb(220, 240, 255));
    s.Add(0, 8, 0, 12, 12);
    s.Att(-4, -4, 8, 8);
    // 3 laser
    for (int y = 0; y < 32; y++) {
        c.BlendFill(20, y, 10, 1, Rgb(40, 200, 255, 120));
        c.Fill(22, y, 6, 1, Rgb(120, 240, 255));
        c.Fill(24, y, 2, 1, Rgb(240, 255, 255));
    }
    s.Add(0, 20, 0, 10, 32);
    // As tall as the pattern itself, so that laser pieces following one another leave no gap in
    // what they hit.
    s.Att(-4, -16, 8, 32);
    // 4, 5 missile with a flickering flame
    for (int f = 0; f < 2; f++) {
        int x = 32 + f * 8;
        c.Fill(x + 2, 2, 4, 9, Rgb(200, 200, 210));
        c.Fill(x + 3, 0, 2, 2, Rgb(230, 60, 50));
        c.Fill(x + 1, 8, 6, 2, Rgb(120, 120, 140));
        // The second frame's flame sits a pixel lower and is a pixel larger; animation 1 switches
        // between the two.
        c.Glow(x + 4, 13.0f + f, 3.5f + f, Rgb(255, 170, 40, 255));
        s.Add(0, x, 0, 8, 16);
        s.Att(-3, -6, 6, 12);
    }
    // 6 option shot
    c.Glow(51, 6, 5, Rgb(255, 150, 40, 220));
    c.Fill(50, 1, 2, 10, Rgb(255, 230, 160));
    s.Add(0, 48, 0, 6, 12);
    s.Att(-2, -5, 4, 10);
    // 7 rocket
    c.Fill(58, 3, 6, 12, Rgb(255, 210, 60));
    c.Poly({{58, 3}, {61, 0}, {64, 3}}, Rgb(255, 250, 220));
    c.Glow(61, 17, 4, Rgb(255, 120, 30, 255));
    // The box is wider than the body, which covers columns 58 to 63, to leave room for the outline
    // on both sides.
    c.Outline(56, 0, 10, 20, Ink);
    s.Add(0, 56, 0, 10, 20);
    s.Att(-4, -8, 8, 16);
    // 8-11 hit spark
    for (int f = 0; f < 4; f++) {
        float cx = f * 16 + 8.0f, cy = 40.0f, r = 2.0f + f * 1.8f;
        // The four frames grow while they fade: the glow's alpha goes 230, 180, 130, 80.
        c.Glow(cx, cy, r + 2, Rgb(255, 255, 200, 230 - f * 50));
        for (int k = 0; k < 4; k++) {
            // Starts at 45 degrees and adds a quarter turn each time, so the rays form a diagonal
            // cross.
            float a = k * 1.5707963f + 0.785f;
            c.Line(cx, cy, cx + std::cos(a) * (r + 2), cy + std::sin(a) * (r + 2), Rgb(255, 255, 255, 255 - f * 60));
        }
        s.Add(0, f * 16, 32, 16, 16);
    }
    s.Anim(0, {{4, 2}, {5, 2}});
    // The counts add up to 9, and the "Spark" script waits 10 frames before it erases the object,
    // so the animation gets to its end.
    s.Anim(1, {{8, 2}, {9, 2}, {10, 2}, {11, 3}});
    // 12 graze spark
    c.Glow(68, 36, 4, Rgb(200, 255, 255, 255));
    s.Add(0, 64, 32, 8, 8);
    img.Put(s.Banks[0], c);

    // 13 the bomb's shock wave, bank 1
    CANVAS b(128, 128);
    // The glow lies under three rings that get fainter towards the middle. The rings blend, so the
    // glow shows through them.
    b.Glow(64, 64, 62, Rgb(255, 240, 200, 120));
    b.Ring(64, 64, 50, 60, Rgb(255, 255, 255, 200));
    b.Ring(64, 64, 44, 50, Rgb(255, 200, 80, 160));
    b.Ring(64, 64, 30, 44, Rgb(255, 120, 40, 70));
    s.Add(1, 0, 0, 128, 128);
    // The box is smaller than the 128-pixel image. The bomb's script scales the object up from 10
    // to 260 percent.
    s.Att(-56, -56, 112, 112);
    img.Put(s.Banks[1], b);
    return s;
}

// ---- enemies: nose down; the boss on a bank of its own ----

void DrawDart(CANVAS& c, int ox, int oy, int frame)
{
    const uint32_t body = Rgb(120, 200, 90), dark = Rgb(50, 110, 60), eye = Rgb(255, 60, 60);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    // Moves the wing tips a pixel out in frame 1 and a pixel in in frame 2. The animation runs 1,
    // 2, 1, 3 so that the wings pass through the middle position each time.
    float spread = frame == 1 ? 1.0f : frame == 2 ? -1.0f : 0.0f;
    c.Poly({P(12, 22), P(3 - spread, 6), P(8, 4), P(12, 10), P(16, 4), P(21 + spread, 6)}, body);
    c.Poly({P(12, 22), P(12, 10), P(16, 4), P(21 + spread, 6)}, dark);
    c.Disc(ox + 12, oy + 13, 2.5f, eye);
    c.Set(ox + 11, oy + 12, Rgb(255, 200, 200));
    c.Glow(ox + 8, oy + 3, 2.0f + frame * 0.5f, Rgb(255, 200, 80, 255));
    c.Glow(ox + 16, oy + 3, 2.0f + frame * 0.5f, Rgb(255, 200, 80, 255));
    c.Outline(ox, oy, 24, 24, Ink);
}

void DrawWasp(CANVAS& c, int ox, int oy, int frame)
{
    // The wings are translucent, but their alpha of 200 is above the outline's threshold of 96, so
    // they get an outline like the body.
    const uint32_t body = Rgb(240, 170, 40), dark = Rgb(150, 80, 20), wing = Rgb(220, 230, 255, 200);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(16, 30), P(2, 12), P(6, 6), P(16, 14), P(26, 6), P(30, 12)}, wing);
    c.Poly({P(16, 31), P(11, 18), P(12, 4), P(20, 4), P(21, 18)}, body);
    c.Poly({P(16, 31), P(16, 4), P(20, 4), P(21, 18)}, dark);
    for (int k = 0; k < 3; k++) c.Fill(ox + 12, oy + 8 + k * 5, 9, 2, Rgb(40, 30, 20));
    c.Disc(ox + 16, oy + 26, 2.0f, Rgb(255, 80, 200));
    // The engine glow, with a radius of 3 or 4, is all that differs between the two frames.
    c.Glow(ox + 16, oy + 3, 3.0f + frame, Rgb(120, 200, 255, 255));
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawBunker(CANVAS& c, int ox, int oy)
{
    const uint32_t base = Rgb(130, 120, 110), dark = Rgb(80, 72, 64), barrel = Rgb(60, 60, 70);
    c.Disc(ox + 16, oy + 16, 13, dark);
    c.Disc(ox + 16, oy + 15, 11, base);
    // Eight bolts, an eighth of a turn apart, on the rim of the base.
    for (int k = 0; k < 8; k++) {
        float a = k * 0.785398f;
        c.Set(ox + 16 + static_cast<int>(std::cos(a) * 11), oy + 16 + static_cast<int>(std::sin(a) * 11), Rgb(200, 190, 170));
    }
    // The barrel points straight down in the picture. The bunker's script turns the object towards
    // the ship and fires along its rotation from 14 pixels below the centre, so the drawing has to
    // keep this direction.
    c.Fill(ox + 14, oy + 16, 4, 15, barrel);
    c.Fill(ox + 15, oy + 16, 2, 15, Rgb(120, 120, 130));
    c.Disc(ox + 16, oy + 15, 5, Rgb(170, 60, 50));
    c.Disc(ox + 15, oy + 14, 2, Rgb(255, 160, 120));
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawHauler(CANVAS& c, int ox, int oy)
{
    const uint32_t hull = Rgb(150, 150, 170), dark = Rgb(90, 90, 110), cargo = Rgb(230, 200, 60);
    c.Fill(ox + 8, oy + 6, 32, 36, hull);
    // The right half of the hull is painted over in the dark tone, then the pods and the cargo go
    // on top, so this order matters.
    c.Fill(ox + 24, oy + 6, 16, 36, dark);
    c.Fill(ox + 2, oy + 14, 6, 20, dark);
    c.Fill(ox + 40, oy + 14, 6, 20, dark);
    c.Fill(ox + 14, oy + 14, 20, 18, cargo);
    for (int k = 0; k < 3; k++) c.Fill(ox + 14, oy + 17 + k * 5, 20, 1, Shade(cargo, 0.6f));
    c.Disc(ox + 24, oy + 40, 3, Rgb(255, 70, 70));
    c.Glow(ox + 16, oy + 5, 3, Rgb(255, 200, 80, 255));
    c.Glow(ox + 32, oy + 5, 3, Rgb(255, 200, 80, 255));
    c.Outline(ox, oy, 48, 48, Ink);
}

void DrawManta(CANVAS& c, int ox, int oy)
{
    const uint32_t hull = Rgb(110, 70, 170), dark = Rgb(60, 30, 110), light = Rgb(200, 160, 255);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(32, 46), P(1, 20), P(6, 8), P(24, 14), P(32, 2), P(40, 14), P(58, 8), P(63, 20)}, hull);
    // The right wing and half of the body again in the dark colour, sharing the centre line from
    // (32, 2) to (32, 46).
    c.Poly({P(32, 46), P(32, 2), P(40, 14), P(58, 8), P(63, 20)}, dark);
    c.Line(ox + 8, oy + 12, ox + 30, oy + 40, light);
    c.Line(ox + 56, oy + 12, ox + 34, oy + 40, Shade(light, 0.7f));
    c.Disc(ox + 32, oy + 24, 6, Rgb(40, 20, 60));
    c.Disc(ox + 32, oy + 24, 4, Rgb(255, 60, 140));
    c.Disc(ox + 31, oy + 23, 1.5f, Rgb(255, 220, 240));
    c.Fill(ox + 12, oy + 26, 4, 10, Rgb(60, 60, 70));
    c.Fill(ox + 48, oy + 26, 4, 10, Rgb(60, 60, 70));
    c.Outline(ox, oy, 64, 48, Ink);
}

void DrawBoss(CANVAS& c, int ox, int oy, bool open)
{
    const uint32_t hull = Rgb(170, 60, 60), dark = Rgb(100, 30, 40), metal = Rgb(180, 180, 200), core = Rgb(80, 255, 200);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(80, 108), P(20, 80), P(2, 40), P(14, 10), P(50, 22), P(80, 4), P(110, 22), P(146, 10), P(158, 40), P(140, 80)}, hull);
    c.Poly({P(80, 108), P(80, 4), P(110, 22), P(146, 10), P(158, 40), P(140, 80)}, dark);
    c.Fill(ox + 22, oy + 44, 22, 30, metal);
    c.Fill(ox + 116, oy + 44, 22, 30, Shade(metal, 0.75f));
    for (int k = 0; k < 4; k++) {
        c.Fill(ox + 26 + k * 5, oy + 70, 3, 14, Rgb(50, 50, 60));
        c.Fill(ox + 119 + k * 5, oy + 70, 3, 14, Rgb(50, 50, 60));
    }
    c.Disc(ox + 80, oy + 52, 22, Rgb(60, 20, 30));
    // Open shows the glowing core and closed shows shutters with a cross on them. Everything else
    // is the same in both pictures, so switching between them does not make the boss jump.
    if (open) {
        c.Glow(ox + 80, oy + 52, 26, Rgb(80, 255, 200, 255));
        c.Disc(ox + 80, oy + 52, 14, core);
        c.Disc(ox + 76, oy + 48, 5, Rgb(230, 255, 250));
    } else {
        c.Disc(ox + 80, oy + 52, 18, Rgb(120, 110, 130));
        c.Line(ox + 62, oy + 52, ox + 98, oy + 52, Rgb(40, 40, 50));
        c.Line(ox + 80, oy + 34, ox + 80, oy + 70, Rgb(40, 40, 50));
    }
    c.Disc(ox + 40, oy + 24, 6, Rgb(255, 220, 80));
    c.Disc(ox + 120, oy + 24, 6, Rgb(255, 220, 80));
    c.Outline(ox, oy, 160, 112, Ink);
}

SPRITEDEF ArtEnemies(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Enemies";
    s.Banks = {"img\\enemies.png", "img\\boss.png"};
    s.BankSizes = {{256, 128}, {160, 224}};
    CANVAS c(256, 128);
    for (int f = 0; f < 3; f++) {  // 1-3 dart
        DrawDart(c, f * 24, 0, f);
        s.Add(0, f * 24, 0, 24, 24);
        // The box that hurts is smaller than the box that can be hit, which favours the player on
        // both counts.
        s.Att(-6, -6, 12, 12);
        s.Def(-9, -9, 18, 18);
    }
    for (int f = 0; f < 2; f++) {  // 4-5 wasp
        DrawWasp(c, 72 + f * 32, 0, f);
        s.Add(0, 72 + f * 32, 0, 32, 32);
        s.Att(-6, -8, 12, 16);
        s.Def(-12, -12, 24, 24);
    }
    DrawBunker(c, 136, 0);  // 6 bunker
    s.Add(0, 136, 0, 32, 32);
    // The bunker gets a defence box only: it can be shot but does no harm by touch, in line with
    // its object having no attack bit.
    s.Def(-12, -12, 24, 24);
    DrawHauler(c, 168, 0);  // 7 hauler
    s.Add(0, 168, 0, 48, 48);
    s.Att(-16, -16, 32, 32);
    s.Def(-20, -18, 40, 36);
    DrawManta(c, 0, 48);  // 8 manta
    s.Add(0, 0, 48, 64, 48);
    s.Att(-20, -12, 40, 24);
    s.Def(-28, -18, 56, 36);
    // 9 a joint of the boss's arm, 10 the gun at its end
    c.Disc(72, 56, 6.5f, Rgb(150, 60, 60));
    c.Disc(71, 55, 3, Rgb(230, 140, 120));
    c.Outline(64, 48, 16, 16, Ink);
    // The joint has no boxes at all, so the arm neither hurts nor stops shots; just the gun at its
    // end does.
    s.Add(0, 64, 48, 16, 16);
    c.Disc(92, 60, 10, Rgb(90, 90, 110));
    c.Fill(90, 60, 4, 12, Rgb(40, 40, 50));
    c.Disc(92, 60, 4, Rgb(255, 200, 60));
    c.Outline(80, 48, 24, 24, Ink);
    s.Add(0, 80, 48, 24, 24);
    s.Att(-8, -8, 16, 16);
    s.Def(-10, -10, 20, 20);
    // Animation 1 is the dart and animation 2 the wasp, picked by their objects as -1 and -2.
    s.Anim(0, {{1, 4}, {2, 4}, {1, 4}, {3, 4}});
    s.Anim(0, {{4, 3}, {5, 3}});
    img.Put(s.Banks[0], c);

    CANVAS b(160, 224);
    DrawBoss(b, 0, 0, false);
    DrawBoss(b, 0, 112, true);
    for (int f = 0; f < 2; f++) {  // 11 closed, 12 open
        s.Add(1, 0, f * 112, 160, 112);
        s.Att(-50, -20, 100, 30);
        s.Def(-60, -40, 120, 50);
        // A second defence box over the core, next to the wide one over the hull. Patterns 11 and
        // 12 carry the same boxes, so opening the core changes the look but not what can be hit.
        s.Def(-16, -10, 32, 32);
    }
    img.Put(s.Banks[1], b);
    return s;
}

// ---- enemy bullets ----

SPRITEDEF ArtBullets(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Enemy bullets";
    s.Banks = {"img\\bullets.png"};
    s.BankSizes = {{64, 32}};
    CANVAS c(64, 32);
    // Two shades of red that animation 1 alternates between, so the small bullets flicker.
    for (int f = 0; f < 2; f++) {  // 1-2 small red
        c.Disc(f * 8 + 4.0f, 4.0f, 3.6f, f ? Rgb(255, 120, 120) : Rgb(255, 60, 60));
        c.Disc(f * 8 + 4.0f, 4.0f, 1.8f, Rgb(255, 240, 240));
        s.Add(0, f * 8, 0, 8, 8);
        // The attack box is half as wide as the 8-pixel picture: a bullet that seems to brush the
        // ship's core may still miss it.
        s.Att(-2, -2, 4, 4);
        s.Def(-3, -3, 6, 6);
    }
    c.Disc(22, 6, 5.6f, Rgb(60, 120, 255));  // 3 medium blue
    c.Disc(22, 6, 3.0f, Rgb(220, 235, 255));
    s.Add(0, 16, 0, 12, 12);
    s.Att(-3, -3, 6, 6);
    s.Def(-4, -4, 8, 8);
    c.Disc(36, 8, 7.6f, Rgb(190, 60, 255));  // 4 big purple
    c.Disc(36, 8, 4.5f, Rgb(250, 220, 255));
    s.Add(0, 28, 0, 16, 16);
    s.Att(-5, -5, 10, 10);
    s.Def(-6, -6, 12, 12);
    c.Poly({{47, 0}, {50, 6}, {47, 14}, {44, 6}}, Rgb(255, 230, 60));  // 5 needle
    c.Fill(46, 3, 2, 8, Rgb(255, 255, 220));
    s.Add(0, 44, 0, 6, 14);
    // Long and narrow like the needle itself. The needle's object faces its motion.
    s.Att(-2, -5, 4, 10);
    s.Def(-2, -5, 4, 10);
    c.Poly({{57, 0}, {62, 5}, {57, 10}, {52, 5}}, Rgb(80, 255, 120));  // 6 green diamond
    c.Disc(57, 5, 1.5f, Rgb(230, 255, 230));
    s.Add(0, 52, 0, 10, 10);
    s.Att(-3, -3, 6, 6);
    s.Def(-4, -4, 8, 8);
    c.Disc(4, 20, 3.6f, Rgb(255, 255, 255));  // 7 the debug bullet
    c.Ring(4, 20, 2.0f, 3.6f, Rgb(255, 0, 255));
    s.Add(0, 0, 16, 8, 8);
    s.Att(-2, -2, 4, 4);
    s.Def(-3, -3, 6, 6);
    s.Anim(0, {{1, 4}, {2, 4}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- explosions ----

void DrawBlast(CANVAS& c, float cx, float cy, float size, float t, uint32_t seed)
{
    // t runs 0 to 1 over the frames: a white flash that swells, cools to red and breaks into smoke.
    DICE d(seed);
    // Starts at a quarter of the full size and reaches all of it at t = 1. The square root makes
    // most of the growth happen early, as in a burst.
    float r = size * (0.25f + 0.75f * std::sqrt(t));
    uint32_t hot = Mix(Rgb(255, 255, 230), Rgb(255, 140, 30), t * 1.4f);
    uint32_t cool = Mix(Rgb(255, 90, 20), Rgb(90, 70, 70), t);
    int puffs = 9;
    for (int k = 0; k < puffs; k++) {
        // A puff takes three numbers from the dice: angle, distance and radius. Their order is
        // part of the picture, since swapping them changes every explosion.
        float a = d.Unit() * 6.2831853f, dist = d.Unit() * r * 0.6f;
        float pr = r * (0.35f + d.Unit() * 0.3f) * (1.0f - t * 0.3f);
        // Full alpha until t = 0.2, then down to a fifth at the end. Disc replaces pixels, so
        // overlapping puffs do not add up to something more solid.
        c.Disc(cx + std::cos(a) * dist, cy + std::sin(a) * dist, pr, WithAlpha(cool, Clamp255(255 * (1.2f - t))));
    }
    // The glow lasts until three quarters of the way and the white centre below until t = 0.4. In
    // the small explosion, where t = f / 7, the centre shows in frames 0 to 2.
    if (t < 0.75f) c.Glow(cx, cy, r, WithAlpha(hot, Clamp255(255 * (1.0f - t))));
    if (t < 0.4f) c.Disc(cx, cy, r * 0.35f * (1.0f - t), Rgb(255, 255, 255));
}

SPRITEDEF ArtExplosions(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Explosions";
    s.Banks = {"img\\explosion.png"};
    s.BankSizes = {{256, 96}};
    CANVAS c(256, 96);
    for (int f = 0; f < 8; f++) {  // 1-8 small
        // A new seed for each frame, so the puffs change places from one frame to the next.
        DrawBlast(c, f * 32 + 16.0f, 16.0f, 15.0f, f / 7.0f, 11 + f);
        s.Add(0, f * 32, 0, 32, 32);
    }
    for (int f = 0; f < 4; f++) {  // 9-12 big
        DrawBlast(c, f * 64 + 32.0f, 64.0f, 30.0f, f / 3.0f, 50 + f);
        s.Add(0, f * 64, 32, 64, 64);
    }
    // Both animations last 24 counts, 8 times 3 and 4 times 6. That lets the two explosion objects
    // share one script, which waits 27 frames and then erases them.
    s.Anim(1, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}});
    s.Anim(1, {{9, 6}, {10, 6}, {11, 6}, {12, 6}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- items ----

void DrawCapsule(CANVAS& c, int ox, int oy, uint32_t colour, const char* letter, bool lit)
{
    // The second frame is the same capsule mixed almost halfway to white, so the item blinks.
    uint32_t body = lit ? Mix(colour, Rgb(255, 255, 255), 0.45f) : colour;
    c.Disc(ox + 8.0f, oy + 8.0f, 7.5f, Shade(body, 0.6f));
    c.Disc(ox + 8.0f, oy + 7.5f, 6.5f, body);
    c.Disc(ox + 6.0f, oy + 5.0f, 2.0f, Mix(body, Rgb(255, 255, 255), 0.7f));
    int len = static_cast<int>(std::strlen(letter));
    // One letter fits at the size of the font. The longer label goes through the small letters
    // below.
    if (len == 1) {
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (GlyphBit(letter[0] - 32, gx, gy)) c.Set(ox + 6 + gx - 1, oy + 4 + gy, Rgb(255, 255, 255));
    } else {
        // Longer labels in 3 by 5 letters, which is all a 16-pixel capsule holds.
        static const struct {
            // Holds the letters of "1UP" and no others; a character missing here is left blank.
            char C;
            const char* Rows[5];
        } small[] = {{'1', {".#.", "##.", ".#.", ".#.", "###"}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
                     {'P', {"##.", "#.#", "##.", "#..", "#.."}}};
        // Letters are 4 pixels apart starting at column 2, so three of them end at column 12 of
        // 16.
        for (int k = 0; k < len; k++)
            for (auto& g : small)
                if (g.C == letter[k])
                    for (int gy = 0; gy < 5; gy++)
                        for (int gx = 0; gx < 3; gx++)
                            if (g.Rows[gy][gx] == '#') c.Set(ox + 2 + k * 4 + gx, oy + 5 + gy, Rgb(255, 255, 255));
    }
    c.Outline(ox, oy, 16, 16, Ink);
}

SPRITEDEF ArtItems(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Items";
    s.Banks = {"img\\items.png"};
    s.BankSizes = {{96, 32}};
    CANVAS c(96, 32);
    const struct {
        uint32_t Colour;
        const char* Letter;
    } caps[3] = {{Rgb(220, 40, 40), "P"}, {Rgb(40, 120, 230), "B"}, {Rgb(40, 200, 80), "1UP"}};
    for (int i = 0; i < 3; i++)
        for (int f = 0; f < 2; f++) {  // 1-6: P, B, 1UP, two frames each
            // The column i * 2 + f puts the two frames of an item side by side, which gives the
            // patterns (1, 2), (3, 4) and (5, 6) that the animations name.
            DrawCapsule(c, (i * 2 + f) * 16, 0, caps[i].Colour, caps[i].Letter, f == 1);
            s.Add(0, (i * 2 + f) * 16, 0, 16, 16);
            // As large as the whole picture, so an item is easy to pick up.
            s.Def(-8, -8, 16, 16);
        }
    for (int f = 0; f < 4; f++) {  // 7-10: a spinning medal
        // Half the width of the medal in each frame: 6.5, 4, 1.5 and 4 again, which looks like a
        // coin turning.
        float w = f == 0 ? 6.5f : f == 1 ? 4.0f : f == 2 ? 1.5f : 4.0f;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // Offsets from the centre divided by the half axes, so the medal covers the points
                // where d is at most 1. The same d then darkens the colour towards the rim, with
                // an extra step on the right half.
                float dx = (x + 0.5f - 8.0f) / w, dy = (y + 0.5f - 8.0f) / 7.0f;
                float d = dx * dx + dy * dy;
                if (d <= 1.0f) c.Set(f * 16 + x, 16 + y, Mix(Rgb(255, 230, 90), Rgb(200, 120, 20), d + (x < 8 ? 0.0f : 0.3f)));
            }
        c.Set(f * 16 + 7, 20, Rgb(255, 255, 240));
        c.Outline(f * 16, 16, 16, 16, Ink);
        s.Add(0, f * 16, 16, 16, 16);
        s.Def(-8, -8, 16, 16);
    }
    s.Anim(0, {{1, 8}, {2, 8}});
    s.Anim(0, {{3, 8}, {4, 8}});
    s.Anim(0, {{5, 8}, {6, 8}});
    // The fourth animation, which the medal's object picks as -4. The order of these four lines
    // settles the selectors of all the items.
    s.Anim(0, {{7, 5}, {8, 5}, {9, 5}, {10, 5}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- HUD: the frame around the play field, gauges, weapon icons, power-up panels ----

void DrawPanel(CANVAS& c, int x, int y, int w, int h, uint32_t face)
{
    // Fills the whole panel with the border tone, then the face one pixel inside, then a light
    // line at the top and a dark one at the bottom, for a raised look.
    c.Fill(x, y, w, h, Shade(face, 0.55f));
    c.Fill(x + 1, y + 1, w - 2, h - 2, face);
    c.Fill(x + 1, y + 1, w - 2, 1, Mix(face, Rgb(255, 255, 255), 0.4f));
    c.Fill(x + 1, y + h - 2, w - 2, 1, Shade(face, 0.7f));
}

SPRITEDEF ArtHud(IMAGES& img, int playX, int playW)
{
    SPRITEDEF s;
    s.Title = "HUD";
    s.Banks = {"img\\hud_frame.png", "img\\hud_parts.png"};
    s.BankSizes = {{640, 480}, {384, 96}};

    // The frame is a picture of the whole screen with a hole in it. playX and playW come from the
    // builder's constants, which Layouts uses for the play field too, so the hole and the field
    // fit each other.
    CANVAS f(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float n = Fractal(static_cast<float>(x), static_cast<float>(y), 64, 7);
            uint32_t base = Mix(Rgb(28, 30, 52), Rgb(44, 48, 78), n);
            // Brightens the pixels where x + y is a multiple of 16, which draws thin diagonal
            // stripes over the noise.
            if (((x + y) & 15) == 0) base = Shade(base, 1.15f);
            f.Set(x, y, base);
        }
    // Two nested bands, 4 and 2 pixels wider than the field on each side. The fill after them cuts
    // the field out and leaves a two-tone border.
    f.Fill(playX - 4, 0, playW + 8, 480, Rgb(90, 96, 130));
    f.Fill(playX - 2, 0, playW + 4, 480, Rgb(14, 14, 24));
    f.Fill(playX, 0, playW, 480, 0);  // the play field shows through here
    // With the field at 16 and 384 wide, the column starts at 412 and the panels are 216 wide.
    // Layouts computes the same two numbers for the texts that sit in these panels.
    int px = playX + playW + 12;
    const int boxes[][2] = {{14, 72}, {94, 66}, {168, 84}, {260, 60}, {328, 60}, {396, 70}};
    for (auto& b : boxes) DrawPanel(f, px, b[0], 640 - px - 12, b[1], Rgb(52, 58, 96));
    DrawGlyphText(f, px + 8, 470, "ZEPHYR STRIKE", 1, Rgb(120, 130, 170), Rgb(80, 90, 130));
    s.Add(0, 0, 0, 640, 480);
    // The pivot at the corner lets the layout place the frame at (0, 0).
    s.Last().CX = 0;
    s.Last().CY = 0;
    img.Put(s.Banks[0], f);

    CANVAS p(384, 96);
    // Takes a reference to the pattern just added, which stays good because nothing is added
    // before it returns.
    auto corner = [&](PTNDEF& d) {  // HUD sprites are placed by their top-left corner
        d.CX = 0;
        d.CY = 0;
    };
    // 2 gauge frame, 3 charge fill, 4 graze fill
    DrawPanel(p, 0, 0, 124, 12, Rgb(20, 20, 30));
    p.Fill(1, 1, 122, 10, Rgb(8, 8, 14));
    s.Add(1, 0, 0, 124, 12);
    corner(s.Last());
    // The charge and graze fills are drawn in one pass, one colour column at a time, each running
    // through its own ramp over 120 pixels.
    for (int x = 0; x < 120; x++) {
        p.Fill(x, 12, 1, 8, Mix(Rgb(255, 200, 40), Rgb(255, 60, 20), x / 119.0f));
        p.Fill(x, 20, 1, 8, Mix(Rgb(40, 220, 255), Rgb(160, 80, 255), x / 119.0f));
    }
    p.Fill(0, 12, 120, 1, Rgb(255, 240, 200));
    p.Fill(0, 20, 120, 1, Rgb(220, 250, 255));
    // The fills sit 2 pixels inside their frames: the pivot lies outside their top-left corner.
    s.Add(1, 0, 12, 120, 8);
    s.Last().CX = s.Last().CY = -2;
    s.Add(1, 0, 20, 120, 8);
    s.Last().CX = s.Last().CY = -2;
    // 5 boss frame, 6 boss fill
    DrawPanel(p, 0, 32, 356, 10, Rgb(60, 20, 30));
    p.Fill(1, 33, 354, 8, Rgb(10, 4, 8));
    s.Add(1, 0, 32, 356, 10);
    corner(s.Last());
    // The ramp goes only halfway to yellow and starts over every 32 pixels, which gives the boss
    // gauge its segments.
    for (int x = 0; x < 352; x++) p.Fill(x, 42, 1, 6, Mix(Rgb(255, 80, 80), Rgb(255, 220, 80), (x % 32) / 64.0f));
    s.Add(1, 0, 42, 352, 6);
    s.Last().CX = s.Last().CY = -2;
    // 7-18 weapon icons: four weapons by three states (locked, available, selected)
    const char* names[4] = {"VUL", "LSR", "WID", "SWG"};
    for (int w = 0; w < 4; w++)
        for (int st = 0; st < 3; st++) {
            // Each weapon has a row and each state a column, so the icon of weapon w in state st
            // is pattern 7 + w * 3 + st. Layouts computes the same number, and the order of the
            // names has to match the order of the ships' main weapons.
            int x = 128 + st * 34, y = w * 17;
            uint32_t face = st == 0 ? Rgb(40, 40, 50) : st == 1 ? Rgb(60, 70, 120) : Rgb(200, 150, 40);
            DrawPanel(p, x, y, 32, 16, face);
            DrawGlyphText(p, x + 7, y + 5, names[w], 1, st == 0 ? Rgb(90, 90, 100) : Rgb(255, 255, 255),
                          st == 0 ? Rgb(70, 70, 80) : Rgb(200, 220, 255));
            s.Add(1, x, y, 32, 16);
            corner(s.Last());
        }
    // 19-22 power-up panels: speed, option, bomb, and the blank one
    const char* pows[4] = {"SPD", "OPT", "BMB", "---"};
    for (int k = 0; k < 4; k++) {
        // Four panels in a 2 by 2 block, patterns 19 to 22. Players names 19 to 21 for the three
        // power-ups and 22 as the blank one.
        int x = 232 + (k % 2) * 44, y = (k / 2) * 18;
        DrawPanel(p, x, y, 42, 16, k == 3 ? Rgb(40, 40, 48) : Rgb(70, 90, 150));
        DrawGlyphText(p, x + 12, y + 5, pows[k], 1, Rgb(255, 255, 255), Rgb(180, 220, 255));
        s.Add(1, x, y, 42, 16);
        corner(s.Last());
    }
    img.Put(s.Banks[1], p);
    return s;
}

// ---- title art: the logo and the ship-select frame ----

void DrawLogo(CANVAS& c, int ox, int oy, int scale)
{
    auto word = [&](const std::string& text, int x, int y) {
        // The dark copy goes down first, half a scale step to the right and below, and serves as
        // the shadow of the bright one.
        DrawGlyphText(c, x + scale / 2, y + scale / 2, text, scale, Rgb(40, 10, 60, 255), Rgb(40, 10, 60, 255));
        DrawGlyphText(c, x, y, text, scale, Rgb(255, 250, 160), Rgb(255, 70, 30));
    };
    // Six letters of 6 units less the gap after the last: 35 units, or 210 pixels at a scale of 6.
    int w1 = 6 * 6 * scale - scale;
    // Centres the word in the logo's width. At a scale of 6 the logo is 384 wide, so the first
    // word starts at 87; the second is moved 18 pixels right and 54 down.
    word("ZEPHYR", ox + (384 * scale / 6 - w1) / 2, oy);
    word("STRIKE", ox + (384 * scale / 6 - w1) / 2 + 3 * scale, oy + 9 * scale);
}

SPRITEDEF ArtTitle(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Title";
    s.Banks = {"img\\title.png"};
    s.BankSizes = {{384, 208}};
    CANVAS c(384, 208);
    DrawLogo(c, 0, 4, 6);
    for (int k = 0; k < 12; k++) c.Glow(20.0f + k * 31.0f, 52.0f + (k % 3) * 4.0f, 3.0f, Rgb(255, 255, 255, 200));
    // Outlined after the sparkles are on, so everything solid in the logo's box gets one dark
    // edge.
    c.Outline(0, 0, 384, 112, Rgb(20, 0, 30));
    s.Add(0, 0, 0, 384, 112);
    DrawPanel(c, 0, 112, 96, 96, Rgb(40, 60, 110));
    // Fill replaces the pixels of the panel, so its inside becomes translucent and the stars show
    // through it.
    c.Fill(3, 115, 90, 90, Rgb(12, 16, 36, 200));
    s.Add(0, 0, 112, 96, 96);
    img.Put(s.Banks[0], c);
    return s;
}

// ---- fonts: printable ASCII in glyph cells, the space first ----

SPRITEDEF ArtFont(IMAGES& img, const std::string& name, int scale, uint32_t top, uint32_t bottom)
{
    SPRITEDEF s;
    s.Title = scale == 2 ? "Font" : "Large font";
    s.Banks = {name};
    // A cell leaves a unit of room beside and below the 5 by 7 glyph. At a scale of 2 it is 12 by
    // 16, and the sheet 192 by 96.
    int cw = 6 * scale, ch = 8 * scale;
    s.BankSizes = {{16 * cw, 6 * ch}};
    CANVAS c(16 * cw, 6 * ch);
    for (int g = 0; g < 95; g++) {
        // Sixteen glyphs to a row, so 'A', glyph 33, lies in column 1 of row 2.
        int x = (g % 16) * cw, y = (g / 16) * ch;
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (GlyphBit(g, gx, gy)) {
                    // The shadow goes down just before its own pixel. It reaches right and down
                    // only, to glyph pixels that this loop draws later, so it darkens no part of
                    // the letter.
                    c.Fill(x + 1 + gx * scale + scale / 2, y + 1 + gy * scale + scale / 2, scale, scale, Rgb(10, 10, 30, 180));
                    c.Fill(x + 1 + gx * scale, y + 1 + gy * scale, scale, scale, Mix(top, bottom, gy / 6.0f));
                }
        c.Outline(x, y, cw, ch, Rgb(10, 10, 30));
        // Adding the patterns in glyph order makes the pattern number the character code less 31:
        // the space is 1 and 'A' is 34. Media fills the fonts' character tables by the same rule.
        s.Add(0, x, y, cw, ch);
        s.Last().CX = 0;  // text is placed by its left edge and vertical middle
        s.Last().CY = ch / 2.0f;
    }
    img.Put(s.Banks[0], c);
    return s;
}

// ======================================================================================
// Tile sets and maps
// ======================================================================================

constexpr int TILE = 32;

uint32_t TileWord(int bank, int index)
{
    // Bit 0 marks the cell as used, which sets tile 0 of bank 0 apart from an empty cell. The bank
    // starts at bit 9, the column at bit 13 and the row at bit 19, with 8 tiles to a row. Index 20
    // in bank 0 is column 4 of row 2.
    return 1u | static_cast<uint32_t>(bank) << 9 | static_cast<uint32_t>(index % 8) << 13 | static_cast<uint32_t>(index / 8) << 19;
}

// A tile whose four corners are each terrain 0 or 1 (bits: 1 top-left, 2 top-right, 4 bottom-left,
// 8 bottom-right), the boundary wandering with seamless noise; paint(x, y, v) colours a pixel from
// the blended corner value v, 0.5 being the boundary.
void CornerTile(CANVAS& c, int index, int config, uint32_t seed, const std::function<uint32_t(int, int, float)>& paint)
{
    int ox = (index % 8) * TILE, oy = (index / 8) * TILE;
    // Takes the corner bits apart: a config of 5 has the top-left and bottom-left corners set, so
    // terrain 1 covers the left side.
    float tl = config & 1, tr = (config >> 1) & 1, bl = (config >> 2) & 1, br = (config >> 3) & 1;
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float u = (x + 0.5f) / TILE, v = (y + 0.5f) / TILE;
            // Blends the four corners over the tile. Along an edge the value depends just on the
            // two corners at its ends, and a neighbouring tile has the same two, so the boundary
            // goes on from one tile to the next.
            float b = (tl * (1 - u) + tr * u) * (1 - v) + (bl * (1 - u) + br * u) * v;
            // Shifts the value by up to 0.225 either way. The noise repeats every TILE pixels and
            // has one seed for the whole set, so it agrees across tile edges. A tile with four
            // equal corners stays clear of the boundary at 0.5: its values stay at or below 0.225,
            // or at or above 0.775.
            float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y), 8, TILE, seed) - 0.5f;
            c.Set(ox + x, oy + y, paint(x, y, b + n * 0.45f));
        }
}

uint32_t GrassAt(int x, int y, uint32_t seed)
{
    float n = Fractal(static_cast<float>(x), static_cast<float>(y), TILE, seed);
    uint32_t g = Mix(Rgb(58, 128, 46), Rgb(96, 168, 64), n);
    // About 7 pixels in 100 are darkened as tufts, and about 1 or 2 in 100 become yellow flowers.
    // Each takes its own seed, so they do not fall on the same points.
    if (Hash01(x, y, seed + 9) > 0.93f) g = Shade(g, 0.75f);
    if (Hash01(x, y, seed + 10) > 0.985f) g = Rgb(230, 220, 120);
    return g;
}

uint32_t WaterAt(int x, int y, uint32_t seed)
{
    // Doubling y squeezes the noise vertically, which makes the ripples lie flat. The pattern
    // still repeats within the height of a tile.
    float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y) * 2.0f, 8, TILE, seed);
    uint32_t w = Mix(Rgb(24, 64, 140), Rgb(44, 104, 186), n);
    if (n > 0.78f) w = Rgb(120, 170, 230);
    return w;
}

uint32_t ForestAt(int x, int y, uint32_t seed)
{
    // The coordinates are doubled and so is the period, so the tree tops are half as large while
    // the pattern still fits one tile exactly.
    float n = Fractal(static_cast<float>(x) * 2.0f, static_cast<float>(y) * 2.0f, TILE * 2, seed);
    uint32_t f = Mix(Rgb(16, 66, 30), Rgb(54, 120, 44), n);
    // The brightest spots are lifted further towards a light green and the darkest become flat
    // shadow, which makes round crowns out of smooth noise.
    if (n > 0.7f) f = Mix(f, Rgb(110, 170, 70), (n - 0.7f) * 2.5f);
    if (n < 0.28f) f = Rgb(10, 40, 20);
    return f;
}

uint32_t StarAt(int x, int y, uint32_t seed)
{
    float neb = Fractal(static_cast<float>(x), static_cast<float>(y), TILE, seed);
    // Squaring the noise keeps most of the sky dark and leaves the nebula in patches.
    uint32_t sky = Mix(Rgb(4, 4, 16), Rgb(24, 10, 44), neb * neb);
    float h = Hash01(x, y, seed + 3);
    // Tested from the rarest down: half a percent of the pixels are white stars, the next percent
    // bluish and the next percent faint and warm. One hash value decides among them.
    if (h > 0.995f) return Rgb(255, 255, 255);
    if (h > 0.985f) return Mix(sky, Rgb(150, 170, 255), 0.7f);
    if (h > 0.975f) return Mix(sky, Rgb(255, 220, 180), 0.4f);
    return sky;
}

uint32_t MetalAt(int x, int y, uint32_t seed, int variant)
{
    float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y), 16, TILE, seed);
    uint32_t m = Mix(Rgb(96, 104, 120), Rgb(128, 136, 150), n);
    // The metal is divided into plates of 16 pixels, four to a tile: dark lines at the top and
    // left, light ones at the bottom and right, and a rivet near each corner.
    int px = x % 16, py = y % 16;
    if (px == 0 || py == 0) m = Shade(m, 0.7f);
    if (px == 15 || py == 15) m = Shade(m, 1.2f);
    if ((px == 2 || px == 13) && (py == 2 || py == 13)) m = Rgb(180, 186, 200);
    // The detail goes over the finished plate. Variant 0 and numbers not listed leave it plain.
    switch (variant) {
    case 1:  // vent
        if (x >= 6 && x < 26 && y >= 8 && y < 24 && (y % 3) != 0) m = Rgb(30, 34, 44);
        break;
    case 2:  // light
        if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 20) m = Rgb(255, 210, 60);
        break;
    case 3:  // hatch
        if (x >= 8 && x < 24 && y >= 8 && y < 24) m = (x == 8 || y == 8) ? Rgb(60, 60, 70) : Rgb(150, 70, 60);
        break;
    case 4:  // runway stripe
        // The bars fill rows 0 to 7 and 16 to 23, so the gaps are as long as the bars and the
        // stripe keeps its rhythm from tile to tile.
        if (x >= 13 && x < 19 && (y / 8) % 2 == 0) m = Rgb(240, 230, 200);
        break;
    case 5:  // pipes
        if (x >= 4 && x < 10) m = Mix(Rgb(80, 140, 90), Rgb(160, 220, 170), (x - 4) / 6.0f);
        break;
    default: break;
    }
    return m;
}

// The cloud layer: white, soft-edged, alpha from the blended corner value.
uint32_t CloudAt(int y, float v)
{
    // Below this the sky is clear. The whole edge lies between 0.35 and 0.65, where the alpha
    // climbs from 0 to its highest value of 215.
    if (v <= 0.35f) return 0;
    float a = std::clamp((v - 0.35f) / 0.3f, 0.0f, 1.0f);
    // Darker towards the bottom of the tile and towards the thin edge, which gives the clouds some
    // body.
    uint32_t col = Mix(Rgb(255, 255, 255), Rgb(190, 200, 225), std::clamp(static_cast<float>(y) / TILE * 0.6f + (0.65f - v) * 0.8f, 0.0f, 1.0f));
    return WithAlpha(col, Clamp255(a * 215.0f));
}

struct TILEMAP {
    int W = 0, H = 0;
    std::vector<uint32_t> Words;  // row by row; 0 for an empty cell
    TILEMAP(int w, int h) : W(w), H(h), Words(static_cast<size_t>(w) * h, 0) {}
    // No bounds check here: the maps call it from loops over W and H.
    uint32_t& At(int x, int y) { return Words[static_cast<size_t>(y) * W + x]; }
};

// Forest stage: a river winding through grass and woods, wrapping every 64 rows.
TILEMAP ForestMap(IMAGES& img)
{
    CANVAS t(256, 256);
    // Tiles 0 to 15 join water and grass, 16 to 31 grass and forest, both numbered by their corner
    // bits. Tiles 15 and 16 are therefore both plain grass.
    for (int k = 0; k < 16; k++) {
        CornerTile(t, k, k, 101, [](int x, int y, float v) {
            if (v > 0.56f) return GrassAt(x, y, 5);
            // Values between 0.47 and 0.56 become a strip of sand, so water and grass do not touch
            // directly.
            if (v > 0.47f) return Mix(Rgb(214, 196, 130), Rgb(190, 170, 110), Hash01(x, y, 4));
            return WaterAt(x, y, 6);
        });
        CornerTile(t, 16 + k, k, 202, [](int x, int y, float v) { return v > 0.5f ? ForestAt(x, y, 8) : GrassAt(x, y, 5); });
    }
    for (int k = 0; k < 4; k++) {  // 32-35 grass with flowers and stones, 36-39 fields and ruins, 40-43 water
        int ox = ((32 + k) % 8) * TILE, oy = ((32 + k) / 8) * TILE;
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) {
                uint32_t g = GrassAt(x, y, 5);
                // Hashes half the coordinates, so each flower is a block of 2 by 2 pixels.
                float h = Hash01(x / 2, y / 2, 300 + k);
                if (h > 0.97f) g = k % 2 ? Rgb(240, 240, 250) : Rgb(250, 120, 160);
                if (k == 3 && (x - 16) * (x - 16) + (y - 12) * (y - 12) < 18) g = Rgb(130, 130, 120);
                t.Set(ox + x, oy + y, g);
            }
        ox = ((36 + k) % 8) * TILE;
        oy = ((36 + k) / 8) * TILE;
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) {
                uint32_t g = GrassAt(x, y, 5);
                // Two kinds of field, striped every 2 rows; for k = 1 the stripes are moved by 2
                // rows. Pixels near the tile's edge stay grass, so the field can lie next to other
                // grass.
                if (k < 2 && x > 2 && x < 29 && y > 2 && y < 29) g = ((y + k * 2) % 4 < 2) ? Rgb(150, 120, 60) : Rgb(120, 150, 60);
                if (k == 2 && (x - 16) * (x - 16) + (y - 16) * (y - 16) < 100)
                    g = Mix(Rgb(70, 60, 50), Rgb(120, 100, 80), ((x - 16) * (x - 16) + (y - 16) * (y - 16)) / 100.0f);
                if (k == 3 && ((x > 4 && x < 12) || (y > 18 && y < 24)) && x < 26 && y > 6) g = Rgb(160, 150, 140);
                t.Set(ox + x, oy + y, g);
            }
        ox = ((40 + k) % 8) * TILE;
        oy = ((40 + k) / 8) * TILE;
        // The four tiles share one seed, so they repeat the same water. Tile 41 gets a light crest
        // on top.
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, WaterAt(x, y, 6));
        if (k == 1)
            for (int y = 10; y < 14; y++) t.Fill(ox + 8, oy + y, 16, 1, Rgb(200, 220, 250));
    }
    img.Put("img\\tiles_forest.png", t);

    // Corner terrain: 0 water, 1 grass, 2 forest; corner rows wrap so the map joins end to start.
    const int W = 12, H = 64;
    auto corner = [&](int cx, int cy) {
        // Row H is row 0 again, which closes the map into a loop. The tiles of the last row take
        // their lower corners from the top row.
        cy = ((cy % H) + H) % H;
        // One full turn over the 64 rows. The river uses whole multiples of this angle, 1, 2 and
        // 3, so its course meets itself at the seam.
        float a = 6.2831853f * cy / H;
        // The centre of the river swings around column 6 by at most 4.6 columns, and its half
        // width varies between 0.8 and 1.8.
        float river = 6.0f + 3.2f * std::sin(a) + 1.4f * std::sin(3.0f * a + 1.0f);
        float width = 1.3f + 0.5f * std::sin(2.0f * a);
        float d = std::fabs(cx - river);
        if (d < width) return 0;
        // Each map corner moves 8 units through the noise, so woods span about 4 corners. The
        // vertical period of 512 is exactly 64 rows, in step with the wrapped row.
        float wood = PeriodicNoise(static_cast<float>(cx) * 8.0f, static_cast<float>(cy) * 8.0f, 32, 512, 77);
        // Woods keep a column and a half away from the water's edge, which leaves grass in
        // between.
        return (d > width + 1.5f && wood > 0.52f) ? 2 : 1;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Neighbouring cells ask for the same corner and get the same answer, so the edges of
            // their tiles fit without any search.
            int c[4] = {corner(x, y), corner(x + 1, y), corner(x, y + 1), corner(x + 1, y + 1)};
            bool water = false, forest = false;
            for (int v : c) water |= v == 0, forest |= v == 2;
            // No tile joins water to forest, so where both meet in a cell the forest corners count
            // as grass.
            if (water && forest)
                for (int& v : c)
                    if (v == 2) v = 1;
            int config = 0;
            int index;
            if (water) {
                // The order top-left, top-right, bottom-left, bottom-right gives the bits
                // CornerTile used when it drew the tiles.
                for (int k = 0; k < 4; k++) config |= (c[k] == 1) << k;
                // No grass corner means open water, and the hash picks one of tiles 40 to 43.
                // Otherwise the config is the tile number itself.
                index = config == 0 ? 40 + static_cast<int>(Hash3(x, y, 41) % 4) : config;
            } else {
                for (int k = 0; k < 4; k++) config |= (c[k] == 2) << k;
                uint32_t h = Hash3(x, y, 42) % 16;
                // A cell of grass alone: ten times in sixteen the plain tile 15, otherwise a
                // decorated one. h = 12 gives tile 32 and h = 13 gives tile 37.
                index = config ? 16 + config : (h < 10 ? 15 : h < 13 ? 32 + static_cast<int>(h % 4) : 36 + static_cast<int>(h % 4));
            }
            m.At(x, y) = TileWord(0, index);
        }
    return m;
}

// Clouds drifting over the forest: an alpha layer with empty cells where the sky is clear.
TILEMAP CloudMap(IMAGES& img)
{
    CANVAS t(256, 64);
    // Starts at 1 because config 0 would be an empty tile; the map stores 0 in those cells
    // instead.
    for (int k = 1; k < 16; k++) CornerTile(t, k, k, 303, [](int, int y, float v) { return CloudAt(y, v); });
    img.Put("img\\tiles_cloud.png", t);
    const int W = 12, H = 40;
    auto corner = [&](int cx, int cy) {
        cy = ((cy % H) + H) % H;
        // The high threshold leaves much of the sky open.
        return PeriodicNoise(static_cast<float>(cx) * 8.0f, static_cast<float>(cy) * 8.0f, 24, 320, 99) > 0.62f ? 1 : 0;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // The corners go into the bits in the order CornerTile expects. A cell with no cloud
            // corner becomes an empty cell, so nothing is drawn there.
            int config = corner(x, y) | corner(x + 1, y) << 1 | corner(x, y + 1) << 2 | corner(x + 1, y + 1) << 3;
            m.At(x, y) = config ? TileWord(0, config) : 0;
        }
    return m;
}

// Deep space: sixteen star tiles, shared by the menus and the base stage's second bank.
void SpaceTiles(IMAGES& img)
{
    CANVAS t(256, 64);
    for (int k = 0; k < 16; k++) {
        int ox = (k % 8) * TILE, oy = (k / 8) * TILE;
        // A seed for each tile gives sixteen different patches of sky. Tile 5 of the base stage's
        // edge set uses seed 505 as well, so its stars match this tile.
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, StarAt(x, y, 500 + k));
        if (k == 5) t.Glow(ox + 16, oy + 16, 6, Rgb(200, 220, 255, 200));
        if (k == 11) t.Glow(ox + 10, oy + 20, 4, Rgb(255, 200, 160, 180));
    }
    img.Put("img\\tiles_space.png", t);
}

TILEMAP StarMap(int w, int h)
{
    TILEMAP m(w, h);
    // The map is 20 by 16 tiles for the menus, 640 by 512 pixels, which covers their whole screen.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) m.At(x, y) = TileWord(0, static_cast<int>(Hash3(x, y, 61) % 16));
    return m;
}

// Base stage: a space fortress over the stars; metal on bank 0, open space on bank 1.
TILEMAP BaseMap(IMAGES& img)
{
    CANVAS t(256, 256);
    for (int k = 0; k < 16; k++)
        CornerTile(t, k, k, 404, [](int x, int y, float v) {
            // Three bands: metal, a thin dark rim where the value lies between 0.5 and 0.58, and
            // stars beyond it.
            if (v > 0.58f) return MetalAt(x, y, 21, 0);
            if (v > 0.5f) return Rgb(60, 64, 80);
            return StarAt(x, y, 505);
        });
    for (int k = 0; k < 8; k++) {  // 16-23 metal details
        int ox = ((16 + k) % 8) * TILE, oy = ((16 + k) / 8) * TILE;
        // The variant is k % 6, so tiles 16 to 21 are plain, vent, light, hatch, runway and pipes,
        // and 22 and 23 begin again with plain and vent under other seeds.
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, MetalAt(x, y, 21 + k, k % 6));
    }
    img.Put("img\\tiles_base.png", t);

    const int W = 12, H = 80;
    auto corner = [&](int cx, int cy) {
        cy = ((cy % H) + H) % H;
        // The 80 rows fall into five sections of 16. Even sections carry wings and odd ones carry
        // pods at the sides.
        int section = cy / 16, row = cy % 16;
        // The half width of the spine swings between 0.5 and 3.5 columns around column 6.
        float half = 2.0f + 1.5f * std::sin(cy * 0.4f);  // the spine
        if (std::fabs(cx - 6.0f) <= half) return 1;
        // Wings fill rows 4 to 11 of their section and nearly the full width, so open space is
        // left between one pair and the next.
        bool wing = row >= 4 && row <= 11 && section % 2 == 0;  // wings on alternate sections
        if (wing && cx >= 1 && cx <= 11) return 1;
        bool pod = row >= 6 && row <= 9 && section % 2 == 1 && (cx <= 2 || cx >= 10);
        return pod ? 1 : 0;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int config = corner(x, y) | corner(x + 1, y) << 1 | corner(x, y + 1) << 2 | corner(x + 1, y + 1) << 3;
            uint32_t h = Hash3(x, y, 88);
            // Open space takes a star tile from bank 1, solid metal a tile from bank 0, and mixed
            // cells the edge tile of their config. Over solid metal, columns 5 and 6 get the
            // runway, tile 20; elsewhere about one cell in seven gets a detail.
            if (config == 0)
                m.At(x, y) = TileWord(1, static_cast<int>(h % 16));
            else if (config == 15)
                m.At(x, y) = TileWord(0, x == 6 || x == 5 ? 20 : (h % 7 == 0 ? 16 + static_cast<int>(h % 8) : 15));
            else
                m.At(x, y) = TileWord(0, config);
        }
    return m;
}

// The loading picture: the logo over stars.
CANVAS LoadingPicture()
{
    CANVAS c(320, 240);
    // Draws stars tile by tile. The seed depends on the block of 32 pixels, ten blocks to a row,
    // so the picture does not repeat one tile.
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) c.Set(x, y, StarAt(x % 32, y % 32, 520 + (x / 32 + y / 32 * 10) % 16));
    CANVAS logo(384, 112);
    DrawLogo(logo, 0, 4, 6);
    // Takes every 4/3rd pixel of the logo, which shrinks 384 by 112 to 288 by 84. The left margin
    // of 16 centres it in the 320 pixels.
    for (int y = 0; y < 84; y++)
        for (int x = 0; x < 288; x++) c.Blend(16 + x, 40 + y, logo.Get(x * 4 / 3, y * 4 / 3));
    DrawGlyphText(c, 112, 190, "LOADING...", 2, Rgb(255, 255, 255), Rgb(140, 180, 255));
    return c;
}

// ======================================================================================
// Sound: wave files and music
// ======================================================================================

constexpr int RATE = 22050;

BYTES EncodeWave(const std::vector<float>& samples)
{
    // A 44-byte header, then 2 bytes for each sample.
    BYTES out(44 + samples.size() * 2, 0);
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    std::memcpy(out.data(), "RIFF", 4);
    // The RIFF size leaves out the 8 bytes of the tag and of the size field itself.
    put32(4, static_cast<uint32_t>(out.size() - 8));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, RATE);
    // Bytes per second: one channel of 2-byte samples.
    put32(28, RATE * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, static_cast<uint32_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); i++) {
        // Clamped first, so a loud sum is cut off flat instead of wrapping round to the other
        // sign. The factor of 32000 stays inside the 16-bit range.
        int v = static_cast<int>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32000.0f));
        put16(44 + i * 2, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    }
    return out;
}

// A noise source whose sequence depends only on its seed.
struct NOISE {
    uint32_t State;
    // Setting the lowest bit keeps the state from being 0, at which the shifts would produce
    // nothing but 0.
    explicit NOISE(uint32_t seed) : State(seed | 1) {}
    float Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        // The top 24 bits are scaled to the range from -1 up to, but not including, 1.
        return static_cast<float>(State >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

float Square(float phase, float duty)
{
    // duty is the share of each cycle spent high, so 0.25 gives a thin tone and 0.5 a hollow one.
    // Only the fraction of the phase counts, so it may keep growing.
    return phase - std::floor(phase) < duty ? 1.0f : -1.0f;
}

float Triangle(float phase)
{
    // Rises from -1 at phase 0 to 1 at phase 0.5 and falls back again.
    float p = phase - std::floor(phase);
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

// A sweep of a square or noise voice with an exponential decay; the building block of the effects.
std::vector<float> Sweep(float seconds, float f0, float f1, float duty, float noise, float decay, uint32_t seed)
{
    std::vector<float> s(static_cast<size_t>(seconds * RATE));
    NOISE n(seed);
    float phase = 0.0f, held = 0.0f, lowpass = 0.0f;
    for (size_t i = 0; i < s.size(); i++) {
        float t = static_cast<float>(i) / s.size();
        float f = f0 + (f1 - f0) * t;
        // The phase is summed up step by step instead of being computed from the time, so a
        // gliding frequency leaves no break in the wave.
        phase += f / RATE;
        // A noise value is held for two samples, which takes the hiss off the top.
        if (i % 2 == 0) held = n.Next();
        // A simple low-pass filter that follows the pitch. From 4000 Hz up it lets the noise
        // through unchanged, and at 200 Hz and below it moves by a twentieth per sample. An
        // explosion whose pitch falls gets duller as it dies away.
        lowpass += (held - lowpass) * std::clamp(f / 4000.0f, 0.05f, 1.0f);
        float v = Square(phase, duty) * (1.0f - noise) + lowpass * noise * 1.6f;
        // The decay is measured against the whole length, so the same value suits short and long
        // sounds. The ramp over the first 40 samples avoids a click at the start.
        float env = std::exp(-decay * t) * std::min(1.0f, static_cast<float>(i) / 40.0f);
        s[i] = v * env * 0.55f;
    }
    return s;
}

std::vector<float> Notes(const std::vector<std::pair<float, float>>& notes, float duty)
{
    std::vector<float> s;
    // Kept from note to note, so the wave does not jump where the pitch changes.
    float phase = 0.0f;
    for (auto [freq, seconds] : notes) {
        size_t n = static_cast<size_t>(seconds * RATE);
        for (size_t i = 0; i < n; i++) {
            phase += freq / RATE;
            // The envelope starts over with each note, which separates notes that follow each
            // other directly.
            float env = std::exp(-3.0f * static_cast<float>(i) / n) * std::min(1.0f, static_cast<float>(i) / 30.0f);
            s.push_back(Square(phase, duty) * env * 0.45f);
        }
    }
    return s;
}

void SoundEffects(MEMBERS& m)
{
    // The names must match the File column of the table in Media, since the definitions find their
    // sound by it. The last argument seeds the noise, so each sweep has its own.
    m.emplace_back("se\\shot.wav", EncodeWave(Sweep(0.06f, 1400, 700, 0.25f, 0.1f, 4.0f, 1)));
    m.emplace_back("se\\laser.wav", EncodeWave(Sweep(0.09f, 2200, 1600, 0.5f, 0.0f, 2.5f, 2)));
    m.emplace_back("se\\missile.wav", EncodeWave(Sweep(0.18f, 500, 200, 0.5f, 0.8f, 3.0f, 3)));
    m.emplace_back("se\\enemy_shot.wav", EncodeWave(Sweep(0.07f, 520, 380, 0.5f, 0.0f, 4.0f, 4)));
    m.emplace_back("se\\hit.wav", EncodeWave(Sweep(0.04f, 3000, 2000, 0.5f, 0.9f, 6.0f, 5)));
    m.emplace_back("se\\explode.wav", EncodeWave(Sweep(0.45f, 900, 60, 0.5f, 0.92f, 4.5f, 6)));
    m.emplace_back("se\\explode_big.wav", EncodeWave(Sweep(1.0f, 600, 30, 0.5f, 0.95f, 3.5f, 7)));
    m.emplace_back("se\\item.wav", EncodeWave(Notes({{880, 0.05f}, {1109, 0.05f}, {1319, 0.08f}}, 0.25f)));
    m.emplace_back("se\\bomb.wav", EncodeWave(Sweep(0.9f, 1200, 40, 0.5f, 0.7f, 2.5f, 9)));
    m.emplace_back("se\\death.wav", EncodeWave(Sweep(1.1f, 700, 40, 0.5f, 0.6f, 2.0f, 10)));
    m.emplace_back("se\\cursor.wav", EncodeWave(Notes({{1500, 0.035f}}, 0.5f)));
    m.emplace_back("se\\decide.wav", EncodeWave(Notes({{988, 0.05f}, {1319, 0.09f}}, 0.5f)));
    m.emplace_back("se\\cancel.wav", EncodeWave(Notes({{660, 0.05f}, {440, 0.09f}}, 0.5f)));
    m.emplace_back("se\\pause.wav", EncodeWave(Notes({{1319, 0.06f}, {988, 0.06f}, {1319, 0.1f}}, 0.125f)));
    m.emplace_back("se\\extend.wav", EncodeWave(Notes({{523, 0.07f}, {659, 0.07f}, {784, 0.07f}, {1047, 0.2f}}, 0.25f)));
}

// ---- music: a small step sequencer, encoded with vorbisenc ----

struct SONG {
    const char* Name;
    // Quarter notes a minute; a bar has four of them, divided into sixteen steps.
    int Bpm;
    int Root;                  // MIDI note of the key's tonic
    bool Minor;
    std::vector<int> Chords;   // scale degree (0 to 6) of each bar
    uint32_t Seed;
    // The share of the cycle the melody's square wave spends high, which gives each song its own
    // tone.
    float LeadDuty;
    bool Drums;
};

float MidiHz(int note)
{
    // Note 69 is 440 Hz and 12 notes make an octave: 57 gives 220 Hz.
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

std::vector<float> RenderSong(const SONG& song)
{
    static const int Major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int Minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = song.Minor ? Minor : Major;
    // Turns a scale degree into a MIDI note. Degree 9 is an octave plus scale[2], the third above
    // the upper tonic. Melody and chords are therefore written in degrees and stay in key.
    auto degree = [&](int d) { return song.Root + 12 * (d / 7) - (d < 0 ? 12 : 0) + scale[((d % 7) + 7) % 7]; };

    int steps = static_cast<int>(song.Chords.size()) * 16;
    // Samples in one sixteenth. At 120 beats a minute that is 22050 * 60 / 120 / 4 = 2756, rounded
    // down. All parts of a song use this one length, so they stay together.
    int stepLen = RATE * 60 / song.Bpm / 4;
    std::vector<float> out(static_cast<size_t>(steps) * stepLen, 0.0f);
    // The melody and the drums draw from generators of their own, so a change to one leaves the
    // other as it was.
    DICE dice(song.Seed);
    NOISE noise(song.Seed * 7 + 1);

    // The melody: one note or a rest per step, chord tones on the strong steps.
    std::vector<int> lead(steps, -1), leadLen(steps, 0);
    // The melody walks in scale degrees. It starts at 7, an octave above the tonic, and the clamp
    // below keeps it between 3 and 13.
    int cursor = 7;
    for (int s = 0; s < steps;) {
        int bar = s / 16, chord = song.Chords[bar];
        // On a beat a note lasts two steps, or four in one case out of four; between beats it
        // lasts one. The loop moves on by the length, so notes do not overlap.
        int len = (s % 4 == 0) ? (dice.Range(0, 3) == 0 ? 4 : 2) : 1;
        // Two rolls in ten make a rest, but the first and the third beat of a bar are played in
        // any case. The dice are rolled before the step is looked at, so the step does not change
        // how many numbers are used.
        if (dice.Range(0, 9) < 2 && s % 8 != 0) {
            s += len;
            continue;
        }
        if (s % 4 == 0) {
            int tones[3] = {chord, chord + 2, chord + 4};
            // Chooses the chord tone nearest to where the melody stands, out of two octaves. The
            // result fits the harmony and does not leap far.
            int best = tones[0] + 7;
            for (int o : {0, 7})
                for (int t : tones)
                    if (std::abs(t + o - cursor) < std::abs(best - cursor)) best = t + o;
            cursor = best;
        } else {
            // Between beats the melody steps up or down by two degrees at most, or stays.
            cursor += dice.Range(-2, 2);
        }
        cursor = std::clamp(cursor, 3, 13);
        lead[s] = degree(cursor) + 12;
        leadLen[s] = len;
        s += len;
    }

    // The second pass plays the steps. Voices are added into the same buffer, so notes may ring
    // over the following steps.
    for (int s = 0; s < steps; s++) {
        int bar = s / 16, chord = song.Chords[bar];
        size_t at = static_cast<size_t>(s) * stepLen;
        // Adds one note starting at this step. A note that would run past the end of the song is
        // cut there.
        auto voice = [&](float freq, int lengthSteps, float volume, int wave, float duty) {
            size_t n = static_cast<size_t>(lengthSteps) * stepLen;
            float phase = 0.0f;
            for (size_t i = 0; i < n && at + i < out.size(); i++) {
                phase += freq / RATE;
                float t = static_cast<float>(i) / n;
                // A short rise, a fall to 40 percent over the length and a release over the last
                // 200 samples. The two ramps keep the start and the end from clicking.
                float env = std::min(1.0f, static_cast<float>(i) / 60.0f) * (1.0f - 0.6f * t) *
                            std::min(1.0f, static_cast<float>(n - i) / 200.0f);
                float v = wave == 0 ? Square(phase, duty) : Triangle(phase);
                out[at + i] += v * env * volume;
            }
        };
        // bass: root on the beat, fifth on the off-beats
        if (s % 2 == 0) voice(MidiHz(degree(chord) - 24 + ((s % 4 == 2) ? 7 : 0)), 2, 0.22f, 1, 0.5f);
        // arpeggio: the chord's tones in sixteenths, quietly
        {
            // Root, third, fifth and the octave, one tone on each step of the beat.
            int tones[4] = {chord, chord + 2, chord + 4, chord + 7};
            voice(MidiHz(degree(tones[s % 4])), 1, 0.045f, 0, 0.125f);
        }
        if (lead[s] >= 0) voice(MidiHz(lead[s]), leadLen[s], 0.11f, 0, song.LeadDuty);
        if (song.Drums) {
            size_t n = static_cast<size_t>(stepLen) * 2;
            // Within a bar the kick falls on steps 0, 8 and 10, the snare on 4 and 12, and the hat
            // on the even steps.
            bool kick = s % 8 == 0 || s % 16 == 10, snare = s % 8 == 4, hat = s % 2 == 0;
            float kickPhase = 0.0f;
            for (size_t i = 0; i < n && at + i < out.size(); i++) {
                float t = static_cast<float>(i) / RATE;
                float v = 0.0f;
                if (kick) {
                    // The pitch drops from 170 Hz towards 50 Hz within a fraction of a second,
                    // which makes a sine wave sound like a drum. The phase is summed so that the
                    // fall stays smooth.
                    kickPhase += (50.0f + 120.0f * std::exp(-t * 40.0f)) / RATE;
                    v += std::sin(kickPhase * 6.2831853f) * std::exp(-t * 18.0f) * 0.45f;
                }
                // Each sounding drum takes a noise value for every sample, so the noise that later
                // hits get depends on the pattern before them. It is the same on each run.
                if (snare) v += noise.Next() * std::exp(-t * 25.0f) * 0.22f;
                if (hat && i < 700) v += noise.Next() * std::exp(-t * 120.0f) * 0.07f;
                out[at + i] += v;
            }
        }
    }
    for (float& v : out) v = std::tanh(v * 1.1f) * 0.8f;  // gentle limiting
    return out;
}

BYTES EncodeOgg(const std::vector<float>& samples, int serial)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    BYTES out;
    // The lowest quality libvorbis offers, for small files. When the encoder refuses the settings
    // the result is empty.
    if (vorbis_encode_init_vbr(&vi, 1, RATE, -0.1f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);  // a fixed serial keeps the file the same on every run
    ogg_page og;
    ogg_packet op;
    // An Ogg page comes as a header and a body in separate buffers; both are appended before the
    // next page can overwrite them.
    auto put = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        ogg_packet header, comment, code;
        // The three header packets have to come first in the stream. They are flushed at once, so
        // that the audio starts on a page of its own as the format demands.
        vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comment);
        ogg_stream_packetin(&os, &code);
        while (ogg_stream_flush(&os, &og)) put(og);
    }
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // Feeds the encoder 1024 samples at a time. When none are left n is 0, and that call tells
        // the encoder that the stream ends.
        size_t n = std::min<size_t>(1024, samples.size() - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // Each block that is ready is analysed, handed to the bitrate stage and taken out as
        // packets. Pages are written as soon as they fill up.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // If the page with the end mark did not come out by itself, what is left is flushed here.
        // Setting eos then ends the loop in either case.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) put(og);
            eos = true;
        }
    }
    // Released in the opposite order to the set-up. The info structure goes last because the
    // encoder state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// The position in this list counts: Media keeps the volumes in an array of the same order, and
// Music numbers the streams along it. The names have to keep the form "bgm\\" plus key plus
// ".ogg", from which Media cuts the key.
const SONG Songs[] = {
    {"bgm\\title.ogg", 120, 57, true, {5, 3, 0, 4, 5, 3, 4, 4}, 11, 0.25f, true},
    {"bgm\\select.ogg", 132, 60, false, {0, 5, 3, 4}, 22, 0.5f, true},
    {"bgm\\stage1.ogg", 150, 64, true, {0, 5, 6, 4, 0, 5, 3, 6}, 33, 0.25f, true},
    {"bgm\\stage2.ogg", 160, 62, true, {0, 5, 6, 4}, 44, 0.125f, true},
    {"bgm\\boss.ogg", 172, 60, true, {0, 5, 6, 4}, 55, 0.25f, true},
    {"bgm\\ending.ogg", 104, 65, false, {0, 4, 5, 3}, 66, 0.5f, true},
    {"bgm\\gameover.ogg", 84, 57, true, {0, 3, 4, 0}, 77, 0.5f, false},
};

void Music(MEMBERS& m)
{
    int serial = 0x5A4D0001;
    // Each song gets a stream number of its own, one up from the last.
    for (const SONG& s : Songs) m.emplace_back(s.Name, EncodeOgg(RenderSong(s), serial++));
}

// ======================================================================================
// Writing scripts: commands laid down a column of a sheet
// ======================================================================================

// Attribute bits of live objects.
enum {
    // These are bit positions, not masks: NewObject shifts a 1 by them, and the attribute command
    // takes the number itself.
    AT_ATTACK = 0,
    AT_HITTABLE = 1,
    AT_SCROLL = 2,
    AT_FACE_MOTION = 3,
    AT_JOINTS = 4,
    AT_KEEP = 7,
    AT_HIDDEN = 8,
    AT_CONTROL = 10,
    AT_SHADOW = 12,
    AT_FOCUS = 14,
};

// Collision kinds: what an object's attack reaches and what reaches it.
enum {
    KIND_ENEMY = 0,      // hurts the ship, hit by player shots
    KIND_EFFECT = 1,     // nothing reaches it while it cannot be hit
    KIND_BULLET = 2,     // hurts the ship, erased by bombs
    KIND_SHIP = 4,       // picks up items
    KIND_SHOT = 5,       // hits enemies
    KIND_BOMB = 8,       // hits enemies and bullets
    KIND_ITEM = 9,       // picked up by the ship
};

struct CELL {
    // Points at the cell inside the script's sheet, so the setters change the script directly and
    // can be chained after Put.
    ZD_SCRIPT_LOGIC* C;
    CELL& P(int i, int32_t v)
    {
        // The index is not checked; it has to lie within the cell's parameter array.
        C->Param[i] = v;
        return *this;
    }
    // Says how the thread goes on after this command. Mode 2 comes with a number of frames, as
    // SHEETW::Wait uses it; modes 0 and 1 are given without one.
    CELL& Wait(int32_t wait, int32_t frame = 0)
    {
        C->Wait = wait;
        C->Frame = frame;
        return *this;
    }
    CELL& Out(int32_t dir)
    {
        C->OutDir = dir;
        return *this;
    }
};

// Parameters of the shoot command.
struct SHOT {
    int32_t Bullet = 0;  // object GUID
    int32_t Count = 1;
    int32_t Spread = 0;  // degrees across the fan
    int32_t Interval = 1;
    int32_t Volleys = 1;
    // Decides what Angle and the fan are measured from.
    int32_t Aim = 0;     // 0 at player 0's ship, 1 along the motion, 2 absolute, 3 along the rotation
    int32_t Angle = 0;
    int32_t Speed = 200;
    int32_t Sound = 0;
    int32_t OffX = 0, OffY = 0;
    bool Random = false;
    bool Everywhere = false;
};

// A writing position in one column of one sheet. Each command goes into the current row and moves
// the position down, so the calls read like the script they produce. A copy, such as the one
// Branch returns, has a row of its own, while the failure flag is shared by all writers of the
// builder.
class SHEETW {
public:
    SHEETW(ZD_SCRIPT* script, int sheet, int column, int row, bool* failed)
        : pScript(script), Sheet(sheet), Column(column), Row(row), pFailed(failed)
    {
    }

    CELL Put(int group, int index)
    {
        ZD_SCRIPT_LOGIC* c = pScript->GetCell(Sheet, Column, Row);
        if (!c) {
            *pFailed = true;  // the sheet is too small for what was written into it
            // Gives the caller a cell to write to even when there is none on the sheet, so a chain
            // of setters needs no checks. What lands in it is lost, and the flag makes Build
            // return false.
            static ZD_SCRIPT_LOGIC spare;
            c = &spare;
        }
        c->SetCommand(group, index);
        // The row has moved on when Put returns, which is why Branch goes back by one to start
        // beside the command just written.
        Row++;
        return CELL{c};
    }
    // The column a branch (result 4) of the cell just put lands in.
    SHEETW Branch() const { return SHEETW(pScript, Sheet, Column + 1, Row - 1, pFailed); }
    // Leaves rows free next to a branch. After a condition in row r with three cells in its
    // branch, rows r to r + 2 of the next column are taken. Skipping 2 puts the next condition in
    // row r + 3, so that its own branch does not overwrite them.
    void Skip(int rows) { Row += rows; }

    // group 2 and 3: flow, threads, attributes
    CELL Goto(int key) { return Put(2, 0).P(0, key); }
    // A Goto finds the label with the same key.
    CELL Label(int key) { return Put(2, 1).P(0, key); }
    CELL Wait(int frames) { return Put(3, 0).Wait(2, frames); }
    CELL Erase() { return Put(3, 1); }
    // The register holds the count, and the LoopEnd with the same register closes the loop.
    CELL Loop(int reg, int count) { return Put(3, 2).P(0, reg).P(1, count); }
    CELL LoopEnd(int reg) { return Put(3, 3).P(0, reg); }
    CELL Attrib(int bit, bool on) { return Put(3, 5).P(0, bit).P(1, on ? 1 : 0); }
    CELL Start(int thread) { return Put(3, 6).P(0, thread); }
    // A thread may stop itself with this, and most scripts here end that way.
    CELL Stop(int thread) { return Put(3, 7).P(0, thread); }
    CELL IfWork(int op, int slot, int value) { return Put(3, 9).P(1, op).P(2, slot).P(3, value); }
    CELL Menu(bool horizontal, int moveSe, int decideSe, int cancelSe, bool cancel, int mode)
    {
        return Put(3, 11).P(0, cancel).P(1, horizontal).P(2, moveSe).P(4, decideSe).P(6, cancelSe).P(8, mode).Wait(1);
    }
    CELL Layer(int layer, int depth = 0) { return Put(3, 12).P(0, layer).P(1, depth); }
    CELL IfRandom(int percent) { return Put(3, 13).P(0, percent); }
    CELL IfLife(int percent, bool hold) { return Put(3, 14).P(0, percent).P(1, hold); }
    CELL NextStage(int stage, bool now) { return Put(3, 17).P(0, stage).P(2, now); }

    // group 4: motion
    CELL Velocity(int vx, int vy) { return Put(4, 0).P(1, 0).P(3, vx).P(4, vy).P(5, 1).Wait(0); }
    CELL VelocityRandom(int vx0, int vy0, int vx1, int vy1)
    {
        // Takes two corners of a range. Parameter 8 switches the second corner on.
        return Put(4, 0).P(1, 0).P(3, vx0).P(4, vy0).P(5, 1).P(6, vx1).P(7, vy1).P(8, 1).Wait(0);
    }
    // Shares its command with Velocity; parameter 1 tells a move to a place from a speed. With
    // absolute false, x and y count from where the object stands.
    CELL MoveTo(bool absolute, int x, int y, int frames) { return Put(4, 0).P(1, 1).P(2, absolute).P(3, x).P(4, y).P(5, frames); }
    CELL MoveRandom(int x0, int y0, int x1, int y1, int frames)
    {
        return Put(4, 0).P(1, 1).P(2, 1).P(3, x0).P(4, y0).P(5, frames).P(6, x1).P(7, y1).P(8, 1);
    }
    CELL Turn(int mode, int degrees, int speed, int frames) { return Put(4, 1).P(0, mode).P(2, degrees).P(3, speed).P(4, frames); }
    CELL Homing(int mode, int speed, int turn, int frames) { return Put(4, 2).P(1, mode).P(3, speed).P(4, turn).P(5, frames).Wait(0); }
    CELL Scale(int percent, int frames, bool relative = false) { return Put(4, 3).P(0, relative).P(1, percent).P(2, frames); }
    CELL RotateToward(int mode, int frames) { return Put(4, 4).P(3, mode).P(2, frames); }
    CELL Speed(int speed, int frames, bool relative) { return Put(4, 5).P(0, relative).P(1, speed).P(2, frames); }
    CELL Path(int path) { return Put(4, 6).P(0, path); }
    // Sets all nine switches of the command, so no kind of motion goes on.
    CELL StopMotion() { return Put(4, 7).P(0, 1).P(1, 1).P(2, 1).P(3, 1).P(4, 1).P(5, 1).P(6, 1).P(7, 1).P(8, 1); }

    // groups 5 to 7: shooting, children, appearance, sound
    CELL Shoot(const SHOT& s)
    {
        return Put(5, 0)
            .P(0, s.Random ? 1 : 0)
            .P(1, s.Count)
            .P(2, s.Spread)
            .P(3, s.Interval)
            .P(4, s.Volleys)
            .P(5, s.Aim)
            .P(6, s.Angle)
            .P(7, s.Speed)
            .P(8, s.Bullet)
            .P(10, s.Sound)
            .P(12, s.OffX)
            .P(13, s.OffY)
            .P(14, s.Everywhere ? 1 : 0);
    }
    // One object left where the owner is (an explosion, a spark): a single still bullet.
    CELL Spawn(int object, int sound)
    {
        // Built from the shoot command, since a bullet definition may be any object. The absolute
        // aim and a speed of 0 leave it standing where it appears.
        SHOT s;
        s.Bullet = object;
        s.Aim = 2;
        s.Speed = 0;
        s.Sound = sound;
        s.Everywhere = true;
        return Shoot(s).Wait(1);
    }
    CELL Danmaku(int pattern, int bullet, int sound, int wait) { return Put(5, 1).P(0, pattern).P(2, bullet).P(4, sound).P(8, 1).Wait(wait); }
    CELL StopShoot() { return Put(5, 2).Wait(0); }
    CELL Child(int slot, int object, int x, int y, int order) { return Put(5, 3).P(0, slot).P(1, object).P(3, x).P(4, y).P(5, order).Wait(0); }
    CELL Pattern(int selector) { return Put(6, 1).P(2, selector); }
    // Tweens colour pair 0: the multiplying colour and/or the adding one.
    CELL Colour(bool mul, uint32_t mulTo, bool add, uint32_t addTo, int frames, int wait)
    {
        // A flag that is off leaves its colour alone, so a fade and a flash can be written as
        // separate commands. The value given for it is then only a filler.
        return Put(6, 2)
            .P(0, mul)
            .P(1, add)
            .P(2, static_cast<int32_t>(mulTo))
            .P(3, static_cast<int32_t>(addTo))
            .P(4, frames)
            .P(5, 0)
            .Wait(wait);
    }
    CELL DrawMode(int filter, int blend, int address) { return Put(6, 3).P(3, filter).P(4, blend).P(5, address); }
    CELL Sound(int sound) { return Put(7, 0).P(0, sound); }
    CELL MusicCmd(int music) { return Put(7, 1).P(0, music); }

    // groups 8 to 10: scroll, score, variables
    CELL ScrollSpeed(int layerId, int sx, int sy, int frames) { return Put(8, 0).P(0, layerId).P(1, sx).P(2, sy).P(4, frames); }
    CELL AddScore(int points) { return Put(9, 1).P(0, points); }
    CELL Get(int property, int sub, int var) { return Put(10, 1).P(0, property).P(1, sub).P(2, var).P(3, 0); }

private:
    ZD_SCRIPT* pScript;
    int Sheet, Column, Row;
    bool* pFailed;
};

// ======================================================================================
// The project
// ======================================================================================

class GAME_BUILDER {
public:
    // Keeps references to the project and the member list, so both must outlive the builder.
    GAME_BUILDER(ZD_PROJECT& project, MEMBERS& members) : P(project), M(members), Img{&members} {}
    bool Build();

private:
    ZD_PROJECT& P;
    MEMBERS& M;
    IMAGES Img;
    // Set by a script that runs off its sheet or by a map that cannot be sized. Building goes on
    // regardless, and Build returns the outcome at the end.
    bool Failed = false;

    // The grid scripts are written on, in cells. FitGrids cuts it down afterwards.
    static constexpr int GRID_X = 12, GRID_Y = 20;
    // The play field on the 640 by 480 screen. Its width is 12 tiles of 32 pixels, the width of
    // the stage maps.
    static constexpr int PLAY_X = 16, PLAY_W = 384, PLAY_H = 480;

    template <class T>
    T* New(const char* title)
    {
        // The cast is right because T::KIND tells the project which class to make. The project
        // keeps the definition; the pointers held in the builder are for looking up.
        T* m = static_cast<T*>(P.NewResource(T::KIND));
        m->Title = title;
        m->Enabled = true;
        m->Display = true;
        return m;
    }

    // ---- media ----
    std::map<std::string, ZD_SOUND*> Se;
    std::map<std::string, ZD_MUSIC*> Bgm;
    // at() throws on an unknown key, so a misspelt name stops the build instead of leaving a GUID
    // of 0 behind.
    int SeGuid(const char* name) { return Se.at(name)->Guid; }
    int BgmGuid(const char* name) { return Bgm.at(name)->Guid; }

    ZD_SPRITE *SprShips = nullptr, *SprOptions = nullptr, *SprShots = nullptr, *SprEnemies = nullptr,
              *SprBullets = nullptr, *SprExplosion = nullptr, *SprItems = nullptr, *SprHud = nullptr,
              *SprTitle = nullptr, *SprFont = nullptr, *SprBigFont = nullptr;
    ZD_FONT *FontSystem = nullptr, *FontBig = nullptr;
    ZD_SCROLL *MapForest = nullptr, *MapClouds = nullptr, *MapBase = nullptr, *MapStars = nullptr;

    ZD_SPRITE* MakeSprite(const SPRITEDEF& d);
    ZD_SCROLL* MakeMap(const char* title, const TILEMAP& m, std::vector<std::pair<std::string, std::pair<int, int>>> banks);
    void Media();

    // ---- scripts and objects ----
    ZD_SCRIPT* NewScript(const char* title);
    SHEETW Entry(ZD_SCRIPT* s, int entry, const char* name);
    ZD_OBJECT* NewObject(const char* title, int kind, std::initializer_list<int> attrib, ZD_SPRITE* sprite, int pattern,
                         ZD_SCRIPT* script);
    ZD_OBJECT* TextObject(const char* title, const char* text, ZD_FONT* font, ZD_SCRIPT* script, int appearY);

    std::map<std::string, ZD_OBJECT*> Obj;
    std::map<std::string, ZD_SCRIPT*> Sc;
    std::map<std::string, ZD_DANMAK*> Dm;
    std::map<std::string, ZD_PATH*> Paths;
    std::map<std::string, ZD_GROUP*> Groups;
    // Looks among the objects alone, so a ship's object and its player definition can both be
    // called "Falcon".
    int O(const char* name) { return Obj.at(name)->Guid; }

    ZD_SCRIPT* SystemScript = nullptr;
    void Scripts();
    void Patterns();
    void PathsAndGroups();
    void Objects();
    void Formations();
    void FitGrids();

    // ---- ships, layouts, stages ----
    ZD_PLAYER *ShipA = nullptr, *ShipB = nullptr;
    void Players();
    ZD_LAYOUT *LayHud = nullptr, *LayMenu = nullptr, *LayRank = nullptr, *LayDefault = nullptr;
    void Layouts();
    ZD_STAGE *StTitle = nullptr, *StSelect = nullptr, *StOpening = nullptr, *StEnding = nullptr, *StRanking = nullptr,
             *St1 = nullptr, *St2 = nullptr, *StDefault = nullptr;
    void Stages();
    void Settings();
};

ZD_SPRITE* GAME_BUILDER::MakeSprite(const SPRITEDEF& d)
{
    ZD_SPRITE* s = New<ZD_SPRITE>(d.Title.c_str());
    for (size_t b = 0; b < d.Banks.size(); b++) {
        // The definition comes with its bank slots; they are filled in, not added.
        ZD_TEXTURE* t = s->BankList[static_cast<int32_t>(b)];
        t->ImageName = d.Banks[b];
        t->ColorKey = 0;  // the images carry their own alpha
        t->SizeX = static_cast<float>(d.BankSizes[b].first);
        t->SizeY = static_cast<float>(d.BankSizes[b].second);
        // The inverse sizes are stored next to the sizes and have to be set together with them.
        t->InvSizeX = 1.0f / t->SizeX;
        t->InvSizeY = 1.0f / t->SizeY;
    }
    for (const PTNDEF& p : d.Ptns) {
        ZD_SPRITE_PTN* ptn = new ZD_SPRITE_PTN;
        ptn->Bank = p.Bank;
        ptn->RX = static_cast<float>(p.X);
        ptn->RY = static_cast<float>(p.Y);
        ptn->RW = static_cast<float>(p.W);
        ptn->RH = static_cast<float>(p.H);
        ptn->CX = p.CX;
        ptn->CY = p.CY;
        ptn->AutoDivide = true;
        for (const ZD_RECTF& r : p.Att) ptn->AttList.Add(r);
        for (const ZD_RECTF& r : p.Def) ptn->DefList.Add(r);
        // Splits the boxes into pieces, so the lists have to be complete before this runs.
        ZD_SPRITE_PTN::Subdivide(ptn->AttList, ptn->AttPieces);
        ZD_SPRITE_PTN::Subdivide(ptn->DefList, ptn->DefPieces);
        // Points into the pattern itself. Each pattern has its own allocation and is not copied
        // afterwards, so the pointer stays good.
        ptn->pAttUse = &ptn->AttPieces;
        ptn->pDefUse = &ptn->DefPieces;
        s->PtnList.Add(ptn);
    }
    for (const ANIMDEF& a : d.Anims) {
        ZD_SPRITE_ANIM* anim = new ZD_SPRITE_ANIM;
        anim->Loop = a.Loop;
        for (auto [ptn, count] : a.Frames) anim->Frames.Add(ZD_SPRITE_ANIM::FRAME{ptn, count});
        s->AnimList.Add(anim);
    }
    return s;
}

ZD_SCROLL* GAME_BUILDER::MakeMap(const char* title, const TILEMAP& m,
                                 std::vector<std::pair<std::string, std::pair<int, int>>> banks)
{
    ZD_SCROLL* s = New<ZD_SCROLL>(title);
    s->TipSize = {TILE, TILE};
    // A map that cannot be sized marks the build as failed. The loop below then finds no cells and
    // skips them.
    if (!s->Resize(m.W, m.H)) Failed = true;
    for (int y = 0; y < m.H; y++)
        for (int x = 0; x < m.W; x++)
            if (ZD_SCROLL_TIP* t = s->GetTip(x, y)) t->Word = m.Words[static_cast<size_t>(y) * m.W + x];
    // The order of the images is the bank number stored in the tile words: BaseMap writes bank 1
    // for stars, so that image has to come second.
    for (size_t b = 0; b < banks.size(); b++) {
        ZD_TEXTURE* t = s->BankList[static_cast<int32_t>(b)];
        t->ImageName = banks[b].first;
        t->ColorKey = 0;
        t->SizeX = static_cast<float>(banks[b].second.first);
        t->SizeY = static_cast<float>(banks[b].second.second);
        t->InvSizeX = 1.0f / t->SizeX;
        t->InvSizeY = 1.0f / t->SizeY;
    }
    return s;
}

void GAME_BUILDER::Media()
{
    // The key is the name scripts and ships ask for, and the file has to be one that SoundEffects
    // adds.
    const struct {
        const char* Key;
        const char* File;
        int Volume;
    } sounds[] = {
        {"shot", "se\\shot.wav", 55},          {"laser", "se\\laser.wav", 50},      {"missile", "se\\missile.wav", 60},
        {"enemy_shot", "se\\enemy_shot.wav", 45}, {"hit", "se\\hit.wav", 40},          {"explode", "se\\explode.wav", 80},
        {"explode_big", "se\\explode_big.wav", 95}, {"item", "se\\item.wav", 80},        {"bomb", "se\\bomb.wav", 100},
        {"death", "se\\death.wav", 100},       {"cursor", "se\\cursor.wav", 70},    {"decide", "se\\decide.wav", 80},
        {"cancel", "se\\cancel.wav", 80},      {"pause", "se\\pause.wav", 80},      {"extend", "se\\extend.wav", 90},
    };
    SoundEffects(M);
    for (auto& s : sounds) {
        ZD_SOUND* d = New<ZD_SOUND>(s.Key);
        d->SoundName = s.File;
        d->Volume = s.Volume;
        Se[s.Key] = d;
    }
    Music(M);
    // One volume for each entry of Songs, in the same order.
    const int volumes[] = {85, 80, 85, 85, 90, 80, 80};
    for (size_t i = 0; i < std::size(Songs); i++) {
        // Drops "bgm\\" from the front and ".ogg" from the end: "bgm\\stage1.ogg" is filed under
        // "stage1".
        std::string key = std::string(Songs[i].Name).substr(4);
        key = key.substr(0, key.size() - 4);
        ZD_MUSIC* d = New<ZD_MUSIC>(key.c_str());
        d->MusicName = Songs[i].Name;
        d->Volume = volumes[i];
        Bgm[key] = d;
    }

    // Each art function adds its images to the member list as it runs and returns the patterns
    // that MakeSprite turns into a definition.
    SprShips = MakeSprite(ArtShips(Img));
    SprOptions = MakeSprite(ArtOptions(Img));
    SprShots = MakeSprite(ArtShots(Img));
    SPRITEDEF enemies = ArtEnemies(Img);
    SprEnemies = MakeSprite(enemies);
    SprBullets = MakeSprite(ArtBullets(Img));
    SprExplosion = MakeSprite(ArtExplosions(Img));
    SprItems = MakeSprite(ArtItems(Img));
    SprHud = MakeSprite(ArtHud(Img, PLAY_X, PLAY_W));
    SprTitle = MakeSprite(ArtTitle(Img));
    SprFont = MakeSprite(ArtFont(Img, "img\\font.png", 2, Rgb(255, 255, 255), Rgb(150, 200, 255)));
    SprBigFont = MakeSprite(ArtFont(Img, "img\\font_big.png", 4, Rgb(255, 250, 170), Rgb(255, 120, 40)));

    auto font = [&](const char* title, ZD_SPRITE* sprite) {
        ZD_FONT* f = New<ZD_FONT>(title);
        f->SpriteGuid.Guid = sprite->Guid;
        f->StartPtn = 1;  // the space is the sheet's first glyph
        f->EndPtn = 91;   // name entry offers the space up to 'z'
        // Character codes map to patterns in the order ArtFont drew them: 'A', code 65, becomes
        // pattern 34.
        for (int c = 32; c < ZD_FONT::CHARPTN_STORED; c++) f->CharPtn[c] = c - 31;
        return f;
    };
    FontSystem = font("System font", SprFont);
    FontBig = font("Large font", SprBigFont);

    MapForest = MakeMap("Emerald river", ForestMap(Img), {{"img\\tiles_forest.png", {256, 256}}});
    MapClouds = MakeMap("Clouds", CloudMap(Img), {{"img\\tiles_cloud.png", {256, 64}}});
    SpaceTiles(Img);
    // Both this map and the star map name tiles_space.png, which SpaceTiles has put into the
    // member list once.
    MapBase = MakeMap("Iron citadel", BaseMap(Img), {{"img\\tiles_base.png", {256, 256}}, {"img\\tiles_space.png", {256, 64}}});
    MapStars = MakeMap("Starfield", StarMap(20, 16), {{"img\\tiles_space.png", {256, 64}}});
}

ZD_SCRIPT* GAME_BUILDER::NewScript(const char* title)
{
    ZD_SCRIPT* s = New<ZD_SCRIPT>(title);
    // A larger grid than the tool's default; the sixteen sheets are laid out afresh for it.
    s->Clear();
    // The size has to be set before the sheets are added, since they are laid out for it.
    s->SizeX = GRID_X;
    s->SizeY = GRID_Y;
    for (int i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) s->AddSheet();
    // WriteScripts and Objects find scripts under this title.
    Sc[title] = s;
    return s;
}

SHEETW GAME_BUILDER::Entry(ZD_SCRIPT* s, int entry, const char* name)
{
    s->Sheets[entry]->Name = name;
    // Writing starts in column 1. The first cell holds the entry command with its number, and the
    // writer returned stands in the row below it. The sheet number and the entry number are the
    // same.
    SHEETW w(s, entry, 1, 0, &Failed);
    w.Put(1, 0).P(0, entry);
    return w;
}

ZD_OBJECT* GAME_BUILDER::NewObject(const char* title, int kind, std::initializer_list<int> attrib, ZD_SPRITE* sprite,
                                   int pattern, ZD_SCRIPT* script)
{
    ZD_OBJECT* o = New<ZD_OBJECT>(title);
    o->Kind = kind;
    for (int bit : attrib) o->Attrib |= 1u << bit;
    // An object may have no script, as "Ship lost" does; the list then stays empty.
    if (sprite) o->SprGuids.Add(ZD_GUID{sprite->Guid, nullptr});
    if (script) o->SctGuids.Add(ZD_GUID{script->Guid, nullptr});
    // A positive number shows that pattern, a negative one plays an animation, and 0 draws
    // nothing.
    o->Param[0] = pattern;
    o->EffGauge = 4;  // feeds no gauge unless it says so
    // Filed under the title, so a second object of the same title would take the place of the
    // first in the lookup.
    Obj[title] = o;
    return o;
}

ZD_OBJECT* GAME_BUILDER::TextObject(const char* title, const char* text, ZD_FONT* font, ZD_SCRIPT* script, int appearY)
{
    // The font's sheet as the object's sprite with pattern 0: nothing drawn but the text.
    ZD_OBJECT* o = NewObject(title, KIND_EFFECT, {}, font == FontBig ? SprBigFont : SprFont, 0, script);
    o->StrEnabled = true;
    o->StrCenter = true;
    o->Font.Guid = font->Guid;
    o->Text = text;
    // Of an appearY of 320 this makes 352, and the text ends up 320 pixels down the screen.
    o->Param[9] = appearY + 32;  // placements by time bring objects in 32 pixels above the top
    return o;
}

// The scripts are made empty first, so that objects can name them; WriteScripts fills them once
// every object they shoot, spawn or pick exists.
void GAME_BUILDER::Scripts()
{
    SystemScript = NewScript("System");
    // The system script gets its reserved GUID here, before anything has stored the one it was
    // made with.
    SystemScript->Guid = GUID_SYSTEMSCRIPT;
    // WriteScripts looks these names up with at(), so the two lists have to agree.
    for (const char* name : {"Explosion", "Spark", "Graze spark", "Ship", "Option", "Shot", "Laser", "Missile", "Rocket",
                             "Bomb", "Bullet", "Accelerating bullet", "Item", "Dart", "Zigzag dart", "Wasp", "Wasp mirrored",
                             "Bunker", "Hauler", "Manta", "Boss", "Boss gun", "Popup", "Stage title", "Warning", "Logo",
                             "Blink", "Still", "Rising text", "Select menu", "Select item A", "Select item B"})
        NewScript(name);
}

void GAME_BUILDER::Patterns()
{
    // Makes a definition, lets the function given fill it in and files it under its name.
    auto pattern = [&](const char* name, std::function<void(ZD_DANMAK&)> fill) {
        ZD_DANMAK* d = New<ZD_DANMAK>(name);
        fill(*d);
        Dm[name] = d;
    };
    pattern("Ring", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 16, 16};
        // Sixteen steps of 22 degrees make 352, a little short of a full circle.
        d.AddAngle = 22;  // sixteen bullets a turn
        d.Angle = {1, 0, 44};
        d.Speed = {0, 180, 180};
        d.Interval = {0, 30, 30};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        // With 30 frames between volleys, a life of 120 leaves room for about four rings.
        d.LifeFrame = 120;
    });
    pattern("Spiral", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 3, 3};
        // Three bullets a third of a turn apart, which draw three arms while the angle turns.
        d.AddAngle = 120;
        d.Angle = {1, 0, 720};  // two turns over the pattern's life
        d.Speed = {0, 230, 230};
        d.Interval = {0, 4, 4};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        d.LifeFrame = 180;
    });
    pattern("Aimed fan", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 5, 5};
        // The fan starts 30 degrees to one side and adds 15 for each bullet: -30, -15, 0, 15, 30.
        // The middle bullet goes straight at the ship.
        d.Angle = {0, -30, -30};
        d.AddAngle = 15;
        d.Speed = {0, 320, 320};
        d.Interval = {0, 20, 20};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.LifeFrame = 80;
    });
    pattern("Spray", [](ZD_DANMAK& d) {
        // The number, the angle and the speed are given as ranges here, where the other patterns
        // mostly repeat one value.
        d.ShootNum = {0, 2, 4};
        d.Angle = {0, -60, 60};
        d.Speed = {0, 150, 350};
        d.Interval = {0, 3, 3};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.LifeFrame = 120;
    });
    pattern("Flower", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 8, 8};
        // Eight bullets 45 degrees apart close the circle exactly.
        d.AddAngle = 45;
        d.Angle = {2, 0, 90};  // sways back and forth once
        d.Speed = {2, 140, 300};
        d.Interval = {0, 6, 6};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        d.LifeFrame = 150;
    });
    pattern("Stream", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 1, 1};
        d.Speed = {0, 400, 400};
        d.Interval = {0, 5, 5};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.Lock = true;  // the whole stream goes where the ship was at its first bullet
        d.LifeFrame = 60;
    });
    pattern("Gun burst", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 3, 3};
        // Three bullets at -10, 0 and 10 degrees, measured from the way the gun is turned.
        d.Angle = {0, -10, -10};
        d.AddAngle = 10;
        d.OffsetY = {0, 10, 10};
        d.Speed = {0, 260, 260};
        d.Interval = {0, 12, 12};
        d.TargetMode = ZD_DANMAK::TARGET_ROTATION;
        d.LifeFrame = 36;
    });
}

// An inline script as the construction tool keeps one with every path point: sixteen empty sheets.
ZD_SCRIPT* InlineScript(ZD_PROJECT* project)
{
    ZD_SCRIPT* s = new ZD_SCRIPT;
    // The script belongs to no list of the project, so it is given its project by hand.
    s->pProject = project;
    for (int i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) s->AddSheet();
    return s;
}

void GAME_BUILDER::PathsAndGroups()
{
    // A swoop down and across the screen and back up, as cubic curves; mirrored for the right side.
    for (int side = 0; side < 2; side++) {
        ZD_PATH* path = New<ZD_PATH>(side == 0 ? "Swoop" : "Swoop mirrored");
        path->CompMode = 1;
        // Multiplied into each x below, the sign turns the left-hand path into its mirror image.
        // The y values are shared.
        const float s = side == 0 ? 1.0f : -1.0f;
        const struct {
            // The point itself, the control point behind it and the one ahead of it. The first and
            // last points have one side at 0 because no curve continues there.
            float X, Y, BX, BY, FX, FY;
            int Frames;
        } points[] = {
            {0, 0, 0, 0, 0, 120, 50},
            {60, 220, -40, -60, 40, 60, 50},
            {190, 210, -30, 60, 30, -60, 60},
            {120, -80, 60, 80, 0, 0, 60},
        };
        for (auto& p : points) {
            ZD_PATH_POINT* pt = new ZD_PATH_POINT;
            pt->PosX = p.X * s;
            pt->PosY = p.Y;
            pt->CtrlBX = p.BX * s;
            pt->CtrlBY = p.BY;
            pt->CtrlFX = p.FX * s;
            pt->CtrlFY = p.FY;
            // The frames for the four points are 50, 50, 60 and 60.
            pt->NextFrame = p.Frames;
            pt->VecUse = 0;  // the wasp turns with its motion by itself
            pt->SclUse = 0;
            // Each point gets a script of its own rather than a shared one, because the point
            // holds it by pointer.
            pt->pScript = InlineScript(&P);
            path->Points.Add(pt);
        }
        Paths[path->Title] = path;
    }
}

void GAME_BUILDER::Objects()
{
    // Parameter 1 is the life, 2 the damage and 4 the score. Parameter 0, the pattern, has been
    // set by NewObject.
    auto set = [](ZD_OBJECT* o, int life, int attack, int score) {
        o->Param[1] = life;
        o->Param[2] = attack;
        o->Param[4] = score;
    };

    // effects
    ZD_OBJECT* o = NewObject("Explosion", KIND_EFFECT, {}, SprExplosion, -1, Sc["Explosion"]);
    // Both sizes use one script, which works because their animations last equally long.
    o = NewObject("Big explosion", KIND_EFFECT, {}, SprExplosion, -2, Sc["Explosion"]);
    o = NewObject("Spark", KIND_EFFECT, {}, SprShots, -2, Sc["Spark"]);
    o = NewObject("Graze spark", KIND_EFFECT, {}, SprShots, 12, Sc["Graze spark"]);

    // the player's ships, options and weapons
    o = NewObject("Falcon", KIND_SHIP, {AT_ATTACK, AT_SHADOW}, SprShips, 1, Sc["Ship"]);
    set(o, 1, 0, 0);
    // Neither ship can be hit or steered when it appears. Its script switches both on once the
    // ship has flown in.
    o = NewObject("Tempest", KIND_SHIP, {AT_ATTACK, AT_SHADOW}, SprShips, 4, Sc["Ship"]);
    set(o, 1, 0, 0);
    NewObject("Option orb", KIND_EFFECT, {}, SprOptions, -1, Sc["Option"]);
    NewObject("Option star", KIND_EFFECT, {}, SprOptions, -2, Sc["Option"]);
    // The third name picks the script: these shots differ in how they fly and in what happens when
    // they hit.
    for (auto [name, ptn, script] : {std::tuple{"Vulcan", 1, "Shot"}, std::tuple{"Wide ball", 2, "Shot"}, std::tuple{"Laser", 3, "Laser"},
                                     std::tuple{"Option shot", 6, "Shot"}, std::tuple{"Rocket", 7, "Rocket"}}) {
        o = NewObject(name, KIND_SHOT, {AT_ATTACK}, SprShots, ptn, Sc[script]);
        set(o, 1, 1, 0);
    }
    // Faces its motion, since a homing missile changes direction in flight. Pattern -1 is the
    // flame animation.
    o = NewObject("Missile", KIND_SHOT, {AT_ATTACK, AT_FACE_MOTION}, SprShots, -1, Sc["Missile"]);
    set(o, 1, 2, 0);
    o = NewObject("Nova bomb", KIND_BOMB, {AT_ATTACK}, SprShots, 13, Sc["Bomb"]);
    set(o, 1, 2, 0);
    // Applied when the ship is lost: one power level and one option fewer.
    o = NewObject("Ship lost", KIND_ITEM, {}, SprItems, 0, nullptr);
    o->Items[7] = {true, -1};
    o->Items[12] = {true, -1};
    o = TextObject("Bomb charged", "BOMB CHARGED!", FontBig, Sc["Popup"], 0);
    // Added after TextObject has returned, because that function passes no attributes on.
    o->Attrib |= 1u << AT_KEEP;

    // enemy bullets: they can be hit only by bombs, and die at the first touch (life 0)
    for (auto [name, ptn] : {std::pair{"Small bullet", -1}, std::pair{"Blue bullet", 3}, std::pair{"Big bullet", 4},
                             std::pair{"Needle", 5}, std::pair{"Debug bullet", 7}}) {
        std::initializer_list<int> bits = {AT_ATTACK, AT_HITTABLE};
        o = NewObject(name, KIND_BULLET, bits, SprBullets, ptn, Sc["Bullet"]);
        // The needle is long and thin and would look wrong flying sideways. The other bullets look
        // much the same from all sides.
        if (std::string(name) == "Needle") o->Attrib |= 1u << AT_FACE_MOTION;
        set(o, 0, 1, 0);
        o->EffGauge = 2;  // grazing feeds the graze gauge
    }
    o = NewObject("Diamond", KIND_BULLET, {AT_ATTACK, AT_HITTABLE}, SprBullets, 6, Sc["Accelerating bullet"]);
    set(o, 0, 1, 0);
    o->EffGauge = 2;

    // items, drawn to the ship once it stops firing for a while
    auto item = [&](const char* name, int anim) {
        // Items are made hittable because being picked up counts as being reached by the ship.
        ZD_OBJECT* i = NewObject(name, KIND_ITEM, {AT_HITTABLE}, SprItems, anim, Sc["Item"]);
        i->AspilRange0 = 40;
        i->AspilRange1 = 400;
        i->AspilSpan = 90;
        return i;
    };
    o = item("Power item", -1);
    o->Items[0] = {true, 100};
    // Gives back what "Ship lost" takes: slot 7 is the power level and slot 12 the number of
    // options.
    o->Items[7] = {true, 1};
    o->Items[12] = {true, 1};
    o = item("Bomb item", -2);
    o->Items[3] = {true, 1};
    o = item("1UP item", -3);
    o->Items[1] = {true, 1};
    o = item("Medal", -4);
    o->Items[0] = {true, 1000};
    o->Items[14] = {true, 1};  // moves the power-up selector on
    o->Items[15] = {true, 10};
    o->ItemGauge = 1;

    // enemies
    o = NewObject("Dart", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, -1, Sc["Dart"]);
    set(o, 2, 1, 100);
    o->EffGauge = 1;
    o = NewObject("Zigzag dart", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, -1, Sc["Zigzag dart"]);
    set(o, 2, 1, 120);
    o->EffGauge = 1;
    o = NewObject("Wasp", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW, AT_FACE_MOTION}, SprEnemies, -2, Sc["Wasp"]);
    set(o, 3, 1, 150);
    o->EffGauge = 1;
    // Moves with the ground and has no attack bit, so flying over a bunker does not hurt the ship.
    o = NewObject("Bunker", KIND_ENEMY, {AT_HITTABLE, AT_SCROLL}, SprEnemies, 6, Sc["Bunker"]);
    set(o, 8, 0, 300);
    o->EffGauge = 1;
    o = NewObject("Hauler", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, 7, Sc["Hauler"]);
    set(o, 14, 1, 500);
    o->EffGauge = 1;
    o = NewObject("Manta", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, 8, Sc["Manta"]);
    set(o, 50, 1, 2000);
    o->EffGauge = 1;
    o->Param[3] = 0;
    o = NewObject("Boss gun", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE}, SprEnemies, 10, Sc["Boss gun"]);
    set(o, 40, 1, 1000);
    o->EffGauge = 1;
    // The hittable bit is missing on purpose: the boss's script sets it when the entrance is over,
    // so no damage counts before the boss is in place.
    o = NewObject("Leviathan", KIND_ENEMY, {AT_ATTACK, AT_SHADOW, AT_FOCUS, AT_KEEP, AT_JOINTS}, SprEnemies, 11, Sc["Boss"]);
    set(o, 700, 2, 50000);
    o->Param[3] = 0;
    o->Param[9] = -40;  // comes in from well above the top edge
    o->EffGauge = 1;
    o->Born.Control = 0;  // the arm reaches for the ship
    o->Born.DrawType = 0;
    for (int j = 0; j < 6; j++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->MinAngle = -50;
        joint->MaxAngle = 50;
        joint->MaxDelta = 250;
        // Equal limits fix the distance between joints at 14 pixels, so six of them give an arm of
        // 84.
        joint->MinDis = 14;
        joint->MaxDis = 14;
        joint->PtnNo = 9;
        joint->TraceSpan = 0;
        // The last joint carries the gun. That object has to exist by now, which is why it is made
        // before the boss.
        if (j == 5) joint->Object.Guid = O("Boss gun");
        o->Born.Joints.Add(joint);
    }

    // menus and texts
    o = NewObject("Title logo", KIND_EFFECT, {AT_KEEP}, SprTitle, 1, Sc["Logo"]);
    // Follows the rule in TextObject: 150 pixels down the screen, plus the 32 that placements by
    // time start above the top.
    o->Param[9] = 182;
    {
        ZD_OBJECT_RASX* wave = new ZD_OBJECT_RASX;  // a gentle heat shimmer across the logo's rows
        wave->Enabled = true;
        wave->KindEnabled = true;
        wave->Param[0] = 2;
        wave->Param[1] = 40;
        wave->Param[2] = 100;
        // The effect uses the same mesh division as the object it belongs to.
        wave->DivX = o->EffDivX;
        wave->DivY = o->EffDivY;
        o->Effects.Add(wave);
    }
    TextObject("Press start", "PRESS Z TO START", FontSystem, Sc["Blink"], 320)->Attrib |= 1u << AT_KEEP;
    TextObject("Ranking hint", "C: HIGH SCORES", FontSystem, Sc["Still"], 356)->Attrib |= 1u << AT_KEEP;
    TextObject("Credit", "A SAMPLE GAME MADE FROM CODE", FontSystem, Sc["Still"], 440)->Attrib |= 1u << AT_KEEP;
    TextObject("Select heading", "SELECT YOUR SHIP", FontBig, Sc["Still"], 70)->Attrib |= 1u << AT_KEEP;
    o = NewObject("Select menu", KIND_EFFECT, {AT_KEEP}, SprTitle, 0, Sc["Select menu"]);
    // 240 plus 32, which puts the menu in the middle of the 480 rows.
    o->Param[9] = 272;
    for (auto [name, ptn, script] : {std::tuple{"Select Falcon", 1, "Select item A"}, std::tuple{"Select Tempest", 4, "Select item B"}}) {
        // These are not placed by a stage. The menu's script makes them its children.
        o = NewObject(name, KIND_EFFECT, {AT_KEEP}, SprShips, ptn, Sc[script]);
        o->Param[3] = 0;
    }
    o = TextObject("Falcon name", "FALCON", FontSystem, Sc["Still"], 0);
    o->Attrib |= 1u << AT_KEEP;
    o = TextObject("Tempest name", "TEMPEST", FontSystem, Sc["Still"], 0);
    o->Attrib |= 1u << AT_KEEP;
    o = NewObject("Select frame", KIND_EFFECT, {AT_KEEP}, SprTitle, 2, Sc["Still"]);

    const char* opening[] = {"THE SKIES FELL SILENT ONE SPRING.", "A MACHINE ARMADA ROSE FROM THE",
                             "IRON CITADEL AND SWEPT ACROSS", "THE EMERALD LANDS.", "ONE PILOT IS LEFT.",
                             "TAKE WING. STRIKE FAST."};
    // The titles are "Opening 1" to "Opening 6", and Stages puts the same names together when it
    // places them.
    for (size_t i = 0; i < std::size(opening); i++) TextObject(("Opening " + std::to_string(i + 1)).c_str(), opening[i], FontSystem, Sc["Rising text"], 500);
    // The third line is blank and gets no object, so there is no "Ending 3". Stages skips that
    // number to match.
    const char* ending[] = {"THE CITADEL HAS FALLEN.", "THE SKIES ARE QUIET ONCE MORE.", "",
                            "THANK YOU FOR PLAYING", "ZEPHYR STRIKE", "A SAMPLE GAME BUILT FROM CODE"};
    for (size_t i = 0; i < std::size(ending); i++)
        if (*ending[i]) TextObject(("Ending " + std::to_string(i + 1)).c_str(), ending[i], i == 4 ? FontBig : FontSystem, Sc["Rising text"], 500);
    TextObject("Stage 1 title", "STAGE 1  EMERALD RIVER", FontBig, Sc["Stage title"], 200)->Attrib |= 1u << AT_KEEP;
    TextObject("Stage 2 title", "STAGE 2  IRON CITADEL", FontBig, Sc["Stage title"], 200)->Attrib |= 1u << AT_KEEP;
    TextObject("Warning", "WARNING!  A HUGE ENEMY APPROACHES", FontSystem, Sc["Warning"], 220)->Attrib |= 1u << AT_KEEP;
    TextObject("Clear", "STAGE CLEAR", FontBig, Sc["Stage title"], 200)->Attrib |= 1u << AT_KEEP;
}

// ---- the scripts' cells ----

void WriteScripts(std::map<std::string, ZD_SCRIPT*>& sc, const std::function<SHEETW(ZD_SCRIPT*, int, const char*)>& entry,
                  const std::function<int(const char*)> obj, const std::function<int(const char*)> se,
                  const std::function<int(const char*)> bgm, const std::map<std::string, ZD_DANMAK*>& dm,
                  const std::map<std::string, ZD_PATH*>& paths)
{
    // White at full alpha shows an object as it is; white at alpha 0 makes it vanish without
    // changing its tint. Adding 0 adds nothing.
    const uint32_t white = 0xFFFFFFFFu, clear = 0x00FFFFFFu, noAdd = 0x00000000u;
    auto pattern = [&](const char* name) { return dm.at(name)->Guid; };

    // The system script: every object takes the entries its own script lacks from here. Each
    // entry ends its thread, except a hit flash and a death with the default explosion.
    {
        ZD_SCRIPT* s = sc.at("System");
        // Writes all sixteen entries, since any of them may be asked for by an object whose script
        // lacks it.
        for (int j = 0; j < ZD_SCRIPT::ENTRY_MAX; j++) {
            if (j == 10) {
                SHEETW w = entry(s, j, "HIT FLASH");
                // Goes to grey within a frame and fades back over six, so a hit shows as a short
                // flash.
                w.Colour(false, white, true, 0xFFA0A0A0u, 1, 1);
                w.Colour(false, white, true, noAdd, 6, 1);
                w.Stop(j);
            } else if (j == 11) {
                SHEETW w = entry(s, j, "DESTROYED");
                // The order makes a clean death: the object disappears, stops hurting and
                // shooting, and its main thread ends. After that the explosion is left behind, and
                // erasing the object comes last because no cell runs after it.
                w.Attrib(AT_HIDDEN, true);
                w.Attrib(AT_ATTACK, false);
                w.StopShoot();
                w.Stop(0);
                w.Spawn(GUID_DEFEXPLOSION, GUID_DEFSEEXP);
                w.Erase();
            } else {
                // The entry does nothing but end its own thread, so its number is both the sheet
                // and the thread to stop.
                entry(s, j, j == 0 ? "MAIN" : "RESERVED").Stop(j);
            }
        }
    }

    {  // explosions and sparks play their animation and go
        SHEETW w = entry(sc.at("Explosion"), 0, "MAIN");
        w.Layer(5);
        // Long enough for the 24 counts of either explosion.
        w.Wait(27);
        w.Erase();
        SHEETW k = entry(sc.at("Spark"), 0, "MAIN");
        k.Layer(4);
        k.Wait(10);
        k.Erase();
        SHEETW g = entry(sc.at("Graze spark"), 0, "MAIN");
        g.Layer(4);
        g.VelocityRandom(-150, -150, 150, 150);
        // Fades out while it drifts away, and is erased when the fade is over.
        g.Colour(true, clear, false, noAdd, 14, 1);
        g.Erase();
    }

    {  // the ship: flies in from below, then the player steers it
        ZD_SCRIPT* s = sc.at("Ship");
        SHEETW w = entry(s, 0, "LAUNCH");
        w.Layer(3);
        // 176 pixels up from where the ship was put, over 48 frames. Control and the chance of
        // being hit come after the move, so neither cuts into the launch.
        w.MoveTo(false, 0, -176, 48).Wait(1);
        w.Attrib(AT_CONTROL, true);
        w.Attrib(AT_HITTABLE, true);
        // The HUD thread is started before this one stops itself.
        w.Start(1);
        w.Stop(0);
        // thread 1 keeps the charge gauge in variable 0 for the HUD's work part
        SHEETW h = entry(s, 1, "HUD");
        h.Get(5, 0, 0);
        h.Wait(1);
        // thread 11: shot down; blow up, come back from below, blink while invulnerable
        SHEETW d = entry(s, 11, "LOST");
        d.Attrib(AT_CONTROL, false);
        d.Attrib(AT_ATTACK, false);
        d.Attrib(AT_HIDDEN, true);
        d.Spawn(obj("Big explosion"), se("death"));
        d.Wait(50);
        // Moved while hidden to the middle of the field and 80 pixels below its lower edge, so the
        // jump is not seen. The next move brings the ship up to 384.
        d.MoveTo(true, 192, 560, 1).Wait(1);
        d.Attrib(AT_HIDDEN, false);
        d.MoveTo(false, 0, -176, 48).Wait(1);
        d.Attrib(AT_CONTROL, true);
        d.Attrib(AT_ATTACK, true);
        // Eight rounds of 4 frames dim and 4 bright, 64 frames in all, in which the player can
        // already steer and shoot.
        d.Loop(0, 8);
        d.Colour(true, 0x50FFFFFFu, false, noAdd, 4, 1);
        d.Colour(true, white, false, noAdd, 4, 1);
        d.LoopEnd(0);
        // Set after the blinking, so the ship can be hit again just when it looks solid again.
        d.Attrib(AT_HITTABLE, true);
        d.Stop(11);
    }

    {
        SHEETW w = entry(sc.at("Option"), 0, "MAIN");
        w.Layer(3);
        w.Stop(0);
    }

    for (const char* name : {"Shot", "Rocket", "Missile"}) {  // shots burst into a spark on what they hit
        ZD_SCRIPT* s = sc.at(name);
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(4);
        // Reaches 1400 over 24 frames. The rocket leaves the ship at 200, so it visibly picks up
        // speed.
        if (std::string(name) == "Rocket") w.Speed(1400, 24, false).Wait(0);
        if (std::string(name) == "Missile") {
            // Flies on for six frames before it starts to home, so it comes clear of the ship
            // first.
            w.Wait(6);
            w.Homing(3, 700, 800, 90);
        }
        w.Stop(0);
        // The shot stops hurting before its spark appears, so one shot does not strike again while
        // it is being cleared away.
        SHEETW h = entry(s, 9, "HIT");
        h.Attrib(AT_HIDDEN, true);
        h.Attrib(AT_ATTACK, false);
        h.Spawn(obj("Spark"), 0);
        h.Erase();
    }
    {  // the laser goes through
        ZD_SCRIPT* s = sc.at("Laser");
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(4);
        w.Stop(0);
        // Does no more than end the entry. The beam is neither hidden nor erased, so it can hit
        // what lies behind the first target.
        entry(s, 9, "HIT").Stop(9);
    }
    {  // the bomb's shock wave grows and fades
        SHEETW w = entry(sc.at("Bomb"), 0, "MAIN");
        w.Layer(3);
        // Brought down to a tenth of its size in one frame, then grown to 260 percent. The growth
        // and the fade below start together, and the object goes when the fade of 70 frames is
        // over.
        w.Scale(10, 1).Wait(1);
        w.Scale(260, 30).Wait(0);
        w.Colour(true, clear, true, 0x00402000u, 70, 1);
        w.Erase();
    }
    for (const char* name : {"Bullet", "Accelerating bullet"}) {
        ZD_SCRIPT* s = sc.at(name);
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(2);
        // Adds 300 to whatever speed the bullet was fired at, spread over 60 frames.
        if (std::string(name) != "Bullet") w.Speed(300, 60, true).Wait(0);
        w.Stop(0);
        // A bullet that hits the ship just goes. One erased by a bomb ends in a spark, through
        // entry 11 below.
        entry(s, 9, "HIT SHIP").Erase();
        SHEETW k = entry(s, 11, "ERASED");
        k.Attrib(AT_HIDDEN, true);
        k.Attrib(AT_ATTACK, false);
        k.Spawn(obj("Spark"), 0);
        k.Erase();
    }
    {  // items pop up, then drift down; picked up they chime and go
        ZD_SCRIPT* s = sc.at("Item");
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(5);
        // Upwards for 24 frames, then slowly down until it is picked up or leaves the field.
        w.Velocity(0, -150);
        w.Wait(24);
        w.Velocity(0, 70);
        w.Stop(0);
        SHEETW p = entry(s, 11, "PICKED");
        p.Sound(se("item"));
        p.Erase();
    }

    SHOT small;
    small.Bullet = obj("Small bullet");
    small.Speed = 280;
    small.Sound = se("enemy_shot");
    {  // darts dive, fire at the ship twice and leave at the bottom; death comes from the system script
        SHEETW w = entry(sc.at("Dart"), 0, "MAIN");
        w.Velocity(0, 220);
        w.Wait(28);
        w.Shoot(small).Wait(0);
        w.Wait(50);
        // A copy of the single shot, so that just the count and the spread need changing.
        SHOT three = small;
        three.Count = 3;
        three.Spread = 30;
        w.Shoot(three).Wait(0);
        // Stopping the thread does not stop the motion: the dart keeps its last velocity and
        // leaves at the bottom.
        w.Stop(0);
    }
    {
        SHEETW w = entry(sc.at("Zigzag dart"), 0, "MAIN");
        // Six rounds of 26 frames right and 26 left, 312 frames in all. The sideways parts cancel
        // out while the dart sinks steadily.
        w.Loop(0, 6);
        w.Velocity(160, 170);
        w.Wait(26);
        w.IfRandom(35);
        {
            SHEETW b = w.Branch();  // sometimes a shot at the turn
            b.Shoot(small).Wait(0);
            // The branch sits in the next column and has to return to the main one. Label 5 is
            // where both ways meet again.
            b.Goto(5);
        }
        w.Label(5);
        w.Velocity(-160, 170);
        w.Wait(26);
        w.LoopEnd(0);
        w.Stop(0);
    }
    for (auto [name, path] : {std::pair{"Wasp", "Swoop"}, std::pair{"Wasp mirrored", "Swoop mirrored"}}) {
        SHEETW w = entry(sc.at(name), 0, "MAIN");
        // The path is flown to its end first. The needles and the climb out of the field come
        // after it.
        w.Path(paths.at(path)->Guid).Wait(1);
        SHOT needles;
        needles.Bullet = obj("Needle");
        needles.Count = 2;
        needles.Spread = 12;
        needles.Speed = 380;
        needles.Sound = se("enemy_shot");
        w.Shoot(needles).Wait(0);
        w.Velocity(0, -320);
        w.Stop(0);
    }
    {  // bunkers ride the ground, turn their barrel to the ship and fire three-way bursts
        ZD_SCRIPT* s = sc.at("Bunker");
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(8);
        // Turn, fire and wait, over and over, until the bunker is destroyed or scrolls away.
        w.Label(1);
        w.RotateToward(1, 16).Wait(1);
        SHOT burst;
        burst.Bullet = obj("Blue bullet");
        burst.Count = 3;
        burst.Spread = 24;
        burst.Aim = 3;  // along the barrel
        burst.Speed = 240;
        // Fires from the mouth of the barrel, which reaches down from the middle of the picture.
        burst.OffY = 14;
        burst.Sound = se("enemy_shot");
        w.Shoot(burst).Wait(0);
        w.Wait(70);
        w.Goto(1);
        // An entry of its own replaces the system script's, to get the larger explosion. There is
        // no attack to switch off, since bunkers have none.
        SHEETW d = entry(s, 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.StopShoot();
        d.Stop(0);
        d.Spawn(obj("Big explosion"), se("explode_big"));
        d.Erase();
    }
    {  // haulers crawl down spraying fans
        SHEETW w = entry(sc.at("Hauler"), 0, "MAIN");
        w.Velocity(0, 90);
        // Twelve fans, 45 frames apart: 540 frames of firing while the hauler sinks. After that it
        // drifts on in silence.
        w.Loop(0, 12);
        w.Wait(45);
        SHOT fan;
        fan.Bullet = obj("Small bullet");
        fan.Count = 5;
        fan.Spread = 60;
        // Absolute aim, so the fan points the same way wherever the ship is.
        fan.Aim = 2;
        fan.Speed = 200;
        fan.Sound = se("enemy_shot");
        w.Shoot(fan).Wait(0);
        w.LoopEnd(0);
        w.Stop(0);
        SHEETW d = entry(sc.at("Hauler"), 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        d.StopShoot();
        d.Stop(0);
        d.Spawn(obj("Big explosion"), se("explode_big"));
        d.Erase();
    }
    {  // the manta stops, lays down three bullet patterns and leaves
        ZD_SCRIPT* s = sc.at("Manta");
        SHEETW w = entry(s, 0, "MAIN");
        // Comes down 150 pixels over 80 frames and fires from there.
        w.MoveTo(false, 0, 150, 80).Wait(1);
        // The three patterns follow one another; their lives of 120, 180 and 60 frames add up to a
        // stay of 360.
        w.Danmaku(pattern("Ring"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Danmaku(pattern("Spiral"), obj("Small bullet"), 0, 1);
        w.Danmaku(pattern("Stream"), obj("Needle"), se("enemy_shot"), 1);
        w.Velocity(0, -120);
        w.Stop(0);
        SHEETW d = entry(s, 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        d.StopShoot();
        d.Stop(0);
        // Five small explosions flung in random directions, with a big one in the middle. The
        // sound comes with the first command alone.
        SHOT debris;
        debris.Bullet = obj("Explosion");
        debris.Random = true;
        debris.Count = 5;
        debris.Spread = 360;
        debris.Aim = 2;
        debris.Speed = 120;
        debris.Everywhere = true;
        debris.Sound = se("explode_big");
        d.Shoot(debris).Wait(1);
        d.Spawn(obj("Big explosion"), 0);
        d.Erase();
    }
    {  // the boss
        ZD_SCRIPT* s = sc.at("Boss");
        SHEETW w = entry(s, 0, "PHASE 1");
        w.MusicCmd(bgm("boss"));
        w.MoveTo(true, 192, 120, 150).Wait(1);
        // From here on shots count. The boss object is made without this bit, so it cannot be hurt
        // while it flies in.
        w.Attrib(AT_HITTABLE, true);
        // Thread 1 moves the boss about and thread 2 watches its life, both next to the attacks in
        // this thread.
        w.Start(1);
        w.Start(2);
        w.Label(1);
        w.Danmaku(pattern("Spiral"), obj("Small bullet"), 0, 1);
        SHOT fan;
        fan.Bullet = obj("Needle");
        fan.Count = 7;
        fan.Spread = 60;
        fan.Interval = 14;
        // Three volleys of seven needles, 14 frames apart.
        fan.Volleys = 3;
        fan.Speed = 330;
        fan.OffY = 30;
        fan.Sound = se("enemy_shot");
        w.Shoot(fan).Wait(1);
        w.Danmaku(pattern("Ring"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Wait(20);
        w.Goto(1);

        SHEETW m = entry(s, 1, "WANDER");
        // Picks a new point in the upper part of the field, takes 90 frames to get there and rests
        // for 30.
        m.MoveRandom(96, 90, 288, 150, 90).Wait(1);
        m.Wait(30);

        SHEETW watch = entry(s, 2, "PHASE WATCH");
        watch.IfLife(50, true);
        {
            SHEETW b = watch.Branch();  // half its life gone: the core opens and phase 2 begins
            b.Pattern(12);
            // Phase 1 is ended and its shooting stopped before phase 2 starts, so the two sets of
            // attacks do not overlap. The watch stops itself last, since nothing after that cell
            // would run.
            b.Stop(0);
            b.StopShoot();
            b.Colour(false, white, true, 0xFF606060u, 1, 1);
            b.Colour(false, white, true, noAdd, 20, 1);
            b.Start(3);
            b.Stop(2);
        }

        SHEETW two = entry(s, 3, "PHASE 2");
        two.Label(2);
        two.Danmaku(pattern("Flower"), obj("Big bullet"), se("enemy_shot"), 1);
        SHOT triple;
        triple.Bullet = obj("Big bullet");
        triple.Count = 3;
        triple.Spread = 40;
        triple.Interval = 10;
        triple.Volleys = 4;
        triple.Speed = 300;
        triple.OffY = 30;
        triple.Sound = se("enemy_shot");
        two.Shoot(triple).Wait(1);
        two.Danmaku(pattern("Spray"), obj("Diamond"), 0, 1);
        two.Goto(2);

        SHEETW d = entry(s, 11, "DESTROYED");
        // The threads of both phases are stopped, because the boss can be destroyed in either.
        // Stopping one that does not run is part of the normal case.
        d.Stop(0);
        d.Stop(1);
        d.Stop(2);
        d.Stop(3);
        d.StopShoot();
        d.StopMotion();
        // Eight bursts of three explosions each. The boss stays visible until they are over.
        d.Loop(0, 8);
        SHOT blast;
        blast.Bullet = obj("Big explosion");
        blast.Random = true;
        blast.Count = 3;
        blast.Spread = 360;
        blast.Aim = 2;
        blast.Speed = 90;
        blast.Everywhere = true;
        blast.Sound = se("explode_big");
        d.Shoot(blast).Wait(1);
        d.Wait(8);
        d.LoopEnd(0);
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        // Leaves time for the last explosions and for a moment of quiet before the stage changes.
        d.Wait(150);
        d.NextStage(0, true);  // the stage ends at once: on to the next one
        d.Erase();
    }
    {  // the gun at the end of the boss's arm
        SHEETW w = entry(sc.at("Boss gun"), 0, "MAIN");
        // Holds fire while the boss makes its entrance.
        w.Wait(120);
        w.Label(1);
        w.Danmaku(pattern("Gun burst"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Wait(40);
        w.Goto(1);
    }
    {  // texts
        SHEETW p = entry(sc.at("Popup"), 0, "MAIN");
        p.Layer(1);
        p.Sound(se("extend"));
        p.MoveTo(false, 0, 200, 30).Wait(1);
        p.Wait(50);
        p.Colour(true, clear, false, noAdd, 20, 1);
        p.Erase();

        SHEETW t = entry(sc.at("Stage title"), 0, "MAIN");
        t.Layer(1);
        // Made invisible within a frame, then faded in over 30, shown for 100 and faded out over
        // 30: 161 frames before it is erased.
        t.Colour(true, clear, false, noAdd, 1, 1);
        t.Colour(true, white, false, noAdd, 30, 1);
        t.Wait(100);
        t.Colour(true, clear, false, noAdd, 30, 1);
        t.Erase();

        SHEETW w = entry(sc.at("Warning"), 0, "MAIN");
        w.Layer(1);
        w.Sound(se("pause"));
        // Five pulses of 30 frames, 150 in all. Placed at 3000, the warning is gone by 3150,
        // before the boss comes at 3200.
        w.Loop(0, 5);
        w.Colour(true, 0x30FF4040u, false, noAdd, 15, 1);
        w.Colour(true, 0xFFFF6060u, false, noAdd, 15, 1);
        w.LoopEnd(0);
        w.Erase();

        SHEETW l = entry(sc.at("Logo"), 0, "MAIN");
        l.Layer(5);
        // Shrunk to 5 percent in the first frame, so that the logo grows out of a point over the
        // next 45.
        l.Scale(5, 1).Wait(1);
        l.Scale(100, 45).Wait(1);
        // Six pixels down and six back up, so the logo hovers without drifting away.
        l.Label(1);
        l.MoveTo(false, 0, 6, 40).Wait(1);
        l.MoveTo(false, 0, -6, 40).Wait(1);
        l.Goto(1);

        SHEETW b = entry(sc.at("Blink"), 0, "MAIN");
        b.Label(1);
        b.Colour(true, 0x30FFFFFFu, false, noAdd, 25, 1);
        b.Colour(true, white, false, noAdd, 25, 1);
        b.Goto(1);

        entry(sc.at("Still"), 0, "MAIN").Stop(0);

        SHEETW r = entry(sc.at("Rising text"), 0, "MAIN");
        r.Velocity(0, -70);
        r.Stop(0);
    }
    {  // the ship select: a menu over two items that light up under the cursor
        SHEETW m = entry(sc.at("Select menu"), 0, "MAIN");
        // The slot number of each child is its place in the menu, so the first ship is slot 0, the
        // left one.
        m.Child(0, obj("Select Falcon"), -110, 0, 0);
        m.Child(1, obj("Select Tempest"), 110, 0, 0);
        m.Menu(true, se("cursor"), se("decide"), se("cancel"), false, 1);
        // Longer than the 20 frames in which the chosen item grows, so that can be seen before the
        // stage changes.
        m.Wait(40);
        m.NextStage(0, true);
        m.Stop(0);

      for (auto [script, name] : {std::pair{"Select item A", "Falcon name"}, std::pair{"Select item B", "Tempest name"}}) {
        ZD_SCRIPT* s = sc.at(script);
        SHEETW w = entry(s, 0, "MAIN");
        w.Child(0, obj(name), 0, 56, 0);
        w.Child(1, obj("Select frame"), 0, 8, 5);  // drawn behind the ship
        // Starts the thread below by hand, then this one ends.
        w.Start(12);
        w.Stop(0);
        // thread 12 runs while the item is ready; work slot 0 says what the menu makes of it
        SHEETW t = entry(s, 12, "MENU ITEM");
        t.Label(1);
        // The three conditions are tried one after the other on each pass. When none holds, the
        // thread reaches the resting look further down.
        t.IfWork(0, 0, 1);
        {
            SHEETW b = t.Branch();  // under the cursor
            b.Colour(true, white, false, noAdd, 6, 0);
            b.Scale(130, 8).Wait(0);
            // Jumps past the resting look, which would otherwise undo the highlight in the same
            // pass.
            b.Goto(2);
        }
        // The branch above is three cells tall, so two rows are left free here before the next
        // condition.
        t.Skip(2);
        t.IfWork(0, 0, 3);
        {
            SHEETW b = t.Branch();  // chosen
            b.Colour(false, white, true, 0xFF808080u, 10, 0);
            b.Scale(170, 20).Wait(1);
            // The choice is final, so the thread ends and the highlighted look stays.
            b.Stop(12);
        }
        t.Skip(2);
        t.IfWork(0, 0, 4);
        {
            SHEETW b = t.Branch();  // not chosen
            b.Colour(true, 0x40FFFFFFu, false, noAdd, 20, 1);
            b.Stop(12);
        }
        t.Skip(1);
        // The item's look when it is not under the cursor: greyed and at its normal size.
        t.Colour(true, 0xFF808090u, false, noAdd, 6, 0);
        t.Scale(100, 8).Wait(0);
        t.Label(2);
        // One pass for each frame. Both ways through the loop come by here, so it does not spin.
        t.Wait(1);
        t.Goto(1);
      }
    }
}

// ---- the two ships ----

ZD_PLAYER_BULLET* Line(int object, int level, int ox, int oy, int vx, int vy, int repeat, int ptn, int power, int sound)
{
    ZD_PLAYER_BULLET* b = new ZD_PLAYER_BULLET;
    b->Object.Guid = object;
    b->Sound.Guid = sound;
    b->Level = level;
    b->OffsetX = ox;
    b->OffsetY = oy;
    b->SpeedX = vx;
    b->SpeedY = vy;
    b->Repeat = repeat;
    b->Pattern = ptn;
    b->Power = power;
    b->ShotMax = 60;
    b->ShotMin = 1;
    // Called after the fields are filled in, since it works from them. A field changed by a caller
    // afterwards is not seen by this call.
    b->Derive();
    return b;
}

// A shot line fired at `degrees` from straight up.
ZD_PLAYER_BULLET* AngledLine(int object, int level, int ox, int oy, int degrees, int speed, int repeat, int ptn, int power, int sound)
{
    // Up is negative y and 0 degrees points up, hence sine for x and minus cosine for y. At 30
    // degrees and a speed of 1400 that gives 700 and -1212.
    double a = degrees * 3.14159265358979 / 180.0;
    return Line(object, level, ox, oy, static_cast<int>(std::lround(std::sin(a) * speed)),
                static_cast<int>(-std::lround(std::cos(a) * speed)), repeat, ptn, power, sound);
}

// The kinds used in Players are 0 for main weapons, 1 for sub weapons, 2 for the bomb, 3 for what
// the options fire and 4 for the graze effect.
ZD_PLAYER_WEAPON* Weapon(const char* name, int kind, int maxPower)
{
    ZD_PLAYER_WEAPON* w = new ZD_PLAYER_WEAPON;
    w->Name = name;
    w->Kind = kind;
    w->MaxPower = maxPower;
    return w;
}

void GAME_BUILDER::Players()
{
    for (int which = 0; which < 2; which++) {
        ZD_PLAYER* p = New<ZD_PLAYER>(which == 0 ? "Falcon" : "Tempest");
        (which == 0 ? ShipA : ShipB) = p;
        p->Object.Guid = O(which == 0 ? "Falcon" : "Tempest");
        p->DeadItem.Guid = O("Ship lost");
        p->PowerUpType = 0;
        p->MaxSpeed = which == 0 ? 3 : 1;
        // Both ends count, so a top speed of 3 means four levels.
        for (int lv = 0; lv <= p->MaxSpeed; lv++) {
            // The first ship at level 2 has a normal speed of 420, with 220 and 540 as the slower
            // and the faster one.
            int normal = (which == 0 ? 300 : 260) + lv * 60;
            p->Speed[lv] = {normal / 2 + 10, normal, normal + 120};
        }
        const int buttons[ZD_PLAYER::BUTTONS] = {1, 2, 3, 4, 0, 0, 0, 1, 5, 6, 0, 0, 0, 8};
        std::copy(std::begin(buttons), std::end(buttons), p->Button);
        const int base = which == 0 ? 1 : 4;  // level, banking left, banking right
        // One pattern for each direction of movement. The diagonals, entries 5 to 8, use the
        // banking frames of their left or right side.
        const int patterns[ZD_PLAYER::DIRECTIONS] = {base, base + 1, base + 2, base, base, base + 1, base + 2, base + 1, base + 2};
        std::copy(std::begin(patterns), std::end(patterns), p->Pattern);
        for (int d = 5; d < 9; d++) p->SpeedRatio[d] = 71;  // diagonals no faster than straight lines
        p->MaxPower = 8;
        p->SupMain = 0;
        p->BombMutek = 150;
        p->DeadMutek = 240;
        p->BtnPress = 0;
        p->BtnSlow = 0;
        p->BtnBurst = 0;
        p->SpeedLoop = false;
        p->PowDis = false;
        p->Disable90 = false;
        p->Color0 = 0xFF7080A0u;
        p->Color1 = 0xFFFFFFFFu;
        // The blank panel of the HUD sheet, next to the three panels the power-ups below name.
        p->BasePtnNo = 22;
        p->PowSprite.Guid = SprHud->Guid;

        const int shot = SeGuid("shot"), laser = SeGuid("laser"), missile = SeGuid("missile");
        if (which == 0) {
            ZD_PLAYER_WEAPON* v = Weapon("VULCAN", 0, 3);
            // Level 0 has no fan because it gets two parallel lines instead. Each level lists its
            // complete fan, since the levels do not add up.
            const std::vector<std::vector<int>> fans = {{}, {0, -8, 8}, {0, -8, 8, -16, 16}, {0, -8, 8, -16, 16, -30, 30}};
            v->Bullets.Add(Line(O("Vulcan"), 0, -5, -14, 0, -1400, 3, 1, 1, shot));
            // Passes no sound: the line before it fires at the same moment and already has one.
            v->Bullets.Add(Line(O("Vulcan"), 0, 5, -14, 0, -1400, 3, 1, 1, 0));
            // The guns lie half the angle in pixels from the middle, so the wider lines also start
            // further out. The first line of a level carries the sound.
            for (int lv = 1; lv <= 3; lv++)
                for (size_t k = 0; k < fans[lv].size(); k++)
                    v->Bullets.Add(AngledLine(O("Vulcan"), lv, fans[lv][k] / 2, -14, fans[lv][k], 1400, 3, 1, 1, k == 0 ? shot : 0));
            p->Weapons.Add(v);
            ZD_PLAYER_WEAPON* l = Weapon("LASER", 0, 3);
            for (int lv = 0; lv <= 3; lv++) {
                // One beam at levels 0 and 1, two at level 2 and three at level 3. The step from 0
                // to 1 raises the power from 1 to 2 instead.
                int beams = lv < 2 ? 1 : lv == 2 ? 2 : 3;
                for (int k = 0; k < beams; k++) {
                    // Spaces the beams 12 pixels apart around the middle: two at -6 and 6, three
                    // at -12, 0 and 12.
                    int x = beams == 1 ? 0 : (k - (beams - 1) / 2.0f) * 12;
                    l->Bullets.Add(Line(O("Laser"), lv, x, -24, 0, -2400, 1, 3, lv == 0 ? 1 : 2, k == 0 ? laser : 0));
                }
            }
            p->Weapons.Add(l);
            ZD_PLAYER_WEAPON* m = Weapon("HOMING MISSILE", 1, 3);
            for (int lv = 0; lv <= 3; lv++) {
                // Missiles come in pairs, left and right. Level 2 shortens the pause from 30 to
                // 20, and level 3 adds a second pair.
                int pairs = lv < 3 ? 1 : 2;
                for (int k = 0; k < pairs * 2; k++) {
                    // Even numbers go left and odd ones right, while k / 2 counts the pairs. The
                    // second pair starts 16 pixels out instead of 10 and climbs faster.
                    int side = k % 2 ? 1 : -1;
                    m->Bullets.Add(Line(O("Missile"), lv, side * (10 + 6 * (k / 2)), 0, side * 300, -300 - 100 * (k / 2),
                                        lv < 2 ? 30 : 20, -1, 2, k == 0 ? missile : 0));
                }
            }
            p->Weapons.Add(m);
        } else {
            ZD_PLAYER_WEAPON* w = Weapon("WIDE", 0, 3);
            // Levels 1 and 2 have the same fan; level 2 fires it every 4 frames instead of 5.
            const std::vector<std::vector<int>> fans = {{0, -12, 12}, {0, -10, 10, -20, 20}, {0, -10, 10, -20, 20}, {0, -8, 8, -16, 16, -24, 24}};
            for (int lv = 0; lv <= 3; lv++)
                for (size_t k = 0; k < fans[lv].size(); k++)
                    w->Bullets.Add(AngledLine(O("Wide ball"), lv, 0, -16, fans[lv][k], 1000, lv == 2 ? 4 : 5, 2, 1, k == 0 ? shot : 0));
            p->Weapons.Add(w);
            ZD_PLAYER_WEAPON* s = Weapon("SWING", 0, 3);
            for (int lv = 0; lv <= 3; lv++) {
                int streams = lv == 0 ? 1 : lv == 1 ? 2 : lv == 2 ? 3 : 4;
                for (int k = 0; k < streams; k++) {
                    // The first two streams start in the middle and the next two 12 pixels to the
                    // left and right: k = 2 gives -6 * 2 and k = 3 gives 6 * 2.
                    ZD_PLAYER_BULLET* b = Line(O("Vulcan"), lv, (k % 2 ? 6 : -6) * (k / 2 + (k > 1)), -16, 0, -1300, 2, 1, 1, k == 0 ? shot : 0);
                    b->Swing = 4;  // there and back, over and over
                    // Neighbouring streams swing against each other, one from -25 to 25 and the
                    // other the opposite way, so they keep crossing.
                    b->SwingStart = k % 2 ? 25 : -25;
                    b->SwingEnd = -b->SwingStart;
                    b->SwingTime = 40 + 10 * (k / 2);
                    s->Bullets.Add(b);
                }
            }
            p->Weapons.Add(s);
            ZD_PLAYER_WEAPON* r = Weapon("ROCKET", 1, 3);
            // Two rockets, or four from level 2 on, at 8 and 16 pixels on either side. They start
            // slowly, and their script speeds them up.
            for (int lv = 0; lv <= 3; lv++)
                for (int k = 0; k < (lv < 2 ? 2 : 4); k++)
                    r->Bullets.Add(Line(O("Rocket"), lv, (k % 2 ? 1 : -1) * (8 + 8 * (k / 2)), 0, 0, -200, lv < 2 ? 26 : 18, 7, 4,
                                        k == 0 ? missile : 0));
            p->Weapons.Add(r);
        }
        ZD_PLAYER_WEAPON* bomb = Weapon("NOVA BOMB", 2, 0);
        ZD_PLAYER_BULLET* blast = Line(O("Nova bomb"), 0, 0, 0, 0, 0, -1, 13, 2, SeGuid("bomb"));
        blast->Winder = 3;  // the shock wave rides along with the ship
        // Replaces the limits Line gives to ordinary shots; there is one wave, not a stream.
        blast->ShotMax = 0;
        blast->ShotMin = 0;
        bomb->Bullets.Add(blast);
        p->Weapons.Add(bomb);
        ZD_PLAYER_WEAPON* os = Weapon("OPTION SHOT", 3, 3);
        for (int lv = 0; lv <= 3; lv++) {
            os->Bullets.Add(Line(O("Option shot"), lv, 0, -8, 0, -1100, 5, 6, 1, 0));
            // One extra line from level 2 on, to one side at level 2 and to the other at level 3.
            if (lv >= 2) os->Bullets.Add(AngledLine(O("Option shot"), lv, 0, -8, lv == 2 ? 10 : -10, 1100, 5, 6, 1, 0));
        }
        p->Weapons.Add(os);
        ZD_PLAYER_WEAPON* graze = Weapon("GRAZE STAR", 4, 0);
        // Makes the graze spark into a weapon without power, so that it shows but does no damage.
        graze->Bullets.Add(Line(O("Graze spark"), 0, 0, 0, 0, 0, -1, 12, 0, 0));
        p->Weapons.Add(graze);

        // gauges: 0 a bomb charge fed by kills, 1 a graze meter that builds the combo
        ZD_PLAYER_GAUGE& charge = p->Gauges[0];
        charge.Enabled = true;
        charge.Title = "CHARGE";
        charge.Max = 100;
        charge.Increment[4] = 5;
        charge.FullEffect[1] = true;
        charge.FullEffect[4] = true;
        charge.FullEffect[0] = true;
        charge.FullObject.Guid = O("Bomb charged");
        ZD_PLAYER_GAUGE& graze2 = p->Gauges[1];
        graze2.Enabled = true;
        graze2.Title = "GRAZE";
        graze2.SuppressDec = true;
        // Half the size of the charge gauge, and each graze adds 5, so ten grazes fill it.
        graze2.Max = 50;
        graze2.Increment[2] = 5;
        graze2.FullEffect[2] = true;
        graze2.FullEffect[0] = true;
        p->Gauges[2].Title = "SPARE";

        if (which == 0) {
            p->MaxOption = 4;
            p->InitOption = 0;
            for (int k = 0; k < 2; k++) {  // two switching between a wide and a narrow formation
                ZD_PLAYER_OPTION& o = p->Options[k];
                // Turns the same numbers into a left and a right option.
                int side = k == 0 ? -1 : 1;
                o.Type = 1;
                o.SwitchNum = 2;
                o.TraceDelay = 5;
                o.Formation[0] = {side * 28, 6, 0, 0};
                o.Formation[1] = {side * 14, -30, 0, 0};
                o.Object0.Guid = O("Option orb");
                // After the other fields, for the same reason as in Line.
                o.Derive();
            }
            for (int k = 2; k < 4; k++) {  // two trailing the ship's path
                ZD_PLAYER_OPTION& o = p->Options[k];
                o.Type = 2;
                // The third option follows 12 steps behind the ship and the fourth 24, so they
                // trail one after the other.
                o.MoveDelay = 12 * (k - 1);
                o.Object0.Guid = O("Option orb");
                o.Derive();
            }
        } else {
            p->MaxOption = 2;
            // This ship has both options from the start, while the other one begins with none and
            // has to collect them.
            p->InitOption = 2;
            for (int k = 0; k < 2; k++) {  // two circling the ship
                ZD_PLAYER_OPTION& o = p->Options[k];
                o.Type = 3;
                o.AutoRoll = true;
                o.SwitchNum = 1;
                // The two start on opposite sides of the ship, 44 pixels away, and circle in the
                // same sense.
                o.Formation[0] = {0, k == 0 ? -44 : 44, 0, 300};
                o.Object0.Guid = O("Option star");
                o.Derive();
            }
        }

        // the stockable power-ups, chosen with medals and used with their own button
        const struct {
            const char* Name;
            int Ptn;
            int Slot;
        } pows[] = {{"SPEED UP", 19, 8}, {"OPTION", 20, 12}, {"BOMB", 21, 3}};
        // The slots are the ones items use, so using a power-up works like picking up an item with
        // that one effect. The order here is the order in which the selector moves through them.
        for (auto& w : pows) {
            ZD_PLAYER_POW* pw = new ZD_PLAYER_POW;
            pw->Name = w.Name;
            pw->Pattern = w.Ptn;
            pw->Sound.Guid = SeGuid("item");
            pw->Items[w.Slot] = {true, 1};
            p->Pows.Add(pw);
        }
    }
}

// ---- layouts ----

template <class T>
T* AddPart(ZD_LAYOUT* l, int x, int y, int w, int h, uint32_t colour = 0xFFFFFFFFu)
{
    T* part = new T;
    part->RectX = x;
    part->RectY = y;
    part->RectW = w;
    part->RectH = h;
    part->Color = colour;
    // Appended at the end, and parts are drawn from the last to the first, so a part added later
    // lies beneath the earlier ones. The layout takes the part over.
    l->Parts.Add(part);
    return part;
}

void GAME_BUILDER::Layouts()
{
    // The same two numbers ArtHud used for its panels, 412 and 216, so the texts below fall inside
    // them.
    const int px = PLAY_X + PLAY_W + 12, pw = 640 - px - 12;
    auto text = [&](ZD_LAYOUT* l, int x, int y, const char* s, ZD_FONT* font, uint32_t colour) {
        ZD_LAYOUT_TEXT* t = AddPart<ZD_LAYOUT_TEXT>(l, x, y, 200, 24, colour);
        t->Text = s;
        t->Font.Guid = font ? font->Guid : 0;
        return t;
    };
    auto screenAndMain = [&](ZD_LAYOUT* l, int x, int w) {
        // The factory's two parts, the screen and the play field, laid out for this screen.
        l->Parts[0]->RectW = 640;
        l->Parts[0]->RectH = 480;
        l->Parts[1]->RectX = x;
        l->Parts[1]->RectY = 0;
        l->Parts[1]->RectW = w;
        l->Parts[1]->RectH = 480;
    };
    const uint32_t label = 0xFFA0B8FFu;

    LayHud = New<ZD_LAYOUT>("Play HUD");
    screenAndMain(LayHud, PLAY_X, PLAY_W);
    {
        // Drawn from the last part to the first: the frame goes last so that everything covers it,
        // and the boss gauge sits before the play field so that it lies over it.
        ZD_LAYOUT_GAUGE* boss = new ZD_LAYOUT_GAUGE;
        boss->RectX = PLAY_X + 14;
        boss->RectY = 8;
        boss->RectW = 356;
        boss->RectH = 10;
        boss->GaugeNo = 3;
        boss->SpriteOut = 5;
        boss->SpriteIn = 6;
        boss->Sprite.Guid = SprHud->Guid;
        boss->Dir = 0;
        // Pushes the play field to place 2.
        LayHud->Parts.InsertAt(1, boss);
    }
    text(LayHud, px + 10, 22, "SCORE", FontSystem, label);
    ZD_LAYOUT_SCORE* score = AddPart<ZD_LAYOUT_SCORE>(LayHud, px + 10, 44, pw - 20, 32);
    score->Font.Guid = FontBig->Guid;
    text(LayHud, px + 10, 102, "PLAYER", FontSystem, label);
    // The first ship's small picture, pattern 7, whichever ship is being flown.
    ZD_LAYOUT_SPRITE* icon = AddPart<ZD_LAYOUT_SPRITE>(LayHud, px + 98, 102, 16, 16);
    icon->Sprite.Guid = SprShips->Guid;
    icon->PtnNo = 7;
    icon->Angle = 0;
    icon->Zoom = 100;
    ZD_LAYOUT_LEFT* left = AddPart<ZD_LAYOUT_LEFT>(LayHud, px + 124, 102, 40, 16);
    left->Font.Guid = FontSystem->Guid;
    text(LayHud, px + 10, 130, "BOMB", FontSystem, label);
    ZD_LAYOUT_BOMB* bombs = AddPart<ZD_LAYOUT_BOMB>(LayHud, px + 124, 130, 40, 16);
    bombs->Font.Guid = FontSystem->Guid;
    text(LayHud, px + 10, 176, "CHARGE", FontSystem, label);
    ZD_LAYOUT_WORK* work = AddPart<ZD_LAYOUT_WORK>(LayHud, px + 130, 176, 60, 16, 0xFFFFD060u);
    work->Font.Guid = FontSystem->Guid;
    // Variable 0, in which the first thread of the ship's script keeps the charge.
    work->Work = 0;
    work->Format = "%3d%%";
    for (int g = 0; g < 2; g++) {
        if (g == 1) text(LayHud, px + 10, 214, "GRAZE", FontSystem, label);
        ZD_LAYOUT_GAUGE* gauge = AddPart<ZD_LAYOUT_GAUGE>(LayHud, px + 10, g == 0 ? 196 : 234, 124, 12);
        gauge->GaugeNo = g;
        gauge->SpriteOut = 2;
        // The fills are patterns 3 and 4 in one common frame, pattern 2, so the gauge number picks
        // the colour.
        gauge->SpriteIn = 3 + g;
        gauge->Sprite.Guid = SprHud->Guid;
        gauge->Dir = 0;
    }
    text(LayHud, px + 10, 268, "WEAPON", FontSystem, label);
    // Both parts lie in the same place, each bound to one ship.
    for (int ship = 0; ship < 2; ship++) {
        ZD_LAYOUT_WEAPON* w = AddPart<ZD_LAYOUT_WEAPON>(LayHud, px + 10, 290, 200, 16);
        w->Weapon.Guid = SprHud->Guid;
        w->Ship.Guid = (ship == 0 ? ShipA : ShipB)->Guid;
        w->WeaponKind = 0;
        w->Colors[0] = 0xFF808080u;
        w->Colors[1] = 0xFFD0D0D0u;
        w->Colors[2] = 0xFFFFFFFFu;
        // Ship 1, weapon 1, state 2 gives 7 + 3 * 3 + 2 = 18, the last icon ArtHud draws. The
        // first index is the state and the second the weapon.
        for (int i = 0; i < 2; i++)
            for (int st = 0; st < 3; st++) w->IndexTable[st][i] = 7 + (ship * 2 + i) * 3 + st;
        w->PosEnabled = true;  // the icons side by side with a gap
        // Row 3 holds the horizontal offsets. The icons are 32 wide, so 36 leaves a gap of 4.
        w->IndexTable[3][0] = 0;
        w->IndexTable[3][1] = 36;
    }
    ZD_LAYOUT_GAUGE* armor = AddPart<ZD_LAYOUT_GAUGE>(LayHud, px + 10, 312, pw - 20, 3, 0xFF60FF80u);
    armor->GaugeNo = 4;  // the ship's life, a plain bar without a sprite
    armor->SpriteIn = 0;
    armor->SpriteOut = 0;
    text(LayHud, px + 10, 336, "POWER-UP", FontSystem, label);
    AddPart<ZD_LAYOUT_POW>(LayHud, px + 10, 356, 200, 16);
    text(LayHud, px + 10, 404, "COMBO", FontSystem, label);
    ZD_LAYOUT_COMBO* combo = AddPart<ZD_LAYOUT_COMBO>(LayHud, px + 90, 424, 100, 32, 0xFFFFE080u);
    combo->Font.Guid = FontBig->Guid;
    combo->Suppress2 = true;
    // Added after everything else, so that it is drawn first and its panels lie under the numbers.
    ZD_LAYOUT_SPRITE* frame = AddPart<ZD_LAYOUT_SPRITE>(LayHud, 0, 0, 640, 480);
    frame->Sprite.Guid = SprHud->Guid;
    frame->PtnNo = 1;
    frame->Zoom = 100;

    LayMenu = New<ZD_LAYOUT>("Full screen");
    screenAndMain(LayMenu, 0, 640);

    LayRank = New<ZD_LAYOUT>("Ranking");
    screenAndMain(LayRank, 0, 640);
    text(LayRank, 176, 40, "HIGH SCORES", FontBig, 0xFFFFFFFFu);
    text(LayRank, 86, 92, "RANK      SCORE  NAME         STAGE SHIP", FontSystem, label);
    ZD_LAYOUT_RANKING* rank = AddPart<ZD_LAYOUT_RANKING>(LayRank, 86, 116, 474, 180);
    rank->DispNum = 10;
    rank->Font.Guid = FontSystem->Guid;
    rank->CursorSe.Guid = SeGuid("cursor");
    rank->OkSe.Guid = SeGuid("decide");
    rank->CancelSe.Guid = SeGuid("cancel");
    text(LayRank, 74, 440, "Z: REPLAY   X: BACK   LEFT/RIGHT: PAGE", FontSystem, label);

    LayDefault = New<ZD_LAYOUT>("Default");
    // The reserved GUID takes the place of the one the project gave it.
    LayDefault->Guid = GUID_SYSTEMLAYOUT;
    screenAndMain(LayDefault, 0, PLAY_W);
    ZD_LAYOUT_SCORE* plain = AddPart<ZD_LAYOUT_SCORE>(LayDefault, 400, 16, 200, 16);
    plain->Font.Guid = FontSystem->Guid;
}

// Scripts are written on a roomy grid and then cut down to the cells they use, so that the stored
// sheets stay small. Every grid is at least as large as the system script's, from which sheets
// are copied into the entries a script lacks.
void GAME_BUILDER::FitGrids()
{
    auto used = [](const ZD_SCRIPT* s) {
        // Column 1 holds the entry commands, so no sheet gets narrower than two columns.
        int columns = 2, rows = 1;
        for (const ZD_SCRIPT_SHEET* sheet : s->Sheets)
            for (int32_t j = 0; j < sheet->Cells.Count; j++)
                if (!sheet->Cells[j]->IsEmpty()) {
                    // Cells are numbered row by row. On a grid 12 wide, cell 25 is column 1 of row
                    // 2 and asks for at least 2 columns and 3 rows.
                    columns = std::max(columns, j % s->SizeX + 1);
                    rows = std::max(rows, j / s->SizeX + 1);
                }
        return std::pair{columns, rows};
    };
    // Measured before the loop, because the loop also shrinks the system script.
    auto [sysColumns, sysRows] = used(SystemScript);
    for (auto& [name, s] : Sc) {
        auto [columns, rows] = used(s);
        columns = std::max(columns, sysColumns);
        rows = std::max(rows, sysRows);
        for (ZD_SCRIPT_SHEET* sheet : s->Sheets) {
            // The cells go through a second sheet, since the original has to be emptied before it
            // can be laid out in the new size.
            ZD_SCRIPT_SHEET fitted;
            fitted.CopyResized(sheet, s->SizeX, s->SizeY, columns, rows);
            sheet->Clear();
            sheet->CopyResized(&fitted, columns, rows, columns, rows);
        }
        // Changed after the last sheet is done: until then the old size is needed to read the
        // cells.
        s->SizeX = columns;
        s->SizeY = rows;
    }
}

// ---- formations ----

void GAME_BUILDER::Formations()
{
    // A form is an offset and a delay. All members of a group use the same object and, when one is
    // named, the same script in place of the object's own.
    auto group = [&](const char* name, int score, bool sync, std::vector<std::tuple<int, int, int>> forms, const char* object,
                     const char* script) {
        ZD_GROUP* g = New<ZD_GROUP>(name);
        g->Score = score;
        g->SyncBg = sync;
        for (auto [x, y, delay] : forms) {
            ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
            f->OffsetX = x;
            f->OffsetY = y;
            f->Delay = delay;
            f->ObjectGuid.Guid = O(object);
            f->ScriptGuid.Guid = script ? Sc.at(script)->Guid : 0;
            g->FormList.Add(f);
        }
        Groups[name] = g;
    };
    // The leader comes first and the others sit behind it to both sides, 32 across and 24 up for
    // each step.
    group("Dart V", 800, false, {{0, 0, 0}, {-32, -24, 0}, {32, -24, 0}, {-64, -48, 0}, {64, -48, 0}}, "Dart", nullptr);
    group("Wasp train", 1500, false, {{0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}}, "Wasp", nullptr);
    // The same wasps flying the mirrored swoop: the form's script replaces the object's own.
    group("Wasp train mirrored", 1500, false, {{0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}}, "Wasp",
          "Wasp mirrored");
    // Synchronised with the background, so the row stands on the ground. Placed at x = 64, its
    // members stand at 64, 192 and 320.
    group("Bunker row", 1200, true, {{0, 0, 40}, {128, 0, 40}, {256, 0, 0}}, "Bunker", nullptr);
}

// ---- stages ----

struct STAGEW {
    ZD_STAGE* S;
    GAME_BUILDER* B;

    ZD_STAGE_PRIO* TileLayer(int id, const ZD_SCROLL* map, int initY, int speedY, uint32_t colour, int blend)
    {
        // The stage takes the layer over. The order of the calls is the order in the list, and
        // callers work out the main layer's index from it.
        ZD_STAGE_PRIO* l = new ZD_STAGE_PRIO;
        l->Id = id;
        l->Kind = 0;
        l->ScrollGuid.Guid = map->Guid;
        l->InitPosX = 0;
        l->InitPosY = initY;
        l->ScrollSpdX = 0;
        l->ScrollSpdY = speedY;
        l->DrawColor = colour;
        l->DrawFunc = blend;
        l->WrapAround = true;
        S->PrioList.Add(l);
        return l;
    }
    ZD_STAGE_PLACE* Place(int type, int mode, int time, int x, int y, int object, int group, int item)
    {
        // Type 0 goes by time and 1 by map position; mode 0 places an object and 1 a group. The
        // GUID that does not apply is given as 0, as the short forms below do.
        ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
        p->Type = type;
        p->Mode = mode;
        p->Time = time;
        p->PosX = x;
        p->PosY = y;
        p->ObjectGuid.Guid = object;
        p->GroupGuid.Guid = group;
        p->ItemGuid.Guid = item;
        S->PlaceList.Add(p);
        return p;
    }
    // By time, one object.
    void At(int time, int x, int object, int item = 0) { Place(0, 0, time, x, 0, object, 0, item); }
    // By time, a formation.
    void GroupAt(int time, int x, int group, int item = 0) { Place(0, 1, time, x, 0, 0, group, item); }
    // By scroll position on the map.
    void OnMap(int x, int y, int object, int item = 0) { Place(1, 0, 0, x, y, object, 0, item); }
    void GroupOnMap(int x, int y, int group, int item = 0) { Place(1, 1, 0, x, y, 0, group, item); }
};

void GAME_BUILDER::Stages()
{
    auto stage = [&](const char* title, ZD_MUSIC* music, ZD_LAYOUT* layout, int total, bool shadows) {
        ZD_STAGE* s = New<ZD_STAGE>(title);
        // A stage without its own music or layout stores 0.
        s->MainBgm.Guid = music ? music->Guid : 0;
        s->Layout.Guid = layout ? layout->Guid : 0;
        s->TotalTime = total;
        s->StageDir = ZD_STAGE::DIR_VERTICAL;
        s->Shadowed = shadows;
        s->ShadowAlpha = 110;
        s->ShadowScale = 70;
        s->ShadowPosX = 10;
        s->ShadowPosY = 14;
        return STAGEW{s, this};
    };
    auto stars = [&](STAGEW& w, int speed) {
        w.TileLayer(1, MapStars, 0, speed, 0xFFFFFFFFu, 0);
        // The star layer was added just before, so it is the last one. It is the layer the stage
        // follows.
        w.S->MainPrio = w.S->PrioList.Count - 1;
    };
    const int center = 320;

    STAGEW t = stage("Title", Bgm.at("title"), LayMenu, 7200, false);
    stars(t, 40);
    t.At(0, center, O("Title logo"));
    t.At(0, center, O("Credit"));
    // The prompts come after a second, when the logo has finished growing.
    t.At(60, center, O("Press start"));
    t.At(60, center, O("Ranking hint"));
    StTitle = t.S;

    STAGEW sel = stage("Ship select", Bgm.at("select"), LayMenu, 36000, false);
    stars(sel, 60);
    sel.At(0, center, O("Select heading"));
    sel.At(0, center, O("Select menu"));
    StSelect = sel.S;

    STAGEW op = stage("Opening", Bgm.at("title"), LayMenu, 1080, false);
    stars(op, 140);
    for (int i = 0; i < 6; i++) op.At(i < 4 ? i * 60 : 300 + (i - 4) * 120, center, O(("Opening " + std::to_string(i + 1)).c_str()));
    StOpening = op.S;

    STAGEW ed = stage("Ending", Bgm.at("ending"), LayMenu, 1300, false);
    stars(ed, 30);
    for (int i = 0; i < 6; i++)
        if (i != 2) ed.At(i * 70, center, O(("Ending " + std::to_string(i + 1)).c_str()));
    StEnding = ed.S;

    STAGEW rk = stage("STAGERANKING", Bgm.at("select"), LayRank, 3600, false);
    stars(rk, 25);
    StRanking = rk.S;

    // Stage 1: forest and river under drifting clouds.
    STAGEW s1 = stage("Stage 1 - Emerald river", Bgm.at("stage1"), nullptr, 3900, true);
    // Starts with the bottom edge of the map at the bottom of the screen: 40 * 32 - 480 = 800. The
    // colour's alpha is below full, so the ground shows through the clouds.
    s1.TileLayer(2, MapClouds, 40 * TILE - PLAY_H, 180, 0xC8FFFFFFu, 1);
    s1.TileLayer(1, MapForest, 64 * TILE - PLAY_H, 100, 0xFFFFFFFFu, 0);
    // The forest was added last and becomes the main layer. The map placements below use its
    // coordinates, not those of the clouds.
    s1.S->MainPrio = s1.S->PrioList.Count - 1;
    s1.At(0, 192, O("Stage 1 title"));
    for (int k = 0; k < 3; k++) s1.At(150 + k * 15, 96 + k * 96, O("Dart"));
    s1.GroupAt(300, 192, Groups["Dart V"]->Guid);
    for (int k = 0; k < 3; k++) s1.At(460 + k * 20, k == 0 ? 80 : k == 1 ? 304 : 192, O("Zigzag dart"));
    s1.GroupAt(640, 64, Groups["Wasp train"]->Guid, O("Power item"));
    s1.At(900, 120, O("Hauler"), O("Power item"));
    for (int k = 0; k < 5; k++) s1.At(980 + k * 20, 60 + k * 70, O("Dart"));
    s1.GroupAt(1150, 320, Groups["Wasp train mirrored"]->Guid, O("Medal"));
    s1.At(1350, 264, O("Hauler"), O("Bomb item"));
    for (int k = 0; k < 6; k++) s1.At(1500 + k * 35, k % 2 ? 300 : 84, O("Zigzag dart"));
    s1.At(1900, 192, O("Manta"), O("Medal"));
    s1.GroupAt(2200, 120, Groups["Dart V"]->Guid);
    s1.GroupAt(2260, 264, Groups["Dart V"]->Guid);
    s1.GroupAt(2450, 64, Groups["Wasp train"]->Guid, O("Power item"));
    s1.GroupAt(2520, 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s1.At(2800, 110, O("Manta"));
    s1.At(2860, 274, O("Manta"), O("Medal"));
    s1.At(3100, 192, O("Hauler"), O("1UP item"));
    // Multiplying by 5 and taking the remainder by 8 goes through 0, 5, 2, 7, 4, 1, 6, 3. Each of
    // the eight columns gets one dart, in scattered order.
    for (int k = 0; k < 8; k++) s1.At(3300 + k * 25, 48 + ((k * 5) % 8) * 40, O("Dart"));
    s1.At(3700, 192, O("Clear"));
    // The view starts at 1568 and moves up the map, so the bunkers with the largest y come first.
    const int bunkers1[][2] = {{64, 1300}, {320, 1200}, {192, 1000}, {96, 800}, {288, 650}, {320, 300}, {160, 100}};
    for (auto& b : bunkers1) s1.OnMap(b[0], b[1], O("Bunker"), b[1] == 1000 ? O("Medal") : 0);
    s1.GroupOnMap(64, 500, Groups["Bunker row"]->Guid, O("Bomb item"));
    St1 = s1.S;

    // Stage 2: the fortress in space, and its guardian.
    STAGEW s2 = stage("Stage 2 - Iron citadel", Bgm.at("stage2"), nullptr, 6000, true);
    // Begins at 80 * 32 - 480 = 2080, the lower end of the longer map.
    s2.TileLayer(1, MapBase, 80 * TILE - PLAY_H, 120, 0xFFFFFFFFu, 0);
    s2.S->MainPrio = s2.S->PrioList.Count - 1;
    s2.At(0, 192, O("Stage 2 title"));
    for (int k = 0; k < 4; k++) s2.At(180 + k * 20, 72 + k * 80, O("Dart"));
    s2.GroupAt(320, 192, Groups["Dart V"]->Guid);
    s2.GroupAt(500, 64, Groups["Wasp train"]->Guid);
    s2.GroupAt(560, 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s2.At(700, 100, O("Hauler"), O("Power item"));
    s2.At(900, 192, O("Manta"), O("Medal"));
    for (int k = 0; k < 6; k++) s2.At(1200 + k * 30, k % 2 ? 290 : 94, O("Zigzag dart"));
    s2.GroupAt(1400, 110, Groups["Dart V"]->Guid);
    s2.GroupAt(1430, 274, Groups["Dart V"]->Guid);
    s2.At(1600, 100, O("Manta"));
    s2.At(1640, 284, O("Manta"), O("Bomb item"));
    s2.GroupAt(1900, 64, Groups["Wasp train"]->Guid, O("Medal"));
    s2.GroupAt(1960, 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s2.At(2200, 192, O("Hauler"), O("1UP item"));
    s2.At(2500, 192, O("Manta"), O("Medal"));
    // The same idea with a factor of 3: 0, 3, 6, 1, 4, 7, 2, 5.
    for (int k = 0; k < 8; k++) s2.At(2700 + k * 20, 40 + ((k * 3) % 8) * 42, O("Dart"));
    s2.At(3000, 192, O("Warning"));
    // The last thing placed by time. The boss's own script ends the stage when it is destroyed.
    s2.At(3200, 192, O("Leviathan"));
    const int bunkers2[][2] = {{192, 1900}, {96, 1700}, {288, 1300}, {192, 1100}, {64, 900}, {320, 700}};
    for (auto& b : bunkers2) s2.OnMap(b[0], b[1], O("Bunker"));
    s2.GroupOnMap(64, 1500, Groups["Bunker row"]->Guid, O("Medal"));
    St2 = s2.S;

    // The built-in stage a start falls back on when it names none.
    STAGEW d = stage("Default", nullptr, nullptr, 900, true);
    // Set before the stage is used anywhere, so nothing keeps its first GUID.
    d.S->Guid = GUID_SYSTEMSTAGE;
    stars(d, 100);
    for (int k = 0; k < 4; k++) d.At(60 + k * 40, 96 + k * 64, O("Dart"));
    StDefault = d.S;
}

void GAME_BUILDER::Settings()
{
    P.ProjectPath = "C:\\zdgames\\zephyr\\";
    P.ProjectName = "zephyr";
    P.OutputPath = "C:\\zdgames\\zephyr\\out\\";
    P.OutputName = "game.dat";
    P.Title = "ZEPHYR STRIKE";
    P.ExeName = "zephyr.exe";
    P.IconName = "";
    P.SplashName = "GAME.BMP";
    P.IconIdx = 0;
    P.PlayRect = {0, 0, PLAY_W, PLAY_H};
    P.ScreenRect = {0, 0, 640, 480};
    // The large font does not appear here; Build gave the reserved GUID to the small one.
    P.SystemFont.Guid = GUID_SYSTEMFONT;
    P.MainLayout.Guid = LayHud->Guid;
    P.DefScript.Guid = GUID_SYSTEMSCRIPT;  // the system script takes no sheets from itself
    P.DebugTama.Guid = O("Debug bullet");
    P.DefExplosion.Guid = O("Explosion");
    P.DefSeExp.Guid = SeGuid("explode");
    P.DefStage.Guid = St1->Guid;
    P.StageTitle.Guid = StTitle->Guid;
    P.StageRanking.Guid = StRanking->Guid;
    P.StagePlayer.Guid = StSelect->Guid;
    P.StageOp.Guid = StOpening->Guid;
    P.StageEd.Guid = StEnding->Guid;
    // Emptied first, so the list holds these two whatever the project started with. The order is
    // the order of play.
    P.Stages.Count = 0;
    P.Stages.Add(ZD_GUID{St1->Guid, nullptr});
    P.Stages.Add(ZD_GUID{St2->Guid, nullptr});
    P.Players.Count = 0;
    // The same order as in the ship select menu, where the first ship is child 0.
    P.Players.Add(ZD_GUID{ShipA->Guid, nullptr});
    P.Players.Add(ZD_GUID{ShipB->Guid, nullptr});
    // Every sprite is made ready at game start: items, explosions and bullets appear from scripts
    // and drops that no stage's resource list names.
    P.Sprites.Count = 0;
    for (ZD_SPRITE* s : {SprShips, SprOptions, SprShots, SprEnemies, SprBullets, SprExplosion, SprItems, SprHud, SprTitle, SprFont,
                         SprBigFont})
        P.Sprites.Add(ZD_GUID{s->Guid, nullptr});
    P.PauseButton = 7;  // input bit 6
    P.SePause.Guid = SeGuid("pause");
    P.OverBgm.Guid = BgmGuid("gameover");
    P.CategoryCount = 4;
    P.Param[0] = 3;  // lives
    P.Param[1] = 3;  // bombs
    P.Param[2] = 3;  // continues
}

bool GAME_BUILDER::Build()
{
    // First of all, since objects, layouts and stages refer to the sprites, fonts, maps and sounds
    // made here.
    Media();
    SprFont->Guid = GUID_SYSTEM5;  // the built-in glyph sheet
    // Media has already copied the sheet's old GUID into this font, so it has to be stored again.
    // GUIDs are copied as plain numbers and do not follow a later change.
    FontSystem->SpriteGuid.Guid = SprFont->Guid;
    FontSystem->Guid = GUID_SYSTEMFONT;
    Scripts();
    Patterns();
    PathsAndGroups();
    Objects();
    // Comes after the objects, patterns and paths, because cells store their GUIDs. The objects in
    // turn needed the scripts to exist, which is why these are made empty and filled later.
    WriteScripts(
        Sc, [&](ZD_SCRIPT* s, int n, const char* name) { return Entry(s, n, name); }, [&](const char* n) { return O(n); },
        [&](const char* n) { return SeGuid(n); }, [&](const char* n) { return BgmGuid(n); }, Dm, Paths);
    // After the last cell has been written; on the smaller sheets a further command could miss its
    // place.
    FitGrids();
    Formations();
    // Before the layouts, whose weapon parts name the two ships.
    Players();
    Layouts();
    Stages();
    // An effect definition: the construction tool's particle seeds, which the player skips.
    New<ZD_EFFECT>("Sparkles");
    // Last, because it names definitions from all the steps before.
    Settings();
    return !Failed;
}

}  // namespace

bool BuildSampleProject(ZD_PROJECT& project, MEMBERS& members)
{
    // The builder works on the caller's objects directly, so after a failure they hold whatever
    // had been made by then. The files are appended to members, not put in its place.
    GAME_BUILDER b(project, members);
    return b.Build();
}

bool MakeSampleGame(SAMPLE_GAME_FILES& files)
{
    // Starts from nothing, so calling it again with the same object does not double the members.
    files = SAMPLE_GAME_FILES{};
    ZD_PROJECT project;
    if (!BuildSampleProject(project, files.Members)) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    size_t size = 0;
    // The image is allocated with malloc and belongs to the caller, so it is copied into the
    // vector and then released with free.
    uint8_t* image = root.Finalize(&size);
    if (!image) return false;
    files.ProjectImage.assign(image, image + size);
    std::free(image);
    files.LoadingPicture = EncodeBmp24(LoadingPicture());
    return true;
}

bool BuildSampleGame(const std::string& directory)
{
    SAMPLE_GAME_FILES files;
    if (!MakeSampleGame(files)) return false;
    ZD_ARCHIVE_WRITER archive;
    // The project has to be entry 0, where the player looks for it. The other members are found by
    // name.
    archive.SetEntry0(std::move(files.ProjectImage));
    for (auto& [name, bytes] : files.Members) archive.Add(name, std::move(bytes));
    // An empty name means the current directory; without this the paths below would start at the
    // root.
    std::string dir = directory.empty() ? "." : directory;
    if (!archive.Save(dir + "/game.dat")) return false;
    // The loading picture goes the same way: beside its place first, then renamed over it.
    std::string path = dir + "/GAME.BMP", temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    // A short write counts as a failure, as on a full disk.
    bool ok = std::fwrite(files.LoadingPicture.data(), 1, files.LoadingPicture.size(), f) == files.LoadingPicture.size();
    // fclose stands first so that it runs even after a failed write. It can fail as well, when
    // buffered bytes cannot be stored.
    ok = std::fclose(f) == 0 && ok;
    // The rename is tried only after a complete write, so a damaged picture does not replace a
    // good one. The archive is already in place by then and stays there.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
