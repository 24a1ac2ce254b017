// Shared by the definition tests: record-tree images and parsed trees, round trips, the common
// keys, a project holding test-owned definitions, and definitions that count the media calls
// they receive.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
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
