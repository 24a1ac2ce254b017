// Record-tree parsing, walking and writing on a project-sized tree, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "zd_bin.h"

namespace {

// About 10^5 nodes in three levels, each with the entries a definition typically holds.
std::unique_ptr<ZD_BIN> BuildTree()
{
    auto root = std::make_unique<ZD_BIN>();
    root->WriteString("TITLE", "synthetic project");
    root->WriteInt("VERSION", 1);
    std::vector<uint8_t> pixels(256);
    // Narrowing keeps the low byte, so i = 9 gives 279 - 256 = 23. As 31 is odd, the 256 bytes are
    // all different.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 31);
    for (int32_t i = 0; i < 320; i++) {
        ZD_BIN* res = root->CreateChildAt("RESOURCE", i);
        res->WriteString("NAME", "resource name");
        res->WriteInt("KIND", i % 14);
        for (int32_t j = 0; j < 312; j++) {
            ZD_BIN* n = res->CreateChildAt("ITEM", j);
            n->WriteInt("X", i);
            n->WriteInt("Y", j);
            n->WriteInt("W", 32);
            n->WriteInt("H", 16);
            n->WriteInt("FLAGS", i ^ j);
            n->WriteFloat("SPEED", 1.5f);
            n->WriteFloat("ANGLE", 90.0f);
            n->WriteBool("VISIBLE", true);
            n->WriteString("NAME", "an item name");
            n->WriteString("SCRIPT", "script:00000003");
            // Padded to eight bytes, an item's eleven entries take 376 bytes. That is past the 256
            // where a lookup considers a hash table, but under its sixteen entries, so lookups
            // still scan.
            n->WriteArray("DATA", pixels.data(), static_cast<int32_t>(pixels.size()));
        }
    }
    return root;
}

// Tree is initialised before the constructor body runs, which Finalize depends on. The image comes
// from malloc, hence free in the destructor.
struct FIXTURE {
    std::unique_ptr<ZD_BIN> Tree = BuildTree();
    uint8_t* Image;
    size_t Size;
    // 100,161 nodes; it must follow the loop bounds in BuildTree, or the nodes/s figures drift.
    int64_t Nodes = 1 + 320 + 320 * 312;
    FIXTURE() { Image = Tree->Finalize(&Size); }
    ~FIXTURE() { std::free(Image); }
};

FIXTURE& Fixture()
{
    static FIXTURE f;
    return f;
}

// Reads an entry of each kind and sums the results, so no lookup can be dropped. The root and
// resources lack most of these keys and add the defaults; a missing NAME yields an empty text,
// whose first character is 0.
int64_t Walk(ZD_BIN* node)
{
    int64_t sum = node->GetInt("X", 0) + node->GetInt("Y", 0) + node->GetInt("FLAGS", 0);
    sum += static_cast<int64_t>(node->GetFloat("SPEED", 0.0f));
    sum += node->GetBool("VISIBLE", false);
    sum += node->GetString("NAME")[0];
    int32_t size = 0;
    if (node->GetArray("DATA", &size)) sum += size;
    for (ZD_BIN* child : node->Children) sum += Walk(child);
    return sum;
}

void Counters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // Megabytes of 10^6 bytes, not 2^20.
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Memcpy(benchmark::State& state)
{
    FIXTURE& f = Fixture();
    // The destination is shifted by a cache line: equal offsets within a 4 KB page slow the copy down.
    std::vector<uint8_t> out(f.Size + 64);
    for (auto _ : state) {
        std::memcpy(out.data() + 64, f.Image, f.Size);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Counters(state, f.Size);
}

// Times the size check, the building of the nodes and their deletion. Entry data is not copied,
// since the nodes point into the fixture's image.
void BM_Parse(benchmark::State& state)
{
    FIXTURE& f = Fixture();
    for (auto _ : state) {
        ZD_BIN* tree = ZD_BIN::FromImage(f.Image, f.Size);
        benchmark::DoNotOptimize(tree);
        delete tree;
    }
    Counters(state, f.Size);
    // This flag multiplies the per-iteration count by the iterations and divides by the time.
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(f.Nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ParseAndWalk(benchmark::State& state)
{
    FIXTURE& f = Fixture();
    for (auto _ : state) {
        ZD_BIN* tree = ZD_BIN::FromImage(f.Image, f.Size);
        // The sum must be consumed, or the walk could be optimised away.
        benchmark::DoNotOptimize(Walk(tree));
        delete tree;
    }
    Counters(state, f.Size);
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(f.Nodes), benchmark::Counter::kIsIterationInvariantRate);
}

// Serialises the shared tree, which stays unchanged, so each pass writes the same bytes.
// Allocating and freeing the image is part of the time.
void BM_Finalize(benchmark::State& state)
{
    FIXTURE& f = Fixture();
    for (auto _ : state) {
        size_t size = 0;
        uint8_t* image = f.Tree->Finalize(&size);
        benchmark::DoNotOptimize(image);
        std::free(image);
    }
    Counters(state, f.Size);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finalize)->Unit(benchmark::kMillisecond);
