// The input recorder: player 0's input words recorded as runs with stage markers, and played back.
#pragma once
#include <cstdint>

class ZD_BIN;

class ZR_REPLAY {
public:
    enum { CAPACITY_STEP = 18000, FLAGS = 256 };
    enum { MODE_OFF = 0, MODE_PLAY = 1, MODE_RECORD = 2 };
    // Entries: a run is (word << 16) | (frames << 1); a marker has bit 0 set and its type in bits 1-15.
    enum : uint32_t { ENTRY_START = 0x00000001u, ENTRY_END = 0x00000003u, ENTRY_STAGE = 0x00000005u };
    enum { MARKER_START = 0, MARKER_END = 1, MARKER_STAGE = 2, RUN_MAX = 32753 };

    int32_t Mode = MODE_OFF;
    int32_t Position = 0;
    int32_t EntryCount = 0;
    int32_t RunLength = 0;
    uint16_t CurrentWord = 0;
    uint16_t RunWord = 0;
    // The buffer's entries, all of them written to the file; it grows by CAPACITY_STEP.
    int32_t EntryCapacity = CAPACITY_STEP;
    // The entries allocated, at least EntryCapacity: they double, so that a long recording is
    // not copied whole at every step of EntryCapacity.
    int32_t EntryRoom = CAPACITY_STEP;
    uint32_t* pEntries = nullptr;  // EntryRoom entries, malloc'd, owned
    int32_t FlagSnapshot[FLAGS] = {};

    ZR_REPLAY();
    ~ZR_REPLAY();
    ZR_REPLAY(const ZR_REPLAY&) = delete;
    ZR_REPLAY& operator=(const ZR_REPLAY&) = delete;

    // Once per unpaused frame: the word the simulation uses for the live word of player 0.
    uint16_t Filter(uint16_t live);
    void SetMode(int32_t mode);
    // Recording: ends the current run and writes the marker of the stage.
    void MarkStage(int32_t stage);
    // Playing: moves just after the stage's next marker from Position on, else its first one;
    // false without one.
    bool SeekStage(int32_t stage);
    // Recording: ends the current run, writes the end marker and switches off.
    void Finish();
    void SaveFlags(const int32_t* flags);
    void RestoreFlags(int32_t* flags) const;
    // Writes the replay file of the slot; nothing for a negative slot. False when no file was
    // written.
    bool Save(int32_t slot, int32_t ship, int32_t highScore);
    bool Load(int32_t slot, int32_t& ship, int32_t& highScore);

    // False, with the recorder unchanged, when the node holds no whole entry of BUFFER or its
    // entries do not fit in memory.
    bool ReadTree(const ZD_BIN& node);
    void WriteTree(ZD_BIN& node) const;
    // Room for the entry at Position.
    void Reserve();
    // Writes the run of RunLength frames of the word at Position.
    void PushRun(uint16_t word);

    // The entries playback and the stage search may read: EntryCount, within the buffer.
    int32_t ReadableCount() const;
};
