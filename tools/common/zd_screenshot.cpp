/*
 * Reads the device's back buffer, reorders each pixel's bytes for PNG and writes the file,
 * returning false when the read fails, a side is zero or the write fails.
 */
#include "zd_screenshot.h"

#include <stb_image_write.h>

#include <vector>

#include "gfx/zd_gfx.h"

bool WriteScreenshot(ZD_GFXDEVICE& device, const std::string& path)
{
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    if (!device.ReadBackBuffer(argb, w, h) || !w || !h) return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < argb.size() && i * 4 + 3 < rgba.size(); i++) {
        uint32_t p = argb[i];
        // Each cast keeps the low eight bits: 0x00112233 becomes 11 22 33 FF.
        rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = 0xFF;  // the screen is opaque whatever the back buffer's alpha holds
    }
    return stbi_write_png(path.c_str(), static_cast<int>(w), static_cast<int>(h), 4, rgba.data(), static_cast<int>(w * 4)) != 0;
}
