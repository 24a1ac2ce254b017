// Image files that unfold into far more than they hold, for the tests of the bounds on images.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

// A valid PNG of w by h black grey pixels that packs to a few bytes per 258 pixels: the shape of
// an image that unfolds into far more than its file.
inline std::vector<uint8_t> PackedBlackPng(uint32_t w, uint32_t h)
{
    auto crc = [](const uint8_t* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; i++) {
            c ^= p[i];
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    auto be32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    };
    auto chunk = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
        be32(out, uint32_t(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        be32(out, crc(body.data(), body.size()));
    };
    // One fixed-code deflate block: a zero, then copies of 258 from one back, then zeros one by one.
    std::vector<uint8_t> z = {0x78, 0x01};
    uint64_t bits = 0;
    int held = 0;
    auto put = [&](uint32_t v, int n) {
        bits |= uint64_t(v) << held;
        held += n;
        while (held >= 8) {
            z.push_back(uint8_t(bits));
            bits >>= 8;
            held -= 8;
        }
    };
    auto code = [&](uint32_t c, int n) {  // Huffman codes go most significant bit first
        uint32_t r = 0;
        for (int i = 0; i < n; i++) r |= ((c >> i) & 1u) << (n - 1 - i);
        put(r, n);
    };
    const uint64_t raw = uint64_t(h) * (w + 1);  // a filter byte before every row
    put(1, 1);
    put(1, 2);
    code(0x30, 8);  // literal 0
    for (uint64_t i = 0; i < (raw - 1) / 258; i++) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (uint64_t i = 0; i < (raw - 1) % 258; i++) code(0x30, 8);
    code(0, 7);  // end of block
    if (held) put(0, 8 - held);
    be32(z, uint32_t((raw % 65521) << 16 | 1));  // Adler-32 of zeros
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

// The 54-byte headers of an uncompressed 24-bit BMP of w by h, the rows after them left to a
// sparse tail of the file's full size (black pixels, no disk).
inline void WriteSparseBmp(const std::filesystem::path& file, uint32_t w, uint32_t h)
{
    const uint64_t stride = (uint64_t(w) * 3 + 3) / 4 * 4, size = 54 + stride * h;
    std::vector<uint8_t> head(54, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; k++) head[at + k] = uint8_t(v >> (8 * k));
    };
    head[0] = 'B';
    head[1] = 'M';
    put(2, uint32_t(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    }
    std::filesystem::resize_file(file, size);
}
