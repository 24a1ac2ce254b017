// score.bin images for the tests of the table and of the player, written with the file's own keys.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "definition_fixtures.h"
#include "zd_bytes.h"

// A table whose row i scores 50000 - 10 i, named "ROW" and with replay slot i for the first five
// rows; global flag 0 is 11 and flag 255 is -3.
inline std::vector<uint8_t> ScoreFileImage()
{
    ZD_BIN root;
    root.WriteInt("VERSION", 1);
    for (int i = 0; i < 100; i++) {
        ZD_BIN* row = root.CreateChildAt("BUF", i);
        row->WriteInt("SCORE", 50000 - 10 * i);
        row->WriteInt("STAGE", 1);
        row->WriteInt("TYPE", 0);
        row->WriteInt("OPTION", 0);
        row->WriteInt("REPLAY", i < 5 ? i : -1);
        char name[16] = "ROW";
        row->WriteArray("NAME", name, 16);
    }
    uint8_t flags[1024] = {};
    WriteLe32(flags, 11);
    WriteLe32(flags + 4 * 255, static_cast<uint32_t>(-3));
    root.WriteArray("GLOBALFLAG2", flags, 1024);
    return TreeImage(root);
}

// The image with one bit flipped in the stated size of row 0's node header (1 MiB more than the
// file holds), so that the whole image no longer parses.
inline std::vector<uint8_t> WithDamagedRowHeader(std::vector<uint8_t> image)
{
    const size_t row0 = 16 + ReadLe32(image.data() + 12);  // the root's header and data area come first
    image[row0 + 4 + 2] ^= 0x10;
    return image;
}
