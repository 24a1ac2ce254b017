#include "zr_score.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zd_bin.h"
#include "zd_bytes.h"
#include "zd_ceilings.h"
#include "zd_debug.h"
#include "zd_filesys.h"
#include "zr_game.h"
#include "zr_player.h"

namespace {

const char SCORE_FILE[] = "score.bin";
const char DEFAULT_NAME[ZR_SCORETABLE::NAME_BYTES] = "NO ENTRY ..    ";
constexpr int32_t FLAG_BYTES = ZR_GAME::FLAGS * 4;
// A table takes 9,056 bytes; a file over a hundred times that holds no table, and nothing is
// allocated for it.
constexpr int32_t MAX_FILE_BYTES = ZD_CEILING::SCORE_FILE_BYTES_MAX;

}  // namespace

ZR_SCORETABLE::ZR_SCORETABLE()
{
    Reset();
}

void ZR_SCORETABLE::Reset()
{
    for (int32_t i = 0; i < ROWS; i++) {
        ENTRY& e = Entries[i];
        e.Score = 10000 - 100 * i;
        e.Stage = 0;
        e.Type = 0;
        e.Option = 0;
        e.ReplaySlot = -1;
        std::memcpy(e.Name, DEFAULT_NAME, NAME_BYTES);
    }
}

bool ZR_SCORETABLE::Insert(ENTRY& entry, int32_t& rank)
{
    int32_t at = 0;
    while (at < ROWS && Entries[at].Score >= entry.Score) at++;
    if (at == ROWS) return false;
    if (at < ROWS - 1) std::memmove(&Entries[at + 1], &Entries[at], sizeof(ENTRY) * static_cast<size_t>(ROWS - 1 - at));
    // Kept: row `at` still holds its old entry while the slots are counted, so an entry taking
    // row 99 never reuses the slot of the row it drops.
    bool used[SLOTS] = {};
    for (const ENTRY& e : Entries)
        if (e.ReplaySlot >= 0 && e.ReplaySlot < SLOTS) used[e.ReplaySlot] = true;
    entry.ReplaySlot = -1;
    for (int32_t s = 0; s < SLOTS; s++) {
        if (!used[s]) {
            entry.ReplaySlot = s;
            break;
        }
    }
    rank = at;
    Entries[at] = entry;
    return true;
}

void ZR_SCORETABLE::Load()
{
    Reset();
    std::vector<uint8_t> image;
    std::unique_ptr<ZD_BIN> tree;
    ZD_PLAINTREE read = ReadPlainTree(SCORE_FILE, MAX_FILE_BYTES, image, tree);
    // A file that exists but gives no table leaves the defaults, and the flags as they are, as a
    // missing file does; it is kept aside before a save replaces it.
    KeepAside = read == PLAIN_FAILED;
    if (read == PLAIN_LOADED) ReadTree(*tree);
}

bool ZR_SCORETABLE::Save()
{
    if (KeepAside) {
        std::string kept, why;
        ZD_KEPTASIDE aside = KeepPlainFileAside(SCORE_FILE, &kept, &why);
        if (aside == ASIDE_FAILED) {
            // Saving now would destroy the only copy of the rows the file may still hold.
            SaveFailure = std::string(SCORE_FILE) + " could not be read and cannot be kept aside: the table is not saved\n  " + why;
            DebugPrint("%s\n", SaveFailure.c_str());
            return false;
        }
        if (aside == ASIDE_KEPT) DebugPrint("%s could not be read: kept as %s\n", SCORE_FILE, kept.c_str());
        KeepAside = false;
    }
    ZD_BIN tree;
    WriteTree(tree);
    size_t size = 0;
    uint8_t* image = tree.Finalize(&size);
    std::string why;
    int32_t put = SaveFile(SCORE_FILE, image, static_cast<int32_t>(size), &why);
    std::free(image);
    // The old file is still in place: SaveFile only renames a complete copy over it.
    SaveFailure.clear();
    if (put == static_cast<int32_t>(size)) return true;
    SaveFailure = std::string(SCORE_FILE) + " could not be written\n  " + why;
    DebugPrint("%s\n", SaveFailure.c_str());
    return false;
}

void ZR_SCORETABLE::ReadTree(ZD_BIN& node)
{
    Reset();
    (void)node.GetInt("VERSION", 0);
    for (int32_t i = 0; i < ROWS; i++) {
        const ZD_BIN* row = node.GetChildAt("BUF", i);
        ENTRY& e = Entries[i];
        e.Score = row->GetInt("SCORE", 0);
        e.Stage = row->GetInt("STAGE", 0);
        e.Type = row->GetInt("TYPE", 0);
        e.Option = row->GetInt("OPTION", 0);
        // A row without the key (a missing row, or a table from before replays) has no replay:
        // slot 0 would offer another play's.
        int32_t slot = row->GetInt("REPLAY", -1);
        e.ReplaySlot = slot >= 0 && slot < SLOTS ? slot : -1;
        row->ReadArray("NAME", e.Name, NAME_BYTES);
        e.Name[NAME_BYTES - 1] = '\0';
    }
    if (!pGame) return;
    uint8_t flags[FLAG_BYTES] = {};
    node.ReadArray("GLOBALFLAG2", flags, FLAG_BYTES);
    for (int32_t i = 0; i < ZR_GAME::FLAGS; i++) pGame->GlobalFlags[i] = static_cast<int32_t>(ReadLe32(flags + 4 * i));
}

void ZR_SCORETABLE::WriteTree(ZD_BIN& node) const
{
    node.WriteInt("VERSION", 1);
    for (int32_t i = 0; i < ROWS; i++) {
        const ENTRY& e = Entries[i];
        ZD_BIN* row = node.CreateChildAt("BUF", i);
        row->WriteInt("SCORE", e.Score);
        row->WriteInt("STAGE", e.Stage);
        row->WriteInt("TYPE", e.Type);
        row->WriteInt("OPTION", e.Option);
        row->WriteInt("REPLAY", e.ReplaySlot);
        // What an edit left past the terminator is written as zeros, so equal tables give equal files.
        char name[NAME_BYTES] = {};
        for (int32_t k = 0; k < NAME_BYTES - 1 && e.Name[k]; k++) name[k] = e.Name[k];
        row->WriteArray("NAME", name, NAME_BYTES);
    }
    uint8_t flags[FLAG_BYTES] = {};
    if (pGame)
        for (int32_t i = 0; i < ZR_GAME::FLAGS; i++) WriteLe32(flags + 4 * i, static_cast<uint32_t>(pGame->GlobalFlags[i]));
    node.WriteArray("GLOBALFLAG2", flags, FLAG_BYTES);
}

int32_t ZR_GAME::EnterHighScore(int32_t stage)
{
    ScoreInserted = false;
    ZR_PLAYER* player = Players.Count > 0 ? Players[0] : nullptr;
    if (!player) return -1;
    ZR_SCORETABLE::ENTRY entry;
    entry.Score = player->Score;
    entry.Stage = stage;
    entry.Type = PlayerType;
    entry.Option = 0;
    entry.ReplaySlot = -1;
    // "A" and 11 spaces; the bytes past the terminator stay zero.
    std::memset(entry.Name, ' ', 12);
    entry.Name[0] = 'A';
    ScoreInserted = ScoreTable.Insert(entry, InsertedRank);
    return ScoreInserted ? entry.ReplaySlot : -1;
}
