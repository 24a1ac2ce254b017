// Hit geometry of a live object: an area of axis-aligned rectangles with their bounding box, and
// the sixteen 8 by 8 masks of the background's hit tiles.
#pragma once
#include <cstdint>

#include "zd_list.h"
#include "zd_sprite.h"

class ZR_HITAREA {
public:
    ZD_RECTF Box;
    // Room an area keeps whatever it is built with: a few pieces, never worth handing back.
    enum { ROOM_KEPT = 16 };
    // No storage until a build; then room for the pattern's rectangles, reused frame to frame.
    ZD_ALIST<ZD_RECTF> Rects{0};

    ZR_HITAREA() = default;
    // The storage goes back to be reused by the next area built with as many rectangles.
    ~ZR_HITAREA();
    ZR_HITAREA(const ZR_HITAREA&) = delete;
    ZR_HITAREA& operator=(const ZR_HITAREA&) = delete;

    // The rectangles of a sprite pattern placed at (x, y): their centres turned by the angle
    // (65536 to the turn) and scaled by the zoom (16.16) about that anchor, their sizes scaled.
    void BuildFromRects(const ZD_ALIST<ZD_RECTF>& list, float x, float y, int32_t zoom, int32_t angle);
    // No rectangles, and the storage given back: an area left unbuilt holds no room for later.
    void Release();
    // One square of half size `half` centred on (x, y); zoom and angle do not change it.
    void BuildSquare(float half, float x, float y, int32_t zoom, int32_t angle);
    // Strict overlap: rectangles that only share an edge do not touch. Most pairs of a frame's
    // contacts part at their boxes, here.
    bool Overlaps(const ZR_HITAREA& other) const { return Crosses(Box, other.Box) && RectsOverlap(other); }
    // The same answer, each pair of rectangles tested taken from `left`: rectangles times
    // rectangles is the data's to make large. With `left` spent, no pair is tested and the areas
    // do not touch.
    bool Overlaps(const ZR_HITAREA& other, int64_t& left) const { return Crosses(Box, other.Box) && RectsOverlap(other, left); }
    // Both tests of one axis; the left-hand one is written as the subtraction the games were played with.
    static bool Crosses(const ZD_RECTF& a, const ZD_RECTF& b)
    {
        return b.X - a.W < a.X && b.X + b.W > a.X && b.Y - a.H < a.Y && b.Y + b.H > a.Y;
    }
    // Outlines of every rectangle in colour `rect`, then of the box in colour `box`, moved by (ox, oy).
    void DrawDebug(float ox, float oy, uint32_t rect, uint32_t box) const;

private:
    // Whether a rectangle of each touches, once the boxes do.
    bool RectsOverlap(const ZR_HITAREA& other) const;
    bool RectsOverlap(const ZR_HITAREA& other, int64_t& left) const;
    // Room for count rectangles in Rects, which a build then fills from the start.
    void MakeRoom(int32_t count);
    // An area of one rectangle, what most bullets have, keeps it here: no storage of its own to
    // make or free, and on the lines the contacts read anyway.
    ZD_RECTF One{};
};

enum { ZR_TILESHAPES = 16, ZR_TILESHAPE_ROWS = 8 };
// Rows from top to bottom; bit 7 of a row is the leftmost column, a set bit is solid.
extern const uint32_t ZR_TILESHAPE_MASKS[ZR_TILESHAPES * ZR_TILESHAPE_ROWS];

// Whether the eighth (x8, y8) of a tile of the given hit shape is solid. Only the low four bits of
// the shape and the low three bits of each position count.
bool TileShapeHit(int32_t shape, int32_t x8, int32_t y8);
