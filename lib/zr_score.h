// The table of the 100 best plays, kept with the persistent global flags in score.bin.
#pragma once
#include <cstdint>
#include <string>

class ZD_BIN;
class ZR_GAME;

class ZR_SCORETABLE {
public:
    enum { ROWS = 100, NAME_BYTES = 16, SLOTS = 100 };

    struct ENTRY {
        int32_t Score = 0;
        int32_t Stage = 0;
        int32_t Type = 0;
        int32_t Option = 0;
        int32_t ReplaySlot = -1;  // replay%02d.bin of this play, 0 to 99, or -1 for none
        char Name[NAME_BYTES] = {};
    };

    ZR_GAME* pGame = nullptr;  // the game whose GlobalFlags travel with the table
    ENTRY Entries[ROWS];
    // The last load met a score.bin that exists but gave no table: the next save first moves it
    // aside (score.bin.bad, or the next free number after it), so no save destroys it.
    bool KeepAside = false;
    // The lines the last save printed when it failed (its message and the folder's reason), empty
    // after one that wrote the file: the player shows them where its user looks.
    std::string SaveFailure;

    ZR_SCORETABLE();

    void Reset();
    // Enters the entry below every row of an equal or higher score and gives it the first replay
    // slot no row uses (or -1); false, with nothing changed, when it beats no row.
    bool Insert(ENTRY& entry, int32_t& rank);
    // Reads score.bin into the table and the game's GlobalFlags.
    void Load();
    // Writes the table and the game's GlobalFlags to score.bin, after keeping aside a file that
    // failed to load.
    // False when score.bin was not written (its message says why): the old file stands.
    bool Save();
    void ReadTree(ZD_BIN& node);
    void WriteTree(ZD_BIN& node) const;
};
