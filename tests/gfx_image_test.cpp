// Textures from image files in memory: formats, sizes, the colour key, refusals and ids.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "gfx/zd_gfx.h"
#include "gfx/zd_gfx_internal.h"
#include "zd_argb_png.h"

namespace {

using BYTES = std::vector<uint8_t>;

enum FORMAT { PNG, PNG_RGB, BMP, TGA, JPG };

BYTES Encode(FORMAT f, int w, int h, const std::vector<uint32_t>& argb)
{
    BYTES out;
    int comp = (f == PNG || f == TGA) ? 4 : 3;
    BYTES px = ArgbChannels(argb, comp);
    switch (f) {
    case PNG:
    case PNG_RGB: stbi_write_png_to_func(AppendWritten, &out, w, h, comp, px.data(), w * comp); break;
    case BMP: stbi_write_bmp_to_func(AppendWritten, &out, w, h, comp, px.data()); break;
    case TGA: stbi_write_tga_to_func(AppendWritten, &out, w, h, comp, px.data()); break;
    case JPG: stbi_write_jpg_to_func(AppendWritten, &out, w, h, comp, px.data(), 100); break;
    }
    return out;
}

class IMAGES : public ::testing::Test {
protected:
    std::unique_ptr<ZD_GFXDEVICE> D;
    void SetUp() override
    {
        ZD_GFXPRESENT p;
        p.BackBufferWidth = 16;
        p.BackBufferHeight = 16;
        D.reset(CreateReferenceDevice(p));
        ASSERT_TRUE(D);
    }
    // The texels of a texture, read back by drawing it 1:1 into a target with no tests and no blending.
    std::vector<uint32_t> Texels(ZD_GFXTEXTURE* t)
    {
        ZD_GFXTEXTURE* target = D->CreateRenderTarget(t->Width, t->Height);
        EXPECT_TRUE(target);
        if (!target) return {};
        D->SetRenderTarget(target);
        D->SetRenderState(GFX_RS_ZENABLE, 0);
        D->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
        D->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
        D->SetFVF(GFX_FVF_TLVERTEX);
        D->SetTexture(0, t);
        float w = float(t->Width) - 0.5f, h = float(t->Height) - 0.5f;
        ZD_GFXVERTEX q[4] = {{-0.5f, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                             {-0.5f, h, 0.5f, 0.5f, 0xFFFFFFFF, 0, 0, 1},
                             {w, -0.5f, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 0},
                             {w, h, 0.5f, 0.5f, 0xFFFFFFFF, 0, 1, 1}};
        EXPECT_EQ(D->DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, 32), 0);
        std::vector<uint32_t> px;
        uint32_t pw, ph;
        EXPECT_TRUE(D->ReadRenderTarget(target, px, pw, ph));
        D->SetRenderTarget(nullptr);
        delete target;
        return px;
    }
};

const std::vector<uint32_t> PICTURE = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFF123456, 0xFFFFFFFF};  // 3 by 2

TEST_F(IMAGES, EveryFormatDecodesAtItsOwnSize)
{
    for (FORMAT f : {PNG, PNG_RGB, BMP, TGA, JPG}) {
        SCOPED_TRACE(f);
        BYTES file = Encode(f, 3, 2, PICTURE);
        ZD_GFXTEXTURE* t = D->CreateTextureFromMemory(file.data(), file.size(), 0);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width, 3u);
        EXPECT_EQ(t->Height, 2u);
        std::vector<uint32_t> px = Texels(t);
        ASSERT_EQ(px.size(), PICTURE.size());
        for (size_t i = 0; i < px.size(); i++) {
            if (f == JPG) {  // lossy: near, and opaque
                EXPECT_EQ(px[i] >> 24, 0xFFu);
                continue;
            }
            EXPECT_EQ(px[i], PICTURE[i]) << i;
        }
        delete t;
    }
    // A non-power-of-two size stays as it is.
    std::vector<uint32_t> wide(300 * 2, 0xFF808080);
    BYTES file = Encode(PNG, 300, 2, wide);
    std::unique_ptr<ZD_GFXTEXTURE> t(D->CreateTextureFromMemory(file.data(), file.size(), 0));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width, 300u);
    EXPECT_EQ(t->Height, 2u);
}

TEST_F(IMAGES, GifGivesItsFirstFrameWithTransparency)
{
    // 2 by 1, two-colour palette (red, blue), colour 1 transparent.
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,  // screen, global palette of 2
                           0xFF, 0, 0, 0, 0, 0xFF,                                 // red, blue
                           0x21, 0xF9, 4, 1, 0, 0, 1, 0,                          // graphic control: transparent index 1
                           0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,                       // image descriptor
                           2, 2, 0x44, 0x0A, 0, 0x3B};                            // LZW data (indices 0, 1), trailer
    ZD_GFXTEXTURE* t = D->CreateTextureFromMemory(gif, sizeof gif, 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width, 2u);
    EXPECT_EQ(t->Height, 1u);
    std::vector<uint32_t> px = Texels(t);
    ASSERT_EQ(px.size(), 2u);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[1] >> 24, 0u);
    delete t;
}

TEST_F(IMAGES, ColourKeyTurnsExactMatchesTransparentBlack)
{
    struct CASE {
        FORMAT format;
        uint32_t key;
        uint32_t expect3;  // the magenta texel
        uint32_t expect4;
    } cases[] = {
        {PNG, 0xFFFF00FF, 0, 0xFF123456},          {BMP, 0xFFFF00FF, 0, 0xFF123456},
        {PNG, 0, 0xFFFF00FF, 0xFF123456},          {PNG, 0x00FF00FF, 0xFFFF00FF, 0xFF123456},  // the alpha must match too
        {PNG_RGB, 0xFF123456, 0xFFFF00FF, 0},      {TGA, 0xFFFF00FE, 0xFFFF00FF, 0xFF123456},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " key " << std::hex << c.key);
        BYTES file = Encode(c.format, 3, 2, PICTURE);
        ZD_GFXTEXTURE* t = D->CreateTextureFromMemory(file.data(), file.size(), c.key);
        ASSERT_TRUE(t);
        std::vector<uint32_t> px = Texels(t);
        ASSERT_EQ(px.size(), 6u);
        EXPECT_EQ(px[3], c.expect3);
        EXPECT_EQ(px[4], c.expect4);
        EXPECT_EQ(px[0], 0xFFFF0000u);
        delete t;
    }
}

TEST_F(IMAGES, BadBytesGiveNoTexture)
{
    BYTES good = Encode(PNG, 3, 2, PICTURE);
    BYTES truncated(good.begin(), good.begin() + good.size() / 2);
    BYTES garbage(64, 0x5A);
    // A PNG header that claims 100000 by 100000 pixels.
    BYTES huge = good;
    const uint8_t dims[8] = {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0};
    std::memcpy(&huge[16], dims, 8);
    EXPECT_EQ(D->CreateTextureFromMemory(nullptr, 10, 0), nullptr);
    EXPECT_EQ(D->CreateTextureFromMemory(good.data(), 0, 0), nullptr);
    EXPECT_EQ(D->CreateTextureFromMemory(truncated.data(), truncated.size(), 0), nullptr);
    EXPECT_EQ(D->CreateTextureFromMemory(garbage.data(), garbage.size(), 0), nullptr);
    EXPECT_EQ(D->CreateTextureFromMemory(huge.data(), huge.size(), 0), nullptr);
    std::vector<uint32_t> argb;
    uint32_t w = 7, h = 7;
    EXPECT_FALSE(GfxDecodeImage(huge.data(), huge.size(), 0, argb, w, h));
    EXPECT_EQ(w, 0u);
    EXPECT_TRUE(argb.empty());
}

TEST_F(IMAGES, EveryTextureHasItsOwnId)
{
    BYTES file = Encode(PNG, 3, 2, PICTURE);
    std::set<uint64_t> ids;
    std::vector<std::unique_ptr<ZD_GFXTEXTURE>> alive;
    ZD_GFXPRESENT p;
    p.BackBufferWidth = 8;
    p.BackBufferHeight = 8;
    std::unique_ptr<ZD_GFXDEVICE> other(CreateReferenceDevice(p));
    for (int i = 0; i < 20; i++) {
        // Freed and made again, a texture may get the same address but never the same id.
        std::unique_ptr<ZD_GFXTEXTURE> t(D->CreateTextureFromMemory(file.data(), file.size(), 0));
        ASSERT_TRUE(t);
        EXPECT_NE(t->Id, 0u);
        EXPECT_TRUE(ids.insert(t->Id).second);
        std::unique_ptr<ZD_GFXTEXTURE> u(other->CreateTextureFromMemory(file.data(), file.size(), 0));
        EXPECT_TRUE(ids.insert(u->Id).second);
        std::unique_ptr<ZD_GFXTEXTURE> target(D->CreateRenderTarget(4, 4));
        EXPECT_TRUE(ids.insert(target->Id).second);
        if (i % 2) alive.push_back(std::move(t));
    }
}

}  // namespace
