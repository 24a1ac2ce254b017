// Archive volumes of game.dat, the background loader, and the file access the rest of the system uses.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zd_ceilings.h"
#include "zd_list.h"

class ZD_BIN;

// One 64-byte entry of an archive's table.
struct ZD_FILEENTRY {
    static uint32_t Hash(const uint8_t* e);
    // Bytes a read delivers, at most INT32_MAX: an open volume has cut every size to the bytes its
    // file holds from the member's offset.
    static uint32_t Size(const uint8_t* e);
    static uint32_t Offset(const uint8_t* e);
};

struct ZD_FILEVOLM {
    int32_t RefCount = 0;
    std::string Path;
    uint32_t PathHash = 0;
    int32_t EntryCount = 0;
    uint8_t* pEntry = nullptr;
    // Entries whose stored size runs past the end of the file (a download cut short): what they
    // deliver is cut to the bytes that are there.
    std::vector<int32_t> CutEntries;

    ~ZD_FILEVOLM() { Clear(); }
    void Clear();
};

// A queued read; the same record is the handle of a member stream.
struct ZD_FILECOMD {
    int32_t Id = 0;
    FILE* pFile = nullptr;
    int32_t Position = 0;
    int32_t State = 0;  // 1 queued, 2 reading, 3 read, 4 done
    void* pBuffer = nullptr;
    const uint8_t* pEntry = nullptr;
    ZD_FILEVOLM* pVolume = nullptr;
    // Copied from the entry when a stream opens, so a stream never reads the table again.
    uint32_t MemberOffset = 0;
    uint32_t MemberSize = 0;
};

class ZD_FILESYS {
public:
    ZD_ALIST<ZD_FILEVOLM*> Volumes;
    ZD_ALIST<ZD_FILECOMD*> Commands;
    std::thread hThread;
    std::atomic<bool> StopRequest{false};
    std::atomic<bool> Stopped{false};
    std::mutex Lock;
    int32_t LastId = 0;
    // How the loader opens the archive for a read; a test stands in one that finds no memory.
    FILE* (*pOpenForRead)(const std::string& path) = nullptr;

    ZD_FILESYS() = default;
    ~ZD_FILESYS();

    // False when the thread cannot be made (no memory for its stack): nothing would ever read.
    bool StartLoader();
    void StopLoader();
    bool OpenVolume(std::string_view path);
    bool CloseVolume(std::string_view path);
    ZD_FILEVOLM* FindVolume(std::string_view path);
    int32_t GetEntrySize(std::string_view name);
    ZD_FILECOMD* NewCommand();
    // Null, with nothing queued and the slot untouched, when the buffer cannot be allocated.
    ZD_FILECOMD* QueueRead(ZD_FILEVOLM* volume, const uint8_t* entry, void** slot);
    int32_t RequestRead(std::string_view name, void** slot, bool noWait);
    int32_t RequestReadIndex(int32_t index, void** slot, bool noWait);
    bool IsDone(int32_t id);
    // Whether a read found no memory since the last asking (its buffer then holds zeros); asking
    // clears it.
    bool TakeReadRanOut();
    ZD_FILECOMD* OpenMember(std::string_view name);
    int SeekMember(ZD_FILECOMD* handle, int32_t offset, int origin);
    void Clear();

    bool IsArchiveMode();

private:
    void LoaderThread();
    void WaitFor(int32_t id);
    const uint8_t* FindMember(uint32_t hash, ZD_FILEVOLM** volume);  // caller holds Lock
    ZD_FILEVOLM* FindVolumeLocked(uint32_t pathHash);
    void ClearLocked();
    bool ReadRanOut = false;  // under Lock
};

extern ZD_FILESYS FileSystem;

// A stored name (backslashes, any case) as a Linux path: single-byte '\' becomes '/', never the
// trail byte of a double-byte character; each part that does not exist as written is matched
// case-insensitively.
std::string PlainFileName(std::string_view name);

// Front-end: archive members while an archive is open, plain files otherwise.
int32_t RequestFile(std::string_view name, void** slot, bool noWait);
int32_t RequestFileIndex(int32_t index, void** slot, bool noWait);
int32_t GetDataSize(std::string_view name);
bool IsLoadDone(int32_t id);

// The usual load of a definition's file: its size, then its read queued into a new buffer.
// Returns the read's id; a missing file gives size 0.
int32_t QueueDataRead(std::string_view name, uint8_t** data, int32_t* size);
// True once the read is done (no read, -1, counts as done); the id is then -1. Throws
// std::bad_alloc once the loader has found no memory for a read (TakeReadRanOut), as an
// allocation of the caller's own would.
bool PollDataRead(int32_t& pending);
// Waits, 1 ms at a time, until the read is done; the id is then -1.
void WaitDataRead(int32_t& pending);

// Plain files only. Only regular files open, and no open ever waits: a FIFO or a device at the
// path counts as a missing file.
int32_t ReadFileAt(std::string_view name, void* buffer, int32_t count, int32_t offset);
// Writes the whole file through a temporary NAME.tmp beside it, synced to the disk and renamed over
// it; whatever stood at NAME.tmp is removed first (a folder only when it is empty). The bytes
// written, or -1 with the old file as it was; `why` then names the folder, the system's reason
// and the step that failed: "in /home/me/game: No space left on device (writing score.bin.tmp)".
int32_t SaveFile(std::string_view name, const void* buffer, int32_t count, std::string* why = nullptr);
// Whether SaveFile could write the file: makes and removes the temporary as a save does, and
// touches nothing else. False, with `why` as SaveFile words it, where the save would fail there.
bool ProbeSaveFile(std::string_view name, std::string* why = nullptr);
// -1 also for a file larger than INT32_MAX bytes.
int32_t GetPlainFileSize(std::string_view name);

// What reading a whole plain file as a record tree gave.
enum ZD_PLAINTREE { PLAIN_LOADED, PLAIN_MISSING, PLAIN_FAILED };
// Reads the whole plain file and parses it; the tree points into `image`, which must outlive it.
// PLAIN_MISSING: no file, or an empty one. PLAIN_FAILED: a file that exists but cannot be read
// whole, is larger than `limit` bytes (nothing is allocated for it then), holds no record tree, or
// does not fit in the memory left. Unless PLAIN_LOADED, `why` says why in plain words.
ZD_PLAINTREE ReadPlainTree(std::string_view name, int32_t limit, std::vector<uint8_t>& image, std::unique_ptr<ZD_BIN>& tree,
                           std::string* why = nullptr);

enum ZD_KEPTASIDE { ASIDE_KEPT, ASIDE_NOTHING, ASIDE_FAILED };
constexpr int KEEP_ASIDE_NAMES = ZD_CEILING::ASIDE_NAMES_MAX;
// Moves whatever stands at the plain file's name to the first free name of name.bad, name.bad.1,
// ... name.bad.999: never over anything that holds one. The new name goes to `kept`. Fails when
// every one of those names is taken, or the move does; `why` then names the folder and the reason.
ZD_KEPTASIDE KeepPlainFileAside(std::string_view name, std::string* kept, std::string* why = nullptr);
// The named regular file opened for reading ("rb"), or null; the caller closes it.
FILE* OpenPlainFile(std::string_view name);

// The music decoder's data source, with the arguments of fread, fseek, ftell and fclose.
void* StreamOpen(std::string_view name);
size_t StreamRead(void* buffer, size_t size, size_t count, void* handle);
int StreamSeek(void* handle, int32_t offset, int origin);
long StreamTell(void* handle);
int StreamClose(void* handle);
