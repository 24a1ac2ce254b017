// A drawing device that counts the draws reaching the device behind it, which it owns and hands
// everything on to: what a frame or a drawing pass really asks of a device.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/zd_gfx.h"

// Stands in front of another device and passes each call through with its arguments and result
// unchanged, adding to a running total on the two drawing calls. Code that draws through this
// object needs no change, and the total can be read from outside at any time. The wrapped device
// must not be null, since the calls go to it unchecked.
class ZD_COUNTING_DEVICE final : public ZD_GFXDEVICE {
public:
    std::unique_ptr<ZD_GFXDEVICE> D;
    // Nothing in the class sets this back to zero, not even Reset or Present; for the draws of one
    // frame, take the difference between two readings.
    uint64_t Draws = 0;
    // Takes ownership of the pointer: the device is deleted along with this object, so the caller
    // must not delete it too.
    explicit ZD_COUNTING_DEVICE(ZD_GFXDEVICE* d) : D(d) {}
    ZD_GFXTEXTURE* CreateTextureFromMemory(const void* b, size_t n, uint32_t k, ZD_GFXREFUSAL* r) override
    {
        return D->CreateTextureFromMemory(b, n, k, r);
    }
    ZD_GFXTEXTURE* CreateRenderTarget(uint32_t w, uint32_t h) override { return D->CreateRenderTarget(w, h); }
    ZD_GFXSTATE TestCooperativeLevel() override { return D->TestCooperativeLevel(); }
    bool Reset(const ZD_GFXPRESENT& p) override { return D->Reset(p); }
    void SetRenderState(ZD_GFXRENDERSTATE s, uint32_t v) override { D->SetRenderState(s, v); }
    void SetTextureStageState(uint32_t st, ZD_GFXSTAGESTATE s, uint32_t v) override { D->SetTextureStageState(st, s, v); }
    void SetSamplerState(uint32_t sa, ZD_GFXSAMPLERSTATE s, uint32_t v) override { D->SetSamplerState(sa, s, v); }
    void SetVertexShaderNone() override { D->SetVertexShaderNone(); }
    void SetFVF(uint32_t f) override { D->SetFVF(f); }
    void SetTexture(uint32_t s, ZD_GFXTEXTURE* t) override { D->SetTexture(s, t); }
    void SetRenderTarget(ZD_GFXTEXTURE* t) override { D->SetRenderTarget(t); }
    void Clear(uint32_t f, uint32_t c, float z) override { D->Clear(f, c, z); }
    void BeginScene() override { D->BeginScene(); }
    void EndScene() override { D->EndScene(); }
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE t, uint32_t n, const void* v, uint32_t s) override
    {
        // Counted before the call, whatever the device returns, so a draw that it turns down is in
        // the total as well.
        Draws++;
        return D->DrawPrimitiveUP(t, n, v, s);
    }
    // Each quad of a run is a draw; the run goes on whole.
    void DrawUprightQuads(const ZD_GFXVERTEX* corners, uint32_t count) override
    {
        // A run of 5 quads adds 5. If the device splits the run into single draws of its own,
        // those calls do not come back through this object, so they are not counted twice.
        Draws += count;
        D->DrawUprightQuads(corners, count);
    }
    bool Present() override { return D->Present(); }
    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) override { return D->ReadBackBuffer(argb, w, h); }
    bool ReadRenderTarget(ZD_GFXTEXTURE* t, std::vector<uint32_t>& argb, uint32_t& w, uint32_t& h) override
    {
        return D->ReadRenderTarget(t, argb, w, h);
    }
    bool IsVSync() const override { return D->IsVSync(); }
    bool IsHardware() const override { return D->IsHardware(); }
    // This is the inner device's own figure, separate from Draws and free to differ from it.
    uint64_t DriverDrawCalls() const override { return D->DriverDrawCalls(); }
};
