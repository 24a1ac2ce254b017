// ARGB words, as the drawing device holds pixels, turned into image files in memory, for the
// tests and the benchmarks; the writer itself lives in zd_image_write.cpp.
#pragma once
#include <stb_image_write.h>

#include <cstdint>
#include <vector>

// R, G, B bytes (and A with four components) from ARGB words.
inline std::vector<uint8_t> ArgbChannels(const std::vector<uint32_t>& argb, int components)
{
    std::vector<uint8_t> out;
    out.reserve(argb.size() * static_cast<size_t>(components));
    for (uint32_t c : argb) {
        const uint8_t px[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
        out.insert(out.end(), px, px + components);
    }
    return out;
}

// The writer's output callback: appends to the std::vector<uint8_t> given as its context.
inline void AppendWritten(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A w by h RGBA PNG of the first w * h words; missing words are transparent black.
inline std::vector<uint8_t> ArgbPng(int w, int h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba = ArgbChannels(argb, 4);
    rgba.resize(static_cast<size_t>(w) * h * 4);
    std::vector<uint8_t> out;
    stbi_write_png_to_func(AppendWritten, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}
