// Shared by the definition tests: record-tree images and parsed trees, round trips, the common
// keys, a project holding test-owned definitions, and definitions that count the media calls
// they receive.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "zd_bin.h"
#include "zd_mng.h"
#include "zd_project.h"
#include "zd_project_writer.h"

// The bytes of a node's data area: two nodes written with the same keys in the same order agree.
inline std::vector<uint8_t> DataArea(const ZD_BIN& node)
{
    return std::vector<uint8_t>(node.pData, node.pData + node.DataSize);
}

template <class T>
std::vector<uint8_t> WrittenImage(T& record)
{
    ZD_BIN node;
    record.Write(&node);
    return TreeImage(node);
}

// A tree parsed from an image, as the player reads project trees; it keeps the image it points into.
class PARSED_TREE {
public:
    explicit PARSED_TREE(ZD_BIN& built) : PARSED_TREE(TreeImage(built)) {}
    explicit PARSED_TREE(std::vector<uint8_t> image)
        : Bytes(std::move(image)), Root(ZD_BIN::FromImage(Bytes.data(), Bytes.size()))
    {
    }
    ZD_BIN* Get() const { return Root.get(); }
    ZD_BIN* operator->() const { return Root.get(); }

private:
    std::vector<uint8_t> Bytes;
    std::unique_ptr<ZD_BIN> Root;  // null when the image is damaged
};

// Reads a record from an image as the player would: parsed, then read.
template <class T>
void ReadImage(T& record, const std::vector<uint8_t>& image)
{
    PARSED_TREE tree(image);
    ASSERT_TRUE(tree.Get());
    record.Read(tree.Get());
}

// Write, parse, read into `copy`, write again: both images must be the same bytes.
template <class T>
void ExpectRoundTrip(T& original, T& copy)
{
    std::vector<uint8_t> image = WrittenImage(original);
    PARSED_TREE parsed(image);
    ASSERT_NE(parsed.Get(), nullptr);
    copy.Read(parsed.Get());
    EXPECT_EQ(WrittenImage(copy), image);
}

template <class T>
void ExpectRoundTrip(T& original)
{
    T copy;
    ExpectRoundTrip(original, copy);
}

// The keys every definition writes first; the defaults are a fresh definition's values.
struct COMMON_KEYS {
    int32_t MngId = 0;
    const char* Title = "";
    int32_t Guid = 0;
    int32_t Category2 = 1;
    int32_t WindowX = 0, WindowY = 0, WindowW = 0, WindowH = 0;
    bool Display = false, Enabled = false;
};

// The common keys in the order the definitions write them, from the literal names.
inline void WriteCommonKeys(ZD_BIN* node, const COMMON_KEYS& k)
{
    node->WriteInt("MNGID", k.MngId);
    node->WriteString("TITLE", k.Title);
    node->WriteInt("GUID", k.Guid);
    node->WriteInt("CATEGORY2", k.Category2);
    node->WriteInt("WINDOWX", k.WindowX);
    node->WriteInt("WINDOWY", k.WindowY);
    node->WriteInt("WINDOWW", k.WindowW);
    node->WriteInt("WINDOWH", k.WindowH);
    node->WriteBool("DISPLAY", k.Display);
    node->WriteBool("ENABLED", k.Enabled);
}

// A field of a record as text, whatever its type, so that fields of one table compare alike.
inline std::string FieldText(int32_t v) { return std::to_string(v); }
inline std::string FieldText(uint32_t v) { return std::to_string(v) + "u"; }
inline std::string FieldText(float v) { return std::to_string(v) + "f"; }
inline std::string FieldText(bool v) { return v ? "true" : "false"; }
inline std::string FieldText(const std::string& v) { return '"' + v + '"'; }
inline std::string FieldText(const ZD_GUID& v) { return "guid " + std::to_string(v.Guid); }

template <class R>
std::string FieldText(const R& record, const ZD_FIELD<R>& row)
{
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), ZD_FIELD_PART<R>>)
                return FieldText(member.At(const_cast<R&>(record)));
            else
                return FieldText(record.*member);
        },
        row.Member);
}

// Writes under the row's key a value of its field's type that differs from the field in `blank`;
// the text that field must hold once read.
template <class R>
std::string WriteUnlike(ZD_BIN* node, const ZD_FIELD<R>& row, const R& blank)
{
    // Small, so that a field the reader brings into a range keeps it.
    auto other = [](int32_t was) { return was == 3 ? 2 : 3; };
    return std::visit(
        [&](auto member) {
            if constexpr (std::is_same_v<decltype(member), ZD_FIELD_PART<R>>) {
                const int32_t v = other(member.At(const_cast<R&>(blank)));
                node->WriteInt(row.Key, v);
                return FieldText(v);
            } else {
                using T = std::remove_cvref_t<decltype(blank.*member)>;
                const T& was = blank.*member;
                if constexpr (std::is_same_v<T, int32_t>) {
                    node->WriteInt(row.Key, other(was));
                    return FieldText(other(was));
                } else if constexpr (std::is_same_v<T, uint32_t>) {
                    const uint32_t v = was == 3u ? 2u : 3u;
                    node->WriteInt(row.Key, static_cast<int32_t>(v));
                    return FieldText(v);
                } else if constexpr (std::is_same_v<T, float>) {
                    node->WriteFloat(row.Key, was + 3.5f);
                    return FieldText(was + 3.5f);
                } else if constexpr (std::is_same_v<T, bool>) {
                    node->WriteBool(row.Key, !was);
                    return FieldText(!was);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    node->WriteString(row.Key, was + "v");
                    return FieldText(was + "v");
                } else {
                    node->WriteInt(row.Key, other(was.Guid));
                    return FieldText(ZD_GUID{other(was.Guid), nullptr});
                }
            }
        },
        row.Member);
}

// Walks a reader's table of keys. For each of its rows, a value written alone under the row's key,
// in the node `at` makes of a tree's root, must land in the field the test's own table `expected`
// names for that key and leave every other field `expected` names as a read of the tree without
// the key leaves it; `part` picks the fields' record out of what RECORD reads from the root. A
// key the reader reads that `expected` lacks fails, and so does one `expected` has that the
// reader never reads.
template <class RECORD, class R, size_t N, class AT, class PART>
void ExpectEachKeyReadsIntoItsField(const ZD_FIELD<R> (&reader)[N], const std::vector<ZD_FIELD<R>>& expected, AT at,
                                    PART part)
{
    auto named = [](const char* key) { return [key](const ZD_FIELD<R>& f) { return std::strcmp(f.Key, key) == 0; }; };
    ZD_BIN without;
    at(without);
    RECORD blankRecord;
    blankRecord.Read(&without);
    const R& blank = part(blankRecord);
    for (const ZD_FIELD<R>& row : reader) {
        auto own = std::find_if(expected.begin(), expected.end(), named(row.Key));
        if (own == expected.end()) {
            ADD_FAILURE() << "the reader reads " << row.Key << ", for which the test expects no field";
            continue;
        }
        ZD_BIN root;
        const std::string value = WriteUnlike(at(root), *own, blank);
        RECORD read;
        read.Read(&root);
        for (const ZD_FIELD<R>& f : expected) {
            if (&f == &*own)
                EXPECT_EQ(FieldText(part(read), f), value) << row.Key << " does not land in its field";
            else
                EXPECT_EQ(FieldText(part(read), f), FieldText(blank, f)) << row.Key << " lands in the field of " << f.Key;
        }
    }
    for (const ZD_FIELD<R>& f : expected)
        EXPECT_TRUE(std::any_of(std::begin(reader), std::end(reader), named(f.Key))) << "the reader never reads " << f.Key;
}

// The dynamic class of a record (typeid of a plain pointer, so the operand has no side effects).
template <class T>
const std::type_info& TypeOf(const T* p)
{
    return typeid(*p);
}

// A definition of kind BASE that counts the media operations instead of doing them; IsLoaded
// answers Ready. Over a real kind's class where the caller looks inside the definition.
template <class BASE>
class COUNTING : public BASE {
public:
    int Loads = 0, Unloads = 0, Builds = 0, Polls = 0;
    bool Ready = true;
    std::vector<std::string>* pLog = nullptr;  // "Load:<guid>" and so on for every operation, when set
    std::vector<int>* pOrder = nullptr;        // the guid at every Load, when set

    using BASE::BASE;
    void Load() override
    {
        Loads++;
        if (pOrder) pOrder->push_back(this->Guid);
        Note("Load");
    }
    void Unload() override
    {
        Unloads++;
        Note("Unload");
    }
    bool IsLoaded() override
    {
        Polls++;
        Note("IsLoaded");
        return Ready;
    }
    void Build() override
    {
        Builds++;
        Note("Build");
    }
    int Held() const { return Loads - Unloads; }

private:
    void Note(const char* what)
    {
        if (pLog) pLog->push_back(std::string(what) + ":" + std::to_string(this->Guid));
    }
};
using COUNTING_MNG = COUNTING<ZD_MNG>;

// A project whose definitions the test owns; the project's list only names them. Counting
// definitions added here log into Log.
struct TEST_PROJECT {
    ZD_PROJECT Project;
    std::vector<std::unique_ptr<ZD_MNG>> Owned;
    std::vector<std::string> Log;

    ~TEST_PROJECT() { Project.Resources.Count = 0; }

    template <class T, class... ARGS>
    T* Add(int32_t guid, ARGS&&... args)
    {
        T* m = new T(std::forward<ARGS>(args)...);
        m->Guid = guid;
        m->pProject = &Project;
        if constexpr (requires { m->pLog; }) m->pLog = &Log;
        Owned.emplace_back(m);
        Project.Resources.Add(m);
        return m;
    }
};
