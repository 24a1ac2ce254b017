#include "zr_draw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zd_font.h"
#include "zd_math.h"
#include "zd_scroll.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_effect.h"
#include "zr_object.h"

namespace {

constexpr float DEPTH_SCALE = 1.0f / 65535.0f;
constexpr int32_t BATCH_CAPACITY = 1024;
constexpr int32_t BATCH_FLUSH = 1018;  // quads add six at a time, so batches go out at 1020

struct ROTATION {
    float C, S;
};

ROTATION Rotation(int32_t angle, int32_t zoom)
{
    const float factor = static_cast<float>(zoom) / 65536.0f;
    const COSSIN cs = AngleCosSin(angle);
    return {factor * cs.C, factor * cs.S};
}

void Corner(ZR_VERTEX& v, float x, float y, const ROTATION& r, float dx, float dy)
{
    v.X = x + r.C * dx - r.S * dy - 0.5f;
    v.Y = y + r.S * dx + r.C * dy - 0.5f;
}

void Depth(ZR_VERTEX& v, float priority, uint32_t diffuse, uint32_t specular)
{
    v.Z = 1.0f - priority * DEPTH_SCALE;
    v.Rhw = priority * DEPTH_SCALE;
    v.Diffuse = diffuse;
    v.Specular = specular;
}

void SetModes(int32_t filter, int32_t blend, int32_t address)
{
    System.SetFilter(filter);
    System.SetBlendMode(blend);
    System.SetAddressMode(address);
}

ZD_GFXTEXTURE* DeviceTexture(const ZD_TEXTURE* t)
{
    return t ? t->pHandle : nullptr;
}

// Resolves the record's pattern index: -1 stands for pattern 0; null when it names none.
ZD_SPRITE_PTN* RecordPattern(const ZR_SPRITE_DRAW& record)
{
    if (!record.pSprite) return nullptr;
    int32_t index = record.PatternIndex == -1 ? 0 : record.PatternIndex;
    if (index < 0) return nullptr;
    return record.pSprite->GetPattern(index);
}

// Pending triangle-list vertices, flushed when full or when the texture changes.
class BATCH {
public:
    BATCH()
    {
        // Every text and scroll layer of a frame makes a batch: the buffers go back to a spare
        // stack, so after the first frame none is allocated.
        if (Spare.empty()) {
            Vertices.resize(BATCH_CAPACITY);
        } else {
            Vertices = std::move(Spare.back());
            Spare.pop_back();
        }
    }
    BATCH(const BATCH&) = delete;
    BATCH& operator=(const BATCH&) = delete;
    ~BATCH() { Spare.push_back(std::move(Vertices)); }

    void UseTexture(ZD_GFXTEXTURE* texture)
    {
        if (HaveTexture && texture == Texture) return;
        Flush();
        System.SetTexture(texture);
        Texture = texture;
        HaveTexture = true;
    }
    // A quad whose units the caller knows (System.UprightQuadUnits); any quad added without them
    // leaves the batch's draw to the generic count.
    ZR_VERTEX* AddQuad(uint64_t units)
    {
        Units += units;
        return Add();
    }
    ZR_VERTEX* AddQuad()
    {
        Counted = false;
        return Add();
    }
    // Once the pass leaves out every draw, a quad only adds to the batch it would have gone out in,
    // which is counted as a draw left out where it would have been drawn.
    void SkipQuad(ZD_GFXTEXTURE* texture)
    {
        if (!HaveTexture || texture != Texture) {
            Flush();
            Texture = texture;
            HaveTexture = true;
        }
        Count += 6;
    }
    void AfterQuad()
    {
        if (Count >= BATCH_FLUSH) Flush();
    }
    void Flush()
    {
        if (!Count) return;
        if (System.DrawsLeftOut())
            System.LeaveOut(1);
        else if (Counted)
            System.DrawPrimitiveUP(GFX_TRIANGLELIST, static_cast<uint32_t>(Count / 3), Vertices.data(), ZR_STRIDE,
                                   DRAW_CALL_COST + Units);
        else
            System.DrawPrimitiveUP(GFX_TRIANGLELIST, static_cast<uint32_t>(Count / 3), Vertices.data(), ZR_STRIDE);
        Count = 0;
        Units = 0;
        Counted = true;
    }

private:
    static thread_local std::vector<std::vector<ZR_VERTEX>> Spare;
    std::vector<ZR_VERTEX> Vertices;
    int32_t Count = 0;
    uint64_t Units = 0;
    bool Counted = true;
    ZR_VERTEX* Add()
    {
        ZR_VERTEX* q = &Vertices[static_cast<size_t>(Count)];
        Count += 6;
        return q;
    }
    ZD_GFXTEXTURE* Texture = nullptr;
    bool HaveTexture = false;
};

thread_local std::vector<std::vector<ZR_VERTEX>> BATCH::Spare;

// Six vertices of two triangles from the four corners: top-left, bottom-left, top-right, then
// bottom-left, top-right, bottom-right.
void EmitQuad(ZR_VERTEX* out, const ZR_VERTEX& tl, const ZR_VERTEX& bl, const ZR_VERTEX& tr, const ZR_VERTEX& br)
{
    out[0] = tl;
    out[1] = bl;
    out[2] = tr;
    out[3] = bl;
    out[4] = tr;
    out[5] = br;
}

}  // namespace

namespace {

void BuildQuad(const ZR_SPRITE_DRAW& record, const ZD_SPRITE_PTN* p, ZR_VERTEX quad[4])
{
    ROTATION r = Rotation(record.Angle, record.Zoom);
    float x = static_cast<float>(record.X), y = static_cast<float>(record.Y);
    Corner(quad[0], x, y, r, -p->CX, -p->CY);
    Corner(quad[1], x, y, r, -p->CX, p->RH - p->CY);
    Corner(quad[2], x, y, r, p->RW - p->CX, -p->CY);
    Corner(quad[3], x, y, r, p->RW - p->CX, p->RH - p->CY);
    quad[0].U = p->TexU, quad[0].V = p->TexV;
    quad[1].U = p->TexU, quad[1].V = p->TexV + p->TexH;
    quad[2].U = p->TexU + p->TexW, quad[2].V = p->TexV;
    quad[3].U = p->TexU + p->TexW, quad[3].V = p->TexV + p->TexH;
    for (int i = 0; i < 4; i++) Depth(quad[i], record.Priority, record.Diffuse, record.Specular);
}

// Most sprites are neither turned nor mirrored: inside a pass such a one is written straight into
// the run of upright quads, as the plain quad's corners, without the copy and the shape test.
// Unturned with a zoom above 0, a pattern of no negative size has its corners upright by how they
// are made, wherever its edges and its texture and depth values are finite (a zero times a finite
// offset is a zero): those are checked, every other sprite takes the plain way. False: not drawn.
bool DrawUprightSprite(const ZR_SPRITE_DRAW& record, const ZD_SPRITE_PTN* p)
{
    const ROTATION r = Rotation(record.Angle, record.Zoom);
    if (r.S != 0.0f || !(r.C > 0.0f) || !(p->RW >= 0.0f) || !(p->RH >= 0.0f)) return false;
    const float x = static_cast<float>(record.X), y = static_cast<float>(record.Y);
    ZR_VERTEX tl, bl, tr;
    Corner(tl, x, y, r, -p->CX, -p->CY);
    Corner(bl, x, y, r, -p->CX, p->RH - p->CY);
    Corner(tr, x, y, r, p->RW - p->CX, -p->CY);
    const float x0 = tl.X, x1 = tr.X, y0 = tl.Y, y1 = bl.Y;
    const float u0 = p->TexU, u1 = p->TexU + p->TexW, v0 = p->TexV, v1 = p->TexV + p->TexH;
    ZR_VERTEX v;
    Depth(v, record.Priority, record.Diffuse, record.Specular);
    // Every corner's value must equal its neighbours' as DrawQuad compares them: none not a number.
    // A start not a number makes its end one, and a depth is one where its rhw is.
    if (!std::isfinite(x1 - x0) || !std::isfinite(y1 - y0) || std::isnan(u1) || std::isnan(v1) || std::isnan(v.Rhw))
        return false;
    ZD_GFXVERTEX* q = System.UprightQuadSlot(DRAW_CALL_COST + System.UprightQuadUnits(x0, x1, y0, y1));
    if (!q) return true;
    q[0] = {x0, y0, v.Z, v.Rhw, v.Diffuse, v.Specular, u0, v0};
    q[1] = {x0, y1, v.Z, v.Rhw, v.Diffuse, v.Specular, u0, v1};
    q[2] = {x1, y0, v.Z, v.Rhw, v.Diffuse, v.Specular, u1, v0};
    q[3] = {x1, y1, v.Z, v.Rhw, v.Diffuse, v.Specular, u1, v1};
    if constexpr (CHECKED_BUILD) {
        ZR_VERTEX plain[4];
        BuildQuad(record, p, plain);
        static_assert(sizeof plain == 4 * sizeof(ZD_GFXVERTEX));
        if (std::memcmp(plain, q, sizeof plain) != 0 || !ZD_SYSTEM::IsUprightQuad(q))
            CacheDrifted("a sprite's draw", "the upright sprite's corners are not the plain quad's, or not upright");
    }
    return true;
}

}  // namespace

bool BuildSpriteQuad(ZR_SPRITE_DRAW& record, ZR_VERTEX quad[4])
{
    ZD_SPRITE_PTN* p = RecordPattern(record);
    if (!p) return false;
    record.pPattern = p;
    BuildQuad(record, p, quad);
    return true;
}

void DrawSprite(ZR_SPRITE_DRAW& record)
{
    ZD_SPRITE_PTN* p = RecordPattern(record);
    if (!p) return;
    record.pPattern = p;
    SetModes(record.Filter, record.Blend, record.Address);
    System.SetTexture(DeviceTexture(record.pSprite->GetBank(p)));
    System.SetFVF(ZR_FVF);
    // Index -1 sets pattern 0's states and draws nothing.
    if (record.PatternIndex < 0) return;
    if (System.DrawPass.Open && DrawUprightSprite(record, p)) return;
    ZR_VERTEX quad[4];
    BuildQuad(record, p, quad);
    System.DrawQuad(quad);
}

void DrawSpriteMeshGrids(ZR_SPRITE_DRAW& record, const ZR_MESHGRID* grids, int32_t count)
{
    ZD_SPRITE_PTN* p = RecordPattern(record);
    if (!p) return;
    record.pPattern = p;
    SetModes(record.Filter, record.Blend, record.Address);
    System.SetTexture(DeviceTexture(record.pSprite->GetBank(p)));
    System.SetFVF(ZR_FVF);
    if (count <= 0 || !grids[0].pVertices || grids[0].DivX < 1 || grids[0].DivY < 1) return;
    const int32_t divX = grids[0].DivX, divY = grids[0].DivY, stride = divX + 1;
    std::vector<ZR_VERTEX> strip(static_cast<size_t>(2 * stride));
    if (System.DrawsLeftOut()) {
        System.LeaveOut(static_cast<uint64_t>(divY));
        return;
    }
    for (int32_t i = 0; i < divY; i++) {
        for (int32_t j = 0; j <= divX; j++) {
            ZR_VERTEX& top = strip[static_cast<size_t>(2 * j)];
            ZR_VERTEX& bottom = strip[static_cast<size_t>(2 * j + 1)];
            top = grids[0].pVertices[i * stride + j];
            bottom = grids[0].pVertices[(i + 1) * stride + j];
            for (int32_t e = 1; e < count; e++) {
                // Every effect of an object shares the first one's grid size.
                if (!grids[e].pVertices || grids[e].DivX != divX || grids[e].DivY != divY) continue;
                const ZR_VERTEX& t = grids[e].pVertices[i * stride + j];
                const ZR_VERTEX& b = grids[e].pVertices[(i + 1) * stride + j];
                top.X += t.X, top.Y += t.Y, top.U += t.U, top.V += t.V;
                bottom.X += b.X, bottom.Y += b.Y, bottom.U += b.U, bottom.V += b.V;
            }
        }
        System.DrawPrimitiveUP(GFX_TRIANGLESTRIP, static_cast<uint32_t>(2 * divX), strip.data(), ZR_STRIDE);
        if (System.DrawsLeftOut()) {
            System.LeaveOut(static_cast<uint64_t>(divY - 1 - i));
            return;
        }
    }
}

void DrawSpriteMesh(ZR_SPRITE_DRAW& record, const ZR_OBJECT& object)
{
    std::vector<ZR_MESHGRID> grids;
    grids.reserve(static_cast<size_t>(object.MeshEffects.Count));
    for (const ZR_OBJECT_EFF* e : object.MeshEffects)
        if (e) grids.push_back(ZR_MESHGRID{e->DivX, e->DivY, e->pGrid});
    DrawSpriteMeshGrids(record, grids.data(), static_cast<int32_t>(grids.size()));
}

void DrawMarker(const ZR_SPRITE_DRAW& record, int32_t colorIndex)
{
    static const uint32_t colors[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    uint32_t color = colorIndex >= 0 && colorIndex < 4 ? colors[colorIndex] : colors[3];
    ROTATION r = Rotation(record.Angle, record.Zoom);
    float x = static_cast<float>(record.X), y = static_cast<float>(record.Y);
    ZR_VERTEX quad[4];
    const float offsets[4][2] = {{-16, -16}, {-16, 16}, {16, -16}, {16, 16}};
    for (int i = 0; i < 4; i++) {
        Corner(quad[i], x, y, r, offsets[i][0], offsets[i][1]);
        Depth(quad[i], record.Priority, color, 0);
        quad[i].U = quad[i].V = 0.0f;
    }
    // The modes stay as the previous draw left them.
    System.SetTexture(nullptr);
    System.SetFVF(ZR_FVF);
    System.DrawQuad(quad);
}

void DrawScroll(const ZR_SCROLL_DRAW& record)
{
    const ZD_SCROLL* map = record.pMap;
    if (!map || !map->pTip) return;
    const int32_t tw = map->TipSize.X, th = map->TipSize.Y;
    const int32_t sizeX = map->Size.X, sizeY = map->Size.Y;
    if (tw < 1 || th < 1 || sizeX < 1 || sizeY < 1) return;
    const int32_t pw = System.PlayW, ph = System.PlayH;

    float sx = record.ScrollX, sy = record.ScrollY;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return;
    if (record.Wrap) {
        const float spanX = static_cast<float>(int64_t(sizeX) * tw), spanY = static_cast<float>(int64_t(sizeY) * th);
        // Far negative positions would take forever one span at a time.
        if (sx < -spanX * 4096.0f) sx = std::fmod(sx, spanX);
        if (sy < -spanY * 4096.0f) sy = std::fmod(sy, spanY);
        while (sx < 0.0f) sx += spanX;
        while (sy < 0.0f) sy += spanY;
    }

    BATCH batch;
    System.SetFVF(ZR_FVF);
    SetModes(record.Filter, record.Blend, record.Address);

    const int32_t c0 = TruncToInt(sx) / tw, r0 = TruncToInt(sy) / th;
    const int32_t columns = pw / tw + 2, rows = ph / th + 2;
    ZR_VERTEX tl, bl, tr, br;
    Depth(tl, record.Priority, record.Diffuse, record.Specular);
    bl = tr = br = tl;
    for (int64_t r = r0; r < int64_t(r0) + rows; r++) {
        // The pass leaves out every draw from here on: the rows are walked only to count the
        // batches they would have made.
        const bool skip = System.DrawsLeftOut();
        if (!record.Wrap && (r < 0 || r >= sizeY)) continue;
        for (int64_t c = c0; c < int64_t(c0) + columns; c++) {
            if (!record.Wrap && (c < 0 || c >= sizeX)) continue;
            int32_t mx = static_cast<int32_t>(((c % sizeX) + sizeX) % sizeX);
            int32_t my = static_cast<int32_t>(((r % sizeY) + sizeY) % sizeY);
            ZD_SCROLL_TIP tip = map->pTip[map->TipIndex(mx, my)];
            if (!tip.IsPresent()) continue;
            const ZD_TEXTURE* bank = map->GetBank(tip.GetBank());
            ZD_GFXTEXTURE* texture = DeviceTexture(bank);
            if (!texture) continue;
            if (skip) {
                batch.SkipQuad(texture);
                batch.AfterQuad();
                continue;
            }
            batch.UseTexture(texture);
            float left = static_cast<float>(c * tw) - sx - 0.5f;
            float top = static_cast<float>(r * th) - sy - 0.5f;
            float u = static_cast<float>(tip.GetColumn() * tw) * bank->InvSizeX;
            float v = static_cast<float>(tip.GetRow() * th) * bank->InvSizeY;
            float du = static_cast<float>(tw) * bank->InvSizeX, dv = static_cast<float>(th) * bank->InvSizeY;
            tl.X = left, tl.Y = top, tl.U = u, tl.V = v;
            bl.X = left, bl.Y = top + th, bl.U = u, bl.V = v + dv;
            tr.X = left + tw, tr.Y = top, tr.U = u + du, tr.V = v;
            br.X = left + tw, br.Y = top + th, br.U = u + du, br.V = v + dv;
            EmitQuad(batch.AddQuad(System.UprightQuadUnits(left, tr.X, top, bl.Y)), tl, bl, tr, br);
            batch.AfterQuad();
        }
    }
    batch.Flush();
}

void MeasureText(const ZR_TEXT_DRAW& record, std::string_view text, float* width, float* height)
{
    float w = 0.0f, h = 0.0f;
    const ZD_FONT* font = record.pFont;
    if (font && font->GetSprite()) {
        for (char c : text) {
            const ZD_SPRITE_PTN* g = font->GetGlyph(c);
            if (!g) continue;
            w += g->RW + record.SpacingX;
            if (g->RH + record.SpacingY > h) h = g->RH + record.SpacingY;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void DrawTextString(const ZR_TEXT_DRAW& record, std::string_view text)
{
    const ZD_FONT* font = record.pFont;
    if (!font) return;
    const ZD_SPRITE* sprite = font->GetSprite();
    if (!sprite) return;
    SetModes(record.Filter, record.Blend, record.Address);
    System.SetFVF(ZR_FVF);
    float w, h;
    MeasureText(record, text, &w, &h);
    ROTATION r = Rotation(record.Angle, record.Zoom);
    float penX = record.X, penY = record.Y + h / 2.0f;
    if (record.Centre) {
        penX = record.X - (r.C * w / 2.0f - r.S * h / 2.0f);
        penY = record.Y + h / 2.0f - (r.S * w / 2.0f + r.C * h / 2.0f);
    }
    BATCH batch;
    ZR_VERTEX tl, bl, tr, br;
    Depth(tl, record.Priority, record.Diffuse, record.Specular);
    bl = tr = br = tl;
    for (char c : text) {
        const ZD_SPRITE_PTN* g = font->GetGlyph(c);
        if (!g) continue;
        batch.UseTexture(DeviceTexture(sprite->GetBank(g)));
        Corner(tl, penX, penY, r, -g->CX, -g->CY);
        Corner(bl, penX, penY, r, -g->CX, g->RH - g->CY);
        Corner(tr, penX, penY, r, g->RW - g->CX, -g->CY);
        Corner(br, penX, penY, r, g->RW - g->CX, g->RH - g->CY);
        tl.U = g->TexU, tl.V = g->TexV;
        bl.U = g->TexU, bl.V = g->TexV + g->TexH;
        tr.U = g->TexU + g->TexW, tr.V = g->TexV;
        br.U = g->TexU + g->TexW, br.V = g->TexV + g->TexH;
        EmitQuad(batch.AddQuad(), tl, bl, tr, br);
        batch.AfterQuad();
        float advance = g->RW + record.SpacingX;
        penX += advance * r.C;
        penY += advance * r.S;
    }
    batch.Flush();
}

void DrawText(const ZR_TEXT_DRAW& record, const char* format, ...)
{
    char text[1024];  // longer output is cut at the buffer
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    DrawTextString(record, std::string_view(text, length));
}
