/*
 * Collects byte blocks in memory and lays them out as one archive image, which Save then puts on
 * disk. Entry 0 is held apart from the other members, so it comes first in the table whatever the
 * order of the calls. SaveGameArchive drives the whole path, from a record tree's image and a list
 * of named members to the finished file.
 */
#include "zd_archive_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zd_bin.h"
#include "zd_bytes.h"

void ZD_ARCHIVE_WRITER::SetEntry0(std::vector<uint8_t> bytes)
{
    HasEntry0 = true;
    Entry0.Bytes = std::move(bytes);
}

void ZD_ARCHIVE_WRITER::Add(std::string_view name, std::vector<uint8_t> bytes)
{
    // Members keep the order they are added in, and no check for duplicates is made: two names
    // with one hash both get an entry.
    Members.push_back({HashName(name), std::move(bytes)});
}

void ZD_ARCHIVE_WRITER::AddHashed(uint32_t hash, std::vector<uint8_t> bytes)
{
    Members.push_back({hash, std::move(bytes)});
}

int32_t ZD_ARCHIVE_WRITER::Count() const
{
    return static_cast<int32_t>(Members.size()) + (HasEntry0 ? 1 : 0);
}

std::vector<uint8_t> ZD_ARCHIVE_WRITER::Build() const
{
    std::vector<const MEMBER*> order;
    if (HasEntry0) order.push_back(&Entry0);
    for (const MEMBER& m : Members) order.push_back(&m);

    // Summed in 64 bits so that the check below sees the true total before anything is narrowed.
    // Two entries of 10 and 5 bytes give 16 + 2 * 64 + 15 = 159 bytes, with their data at offsets
    // 144 and 154.
    uint64_t total = HEADER_SIZE + uint64_t(ENTRY_SIZE) * order.size();
    for (const MEMBER* m : order) total += m->Bytes.size();
    if (total > UINT32_MAX) return {};

    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    WriteLe32(out.data() + 8, static_cast<uint32_t>(order.size()));
    uint32_t offset = static_cast<uint32_t>(HEADER_SIZE + ENTRY_SIZE * order.size());
    for (size_t i = 0; i < order.size(); i++) {
        const MEMBER* m = order[i];
        uint8_t* e = out.data() + HEADER_SIZE + ENTRY_SIZE * i;
        uint32_t size = static_cast<uint32_t>(m->Bytes.size());
        WriteLe32(e, m->Hash);
        WriteLe32(e + 4, size);
        WriteLe32(e + 8, size);  // second size: the stored size, as nothing here is compressed
        WriteLe32(e + 12, offset);
        // flags (e + 16) and the rest stay zero
        if (size) std::memcpy(out.data() + offset, m->Bytes.data(), size);
        offset += size;
    }
    return out;
}

bool ZD_ARCHIVE_WRITER::Save(const std::string& path) const
{
    std::vector<uint8_t> bytes = Build();
    if (bytes.empty()) return false;
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as a failure, since
    // buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    // The path is touched only once the temporary file is complete, so a failed write leaves an
    // earlier archive there as it was.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool SaveGameArchive(ZD_BIN& root, std::vector<std::pair<std::string, std::vector<uint8_t>>>& members, const std::string& path)
{
    size_t size = 0;
    uint8_t* image = root.Finalize(&size);
    if (!image) return false;
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(std::vector<uint8_t>(image, image + size));
    std::free(image);
    // The bytes are moved out, so the caller's list is left with its names only, even when saving
    // fails.
    for (auto& [name, bytes] : members) archive.Add(name, std::move(bytes));
    return archive.Save(path);
}
