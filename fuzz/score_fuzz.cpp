// score.bin reader: any image either fails to parse or reads into a table whose rows keep their
// invariants and which writes the same 9056-byte image however often it is read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zd_bin.h"
#include "zr_game.h"
#include "zr_score.h"

namespace {

void CheckTable(const ZR_SCORETABLE& table)
{
    for (const ZR_SCORETABLE::ENTRY& e : table.Entries) {
        if (e.ReplaySlot < -1 || e.ReplaySlot >= ZR_SCORETABLE::SLOTS) std::abort();
        if (e.Name[ZR_SCORETABLE::NAME_BYTES - 1] != '\0') std::abort();
    }
}

uint8_t* Write(const ZR_SCORETABLE& table, size_t* size)
{
    ZD_BIN tree;
    table.WriteTree(tree);
    return tree.Finalize(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZR_GAME* game = new ZR_GAME;
    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(data, size));
    if (!tree) return 0;
    ZR_SCORETABLE& table = game->ScoreTable;
    table.ReadTree(*tree);
    CheckTable(table);

    size_t first = 0;
    uint8_t* image = Write(table, &first);
    if (first != 9056) std::abort();

    // What was written reads back to the same table and flags, and writes the same bytes.
    ZR_SCORETABLE::ENTRY entries[ZR_SCORETABLE::ROWS];
    std::memcpy(entries, table.Entries, sizeof entries);
    int32_t flags[ZR_GAME::FLAGS];
    std::memcpy(flags, game->GlobalFlags, sizeof flags);
    std::unique_ptr<ZD_BIN> again(ZD_BIN::FromImage(image, first));
    if (!again) std::abort();
    table.ReadTree(*again);
    for (int i = 0; i < ZR_SCORETABLE::ROWS; i++) {
        const ZR_SCORETABLE::ENTRY &a = entries[i], &b = table.Entries[i];
        if (a.Score != b.Score || a.Stage != b.Stage || a.Type != b.Type || a.Option != b.Option ||
            a.ReplaySlot != b.ReplaySlot || std::strcmp(a.Name, b.Name) != 0)
            std::abort();
    }
    if (std::memcmp(flags, game->GlobalFlags, sizeof flags) != 0) std::abort();
    size_t second = 0;
    uint8_t* image2 = Write(table, &second);
    if (second != first || std::memcmp(image, image2, first) != 0) std::abort();
    std::free(image2);
    std::free(image);

    // Entering plays keeps the rows in order, and a new entry never shares its slot with a row
    // (a file may hold one slot twice).
    for (int32_t score : {INT32_MAX, 0, table.Entries[50].Score, INT32_MIN + 1}) {
        ZR_SCORETABLE::ENTRY e;
        e.Score = score;
        int32_t rank = -1;
        if (!table.Insert(e, rank)) continue;
        if (rank < 0 || rank >= ZR_SCORETABLE::ROWS || table.Entries[rank].Score != score) std::abort();
        if (rank > 0 && table.Entries[rank - 1].Score < score) std::abort();
        if (e.ReplaySlot < 0) continue;
        int holders = 0;
        for (const ZR_SCORETABLE::ENTRY& row : table.Entries) holders += row.ReplaySlot == e.ReplaySlot;
        if (holders != 1) std::abort();
    }
    return 0;
}
