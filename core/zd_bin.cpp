#include "zd_bin.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zd_bytes.h"
#include "zd_debug.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();
static_assert(CrcTable[1] == 0x77073096u && CrcTable[255] == 0x2D02EF8Du);

// Four bytes at a time: Crc4[k][i] carries byte i through k more zero bytes, so one step takes the
// four bytes that the byte loop would take one by one.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeCrc4()
{
    std::array<std::array<uint32_t, 256>, 4> t{};
    t[0] = CrcTable;
    for (int k = 1; k < 4; k++)
        for (uint32_t i = 0; i < 256; i++) t[k][i] = (t[k - 1][i] >> 8) ^ CrcTable[t[k - 1][i] & 0xFFu];
    return t;
}
constexpr std::array<std::array<uint32_t, 256>, 4> Crc4 = MakeCrc4();

inline uint64_t Padded(uint64_t size)
{
    return (size + 7) & ~uint64_t(7);
}

const char EmptyText[1] = {0};

}  // namespace

uint32_t HashName(const void* bytes, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    uint32_t h = 0;
    // The bytes go in from the last to the first: the next four are p[length - 1] down to p[length - 4].
    while (length >= 4) {
        h ^= uint32_t(p[length - 1]) | uint32_t(p[length - 2]) << 8 | uint32_t(p[length - 3]) << 16 | uint32_t(p[length - 4]) << 24;
        h = Crc4[3][h & 0xFFu] ^ Crc4[2][(h >> 8) & 0xFFu] ^ Crc4[1][(h >> 16) & 0xFFu] ^ Crc4[0][h >> 24];
        length -= 4;
    }
    while (length) {
        uint8_t b = p[--length];
        h = (h >> 8) ^ CrcTable[(b ^ h) & 0xFFu];
    }
    return h;
}

uint32_t HashName(std::string_view text)
{
    return HashName(text.data(), text.size());
}

ZD_BIN::ZD_BIN() : pEmpty(&Empty())
{
    pData = static_cast<uint8_t*>(std::malloc(INITIAL_AREA));
    if (!pData) throw std::bad_alloc();
    DataCapacity = INITIAL_AREA;
    OwnsData = true;
}

ZD_BIN::ZD_BIN(PARSED, int32_t childCapacity) : Children(childCapacity), pEmpty(nullptr) {}

// One block holding every node of a parsed tree below its root, counted before it is built.
struct ZD_BIN::ARENA {
    size_t Used;
    size_t Capacity;

    static size_t Offset() { return (sizeof(ARENA) + alignof(ZD_BIN) - 1) & ~(alignof(ZD_BIN) - 1); }
    void* Take() { return reinterpret_cast<uint8_t*>(this) + Offset() + sizeof(ZD_BIN) * Used++; }
};

ZD_BIN::~ZD_BIN()
{
    for (ZD_BIN* child : Children) delete child;
    Children.Destroy();
    if (OwnsData) std::free(pData);
    pData = nullptr;
    FreeArena(pArena);  // after the children: they lie in it
    pArena = nullptr;
}

void ZD_BIN::operator delete(ZD_BIN* node, std::destroying_delete_t)
{
    bool inArena = node->InArena;
    node->~ZD_BIN();
    if (!inArena) ::operator delete(node);
}

void ZD_BIN::FreeArena(ARENA* arena)
{
    std::free(arena);
}

ZD_BIN* ZD_BIN::MakeEmptyNode()
{
    ZD_BIN* node = new ZD_BIN(PARSED{}, 256);
    node->pData = static_cast<uint8_t*>(std::malloc(INITIAL_AREA));
    node->DataCapacity = INITIAL_AREA;
    node->OwnsData = true;
    node->pEmpty = node;
    return node;
}

ZD_BIN& ZD_BIN::Empty()
{
    // Built on first use so that static objects elsewhere may rely on it; freed at exit.
    struct HOLDER {
        ZD_BIN* pNode = MakeEmptyNode();
        ~HOLDER() { delete pNode; }
    };
    static HOLDER holder;
    return *holder.pNode;
}

namespace {

// What snprintf makes of our key formats, text with %d and %0Nd (N below 10) taking a then b,
// without its cost (reading thousands of definitions formats hundreds of thousands of keys).
// False for any other format, and for a key that would not fit.
bool FormatKey(char (&out)[sizeof(ZD_KEY::Text)], const char* format, int32_t a, int32_t b)
{
    size_t at = 0;
    int used = 0;
    for (const char* f = format; *f; f++) {
        if (*f != '%') {
            if (at + 1 >= sizeof out) return false;
            out[at++] = *f;
            continue;
        }
        f++;
        int width = 0;
        if (*f == '0') {
            f++;
            if (*f < '1' || *f > '9') return false;
            width = *f++ - '0';
        }
        if (*f != 'd' || used == 2) return false;
        int64_t v = used++ == 0 ? a : b;
        char digits[12];
        int n = 0;
        uint64_t m = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
        do digits[n++] = static_cast<char>('0' + m % 10);
        while (m /= 10);
        int length = n + (v < 0);
        int pad = width > length ? width - length : 0;
        if (at + static_cast<size_t>(length + pad) + 1 > sizeof out) return false;
        if (v < 0) out[at++] = '-';
        while (pad-- > 0) out[at++] = '0';
        while (n > 0) out[at++] = digits[--n];
    }
    out[at] = 0;
    return true;
}

}  // namespace

ZD_KEY::ZD_KEY(const char* format, int32_t a, int32_t b)
{
    if (!FormatKey(Text, format, a, b)) std::snprintf(Text, sizeof Text, format, static_cast<int>(a), static_cast<int>(b));
}

ZD_INDEXEDKEY::ZD_INDEXEDKEY(std::string_view name, int32_t index)
{
    char number[sizeof(ZD_KEY::Text)];
    FormatKey(number, "%08d", index, 0);  // always fits: at most eleven characters
    const size_t digits = std::strlen(number);
    if (name.size() + 1 + digits >= sizeof Text) {
        Long.reserve(name.size() + 1 + digits);
        Long.append(name).append(1, ':').append(number, digits);
        return;
    }
    std::memcpy(Text, name.data(), name.size());
    Text[name.size()] = ':';
    std::memcpy(Text + name.size() + 1, number, digits + 1);
    Length = name.size() + 1 + digits;
}

std::string ZD_BIN::IndexedKey(std::string_view name, int32_t index)
{
    return std::string(std::string_view(ZD_INDEXEDKEY(name, index)));
}

ZD_BIN* ZD_BIN::GetChild(std::string_view key)
{
    uint32_t h = HashName(key);
    for (ZD_BIN* child : Children)
        if (child->Hash == h) return child;
    return pEmpty;
}

ZD_BIN* ZD_BIN::GetChildAt(std::string_view name, int32_t index)
{
    return GetChild(ZD_INDEXEDKEY(name, index));
}

ZD_BIN* ZD_BIN::CreateChild(std::string_view key)
{
    if (IsEmptyNode()) return this;
    ZD_BIN* child = new ZD_BIN();
    child->Hash = HashName(key);
    child->pLog = pLog;
    Children.Add(child);
    if (pLog) std::fprintf(pLog, "CREATE CHILD [%s]\n", std::string(key).c_str());
    return child;
}

ZD_BIN* ZD_BIN::CreateChildAt(std::string_view name, int32_t index)
{
    return CreateChild(ZD_INDEXEDKEY(name, index));
}

// The entries' hashes beside their offsets, sorted: the first entry of a hash is the lowest offset
// under it, and no choice of hashes makes a lookup cost more than a binary search.
struct ZD_BIN::ENTRYINDEX {
    const uint8_t* Data = nullptr;
    int32_t Size = 0;
    std::vector<uint64_t> Keys;  // hash31 << 32 | offset
};

namespace {

// Below this many bytes, or this many entries, a scan is as quick as the table.
constexpr int32_t INDEXED_AREA = 256;
constexpr int32_t INDEXED_ENTRIES = 16;

uint64_t IndexWork = 0;

// The first key at or past `key` in sorted keys, each comparison counted.
const uint64_t* LowerBound(const uint64_t* first, const uint64_t* last, uint64_t key)
{
    uint64_t steps = 0;
    size_t n = static_cast<size_t>(last - first);
    while (n) {
        steps++;
        size_t half = n / 2;
        if (first[half] < key) {
            first += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    IndexWork += steps;
    return first;
}

void SortKeys(std::vector<uint64_t>& keys)
{
    uint64_t steps = 0;
    std::sort(keys.begin(), keys.end(), [&steps](uint64_t a, uint64_t b) {
        steps++;
        return a < b;
    });
    IndexWork += steps + keys.size();
}

}  // namespace

uint64_t HashIndexWork()
{
    return IndexWork;
}

const uint8_t* ZD_BIN::FindEntryByHash(uint32_t hash31) const
{
    if (DataSize < INDEXED_AREA) return ScanEntries(hash31);
    if (!pIndex || pIndex->Data != pData || pIndex->Size != DataSize) {
        auto index = std::make_unique<ENTRYINDEX>();
        index->Data = pData;
        index->Size = DataSize;
        // The entries the scan reaches.
        const uint64_t size = static_cast<uint64_t>(DataSize);
        for (uint64_t at = 0; at + 8 <= size;) {
            uint32_t word = ReadLe32(pData + at);
            uint64_t length = 8;
            if (word & 1u) {
                length += Padded(ReadLe32(pData + at + 4));
                if (length > size - at) break;
            }
            index->Keys.push_back(uint64_t(word >> 1) << 32 | at);
            at += length;
        }
        // A few large entries are scanned: the table stays empty.
        if (index->Keys.size() < INDEXED_ENTRIES) index->Keys.clear();
        else SortKeys(index->Keys);
        pIndex = std::move(index);
    }
    if (pIndex->Keys.empty()) return ScanEntries(hash31);
    const uint64_t* first = pIndex->Keys.data();
    const uint64_t* last = first + pIndex->Keys.size();
    const uint64_t* it = LowerBound(first, last, uint64_t(hash31) << 32);
    // Checked against ScanEntries by a randomised test: comparing each lookup here would make a
    // large record's lookups quadratic in the checked build.
    return it != last && (*it >> 32) == hash31 ? pData + static_cast<uint32_t>(*it) : nullptr;
}

const uint8_t* ZD_BIN::ScanEntries(uint32_t hash31) const
{
    const uint8_t* p = pData;
    uint64_t size = static_cast<uint64_t>(DataSize);
    uint64_t at = 0;
    while (at + 8 <= size) {
        uint32_t word = ReadLe32(p + at);
        uint64_t length = 8;
        if (word & 1u) {
            length += Padded(ReadLe32(p + at + 4));
            if (length > size - at) return nullptr;  // a payload that runs past the area ends the scan
        }
        if ((word >> 1) == hash31) return p + at;
        at += length;
    }
    return nullptr;
}

const uint8_t* ZD_BIN::FindEntry(std::string_view key) const
{
    return FindEntryByHash(HashName(key) & 0x7FFFFFFFu);
}

int32_t ZD_KEYSET::Add(std::string_view key)
{
    return AddHash(HashName(key) & 0x7FFFFFFFu);
}

int32_t ZD_KEYSET::AddHash(uint32_t hash31)
{
    const int32_t row = Rows();
    if (row >= ROWS_MAX) throw std::length_error("a key set holds at most ROWS_MAX keys");
    const uint32_t hash = hash31 & 0x7FFFFFFFu;
    Hashes.push_back(hash);
    const uint64_t sorted = uint64_t(hash) << 32 | uint32_t(row);
    Sorted.insert(std::upper_bound(Sorted.begin(), Sorted.end(), sorted), sorted);
    return row;
}

int32_t ZD_KEYSET::AddNumbered(const char* format, int32_t count)
{
    const int32_t first = Rows();
    for (int32_t i = 0; i < count; i++) Add(ZD_KEY(format, i));
    return first;
}

void ZD_BIN::FindEntries(const ZD_KEYSET& keys, ZD_ENTRIES* out) const
{
    const int32_t rows = keys.Rows();
    for (int32_t i = 0; i < rows; i++) out->Found[i] = nullptr;
    const uint64_t* wanted = keys.Sorted.data();
    const uint64_t* end = wanted + keys.Sorted.size();
    int32_t missing = rows;
    const uint64_t size = static_cast<uint64_t>(DataSize);
    for (uint64_t at = 0; missing && at + 8 <= size;) {
        const uint32_t word = ReadLe32(pData + at);
        uint64_t length = 8;
        if (word & 1u) {
            length += Padded(ReadLe32(pData + at + 4));
            if (length > size - at) break;  // ends the walk as it ends the scan
        }
        for (const uint64_t* w = std::lower_bound(wanted, end, uint64_t(word >> 1) << 32); w != end && (*w >> 32) == (word >> 1); w++) {
            const uint8_t*& slot = out->Found[static_cast<uint32_t>(*w)];
            if (!slot) {
                slot = pData + at;  // the first entry of a hash wins
                missing--;
            }
        }
        at += length;
    }
    if constexpr (CHECKED_BUILD) {
        for (int32_t i = 0; i < rows; i++)
            if (out->Found[i] != ScanEntries(keys.Hashes[static_cast<size_t>(i)]))
                CacheDrifted("reading a record", "one walk over its entries and a lookup of each key find different entries");
    }
}

int32_t ZD_ENTRIES::Int(int32_t row, int32_t def) const
{
    return ZD_BIN::IntOf(Found[row], def);
}

float ZD_ENTRIES::Float(int32_t row, float def) const
{
    return ZD_BIN::FloatOf(Found[row], def);
}

bool ZD_ENTRIES::Bool(int32_t row, bool def) const
{
    return ZD_BIN::BoolOf(Found[row], def);
}

const char* ZD_ENTRIES::String(int32_t row) const
{
    return ZD_BIN::StringOf(Found[row]);
}

int32_t ZD_BIN::IntOf(const uint8_t* e, int32_t def)
{
    // On a variable entry the value word is its payload size, which is what this gives.
    if (!e) return def;
    return static_cast<int32_t>(ReadLe32(e + 4));
}

float ZD_BIN::FloatOf(const uint8_t* e, float def)
{
    if (!e) return def;
    float v;
    std::memcpy(&v, e + 4, 4);
    return v;
}

bool ZD_BIN::BoolOf(const uint8_t* e, bool def)
{
    if (!e) return def;
    return e[4] != 0;
}

const char* ZD_BIN::StringOf(const uint8_t* e)
{
    if (!e || !(ReadLe32(e) & 1u)) return EmptyText;
    uint32_t size = ReadLe32(e + 4);
    if (!size || !std::memchr(e + 8, 0, size)) return EmptyText;
    return reinterpret_cast<const char*>(e + 8);
}

int32_t ZD_BIN::GetInt(std::string_view key, int32_t def) const
{
    return IntOf(FindEntry(key), def);
}

float ZD_BIN::GetFloat(std::string_view key, float def) const
{
    return FloatOf(FindEntry(key), def);
}

bool ZD_BIN::GetBool(std::string_view key, bool def) const
{
    return BoolOf(FindEntry(key), def);
}

const char* ZD_BIN::GetString(std::string_view key) const
{
    return StringOf(FindEntry(key));
}

const void* ZD_BIN::GetArray(std::string_view key, int32_t* size) const
{
    const uint8_t* e = FindEntry(key);
    if (!e || !(ReadLe32(e) & 1u)) return nullptr;
    if (size) *size = static_cast<int32_t>(ReadLe32(e + 4));
    return e + 8;
}

int32_t ZD_BIN::ReadArray(std::string_view key, void* buffer, int32_t max) const
{
    int32_t size = 0;
    const void* p = GetArray(key, &size);
    if (!p || max <= 0) return 0;
    int32_t n = size < max ? size : max;
    std::memcpy(buffer, p, static_cast<size_t>(n));
    return n;
}

void ZD_BIN::Reserve(int32_t paddedPayload)
{
    int64_t need = int64_t(DataSize) + paddedPayload + 8;
    if (need < DataCapacity) return;
    int64_t capacity = int64_t(DataCapacity) * 2;
    if (capacity < need) capacity = need * 2;
    if (capacity > INT32_MAX) throw std::bad_alloc();
    uint8_t* area;
    if (OwnsData) {
        area = static_cast<uint8_t*>(std::realloc(pData, static_cast<size_t>(capacity)));
    } else {
        area = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
        if (area && DataSize) std::memcpy(area, pData, static_cast<size_t>(DataSize));
    }
    if (!area) throw std::bad_alloc();
    pData = area;
    DataCapacity = static_cast<int32_t>(capacity);
    OwnsData = true;
}

void ZD_BIN::WriteEntry(uint32_t hash, bool variable, uint32_t word, const void* payload, int32_t size)
{
    pIndex.reset();
    if (IsEmptyNode()) return;
    if (size < 0 || size > INT32_MAX - 16 - DataSize) throw std::bad_alloc();  // the area is addressed by int32
    int32_t padded = variable ? static_cast<int32_t>(Padded(static_cast<uint32_t>(size))) : 0;
    // A payload taken from this node's own area would move under the reallocation or the shift below.
    std::string copy;
    uintptr_t from = reinterpret_cast<uintptr_t>(payload), area = reinterpret_cast<uintptr_t>(pData);
    if (variable && size && OwnsData && from >= area && from < area + static_cast<uintptr_t>(DataCapacity)) {
        copy.assign(static_cast<const char*>(payload), static_cast<size_t>(size));
        payload = copy.data();
    }
    Reserve(padded);
    int32_t length = 8 + padded;
    int32_t at;
    if (const uint8_t* e = ScanEntries(hash & 0x7FFFFFFFu)) {
        at = static_cast<int32_t>(e - pData);
        uint32_t oldWord = ReadLe32(pData + at);
        int32_t oldLength = (oldWord & 1u) ? 8 + static_cast<int32_t>(Padded(ReadLe32(pData + at + 4))) : 8;
        if (oldLength != length) {
            // Keep the area gap-free when an entry changes size or kind.
            std::memmove(pData + at + length, pData + at + oldLength, static_cast<size_t>(DataSize - at - oldLength));
            DataSize += length - oldLength;
        }
    } else {
        at = DataSize;
        DataSize += length;
    }
    WriteLe32(pData + at, (hash << 1) | (variable ? 1u : 0u));
    WriteLe32(pData + at + 4, word);
    if (variable) {
        if (size) std::memcpy(pData + at + 8, payload, static_cast<size_t>(size));
        std::memset(pData + at + 8 + size, 0, static_cast<size_t>(padded - size));
    }
}

// The trace line is written before the entry: a key that points into this node's area stays valid.
void ZD_BIN::WriteInt(std::string_view key, int32_t value)
{
    if (pLog) std::fprintf(pLog, " WRITE INTEGER %16s:%d\n", std::string(key).c_str(), value);
    WriteEntry(HashName(key), false, static_cast<uint32_t>(value), nullptr, 0);
}

void ZD_BIN::WriteFloat(std::string_view key, float value)
{
    if (pLog) std::fprintf(pLog, " WRITE FLOAT   %16s:%f\n", std::string(key).c_str(), value);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteEntry(HashName(key), false, bits, nullptr, 0);
}

void ZD_BIN::WriteBool(std::string_view key, bool value)
{
    if (pLog) std::fprintf(pLog, " WRITE BOOL    %16s:%d\n", std::string(key).c_str(), value ? 1 : 0);
    WriteEntry(HashName(key), false, value ? 1u : 0u, nullptr, 0);
}

void ZD_BIN::WriteString(std::string_view key, std::string_view value)
{
    std::string text(value);  // adds the NUL the payload carries
    if (pLog) std::fprintf(pLog, " WRITE STRING  %16s:'%s'\n", std::string(key).c_str(), text.c_str());
    WriteEntry(HashName(key), true, static_cast<uint32_t>(text.size() + 1), text.c_str(), static_cast<int32_t>(text.size() + 1));
}

void ZD_BIN::WriteArray(std::string_view key, const void* bytes, int32_t size)
{
    if (size < 0 || !bytes) size = 0;
    if (pLog) std::fprintf(pLog, " WRITE ARRAY   %16s:%d\n", std::string(key).c_str(), size);
    WriteEntry(HashName(key), true, static_cast<uint32_t>(size), bytes, size);
}

size_t ZD_BIN::GetTotalSize() const
{
    size_t total = 16 + static_cast<size_t>(DataSize);
    for (const ZD_BIN* child : Children) total += child->GetTotalSize();
    return total;
}

uint8_t* ZD_BIN::Serialize(uint8_t* destination) const
{
    uint8_t* p = destination;
    WriteLe32(p, Hash);
    WriteLe32(p + 8, static_cast<uint32_t>(Children.Count));
    WriteLe32(p + 12, static_cast<uint32_t>(DataSize));
    p += 16;
    if (DataSize) std::memcpy(p, pData, static_cast<size_t>(DataSize));
    p += DataSize;
    for (const ZD_BIN* child : Children) p = child->Serialize(p);
    // The total is what was written: one pass, where asking every node for its size would be quadratic in depth.
    WriteLe32(destination + 4, static_cast<uint32_t>(p - destination));
    return p;
}

uint8_t* ZD_BIN::Finalize(size_t* outSize)
{
    size_t total = GetTotalSize();
    uint8_t* image = static_cast<uint8_t*>(std::malloc(total));
    if (!image) throw std::bad_alloc();
    Serialize(image);
    if (pLog) std::fprintf(pLog, "FINALIZE (size = %d)\n", static_cast<int>(total));
    if (outSize) *outSize = total;
    return image;
}

// First pass: every stated size must fit; counts the nodes below the root. -1 when damaged.
int64_t ZD_BIN::CheckNode(const uint8_t* p, size_t available, int depth)
{
    if (depth > MAX_DEPTH || available < 16) return -1;
    uint32_t total = ReadLe32(p + 4);
    uint32_t count = ReadLe32(p + 8);
    uint32_t dataSize = ReadLe32(p + 12);
    if (total < 16 || total > available) return -1;
    if ((dataSize & 7u) || dataSize > total - 16 || dataSize > INT32_MAX) return -1;
    uint32_t rest = total - 16 - dataSize;
    if (count > rest / 16) return -1;  // every child image takes at least 16 bytes
    int64_t nodes = count;
    const uint8_t* at = p + 16 + dataSize;
    const uint8_t* end = p + total;
    for (uint32_t i = 0; i < count; i++) {
        int64_t below = CheckNode(at, static_cast<size_t>(end - at), depth + 1);
        if (below < 0) return -1;
        nodes += below;
        at += ReadLe32(at + 4);  // Kept: steps by the stated size, whatever the child itself spans
    }
    return nodes;
}

// Second pass over a checked image: one allocation per node with children, none per leaf.
void ZD_BIN::BuildNode(ZD_BIN* node, const uint8_t* p, ARENA* arena)
{
    uint32_t count = ReadLe32(p + 8);
    uint32_t dataSize = ReadLe32(p + 12);
    node->pEmpty = &Empty();
    node->Hash = ReadLe32(p);
    node->DataSize = node->DataCapacity = static_cast<int32_t>(dataSize);
    node->pData = const_cast<uint8_t*>(p + 16);
    const uint8_t* at = p + 16 + dataSize;
    for (uint32_t i = 0; i < count; i++) {
        ZD_BIN* child = new (arena->Take()) ZD_BIN(PARSED{}, static_cast<int32_t>(ReadLe32(at + 8)));
        child->InArena = true;
        node->Children.pItems[node->Children.Count++] = child;
        BuildNode(child, at, arena);
        at += ReadLe32(at + 4);
    }
}

ZD_BIN* ZD_BIN::FromImage(const void* image, size_t length)
{
    if (!image) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(image);
    int64_t nodes = CheckNode(p, length, 0);
    if (nodes < 0) return nullptr;
    ZD_BIN* root = new ZD_BIN(PARSED{}, static_cast<int32_t>(ReadLe32(p + 8)));
    if (nodes) {
        // The block lives as long as the root, which is not in it.
        root->pArena = static_cast<ARENA*>(std::malloc(ARENA::Offset() + sizeof(ZD_BIN) * static_cast<size_t>(nodes)));
        if (!root->pArena) {
            delete root;
            throw std::bad_alloc();
        }
        *root->pArena = ARENA{0, static_cast<size_t>(nodes)};
    }
    BuildNode(root, p, root->pArena);
    return root;
}

int64_t ZD_BIN::Parse(const void* image, size_t length)
{
    if (IsEmptyNode()) return -1;
    ZD_BIN* parsed = FromImage(image, length);
    if (!parsed) return -1;
    for (ZD_BIN* child : Children) delete child;
    Children.Destroy();
    FreeArena(pArena);
    if (OwnsData) std::free(pData);
    pIndex.reset();
    Hash = parsed->Hash;
    DataSize = parsed->DataSize;
    DataCapacity = parsed->DataCapacity;
    OwnsData = false;
    pData = parsed->pData;
    std::swap(Children.pItems, parsed->Children.pItems);
    std::swap(Children.Count, parsed->Children.Count);
    std::swap(Children.Capacity, parsed->Children.Capacity);
    pArena = parsed->pArena;
    parsed->pArena = nullptr;
    parsed->pData = nullptr;
    delete parsed;
    return ReadLe32(static_cast<const uint8_t*>(image) + 4);
}

ZD_CHILDINDEX::ZD_CHILDINDEX(ZD_BIN* node) : pNode(node)
{
    Keys.reserve(static_cast<size_t>(node->Children.Count));
    for (int32_t i = 0; i < node->Children.Count; i++) Keys.push_back(uint64_t(node->Children[i]->Hash) << 32 | uint32_t(i));
    SortKeys(Keys);
}

ZD_BIN* ZD_CHILDINDEX::GetByHash(uint32_t hash) const
{
    const uint64_t* first = Keys.data();
    const uint64_t* last = first + Keys.size();
    const uint64_t* it = LowerBound(first, last, uint64_t(hash) << 32);
    // The lowest position under the hash: the child GetChild's walk meets first.
    // Checked against the walk GetChild makes by a randomised test, not each time: a root of
    // thousands of definitions would cost the checked build a walk for each.
    ZD_BIN* found = it != last && (*it >> 32) == hash ? pNode->Children[static_cast<uint32_t>(*it)] : &ZD_BIN::Empty();
    return found;
}
