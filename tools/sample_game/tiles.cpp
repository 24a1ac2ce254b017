// The tile sets and the maps laid out from them: forest and river under clouds, the fortress in
// space, and the starfield behind the menus.
#include <algorithm>
#include <cmath>
#include <functional>

#include "sample_game_internal.h"

namespace zd_sample {

namespace {

// Bit 0 is always set, so no tile word is 0 and CloudMap can use 0 for an empty cell. The index
// splits into a column and a row of an eight-wide sheet: bank 1, index 20 is column 4, row 2,
// giving 0x108201. A bank above 15 would run into the column bits.
uint32_t TileWord(int bank, int index)
{
    return 1u | static_cast<uint32_t>(bank) << 9 | static_cast<uint32_t>(index % 8) << 13 | static_cast<uint32_t>(index / 8) << 19;
}

// A tile whose four corners are each terrain 0 or 1 (bits: 1 top-left, 2 top-right, 4 bottom-left,
// 8 bottom-right), the boundary wandering with seamless noise; paint(x, y, v) colours a pixel from
// the blended corner value v, 0.5 being the boundary.
void CornerTile(CANVAS& c, int index, int config, uint32_t seed, const std::function<uint32_t(int, int, float)>& paint)
{
    // The tile's cell in the sheet: index 17 is column 1, row 2, so with 32-pixel tiles it starts
    // at (32, 64).
    int ox = (index % 8) * TILE, oy = (index / 8) * TILE;
    float tl = config & 1, tr = (config >> 1) & 1, bl = (config >> 2) & 1, br = (config >> 3) & 1;
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float u = (x + 0.5f) / TILE, v = (y + 0.5f) / TILE;
            // Bilinear blend of the corners, sampled at pixel centres. Towards an edge the value
            // depends only on that edge's two corners, so neighbours that agree on them meet
            // without a step. With only the top-left corner set, it falls from about 0.97 there to
            // 0.25 in the middle.
            float b = (tl * (1 - u) + tr * u) * (1 - v) + (bl * (1 - u) + br * u) * v;
            // The noise repeats every TILE pixels, and all tiles of a set share one seed, so the
            // wandering boundary carries on from tile to tile. A seed per tile would break it at
            // the joins.
            float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y), 8, TILE, seed) - 0.5f;
            c.Set(ox + x, oy + y, paint(x, y, b + n * 0.45f));
        }
}

// Callers that want matching grass must pass the same seed; the forest sheet uses 5 throughout.
// The two speckle tests hash with different seeds, so they fall independently, and the yellow one
// replaces whatever the darker one left.
uint32_t GrassAt(int x, int y, uint32_t seed)
{
    float n = Fractal(static_cast<float>(x), static_cast<float>(y), TILE, seed);
    uint32_t g = Mix(Rgb(58, 128, 46), Rgb(96, 168, 64), n);
    if (Hash01(x, y, seed + 9) > 0.93f) g = Shade(g, 0.75f);
    if (Hash01(x, y, seed + 10) > 0.985f) g = Rgb(230, 220, 120);
    return g;
}

uint32_t WaterAt(int x, int y, uint32_t seed)
{
    // Doubling y squeezes the noise vertically, which draws the ripples out sideways. The doubled
    // range is still a whole number of periods, so the tile wraps.
    float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y) * 2.0f, 8, TILE, seed);
    uint32_t w = Mix(Rgb(24, 64, 140), Rgb(44, 104, 186), n);
    if (n > 0.78f) w = Rgb(120, 170, 230);
    return w;
}

uint32_t ForestAt(int x, int y, uint32_t seed)
{
    // Both coordinates are doubled, and the period with them, so the finer pattern still closes at
    // the tile edge.
    float n = Fractal(static_cast<float>(x) * 2.0f, static_cast<float>(y) * 2.0f, TILE * 2, seed);
    uint32_t f = Mix(Rgb(16, 66, 30), Rgb(54, 120, 44), n);
    // The highlight starts from zero at 0.7, so it fades in without an edge; at 0.8 it is a
    // quarter mixed in. The dark gaps below are a hard cut instead.
    if (n > 0.7f) f = Mix(f, Rgb(110, 170, 70), (n - 0.7f) * 2.5f);
    if (n < 0.28f) f = Rgb(10, 40, 20);
    return f;
}

}  // namespace

uint32_t StarAt(int x, int y, uint32_t seed)
{
    float neb = Fractal(static_cast<float>(x), static_cast<float>(y), TILE, seed);
    // Squaring keeps most of the sky near black: a noise value of 0.5 mixes in only a quarter of
    // the purple.
    uint32_t sky = Mix(Rgb(4, 4, 16), Rgb(24, 10, 44), neb * neb);
    float h = Hash01(x, y, seed + 3);
    // The brightest band has to be tested first, since a value above 0.995 would pass the lower
    // tests as well.
    if (h > 0.995f) return Rgb(255, 255, 255);
    if (h > 0.985f) return Mix(sky, Rgb(150, 170, 255), 0.7f);
    if (h > 0.975f) return Mix(sky, Rgb(255, 220, 180), 0.4f);
    return sky;
}

namespace {

// Plating of 16-pixel panels, two across a tile. Later steps paint over earlier ones: seams, then
// lit edges, then rivets, then the variant's detail. A pixel on both a seam and a lit edge gets
// both shades, 0.7 times 1.2.
uint32_t MetalAt(int x, int y, uint32_t seed, int variant)
{
    float n = PeriodicNoise(static_cast<float>(x), static_cast<float>(y), 16, TILE, seed);
    uint32_t m = Mix(Rgb(96, 104, 120), Rgb(128, 136, 150), n);
    int px = x % 16, py = y % 16;
    if (px == 0 || py == 0) m = Shade(m, 0.7f);
    if (px == 15 || py == 15) m = Shade(m, 1.2f);
    if ((px == 2 || px == 13) && (py == 2 || py == 13)) m = Rgb(180, 186, 200);
    switch (variant) {
    case 1:  // vent
        // Every third row is left as metal, so the slots are dark bars at most two rows high.
        if (x >= 6 && x < 26 && y >= 8 && y < 24 && (y % 3) != 0) m = Rgb(30, 34, 44);
        break;
    case 2:  // light
        if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 20) m = Rgb(255, 210, 60);
        break;
    case 3:  // hatch
        if (x >= 8 && x < 24 && y >= 8 && y < 24) m = (x == 8 || y == 8) ? Rgb(60, 60, 70) : Rgb(150, 70, 60);
        break;
    case 4:  // runway stripe
        // Paints rows 0 to 7 and 16 to 23, so tiles stacked in a column continue as an evenly
        // dashed line.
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
    // Thin values are fully transparent. Above them alpha climbs until 0.65 and tops out at 215,
    // so even the thickest cloud lets some ground through; at 0.5 it is about 107.
    if (v <= 0.35f) return 0;
    float a = std::clamp((v - 0.35f) / 0.3f, 0.0f, 1.0f);
    // Greyer towards the bottom of the tile and where the cloud is thin, which gives it a shaded
    // underside.
    uint32_t col = Mix(Rgb(255, 255, 255), Rgb(190, 200, 225), std::clamp(static_cast<float>(y) / TILE * 0.6f + (0.65f - v) * 0.8f, 0.0f, 1.0f));
    return WithAlpha(col, Clamp255(a * 215.0f));
}

}  // namespace

// Forest stage: a river winding through grass and woods, wrapping every 64 rows.
TILEMAP ForestMap(IMAGES& img)
{
    // Room for 64 tiles, eight to a row: 0 to 15 join water and grass, 16 to 31 grass and forest,
    // and the single tiles follow. The map code below picks them by these numbers.
    CANVAS t(256, 256);
    for (int k = 0; k < 16; k++) {
        CornerTile(t, k, k, 101, [](int x, int y, float v) {
            // Values between 0.47 and 0.56 become a strip of sand, so water never touches grass
            // directly in these tiles.
            if (v > 0.56f) return GrassAt(x, y, 5);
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
                // Halving the coordinates makes each flower a block of 2 by 2 pixels.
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
                // A border of three grass pixels remains on all sides, so a field can sit beside
                // any grass tile. The k * 2 swaps the two stripe colours between the two fields.
                if (k < 2 && x > 2 && x < 29 && y > 2 && y < 29) g = ((y + k * 2) % 4 < 2) ? Rgb(150, 120, 60) : Rgb(120, 150, 60);
                if (k == 2 && (x - 16) * (x - 16) + (y - 16) * (y - 16) < 100)
                    g = Mix(Rgb(70, 60, 50), Rgb(120, 100, 80), ((x - 16) * (x - 16) + (y - 16) * (y - 16)) / 100.0f);
                if (k == 3 && ((x > 4 && x < 12) || (y > 18 && y < 24)) && x < 26 && y > 6) g = Rgb(160, 150, 140);
                t.Set(ox + x, oy + y, g);
            }
        ox = ((40 + k) % 8) * TILE;
        oy = ((40 + k) / 8) * TILE;
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, WaterAt(x, y, 6));
        if (k == 1)
            for (int y = 10; y < 14; y++) t.Fill(ox + 8, oy + y, 16, 1, Rgb(200, 220, 250));
    }
    img.Put("img\\tiles_forest.png", t);

    // Corner terrain: 0 water, 1 grass, 2 forest; corner rows wrap so the map joins end to start.
    const int W = 12, H = 64;
    // Depends on nothing but the corner's position, so the four cells around a corner get the same
    // answer. The double modulo folds row 64 back to 0, and would do the same for negative rows.
    auto corner = [&](int cx, int cy) {
        cy = ((cy % H) + H) % H;
        float a = 6.2831853f * cy / H;
        // One turn of a spans the map, and the sines use whole multiples of it, so the river meets
        // itself at the wrap; a fractional multiple would leave a break. At row 0 the centre is
        // about 7.18 and the half-width 1.3, which makes corners 6, 7 and 8 water.
        float river = 6.0f + 3.2f * std::sin(a) + 1.4f * std::sin(3.0f * a + 1.0f);
        float width = 1.3f + 0.5f * std::sin(2.0f * a);
        float d = std::fabs(cx - river);
        if (d < width) return 0;
        // The period 512 is H times the 8 used as scale. Change one and the others must follow, or
        // the woods no longer join at the wrap.
        float wood = PeriodicNoise(static_cast<float>(cx) * 8.0f, static_cast<float>(cy) * 8.0f, 32, 512, 77);
        return (d > width + 1.5f && wood > 0.52f) ? 2 : 1;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // The order is top-left, top-right, bottom-left, bottom-right, matching the bits
            // CornerTile expects.
            int c[4] = {corner(x, y), corner(x + 1, y), corner(x, y + 1), corner(x + 1, y + 1)};
            bool water = false, forest = false;
            for (int v : c) water |= v == 0, forest |= v == 2;
            // No tile holds both water and forest, so a cell with both has its forest corners
            // lowered to grass. Only this cell's copy changes.
            if (water && forest)
                for (int& v : c)
                    if (v == 2) v = 1;
            int config = 0;
            int index;
            if (water) {
                for (int k = 0; k < 4; k++) config |= (c[k] == 1) << k;
                // Bits mark grass here, so 0 is open water and takes one of the four tiles from
                // 40. The value can't reach 15, because at least one corner is water.
                index = config == 0 ? 40 + static_cast<int>(Hash3(x, y, 41) % 4) : config;
            } else {
                for (int k = 0; k < 4; k++) config |= (c[k] == 2) << k;
                uint32_t h = Hash3(x, y, 42) % 16;
                // With any forest corner the second set applies, at 17 to 31. Pure grass draws h
                // from 0 to 15: ten values in sixteen give plain tile 15, the next three a flower
                // or stone tile, the last three a field or ruin; h 11 gives 35 and h 14 gives 38.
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
    // Starts at 1 because a cell with no cloud corner is written as 0 below and needs no picture.
    for (int k = 1; k < 16; k++) CornerTile(t, k, k, 303, [](int, int y, float v) { return CloudAt(y, v); });
    img.Put("img\\tiles_cloud.png", t);
    const int W = 12, H = 40;
    auto corner = [&](int cx, int cy) {
        cy = ((cy % H) + H) % H;
        // The period 320 is H times 8, so the clouds close at the wrap; a new height needs a new
        // period. Raising the threshold thins the cloud cover.
        return PeriodicNoise(static_cast<float>(cx) * 8.0f, static_cast<float>(cy) * 8.0f, 24, 320, 99) > 0.62f ? 1 : 0;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // The corner function returns exactly 0 or 1, which lets the shifted results be joined
            // straight into a configuration.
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
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, StarAt(x, y, 500 + k));
        // The glows go on after the tile's stars are drawn, or the pixel loop would overwrite
        // them. Their centres and radii keep them inside the 32-pixel cell.
        if (k == 5) t.Glow(ox + 16, oy + 16, 6, Rgb(200, 220, 255, 200));
        if (k == 11) t.Glow(ox + 10, oy + 20, 4, Rgb(255, 200, 160, 180));
    }
    img.Put("img\\tiles_space.png", t);
}

// Tiles are picked by hashing the cell's position, so a given size yields the same sky on every
// run. The indices 0 to 15 fit the sheet made by SpaceTiles.
TILEMAP StarMap(int w, int h)
{
    TILEMAP m(w, h);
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
            // Between metal and sky lies a thin dark rim, from 0.5 to 0.58, which outlines the
            // hull.
            if (v > 0.58f) return MetalAt(x, y, 21, 0);
            if (v > 0.5f) return Rgb(60, 64, 80);
            return StarAt(x, y, 505);
        });
    for (int k = 0; k < 8; k++) {  // 16-23 metal details
        int ox = ((16 + k) % 8) * TILE, oy = ((16 + k) / 8) * TILE;
        // Six variants over eight tiles: 16 to 21 show variants 0 to 5, then 22 and 23 repeat 0
        // and 1 with other seeds.
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) t.Set(ox + x, oy + y, MetalAt(x, y, 21 + k, k % 6));
    }
    img.Put("img\\tiles_base.png", t);

    const int W = 12, H = 80;
    auto corner = [&](int cx, int cy) {
        cy = ((cy % H) + H) % H;
        // The 80 rows form five sections of 16. Even sections carry wings on rows 4 to 11, odd
        // ones a pod at each side on rows 6 to 9; the spine runs through them all.
        int section = cy / 16, row = cy % 16;
        // The half-width swings between 0.5 and 3.5 around column 6; at row 0 it is 2, so corners
        // 4 to 8 are metal.
        float half = 2.0f + 1.5f * std::sin(cy * 0.4f);  // the spine
        if (std::fabs(cx - 6.0f) <= half) return 1;
        bool wing = row >= 4 && row <= 11 && section % 2 == 0;  // wings on alternate sections
        if (wing && cx >= 1 && cx <= 11) return 1;
        bool pod = row >= 6 && row <= 9 && section % 2 == 1 && (cx <= 2 || cx >= 10);
        return pod ? 1 : 0;
    };
    TILEMAP m(W, H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int config = corner(x, y) | corner(x + 1, y) << 1 | corner(x, y + 1) << 2 | corner(x + 1, y + 1) << 3;
            // One hash decides the variety. Open space takes any of the sixteen star tiles from
            // bank 1. Full metal takes the runway tile 20 in columns 5 and 6; elsewhere about one
            // cell in seven gets a detail tile from 16 to 23 and the rest get plain 15. Edge cells
            // use their configuration unchanged, since any other tile would break the outline.
            uint32_t h = Hash3(x, y, 88);
            if (config == 0)
                m.At(x, y) = TileWord(1, static_cast<int>(h % 16));
            else if (config == 15)
                m.At(x, y) = TileWord(0, x == 6 || x == 5 ? 20 : (h % 7 == 0 ? 16 + static_cast<int>(h % 8) : 15));
            else
                m.At(x, y) = TileWord(0, config);
        }
    return m;
}

}  // namespace zd_sample
