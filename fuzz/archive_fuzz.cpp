// Archive reader: any file either fails to open or serves every member as the bytes the file holds
// from its offset, never more than its entry claims and never past the end of the file, through the
// loader and through streams.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zd_bin.h"
#include "zd_bytes.h"
#include "zd_filesys.h"

namespace {

constexpr uint32_t MaxQueued = 64u << 10;  // keeps the check of the dropped-or-read buffer short

// HashName over four bytes is a linear bijection of 32 bits; its inverse names any hash.
struct HASH_INVERSE {
    uint32_t Rows[32];  // Rows[i]: the name bits whose hash has only bit i set
    HASH_INVERSE()
    {
        uint32_t m[32], inv[32];
        for (int i = 0; i < 32; i++) {
            uint32_t v = 1u << i;
            m[i] = HashName(&v, 4);  // column i of the map
            inv[i] = v;
        }
        // Gaussian elimination on the columns: reduce them to unit vectors, applying the same steps to inv.
        for (int bit = 0; bit < 32; bit++) {
            int pivot = bit;
            while (!(m[pivot] >> bit & 1u)) pivot++;
            std::swap(m[pivot], m[bit]);
            std::swap(inv[pivot], inv[bit]);
            for (int j = 0; j < 32; j++)
                if (j != bit && (m[j] >> bit & 1u)) {
                    m[j] ^= m[bit];
                    inv[j] ^= inv[bit];
                }
        }
        for (int i = 0; i < 32; i++) Rows[i] = inv[i];
    }
    std::string Name(uint32_t hash) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 32; i++)
            if (hash >> i & 1u) v ^= Rows[i];
        return std::string(reinterpret_cast<const char*>(&v), 4);
    }
};

// One scratch file for the whole run, in memory where the system offers it. It is unlinked at once
// and reached through its descriptor, so no run (crashed or stopped) leaves it behind.
struct SCRATCH {
    int Fd = -1;
    std::string Path;
    SCRATCH()
    {
        std::string dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string name = dir + "/archive_fuzz-XXXXXX";
        Fd = ::mkstemp(name.data());
        if (Fd < 0) std::abort();
        ::unlink(name.c_str());
        Path = "/proc/self/fd/" + std::to_string(Fd);
    }
    bool Write(const uint8_t* data, size_t size) const
    {
        if (::ftruncate(Fd, 0) != 0) return false;
        return size == 0 || ::pwrite(Fd, data, size, 0) == static_cast<ssize_t>(size);
    }
};

bool AllZero(const uint8_t* p, uint64_t n)
{
    static const uint8_t zeros[65536] = {};
    for (uint64_t at = 0; at < n; at += sizeof zeros) {
        size_t chunk = n - at < sizeof zeros ? static_cast<size_t>(n - at) : sizeof zeros;
        if (std::memcmp(p + at, zeros, chunk) != 0) return false;
    }
    return true;
}

// The length bytes at offset of the file, zero-filled past its end (memcmp: members may be large).
bool SameAsFile(const uint8_t* p, uint32_t length, const uint8_t* data, size_t size, uint32_t offset)
{
    uint64_t inFile = offset < size ? size - offset : 0;
    if (inFile > length) inFile = length;
    if (inFile && std::memcmp(p, data + offset, static_cast<size_t>(inFile)) != 0) return false;
    return AllZero(p + inFile, length - inFile);
}

// The first entry with the hash, as every lookup finds it.
const uint8_t* FirstEntry(const ZD_FILEVOLM* v, uint32_t hash)
{
    for (int32_t i = 0; i < v->EntryCount; i++)
        if (ReadLe32(v->pEntry + 64 * i) == hash) return v->pEntry + 64 * i;
    return nullptr;
}

void CheckStream(const std::string& name, const uint8_t* data, size_t size, uint32_t offset, uint32_t length)
{
    void* h = StreamOpen(name);
    if (!h) std::abort();
    if (StreamTell(h) != static_cast<long>(length)) std::abort();
    uint8_t buffer[4096];
    // The stream delivers the bytes that exist, stopping at the member's end or the file's.
    uint64_t position = 0;
    for (int chunk = 0; chunk < 8; chunk++) {
        size_t got = StreamRead(buffer, 1, sizeof buffer, h);
        // A stream never reads past the file, so everything it got lies in the input.
        if (!got) break;
        if (got > sizeof buffer || position + got > length || uint64_t(offset) + position + got > size) std::abort();
        if (std::memcmp(buffer, data + offset + position, got) != 0) std::abort();
        position += got;
    }
    if (length >= 3) {
        StreamSeek(h, -3, 2);
        size_t got = StreamRead(buffer, 3, 1, h);
        if (got > 1) std::abort();
        if (got && std::memcmp(buffer, data + (uint64_t(offset) + length - 3), 3) != 0) std::abort();
    }
    StreamSeek(h, static_cast<int32_t>(length / 2), 0);
    StreamSeek(h, 1, 1);
    StreamSeek(h, 0, 3);
    StreamRead(buffer, 7, 3, h);
    StreamSeek(h, INT32_MIN, 0);
    if (StreamRead(buffer, 1, 1, h) != 0) std::abort();
    StreamSeek(h, INT32_MAX, 1);
    StreamRead(buffer, 1, sizeof buffer, h);
    if (StreamTell(h) != static_cast<long>(length)) std::abort();
    StreamClose(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SCRATCH scratch;
    const std::string& path = scratch.Path;
    static const HASH_INVERSE inverse;
    static bool started = (FileSystem.StartLoader(), true);
    (void)started;

    if (!scratch.Write(data, size)) return 0;

    if (!FileSystem.OpenVolume(path)) {
        if (size >= 16 && uint64_t(ReadLe32(data + 8)) * 64 + 16 <= size) std::abort();  // it should have opened
        return 0;
    }
    if (!FileSystem.OpenVolume(path)) std::abort();  // a second reference
    FileSystem.CloseVolume(path);
    ZD_FILEVOLM* v = FileSystem.FindVolume(path);
    if (!v || uint64_t(v->EntryCount) * 64 + 16 > size) std::abort();
    // Every member lies in the file, so no read allocates more than the input's size.
    for (int32_t i = 0; i < v->EntryCount; i++) {
        const uint8_t* e = v->pEntry + 64 * i;
        uint64_t stated = ReadLe32(data + 16 + 64 * i + 4), held = ReadLe32(e + 4), offset = ReadLe32(e + 12);
        uint64_t inFile = offset < size ? size - offset : 0;
        if (held != (stated < inFile ? stated : inFile)) std::abort();
    }

    // Entry 0 through the loader, waiting, when it is small enough. The loader works in 1 ms ticks, so
    // only inputs with bit 0 of the unused header word 3 take this path; the rest fuzz at full speed.
    bool useLoader = data[12] & 1u;
    if (useLoader && v->EntryCount > 0) {
        void* buffer = nullptr;
        int32_t id = RequestFileIndex(0, &buffer, false);
        if (id <= 0 || !IsLoadDone(id) || !buffer) std::abort();
        uint32_t offset = ReadLe32(v->pEntry + 12), length = ReadLe32(v->pEntry + 4);
        if (!SameAsFile(static_cast<const uint8_t*>(buffer), length, data, size, offset)) std::abort();
        // Entry 0 is a record tree: parse it as the program does.
        delete ZD_BIN::FromImage(buffer, length);
        std::free(buffer);
    }
    void* untouched = reinterpret_cast<void*>(0x1);
    if (RequestFileIndex(v->EntryCount, &untouched, false) != -1 || untouched != reinterpret_cast<void*>(0x1))
        std::abort();

    // Every member (a few at most) by a name with its hash: sizes, streams and a queued read.
    int32_t members = v->EntryCount < 8 ? v->EntryCount : 8;
    void* queued = nullptr;
    uint32_t queuedLength = 0, queuedOffset = 0;
    for (int32_t i = 0; i < members; i++) {
        uint32_t hash = ReadLe32(v->pEntry + 64 * i);
        std::string name = inverse.Name(hash);
        if (HashName(name) != hash) std::abort();
        const uint8_t* e = FirstEntry(v, hash);
        uint32_t length = ReadLe32(e + 4) > INT32_MAX ? INT32_MAX : ReadLe32(e + 4);
        if (GetDataSize(name) != static_cast<int32_t>(length)) std::abort();
        CheckStream(name, data, size, ReadLe32(e + 12), length);
        if (useLoader && !queued && length <= MaxQueued) {
            queuedLength = length;
            queuedOffset = ReadLe32(e + 12);
            RequestFile(name, &queued, true);  // dropped below unless the loader gets to it first
            if (!queued) std::abort();
        }
    }
    FileSystem.CloseVolume(path);
    if (FileSystem.FindVolume(path)) std::abort();
    if (queued) {
        // Read or dropped, the buffer holds the member's bytes or only zeros, never anything else.
        const uint8_t* b = static_cast<const uint8_t*>(queued);
        if (!AllZero(b, queuedLength) && !SameAsFile(b, queuedLength, data, size, queuedOffset)) std::abort();
        std::free(queued);
    }
    return 0;
}
