// Helpers shared by the definition tests: trees parsed from their images, node bytes, a test
// project that owns hand-made definitions, and a definition that counts its loads.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "zd_bin.h"
#include "zd_mng.h"
#include "zd_project.h"

inline std::vector<uint8_t> NodeBytes(ZD_BIN& node)
{
    size_t size = 0;
    uint8_t* image = node.Finalize(&size);
    std::vector<uint8_t> bytes(image, image + size);
    std::free(image);
    return bytes;
}

// A built tree turned into its image and parsed back, as the player reads project trees.
class PARSED_TREE {
public:
    explicit PARSED_TREE(ZD_BIN& built)
    {
        size_t size = 0;
        pImage = built.Finalize(&size);
        pRoot = ZD_BIN::FromImage(pImage, size);
    }
    ~PARSED_TREE()
    {
        delete pRoot;
        std::free(pImage);
    }
    PARSED_TREE(const PARSED_TREE&) = delete;
    PARSED_TREE& operator=(const PARSED_TREE&) = delete;
    ZD_BIN* operator->() const { return pRoot; }
    ZD_BIN* Get() const { return pRoot; }

private:
    uint8_t* pImage = nullptr;
    ZD_BIN* pRoot = nullptr;
};

// Write, parse, read into a fresh definition, write again: both images must be the same bytes.
template <class T>
void ExpectRoundTrip(T& original)
{
    ZD_BIN first;
    original.Write(&first);
    std::vector<uint8_t> firstBytes = NodeBytes(first);
    PARSED_TREE parsed(first);
    ASSERT_NE(parsed.Get(), nullptr);
    T copy;
    copy.Read(parsed.Get());
    ZD_BIN second;
    copy.Write(&second);
    EXPECT_EQ(NodeBytes(second), firstBytes);
}

// A project holding hand-made definitions; the definitions are the test's, not the project's.
class TEST_PROJECT {
public:
    ZD_PROJECT Project;

    ~TEST_PROJECT() { Project.Resources.Count = 0; }

    template <class T>
    T* Add(T* definition, int32_t guid)
    {
        definition->Guid = guid;
        definition->pProject = &Project;
        Project.Resources.Add(definition);
        Owned.emplace_back(definition);
        return definition;
    }

private:
    std::vector<std::unique_ptr<ZD_MNG>> Owned;
};

// Counts the media operations passed on to it; IsLoaded answers Ready. Over a real kind's class
// where the caller looks inside the definition (an object, a group).
template <class BASE>
class COUNTING : public BASE {
public:
    int Loads = 0, Unloads = 0, Builds = 0, Polls = 0;
    bool Ready = true;
    std::vector<int>* pOrder = nullptr;  // records Tag at every Load when set
    int Tag = 0;

    using BASE::BASE;
    void Load() override
    {
        Loads++;
        if (pOrder) pOrder->push_back(Tag);
    }
    void Unload() override { Unloads++; }
    bool IsLoaded() override
    {
        Polls++;
        return Ready;
    }
    void Build() override { Builds++; }
    int Held() const { return Loads - Unloads; }
};
using COUNTING_MNG = COUNTING<ZD_MNG>;
