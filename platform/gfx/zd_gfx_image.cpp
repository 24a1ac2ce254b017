// Image files to texture pixels. The decoder is compiled here with internal linkage so that other
// users of stb in the program keep their own copy.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "gfx/zd_gfx_internal.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS GFX_MAX_SIDE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Bytes a BMP's rows need after its pixel offset: every row but the last padded to 4 bytes, the last
// counted without its padding so that writers who drop it still pass.
bool BmpFits(const uint8_t* p, size_t size, uint64_t w, uint64_t h)
{
    if (size < 26) return false;
    uint32_t headerSize = Le32(p + 14);
    uint64_t bits = headerSize == 12 ? Le16(p + 24) : (size >= 30 ? Le16(p + 28) : 0);
    uint32_t compression = headerSize >= 40 && size >= 34 ? Le32(p + 30) : 0;
    // The rows start at the file's pixel offset, never inside the headers.
    uint64_t headers = std::max<uint64_t>(14ull + headerSize, Le32(p + 10));
    uint64_t available = size > headers ? size - headers : 0;
    if (compression == 1 || compression == 2) return w * h <= 128 * available;  // run-length: at most 255 pixels per 2 bytes
    if (bits == 0 || bits > 32) return false;
    uint64_t row = (w * bits + 7) / 8, stride = (w * bits + 31) / 32 * 4;
    return stride * (h - 1) + row <= available;
}

bool TgaFits(const uint8_t* p, size_t size, uint64_t w, uint64_t h)
{
    if (size < 18) return false;
    uint64_t pixelBytes = (static_cast<uint64_t>(p[16]) + 7) / 8;
    if (pixelBytes == 0) return false;
    uint64_t mapBytes = p[1] ? static_cast<uint64_t>(Le16(p + 5)) * ((static_cast<uint64_t>(p[7]) + 7) / 8) : 0;
    uint64_t headers = 18ull + p[0] + mapBytes;
    uint64_t available = size > headers ? size - headers : 0;
    // Run-length packets hold at most 128 pixels in one header byte and one pixel value.
    if (p[2] & 8) return w * h <= 128 * (available / (1 + pixelBytes));
    return w * h * pixelBytes <= available;
}

}  // namespace

bool GfxImageFitsItsBytes(const void* bytes, size_t size, uint32_t width, uint32_t height)
{
    if (!bytes || width == 0 || height == 0 || width > GFX_MAX_SIDE || height > GFX_MAX_SIDE) return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint64_t w = width, h = height, n = size;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1A\n", 8) == 0) {
        // Deflate gives at most 1032 bytes per byte, and every pixel takes at least one bit.
        return (w * h + 7) / 8 <= 1032 * n;
    }
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xD8) {
        // Every 8 by 8 block of a component takes at least one bit, and a component may be
        // sampled at a quarter of the image's size: 8 * 64 * 4 pixels per byte.
        return w * h <= 2048 * n;
    }
    if (size >= 6 && std::memcmp(p, "GIF8", 4) == 0) {
        // A code of at most 12 bits stands for at most 4096 pixels; the canvas is the screen's size.
        return w * h * 12 <= n * 8 * 4096;
    }
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return BmpFits(p, size, w, h);
    return TgaFits(p, size, w, h);
}

bool GfxReadImageSize(const void* bytes, size_t size, uint32_t& width, uint32_t& height)
{
    width = height = 0;
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &n)) return false;
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > GFX_MAX_SIDE || static_cast<uint32_t>(h) > GFX_MAX_SIDE) return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

bool GfxDecodeImage(const void* bytes, size_t size, uint32_t colorKey, std::vector<uint32_t>& argb, uint32_t& width,
                    uint32_t& height)
{
    argb.clear();
    width = height = 0;
    uint32_t claimedW = 0, claimedH = 0;
    if (!GfxReadImageSize(bytes, size, claimedW, claimedH)) return false;
    // The header's claim is checked before a single pixel is allocated: a few bytes must not make
    // the decoder fill gigabytes with the zeros it reads past their end, nor a well-packed file
    // unfold into more pixels than any texture needs.
    if (uint64_t{claimedW} * claimedH > GFX_MAX_PIXELS || !GfxImageFitsItsBytes(bytes, size, claimedW, claimedH)) return false;
    const auto* data = static_cast<const stbi_uc*>(bytes);
    int w = 0, h = 0, n = 0;
    stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);  // a GIF gives its first frame
    if (!rgba) return false;
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > GFX_MAX_SIDE || static_cast<uint32_t>(h) > GFX_MAX_SIDE ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > GFX_MAX_PIXELS) {
        stbi_image_free(rgba);
        return false;
    }
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    argb.resize(count);
    for (size_t i = 0; i < count; i++) {
        const stbi_uc* p = rgba + i * 4;
        uint32_t c = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        argb[i] = (colorKey != 0 && c == colorKey) ? 0u : c;
    }
    stbi_image_free(rgba);
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}
