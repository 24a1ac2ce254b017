// The table of the 100 best plays, kept with the persistent global flags in score.bin.
#pragma once
#include <cstdint>

class ZR_GAME;

class ZR_SCORETABLE {
public:
    enum { ROWS = 100, NAME_BYTES = 16 };

    struct ENTRY {
        int32_t Score = 0;
        int32_t Stage = 0;
        int32_t Type = 0;
        int32_t Option = 0;
        int32_t ReplaySlot = 0;
        char Name[NAME_BYTES] = {};
    };

    ZR_GAME* pGame = nullptr;  // the game whose GlobalFlags travel with the table
    ENTRY Entries[ROWS];

    ZR_SCORETABLE();

    void Reset();
    // Reads score.bin into the table and the game's GlobalFlags.
    void Load();
    // Writes the table and the game's GlobalFlags to score.bin.
    void Save();
};
