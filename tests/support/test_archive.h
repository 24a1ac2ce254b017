// Builds game.dat images for tests: a 16-byte header with the entry count at offset 8, 64-byte
// entries (name hash, size, second size, offset, flags), then the member bytes. Also the files
// and member contents the tests put around them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "zd_bin.h"

inline std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
{
    auto put32 = [](std::vector<uint8_t>& out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    size_t at = 16 + members.size() * 64;
    std::vector<uint8_t> out(at, 0);
    put32(out, 8, static_cast<uint32_t>(members.size()));
    for (size_t i = 0; i < members.size(); i++) {
        size_t e = 16 + i * 64;
        put32(out, e, HashName(members[i].first));
        put32(out, e + 4, static_cast<uint32_t>(members[i].second.size()));
        put32(out, e + 8, static_cast<uint32_t>(members[i].second.size()));
        put32(out, e + 12, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), members[i].second.begin(), members[i].second.end());
    }
    return out;
}

inline bool WriteTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The whole file, or nothing when it cannot be read.
inline std::vector<uint8_t> ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Member contents that differ with the seed and along their length, past 256 bytes too.
inline std::vector<uint8_t> BytePattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}
