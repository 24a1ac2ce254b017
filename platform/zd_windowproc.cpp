#include "zd_system.h"

bool ZD_SYSTEM::Init(ZD_WINDOW* window)
{
    pWindow = window;
    ResetRequest = false;
    ToggleCountdown = 0;
    return true;
}

void ZD_SYSTEM::FillPresentParams()
{
    PresentParams.BackBufferWidth = static_cast<uint32_t>(ScreenMode ? FullW : WindowW);
    PresentParams.BackBufferHeight = static_cast<uint32_t>(ScreenMode ? FullH : WindowH);
    PresentParams.Windowed = ScreenMode == 0;
    PresentParams.FullScreenRefresh = ScreenMode ? 60 : 0;
    PresentParams.PresentationInterval = 1;
    PresentParams.SwapEffect = 1;
}

void ZD_SYSTEM::ReleasePlayTarget()
{
    if (!pPlayTarget) return;
    if (pDevice) pDevice->SetRenderTarget(nullptr);
    delete pPlayTarget;
    pPlayTarget = nullptr;
}

bool ZD_SYSTEM::CreatePlayTarget(int32_t width, int32_t height)
{
    ReleasePlayTarget();
    if (!pDevice || width <= 0 || height <= 0) return false;
    pPlayTarget = pDevice->CreateRenderTarget(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return pPlayTarget != nullptr;
}

bool ZD_SYSTEM::ResetDevice()
{
    // Only a stage holds a play-field target, so only then is one made again.
    bool hadTarget = pPlayTarget != nullptr;
    ReleasePlayTarget();
    if (!pDevice || !pDevice->Reset(PresentParams)) {
        ToggleCountdown = 0;  // let the next Enter try again instead of locking the program
        return false;
    }
    // The device forgot its texture and vertex format.
    CacheTextureId = 0;
    CacheFVF = 0;
    // The mode may have changed with the reset: the pacing is decided again from the one in use.
    if (!ChoosePacing()) {
        ToggleCountdown = 0;
        return false;
    }
    return hadTarget ? CreatePlayTarget(PlayW, PlayH) : true;
}

void ZD_SYSTEM::ClipCursorToScreen()
{
    if (pWindow) pWindow->ClipCursor(ScreenMode == 1);
}

void ResizeGameWindow()
{
    ZD_SYSTEM& s = System;
    // The outer rectangle: the client area of the window size grown by the frame.
    s.WindowRect = ZD_WINRECT{0, 0, s.WindowW, s.WindowH};
    if (s.pWindow) {
        ZD_WINRECT m = s.pWindow->FrameMargins();
        s.WindowRect.Right += m.Left + m.Right;
        s.WindowRect.Bottom += m.Top + m.Bottom;
        s.pWindow->SetPos(s.WindowRect.Left + 100, s.WindowRect.Top + 100, s.WindowW, s.WindowH, true);
    }
    // Kept: the saved rectangle stands at (0, 0), so the window leaves (100, 100) for the screen's
    // corner when the toggle's countdown ends.
    s.SavedWindowRect = s.WindowRect;
    if (s.ScreenMode == 1) s.WindowRect = ZD_WINRECT{0, 0, s.FullW, s.FullH};
}

void RestoreSavedWindow()
{
    ZD_SYSTEM& s = System;
    // The frame goes to the saved corner; the client area keeps the window size, of which the saved
    // size is made, even where the frame was unknown when it was saved (a full-screen start).
    if (s.pWindow) s.pWindow->SetPos(s.SavedWindowRect.Left, s.SavedWindowRect.Top, s.WindowW, s.WindowH, true);
}

int64_t WindowProc(ZD_WINDOW* window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message) {
    case ZD_WM_DESTROY:
        if (window) window->PostQuitMessage(0);
        break;
    case ZD_WM_KEYDOWN:
        if (wParam == ZD_VK_RETURN) RequestScreenToggle();
        if (wParam == ZD_VK_ESCAPE && window) window->PostQuitMessage(0);
        break;
    case ZD_WM_SYSCOMMAND:
        // Sizing, moving, maximising, the menu key and monitor power-off are refused; compared whole.
        if (wParam == 0xF000 || wParam == 0xF010 || wParam == 0xF030 || wParam == 0xF100 || wParam == 0xF170) return 1;
        break;
    default: break;
    }
    return 0;
}

void RequestScreenToggle()
{
    ZD_SYSTEM& s = System;
    if (s.ToggleCountdown > 0) return;
    s.PresentParams.SwapEffect = 1;
    s.PresentParams.PresentationInterval = 1;
    if (s.ScreenMode == 0) {
        s.PresentParams.Windowed = false;
        s.PresentParams.FullScreenRefresh = 60;
        s.ScreenMode = 1;
    } else {
        s.PresentParams.Windowed = true;
        s.PresentParams.FullScreenRefresh = 0;
        s.ScreenMode = 0;
    }
    s.PresentParams.BackBufferWidth = static_cast<uint32_t>(s.FullW);
    s.PresentParams.BackBufferHeight = static_cast<uint32_t>(s.FullH);
    s.ResetRequest = true;
    s.ToggleCountdown = 60;
}

void SetDefaultRenderStates()
{
    ZD_SYSTEM& s = System;
    if (ZD_GFXDEVICE* d = s.pDevice) {
        d->SetRenderState(GFX_RS_ZENABLE, 1);
        d->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL);
        d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        d->SetRenderState(GFX_RS_DITHERENABLE, 0);
        d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
        d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
        d->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
        d->SetRenderState(GFX_RS_ALPHAREF, 1);
        d->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATEREQUAL);
        d->SetRenderState(GFX_RS_NORMALIZENORMALS, 1);
        d->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
        d->SetRenderState(GFX_RS_BLENDOPALPHA, GFX_BLENDOP_ADD);
        d->SetRenderState(GFX_RS_SPECULARENABLE, 1);
        d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
        d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
        d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
        d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
        d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
        d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
        d->SetSamplerState(0, GFX_SAMP_MINFILTER, GFX_FILTER_POINT);
        d->SetSamplerState(0, GFX_SAMP_MAGFILTER, GFX_FILTER_POINT);
        d->SetSamplerState(0, GFX_SAMP_MIPFILTER, GFX_FILTER_NONE);
        d->SetSamplerState(0, GFX_SAMP_ADDRESSU, GFX_ADDRESS_CLAMP);
        d->SetSamplerState(0, GFX_SAMP_ADDRESSV, GFX_ADDRESS_CLAMP);
        d->SetVertexShaderNone();
        d->SetFVF(GFX_FVF_TLVERTEX);  // directly, not through the cache
    }
    s.CacheFilter = 0;
    s.CacheBlend = 0;
    s.CacheAddress = 0;
}
