// Record-tree parser: any bytes either parse into a tree that reads and rewrites consistently,
// or fail cleanly; its indexes answer for crafted hashes what the plain walks answer, and their
// work, counted, stays that of sorts and searches (16 n log2 n for n keys: inputs reach a quarter
// of it).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "zd_bin.h"
#include "zd_bytes.h"

namespace {

const char* const Keys[] = {"VERSION", "TITLE", "X", "Y", "NAME", "DATA", "KIND", "FORM:00000000"};

// True when the entries tile the area exactly; a damaged entry hides everything after it, written
// entries included.
bool AreaIntact(const ZD_BIN& n)
{
    uint64_t at = 0;
    while (at < uint64_t(n.DataSize)) {
        uint32_t word = ReadLe32(n.pData + at), size = ReadLe32(n.pData + at + 4);
        at += 8 + ((word & 1u) ? (uint64_t(size) + 7) & ~uint64_t(7) : 0);
    }
    return at == uint64_t(n.DataSize);
}

void Walk(ZD_BIN* node, int depth, uint64_t& sink)
{
    for (const char* key : Keys) {
        sink += static_cast<uint32_t>(node->GetInt(key, 1));
        float f = node->GetFloat(key, 0.5f);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        sink += bits;
        sink += node->GetBool(key, true);
        const char* s = node->GetString(key);
        sink += std::strlen(s);
        int32_t size = -1;
        if (const uint8_t* a = static_cast<const uint8_t*>(node->GetArray(key, &size))) {
            if (size < 0) std::abort();
            if (size) sink += a[0] + a[size - 1];
        }
        uint8_t buffer[16];
        int32_t n = node->ReadArray(key, buffer, sizeof buffer);
        if (n < 0 || n > 16) std::abort();
        if (!node->GetChild(key)->IsEmptyNode()) sink++;
    }
    if (!node->GetChildAt("FORM", 1)->GetChild("X")->IsEmptyNode()) sink++;
    if (depth > ZD_BIN::MAX_DEPTH) std::abort();
    for (ZD_BIN* child : node->Children) Walk(child, depth + 1, sink);
}

// The 8 bytes past the image's stated total, when there are: the root gains entries or children
// under hashes in a stride (a power of two keeps the low bits the same; a word may be a table's
// bucket count), and the indexes must answer for them what the plain walks answer.
uint32_t CheckCraftedHashes(ZD_BIN* root, const uint8_t* e)
{
    const bool children = e[2] & 1u;
    // A child costs its node's first area (8 KiB), so children stay far fewer than entries: the
    // input's memory stays within what the fuzzer allows.
    const uint32_t count = children ? (static_cast<uint32_t>(e[0]) + 1) * 16 : (static_cast<uint32_t>(e[0] | e[1] << 8) + 1) * 4;
    const uint32_t v = ReadLe32(e + 4);
    const uint32_t stride = (e[2] & 0x40u) ? v : 1u << ((e[2] >> 1) % 32);
    const uint32_t base = (e[2] & 0x40u) ? e[3] : v;
    std::vector<uint32_t> hashes;
    for (uint32_t i = 0; i < count; i++) hashes.push_back(base + i * stride);
    if (children) {
        for (uint32_t h : hashes) root->CreateChild("")->Hash = h;
    } else {
        // Appended raw, as a file may hold them: the writers keep one entry per hash.
        std::vector<uint8_t> area(root->pData, root->pData + root->DataSize);
        for (uint32_t h : hashes) {
            uint8_t entry[8] = {};
            WriteLe32(entry, h << 1);
            area.insert(area.end(), entry, entry + 8);
        }
        if (root->OwnsData) std::free(root->pData);
        root->pData = static_cast<uint8_t*>(std::malloc(area.size()));
        if (!root->pData) std::abort();
        std::memcpy(root->pData, area.data(), area.size());
        root->DataSize = root->DataCapacity = static_cast<int32_t>(area.size());
        root->OwnsData = true;
    }
    ZD_CHILDINDEX index(root);
    // Some of the hashes and their neighbours, each against a plain walk.
    const uint32_t step = count / 61 + 1;
    for (uint32_t i = 0; i < count; i += step) {
        for (uint32_t h : {hashes[i], hashes[i] + 1, hashes[i] ^ 0x80000000u}) {
            const uint32_t h31 = h & 0x7FFFFFFFu;
            const uint8_t* plain = nullptr;
            for (uint64_t at = 0; at + 8 <= uint64_t(root->DataSize);) {
                const uint32_t word = ReadLe32(root->pData + at);
                uint64_t length = 8;
                if (word & 1u) {
                    length += (uint64_t(ReadLe32(root->pData + at + 4)) + 7) & ~uint64_t(7);
                    if (length > uint64_t(root->DataSize) - at) break;
                }
                if ((word >> 1) == h31) {
                    plain = root->pData + at;
                    break;
                }
                at += length;
            }
            ZD_KEYSET keys;
            keys.AddHash(h31);
            ZD_ENTRIES walked;
            root->FindEntries(keys, &walked);
            if (root->FindEntryByHash(h31) != plain || walked.Found[0] != plain) std::abort();
            ZD_BIN* first = &ZD_BIN::Empty();
            for (ZD_BIN* child : root->Children)
                if (child->Hash == h) {
                    first = child;
                    break;
                }
            if (index.GetByHash(h) != first) std::abort();
        }
    }
    return count;
}

// The indexes sort their keys once per area or node and search them after: an input's work, its
// reads, rewrites and the crafted hashes' lookups, stays within c * n * log2(n) for the n keys it
// can hold (an entry takes at least 8 bytes of the input, a crafted hash is one key more).
void CheckIndexWork(uint64_t work, size_t size, uint32_t crafted)
{
    const double n = std::max(64.0, static_cast<double>(size) / 8.0 + crafted);
    const double bound = 16.0 * n * std::log2(n);
    if (static_cast<double>(work) <= bound) return;
    std::fprintf(stderr, "zd_bin_fuzz: record-tree index keys placed and compared %llu, over its bound of %.0f for %.0f keys\n",
                 static_cast<unsigned long long>(work), bound, n);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint64_t workBefore = HashIndexWork();
    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(data, size));
    if (!tree) return 0;
    uint64_t sink = 0;
    Walk(tree.get(), 0, sink);

    // What was parsed lies inside the input, so its image is never larger; when it is as large as the
    // stated total, no bytes were skipped and the image is the input itself.
    size_t first = 0;
    uint8_t* image = tree->Finalize(&first);
    uint32_t stated = ReadLe32(data + 4);
    if (first > stated || first > size) std::abort();
    if (first == stated && std::memcmp(image, data, first) != 0) std::abort();

    // Parsing our own image again gives the same bytes.
    std::unique_ptr<ZD_BIN> again(ZD_BIN::FromImage(image, first));
    if (!again) std::abort();
    size_t second = 0;
    uint8_t* image2 = again->Finalize(&second);
    if (second != first || std::memcmp(image, image2, first) != 0) std::abort();
    std::free(image2);

    // Writes turn parsed nodes writable without touching the input.
    bool intact = AreaIntact(*tree);
    tree->WriteInt("X", static_cast<int32_t>(sink));
    tree->WriteString("TITLE", "rewritten title that is longer than most");
    if (tree->Children.Count) tree->Children[0]->WriteArray("DATA", data, static_cast<int32_t>(size < 64 ? size : 64));
    if (intact && (tree->GetInt("X", 0) != static_cast<int32_t>(sink) || !AreaIntact(*tree))) std::abort();
    std::free(tree->Finalize(&second));
    std::free(image);
    uint32_t crafted = 0;
    if (stated <= size && size - stated >= 8) crafted = CheckCraftedHashes(tree.get(), data + stated);
    CheckIndexWork(HashIndexWork() - workBefore, size, crafted);
    return 0;
}
