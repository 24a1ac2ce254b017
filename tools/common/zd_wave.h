// The 44-byte header of a mono PCM RIFF/WAVE file, as the game's sound members are stored.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "zd_bytes.h"

// Writes the header into the first 44 bytes of out, which holds the whole file: `dataBytes` of
// samples of `bits` bits at `rate` frames a second follow it.
inline void PutMonoWaveHeader(std::vector<uint8_t>& out, uint32_t rate, uint32_t bits, uint32_t dataBytes)
{
    auto put16 = [&](size_t at, uint32_t v) { WriteLe16(out.data() + at, static_cast<uint16_t>(v)); };
    auto put32 = [&](size_t at, uint32_t v) { WriteLe32(out.data() + at, v); };
    const uint32_t frameBytes = bits / 8;
    std::memcpy(out.data(), "RIFF", 4);
    put32(4, static_cast<uint32_t>(out.size() - 8));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, rate);
    put32(28, rate * frameBytes);
    put16(32, frameBytes);
    put16(34, bits);
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, dataBytes);
}
