#include "zd_filesys.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "zd_bin.h"
#include "zd_bytes.h"
#include "zd_math.h"

ZD_FILESYS FileSystem;

namespace {

void SleepOneMs()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool IsCp932Lead(uint8_t c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Case-insensitive for single-byte ASCII letters only: the trail byte of a double-byte character
// may fall in the letter range and must match exactly.
bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (;;) {
        uint8_t x = static_cast<uint8_t>(*a++), y = static_cast<uint8_t>(*b++);
        if (IsCp932Lead(x)) {
            if (x != y) return false;
            x = static_cast<uint8_t>(*a++);
            y = static_cast<uint8_t>(*b++);
            if (x != y) return false;
            if (!x) return true;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A descriptor of a regular file, or -1. The open never waits: a FIFO or a device at the path
// would block it for ever, so those fail here as a missing file does.
int OpenRegular(const std::string& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    int status = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

FILE* OpenRegularStream(const std::string& path)
{
    int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

// The size of a regular file, or -1.
int64_t RegularFileSize(const std::string& path)
{
    int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    int64_t size = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    ::close(fd);
    return size;
}

// Reads what exists of [offset, offset + size) of the file into a buffer that was zeroed when the
// read was queued, so the bytes past the end of the file stay zero without touching them again.
void ReadMemberBytes(FILE* f, uint32_t offset, uint32_t size, void* buffer)
{
    if (f && size && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0) std::fread(buffer, 1, size, f);
}

// Null when the memory is not there: a read that cannot get its buffer fails, the program goes on.
void* AllocateZeroed(size_t size)
{
    return std::calloc(size ? size : 1, 1);
}

}  // namespace

uint32_t ZD_FILEENTRY::Hash(const uint8_t* e)
{
    return ReadLe32(e);
}
uint32_t ZD_FILEENTRY::Size(const uint8_t* e)
{
    uint32_t size = ReadLe32(e + 4);
    return size > INT32_MAX ? INT32_MAX : size;
}
uint32_t ZD_FILEENTRY::Offset(const uint8_t* e)
{
    return ReadLe32(e + 12);
}

void ZD_FILEVOLM::Clear()
{
    std::free(pEntry);
    pEntry = nullptr;
    RefCount = 0;
    Path.clear();
    EntryCount = 0;
    CutEntries.clear();
}

std::string PlainFileName(std::string_view name)
{
    std::string path(name);
    for (size_t i = 0; i < path.size(); i++) {
        uint8_t c = static_cast<uint8_t>(path[i]);
        if (IsCp932Lead(c) && i + 1 < path.size())
            i++;  // the trail byte may be 0x5C and is not a separator
        else if (c == '\\')
            path[i] = '/';
    }
    if (path.empty() || Exists(path)) return path;

    std::string built = path[0] == '/' ? "/" : "";
    size_t at = path[0] == '/' ? 1 : 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(at, slash - at);
        if (!part.empty()) {
            std::string exact = built + part;
            if (!Exists(exact) && part != "." && part != "..") {
                if (DIR* dir = ::opendir(built.empty() ? "." : built.c_str())) {
                    while (dirent* d = ::readdir(dir)) {
                        if (SameNameIgnoringCase(d->d_name, part.c_str())) {
                            part = d->d_name;
                            break;
                        }
                    }
                    ::closedir(dir);
                }
            }
            built += part;
            if (slash < path.size()) built += '/';
        }
        at = slash + 1;
    }
    return built;
}

ZD_FILESYS::~ZD_FILESYS()
{
    StopLoader();
    Clear();
}

bool ZD_FILESYS::StartLoader()
{
    if (hThread.joinable()) return true;
    StopRequest = false;
    Stopped = false;
    try {
        hThread = std::thread(&ZD_FILESYS::LoaderThread, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ZD_FILESYS::StopLoader()
{
    if (!hThread.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(Lock);
        // Cleared before the request: the thread reads the request without the lock and may stop
        // at once, and its "stopped" must not then be overwritten.
        Stopped = false;
        StopRequest = true;
    }
    while (!Stopped) SleepOneMs();
    hThread.join();
    StopRequest = false;
}

void ZD_FILESYS::LoaderThread()
{
    for (;;) {
        SleepOneMs();
        if (StopRequest) break;
        {
            std::lock_guard<std::mutex> hold(Lock);
            if (Commands.Count) {
                ZD_FILECOMD* c = Commands[0];
                if (c->State == 1) c->State = 2;
                if (c->State == 2) {
                    errno = 0;
                    c->pFile = pOpenForRead ? pOpenForRead(c->pVolume->Path) : OpenRegularStream(c->pVolume->Path);
                    // The main thread ends the run at its next poll: zeros are no member.
                    if (!c->pFile && errno == ENOMEM) ReadRanOut = true;
                    ReadMemberBytes(c->pFile, ZD_FILEENTRY::Offset(c->pEntry), ZD_FILEENTRY::Size(c->pEntry), c->pBuffer);
                    if (c->pFile) std::fclose(c->pFile);
                    c->pFile = nullptr;
                    c->State = 3;
                }
                if (c->State == 3) c->State = 4;
            }
            int32_t kept = 0;
            for (int32_t i = 0; i < Commands.Count; i++) {
                if (Commands[i]->State == 4)
                    delete Commands[i];
                else
                    Commands[kept++] = Commands[i];
            }
            Commands.Count = kept;
        }
        if (StopRequest) break;
    }
    Stopped = true;
}

ZD_FILEVOLM* ZD_FILESYS::FindVolumeLocked(uint32_t pathHash)
{
    for (ZD_FILEVOLM* v : Volumes)
        if (v->PathHash == pathHash) return v;
    return nullptr;
}

ZD_FILEVOLM* ZD_FILESYS::FindVolume(std::string_view path)
{
    std::lock_guard<std::mutex> hold(Lock);
    return FindVolumeLocked(HashName(path));
}

bool ZD_FILESYS::OpenVolume(std::string_view path)
{
    std::string file = PlainFileName(path);
    int64_t fileSize = RegularFileSize(file);
    if (fileSize < 0) return false;

    std::lock_guard<std::mutex> hold(Lock);
    uint32_t hash = HashName(path);
    if (ZD_FILEVOLM* v = FindVolumeLocked(hash)) {
        v->RefCount++;
        return true;
    }
    uint8_t header[16];
    if (ReadFileAt(file, header, 16, 0) != 16) return false;
    uint32_t count = ReadLe32(header + 8);
    // The whole table must lie in the file (and in the 2 GiB a read can take); a damaged count can
    // then never exhaust memory.
    int64_t tableRoom = (fileSize < INT32_MAX ? fileSize : INT32_MAX) - 16;
    if (tableRoom < 0 || count > static_cast<uint64_t>(tableRoom) / 64) return false;
    uint8_t* table = static_cast<uint8_t*>(AllocateZeroed(size_t(count) * 64));
    if (!table) return false;
    if (count && ReadFileAt(file, table, static_cast<int32_t>(count * 64), 16) != static_cast<int32_t>(count * 64)) {
        std::free(table);
        return false;
    }
    // A member is the bytes the file holds from its offset: a size that runs past the end of the
    // file is cut to what is there, so no read allocates for bytes that do not exist. Valid
    // archives keep every size as stored.
    std::vector<int32_t> cutEntries;
    for (uint32_t i = 0; i < count; i++) {
        uint8_t* e = table + size_t(i) * 64;
        uint64_t offset = ReadLe32(e + 12), size = ReadLe32(e + 4);
        uint64_t held = offset < static_cast<uint64_t>(fileSize) ? static_cast<uint64_t>(fileSize) - offset : 0;
        if (size > held) {
            uint32_t cut = static_cast<uint32_t>(held);
            std::memcpy(e + 4, &cut, 4);
            cutEntries.push_back(static_cast<int32_t>(i));
        }
    }
    ZD_FILEVOLM* v = new ZD_FILEVOLM;
    v->CutEntries = std::move(cutEntries);
    v->Path = file;
    v->PathHash = hash;
    v->EntryCount = static_cast<int32_t>(count);
    v->pEntry = table;
    Volumes.Add(v);
    return true;
}

bool ZD_FILESYS::CloseVolume(std::string_view path)
{
    std::lock_guard<std::mutex> hold(Lock);
    ZD_FILEVOLM* v = FindVolumeLocked(HashName(path));
    if (!v) return true;
    if (v->RefCount > 0) {
        v->RefCount--;
        return true;
    }
    // Queued reads of this volume would read a freed table: drop them (their buffers stay zeroed).
    int32_t kept = 0;
    for (int32_t i = 0; i < Commands.Count; i++) {
        if (Commands[i]->pVolume == v)
            delete Commands[i];
        else
            Commands[kept++] = Commands[i];
    }
    Commands.Count = kept;
    Volumes.Remove(v);
    delete v;
    return true;
}

const uint8_t* ZD_FILESYS::FindMember(uint32_t hash, ZD_FILEVOLM** volume)
{
    for (ZD_FILEVOLM* v : Volumes) {
        for (int32_t i = 0; i < v->EntryCount; i++) {
            const uint8_t* e = v->pEntry + size_t(i) * 64;
            if (ZD_FILEENTRY::Hash(e) == hash) {
                if (volume) *volume = v;
                return e;
            }
        }
    }
    return nullptr;
}

int32_t ZD_FILESYS::GetEntrySize(std::string_view name)
{
    std::lock_guard<std::mutex> hold(Lock);
    const uint8_t* e = FindMember(HashName(name), nullptr);
    return e ? static_cast<int32_t>(ZD_FILEENTRY::Size(e)) : 0;
}

ZD_FILECOMD* ZD_FILESYS::NewCommand()
{
    ZD_FILECOMD* c = new ZD_FILECOMD;
    if (LastId == INT32_MAX) LastId = 0;  // ids stay positive: -1 means nothing was queued
    c->Id = ++LastId;
    Commands.Add(c);
    return c;
}

ZD_FILECOMD* ZD_FILESYS::QueueRead(ZD_FILEVOLM* volume, const uint8_t* entry, void** slot)
{
    // The buffer is ready before the command exists: the loader never sees a command without one.
    uint32_t size = ZD_FILEENTRY::Size(entry);
    if (!*slot) {
        void* buffer = AllocateZeroed(size);
        if (!buffer) return nullptr;  // as a member that is not there: no read, the slot stays null
        *slot = buffer;
    } else {
        std::memset(*slot, 0, size);  // a dropped or short read must not hand out old bytes
    }
    ZD_FILECOMD* c = NewCommand();
    c->State = 1;
    c->pEntry = entry;
    c->pVolume = volume;
    c->pBuffer = *slot;
    return c;
}

void ZD_FILESYS::WaitFor(int32_t id)
{
    while (!IsDone(id)) SleepOneMs();
}

int32_t ZD_FILESYS::RequestRead(std::string_view name, void** slot, bool noWait)
{
    int32_t id;
    {
        std::lock_guard<std::mutex> hold(Lock);
        ZD_FILEVOLM* v = nullptr;
        const uint8_t* e = FindMember(HashName(name), &v);
        if (!e) return -1;
        ZD_FILECOMD* c = QueueRead(v, e, slot);
        if (!c) return -1;
        id = c->Id;
    }
    if (!noWait) WaitFor(id);
    return id;
}

int32_t ZD_FILESYS::RequestReadIndex(int32_t index, void** slot, bool noWait)
{
    int32_t id;
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (!Volumes.Count) return -1;
        ZD_FILEVOLM* v = Volumes[0];
        if (index < 0 || index >= v->EntryCount) return -1;
        ZD_FILECOMD* c = QueueRead(v, v->pEntry + size_t(index) * 64, slot);
        if (!c) return -1;
        id = c->Id;
    }
    if (!noWait) WaitFor(id);
    return id;
}

bool ZD_FILESYS::IsDone(int32_t id)
{
    if (id == -1) return true;
    std::lock_guard<std::mutex> hold(Lock);
    for (ZD_FILECOMD* c : Commands)
        if (c->Id == id) return false;
    return true;
}

bool ZD_FILESYS::TakeReadRanOut()
{
    std::lock_guard<std::mutex> hold(Lock);
    return std::exchange(ReadRanOut, false);
}

ZD_FILECOMD* ZD_FILESYS::OpenMember(std::string_view name)
{
    std::lock_guard<std::mutex> hold(Lock);
    ZD_FILEVOLM* v = nullptr;
    const uint8_t* e = FindMember(HashName(name), &v);
    if (!e) return nullptr;
    FILE* f = OpenRegularStream(v->Path);
    if (!f) return nullptr;
    ZD_FILECOMD* h = new ZD_FILECOMD;
    h->pFile = f;
    h->pEntry = e;
    h->pVolume = v;
    h->MemberOffset = ZD_FILEENTRY::Offset(e);
    h->MemberSize = ZD_FILEENTRY::Size(e);
    return h;
}

int ZD_FILESYS::SeekMember(ZD_FILECOMD* h, int32_t offset, int origin)
{
    if (!h) return 0;
    // The position is a 32-bit value: out-of-range sums wrap as they would there.
    switch (origin) {
    case 0: h->Position = offset; break;
    case 1: h->Position = WrapAdd(h->Position, offset); break;
    case 2: h->Position = static_cast<int32_t>(h->MemberSize + static_cast<uint32_t>(offset)); break;
    default: break;
    }
    return fseeko(h->pFile, static_cast<off_t>(h->MemberOffset) + h->Position, SEEK_SET);
}

void ZD_FILESYS::ClearLocked()
{
    for (ZD_FILEVOLM* v : Volumes) delete v;
    Volumes.Count = 0;
    for (ZD_FILECOMD* c : Commands) delete c;
    Commands.Count = 0;
}

void ZD_FILESYS::Clear()
{
    std::lock_guard<std::mutex> hold(Lock);
    ClearLocked();
}

bool ZD_FILESYS::IsArchiveMode()
{
    std::lock_guard<std::mutex> hold(Lock);
    return Volumes.Count > 0;
}

// ---- front end ----

int32_t RequestFile(std::string_view name, void** slot, bool noWait)
{
    if (FileSystem.IsArchiveMode()) return FileSystem.RequestRead(name, slot, noWait);
    std::string path = PlainFileName(name);
    *slot = nullptr;
    int32_t size = GetPlainFileSize(path);
    if (size <= 0) return -1;
    void* buffer = AllocateZeroed(static_cast<size_t>(size));
    if (!buffer) return -1;  // as a missing file
    ReadFileAt(path, buffer, size, 0);
    *slot = buffer;
    return -1;
}

int32_t RequestFileIndex(int32_t index, void** slot, bool noWait)
{
    if (!FileSystem.IsArchiveMode()) return -1;
    return FileSystem.RequestReadIndex(index, slot, noWait);
}

int32_t GetDataSize(std::string_view name)
{
    if (FileSystem.IsArchiveMode()) return FileSystem.GetEntrySize(name);
    return GetPlainFileSize(PlainFileName(name));
}

bool IsLoadDone(int32_t id)
{
    return FileSystem.IsDone(id);
}

int32_t QueueDataRead(std::string_view name, uint8_t** data, int32_t* size)
{
    int32_t stored = GetDataSize(name);
    *size = stored > 0 ? stored : 0;  // a missing plain file reports -1
    void* buffer = nullptr;
    int32_t id = RequestFile(name, &buffer, true);
    *data = static_cast<uint8_t*>(buffer);
    if (!buffer) *size = 0;  // no bytes came: nobody may read the size's worth of them
    return id;
}

bool PollDataRead(int32_t& pending)
{
    if (pending == -1) return true;
    if (!IsLoadDone(pending)) return false;
    pending = -1;
    if (FileSystem.TakeReadRanOut()) throw std::bad_alloc();
    return true;
}

void WaitDataRead(int32_t& pending)
{
    // Called as definitions are freed: it never throws, and leaves a read's failure to a poll.
    while (pending != -1 && !IsLoadDone(pending)) SleepOneMs();
    pending = -1;
}

int32_t ReadFileAt(std::string_view name, void* buffer, int32_t count, int32_t offset)
{
    FILE* f = OpenRegularStream(PlainFileName(name));
    if (!f) return -1;
    size_t got = 0;
    if (count > 0 && fseeko(f, offset, SEEK_SET) == 0) got = std::fread(buffer, 1, static_cast<size_t>(count), f);
    std::fclose(f);
    return static_cast<int32_t>(got);
}

namespace {

// The folder a plain file's path lies in, whole, as a user would look for it.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!folder.empty() && folder[0] == '/') return folder;
    char cwd[PATH_MAX];
    std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    return folder.empty() ? here : here + "/" + folder;
}

std::string LastPart(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t SaveFailed(std::string* why, const std::string& path, int error, const std::string& step)
{
    if (why) *why = "in " + FolderOf(path) + ": " + std::strerror(error) + " (" + step + ")";
    return -1;
}

// A file system that cannot sync a file or a folder at all says so with these; there is nothing
// more to wait for.
bool CannotSync(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// Makes the temporary NAME.tmp beside the plain file at `path` anew: whatever stands at its name (a
// planted link, a hard link to another file, a leftover, an empty folder) is removed, never opened
// or written through. Its descriptor, or -1 with `why` set.
int MakeTemporary(const std::string& path, const std::string& temp, std::string* why)
{
    const std::string tempName = LastPart(temp);
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        int error = errno;
        struct stat st;
        const bool there = ::lstat(temp.c_str(), &st) == 0;
        // A read-only folder refuses the removal before it looks for the name: with nothing
        // there, nothing was to be removed, and the making below is the step that fails.
        if (there || (errno != ENOENT && errno != ENOTDIR)) {
            bool folder = there && (error == EISDIR || error == EPERM) && S_ISDIR(st.st_mode);
            if (!folder) return SaveFailed(why, path, error, "removing " + tempName);
            // A folder that holds anything may be someone's: it stays, and the save fails.
            if (::rmdir(temp.c_str()) != 0 && errno != ENOENT) return SaveFailed(why, path, errno, "removing the folder " + tempName);
        }
    }
    int fd = OpenRegular(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return SaveFailed(why, path, errno, "making " + tempName);
    return fd;
}

}  // namespace

bool ProbeSaveFile(std::string_view name, std::string* why)
{
    const std::string path = PlainFileName(name), temp = path + ".tmp";
    const int fd = MakeTemporary(path, temp, why);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

int32_t SaveFile(std::string_view name, const void* buffer, int32_t count, std::string* why)
{
    // Written beside the target and renamed over it, so a crash never leaves half a file.
    std::string path = PlainFileName(name);
    std::string temp = path + ".tmp";
    const std::string tempName = LastPart(temp);
    int fd = MakeTemporary(path, temp, why);
    if (fd < 0) return -1;
    auto fail = [&](int error, const std::string& step) {
        ::close(fd);
        ::unlink(temp.c_str());
        return SaveFailed(why, path, error, step);
    };
    const char* bytes = static_cast<const char*>(buffer);
    size_t left = count > 0 ? static_cast<size_t>(count) : 0;
    while (left > 0) {
        ssize_t put = ::write(fd, bytes, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail(put < 0 ? errno : EIO, "writing " + tempName);
        bytes += put;
        left -= static_cast<size_t>(put);
    }
    // On the disk before it takes the old file's name: after a power cut the name holds the old
    // file or the new one whole, never an empty or short one.
    if (::fsync(fd) != 0 && !CannotSync(errno)) return fail(errno, "syncing " + tempName + " to the disk");
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return SaveFailed(why, path, error, "writing " + tempName);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return SaveFailed(why, path, error, "renaming " + tempName + " to " + LastPart(path));
    }
    // The rename itself reaches the disk with the folder. The new file already stands under its
    // name, so a folder that cannot be synced does not fail the save.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return count > 0 ? count : 0;
}

int32_t GetPlainFileSize(std::string_view name)
{
    // A size the result cannot hold is refused, never cut: a reader would take part of the file
    // for the whole.
    int64_t size = RegularFileSize(PlainFileName(name));
    return size >= 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : -1;
}

ZD_PLAINTREE ReadPlainTree(std::string_view name, int32_t limit, std::vector<uint8_t>& image, std::unique_ptr<ZD_BIN>& tree,
                           std::string* why)
{
    tree.reset();
    image.clear();
    std::string path = PlainFileName(name);
    auto result = [&](ZD_PLAINTREE r, const std::string& reason) {
        if (why) *why = reason;
        return r;
    };
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result(PLAIN_MISSING, "there is no such file in " + FolderOf(path));
        return result(PLAIN_FAILED, std::strerror(errno));
    }
    int64_t size = RegularFileSize(path);
    if (size == 0) return result(PLAIN_MISSING, "the file is empty");
    if (size < 0) {
        int error = errno;
        if (::stat(path.c_str(), &st) != 0) return result(PLAIN_FAILED, std::strerror(errno));
        if (S_ISDIR(st.st_mode)) return result(PLAIN_FAILED, "it is a folder, not a file");
        if (!S_ISREG(st.st_mode)) return result(PLAIN_FAILED, "it is not a regular file");
        return result(PLAIN_FAILED, std::strerror(error));
    }
    if (size > limit)
        return result(PLAIN_FAILED, "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
                                        " a file of its kind may take");
    // Memory that is not there fails this file, not the program.
    try {
        image.resize(static_cast<size_t>(size));
        if (ReadFileAt(path, image.data(), static_cast<int32_t>(size), 0) != size)
            return result(PLAIN_FAILED, "it could not be read whole");
        tree.reset(ZD_BIN::FromImage(image.data(), image.size()));
    } catch (const std::bad_alloc&) {
        tree.reset();
        return result(PLAIN_FAILED, "its " + std::to_string(size) + " bytes do not fit in the memory left");
    }
    return tree ? PLAIN_LOADED : result(PLAIN_FAILED, "it holds no record tree: damaged, or not a file of its kind");
}

ZD_KEPTASIDE KeepPlainFileAside(std::string_view name, std::string* kept, std::string* why)
{
    std::string path = PlainFileName(name);
    auto fail = [&](int error, const std::string& aside) {
        SaveFailed(why, path, error, "keeping " + LastPart(path) + " as " + LastPart(aside));
        return ASIDE_FAILED;
    };
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? ASIDE_NOTHING : fail(errno, path + ".bad");
    for (int n = 0; n < KEEP_ASIDE_NAMES; n++) {
        std::string aside = path + ".bad";
        if (n) aside += '.' + std::to_string(n);
        // The new name must be free; the rename that tests it never replaces what holds it.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            if (kept) *kept = aside;
            return ASIDE_KEPT;
        }
        if (errno == EEXIST) continue;
        // A file system without that rename: a new link fails on a taken name just the same.
        if (errno != EINVAL && errno != ENOSYS) return fail(errno, aside);
        if (::link(path.c_str(), aside.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                int error = errno;
                ::unlink(aside.c_str());
                return fail(error, aside);
            }
            if (kept) *kept = aside;
            return ASIDE_KEPT;
        }
        if (errno != EEXIST) return fail(errno, aside);
    }
    if (why)
        *why = "in " + FolderOf(path) + ": every name from " + LastPart(path) + ".bad to " + LastPart(path) + ".bad." +
               std::to_string(KEEP_ASIDE_NAMES - 1) + " is taken";
    return ASIDE_FAILED;
}

FILE* OpenPlainFile(std::string_view name)
{
    return OpenRegularStream(PlainFileName(name));
}

// A plain-mode stream is a handle without a volume over an ordinary file.
void* StreamOpen(std::string_view name)
{
    if (FileSystem.IsArchiveMode()) return FileSystem.OpenMember(name);
    FILE* f = OpenPlainFile(name);
    if (!f) return nullptr;
    ZD_FILECOMD* h = new ZD_FILECOMD;
    h->pFile = f;
    return h;
}

size_t StreamRead(void* buffer, size_t size, size_t count, void* handle)
{
    ZD_FILECOMD* h = static_cast<ZD_FILECOMD*>(handle);
    if (!h) return 0;
    if (!h->pVolume) return std::fread(buffer, size, count, h->pFile);
    if (!size || !count || h->Position < 0 || static_cast<uint32_t>(h->Position) > h->MemberSize) return 0;
    size_t left = h->MemberSize - static_cast<uint32_t>(h->Position);
    size_t want = count > left / size ? left : size * count;
    size_t got = 0;
    if (fseeko(h->pFile, static_cast<off_t>(h->MemberOffset) + h->Position, SEEK_SET) == 0)
        got = std::fread(buffer, 1, want, h->pFile);
    h->Position += static_cast<int32_t>(got);
    return got / size;
}

int StreamSeek(void* handle, int32_t offset, int origin)
{
    ZD_FILECOMD* h = static_cast<ZD_FILECOMD*>(handle);
    if (!h) return 0;
    if (!h->pVolume) {
        if (origin < 0 || origin > 2) return -1;
        return std::fseek(h->pFile, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
    }
    return FileSystem.SeekMember(h, offset, origin);
}

long StreamTell(void* handle)
{
    ZD_FILECOMD* h = static_cast<ZD_FILECOMD*>(handle);
    if (!h) return 0;
    if (!h->pVolume) return std::ftell(h->pFile);
    return static_cast<long>(h->MemberSize);  // Kept: the member's size at any position; the decoder has always been given that
}

int StreamClose(void* handle)
{
    ZD_FILECOMD* h = static_cast<ZD_FILECOMD*>(handle);
    if (!h) return 0;
    int result = h->pFile ? std::fclose(h->pFile) : 0;
    delete h;
    return result;
}
