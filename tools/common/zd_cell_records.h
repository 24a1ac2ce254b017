// Script cells as the construction tool stores a sheet's LOGICARRAY: one 96-byte record a cell, in
// little-endian words: group, index, out direction, wait, frame, three reserved words, then the
// sixteen parameters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t CELL_RECORD_BYTES = 96;

struct CELL_RECORD {
    int32_t Group = 0, Index = 0, OutDir = 0, Wait = 0, Frame = 0;
    int32_t Reserved[3] = {};
    int32_t Param[16] = {};
};

inline void PutWord(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Writes cell record number `record`, growing the bytes to hold it when they are short of it.
inline void PutCellRecord(std::vector<uint8_t>& bytes, size_t record, const CELL_RECORD& c)
{
    const size_t at = record * CELL_RECORD_BYTES;
    if (bytes.size() < at + CELL_RECORD_BYTES) bytes.resize(at + CELL_RECORD_BYTES);
    const int32_t head[8] = {c.Group, c.Index, c.OutDir, c.Wait, c.Frame, c.Reserved[0], c.Reserved[1], c.Reserved[2]};
    for (int i = 0; i < 8; i++) PutWord(bytes, at + 4 * i, head[i]);
    for (int i = 0; i < 16; i++) PutWord(bytes, at + 32 + 4 * i, c.Param[i]);
}
