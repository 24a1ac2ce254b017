// A drawing device for tests and fuzz targets: records every call and makes textures of chosen
// sizes, no pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/zd_gfx.h"

// Stands in for a real device by logging what it is asked to do. Calls keeps one entry per logged
// call, and Draws keeps the vertices of the draw entries in the same order, so the first "Draw"
// entry belongs to Draws[0]. TestCooperativeLevel and ReadBackBuffer leave no entry.
class RECORDING_DEVICE : public ZD_GFXDEVICE {
public:
    struct CALL {
        std::string What;
        // Arguments a call does not have stay 0, which lets the defaulted comparison match two
        // calls field by field.
        uint32_t A = 0, B = 0, C = 0;
        bool operator==(const CALL&) const = default;
    };
    std::vector<CALL> Calls;
    // Size of the next textures made from image bytes; a size of 0 makes creation fail, for the
    // reason NextRefusal says.
    uint32_t NextWidth = 64, NextHeight = 64;
    ZD_GFXREFUSAL NextRefusal = ZD_GFXREFUSAL::IMAGE;
    // Goes up in the texture constructor and down in its destructor, so a value above 0 at the end
    // of a test means textures are still held.
    int TexturesAlive = 0;
    // Starts at 1 because an id of 0 in a logged call means that no texture was given.
    uint64_t NextId = 1;

    class TEXTURE : public ZD_GFXTEXTURE {
    public:
        RECORDING_DEVICE* pOwner;
        std::vector<uint8_t> Bytes;
        uint32_t ColorKey = 0;
        // The destructor writes to the owner, so the device must outlive its textures.
        explicit TEXTURE(RECORDING_DEVICE* owner) : pOwner(owner) { owner->TexturesAlive++; }
        ~TEXTURE() override { pOwner->TexturesAlive--; }
    };

    ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t colorKey, ZD_GFXREFUSAL* refusal) override
    {
        // Logged before the size check, so a refused creation shows up in Calls too.
        Calls.push_back({"CreateTexture", static_cast<uint32_t>(size), colorKey});
        if (refusal) *refusal = !NextWidth || !NextHeight ? NextRefusal : ZD_GFXREFUSAL::NONE;
        if (!NextWidth || !NextHeight) return nullptr;
        TEXTURE* t = new TEXTURE(this);
        t->Width = NextWidth;
        t->Height = NextHeight;
        t->Id = NextId++;
        t->Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        t->ColorKey = colorKey;
        return t;
    }
    ZD_GFXTEXTURE* CreateRenderTarget(uint32_t width, uint32_t height) override
    {
        Calls.push_back({"CreateRenderTarget", width, height});
        TEXTURE* t = new TEXTURE(this);
        t->Width = width;
        t->Height = height;
        t->Id = NextId++;
        return t;
    }
    ZD_GFXSTATE TestCooperativeLevel() override { return GFX_OK; }
    bool Reset(const ZD_GFXPRESENT& p) override
    {
        Calls.push_back({"Reset", p.BackBufferWidth, p.BackBufferHeight, p.Windowed});
        return true;
    }
    void SetRenderState(ZD_GFXRENDERSTATE s, uint32_t v) override { Calls.push_back({"RS", s, v}); }
    void SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE s, uint32_t v) override { Calls.push_back({"TSS", stage, s, v}); }
    void SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE s, uint32_t v) override { Calls.push_back({"SAMP", sampler, s, v}); }
    void SetVertexShaderNone() override { Calls.push_back({"VS"}); }
    void SetFVF(uint32_t fvf) override { Calls.push_back({"FVF", fvf}); }
    void SetTexture(uint32_t stage, ZD_GFXTEXTURE* t) override { Calls.push_back({"Texture", stage, t ? static_cast<uint32_t>(t->Id) : 0}); }
    void SetRenderTarget(ZD_GFXTEXTURE* t) override { Calls.push_back({"Target", t ? static_cast<uint32_t>(t->Id) : 0}); }
    void Clear(uint32_t flags, uint32_t argb, float) override { Calls.push_back({"Clear", flags, argb}); }
    void BeginScene() override { Calls.push_back({"Begin"}); }
    void EndScene() override { Calls.push_back({"End"}); }
    // The vertices of every draw, in order.
    std::vector<std::vector<ZD_GFXVERTEX>> Draws;

    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t count, const void* vertices, uint32_t stride) override
    {
        Calls.push_back({"Draw", type, count, stride});
        // Two triangles take 4 vertices as a strip and 6 as a list; other types count two vertices
        // for each primitive.
        uint32_t n = type == GFX_TRIANGLESTRIP ? count + 2 : type == GFX_TRIANGLELIST ? count * 3 : count * 2;
        const ZD_GFXVERTEX* v = static_cast<const ZD_GFXVERTEX*>(vertices);
        // The vertices are copied because the caller's array need not outlive the call. The copy
        // steps by the size of ZD_GFXVERTEX, whatever stride says.
        Draws.emplace_back(v, v + n);
        return 0;
    }
    bool Present() override
    {
        Calls.push_back({"Present"});
        return true;
    }
    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) override
    {
        // There are no pixels to read, so the outputs are emptied and the call reports failure.
        argb.clear();
        w = h = 0;
        return false;
    }
};
