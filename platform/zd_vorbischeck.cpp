/*
 * Walks the pages of an Ogg file, gathers the first three packets of each vorbis stream and
 * measures the codebooks the third one declares, without decoding sound. CheckVorbisFile finds the
 * pages and joins their segments into packets; TakePacket hands a finished packet to CheckComments
 * or CheckBooks. The ZD_VORBISCHECK passed along carries the counts and the verdict: the first
 * verdict other than PASSED stands, and it ends the page loop. HEADERS keeps what a stream needs
 * between pages and is dropped after its third packet.
 */
#include "zd_vorbischeck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t PAGE_HEADER_BYTES = 27;
constexpr uint8_t PAGE_CONTINUED = 0x01;
constexpr uint8_t PAGE_FIRST = 0x02;
constexpr uint32_t BOOK_SYNC = 0x564342;

// One entry for each value of a top byte, so PageCrc advances a byte at a time. The bits go most
// significant first: for i = 1, seven shifts bring the bit to the top and the eighth leaves
// 0x04C11DB7, which is Entry[1].
struct CRC_TABLE {
    uint32_t Entry[256];
    CRC_TABLE()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; k++) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            Entry[i] = r;
        }
    }
};

// The page checksum with its own four bytes taken as zero.
uint32_t PageCrc(const uint8_t* page, size_t length)
{
    static const CRC_TABLE table;
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++) {
        const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table.Entry[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

// Built byte by byte, so p needs no alignment and the machine's byte order does not matter. The
// caller must have checked that four bytes are there.
uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Bits least significant first, as the format packs them; a read past the end fails.
class BIT_READER {
public:
    BIT_READER(const uint8_t* bytes, size_t count) : pBytes(bytes), Bits(static_cast<uint64_t>(count) * 8) {}
    // n may be at most 32. A failed read leaves both Pos and *out as they were. Reading 3 bits
    // from the byte 0x0D (binary 1101) gives 5.
    bool Read(int n, uint32_t* out)
    {
        // Pos never passes Bits, so this subtraction cannot wrap.
        if (Bits - Pos < static_cast<uint64_t>(n)) return false;
        uint32_t v = 0;
        for (int i = 0; i < n; i++, Pos++) v |= static_cast<uint32_t>(pBytes[Pos >> 3] >> (Pos & 7) & 1) << i;
        *out = v;
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (Bits - Pos < n) return false;
        Pos += n;
        return true;
    }

private:
    const uint8_t* pBytes;
    uint64_t Bits;
    uint64_t Pos = 0;
};

// The bits needed to write v: 0 for 0, 3 for 7, 4 for 8.
int Ilog(uint32_t v)
{
    int n = 0;
    for (; v; v >>= 1) n++;
    return n;
}

// The largest r with r^dimensions not past entries.
uint64_t Lookup1Values(uint64_t entries, uint64_t dimensions)
{
    // Binary search: lo always fits and nothing above hi does. mid is rounded up so that lo = mid
    // makes progress. 100 entries in 2 dimensions give 10; no entries give 0.
    uint64_t lo = 0, hi = entries;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo + 1) / 2;
        // A power of 1 never grows, so the loop below would run through every dimension; from 2
        // upwards it stops once entries is passed.
        if (mid == 1) {
            lo = 1;
            continue;
        }
        uint64_t acc = 1;
        bool over = false;
        for (uint64_t d = 0; d < dimensions && !over; d++) {
            // Dividing first tells that the product would pass entries without relying on the
            // product itself.
            if (acc > entries / mid) over = true;
            acc *= mid;
        }
        if (over || acc > entries)
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

// The length test also covers the later checks, which step over these seven bytes without looking
// at the size again.
bool StartsWith(const Bytes& packet, uint8_t type)
{
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

void Decide(ZD_VORBISCHECK& c, ZD_VORBISVERDICT verdict, std::string why)
{
    if (c.Verdict != ZD_VORBISVERDICT::PASSED) return;
    c.Verdict = verdict;
    c.Why = std::move(why);
}

// A comment count the packet cannot hold would have the decoder allocate for it before it finds so.
void CheckComments(ZD_VORBISCHECK& c, const Bytes& packet)
{
    const size_t n = packet.size();
    size_t at = 7;
    // Each length is tested before at moves on, so n - at cannot wrap. A header cut short returns
    // with no verdict.
    if (n - at < 4) return;
    const uint64_t vendor = Le32(packet.data() + at);
    at += 4;
    if (vendor > n - at) return;
    at += static_cast<size_t>(vendor);
    if (n - at < 4) return;
    const uint64_t comments = Le32(packet.data() + at);
    at += 4;
    // Every comment begins with a length of four bytes, so 40 bytes left can hold 10 comments at
    // most and a count of 11 is refused.
    if (comments > (n - at) / 4)
        Decide(c, ZD_VORBISVERDICT::IRREGULAR,
               "its comment header counts " + std::to_string(comments) + " comments in " + std::to_string(n) + " bytes");
}

// Reads the codebooks of one setup header until the verdict is known or the bits end.
void CheckBooks(ZD_VORBISCHECK& c, const Bytes& packet)
{
    BIT_READER r(packet.data() + 7, packet.size() - 7);
    uint32_t count;
    if (!r.Read(8, &count)) return;
    // The stored count is one less than the number of books, hence the <=.
    for (uint32_t b = 0; b <= count; b++) {
        uint32_t sync, dimensions, entries, ordered;
        if (!r.Read(24, &sync) || sync != BOOK_SYNC) return;
        if (!r.Read(16, &dimensions) || !r.Read(24, &entries) || !r.Read(1, &ordered)) return;
        if (entries > c.LargestEntries) c.LargestEntries = entries;
        // Decided on the declaration: the decoder takes the room for the lengths before reading them.
        if (entries > VORBIS_BOOK_ENTRIES_MAX) {
            Decide(c, ZD_VORBISVERDICT::BOOK_TOO_LARGE,
                   "codebook " + std::to_string(c.Books) + " of link " + std::to_string(c.Links) + " declares " +
                       std::to_string(entries) + " entries, past the " + std::to_string(VORBIS_BOOK_ENTRIES_MAX) + " one codebook may have");
            return;
        }
        // Added before the lengths are walked, so a file past the limit is left early. The break
        // leads to the verdict after the loop, whereas a return would skip it.
        c.BookBytes += VorbisBookBytes(entries, dimensions, 0);
        if (c.BookBytes > VORBIS_BOOKS_BYTES_MAX) break;
        if (ordered) {
            uint32_t length;
            if (!r.Read(5, &length)) return;
            // An ordered book stores how many entries share each successive length. The field is
            // just wide enough for the entries left: with 8 entries the first run takes 4 bits,
            // and after a run of 6 the next takes 2. A run of 0 still uses up bits, so the loop
            // ends.
            for (uint32_t e = 0; e < entries; length++) {
                uint32_t run;
                if (!r.Read(Ilog(entries - e), &run)) return;
                if (run > entries - e) return;
                e += run;
            }
        } else {
            uint32_t sparse;
            if (!r.Read(1, &sparse)) return;
            for (uint32_t e = 0; e < entries; e++) {
                uint32_t used = 1, length;
                if (sparse && !r.Read(1, &used)) return;
                if (used && !r.Read(5, &length)) return;
            }
        }
        uint32_t lookup;
        if (!r.Read(4, &lookup)) return;
        if (lookup == 1 || lookup == 2) {
            uint32_t minimum, delta, valueBits, sequence;
            if (!r.Read(32, &minimum) || !r.Read(32, &delta) || !r.Read(4, &valueBits) || !r.Read(1, &sequence)) return;
            // Every r to the power 0 is 1, so Lookup1Values would have no meaningful root to find.
            if (lookup == 1 && dimensions == 0) {
                Decide(c, ZD_VORBISVERDICT::IRREGULAR, "a codebook of link " + std::to_string(c.Links) + " has a lookup table of no dimension");
                return;
            }
            // Type 1 stores the values of one axis, type 2 one for each entry and dimension: 81
            // entries in 4 dimensions store 3 or 324.
            const uint64_t values = lookup == 1 ? Lookup1Values(entries, dimensions) : static_cast<uint64_t>(entries) * dimensions;
            // The part without a table is already in the sum, so only the difference is added: 800
            // bytes for 100 entries, 2 dimensions and type 1.
            c.BookBytes += VorbisBookBytes(entries, dimensions, static_cast<int>(lookup)) - VorbisBookBytes(entries, dimensions, 0);
            if (c.BookBytes > VORBIS_BOOKS_BYTES_MAX) break;
            if (!r.Skip(values * (valueBits + 1))) return;
        } else if (lookup != 0) {
            return;
        }
        c.Books++;
    }
    if (c.BookBytes > VORBIS_BOOKS_BYTES_MAX)
        Decide(c, ZD_VORBISVERDICT::BOOKS_TOO_LARGE,
               "its codebooks would take " + std::to_string(c.BookBytes) + " bytes or more, past the " +
                   std::to_string(VORBIS_BOOKS_BYTES_MAX) + " all codebooks may take");
}

// One vorbis stream between its first page and its third packet.
struct HEADERS {
    uint32_t Serial = 0;
    uint32_t NextSequence = 0;
    // The bytes of a packet not yet ended; it may run on over several pages.
    Bytes Partial;
    int Packets = 0;
};

void TakePacket(ZD_VORBISCHECK& c, HEADERS& h, Bytes& packet)
{
    // The type bytes of the three headers in their required order. Packets stays below 3 here
    // because the caller stops after the third.
    static const uint8_t types[3] = {1, 3, 5};
    if (!StartsWith(packet, types[h.Packets])) {
        Decide(c, ZD_VORBISVERDICT::IRREGULAR, "header packet " + std::to_string(h.Packets + 1) + " of link " +
                                                   std::to_string(c.Links) + " is not the vorbis header it must be");
        return;
    }
    if (h.Packets == 1) CheckComments(c, packet);
    if (h.Packets == 2) CheckBooks(c, packet);
    h.Packets++;
}

}  // namespace

uint64_t VorbisBookBytes(uint64_t entries, uint64_t dimensions, int lookupType)
{
    uint64_t bytes = entries * 21;
    if (lookupType == 1 || lookupType == 2) bytes += entries * dimensions * 4;
    if (lookupType == 2) bytes += entries * dimensions * 8;
    return bytes;
}

ZD_VORBISCHECK CheckVorbisFile(const uint8_t* bytes, size_t count)
{
    ZD_VORBISCHECK c;
    std::vector<HEADERS> open;      // streams whose headers are still coming
    std::vector<uint32_t> serials;  // serials of the vorbis streams begun
    size_t pos = 0;
    // Pages are found as the decoder's framing finds them: a page that does not start here, or
    // whose checksum fails, is looked for again from the next 'O'; one running past the end ends it.
    while (c.Verdict == ZD_VORBISVERDICT::PASSED && count - pos >= PAGE_HEADER_BYTES) {
        const uint8_t* page = bytes + pos;
        // Stays 0 when no valid page starts here, be it the capture pattern or the checksum that
        // fails.
        size_t length = 0;
        if (std::memcmp(page, "OggS", 4) == 0) {
            const size_t headerBytes = PAGE_HEADER_BYTES + page[26];
            if (count - pos < headerBytes) break;
            size_t body = 0;
            for (size_t i = 0; i < page[26]; i++) body += page[PAGE_HEADER_BYTES + i];
            if (count - pos - headerBytes < body) break;
            length = headerBytes + body;
            if (PageCrc(page, length) != Le32(page + 22)) length = 0;
        }
        if (!length) {
            const void* next = std::memchr(page + 1, 'O', count - pos - 1);
            if (!next) break;
            pos = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes);
            continue;
        }
        // Moved on before any of the continues below, so a page passed over is not read again.
        pos += length;

        const uint8_t flags = page[5];
        const uint32_t serial = Le32(page + 14);
        const uint32_t sequence = Le32(page + 18);
        const int64_t granule = static_cast<int64_t>(static_cast<uint64_t>(Le32(page + 6)) | static_cast<uint64_t>(Le32(page + 10)) << 32);
        const uint8_t* lacing = page + PAGE_HEADER_BYTES;
        const uint8_t* data = lacing + page[26];
        HEADERS* h = nullptr;
        for (HEADERS& o : open)
            if (o.Serial == serial) h = &o;
        if (flags & PAGE_FIRST) {
            // Judged on the body's first bytes, so that a long first packet cannot slip past as another kind.
            const size_t body = length - PAGE_HEADER_BYTES - page[26];
            const bool vorbis = body >= 7 && data[0] == 1 && std::memcmp(data + 1, "vorbis", 6) == 0;
            if (!vorbis) continue;  // another kind of stream, which the decoder passes over
            if (page[4] != 0 || (flags & PAGE_CONTINUED) || h) {
                Decide(c, ZD_VORBISVERDICT::IRREGULAR, "the first page of link " + std::to_string(c.Links + 1) + " is out of order");
                break;
            }
            if (++c.Links > VORBIS_LINKS_MAX) {
                Decide(c, ZD_VORBISVERDICT::TOO_MANY_LINKS,
                       "it chains more than the " + std::to_string(VORBIS_LINKS_MAX) + " links a music may have");
                break;
            }
            // Given this page's own sequence number, so the order test below holds for the first
            // page as well. h is taken after the push, which may move the elements.
            open.push_back(HEADERS{serial, sequence, {}, 0});
            serials.push_back(serial);
            h = &open.back();
        } else if (!h) {
            // Sound, or a stream that is not vorbis.
            if (granule > 0 && std::find(serials.begin(), serials.end(), serial) != serials.end()) c.HasSamples = true;
            continue;
        }
        // A page must be marked as continued exactly when the page before left a packet
        // unfinished.
        if (page[4] != 0 || sequence != h->NextSequence || ((flags & PAGE_CONTINUED) != 0) != !h->Partial.empty()) {
            Decide(c, ZD_VORBISVERDICT::IRREGULAR, "the header pages of link " + std::to_string(c.Links) + " are out of order");
            break;
        }
        h->NextSequence = sequence + 1;
        if (granule > 0) c.HasSamples = true;
        for (size_t i = 0; i < page[26] && h->Packets < 3 && c.Verdict == ZD_VORBISVERDICT::PASSED; i++) {
            h->Partial.insert(h->Partial.end(), data, data + lacing[i]);
            data += lacing[i];
            // A segment of 255 bytes means the packet goes on; a shorter one ends it, so a packet
            // of 510 bytes is laced 255, 255, 0.
            if (lacing[i] == 255) continue;
            TakePacket(c, *h, h->Partial);
            h->Partial.clear();
        }
        // The serial stays in serials, by which later pages of this stream are known as sound. h
        // is invalid from here on.
        if (h->Packets == 3) open.erase(open.begin() + (h - open.data()));
    }
    return c;
}
