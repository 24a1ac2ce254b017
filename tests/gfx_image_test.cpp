// Textures from image files in memory: formats, sizes, the colour key, refusals and ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// Only to confirm that the forged headers below read as the sizes they claim.
#include "stb_image_private.h"

#include "gfx/zd_gfx.h"
#include "gfx/zd_gfx_internal.h"
#include "packed_png.h"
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
    // Each is refused for what its bytes are, so the same bytes need never be tried again.
    const std::pair<const uint8_t*, size_t> refused[] = {
        {nullptr, 10}, {good.data(), 0}, {truncated.data(), truncated.size()}, {garbage.data(), garbage.size()}, {huge.data(), huge.size()}};
    for (auto [bytes, size] : refused) {
        ZD_GFXREFUSAL why = ZD_GFXREFUSAL::NONE;
        EXPECT_EQ(D->CreateTextureFromMemory(bytes, size, 0, &why), nullptr) << size;
        EXPECT_EQ(why, ZD_GFXREFUSAL::IMAGE) << size;
    }
    ZD_GFXREFUSAL why = ZD_GFXREFUSAL::DEVICE;
    std::unique_ptr<ZD_GFXTEXTURE> made(D->CreateTextureFromMemory(good.data(), good.size(), 0, &why));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(why, ZD_GFXREFUSAL::NONE);
    std::vector<uint32_t> argb;
    uint32_t w = 7, h = 7;
    EXPECT_FALSE(GfxDecodeImage(huge.data(), huge.size(), 0, argb, w, h));
    EXPECT_EQ(w, 0u);
    EXPECT_TRUE(argb.empty());
}

// Headers forged by hand, padded with zeros to `total` bytes: the claim of the header against what
// the bytes behind it can hold.
void Put16(BYTES& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(BYTES& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Put16Big(BYTES& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER (54 bytes), uncompressed; a full palette below 16 bits.
BYTES ForgedBmp(uint32_t w, uint32_t h, uint32_t bits, size_t total)
{
    BYTES b(std::max<size_t>(total, 54), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 54 + (bits < 16 ? 4u << bits : 0u));
    Put32(b, 14, 40);
    Put32(b, 18, w);
    Put32(b, 22, h);
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    b.resize(total);
    return b;
}

// 18-byte header, no id, no colour map; type 2 uncompressed, 10 run-length.
BYTES ForgedTga(uint32_t w, uint32_t h, uint8_t type, uint8_t bits, size_t total)
{
    BYTES b(std::max<size_t>(total, 18), 0);
    b[2] = type;
    Put16(b, 12, w);
    Put16(b, 14, h);
    b[16] = bits;
    b[17] = 0x20;  // top row first
    b.resize(total);
    return b;
}

BYTES ForgedPng(uint32_t w, uint32_t h, size_t total)
{
    BYTES b(std::max<size_t>(total, 33), 0);
    const uint8_t head[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    std::memcpy(b.data(), head, 16);
    Put16Big(b, 16, w >> 16);
    Put16Big(b, 18, w & 0xFFFF);
    Put16Big(b, 20, h >> 16);
    Put16Big(b, 22, h & 0xFFFF);
    b[24] = 8;  // bit depth
    b[25] = 6;  // RGBA
    return b;
}

// Start of image, then a baseline frame header of three components.
BYTES ForgedJpeg(uint32_t w, uint32_t h, size_t total)
{
    BYTES b(std::max<size_t>(total, 21), 0);
    const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 0, 0, 0, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
    std::memcpy(b.data(), head, sizeof head);
    Put16Big(b, 7, h);
    Put16Big(b, 9, w);
    return b;
}

// Logical screen of w by h, no palette.
BYTES ForgedGif(uint32_t w, uint32_t h, size_t total)
{
    BYTES b(std::max<size_t>(total, 13), 0);
    std::memcpy(b.data(), "GIF89a", 6);
    Put16(b, 6, w);
    Put16(b, 8, h);
    return b;
}

TEST_F(IMAGES, HeadersClaimingMoreThanTheirBytesHoldAreRefusedBeforeDecoding)
{
    struct CASE {
        const char* What;
        BYTES File;
        bool Fits;
    } cases[] = {
        // The stalled start-up: 4 KB claiming 65535 by 65535.
        {"bmp 65535 square in 4 KB", ForgedBmp(65535, 65535, 24, 4096), false},
        {"bmp 16384 square in 4 KB", ForgedBmp(16384, 16384, 24, 4096), false},
        // 3 by 2 at 24 bits: rows of 9 bytes padded to 12; the last row may lack its padding.
        {"bmp 3x2 one byte short", ForgedBmp(3, 2, 24, 54 + 20), false},
        {"bmp 3x2 last row unpadded", ForgedBmp(3, 2, 24, 54 + 21), true},
        {"bmp 3x2 padded", ForgedBmp(3, 2, 24, 54 + 24), true},
        // 1-bit rows: 17 pixels take 3 bytes, padded to 4; the two-colour palette comes first.
        {"bmp 17x3 mono", ForgedBmp(17, 3, 1, 54 + 8 + 4 + 4 + 3), true},
        {"bmp 17x3 mono short", ForgedBmp(17, 3, 1, 54 + 8 + 4 + 4 + 2), false},
        {"tga 3x2 rgba", ForgedTga(3, 2, 2, 32, 18 + 24), true},
        {"tga 3x2 rgba one byte short", ForgedTga(3, 2, 2, 32, 18 + 23), false},
        {"tga 16384 square in 4 KB", ForgedTga(16384, 16384, 2, 32, 4096), false},
        // Run-length packets of 1 + 4 bytes hold at most 128 pixels each: 10 packets, 1280 pixels.
        {"tga rle 1280 pixels in 10 packets", ForgedTga(1280, 1, 10, 32, 18 + 50), true},
        {"tga rle 1281 pixels in 10 packets", ForgedTga(1281, 1, 10, 32, 18 + 50), false},
        {"tga rle 16384 square in 4 KB", ForgedTga(16384, 16384, 10, 32, 4096), false},
        // Deflate packs at most 1032 bytes into one and a pixel takes at least a bit:
        // 16384 * 16384 / 8 / 1032 = 32513.98 bytes.
        {"png 16384 square in 4 KB", ForgedPng(16384, 16384, 4096), false},
        {"png 16384 square in 32513 bytes", ForgedPng(16384, 16384, 32513), false},
        {"png 16384 square in 32514 bytes", ForgedPng(16384, 16384, 32514), true},
        {"png 16385 wide", ForgedPng(16385, 1, 1 << 20), false},
        // At least one bit per 8 by 8 block of a component sampled at a quarter: 2048 pixels a byte.
        {"jpeg 4096 square in 8191 bytes", ForgedJpeg(4096, 4096, 8191), false},
        {"jpeg 4096 square in 8192 bytes", ForgedJpeg(4096, 4096, 8192), true},
        {"jpeg 16384 square in 4 KB", ForgedJpeg(16384, 16384, 4096), false},
        // A 12-bit code for at most 4096 pixels: 1024 * 1024 * 12 / 8 / 4096 = 384 bytes.
        {"gif 1024 square in 383 bytes", ForgedGif(1024, 1024, 383), false},
        {"gif 1024 square in 384 bytes", ForgedGif(1024, 1024, 384), true},
        {"gif 16384 square in 4 KB", ForgedGif(16384, 16384, 4096), false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        int w = 0, h = 0, n = 0;
        ASSERT_TRUE(stbi_info_from_memory(c.File.data(), int(c.File.size()), &w, &h, &n)) << "the forged header must read";
        EXPECT_EQ(GfxImageFitsItsBytes(c.File.data(), c.File.size(), uint32_t(w), uint32_t(h)), c.Fits);
        if (!c.Fits) {
            std::vector<uint32_t> argb;
            uint32_t dw = 7, dh = 7;
            EXPECT_FALSE(GfxDecodeImage(c.File.data(), c.File.size(), 0, argb, dw, dh));
            EXPECT_EQ(dw, 0u);
            EXPECT_TRUE(argb.empty());
            EXPECT_EQ(D->CreateTextureFromMemory(c.File.data(), c.File.size(), 0), nullptr);
        }
    }
}

TEST_F(IMAGES, AnImageThatUnfoldsPastThePixelBoundIsRefusedFromItsHeader)
{
    // Each of these passes the per-side cap and fits its bytes, so only the bound on the total
    // stands between a small file and a texture of its claimed size.
    struct CASE {
        const char* What;
        uint32_t W, H;
        bool Made;
    } cases[] = {
        {"4096 square, at the bound", 4096, 4096, true},
        {"16384 by 1024, at the bound", 16384, 1024, true},
        {"4097 by 4096, one column past it", 4097, 4096, false},
        {"16384 by 1025, one row past it", 16384, 1025, false},
        {"16384 square", 16384, 16384, false},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        BYTES file = PackedBlackPng(c.W, c.H);
        ASSERT_LT(file.size(), size_t(2) << 20) << "the test image must be small";
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(GfxReadImageSize(file.data(), file.size(), w, h));
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
        ASSERT_TRUE(GfxImageFitsItsBytes(file.data(), file.size(), w, h));
        std::unique_ptr<ZD_GFXTEXTURE> t(D->CreateTextureFromMemory(file.data(), file.size(), 0));
        EXPECT_EQ(t != nullptr, c.Made);
        if (t) {
            EXPECT_EQ(t->Width, c.W);
            EXPECT_EQ(t->Height, c.H);
        }
    }
}

TEST_F(IMAGES, TheHeaderSizeIsReadWithoutDecoding)
{
    BYTES good = Encode(PNG, 3, 2, PICTURE);
    struct CASE {
        const char* What;
        BYTES File;
        bool Read;
        uint32_t W, H;
    } cases[] = {
        {"png", good, true, 3, 2},
        {"bmp", Encode(BMP, 5, 7, std::vector<uint32_t>(35, 0xFF102030)), true, 5, 7},
        // A header alone: nothing behind it to decode, and the claim still reads.
        {"png header of 16384 square", ForgedPng(16384, 16384, 64), true, 16384, 16384},
        {"bmp header of 300 by 200", ForgedBmp(300, 200, 24, 54), true, 300, 200},
        {"a side past 16384", ForgedPng(16385, 1, 64), false, 0, 0},
        {"not an image", BYTES(64, 0x5A), false, 0, 0},
        {"empty", BYTES(), false, 0, 0},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.What);
        uint32_t w = 9, h = 9;
        EXPECT_EQ(GfxReadImageSize(c.File.data(), c.File.size(), w, h), c.Read);
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
    }
}

TEST_F(IMAGES, LargeImagesThatPackWellStillDecode)
{
    // Big and plain: every format packs these far below its limit, so none may be refused.
    std::vector<uint32_t> plain(1024 * 1024, 0xFF336699);
    for (FORMAT f : {PNG, JPG, BMP, TGA}) {
        SCOPED_TRACE(f);
        BYTES file = Encode(f, 1024, 1024, plain);
        std::unique_ptr<ZD_GFXTEXTURE> t(D->CreateTextureFromMemory(file.data(), file.size(), 0));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Width, 1024u);
        EXPECT_EQ(t->Height, 1024u);
    }
    // The exact bytes of an uncompressed 3 by 2 BMP without the last row's padding decode.
    BYTES bmp = ForgedBmp(3, 2, 24, 54 + 21);
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(GfxDecodeImage(bmp.data(), bmp.size(), 0, argb, w, h));
    EXPECT_EQ(argb.size(), 6u);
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
