// A look at an Ogg Vorbis file before the decoder gets it: its pages in the order the decoder
// reads them, every link's three header packets, and the codebooks each setup header declares.
// The decoder lays a table of every entry of a codebook on the stack of the thread that sets it
// up, and holds all of a link's books in memory, with no bound of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "zd_ceilings.h"

// Entries one codebook may declare: its set-up table of 8 bytes an entry (512 KiB) fits the
// decoding thread's stack with room to spare, in the checked build too.
constexpr uint64_t VORBIS_BOOK_ENTRIES_MAX = ZD_CEILING::VORBIS_BOOK_ENTRIES_MAX;
// The memory all codebooks of the file may take, as estimated by VorbisBookBytes.
constexpr uint64_t VORBIS_BOOKS_BYTES_MAX = ZD_CEILING::VORBIS_BOOKS_BYTES_MAX;
// Links of a chained file; each one the decoder reaches costs a header read and a set-up.
constexpr uint32_t VORBIS_LINKS_MAX = ZD_CEILING::VORBIS_LINKS_MAX;

enum class ZD_VORBISVERDICT {
    PASSED,          // the decoder may have it
    BOOK_TOO_LARGE,  // a codebook declares more entries than VORBIS_BOOK_ENTRIES_MAX
    BOOKS_TOO_LARGE, // the codebooks together pass VORBIS_BOOKS_BYTES_MAX
    TOO_MANY_LINKS,  // more links than VORBIS_LINKS_MAX
    IRREGULAR,       // header pages or packets the check cannot follow as the decoder would
};

struct ZD_VORBISCHECK {
    ZD_VORBISVERDICT Verdict = ZD_VORBISVERDICT::PASSED;
    uint32_t Links = 0;           // vorbis streams begun, up to the one that decided
    uint32_t Books = 0;           // codebooks read in full
    uint64_t LargestEntries = 0;  // the most entries one codebook declared
    uint64_t BookBytes = 0;       // VorbisBookBytes summed over the books read
    bool HasSamples = false;      // a page of sound of a vorbis stream ends past sample 0
    std::string Why;              // plain words for a verdict other than PASSED
};

// What the decoder holds for one codebook: per declared entry its length while reading and a
// code, an index, a length and a stack pointer once set up; per value of a lookup table a float,
// and a long while reading one stored per entry and dimension.
uint64_t VorbisBookBytes(uint64_t entries, uint64_t dimensions, int lookupType);

// Reads only the bytes given. A setup header cut short, or a codebook that breaks the format,
// passes: the decoder makes no codebook from a setup header it cannot read to its end.
ZD_VORBISCHECK CheckVorbisFile(const uint8_t* bytes, size_t count);
