// Little-endian words as the files store them, taken byte by byte so that neither the host's byte
// order nor the alignment of the bytes matters.
#pragma once
#include <cstdint>

inline uint16_t ReadLe16(const void* at)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t ReadLe32(const void* at)
{
    const uint8_t* p = static_cast<const uint8_t*>(at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLe16(void* at, uint16_t v)
{
    uint8_t* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(void* at, uint32_t v)
{
    uint8_t* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
