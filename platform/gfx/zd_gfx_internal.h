// What the reference and the OpenGL device share: the state store, texture ownership, image
// decoding and the window's screen mode.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "gfx/zd_gfx.h"
#include "zd_ceilings.h"

struct SDL_Window;
class ZD_GFXDEVICEBASE;

// Largest back buffer, target or image side we accept.
constexpr uint32_t GFX_MAX_SIDE = ZD_CEILING::TEXTURE_SIDE_MAX;

uint64_t GfxNewTextureId();

// A 16-bit channel (0..65535) to the nearest 8-bit level, c / 257 rounded: a multiply and a
// shift that give that for every c.
inline uint32_t GfxUnorm16To8(uint32_t c) { return (c * 255 + 32895) >> 16; }

// A texture of one of our devices. Deleting it tells its device, which unbinds it first.
class ZD_GFXTEXTUREBASE : public ZD_GFXTEXTURE {
public:
    ZD_GFXDEVICEBASE* pOwner = nullptr;
    bool IsTarget = false;
    ~ZD_GFXTEXTUREBASE() override;
    // Frees what lives in the device (GL names) when the device goes first.
    virtual void ReleaseDeviceObjects() {}

protected:
    // Unbinds and unregisters; a derived destructor calls it before freeing its device objects.
    void Detach();
};

class ZD_GFXDEVICEBASE : public ZD_GFXDEVICE {
public:
    ~ZD_GFXDEVICEBASE() override;

    ZD_GFXSTATE TestCooperativeLevel() override { return State; }
    void SetRenderState(ZD_GFXRENDERSTATE state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE state, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE state, uint32_t value) override;
    void SetVertexShaderNone() override {}
    void SetFVF(uint32_t fvf) override { FVF = fvf; }
    void SetTexture(uint32_t stage, ZD_GFXTEXTURE* texture) override;
    void SetRenderTarget(ZD_GFXTEXTURE* target) override;
    void BeginScene() override {}
    void EndScene() override {}
    bool IsVSync() const override { return VSync; }

    // Called by a texture's destructor, before its device objects go.
    virtual void ForgetTexture(ZD_GFXTEXTUREBASE* texture);

protected:
    uint32_t RS[GFX_RS_COUNT] = {};
    uint32_t TSS[GFX_TSS_COUNT] = {};
    uint32_t SAMP[GFX_SAMP_COUNT] = {};
    uint32_t FVF = 0;
    ZD_GFXTEXTUREBASE* pTexture = nullptr;  // stage 0
    ZD_GFXTEXTUREBASE* pTarget = nullptr;   // null: the back buffer
    bool StateDirty = true;
    ZD_GFXSTATE State = GFX_OK;
    ZD_GFXPRESENT Params;
    SDL_Window* pWindow = nullptr;
    bool VSync = false;

    // The states of a freshly made or reset device, as the device the drawing was written for
    // starts; every pass sets its own defaults over them. Unbinds the texture, selects the back
    // buffer and forgets the vertex format.
    void ResetStates();
    void Adopt(ZD_GFXTEXTUREBASE* texture);
    // Releases the device objects of every live texture and cuts them loose; safe to call twice.
    void OrphanTextures();
    virtual void OnTargetChanged() {}
    // Number of vertices of a draw, 0 when it is refused.
    static uint32_t VertexCount(ZD_GFXPRIMITIVE type, uint32_t primitiveCount);

private:
    std::unordered_set<ZD_GFXTEXTUREBASE*> Live;
};

// Whether an image whose header claims width by height can be held by its bytes: no side above
// GFX_MAX_SIDE, and no more pixels than the format can pack into that many bytes (the pixel rows
// themselves for uncompressed BMP and TGA, the best ratio of the format's coding otherwise).
bool GfxImageFitsItsBytes(const void* bytes, size_t size, uint32_t width, uint32_t height);
// A whole PNG, BMP, JPEG, TGA or GIF file to ARGB words at its own size, with the colour key.
bool GfxDecodeImage(const void* bytes, size_t size, uint32_t colorKey, std::vector<uint32_t>& argb, uint32_t& width,
                    uint32_t& height);

bool GfxValidPresent(const ZD_GFXPRESENT& present);
// Window or full screen as the parameters say. Full screen takes the display mode of exactly the
// back-buffer size (60 Hz preferred) when there is one, else the desktop, where Present scales.
bool GfxApplyScreenMode(SDL_Window* window, const ZD_GFXPRESENT& present);
// The largest rectangle of the source's aspect ratio centred in the destination.
void GfxLetterbox(int srcW, int srcH, int dstW, int dstH, int& x, int& y, int& w, int& h);

// Null when the window has no OpenGL or a step of the start fails; *why (when given) then names
// the step: the context, its version, a shader's compile or the link, the render target, the screen
// mode. *hadOpenGL (when given) says whether an OpenGL 3.3 context was had before the step failed.
ZD_GFXDEVICE* GfxCreateGLDevice(SDL_Window* window, const ZD_GFXPRESENT& present, std::string* why = nullptr,
                                bool* hadOpenGL = nullptr);
// Compiles and links a shader pair in the current context; 0 on failure, with the driver's whole log
// written to the log output and *failure (when given) naming the step and the log's first line.
// `program` names the pair in those texts.
unsigned GfxLinkShaders(const char* vertex, const char* fragment, const char* program, std::string* failure = nullptr);
// GL_RENDERER of the current OpenGL context (the last GL device made); "" without one.
std::string GfxCurrentGLRenderer();
ZD_GFXDEVICE* GfxCreateReferenceDevice(SDL_Window* window, const ZD_GFXPRESENT& present);
// Whether a reference device draws every span through its pixel loop, the plain form that the
// comparisons with its vector and rectangle paths keep; other devices ignore it.
void GfxSetReferencePlain(ZD_GFXDEVICE* device, bool plain);
// Whether a reference device draws its rectangles sixteen pixels at a time (on) or four (off), for
// the comparisons of both paths on one machine; false where the processor lacks the wider vectors.
bool GfxSetReferenceAvx2(ZD_GFXDEVICE* device, bool on);
// The stored depths of a reference device's current target, row by row, for the comparisons of its
// paths; false (and empty) for other devices.
bool GfxReadReferenceDepth(ZD_GFXDEVICE* device, std::vector<uint16_t>& depth);
