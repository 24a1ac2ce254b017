// The hardware device: OpenGL 3.3 core through SDL. One shader pair gives the fixed-function
// result of the reference device; the back buffer is our own framebuffer object (colour and a
// 16-bit depth buffer), drawn to the window at Present, scaled to fit when the sizes differ.
// The back buffer and the render targets hold 16 bits a channel: a blend of 8-bit source and
// destination is then kept exact and rounded once, where the picture leaves the target (sampled,
// read or presented), as the reference device rounds its sum once.
// Rows are kept top first everywhere (textures, targets, back buffer); only Present flips.
// Consecutive draws of one primitive kind under the same states, texture and target are gathered
// and handed to the driver as one upload and one draw (strips kept apart by primitive restart);
// OpenGL draws primitives in submission order, so the pixels are those of separate draws. Any
// change of state, texture or target, a clear, a read, Present and a texture's deletion draw
// what is gathered first.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "gfx/zd_gfx_internal.h"

namespace {

// Position w is fixed at 1 and aPos.w (the vertex's Rhw) is not used, so attributes run linearly
// across the screen. With a viewport 1024 wide, x = 0 becomes 0.5 * 2 / 1024 - 1, which lands at
// window position 0.5, the centre of the first pixel. Y is not negated, so y = 0 falls in OpenGL's
// lowest row, which is stored first; depth 0..1 is stretched to OpenGL's -1..1.
const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec4 aSpecular;
layout(location = 3) in vec2 aUV;
uniform vec2 uScale;
uniform vec2 uShift;
noperspective out vec4 vDiffuse;
noperspective out vec4 vSpecular;
noperspective out vec2 vUV;
void main()
{
    // Corners snapped to 1/256 pixel as the reference device snaps them, so that attributes are
    // interpolated over the same triangle and point sampling picks the same texels. Pixel centres
    // lie on integer positions; OpenGL puts them on halves.
    vec2 snapped = floor(aPos.xy * 256.0 + 0.5) / 256.0;
    gl_Position = vec4((snapped + uShift) * uScale - 1.0, aPos.z * 2.0 - 1.0, 1.0);
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vUV = aUV;
}
)";

// The numbers tested in arg, op and cmp are the GFX_TA_, GFX_TOP_ and GFX_CMP_ values, passed on
// unchanged by Apply, so those enums and this text must change together. Results are rounded to
// 8-bit levels between steps: 128 times 128 gives 64.25, so 64, and MODULATE2X then gives 128.
// With no texture, the texture argument is opaque white. A disabled colour stage passes diffuse
// alpha through whatever the alpha operation says. A discarded pixel writes neither colour nor
// depth.
const char* const FRAGMENT_SHADER = R"(#version 330 core
noperspective in vec4 vDiffuse;
noperspective in vec4 vSpecular;
noperspective in vec2 vUV;
uniform sampler2D uTex;
uniform int uHasTex;
uniform int uColorOp, uColorArg1, uColorArg2, uAlphaOp, uAlphaArg1, uAlphaArg2;
uniform int uSpecular;
uniform int uAlphaFunc;
uniform int uAlphaRef;
out vec4 oColor;

vec4 q8(vec4 c) { return floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }
vec4 arg(int a, vec4 t, vec4 d, vec4 s)
{
    if (a == 2) return t;
    if (a == 4) return s;
    if (a == 3) return vec4(1.0);
    return d;
}
vec4 op(int o, vec4 a1, vec4 a2, vec4 d)
{
    if (o == 1) return d;
    if (o == 2) return a1;
    if (o == 3) return a2;
    vec4 m = q8(a1 * a2);
    if (o == 5) return min(m * 2.0, 1.0);
    if (o == 6) return min(m * 4.0, 1.0);
    if (o == 7) return min(a1 + a2, 1.0);
    return m;
}
bool cmp(int f, int a, int b)
{
    if (f == 1) return false;
    if (f == 2) return a < b;
    if (f == 3) return a == b;
    if (f == 4) return a <= b;
    if (f == 5) return a > b;
    if (f == 6) return a != b;
    if (f == 7) return a >= b;
    return true;
}
void main()
{
    vec4 d = q8(vDiffuse);
    vec4 s = q8(vSpecular);
    vec4 t = uHasTex != 0 ? q8(texture(uTex, vUV)) : vec4(1.0);
    vec3 rgb = op(uColorOp, arg(uColorArg1, t, d, s), arg(uColorArg2, t, d, s), d).rgb;
    float a = uColorOp == 1 ? d.a : op(uAlphaOp, arg(uAlphaArg1, t, d, s), arg(uAlphaArg2, t, d, s), d).a;
    if (uSpecular != 0) rgb = min(rgb + s.rgb, 1.0);
    vec4 c = q8(vec4(rgb, a));
    if (!cmp(uAlphaFunc, int(c.a * 255.0 + 0.5), uAlphaRef)) discard;
    oColor = c;
}
)";

// The back buffer onto the window, rows flipped, each channel rounded to the display's 8 bits.
const char* const PRESENT_VERTEX_SHADER = R"(#version 330 core
out vec2 vUV;
void main()
{
    vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vUV = vec2(p.x, 1.0 - p.y);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rounding here, before the window's own conversion, settles each level in one place: 0.5 becomes
// 127.5 + 0.5 = 128, written as 128 / 255. Alpha is written as 1 whatever the back buffer holds.
const char* const PRESENT_FRAGMENT_SHADER = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uBack;
out vec4 oColor;
void main()
{
    oColor = vec4(floor(texture(uBack, vUV).rgb * 255.0 + 0.5) / 255.0, 1.0);
}
)";

// Serves the depth test; the alpha test is done in the fragment shader with the raw number. An
// unknown value passes everything.
GLenum GLCompare(uint32_t f)
{
    switch (f) {
    case GFX_CMP_NEVER: return GL_NEVER;
    case GFX_CMP_LESS: return GL_LESS;
    case GFX_CMP_EQUAL: return GL_EQUAL;
    case GFX_CMP_LESSEQUAL: return GL_LEQUAL;
    case GFX_CMP_GREATER: return GL_GREATER;
    case GFX_CMP_NOTEQUAL: return GL_NOTEQUAL;
    case GFX_CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// GFX_BLEND_ZERO and unknown values share the default.
GLenum GLBlend(uint32_t f)
{
    switch (f) {
    case GFX_BLEND_ONE: return GL_ONE;
    case GFX_BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case GFX_BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case GFX_BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case GFX_BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case GFX_BLEND_DESTALPHA: return GL_DST_ALPHA;
    case GFX_BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case GFX_BLEND_DESTCOLOR: return GL_DST_COLOR;
    case GFX_BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case GFX_BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ZERO;
    }
}

// SUBTRACT is source minus destination and REVSUBTRACT the reverse. OpenGL ignores the blend
// factors for MIN and MAX.
GLenum GLBlendOp(uint32_t op)
{
    switch (op) {
    case GFX_BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case GFX_BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case GFX_BLENDOP_MIN: return GL_MIN;
    case GFX_BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLint GLAddress(uint32_t a)
{
    switch (a) {
    case GFX_ADDRESS_WRAP: return GL_REPEAT;
    case GFX_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
    }
}

// The OpenGL names behind one texture. They may be deleted only while the device's context is
// current, so their release is tied to the owner: by the texture itself while it has an owner, or
// by OrphanTextures when the device goes first.
class GLTEXTURE final : public ZD_GFXTEXTUREBASE {
public:
    // Fbo and Depth stay 0 for a texture made from an image; a render target has all three.
    GLuint Tex = 0, Fbo = 0, Depth = 0;
    ~GLTEXTURE() override
    {
        // Noted before Detach, which clears pOwner. Detach must come before the names are deleted,
        // because it may issue gathered draws that still sample this texture or draw into it.
        // Without an owner there is no context to delete in.
        bool owned = pOwner != nullptr;
        Detach();
        if (owned) ReleaseGL();
    }
    void ReleaseDeviceObjects() override { ReleaseGL(); }
    void ReleaseGL()
    {
        if (Fbo) glDeleteFramebuffers(1, &Fbo);
        if (Depth) glDeleteRenderbuffers(1, &Depth);
        if (Tex) glDeleteTextures(1, &Tex);
        // Zeroed so that a second release finds nothing to delete.
        Fbo = Depth = Tex = 0;
    }
};

// A colour texture with its own depth buffer, drawable; the back buffer is one too.
bool MakeTarget(uint32_t w, uint32_t h, GLuint& tex, GLuint& depth, GLuint& fbo)
{
    // OpenGL holds errors until they are read; old ones are drained so that the check below judges
    // this target alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // There is one level only. OpenGL's default expects a full mipmap chain and could treat the
    // texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_SHORT,
                 nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Completeness covers the combination of attachments, glGetError a failed allocation. On
    // failure the names stay in the caller's variables, and the caller must delete them.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR;
    // New storage has undefined contents. glClear obeys the scissor and the write masks, which an
    // earlier draw may have left closed, so they are opened first. Depth starts at 0, the nearest
    // value: under a less-or-equal test a pixel then passes only at depth 0 until Clear sets
    // another value.
    if (ok) {
        glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepth(0.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    return ok;
}

// Two things are put off here: draws wait in Pending, and state changes wait behind StateDirty
// until Flush calls Apply. Two rules follow. Anything that changes what a gathered draw depends on
// calls Flush first, and anything that disturbs the OpenGL bindings or switches set by Apply sets
// StateDirty afterwards. All calls expect the context made in Init to be current on the calling
// thread.
class ZD_GFXGL final : public ZD_GFXDEVICEBASE {
public:
    // Also cleans up after a failed Init: names not yet made are 0 and skipped, and without a
    // context there is nothing to release. Textures go first, while the context can still delete
    // their objects; the base destructor would come too late for that.
    ~ZD_GFXGL() override
    {
        if (!Ctx) return;
        SDL_GL_MakeCurrent(pWindow, Ctx);
        OrphanTextures();
        if (BackFbo) glDeleteFramebuffers(1, &BackFbo);
        if (BackDepth) glDeleteRenderbuffers(1, &BackDepth);
        if (BackTex) glDeleteTextures(1, &BackTex);
        if (Vbo) glDeleteBuffers(1, &Vbo);
        if (Ibo) glDeleteBuffers(1, &Ibo);
        if (Vao) glDeleteVertexArrays(1, &Vao);
        if (Sampler) glDeleteSamplers(1, &Sampler);
        if (PresentSampler) glDeleteSamplers(1, &PresentSampler);
        if (PresentVao) glDeleteVertexArrays(1, &PresentVao);
        if (Prog) glDeleteProgram(Prog);
        if (PresentProg) glDeleteProgram(PresentProg);
        SDL_GL_MakeCurrent(pWindow, nullptr);
        SDL_GL_DeleteContext(Ctx);
    }

    bool IsHardware() const override { return true; }
    // Counts the draws issued by Flush, not the one Present makes to show the picture.
    uint64_t DriverDrawCalls() const override { return DrawCalls; }

    void SetRenderState(ZD_GFXRENDERSTATE state, uint32_t value) override
    {
        // Setting a state to the value it already has keeps the batch together. Otherwise the
        // flush comes before the new value is stored, because Apply reads the tables at the time
        // of the flush.
        if (state < GFX_RS_COUNT && RS[state] == value) return;
        Flush();
        ZD_GFXDEVICEBASE::SetRenderState(state, value);
    }
    void SetTextureStageState(uint32_t stage, ZD_GFXSTAGESTATE state, uint32_t value) override
    {
        if (stage == 0 && state < GFX_TSS_COUNT && TSS[state] == value) return;
        Flush();
        ZD_GFXDEVICEBASE::SetTextureStageState(stage, state, value);
    }
    void SetSamplerState(uint32_t sampler, ZD_GFXSAMPLERSTATE state, uint32_t value) override
    {
        if (sampler == 0 && state < GFX_SAMP_COUNT && SAMP[state] == value) return;
        Flush();
        ZD_GFXDEVICEBASE::SetSamplerState(sampler, state, value);
    }
    void SetFVF(uint32_t fvf) override
    {
        // Draws already gathered were accepted under the old format, so they go out before it
        // changes.
        if (fvf != FVF) Flush();
        ZD_GFXDEVICEBASE::SetFVF(fvf);
    }
    void SetTexture(uint32_t stage, ZD_GFXTEXTURE* texture) override
    {
        // Compares the pointer as passed, before the base turns a foreign texture into none.
        if (stage == 0 && texture != pTexture) Flush();
        ZD_GFXDEVICEBASE::SetTexture(stage, texture);
    }
    void SetRenderTarget(ZD_GFXTEXTURE* target) override
    {
        if (target != pTarget) Flush();
        ZD_GFXDEVICEBASE::SetRenderTarget(target);
    }
    void ForgetTexture(ZD_GFXTEXTUREBASE* texture) override
    {
        // Runs while the texture's OpenGL names still exist, so gathered draws that use it can be
        // issued.
        if (texture == pTexture || texture == pTarget) Flush();
        ZD_GFXDEVICEBASE::ForgetTexture(texture);
    }

    // Builds the device in the order the parts depend on each other, and stops at the first
    // failure with the reason in Failure. The caller deletes the object after a failure, and the
    // destructor releases whatever was made.
    bool Init(SDL_Window* window, const ZD_GFXPRESENT& present)
    {
        pWindow = window;
        Params = present;
        // The attributes count for the next context to be created, so they must come before
        // SDL_GL_CreateContext.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Ctx = SDL_GL_CreateContext(window);
        if (!Ctx) return Fail(std::string("no OpenGL 3.3 core context could be made (") + SDL_GetError() + ")");
        if (SDL_GL_MakeCurrent(window, Ctx) != 0)
            return Fail(std::string("the OpenGL context could not be made current (") + SDL_GetError() + ")");
        // epoxy gives the version as major times 10 plus minor, so 3.3 is 33.
        if (const int version = epoxy_gl_version(); version < 33)
            return Fail("the context has OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10) + ", below 3.3");
        // From here on a failure is one of this device and not of missing OpenGL;
        // CreateGfxDeviceAs words its note by this.
        HasOpenGL = true;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &MaxTexture);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, MaxViewport);
        if (!MakeProgram()) return false;
        glGenVertexArrays(1, &Vao);
        glBindVertexArray(Vao);
        glGenBuffers(1, &Vbo);
        glBindBuffer(GL_ARRAY_BUFFER, Vbo);
        // Reserves the storage without data; Flush fills it piece by piece.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(VBO_SIZE), nullptr, GL_STREAM_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glEnableVertexAttribArray(3);
        // Stride and offsets repeat the layout of ZD_GFXVERTEX: position at 0, Diffuse at 16,
        // Specular at 20, U and V at 24, 32 bytes in all. Each call also records the array buffer
        // bound now, so Vbo has to be bound before.
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
        // An ARGB word lies in little-endian memory as B, G, R, A, which GL_BGRA puts back in
        // order: 0xFF8040C0 is stored as C0 40 80 FF and reads as red 0x80, green 0x40, blue 0xC0.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(16));
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32, reinterpret_cast<void*>(20));
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        glGenBuffers(1, &Ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Ibo);  // kept by the vertex array
        // Stays on for the life of the context; it affects indexed draws, so glDrawArrays is
        // untouched.
        glEnable(GL_PRIMITIVE_RESTART);
        glPrimitiveRestartIndex(RESTART);
        // A batch is kept within VBO_SIZE, so this room for 131072 vertices is enough and Pending
        // need not grow again.
        Pending.reserve(VBO_SIZE / sizeof(ZD_GFXVERTEX));
        glGenSamplers(1, &Sampler);
        // A bound sampler object overrides the texture's own filter and wrap settings, so these
        // can follow the device state, whichever texture is bound.
        glBindSampler(0, Sampler);
        glGenSamplers(1, &PresentSampler);
        glSamplerParameteri(PresentSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(PresentSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A core context draws only with a vertex array bound, even when, as in Present, the
        // shader reads no attributes.
        glGenVertexArrays(1, &PresentVao);
        glDisable(GL_DITHER);  // every level as the shader and the blend give it
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (!MakeBack())
            return Fail("the " + std::to_string(present.BackBufferWidth) + " by " + std::to_string(present.BackBufferHeight) +
                        " render target of the back buffer could not be made");
        if (!GfxApplyScreenMode(window, present))
            return Fail(std::string("the screen mode could not be set (") + SDL_GetError() + ")");
        SetInterval();
        // Leaves StateDirty set, so the first Flush sends the whole state to the driver.
        ResetStates();
        if (const GLenum e = glGetError(); e != GL_NO_ERROR) return Fail("OpenGL reported error " + Hex(e) + " while starting");
        return true;
    }

    // The step of Init that failed, in plain words, and whether an OpenGL 3.3 context was had
    // before it.
    std::string Failure;
    bool HasOpenGL = false;

    ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t colorKey, ZD_GFXREFUSAL* refusal) override
    {
        // Set before the work starts, so both early returns below report IMAGE: bytes that do not
        // decode, and a side above what this driver holds.
        if (refusal) *refusal = ZD_GFXREFUSAL::IMAGE;
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        if (!GfxDecodeImage(bytes, size, colorKey, argb, w, h)) return nullptr;
        if (w > static_cast<uint32_t>(MaxTexture) || h > static_cast<uint32_t>(MaxTexture)) return nullptr;
        // From here on a refusal is the driver's (out of memory, a lost context), which may pass.
        if (refusal) *refusal = ZD_GFXREFUSAL::DEVICE;
        // Gathered draws go out first and any error they leave is drained, so the check after the
        // upload speaks for this texture alone.
        Flush();
        while (glGetError() != GL_NO_ERROR) {
        }
        auto* t = new GLTEXTURE;
        glGenTextures(1, &t->Tex);
        glBindTexture(GL_TEXTURE_2D, t->Tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // The decoded ARGB words are uploaded as they lie in memory, first row first, so texture
        // row 0 is the top of the image.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     argb.data());
        // The upload replaced the texture Apply had bound to unit 0.
        StateDirty = true;
        if (glGetError() != GL_NO_ERROR) {
            // Released by hand, because a texture not yet adopted has no owner and its destructor
            // leaves the names alone.
            t->ReleaseGL();
            delete t;
            return nullptr;
        }
        t->Width = w;
        t->Height = h;
        Adopt(t);
        if (refusal) *refusal = ZD_GFXREFUSAL::NONE;
        return t;
    }

    ZD_GFXTEXTURE* CreateRenderTarget(uint32_t width, uint32_t height) override
    {
        if (width == 0 || height == 0 || width > static_cast<uint32_t>(MaxTexture) || height > static_cast<uint32_t>(MaxTexture))
            return nullptr;
        Flush();
        auto* t = new GLTEXTURE;
        // Fills the three names even when it fails, so ReleaseGL below has them to delete.
        bool ok = MakeTarget(width, height, t->Tex, t->Depth, t->Fbo);
        // MakeTarget has bound its own framebuffer and texture and changed the viewport and masks.
        StateDirty = true;
        if (!ok) {
            t->ReleaseGL();
            delete t;
            return nullptr;
        }
        t->Width = width;
        t->Height = height;
        t->IsTarget = true;
        Adopt(t);
        return t;
    }

    // Remakes the back buffer, whose contents are lost, and returns the states to their defaults;
    // existing textures and render targets are kept. A refusal by the first test leaves Params and
    // the old back buffer as they were. Either refusal sets State to GFX_DEVICENOTRESET.
    bool Reset(const ZD_GFXPRESENT& present) override
    {
        // Issued while the old target and states are still in place; ResetStates would change them
        // under the gathered draws.
        Flush();
        if (!GfxValidPresent(present) || present.BackBufferWidth > static_cast<uint32_t>(MaxTexture) ||
            present.BackBufferHeight > static_cast<uint32_t>(MaxTexture) || !GfxApplyScreenMode(pWindow, present)) {
            State = GFX_DEVICENOTRESET;
            return false;
        }
        Params = present;
        if (!MakeBack()) {
            State = GFX_DEVICENOTRESET;
            return false;
        }
        SetInterval();
        ResetStates();
        State = GFX_OK;
        return true;
    }

    void Clear(uint32_t flags, uint32_t argb, float z) override
    {
        Flush();
        // The framebuffer may still be that of an earlier target or of Present, since target
        // changes are not sent at once.
        BindTarget();
        GLbitfield bits = 0;
        if (flags & GFX_CLEAR_TARGET) {
            // glClear obeys the write masks, here and for depth below. A draw with depth writing
            // off leaves the depth mask closed, and the clear would then do nothing.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                         (argb >> 24) / 255.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & GFX_CLEAR_ZBUFFER) {
            glDepthMask(GL_TRUE);
            // The comparison with itself fails only for NaN, which is taken as 0; other values are
            // clamped to 0..1.
            glClearDepth(z == z ? std::clamp(z, 0.0f, 1.0f) : 0.0f);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        glDisable(GL_SCISSOR_TEST);
        if (bits) glClear(bits);
        StateDirty = true;
    }

    // Copies the vertices into the batch and returns, so the caller may reuse its memory at once.
    // 0 means the draw was accepted, not that the driver has drawn it. -1 refuses a null pointer,
    // a stride below 32, another vertex format, a bad kind or count, or a draw too big for the
    // vertex buffer: 43690 listed triangles fit, 43691 need 131073 vertices and do not.
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override
    {
        if (!vertices || stride < sizeof(ZD_GFXVERTEX) || FVF != GFX_FVF_TLVERTEX) return -1;
        uint32_t nv = VertexCount(type, primitiveCount);
        if (!nv) return -1;
        size_t bytes = size_t(nv) * sizeof(ZD_GFXVERTEX);
        if (bytes > VBO_SIZE) return -1;
        // VertexCount has already refused other kinds, so the last case is a triangle strip.
        GLenum mode = type == GFX_LINELIST ? GL_LINES : type == GFX_TRIANGLELIST ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
        // A batch holds one primitive kind and has to fit the buffer whole. PendingMode may change
        // only after this flush, which still draws with the old one.
        if (!Pending.empty() && (mode != PendingMode || (Pending.size() + nv) * sizeof(ZD_GFXVERTEX) > VBO_SIZE)) Flush();
        PendingMode = mode;
        const size_t first = Pending.size();
        if (mode == GL_TRIANGLE_STRIP) {
            // Keeps strips apart, as joined ones would grow triangles between them. Two quads give
            // the indices 0 1 2 3 RESTART 4 5 6 7.
            if (first) Indices.push_back(RESTART);
            for (uint32_t i = 0; i < nv; i++) Indices.push_back(static_cast<uint32_t>(first + i));
        }
        Pending.resize(first + nv);
        if (stride == sizeof(ZD_GFXVERTEX)) {
            std::memcpy(&Pending[first], vertices, bytes);
        } else {
            // A wider stride is packed down to 32 bytes here, because the vertex array reads the
            // buffer with that fixed step.
            for (uint32_t i = 0; i < nv; i++)
                std::memcpy(&Pending[first + i], static_cast<const uint8_t*>(vertices) + size_t(i) * stride, sizeof(ZD_GFXVERTEX));
        }
        return 0;
    }

    bool Present() override
    {
        Flush();
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(pWindow, &dw, &dh);
        int x, y, w, h;
        GfxLetterbox(static_cast<int>(Params.BackBufferWidth), static_cast<int>(Params.BackBufferHeight), dw, dh, x, y, w, h);
        // Framebuffer 0 is the window. It is cleared over its whole area first, so the bars beside
        // a letterboxed picture are black.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, dw, dh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        bool same = w == static_cast<int>(Params.BackBufferWidth) && h == static_cast<int>(Params.BackBufferHeight);
        // At equal size nearest sampling copies pixel for pixel; a scaled picture is smoothed.
        GLint filter = same ? GL_NEAREST : GL_LINEAR;
        glSamplerParameteri(PresentSampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(PresentSampler, GL_TEXTURE_MAG_FILTER, filter);
        // GfxLetterbox measures y from the top and OpenGL from the bottom. With dh = 1081, h =
        // 1000 and y = 40 the picture starts at 41 from below.
        glViewport(x, dh - y - h, w, h);
        // The last draw may have left these on, and any of them could spoil or drop the picture.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(PresentProg);
        glBindVertexArray(PresentVao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, BackTex);
        glBindSampler(0, PresentSampler);
        // Four corners without a vertex buffer; the shader works them out from gl_VertexID.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Needed here, as Apply sets the parameters of Sampler but does not bind it; later draws
        // would otherwise sample with PresentSampler.
        glBindSampler(0, Sampler);
        glBindVertexArray(Vao);
        SDL_GL_SwapWindow(pWindow);
        StateDirty = true;
        return glGetError() == GL_NO_ERROR;
    }

    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override
    {
        if (!ReadFbo(BackFbo, Params.BackBufferWidth, Params.BackBufferHeight, argb)) return false;
        // Matches a display format without alpha, although the framebuffer does store one.
        for (uint32_t& c : argb) c |= 0xFF000000u;
        width = Params.BackBufferWidth;
        height = Params.BackBufferHeight;
        return true;
    }

    bool ReadRenderTarget(ZD_GFXTEXTURE* target, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override
    {
        auto* t = dynamic_cast<ZD_GFXTEXTUREBASE*>(target);
        // Anything that is not a target of this device goes to the base version, which empties the
        // outputs and returns false. Past this test the owner is this device, so the cast to
        // GLTEXTURE below holds.
        if (!t || t->pOwner != this || !t->IsTarget) return ZD_GFXDEVICE::ReadRenderTarget(target, argb, width, height);
        if (!ReadFbo(static_cast<GLTEXTURE*>(t)->Fbo, t->Width, t->Height, argb)) return false;
        width = t->Width;
        height = t->Height;
        return true;
    }

protected:
    // Nothing is bound yet; Apply or Clear binds the target when it is needed.
    void OnTargetChanged() override { StateDirty = true; }

private:
    // 4 MiB, or 131072 vertices of 32 bytes: the limit of one draw and of one batch.
    static constexpr size_t VBO_SIZE = size_t(4) << 20;
    SDL_GLContext Ctx = nullptr;
    GLint MaxTexture = 0;
    GLint MaxViewport[2] = {0, 0};
    // Viewport size from the last BindTarget, from which Apply derives uScale.
    GLsizei ViewW = 1, ViewH = 1;
    GLuint Prog = 0, Vao = 0, Vbo = 0, Sampler = 0;
    GLuint PresentProg = 0, PresentVao = 0, PresentSampler = 0;
    GLuint BackFbo = 0, BackTex = 0, BackDepth = 0;
    // Cannot collide with a real index, as these stay below 131072.
    static constexpr uint32_t RESTART = 0xFFFFFFFFu;
    GLuint Ibo = 0;
    // Byte position of the next upload in Vbo. It grows by whole vertices, so it divides evenly by
    // 32.
    size_t VboOffset = 0;
    uint64_t DrawCalls = 0;
    // Draws gathered under the current states: their vertices, and for strips the indices with a
    // restart between strips.
    std::vector<ZD_GFXVERTEX> Pending;
    // Counted from the start of the batch, not of the buffer; the base vertex makes up the
    // difference.
    std::vector<uint32_t> Indices;
    GLenum PendingMode = GL_TRIANGLES;
    std::vector<uint16_t> Wide;  // a target as read, 16 bits a channel

    // Hands the batch to the driver in one upload and one draw, then empties it. With nothing
    // gathered it returns at once and leaves StateDirty for the next batch.
    void Flush()
    {
        if (Pending.empty()) return;
        size_t bytes = Pending.size() * sizeof(ZD_GFXVERTEX);
        // Comes before the uploads, because it also binds Vao, which carries the index buffer
        // filled below.
        if (StateDirty) Apply();
        // Uploads go one behind another, so data of earlier draws still in use is not overwritten.
        // At the end of the buffer fresh storage is taken: offset 4194240 plus a quad of 128 bytes
        // passes 4194304 and starts again at 0.
        if (VboOffset + bytes > VBO_SIZE) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(VBO_SIZE), nullptr, GL_STREAM_DRAW);  // orphan, start over
            VboOffset = 0;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(VboOffset), static_cast<GLsizeiptr>(bytes), Pending.data());
        // The batch's first vertex in the buffer: after one quad of 128 bytes the next batch
        // starts at vertex 4.
        const GLint base = static_cast<GLint>(VboOffset / sizeof(ZD_GFXVERTEX));
        if (PendingMode == GL_TRIANGLE_STRIP) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Indices.size() * sizeof(uint32_t)), Indices.data(),
                         GL_STREAM_DRAW);
            // The restart index is recognised before the base is added, so it works at any
            // position in the buffer.
            glDrawElementsBaseVertex(GL_TRIANGLE_STRIP, static_cast<GLsizei>(Indices.size()), GL_UNSIGNED_INT, nullptr, base);
        } else {
            glDrawArrays(PendingMode, base, static_cast<GLsizei>(Pending.size()));
        }
        DrawCalls++;
        VboOffset += bytes;
        Pending.clear();
        Indices.clear();
    }
    GLint uScale = -1, uShift = -1, uHasTex = -1, uColorOp = -1, uColorArg1 = -1, uColorArg2 = -1, uAlphaOp = -1, uAlphaArg1 = -1,
          uAlphaArg2 = -1, uSpecular = -1, uAlphaFunc = -1, uAlphaRef = -1;

    // VSync becomes true only when interval 1 was asked for and SDL accepted it; a refusal leaves
    // the caller to pace the frames.
    void SetInterval() { VSync = SDL_GL_SetSwapInterval(Params.PresentationInterval == 1 ? 1 : 0) == 0 && Params.PresentationInterval == 1; }

    bool Fail(const std::string& why)
    {
        Failure = why;
        return false;
    }

    static std::string Hex(GLenum e)
    {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(e));
        return text;
    }

    // Links both programs and looks the uniforms up once, as the locations hold for the life of a
    // linked program.
    bool MakeProgram()
    {
        PresentProg = GfxLinkShaders(PRESENT_VERTEX_SHADER, PRESENT_FRAGMENT_SHADER, "presenting", &Failure);
        if (!PresentProg) return false;
        Prog = GfxLinkShaders(VERTEX_SHADER, FRAGMENT_SHADER, "drawing", &Failure);
        if (!Prog) return false;
        // glUniform calls act on the program in use, so each program is selected before its
        // sampler is pointed at texture unit 0. That setting is stored in the program and needs no
        // repeating.
        glUseProgram(PresentProg);
        glUniform1i(glGetUniformLocation(PresentProg, "uBack"), 0);
        glUseProgram(Prog);
        uScale = glGetUniformLocation(Prog, "uScale");
        uShift = glGetUniformLocation(Prog, "uShift");
        uHasTex = glGetUniformLocation(Prog, "uHasTex");
        uColorOp = glGetUniformLocation(Prog, "uColorOp");
        uColorArg1 = glGetUniformLocation(Prog, "uColorArg1");
        uColorArg2 = glGetUniformLocation(Prog, "uColorArg2");
        uAlphaOp = glGetUniformLocation(Prog, "uAlphaOp");
        uAlphaArg1 = glGetUniformLocation(Prog, "uAlphaArg1");
        uAlphaArg2 = glGetUniformLocation(Prog, "uAlphaArg2");
        uSpecular = glGetUniformLocation(Prog, "uSpecular");
        uAlphaFunc = glGetUniformLocation(Prog, "uAlphaFunc");
        uAlphaRef = glGetUniformLocation(Prog, "uAlphaRef");
        glUniform1i(glGetUniformLocation(Prog, "uTex"), 0);
        return true;
    }

    // Takes its size from Params, which the caller must have set. The old names are deleted and
    // zeroed first, so two back buffers are not held at once.
    bool MakeBack()
    {
        if (BackFbo) glDeleteFramebuffers(1, &BackFbo);
        if (BackDepth) glDeleteRenderbuffers(1, &BackDepth);
        if (BackTex) glDeleteTextures(1, &BackTex);
        BackFbo = BackDepth = BackTex = 0;
        StateDirty = true;
        return MakeTarget(Params.BackBufferWidth, Params.BackBufferHeight, BackTex, BackDepth, BackFbo);
    }

    // A viewport side of a power of two makes the way to window coordinates and back exact for
    // snapped corners, so the driver interpolates over the very corners the reference device
    // uses. The viewport may reach past the target; only the target's own pixels are drawn.
    GLsizei ViewSide(uint32_t n, GLint most) const
    {
        uint32_t side = 1;
        while (side < n) side <<= 1;
        // 640 gives 1024 and 480 gives 512. Where the driver's limit is below the power of two,
        // the plain side is used.
        return static_cast<GLsizei>(side <= static_cast<uint32_t>(most) ? side : n);
    }

    void BindTarget()
    {
        // A null pTarget stands for the back buffer.
        auto* t = static_cast<GLTEXTURE*>(pTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, t ? t->Fbo : BackFbo);
        uint32_t w = t ? t->Width : Params.BackBufferWidth, h = t ? t->Height : Params.BackBufferHeight;
        ViewW = ViewSide(w, MaxViewport[0]);
        ViewH = ViewSide(h, MaxViewport[1]);
        glViewport(0, 0, ViewW, ViewH);
    }

    // Sends the whole state tables to the driver, without comparing them with what was set before;
    // Flush calls it only when StateDirty is set. New OpenGL state that other methods disturb must
    // be set here as well.
    void Apply()
    {
        StateDirty = false;
        BindTarget();
        glUseProgram(Prog);
        glBindVertexArray(Vao);
        glUniform2f(uScale, 2.0f / static_cast<float>(ViewW), 2.0f / static_cast<float>(ViewH));
        // Lines are nudged off the half-pixel ties so that they light the pixels the reference lights.
        glUniform2f(uShift, 0.5f, 0.5f);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        if (RS[GFX_RS_ZENABLE]) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GLCompare(RS[GFX_RS_ZFUNC]));
            glDepthMask(RS[GFX_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        } else {
            // With the test off OpenGL writes no depth either, so the write mask does not matter.
            glDisable(GL_DEPTH_TEST);
        }
        // Positions count y downwards and are not flipped, so OpenGL, which counts upwards, sees
        // every triangle mirrored: clockwise on the screen is counter-clockwise to it. The front
        // face is therefore GL_CCW, and culling the back removes what is counter-clockwise on the
        // screen.
        switch (RS[GFX_RS_CULLMODE]) {
        case GFX_CULL_CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_FRONT);
            break;
        case GFX_CULL_CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
            glCullFace(GL_BACK);
            break;
        default: glDisable(GL_CULL_FACE); break;
        }
        if (RS[GFX_RS_ALPHABLENDENABLE]) {
            glEnable(GL_BLEND);
            glBlendFunc(GLBlend(RS[GFX_RS_SRCBLEND]), GLBlend(RS[GFX_RS_DESTBLEND]));  // the same for alpha
            glBlendEquation(GLBlendOp(RS[GFX_RS_BLENDOP]));
        } else {
            glDisable(GL_BLEND);
        }
        // The shader runs the comparison for each pixel; a disabled test becomes ALWAYS, which
        // discards nothing.
        glUniform1i(uAlphaFunc, RS[GFX_RS_ALPHATESTENABLE] ? static_cast<GLint>(RS[GFX_RS_ALPHAFUNC]) : static_cast<GLint>(GFX_CMP_ALWAYS));
        glUniform1i(uAlphaRef, static_cast<GLint>(RS[GFX_RS_ALPHAREF] & 0xFF));
        glUniform1i(uSpecular, RS[GFX_RS_SPECULARENABLE] ? 1 : 0);
        glUniform1i(uColorOp, static_cast<GLint>(TSS[GFX_TSS_COLOROP]));
        glUniform1i(uColorArg1, static_cast<GLint>(TSS[GFX_TSS_COLORARG1]));
        glUniform1i(uColorArg2, static_cast<GLint>(TSS[GFX_TSS_COLORARG2]));
        glUniform1i(uAlphaOp, static_cast<GLint>(TSS[GFX_TSS_ALPHAOP]));
        glUniform1i(uAlphaArg1, static_cast<GLint>(TSS[GFX_TSS_ALPHAARG1]));
        glUniform1i(uAlphaArg2, static_cast<GLint>(TSS[GFX_TSS_ALPHAARG2]));

        auto* tex = static_cast<GLTEXTURE*>(pTexture);
        glActiveTexture(GL_TEXTURE0);
        // Without a texture uHasTex makes the shader use white and skip sampling.
        glBindTexture(GL_TEXTURE_2D, tex ? tex->Tex : 0);
        glUniform1i(uHasTex, tex ? 1 : 0);
        // The mip filter is not consulted, as textures here have a single level.
        glSamplerParameteri(Sampler, GL_TEXTURE_MIN_FILTER, SAMP[GFX_SAMP_MINFILTER] >= GFX_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(Sampler, GL_TEXTURE_MAG_FILTER, SAMP[GFX_SAMP_MAGFILTER] >= GFX_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(Sampler, GL_TEXTURE_WRAP_S, GLAddress(SAMP[GFX_SAMP_ADDRESSU]));
        glSamplerParameteri(Sampler, GL_TEXTURE_WRAP_T, GLAddress(SAMP[GFX_SAMP_ADDRESSV]));
    }

    // The target's pixels rounded to 8 bits a channel, as every reader sees them.
    bool ReadFbo(GLuint fbo, uint32_t w, uint32_t h, std::vector<uint32_t>& argb)
    {
        // Gathered draws may belong in the picture about to be read.
        Flush();
        Wide.assign(size_t(w) * h * 4, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        // Rows are stored top first, so they arrive in the caller's order without flipping. A row
        // is 8 bytes a pixel, so the pack alignment of 4 adds no padding.
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_SHORT, Wide.data());
        StateDirty = true;
        argb.resize(size_t(w) * h);
        for (size_t i = 0; i < argb.size(); i++) {
            const uint16_t* p = &Wide[i * 4];
            // The values arrive as R, G, B, A and are packed as ARGB, with alpha in the top byte.
            argb[i] = GfxUnorm16To8(p[3]) << 24 | GfxUnorm16To8(p[0]) << 16 | GfxUnorm16To8(p[1]) << 8 | GfxUnorm16To8(p[2]);
        }
        return glGetError() == GL_NO_ERROR;
    }
};

}  // namespace

// Returns a started device, which the caller owns, or null with the reason in why. hadOpenGL
// separates a window without usable OpenGL from a device that failed after its context was found
// good.
ZD_GFXDEVICE* GfxCreateGLDevice(SDL_Window* window, const ZD_GFXPRESENT& present, std::string* why, bool* hadOpenGL)
{
    if (hadOpenGL) *hadOpenGL = false;
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (why) *why = "the window has no OpenGL" + (driver ? std::string(", as the video driver ") + driver + " offers none" : std::string());
        return nullptr;
    }
    auto* d = new ZD_GFXGL;
    if (!d->Init(window, present)) {
        // Failure and HasOpenGL live in the device, so both are copied out before it is deleted.
        if (why) *why = d->Failure.empty() ? std::string("the OpenGL device could not start") : d->Failure;
        if (hadOpenGL) *hadOpenGL = d->HasOpenGL;
        delete d;
        // Takes back the attributes set by Init, which SDL would apply to later contexts too.
        SDL_GL_ResetAttributes();
        return nullptr;
    }
    return d;
}

namespace {

// The first line of a driver's log, for a note of one line; the whole log goes to the log output.
std::string FirstLine(const std::string& log)
{
    // Leading blank lines are skipped: a log of a newline, "0:3: error" and more lines gives "0:3:
    // error".
    size_t start = log.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "no log";
    size_t end = log.find_first_of("\r\n", start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The driver's log of a shader or of a program, without its terminating NUL.
std::string InfoLog(GLuint id, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating NUL, and is 0 without a log; one byte is kept
    // even then, so there is always room for the terminator.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    const GLsizei room = static_cast<GLsizei>(log.size());
    program ? glGetProgramInfoLog(id, room, nullptr, log.data()) : glGetShaderInfoLog(id, room, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Returns a shader the caller must delete, or 0 with the failed one already deleted. The driver's
// whole log goes to SDL's log and its first line to failure.
GLuint CompileShader(GLenum kind, const char* source, const char* program, std::string* failure)
{
    const char* stage = kind == GL_VERTEX_SHADER ? "vertex" : "fragment";
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    const std::string log = InfoLog(s, false);
    SDL_Log("the %s %s shader did not compile: %s", program, stage, log.c_str());
    if (failure) *failure = std::string("the ") + program + " " + stage + " shader did not compile: " + FirstLine(log);
    glDeleteShader(s);
    return 0;
}

}  // namespace

GLuint GfxLinkShaders(const char* vertex, const char* fragment, const char* program, std::string* failure)
{
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, program, failure);
    // Not compiled when the vertex shader failed, so failure keeps the first error.
    GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, fragment, program, failure) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Still attached, the shaders are only marked here; OpenGL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok) return prog;
    const std::string log = InfoLog(prog, true);
    SDL_Log("the %s shaders did not link: %s", program, log.c_str());
    if (failure) *failure = std::string("the ") + program + " shaders did not link: " + FirstLine(log);
    glDeleteProgram(prog);
    return 0;
}

std::string GfxCurrentGLRenderer()
{
    // glGetString needs a current context. An empty result means the renderer is unknown.
    if (!SDL_GL_GetCurrentContext()) return "";
    const GLubyte* renderer = glGetString(GL_RENDERER);
    return renderer ? reinterpret_cast<const char*>(renderer) : "";
}
