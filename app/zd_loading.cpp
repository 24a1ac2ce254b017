#include "zd_loading.h"

#include <algorithm>

#include "gfx/zd_gfx.h"
#include "os/zd_window.h"
#include "zd_filesys.h"

bool ZD_LOADINGPICTURE::Load(std::string_view name)
{
    Release();
    int32_t size = GetPlainFileSize(name);  // a FIFO or a folder has no size and is no picture
    if (size <= 0 || size > MAX_FILE_BYTES) return false;
    Bytes.resize(static_cast<size_t>(size));
    int32_t got = ReadFileAt(name, Bytes.data(), size, 0);
    uint32_t w = 0, h = 0;
    // An unreadable header is left to the device, which refuses it; a readable one that claims
    // too much is refused here, before any decoder sees it.
    if (got <= 0 || (GfxReadImageSize(Bytes.data(), static_cast<size_t>(got), w, h) && uint64_t{w} * h > MAX_PIXELS)) {
        Release();
        return false;
    }
    Bytes.resize(static_cast<size_t>(got));
    return true;
}

void ZD_LOADINGPICTURE::Show(ZD_GFXDEVICE* d, uint32_t backW, uint32_t backH) const
{
    if (!d || backW == 0 || backH == 0) return;
    // Made anew for each showing, so that no texture outlives the device or a reset of it.
    ZD_GFXTEXTURE* t = Bytes.empty() ? nullptr : d->CreateTextureFromMemory(Bytes.data(), Bytes.size(), 0);
    d->SetRenderTarget(nullptr);
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 0.0f);
    if (t && t->Width > 0 && t->Height > 0) {
        d->BeginScene();
        // A device as made or reset: depth test, culling and wrapping would hide or smear the quad.
        d->SetRenderState(GFX_RS_ZENABLE, 0);
        d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(GFX_RS_ALPHATESTENABLE, 0);
        d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
        d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
        d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
        d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
        const bool scaled = backW != AREA_W || backH != AREA_H;
        d->SetSamplerState(0, GFX_SAMP_MINFILTER, scaled ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
        d->SetSamplerState(0, GFX_SAMP_MAGFILTER, scaled ? GFX_FILTER_LINEAR : GFX_FILTER_POINT);
        d->SetSamplerState(0, GFX_SAMP_ADDRESSU, GFX_ADDRESS_CLAMP);
        d->SetSamplerState(0, GFX_SAMP_ADDRESSV, GFX_ADDRESS_CLAMP);
        d->SetFVF(GFX_FVF_TLVERTEX);
        d->SetTexture(0, t);
        // The area's pixels, as many as the picture has, spread over the back buffer.
        const uint32_t w = std::min<uint32_t>(t->Width, AREA_W), h = std::min<uint32_t>(t->Height, AREA_H);
        const float r = static_cast<float>(w) * static_cast<float>(backW) / AREA_W - 0.5f;
        const float b = static_cast<float>(h) * static_cast<float>(backH) / AREA_H - 0.5f;
        const float u = static_cast<float>(w) / static_cast<float>(t->Width), v = static_cast<float>(h) / static_cast<float>(t->Height);
        const ZD_GFXVERTEX quad[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, 0},
                                      {-0.5f, b, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0, v},
                                      {r, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0, u, 0},
                                      {r, b, 0.5f, 1.0f, 0xFFFFFFFFu, 0, u, v}};
        d->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, quad, sizeof quad[0]);
        d->SetTexture(0, nullptr);
        d->EndScene();
    }
    d->Present();
    delete t;
}

ZD_GFXDEVICE* CreateLoadingDevice(ZD_WINDOW& window, std::string* note)
{
    if (!window.pWindow) return nullptr;
    ZD_GFXPRESENT present;
    present.BackBufferWidth = ZD_LOADINGPICTURE::AREA_W;
    present.BackBufferHeight = ZD_LOADINGPICTURE::AREA_H;
    present.Windowed = true;
    return CreateGfxDeviceAs(window.pWindow, present, GfxChoiceFromEnvironment(), note);
}
