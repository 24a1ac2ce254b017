// Sprite, marker, tile-map and text drawing: records turned into pre-transformed triangles handed
// to the platform object through its cached setters.
#pragma once
#include <cstdint>
#include <string_view>

#include "zd_debug.h"

class ZD_SPRITE;
class ZD_SPRITE_PTN;
class ZD_SCROLL;
class ZD_FONT;
class ZR_OBJECT;

struct ZR_VERTEX {
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
static_assert(sizeof(ZR_VERTEX) == 32);
enum : uint32_t { ZR_FVF = 0x1C4, ZR_STRIDE = sizeof(ZR_VERTEX) };

struct ZR_SPRITE_DRAW {
    ZD_SPRITE* pSprite = nullptr;
    ZD_SPRITE_PTN* pPattern = nullptr;  // set to the pattern used
    int32_t X = 0;
    int32_t Y = 0;
    float Priority = 0.0f;
    int32_t Angle = 0;  // low 16 bits, signed
    int32_t Zoom = 65536;
    int32_t Blend = 0;
    int32_t Filter = 0;
    int32_t Address = 0;
    int32_t PatternIndex = 0;  // -1 stands for pattern 0, below -1 for none
    uint32_t Diffuse = 0xFFFFFFFFu;
    uint32_t Specular = 0;
};

struct ZR_TEXT_DRAW {
    ZD_FONT* pFont = nullptr;
    float X = 0.0f;
    float Y = 0.0f;
    float SpacingX = 0.0f;
    float SpacingY = 0.0f;
    float Priority = 0.0f;
    int32_t Angle = 0;
    int32_t Zoom = 65536;
    int32_t Blend = 0;
    int32_t Filter = 0;
    int32_t Address = 0;
    bool Centre = false;
    uint32_t Diffuse = 0xFFFFFFFFu;
    uint32_t Specular = 0;
};

struct ZR_SCROLL_DRAW {
    ZD_SCROLL* pMap = nullptr;
    float ScrollX = 0.0f;
    float ScrollY = 0.0f;
    float Priority = 0.0f;
    int32_t Blend = 0;
    int32_t Filter = 0;
    int32_t Address = 0;
    bool Wrap = false;
    uint32_t Diffuse = 0xFFFFFFFFu;
    uint32_t Specular = 0;
};

// One mesh effect's grid: (DivX + 1) by (DivY + 1) vertices, row by row.
struct ZR_MESHGRID {
    int32_t DivX = 0;
    int32_t DivY = 0;
    const ZR_VERTEX* pVertices = nullptr;
};

// False, with nothing written, when the record's pattern index names no pattern.
bool BuildSpriteQuad(ZR_SPRITE_DRAW& record, ZR_VERTEX quad[4]);
void DrawSprite(ZR_SPRITE_DRAW& record);
// The pattern's texture over the summed grids of an object's mesh effects (the first gives the size).
void DrawSpriteMeshGrids(ZR_SPRITE_DRAW& record, const ZR_MESHGRID* grids, int32_t count);
// The same over the grids of the object's mesh effects, in list order.
void DrawSpriteMesh(ZR_SPRITE_DRAW& record, const ZR_OBJECT& object);
void DrawMarker(const ZR_SPRITE_DRAW& record, int32_t colorIndex);
void DrawScroll(const ZR_SCROLL_DRAW& record);
void MeasureText(const ZR_TEXT_DRAW& record, std::string_view text, float* width, float* height);
// printf-style with a format of the program's own; texts from data go through DrawTextString.
void DrawText(const ZR_TEXT_DRAW& record, const char* format, ...) ZD_PRINTF_FORMAT(2, 3);
void DrawTextString(const ZR_TEXT_DRAW& record, std::string_view text);
