/*
 * Keeps the state tables and texture ownership of a drawing device, and decides which device a run
 * gets. Setters only store values and set StateDirty, so a derived device can pass them to its
 * driver later, when it draws. Device and texture point at each other: Adopt makes the link, and
 * either side's destructor breaks it, so both orders of destruction work. The creation functions
 * check the requested size first, try OpenGL where it is wanted and fall back to the reference
 * device. The rest fits the picture and the screen mode to the window.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/zd_gfx_internal.h"

// The counter belongs to the process and not to a device, so an Id is not repeated when a device
// is made anew. It starts at 1, which leaves the default Id 0 for textures no device has adopted.
uint64_t GfxNewTextureId()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

ZD_GFXTEXTUREBASE::~ZD_GFXTEXTUREBASE() { Detach(); }

// Does nothing once pOwner is null, so a derived destructor may call it before the base destructor
// does.
void ZD_GFXTEXTUREBASE::Detach()
{
    if (pOwner) pOwner->ForgetTexture(this);
}

ZD_GFXDEVICEBASE::~ZD_GFXDEVICEBASE() { OrphanTextures(); }

// Cuts the textures loose from a dying device: each gives up its device objects but lives on, with
// a null pOwner, until its holder deletes it. The loop does not go through ForgetTexture, which
// would erase from Live while it is being walked. A second call finds Live empty and does no harm.
void ZD_GFXDEVICEBASE::OrphanTextures()
{
    for (ZD_GFXTEXTUREBASE* t : Live) {
        t->ReleaseDeviceObjects();
        t->pOwner = nullptr;
    }
    Live.clear();
    pTexture = nullptr;
    pTarget = nullptr;
}

void ZD_GFXDEVICEBASE::Adopt(ZD_GFXTEXTUREBASE* texture)
{
    texture->pOwner = this;
    texture->Id = GfxNewTextureId();
    Live.insert(texture);
}

// Called through Detach while a texture is being destroyed. A bound texture or target is unbound
// here, so that no later draw follows a dangling pointer; losing the target means going back to
// the back buffer.
void ZD_GFXDEVICEBASE::ForgetTexture(ZD_GFXTEXTUREBASE* texture)
{
    if (pTexture == texture) {
        pTexture = nullptr;
        StateDirty = true;
    }
    if (pTarget == texture) {
        pTarget = nullptr;
        OnTargetChanged();
    }
    texture->pOwner = nullptr;
    Live.erase(texture);
}

// Writes the tables directly and not through the virtual setters, so a device that gathers draws
// must issue them before calling this. FVF 0 means that a vertex format has to be set again before
// drawing.
void ZD_GFXDEVICEBASE::ResetStates()
{
    RS[GFX_RS_ZENABLE] = 1;
    RS[GFX_RS_ZWRITEENABLE] = 1;
    RS[GFX_RS_ZFUNC] = GFX_CMP_LESSEQUAL;
    RS[GFX_RS_CULLMODE] = GFX_CULL_CCW;
    RS[GFX_RS_DITHERENABLE] = 0;
    RS[GFX_RS_ALPHABLENDENABLE] = 0;
    RS[GFX_RS_SRCBLEND] = GFX_BLEND_ONE;
    RS[GFX_RS_DESTBLEND] = GFX_BLEND_ZERO;
    RS[GFX_RS_ALPHATESTENABLE] = 0;
    RS[GFX_RS_ALPHAREF] = 0;
    RS[GFX_RS_ALPHAFUNC] = GFX_CMP_ALWAYS;
    RS[GFX_RS_NORMALIZENORMALS] = 0;
    RS[GFX_RS_BLENDOP] = GFX_BLENDOP_ADD;
    RS[GFX_RS_BLENDOPALPHA] = GFX_BLENDOP_ADD;
    RS[GFX_RS_SPECULARENABLE] = 0;
    TSS[GFX_TSS_COLORARG1] = GFX_TA_TEXTURE;
    TSS[GFX_TSS_COLORARG2] = GFX_TA_CURRENT;
    TSS[GFX_TSS_COLOROP] = GFX_TOP_MODULATE;
    TSS[GFX_TSS_ALPHAARG1] = GFX_TA_TEXTURE;
    TSS[GFX_TSS_ALPHAARG2] = GFX_TA_CURRENT;
    TSS[GFX_TSS_ALPHAOP] = GFX_TOP_SELECTARG1;
    SAMP[GFX_SAMP_MINFILTER] = GFX_FILTER_POINT;
    SAMP[GFX_SAMP_MAGFILTER] = GFX_FILTER_POINT;
    SAMP[GFX_SAMP_MIPFILTER] = GFX_FILTER_NONE;
    SAMP[GFX_SAMP_ADDRESSU] = GFX_ADDRESS_WRAP;
    SAMP[GFX_SAMP_ADDRESSV] = GFX_ADDRESS_WRAP;
    FVF = 0;
    pTexture = nullptr;
    if (pTarget) {
        pTarget = nullptr;
        OnTargetChanged();
    }
    StateDirty = true;
}

void ZD_GFXDEVICEBASE::SetRenderState(ZD_GFXRENDERSTATE state, uint32_t value)
{
    if (state >= GFX_RS_COUNT) return;
    RS[state] = value;
    StateDirty = true;
}

void ZD_GFXDEVICEBASE::SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE state, uint32_t value)
{
    // Out-of-range states are dropped here as well, since they would index past the end of TSS.
    if (stage != 0 || state >= GFX_TSS_COUNT) return;  // one stage is all the drawing uses
    TSS[state] = value;
    StateDirty = true;
}

void ZD_GFXDEVICEBASE::SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE state, uint32_t value)
{
    if (sampler != 0 || state >= GFX_SAMP_COUNT) return;
    SAMP[state] = value;
    StateDirty = true;
}

void ZD_GFXDEVICEBASE::SetTexture(uint32_t stage, ZD_GFXTEXTURE* texture)
{
    if (stage != 0) return;
    auto* t = dynamic_cast<ZD_GFXTEXTUREBASE*>(texture);  // a texture of any other kind is none here
    if (t && t->pOwner != this) t = nullptr;  // another device's texture cannot be sampled here
    pTexture = t;
    StateDirty = true;
}

void ZD_GFXDEVICEBASE::SetRenderTarget(ZD_GFXTEXTURE* target)
{
    auto* t = dynamic_cast<ZD_GFXTEXTUREBASE*>(target);
    // A null target passes this test and selects the back buffer; a refused texture leaves the
    // current target in place.
    if (t && (t->pOwner != this || !t->IsTarget)) return;  // refused, as the device refuses a non-target
    if (t == pTarget) return;
    pTarget = t;
    OnTargetChanged();
}

// Returns 0 for a count or kind that cannot be drawn, which callers take as a refusal. A strip
// shares corners, so 2 triangles need 4 vertices where a list needs 6.
uint32_t ZD_GFXDEVICEBASE::VertexCount(ZD_GFXPRIMITIVE type, uint32_t primitiveCount)
{
    // The device's own limit on one draw keeps sizes far from overflow.
    if (primitiveCount == 0 || primitiveCount > (1u << 20)) return 0;
    switch (type) {
    case GFX_LINELIST: return primitiveCount * 2;
    case GFX_TRIANGLELIST: return primitiveCount * 3;
    case GFX_TRIANGLESTRIP: return primitiveCount + 2;
    }
    return 0;
}

bool GfxValidPresent(const ZD_GFXPRESENT& present)
{
    return present.BackBufferWidth > 0 && present.BackBufferHeight > 0 && present.BackBufferWidth <= GFX_MAX_SIDE &&
           present.BackBufferHeight <= GFX_MAX_SIDE;
}

bool GfxApplyScreenMode(SDL_Window* window, const ZD_GFXPRESENT& present)
{
    if (!window) return true;
    uint32_t flags = SDL_GetWindowFlags(window);
    if (present.Windowed) {
        // Leaving full screen is all that is done for windowed mode; the window keeps its size.
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) return SDL_SetWindowFullscreen(window, 0) == 0;
        return true;
    }
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0) display = 0;
    SDL_DisplayMode want{};
    want.w = static_cast<int>(present.BackBufferWidth);
    want.h = static_cast<int>(present.BackBufferHeight);
    want.refresh_rate = present.FullScreenRefresh ? static_cast<int>(present.FullScreenRefresh) : 60;
    SDL_DisplayMode got{};
    // SDL may answer with a larger mode than the one asked for, so the size is compared before it
    // is used. A different refresh rate is accepted.
    if (SDL_GetClosestDisplayMode(display, &want, &got) && got.w == want.w && got.h == want.h &&
        SDL_SetWindowDisplayMode(window, &got) == 0 && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
        return true;
    // No mode of exactly that size: the desktop's, with the picture scaled at Present.
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void GfxLetterbox(int srcW, int srcH, int dstW, int dstH, int& x, int& y, int& w, int& h)
{
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) {
        x = y = 0;
        w = std::max(dstW, 0);
        h = std::max(dstH, 0);
        return;
    }
    // Cross-multiplied to compare the aspect ratios without fractions, in 64 bits so that large
    // sides do not overflow. A 640 by 480 picture in 1920 by 1080 has 921600 > 691200, so the
    // height fills: h = 1080, w = 1440, x = 240, y = 0. In 800 by 1000 the width fills: w = 800, h
    // = 600, y = 200.
    if (static_cast<int64_t>(dstW) * srcH <= static_cast<int64_t>(dstH) * srcW) {
        w = dstW;
        h = static_cast<int>(static_cast<int64_t>(dstW) * srcH / srcW);
    } else {
        h = dstH;
        w = static_cast<int>(static_cast<int64_t>(dstH) * srcW / srcH);
    }
    x = (dstW - w) / 2;
    y = (dstH - h) / 2;
}

ZD_GFXDEVICE* CreateGfxDevice(SDL_Window* window, const ZD_GFXPRESENT& present, bool tryHardware)
{
    if (!GfxValidPresent(present)) return nullptr;
    if (tryHardware && window) {
        if (ZD_GFXDEVICE* d = GfxCreateGLDevice(window, present)) return d;
    }
    return GfxCreateReferenceDevice(window, present);
}

ZD_GFXCHOICE GfxChoiceFromEnvironment(std::string* note)
{
    const char* value = std::getenv("ZD_DEVICE");
    if (!value || !*value) return ZD_GFXCHOICE::AUTO;
    std::string v = value;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "gl" || v == "opengl") return ZD_GFXCHOICE::GL;
    if (v == "reference" || v == "ref") return ZD_GFXCHOICE::REFERENCE;
    if (note) *note = "ZD_DEVICE=" + std::string(value) + " names no device (gl or reference); the device is chosen as without it";
    return ZD_GFXCHOICE::AUTO;
}

bool GfxIsSoftwareRenderer(const char* renderer)
{
    // An unknown renderer, null or empty, counts as hardware, so the automatic choice then keeps
    // OpenGL.
    if (!renderer) return false;
    std::string r = renderer;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "lavapipe", "software rasterizer", "software renderer",
                             "basic render driver"})
        if (r.find(name) != std::string::npos) return true;
    // OpenSWR names itself "SWR (LLVM ...)".
    return r == "swr" || r.rfind("swr ", 0) == 0;
}

ZD_GFXDEVICE* CreateGfxDeviceAs(SDL_Window* window, const ZD_GFXPRESENT& present, ZD_GFXCHOICE choice, std::string* note)
{
    if (!GfxValidPresent(present)) return nullptr;
    std::string why;
    bool hadOpenGL = false;
    if (choice == ZD_GFXCHOICE::REFERENCE) {
        why = "forced by ZD_DEVICE=reference";
    } else if (!window) {
        why = "no window";
    } else if (ZD_GFXDEVICE* d = GfxCreateGLDevice(window, present, &why, &hadOpenGL)) {
        // Read while the new device's context is still current, and held as a copy that outlives
        // the device deleted below.
        const std::string renderer = GfxCurrentGLRenderer();
        if (choice == ZD_GFXCHOICE::GL || !GfxIsSoftwareRenderer(renderer.c_str())) {
            if (note)
                *note = "drawing device: OpenGL (renderer " + renderer + (choice == ZD_GFXCHOICE::GL ? ", forced by ZD_DEVICE=gl)" : ")");
            return d;
        }
        // OpenGL on a software rasteriser is no hardware device: the reference device takes over,
        // as it does where no hardware device can be made at all.
        delete d;
        // SDL keeps the requested context attributes globally; without this the 3.3 core request
        // would also apply to a context made later for the reference device's renderer.
        SDL_GL_ResetAttributes();
        why = "the OpenGL renderer " + renderer + " is a software rasteriser; ZD_DEVICE=gl forces OpenGL";
    } else if (hadOpenGL) {
        why = "OpenGL 3.3 is on the window, but its device did not start: " + why;
    } else {
        why = "no OpenGL 3.3 on the window: " + why;
    }
    ZD_GFXDEVICE* d = GfxCreateReferenceDevice(window, present);
    if (note && d) *note = "drawing device: reference (" + why + ")";
    return d;
}

ZD_GFXDEVICE* CreateReferenceDevice(const ZD_GFXPRESENT& present)
{
    if (!GfxValidPresent(present)) return nullptr;
    return GfxCreateReferenceDevice(nullptr, present);
}

uint32_t GfxWindowFlags() { return SDL_WINDOW_OPENGL; }

SDL_Window* GfxCreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags)
{
    if (SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags | GfxWindowFlags())) return window;
    // The flag is removed even when the caller passed it. GfxCreateGLDevice looks for it on the
    // window and declines at once when it is absent.
    return SDL_CreateWindow(title, x, y, w, h, flags & ~GfxWindowFlags());
}
