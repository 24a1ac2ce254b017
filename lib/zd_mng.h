// Base of every resource definition, the GUID reference, the value range, and the field tables
// the definitions read and write themselves with.
#pragma once
#include <cstdint>
#include <string>
#include <typeinfo>
#include <variant>

#include "zd_bin.h"
#include "zd_list.h"
#include "zd_random.h"

class ZD_PROJECT;
class ZD_MNG;

// Resource kind numbers, stored as "MNGID".
enum ZD_MNGKIND : int32_t {
    MNG_SPRITE = 1,
    MNG_SOUND = 2,
    MNG_MUSIC = 3,
    MNG_PLAYER = 4,
    MNG_SCROLL = 5,
    MNG_STAGE = 6,
    MNG_EFFECT = 7,
    MNG_DANMAK = 8,
    MNG_SCRIPT = 9,
    MNG_OBJECT = 10,
    MNG_GROUP = 11,
    MNG_FONT = 12,
    MNG_LAYOUT = 13,
    MNG_PATH = 14,
};

// GUIDs with a fixed meaning.
enum ZD_SPECIALGUID : int32_t {
    GUID_SYSTEMSCRIPT = -1,
    GUID_SYSTEMLAYOUT = -2,
    GUID_SYSTEMSTAGE = -3,
    GUID_SYSTEMFONT = -4,
    GUID_SYSTEM5 = -5,
    GUID_DEFEXPLOSION = -20,
    GUID_DEFSEEXP = -21,
    GUID_DEBUGTAMA = -22,
};

// A definition as kind T, or null when it is of another kind. Objects look up their sprite this
// way every frame, so the exact kind, what nearly every definition is, is tried first.
template <class T, class M>
T* MngAs(M* m)
{
    if (!m) return nullptr;
    if (typeid(*m) == typeid(T)) return static_cast<T*>(m);
    return dynamic_cast<T*>(m);
}

// A stored GUID and the definition it names once resolved.
struct ZD_GUID {
    int32_t Guid = 0;
    ZD_MNG* pResource = nullptr;

    void Resolve(ZD_PROJECT* project);
    // The resolved definition as the kind the caller expects, or null when it is of another kind.
    // Decided by its class, not its stored MNGID, which a damaged or old file may lack. Every load
    // cascade follows its references through this, so a reference that names the wrong kind (the
    // referrer itself among them) is skipped and damaged data can never loop back into a composite.
    template <class T>
    T* As() const
    {
        return MngAs<T>(pResource);
    }
};

class ZD_MNG {
public:
    ZD_PROJECT* pProject = nullptr;
    int32_t MngId = 0;
    std::string Title;
    int32_t Guid = 0;
    int32_t Category2 = 1;
    bool Enabled = false;
    bool Display = false;
    int32_t WindowX = 0;
    int32_t WindowY = 0;
    int32_t WindowW = 0;
    int32_t WindowH = 0;

    ZD_MNG() = default;
    explicit ZD_MNG(int32_t kind) : MngId(kind) {}
    ZD_MNG(const ZD_MNG&) = delete;
    ZD_MNG& operator=(const ZD_MNG&) = delete;

    // The nine operations, in slot order.
    virtual ~ZD_MNG();
    virtual void Read(ZD_BIN* node);
    // The common keys as rows of a kind's own set (the first row given back), and their values
    // from what a walk found, for a kind that reads its record in one walk.
    static int32_t AddCommonKeys(ZD_KEYSET& keys);
    void ReadCommon(const ZD_ENTRIES& found, int32_t row);
    virtual void Write(ZD_BIN* node);
    virtual void Resolve();
    virtual void ListFiles(ZD_ALIST<std::string*>& files);
    virtual void Load();
    virtual void Unload();
    virtual bool IsLoaded();
    virtual void Build();
};

// Mode 0 random, 1 linear, 2 one sine period; any other mode evaluates to 0.
struct ZD_RANGE {
    int32_t Mode = 0;
    int32_t Min = 0;
    int32_t Max = 0;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    float Evaluate(ZD_RANDOM& random, float t) const;
};

// ---- field tables ----
// One row per key: {key, member, read default, write position}. Reading walks the rows in
// order, so a table lists its keys in the read order; writing walks them in the order of their
// write positions, so one table also serves a kind whose writer orders its keys otherwise.

// A value inside a member of the record (a rectangle's width, say), where a member pointer
// cannot reach; the writer only reads through it.
template <class R>
struct ZD_FIELD_PART {
    int32_t& (*At)(R& record);
};

template <class R>
struct ZD_FIELD {
    using MEMBER = std::variant<int32_t R::*, float R::*, bool R::*, std::string R::*, ZD_GUID R::*, uint32_t R::*,
                                ZD_FIELD_PART<R>>;
    const char* Key;
    MEMBER Member;
    double Default = 0;   // holds any int32, float or bool default exactly
    int32_t WriteAt = -1;  // the row's place in the write order; -1: its own row number
};

template <class R, size_t N>
constexpr int32_t WritePosition(const ZD_FIELD<R> (&table)[N], size_t row)
{
    return table[row].WriteAt < 0 ? static_cast<int32_t>(row) : table[row].WriteAt;
}

// True when the write positions put every row in exactly one place (for a static_assert).
template <class R, size_t N>
constexpr bool IsWriteOrder(const ZD_FIELD<R> (&table)[N])
{
    bool taken[N] = {};
    for (size_t i = 0; i < N; i++) {
        int32_t at = WritePosition(table, i);
        if (at < 0 || static_cast<size_t>(at) >= N || taken[at]) return false;
        taken[at] = true;
    }
    return true;
}

// The table's keys as one set, made once for the table (and again for another table of its type).
template <class R, size_t N>
const ZD_KEYSET& FieldKeys(const ZD_FIELD<R> (&table)[N], ZD_KEYSET& other)
{
    auto make = [&table](ZD_KEYSET& keys) {
        keys.pOwner = table;
        for (const ZD_FIELD<R>& f : table) keys.Add(f.Key);
    };
    static const ZD_KEYSET first = [&] {
        ZD_KEYSET keys;
        make(keys);
        return keys;
    }();
    if (first.pOwner == table) return first;
    make(other);
    return other;
}

// The table's fields from what a walk found, its first row at `row`.
template <class R, size_t N>
void ReadFields(const ZD_ENTRIES& found, int32_t row, R& record, const ZD_FIELD<R> (&table)[N])
{
    for (size_t i = 0; i < N; i++) {
        const ZD_FIELD<R>& f = table[i];
        const uint8_t* e = found.Found[row + static_cast<int32_t>(i)];
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), ZD_FIELD_PART<R>>) {
                    member.At(record) = ZD_BIN::IntOf(e, static_cast<int32_t>(f.Default));
                } else {
                    using T = std::remove_reference_t<decltype(record.*member)>;
                    if constexpr (std::is_same_v<T, int32_t>)
                        record.*member = ZD_BIN::IntOf(e, static_cast<int32_t>(f.Default));
                    else if constexpr (std::is_same_v<T, uint32_t>)
                        record.*member = static_cast<uint32_t>(ZD_BIN::IntOf(e, static_cast<int32_t>(static_cast<int64_t>(f.Default))));
                    else if constexpr (std::is_same_v<T, float>)
                        record.*member = ZD_BIN::FloatOf(e, static_cast<float>(f.Default));
                    else if constexpr (std::is_same_v<T, bool>)
                        record.*member = ZD_BIN::BoolOf(e, f.Default != 0);
                    else if constexpr (std::is_same_v<T, std::string>)
                        record.*member = ZD_BIN::StringOf(e);
                    else
                        record.*member = ZD_GUID{ZD_BIN::IntOf(e, static_cast<int32_t>(f.Default)), nullptr};
                }
            },
            f.Member);
    }
}

template <class R, size_t N>
void ReadFields(ZD_BIN* node, R& record, const ZD_FIELD<R> (&table)[N])
{
    // One walk over the record's entries finds every row's, as a lookup of each would.
    ZD_KEYSET other;
    ZD_ENTRIES found;
    node->FindEntries(FieldKeys(table, other), &found);
    ReadFields(found, 0, record, table);
}

template <class R>
void WriteField(ZD_BIN* node, const R& record, const ZD_FIELD<R>& f)
{
    std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), ZD_FIELD_PART<R>>) {
                node->WriteInt(f.Key, member.At(const_cast<R&>(record)));
            } else {
                using T = std::remove_cv_t<std::remove_reference_t<decltype(record.*member)>>;
                if constexpr (std::is_same_v<T, int32_t>)
                    node->WriteInt(f.Key, record.*member);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    node->WriteInt(f.Key, static_cast<int32_t>(record.*member));
                else if constexpr (std::is_same_v<T, float>)
                    node->WriteFloat(f.Key, record.*member);
                else if constexpr (std::is_same_v<T, bool>)
                    node->WriteBool(f.Key, record.*member);
                else if constexpr (std::is_same_v<T, std::string>)
                    node->WriteString(f.Key, record.*member);
                else
                    node->WriteInt(f.Key, (record.*member).Guid);
            }
        },
        f.Member);
}

template <class R, size_t N>
void WriteFields(ZD_BIN* node, const R& record, const ZD_FIELD<R> (&table)[N])
{
    for (size_t at = 0; at < N; at++) {
        if (table[at].WriteAt < 0) {
            WriteField(node, record, table[at]);
            continue;
        }
        for (size_t i = 0; i < N; i++)
            if (table[i].WriteAt == static_cast<int32_t>(at)) {
                WriteField(node, record, table[i]);
                break;
            }
    }
}

// Counts read from a file are bounded by what the image could hold: an entry takes 8 bytes and a
// child 16, so a damaged count can never ask for more records than the tree's bytes allow.
int32_t BoundedCount(int32_t stored, int64_t limit);
int64_t ImageLimit(const ZD_BIN* node);
