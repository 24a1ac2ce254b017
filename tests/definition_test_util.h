// Shared by the definition tests: a project holding test-owned definitions, definitions that count
// the media calls they receive, and record-tree images for byte comparisons.
#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "zd_bin.h"
#include "zd_mng.h"
#include "zd_project.h"

// A definition of kind BASE that records the media operations instead of doing them.
template <class BASE>
struct COUNTING : BASE {
    int Loads = 0, Unloads = 0, Builds = 0, Polls = 0;
    bool Ready = true;
    std::vector<std::string>* pLog = nullptr;

    void Note(const char* what)
    {
        if (pLog) pLog->push_back(std::string(what) + ":" + std::to_string(this->Guid));
    }
    void Load() override
    {
        Loads++;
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
};

// A project whose definitions the test owns; the project's list only names them.
struct TEST_PROJECT {
    ZD_PROJECT Project;
    std::vector<std::unique_ptr<ZD_MNG>> Owned;
    std::vector<std::string> Log;

    ~TEST_PROJECT() { Project.Resources.Count = 0; }

    template <class T>
    T* Add(int32_t guid)
    {
        T* m = new T;
        m->Guid = guid;
        m->pProject = &Project;
        if constexpr (requires { m->pLog; }) m->pLog = &Log;
        Owned.emplace_back(m);
        Project.Resources.Add(m);
        return m;
    }
};

inline std::vector<uint8_t> Image(ZD_BIN& node)
{
    size_t size = 0;
    uint8_t* bytes = node.Finalize(&size);
    std::vector<uint8_t> image(bytes, bytes + size);
    std::free(bytes);
    return image;
}

inline std::vector<uint8_t> WrittenImage(ZD_MNG& m)
{
    ZD_BIN node;
    m.Write(&node);
    return Image(node);
}

// Reads a definition from an image as the player would: parsed, then read.
template <class T>
void ReadImage(T& m, const std::vector<uint8_t>& image)
{
    std::unique_ptr<ZD_BIN> node(ZD_BIN::FromImage(image.data(), image.size()));
    ASSERT_TRUE(node);
    m.Read(node.get());
}

// The dynamic class of a record (typeid of a plain pointer, so the operand has no side effects).
template <class T>
const std::type_info& TypeOf(const T* p)
{
    return typeid(*p);
}
