// Our drawing device, standing in for the fixed-function device the system was built on.
// Numeric values of states and modes are the ones the drawing code and the settings use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The one vertex of all drawing: pre-transformed position, colours, one texture pair (32 bytes).
struct ZD_GFXVERTEX {
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    uint32_t Specular;
    float U, V;
};
static_assert(sizeof(ZD_GFXVERTEX) == 32);
enum : uint32_t { GFX_FVF_TLVERTEX = 0x1C4 };

enum ZD_GFXPRIMITIVE : uint32_t { GFX_LINELIST = 2, GFX_TRIANGLELIST = 4, GFX_TRIANGLESTRIP = 5 };

enum ZD_GFXRENDERSTATE : uint32_t {
    GFX_RS_ZENABLE,
    GFX_RS_ZWRITEENABLE,
    GFX_RS_ZFUNC,
    GFX_RS_CULLMODE,
    GFX_RS_DITHERENABLE,
    GFX_RS_ALPHABLENDENABLE,
    GFX_RS_SRCBLEND,
    GFX_RS_DESTBLEND,
    GFX_RS_ALPHATESTENABLE,
    GFX_RS_ALPHAREF,
    GFX_RS_ALPHAFUNC,
    GFX_RS_NORMALIZENORMALS,
    GFX_RS_BLENDOP,
    GFX_RS_BLENDOPALPHA,
    GFX_RS_SPECULARENABLE,
    GFX_RS_COUNT
};
enum ZD_GFXSTAGESTATE : uint32_t {
    GFX_TSS_COLORARG1,
    GFX_TSS_COLORARG2,
    GFX_TSS_COLOROP,
    GFX_TSS_ALPHAARG1,
    GFX_TSS_ALPHAARG2,
    GFX_TSS_ALPHAOP,
    GFX_TSS_COUNT
};
enum ZD_GFXSAMPLERSTATE : uint32_t {
    GFX_SAMP_MINFILTER,
    GFX_SAMP_MAGFILTER,
    GFX_SAMP_MIPFILTER,
    GFX_SAMP_ADDRESSU,
    GFX_SAMP_ADDRESSV,
    GFX_SAMP_COUNT
};

enum : uint32_t {
    GFX_CMP_GREATER = 5,
    GFX_CMP_GREATEREQUAL = 7,
    GFX_CULL_NONE = 1,
    GFX_BLEND_ZERO = 1,
    GFX_BLEND_ONE = 2,
    GFX_BLEND_INVSRCCOLOR = 4,
    GFX_BLEND_SRCALPHA = 5,
    GFX_BLEND_INVSRCALPHA = 6,
    GFX_BLENDOP_ADD = 1,
    GFX_TA_DIFFUSE = 0,
    GFX_TA_TEXTURE = 2,
    GFX_TOP_MODULATE = 4,
    GFX_FILTER_NONE = 0,
    GFX_FILTER_POINT = 1,
    GFX_FILTER_LINEAR = 2,
    GFX_ADDRESS_WRAP = 1,
    GFX_ADDRESS_MIRROR = 2,
    GFX_ADDRESS_CLAMP = 3,
};

enum : uint32_t { GFX_CLEAR_TARGET = 1, GFX_CLEAR_ZBUFFER = 2 };

// What TestCooperativeLevel answers.
enum ZD_GFXSTATE : int32_t { GFX_OK = 0, GFX_DEVICELOST = 1, GFX_DEVICENOTRESET = 2, GFX_DRIVERINTERNALERROR = 3 };

struct ZD_GFXPRESENT {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    bool Windowed = true;
    uint32_t FullScreenRefresh = 0;
    uint32_t PresentationInterval = 1;
    uint32_t SwapEffect = 1;
};

// A device texture: an image texture, or the play-field render target.
class ZD_GFXTEXTURE {
public:
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint64_t Id = 0;  // unique for the run; caches key on it, never on a reusable pointer
    virtual ~ZD_GFXTEXTURE() = default;
};

class ZD_GFXDEVICE {
public:
    virtual ~ZD_GFXDEVICE() = default;

    // Image bytes in memory (a whole PNG, BMP, JPEG, TGA or GIF file) at the image's own size.
    // Pixels of exactly colorKey (ARGB) become transparent black; 0 disables the key. Null on failure.
    virtual ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t colorKey) = 0;
    virtual ZD_GFXTEXTURE* CreateRenderTarget(uint32_t width, uint32_t height) = 0;

    virtual ZD_GFXSTATE TestCooperativeLevel() = 0;
    virtual bool Reset(const ZD_GFXPRESENT& present) = 0;

    virtual void SetRenderState(ZD_GFXRENDERSTATE state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE state, uint32_t value) = 0;
    virtual void SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE state, uint32_t value) = 0;
    virtual void SetVertexShaderNone() = 0;
    virtual void SetFVF(uint32_t fvf) = 0;
    virtual void SetTexture(uint32_t stage, ZD_GFXTEXTURE* texture) = 0;
    // Null selects the back buffer.
    virtual void SetRenderTarget(ZD_GFXTEXTURE* target) = 0;
    virtual void Clear(uint32_t flags, uint32_t argb, float z) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
    virtual bool Present() = 0;

    // The back buffer as ARGB words, row by row (screenshots and golden images).
    virtual bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;
};
