#include "zr_replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zd_bin.h"
#include "zd_bytes.h"
#include "zd_ceilings.h"
#include "zd_debug.h"
#include "zd_filesys.h"
#include "zd_math.h"

namespace {

constexpr int32_t FLAG_BYTES = ZR_REPLAY::FLAGS * 4;
// The whole buffer must stay writable as one array of int32 size.
constexpr int32_t MAX_CAPACITY = INT32_MAX / 4;
// A replay holds 4 bytes a run: 72 KB hold 18,000 changes of input, minutes of play, and 256 MiB
// hold an input that changes every frame for over 300 hours. A larger file is no replay, and
// nothing is allocated for it.
constexpr int32_t MAX_FILE_BYTES = ZD_CEILING::REPLAY_FILE_BYTES_MAX;

// Null when the memory is not there.
uint32_t* TryNewEntries(int32_t count)
{
    return static_cast<uint32_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint32_t)));
}

uint32_t* NewEntries(int32_t count)
{
    uint32_t* entries = TryNewEntries(count);
    if (!entries) throw std::bad_alloc();
    return entries;
}

uint32_t MarkerType(uint32_t entry)
{
    return (entry >> 1) & 0x7FFFu;
}

std::string FileName(int32_t slot)
{
    char name[32];
    std::snprintf(name, sizeof name, "replay%02d.bin", static_cast<int>(slot));
    return name;
}

}  // namespace

ZR_REPLAY::ZR_REPLAY()
{
    pEntries = NewEntries(EntryCapacity);
    EntryRoom = EntryCapacity;
}

ZR_REPLAY::~ZR_REPLAY()
{
    std::free(pEntries);
}

int32_t ZR_REPLAY::ReadableCount() const
{
    if (!pEntries || EntryCount <= 0) return 0;
    return EntryCount < EntryCapacity ? EntryCount : EntryCapacity;
}

void ZR_REPLAY::Reserve()
{
    if (!pEntries) {
        pEntries = NewEntries(EntryCapacity);
        EntryRoom = EntryCapacity;
        return;
    }
    while (Position >= EntryCapacity) {
        if (EntryCapacity > MAX_CAPACITY - CAPACITY_STEP) throw std::bad_alloc();
        const int32_t grown = EntryCapacity + CAPACITY_STEP;
        if (grown > EntryRoom) {
            const int64_t doubled = 2 * int64_t(EntryRoom);
            int32_t room = doubled > MAX_CAPACITY ? MAX_CAPACITY : doubled > grown ? static_cast<int32_t>(doubled) : grown;
            uint32_t* entries = static_cast<uint32_t*>(std::realloc(pEntries, sizeof(uint32_t) * static_cast<size_t>(room)));
            if (!entries && room > grown) {  // the step itself may still fit
                room = grown;
                entries = static_cast<uint32_t*>(std::realloc(pEntries, sizeof(uint32_t) * static_cast<size_t>(room)));
            }
            if (!entries) throw std::bad_alloc();
            pEntries = entries;
            EntryRoom = room;
        }
        std::memset(pEntries + EntryCapacity, 0, sizeof(uint32_t) * CAPACITY_STEP);
        EntryCapacity = grown;
    }
}

void ZR_REPLAY::PushRun(uint16_t word)
{
    Reserve();
    pEntries[Position] = (uint32_t(word) << 16) | ((static_cast<uint32_t>(RunLength) & 0x7FFFu) << 1);
    Position++;
}

void ZR_REPLAY::SetMode(int32_t mode)
{
    if (!pEntries || mode == Mode) return;
    if (mode == MODE_PLAY) {
        Position = 0;
        RunLength = -1;
        CurrentWord = 0;
        Mode = MODE_PLAY;
    } else if (mode == MODE_RECORD) {
        CurrentWord = RunWord = 0;
        RunLength = 0;
        Position = 0;
        // Every recording starts at the standard size, whatever a replay watched or a long
        // recording left: the same play gives the same file.
        if (EntryCapacity != CAPACITY_STEP) {
            if (uint32_t* entries = TryNewEntries(CAPACITY_STEP)) {
                std::free(pEntries);
                pEntries = entries;
                EntryCapacity = EntryRoom = CAPACITY_STEP;
            }
        }
        Reserve();
        // A replay loaded or recorded before leaves no entries behind the new recording's end.
        std::memset(pEntries, 0, sizeof(uint32_t) * static_cast<size_t>(EntryCapacity));
        pEntries[0] = ENTRY_START;
        Position = 1;
        Mode = MODE_RECORD;
    } else {
        Mode = mode;
    }
}

uint16_t ZR_REPLAY::Filter(uint16_t live)
{
    if (!pEntries) return live;
    if (Mode == MODE_RECORD) {
        CurrentWord = live;
        if (RunLength <= 0) {
            RunWord = live;
            RunLength = 1;
        } else if (live != RunWord) {
            PushRun(RunWord);
            RunWord = live;
            RunLength = 1;
        } else {
            // A run's count has 15 bits: a longer stretch of one word is split.
            if (RunLength >= RUN_MAX) {
                PushRun(RunWord);
                RunLength = 0;
            }
            RunLength++;
        }
        return live;
    }
    if (Mode != MODE_PLAY) {
        CurrentWord = live;
        return live;
    }
    if (CountDown(RunLength) > 0) return CurrentWord;
    int32_t count = ReadableCount();
    while (Position >= 0 && Position < count) {
        uint32_t e = pEntries[Position++];
        if (!(e & 1u)) {
            CurrentWord = static_cast<uint16_t>(e >> 16);
            RunLength = static_cast<int32_t>(MarkerType(e));
            return CurrentWord;
        }
        if (MarkerType(e) == MARKER_END) {
            Mode = MODE_OFF;
            return CurrentWord;
        }
    }
    return CurrentWord;
}

void ZR_REPLAY::MarkStage(int32_t stage)
{
    if (Mode != MODE_RECORD) return;
    if (RunLength > 0) PushRun(RunWord);
    RunWord = 0;
    RunLength = 0;
    Reserve();
    pEntries[Position++] = ENTRY_STAGE | (uint32_t(static_cast<uint16_t>(stage)) << 16);
}

bool ZR_REPLAY::SeekStage(int32_t stage)
{
    int32_t count = ReadableCount();
    // A marker holds 16 bits of stage: a stage beyond them has none.
    bool markable = stage >= 0 && stage <= 0xFFFF;
    uint32_t marker = ENTRY_STAGE | (static_cast<uint32_t>(stage) << 16);
    // A play sent back to a stage it has played has that stage's marker more than once: the visit
    // that comes next is the first marker from here on, and only without one an earlier visit.
    int32_t from = Position < 0 ? 0 : Position < count ? Position : count;
    for (int32_t pass = 0; markable && pass < 2; pass++) {
        int32_t begin = pass == 0 ? from : 0, end = pass == 0 ? count : from;
        for (int32_t i = begin; i < end; i++) {
            if (pEntries[i] == marker) {
                Position = i + 1;
                return true;
            }
        }
    }
    Position = count;
    return false;
}

void ZR_REPLAY::Finish()
{
    if (Mode != MODE_RECORD) return;
    if (RunLength > 0) PushRun(RunWord);
    RunWord = 0;
    RunLength = 0;
    Reserve();
    pEntries[Position++] = ENTRY_END;
    EntryCount = Position;
    Mode = MODE_OFF;
}

void ZR_REPLAY::SaveFlags(const int32_t* flags)
{
    std::memcpy(FlagSnapshot, flags, sizeof FlagSnapshot);
}

void ZR_REPLAY::RestoreFlags(int32_t* flags) const
{
    std::memcpy(flags, FlagSnapshot, sizeof FlagSnapshot);
}

bool ZR_REPLAY::Save(int32_t slot, int32_t ship, int32_t highScore)
{
    if (slot < 0) return false;
    ZD_BIN tree;
    tree.WriteInt("PLAYER", ship);
    tree.WriteInt("HIGHSCORE", highScore);
    WriteTree(tree);
    size_t size = 0;
    uint8_t* image = tree.Finalize(&size);
    std::string name = FileName(slot);
    std::string why;
    int32_t put = SaveFile(name, image, static_cast<int32_t>(size), &why);
    std::free(image);
    if (put == static_cast<int32_t>(size)) return true;
    DebugPrint("%s could not be written\n  %s\n", name.c_str(), why.c_str());
    return false;
}

bool ZR_REPLAY::Load(int32_t slot, int32_t& ship, int32_t& highScore)
{
    if (slot < 0) return false;
    std::vector<uint8_t> image;
    std::unique_ptr<ZD_BIN> tree;
    std::string name = FileName(slot), why;
    if (ReadPlainTree(name, MAX_FILE_BYTES, image, tree, &why) != PLAIN_LOADED) {
        // The ranking stays as it was: this line is all the player learns of it.
        DebugPrint("%s could not be read: %s\n", name.c_str(), why.c_str());
        return false;
    }
    if (!ReadTree(*tree)) {
        int32_t size = 0;
        const void* stored = tree->GetArray("BUFFER", &size);
        if (!stored || size < 4)
            DebugPrint("%s could not be read: it holds no recorded input (no BUFFER of whole entries)\n", name.c_str());
        else
            DebugPrint("%s could not be read: its %d entries do not fit in the memory left\n", name.c_str(), static_cast<int>(size / 4));
        return false;
    }
    ship = tree->GetInt("PLAYER", 0);
    highScore = tree->GetInt("HIGHSCORE", 0);
    return true;
}

bool ZR_REPLAY::ReadTree(const ZD_BIN& node)
{
    // Without a whole entry the file cannot play, and taking it would leave the recorder without a
    // buffer for the rest of the run: the one in hand is kept.
    int32_t size = 0;
    const uint8_t* stored = static_cast<const uint8_t*>(node.GetArray("BUFFER", &size));
    if (!stored || size < 4) return false;
    int32_t capacity = size / 4;
    uint32_t* entries = TryNewEntries(capacity);
    if (!entries) return false;  // a buffer that does not fit in memory fails this file, not the program
    for (int32_t i = 0; i < capacity; i++) entries[i] = ReadLe32(stored + 4 * static_cast<size_t>(i));
    std::free(pEntries);
    pEntries = entries;
    EntryCapacity = EntryRoom = capacity;
    Mode = MODE_OFF;
    Position = 0;
    (void)node.GetInt("VERSION", 0);
    EntryCount = node.GetInt("MAXPOINTER", 0);
    uint8_t flags[FLAG_BYTES] = {};
    node.ReadArray("GLOBALFLAG2", flags, FLAG_BYTES);
    for (int32_t i = 0; i < FLAGS; i++) FlagSnapshot[i] = static_cast<int32_t>(ReadLe32(flags + 4 * i));
    return true;
}

void ZR_REPLAY::WriteTree(ZD_BIN& node) const
{
    node.WriteInt("VERSION", 1);
    node.WriteInt("MAXPOINTER", EntryCount);
    if (pEntries) {
        std::vector<uint8_t> bytes(sizeof(uint32_t) * static_cast<size_t>(EntryCapacity));
        for (int32_t i = 0; i < EntryCapacity; i++) WriteLe32(bytes.data() + 4 * static_cast<size_t>(i), pEntries[i]);
        node.WriteArray("BUFFER", bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    uint8_t flags[FLAG_BYTES];
    for (int32_t i = 0; i < FLAGS; i++) WriteLe32(flags + 4 * i, static_cast<uint32_t>(FlagSnapshot[i]));
    node.WriteArray("GLOBALFLAG2", flags, FLAG_BYTES);
}
