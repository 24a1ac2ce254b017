// Keyed record tree: the format of the project, score.bin and the replays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "zd_ceilings.h"
#include "zd_list.h"

// CRC-32 (reflected 0xEDB88320), initial value 0, no final inversion, bytes taken last to first.
uint32_t HashName(std::string_view text);
uint32_t HashName(const void* bytes, size_t length);

// A numbered key made from one of our own formats ("BUTTON%02d", "MNG_%02d_%04d"), never from
// data; a format with one conversion ignores the second number. It lives on the stack, so reading
// long numbered lists allocates nothing.
struct ZD_KEY {
    char Text[48];
    ZD_KEY(const char* format, int32_t a, int32_t b = 0);
    operator std::string_view() const { return Text; }
    const char* c_str() const { return Text; }
};

// A numbered child's key, "NAME:%08d" as printf makes it, on the stack for names of our own length.
struct ZD_INDEXEDKEY {
    char Text[64];
    size_t Length = 0;
    std::string Long;  // a name too long for Text
    ZD_INDEXEDKEY(std::string_view name, int32_t index);
    operator std::string_view() const { return Long.empty() ? std::string_view(Text, Length) : std::string_view(Long); }
};

class ZD_BIN;

// Keys read together from one record, hashed and sorted once (a reader keeps its set static): one
// walk over a record's entries then finds every one of them as a lookup of each would.
class ZD_KEYSET {
public:
    enum { ROWS_MAX = 160 };
    const void* pOwner = nullptr;  // what the set was made from, for a reader that keeps several

    // The key's row (a key added twice has two rows that find the same entry).
    int32_t Add(std::string_view key);
    // Rows for ZD_KEY(format, i), i from 0 to count - 1; the first's row.
    int32_t AddNumbered(const char* format, int32_t count);
    int32_t AddHash(uint32_t hash31);
    int32_t Rows() const { return static_cast<int32_t>(Hashes.size()); }

private:
    friend class ZD_BIN;
    std::vector<uint32_t> Hashes;  // 31 bits, by row
    std::vector<uint64_t> Sorted;  // hash << 32 | row
};

// What one walk found for a key set's rows; the getters read as ZD_BIN's do.
struct ZD_ENTRIES {
    const uint8_t* Found[ZD_KEYSET::ROWS_MAX];
    int32_t Int(int32_t row, int32_t def) const;
    float Float(int32_t row, float def) const;
    bool Bool(int32_t row, bool def) const;
    const char* String(int32_t row) const;
};

class ZD_BIN {
public:
    // Deeper images are taken as damaged; real trees nest a handful of levels.
    enum { MAX_DEPTH = ZD_CEILING::RECORD_DEPTH_MAX, INITIAL_AREA = 8192 };

    uint32_t Hash = 0;
    int32_t DataSize = 0;
    int32_t DataCapacity = 0;
    bool OwnsData = false;
    uint8_t* pData = nullptr;
    ZD_ALIST<ZD_BIN*> Children;
    ZD_BIN* pEmpty;
    FILE* pLog = nullptr;

    ZD_BIN();
    virtual ~ZD_BIN();
    ZD_BIN(const ZD_BIN&) = delete;
    ZD_BIN& operator=(const ZD_BIN&) = delete;

    // Parses an image of the given length into a tree that points into it (the image must
    // outlive the tree). Null when a stated size does not fit or the tree nests too deep.
    static ZD_BIN* FromImage(const void* image, size_t length);
    // Replaces this node's content with the parsed image; the stored total size, or -1 when damaged
    // (the node is then unchanged).
    int64_t Parse(const void* image, size_t length);

    // The shared node every missed child lookup returns; it can never be written.
    static ZD_BIN& Empty();
    bool IsEmptyNode() const { return this == pEmpty; }

    ZD_BIN* GetChild(std::string_view key);
    ZD_BIN* GetChildAt(std::string_view name, int32_t index);
    ZD_BIN* CreateChild(std::string_view key);
    ZD_BIN* CreateChildAt(std::string_view name, int32_t index);

    // Pointer to the entry whose key word matches the low 31 bits of the key's hash, or null.
    const uint8_t* FindEntry(std::string_view key) const;
    const uint8_t* FindEntryByHash(uint32_t hash31) const;

    // For each row of the set, the entry FindEntry would give, or null, in one walk over the area:
    // a record read field by field costs no lookup each.
    void FindEntries(const ZD_KEYSET& keys, ZD_ENTRIES* out) const;
    // What the getters read from an entry FindEntry gave (null: missing).
    static int32_t IntOf(const uint8_t* entry, int32_t def);
    static float FloatOf(const uint8_t* entry, float def);
    static bool BoolOf(const uint8_t* entry, bool def);
    static const char* StringOf(const uint8_t* entry);

    int32_t GetInt(std::string_view key, int32_t def) const;
    float GetFloat(std::string_view key, float def) const;
    bool GetBool(std::string_view key, bool def) const;
    const char* GetString(std::string_view key) const;
    const void* GetArray(std::string_view key, int32_t* size) const;
    int32_t ReadArray(std::string_view key, void* buffer, int32_t max) const;

    void WriteInt(std::string_view key, int32_t value);
    void WriteFloat(std::string_view key, float value);
    void WriteBool(std::string_view key, bool value);
    void WriteString(std::string_view key, std::string_view value);
    void WriteArray(std::string_view key, const void* bytes, int32_t size);

    // The image of this node and its subtree, malloc'd; the caller frees it.
    uint8_t* Finalize(size_t* outSize);
    size_t GetTotalSize() const;
    uint8_t* Serialize(uint8_t* destination) const;

    static std::string IndexedKey(std::string_view name, int32_t index);

    // The nodes of a parsed tree lie in one block that its root frees: delete on one of them only
    // destroys it. Every other node is freed as usual.
    static void operator delete(ZD_BIN* node, std::destroying_delete_t);

private:
    struct PARSED {};
    struct ARENA;
    ARENA* pArena = nullptr;  // the block holding the parsed nodes below this one
    bool InArena = false;
    // A large data area's entries by hash, the first of each hash winning as with the scan; made
    // at the first lookup, for the data area of that place and size only.
    struct ENTRYINDEX;
    mutable std::unique_ptr<ENTRYINDEX> pIndex;

    ZD_BIN(PARSED, int32_t childCapacity);
    static int64_t CheckNode(const uint8_t* p, size_t available, int depth);
    static void BuildNode(ZD_BIN* node, const uint8_t* p, ARENA* arena);
    static ZD_BIN* MakeEmptyNode();
    static void FreeArena(ARENA* arena);

    const uint8_t* ScanEntries(uint32_t hash31) const;
    void Reserve(int32_t paddedPayload);
    void WriteEntry(uint32_t hash, bool variable, uint32_t word, const void* payload, int32_t size);
};

// A node's children found through their hashes sorted once, the first child of each hash winning
// as with GetChild: a damaged count of numbered children then costs one search per record, not a
// scan, and no choice of hashes costs more than a binary search. The node's children must not
// change while it is in use.
class ZD_CHILDINDEX {
public:
    explicit ZD_CHILDINDEX(ZD_BIN* node);
    ZD_BIN* Get(std::string_view key) const { return GetByHash(HashName(key)); }
    ZD_BIN* GetByHash(uint32_t hash) const;
    ZD_BIN* GetAt(std::string_view name, int32_t index) const { return Get(ZD_INDEXEDKEY(name, index)); }

private:
    ZD_BIN* pNode;
    std::vector<uint64_t> Keys;  // hash << 32 | position among the children
};

// Keys placed and compared by the entry and child indexes since the program started: what their
// work is, whatever the file's hashes.
uint64_t HashIndexWork();
