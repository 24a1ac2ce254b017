// Our drawing device, standing in for the fixed-function device the system was built on.
// Numeric values of states and modes are the ones the drawing code and the settings use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zd_ceilings.h"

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
    GFX_CMP_NEVER = 1,
    GFX_CMP_LESS = 2,
    GFX_CMP_EQUAL = 3,
    GFX_CMP_LESSEQUAL = 4,
    GFX_CMP_GREATER = 5,
    GFX_CMP_NOTEQUAL = 6,
    GFX_CMP_GREATEREQUAL = 7,
    GFX_CMP_ALWAYS = 8,
    GFX_CULL_NONE = 1,
    GFX_CULL_CW = 2,
    GFX_CULL_CCW = 3,
    GFX_BLEND_ZERO = 1,
    GFX_BLEND_ONE = 2,
    GFX_BLEND_SRCCOLOR = 3,
    GFX_BLEND_INVSRCCOLOR = 4,
    GFX_BLEND_SRCALPHA = 5,
    GFX_BLEND_INVSRCALPHA = 6,
    GFX_BLEND_DESTALPHA = 7,
    GFX_BLEND_INVDESTALPHA = 8,
    GFX_BLEND_DESTCOLOR = 9,
    GFX_BLEND_INVDESTCOLOR = 10,
    GFX_BLEND_SRCALPHASAT = 11,  // min(source alpha, 1 - destination alpha) on colour, 1 on alpha
    GFX_BLENDOP_ADD = 1,
    GFX_BLENDOP_SUBTRACT = 2,
    GFX_BLENDOP_REVSUBTRACT = 3,
    GFX_BLENDOP_MIN = 4,
    GFX_BLENDOP_MAX = 5,
    GFX_TA_DIFFUSE = 0,
    GFX_TA_CURRENT = 1,
    GFX_TA_TEXTURE = 2,
    GFX_TA_TFACTOR = 3,
    GFX_TA_SPECULAR = 4,
    GFX_TOP_DISABLE = 1,
    GFX_TOP_SELECTARG1 = 2,
    GFX_TOP_SELECTARG2 = 3,
    GFX_TOP_MODULATE = 4,
    GFX_TOP_MODULATE2X = 5,
    GFX_TOP_MODULATE4X = 6,
    GFX_TOP_ADD = 7,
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

// Why a texture was not made from image bytes. IMAGE: the image itself (its bytes do not decode,
// or it is larger than the device holds), so the same bytes are refused every time. DEVICE: the
// device at that moment (an error of the driver), which may pass.
enum class ZD_GFXREFUSAL { NONE, IMAGE, DEVICE };

// A device starts, and comes out of every Reset, in the states of a new device of the kind the
// drawing was written for (depth test less-or-equal, counter-clockwise culling, no alpha test,
// no specular, stage 0 alpha = texture alpha, wrap addressing), with no texture, the back buffer
// as target and no vertex format; every drawing pass sets the states it needs first.
// PresentationInterval 1 asks Present to wait for the vertical retrace, any other value not.
class ZD_GFXDEVICE {
public:
    virtual ~ZD_GFXDEVICE() = default;

    // Image bytes in memory (a whole PNG, BMP, JPEG, TGA or GIF file) at the image's own size.
    // Pixels of exactly colorKey (ARGB) become transparent black; 0 disables the key. Null on
    // failure, and for an image whose header claims more than GFX_MAX_PIXELS; *refusal (when
    // given) then says why, and is NONE when a texture is made.
    virtual ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t colorKey,
                                                   ZD_GFXREFUSAL* refusal = nullptr) = 0;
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
    // Upright sprites drawn one after another under the states and texture set now: count quads of
    // four corners each in strip order (top-left, bottom-left, top-right, bottom-right), every quad
    // axis-aligned in position and in texture, with one diffuse, specular, depth and rhw at all four
    // corners. The caller guarantees that shape, so a device need not test it. The pixels are those
    // of drawing each quad as a two-triangle strip, which is what this plain form does.
    virtual void DrawUprightQuads(const ZD_GFXVERTEX* corners, uint32_t count)
    {
        for (uint32_t i = 0; i < count; i++)
            DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, corners + 4 * size_t{i}, sizeof(ZD_GFXVERTEX));
    }
    virtual bool Present() = 0;

    // The back buffer as ARGB words, row by row (screenshots and golden images). The back buffer has
    // the display's format, which keeps no alpha: every word reads as opaque.
    virtual bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;

    // A render target's pixels with their alpha, row by row. False for anything else.
    virtual bool ReadRenderTarget(ZD_GFXTEXTURE* target, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height)
    {
        (void)target;
        argb.clear();
        width = height = 0;
        return false;
    }
    // True when Present waits for the vertical retrace; otherwise the caller paces the frames itself.
    virtual bool IsVSync() const { return false; }
    // True for the OpenGL device, false for the software reference device (and for test devices).
    virtual bool IsHardware() const { return false; }
    // Draw calls handed to the driver since the device was made (0 where there is no driver).
    virtual uint64_t DriverDrawCalls() const { return 0; }
};

// Most pixels a texture made from image bytes may have (4096 by 4096, or 16384 by 1024). The
// header's claim is checked before decoding: a small compressed file can claim gigabytes.
constexpr uint64_t GFX_MAX_PIXELS = ZD_CEILING::TEXTURE_PIXELS_MAX;

// The width and height an image file's header claims, read without decoding a pixel; false when
// the header is not one of a format the devices read, or claims a side above 16384.
bool GfxReadImageSize(const void* bytes, size_t size, uint32_t& width, uint32_t& height);

struct SDL_Window;

// Tests only (the program chooses through CreateGfxDeviceAs, below): the hardware device when tryHardware is set and OpenGL 3.3 can be had on the window (made by
// GfxCreateWindow), whatever its renderer, else the reference device presenting through an SDL
// renderer; with no window the reference device alone. Null when neither can be made (no renderer for the window, the
// screen mode refused, or a back buffer of size 0 or above 16384).
ZD_GFXDEVICE* CreateGfxDevice(SDL_Window* window, const ZD_GFXPRESENT& present, bool tryHardware);
// Which device a run draws with. AUTO: OpenGL where its renderer is a hardware one, else the
// reference device, which is faster than OpenGL on a software rasteriser and exact. GL: OpenGL
// whatever its renderer (the reference device where there is no OpenGL 3.3, or its device does not
// start). REFERENCE: the reference device.
enum class ZD_GFXCHOICE { AUTO, GL, REFERENCE };
// ZD_DEVICE=gl or ZD_DEVICE=reference in the environment force a device; otherwise AUTO.
// *note (when given) says so when the variable holds anything else.
ZD_GFXCHOICE GfxChoiceFromEnvironment(std::string* note = nullptr);
// A GL_RENDERER string of a software rasteriser (Mesa's llvmpipe, softpipe, swrast and the like).
bool GfxIsSoftwareRenderer(const char* renderer);
// CreateGfxDevice as chosen; *note (when given) gets one line saying which device was made and why.
ZD_GFXDEVICE* CreateGfxDeviceAs(SDL_Window* window, const ZD_GFXPRESENT& present, ZD_GFXCHOICE choice,
                                std::string* note = nullptr);
// The reference device with no window: Present only finishes the frame. For tests and the headless runner.
ZD_GFXDEVICE* CreateReferenceDevice(const ZD_GFXPRESENT& present);
// SDL_CreateWindow flags the hardware device needs (SDL_WINDOW_OPENGL).
uint32_t GfxWindowFlags();
// SDL_CreateWindow with GfxWindowFlags() added, and without them when the video driver has no
// OpenGL (SDL then refuses the window), so that the reference device can still present to it.
SDL_Window* GfxCreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags);
