/*
 * Fills the vertex grids that bend or shift a sprite drawn as a mesh. The plain effect lays the
 * sprite's real quad over its grid, while the wave and scroll effects write only offsets on zeroed
 * vertices. The draw sums the grids' positions and texture values but takes depth and colours from
 * the first, so a plain one has to lead the list. Setup allocates the grid and resets the state,
 * Update advances it, and BuildMesh writes the vertices from what Update left.
 */
#include "zr_effect.h"

#include <cmath>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_sprite.h"
#include "zd_texture.h"

namespace {


// The record's pattern index names a pattern and the quad of it was built.
bool Corners(ZR_SPRITE_DRAW record, ZR_VERTEX q[4])
{
    // BuildSpriteQuad would take -1 as pattern 0, but DrawSprite draws nothing for it, so it is
    // refused here. The record is a copy, so the caller's pPattern stays untouched.
    if (record.PatternIndex < 0) return false;
    return BuildSpriteQuad(record, q);
}

void Zero(ZR_VERTEX& v)
{
    v = ZR_VERTEX{};
}

}  // namespace

ZR_OBJECT_EFF::~ZR_OBJECT_EFF()
{
    delete[] pGrid;
}

void ZR_OBJECT_EFF::Setup(ZD_OBJECT_EFF* def)
{
    pDef = def;
    Active = false;
    if (!def) return;
    Index = def->Index;
    DivX = def->DivX;
    DivY = def->DivY;
    // Freed before the size check, so a definition with divisions out of range leaves no grid, and
    // BuildMesh then does nothing.
    delete[] pGrid;
    pGrid = nullptr;
    GridW = GridH = 0;
    if (DivX < 1 || DivX > DIV_MAX || DivY < 1 || DivY > DIV_MAX) return;
    GridW = DivX + 1;
    GridH = DivY + 1;
    // Zeroed, so a grid drawn before it is first built shows nothing.
    pGrid = new ZR_VERTEX[static_cast<size_t>(GridW) * static_cast<size_t>(GridH)]();
    Active = true;
}

void ZR_OBJECT_EFF::Update(ZR_OBJECT*) {}

void ZR_OBJECT_EFF::BuildMesh(ZR_OBJECT*, const ZR_SPRITE_DRAW& record)
{
    ZR_VERTEX q[4];
    if (!pDef || !pGrid || !Corners(record, q)) return;
    const ZR_VERTEX &tl = q[0], &bl = q[1], &tr = q[2], &br = q[3];
    const float du = (tr.U - tl.U) / static_cast<float>(DivX);
    const float dv = (bl.V - tl.V) / static_cast<float>(DivY);
    for (int32_t i = 0; i <= DivY; i++) {
        const float s = static_cast<float>(i) / static_cast<float>(DivY);
        const float leftX = (1.0f - s) * tl.X + s * bl.X, leftY = (1.0f - s) * tl.Y + s * bl.Y;
        const float rightX = (1.0f - s) * tr.X + s * br.X, rightY = (1.0f - s) * tr.Y + s * br.Y;
        for (int32_t j = 0; j <= DivX; j++) {
            const float r = static_cast<float>(j) / static_cast<float>(DivX);
            ZR_VERTEX& v = pGrid[i * GridW + j];
            // Depth and colours are the same at all four corners, so one corner supplies them;
            // only place and texture position vary over the grid.
            v = tl;
            v.X = (1.0f - r) * leftX + r * rightX;
            v.Y = (1.0f - r) * leftY + r * rightY;
            v.U = static_cast<float>(j) * du + tl.U;
            v.V = static_cast<float>(i) * dv + tl.V;
        }
    }
}

void ZR_OBJECT_RASX::Setup(ZD_OBJECT_EFF* def)
{
    ZR_OBJECT_EFF::Setup(def);
    Phase = 0.0f;
    // The kind is made by the definition's INDEX, so the definition is of the raster class.
    if (!def || (def->Index != ZD_OBJECT_EFF::RASX && def->Index != ZD_OBJECT_EFF::RASY)) return;
    const ZD_OBJECT_RASX* d = static_cast<const ZD_OBJECT_RASX*>(def);
    Dir = d->Dir;
    Mode = d->Mode;
    for (int k = 0; k < 3; k++) {
        Param[k] = static_cast<float>(d->Param[k]);
        // Until the first Update the wavelength is 0, so BuildWave leaves the grid flat.
        Value[k] = 0.0f;
    }
}

void ZR_OBJECT_RASX::Update(ZR_OBJECT*)
{
    Value[0] = Param[0];
    Value[1] = Param[1];
    // Phase counts whole waves: a Param[2] of 100 adds about 0.0175 a frame, so a wave passes in
    // some 57 frames.
    Value[2] = static_cast<float>(TruncToInt(Param[2])) * DEGREE_TO_RADIAN * 0.01f;
    Phase += Value[2];
}

void ZR_OBJECT_RASX::BuildWave(const ZR_SPRITE_DRAW& record, bool alongY)
{
    ZR_SPRITE_DRAW upright = record;
    // Sizes come from the unturned, unscaled sprite, so wave height and length stay in its own
    // pixels whatever its angle and zoom.
    upright.Angle = 0;
    upright.Zoom = 65536;
    ZR_VERTEX q[4];
    if (!pDef || !pGrid || !Corners(upright, q)) return;
    const ZR_VERTEX &tl = q[0], &bl = q[1], &tr = q[2];
    const float w = tr.X - tl.X, h = bl.Y - tl.Y;
    const float k = alongY ? (bl.V - tl.V) / h : (tr.U - tl.U) / w;
    const float wavelength = Value[1];
    for (int32_t i = 0; i <= DivY; i++) {
        for (int32_t j = 0; j <= DivX; j++) {
            ZR_VERTEX& v = pGrid[i * GridW + j];
            Zero(v);
            // A wavelength of 0 makes no wave.
            if (wavelength == 0.0f) continue;
            // With Dir 0 the wave runs down the rows, otherwise across the columns. For h = 64,
            // DivY = 8 and a wavelength of 32, row 1 gives m = 0.25, the crest at Phase 0.
            const float m = Dir == 0 ? static_cast<float>(i) * h / static_cast<float>(DivY) / wavelength
                                     : static_cast<float>(j) * w / static_cast<float>(DivX) / wavelength;
            const float t = Value[0] * sinf((m + Phase) * FULL_TURN);
            if (Mode == 0)
                (alongY ? v.Y : v.X) = t;
            else
                (alongY ? v.V : v.U) = t * k;
        }
    }
}

void ZR_OBJECT_RASX::BuildMesh(ZR_OBJECT*, const ZR_SPRITE_DRAW& record)
{
    BuildWave(record, false);
}

void ZR_OBJECT_RASY::BuildMesh(ZR_OBJECT*, const ZR_SPRITE_DRAW& record)
{
    BuildWave(record, true);
}

void ZR_OBJECT_UVSCR::Setup(ZD_OBJECT_EFF* def)
{
    ZR_OBJECT_EFF::Setup(def);
    UOffset = VOffset = 0.0f;
    if (!def || def->Index != ZD_OBJECT_EFF::UVSCR) return;
    const ZD_OBJECT_UVSCR* d = static_cast<const ZD_OBJECT_UVSCR*>(def);
    for (int k = 0; k < 4; k++) {
        Param[k] = static_cast<float>(d->Param[k]);
        Value[k] = 0.0f;
    }
}

void ZR_OBJECT_UVSCR::Update(ZR_OBJECT*)
{
    Value[0] = Param[0];
    Value[1] = Param[1];
    // Speeds are in hundredths of a texel: 50 moves the texture by half a texel a frame.
    Value[2] = Param[2] * 0.01f;
    Value[3] = Param[3] * 0.01f;
    UOffset += Value[2];
    VOffset += Value[3];
}

void ZR_OBJECT_UVSCR::BuildMesh(ZR_OBJECT*, const ZR_SPRITE_DRAW& record)
{
    if (!pDef || !pGrid || record.PatternIndex < 0 || !record.pSprite) return;
    const ZD_SPRITE_PTN* pattern = record.pSprite->GetPattern(record.PatternIndex);
    const ZD_TEXTURE* bank = pattern ? record.pSprite->GetBank(pattern) : nullptr;
    if (!bank) return;
    const float sx = bank->SizeX, sy = bank->SizeY;
    // A step of two texture sizes changes these by 2, a full period of repeated and mirrored
    // addressing alike, so bringing the offsets back does not make the picture jump.
    const float du = (Value[0] + UOffset) * bank->InvSizeX;
    const float dv = (Value[1] + VOffset) * bank->InvSizeY;
    // Brought back once a frame, so the offsets stay small for the object's whole life.
    if (UOffset < -2.0f * sx)
        UOffset += 2.0f * sx;
    else if (UOffset > 2.0f * sx)
        UOffset -= 2.0f * sx;
    if (VOffset < -2.0f * sy)
        VOffset += 2.0f * sy;
    else if (VOffset > 2.0f * sy)
        VOffset -= 2.0f * sy;
    for (int32_t n = 0; n < GridW * GridH; n++) {
        ZR_VERTEX& v = pGrid[n];
        Zero(v);
        v.U = du;
        v.V = dv;
    }
}
