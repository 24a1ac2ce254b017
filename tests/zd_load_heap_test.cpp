// What a load builds is linear in the bytes the file stores: damaged counts that ask for records
// the image does not hold, and records stored empty, cost a bounded number of heap bytes per byte
// of the image, whatever the count says. The heap is counted around the load itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "memory_limit.h"
#include "zd_bin.h"
#include "zd_path.h"
#include "zd_project.h"
#include "zd_project_writer.h"

#if ZD_ADDRESS_SANITIZER
// The sanitizer's allocator counts the heap itself (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include "../bench/heap_counter.h"
#endif

namespace {

// Heap bytes the project holds after the load, and the most in use during it (the sanitizer's
// allocator tells only the first; the peak then stands at the held bytes).
struct HEAP_USE {
    int64_t Held = 0;
    int64_t Peak = 0;
};

int64_t HeapNow()
{
#if ZD_ADDRESS_SANITIZER
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return HeapInUse.load();
#endif
}

// The load as the shell does it: the tree parsed over the image, the project read from it, the
// tree dropped; then every reference resolved, as game start does first.
HEAP_USE LoadedHeap(const std::vector<uint8_t>& image, std::unique_ptr<ZD_PROJECT>* kept = nullptr)
{
    const int64_t before = HeapNow();
#if !ZD_ADDRESS_SANITIZER
    HeapPeak.store(before);
#endif
    auto project = std::make_unique<ZD_PROJECT>();
    {
        std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(image.data(), image.size()));
        EXPECT_TRUE(tree) << "the image does not parse";
        if (tree) project->Read(tree.get());
    }
    project->Resolve();
    HEAP_USE use;
    use.Held = HeapNow() - before;
#if ZD_ADDRESS_SANITIZER
    use.Peak = use.Held;
#else
    use.Peak = HeapPeak.load() - before;
#endif
    if (kept) *kept = std::move(project);
    return use;
}

// The bound the load keeps: at most LOAD_HEAP_PER_BYTE heap bytes per byte of the project's
// image, and a constant for what every project has.
constexpr int64_t LOAD_HEAP_PER_BYTE = 256;
constexpr int64_t LOAD_HEAP_CONSTANT = 4 << 20;

int64_t LoadHeapBound(const std::vector<uint8_t>& image)
{
    return LOAD_HEAP_PER_BYTE * static_cast<int64_t>(image.size()) + LOAD_HEAP_CONSTANT;
}

std::string Key(const char* format, int a, int b = 0)
{
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A mebibyte: the image, and the count it lets a damaged record ask for, are far past what every
// project has, so the bound shows the bytes per byte and not the constant. The sanitizer's build
// pads a sixteenth of that: it counts only the bytes held, not the peak the bound is about, and
// its checks see every kind's load run the same code at that size for a sixteenth of the cost.
#if ZD_ADDRESS_SANITIZER
constexpr int32_t PADDING = 1 << 16;
#else
constexpr int32_t PADDING = 1 << 20;
#endif

void Pad(ZD_BIN* node)
{
    std::vector<uint8_t> padding(PADDING, 0);
    node->WriteArray("PADDING", padding.data(), PADDING);
}

// Every kind of definition, by the number the project stores its count under.
const int32_t Kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

}  // namespace

// A count of definitions far above what the image stores, beside a mebibyte of padding that lets
// the count ask for an eighth of a million definitions: each kind alone.
TEST(LoadHeap, DefinitionCountsPastWhatIsStored)
{
    for (int32_t kind : Kinds) {
        ZD_BIN root;
        root.WriteInt(Key("MNGNUM_%02d", kind), INT32_MAX);
        Pad(&root);
        const std::vector<uint8_t> image = TreeImage(root);
        std::unique_ptr<ZD_PROJECT> project;
        const HEAP_USE use = LoadedHeap(image, &project);
        const int64_t bound = LoadHeapBound(image);
        EXPECT_LE(use.Peak, bound) << "kind " << kind << ": " << use.Peak / 1024 << " KiB at the peak for " << image.size() / 1024
                                   << " KiB of image";
        EXPECT_LE(use.Held, bound) << "kind " << kind;
        ASSERT_TRUE(project);
        // The count is still bounded by the image and each missing definition reads its defaults.
        EXPECT_GT(project->Resources.Count, PADDING / 16) << "kind " << kind;
        std::printf("kind %2d: %d definitions, peak %lld KiB, held %lld KiB for %zu KiB\n", kind, project->Resources.Count,
                    static_cast<long long>(use.Peak / 1024), static_cast<long long>(use.Held / 1024), image.size() / 1024);
    }
}

namespace {

// A padding's worth of definitions of every kind, each stored in `recordBytes` bytes, with its kind
// number as its one key when `oneKey`: every one is loaded, within the bound.
void ExpectStoredDefinitionsBounded(int32_t recordBytes, bool oneKey, const char* how)
{
    for (int32_t kind : Kinds) {
        ZD_BIN root;
        const int32_t count = PADDING / recordBytes;
        root.WriteInt(Key("MNGNUM_%02d", kind), count);
        for (int32_t i = 0; i < count; i++) {
            ZD_BIN* record = root.CreateChild(Key("MNG_%02d_%04d", kind, i));
            if (oneKey) record->WriteInt("MNGID", kind);
        }
        const std::vector<uint8_t> image = TreeImage(root);
        std::unique_ptr<ZD_PROJECT> project;
        const HEAP_USE use = LoadedHeap(image, &project);
        const int64_t bound = LoadHeapBound(image);
        EXPECT_LE(use.Peak, bound) << "kind " << kind << ": " << use.Peak / 1024 << " KiB at the peak for " << image.size() / 1024
                                   << " KiB of image";
        ASSERT_TRUE(project);
        EXPECT_EQ(project->Resources.Count, count);
        std::printf("kind %2d %s: peak %lld KiB, held %lld KiB for %zu KiB\n", kind, how, static_cast<long long>(use.Peak / 1024),
                    static_cast<long long>(use.Held / 1024), image.size() / 1024);
    }
}

}  // namespace

// Definitions stored as empty records: each costs its node's 16 bytes in the image.
TEST(LoadHeap, DefinitionsStoredEmpty)
{
    ExpectStoredDefinitionsBounded(16, false, "stored empty");
}

// Definitions stored with their kind number only, the smallest record that is not empty (24 bytes):
// each is built whole, so this is where the bytes a definition costs per stored byte show most.
TEST(LoadHeap, DefinitionsStoredWithOneKey)
{
    ExpectStoredDefinitionsBounded(24, true, "one key");
}

// The counted lists inside a definition: a count far past what the record stores beside a
// mebibyte of padding, and as many records stored empty as a mebibyte holds.
TEST(LoadHeap, CountedListsInsideADefinition)
{
    struct LIST {
        int32_t Kind;
        const char* Holder;  // the child of the definition that holds the list, or none
        const char* CountKey;
        const char* Child;
    };
    const LIST lists[] = {
        {14, nullptr, "POINTNUM", "POINT"},     {10, "BORN", "JOINTNUM", "JOINT"}, {10, nullptr, "EFFECTNUM", "EFFECT"},
        {13, nullptr, "PARTSNUM", "PARTS"},     {4, nullptr, "WEAPONNUM", "WEAPON"}, {4, nullptr, "POWNUM", "POW"},
        {4, "WEAPON:00000000", "BULLETNUM", "BULLET"}, {9, nullptr, "SHEETNUM", "SHEET"}, {11, nullptr, "FORMNUM", "FORM"},
        {6, nullptr, "PRIONUM", "PRIO"},        {6, nullptr, "PLACENUM", "PLACE"},  {1, nullptr, "PTN_NUM", "PTN"},
        {1, nullptr, "ANIM_NUM", "ANIM"},
    };
    for (const LIST& l : lists)
        for (bool padded : {true, false}) {
            ZD_BIN root;
            root.WriteInt(Key("MNGNUM_%02d", l.Kind), 1);
            ZD_BIN* definition = root.CreateChild(Key("MNG_%02d_%04d", l.Kind, 0));
            definition->WriteInt("GUID", 1);
            if (std::string(l.CountKey) == "BULLETNUM") definition->WriteInt("WEAPONNUM", 1);
            ZD_BIN* holder = l.Holder ? definition->CreateChild(l.Holder) : definition;
            const int32_t stored = PADDING / 16;
            holder->WriteInt(l.CountKey, padded ? INT32_MAX : stored);
            if (padded)
                Pad(holder);
            else
                for (int32_t i = 0; i < stored; i++) holder->CreateChild(ZD_BIN::IndexedKey(l.Child, i));
            const std::vector<uint8_t> image = TreeImage(root);
            const HEAP_USE use = LoadedHeap(image);
            const int64_t bound = LoadHeapBound(image);
            EXPECT_LE(use.Peak, bound) << l.CountKey << (padded ? " padded" : " stored empty") << ": " << use.Peak / 1024
                                       << " KiB at the peak for " << image.size() / 1024 << " KiB of image";
            std::printf("%s %s: peak %lld KiB, held %lld KiB for %zu KiB\n", l.CountKey, padded ? "padded" : "stored empty",
                        static_cast<long long>(use.Peak / 1024), static_cast<long long>(use.Held / 1024), image.size() / 1024);
        }
}
