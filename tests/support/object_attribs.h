// Whole words of attributes set on a live object through its one door, SetAttrib, bit by bit, so
// that the focus and the homing candidates hear of each change as the game's own writes make them.
#pragma once
#include <cstdint>

#include "zr_object.h"

// The bits that differ from the word's are set to the word's, lowest first.
inline void SetAttribs(ZR_OBJECT& o, uint32_t word)
{
    const uint32_t change = o.Attrib() ^ word;
    for (int32_t n = 0; n < 32; n++)
        if ((change >> n) & 1u) o.SetAttrib(n, ((word >> n) & 1u) != 0);
}
inline void AddAttribs(ZR_OBJECT& o, uint32_t bits) { SetAttribs(o, o.Attrib() | bits); }
inline void DropAttribs(ZR_OBJECT& o, uint32_t bits) { SetAttribs(o, o.Attrib() & ~bits); }
