/*
 * Checks the 16 and 32 bit little-endian reads and writes against bytes laid out by hand. Each
 * case goes to offsets 0 to 3 of an 8-byte area filled with 0xAA, is read from there, and is then
 * written into fresh areas. Both directions are thus held to the same bytes, and a write outside
 * its word shows as a changed filler byte.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "zd_bytes.h"

// Words at every alignment, against bytes laid out by hand as the files store them.
TEST(ZdBytes, LittleEndianWordsAtAnyAlignment)
{
    struct CASE {
        uint8_t Bytes[4];
        uint16_t Low16;
        uint32_t Word;
    };
    // Bytes of 0x80 and above catch a sign extension: 01 80 must read as 0x8001.
    const CASE cases[] = {
        {{0x78, 0x56, 0x34, 0x12}, 0x5678, 0x12345678u},
        {{0xFF, 0x00, 0x00, 0x80}, 0x00FF, 0x800000FFu},
        {{0x01, 0x80, 0xFF, 0xFF}, 0x8001, 0xFFFF8001u},
        {{0x00, 0x00, 0x00, 0x00}, 0x0000, 0u},
    };
    for (const CASE& c : cases) {
        for (int shift = 0; shift < 4; shift++) {
            uint8_t area[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
            for (int i = 0; i < 4; i++) area[shift + i] = c.Bytes[i];
            EXPECT_EQ(ReadLe32(area + shift), c.Word) << shift;
            EXPECT_EQ(ReadLe16(area + shift), c.Low16) << shift;

            uint8_t written[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
            WriteLe32(written + shift, c.Word);
            for (int i = 0; i < 8; i++) EXPECT_EQ(written[i], area[i]) << shift << " byte " << i;

            uint8_t half[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
            WriteLe16(half + shift, c.Low16);
            EXPECT_EQ(half[shift], c.Bytes[0]);
            EXPECT_EQ(half[shift + 1], c.Bytes[1]);
            EXPECT_EQ(half[shift + 2], 0xAA);  // nothing beyond the two bytes
            if (shift > 0) {
                EXPECT_EQ(half[shift - 1], 0xAA);
            }
        }
    }
}
