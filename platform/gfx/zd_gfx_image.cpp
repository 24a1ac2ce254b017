// Image files to texture pixels. The decoder is compiled here with internal linkage so that other
// users of stb in the program keep their own copy.
#include <climits>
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

bool GfxDecodeImage(const void* bytes, size_t size, uint32_t colorKey, std::vector<uint32_t>& argb, uint32_t& width,
                    uint32_t& height)
{
    argb.clear();
    width = height = 0;
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    const auto* data = static_cast<const stbi_uc*>(bytes);
    int len = static_cast<int>(size);
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &n)) return false;
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > GFX_MAX_SIDE || static_cast<uint32_t>(h) > GFX_MAX_SIDE) return false;
    stbi_uc* rgba = stbi_load_from_memory(data, len, &w, &h, &n, 4);  // a GIF gives its first frame
    if (!rgba) return false;
    if (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > GFX_MAX_SIDE || static_cast<uint32_t>(h) > GFX_MAX_SIDE) {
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
