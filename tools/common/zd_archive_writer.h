// Writes game.dat archives: a 16-byte header, a table of 64-byte entries, then the members.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZD_BIN;

class ZD_ARCHIVE_WRITER {
public:
    enum { HEADER_SIZE = 16, ENTRY_SIZE = 64 };

    // Entry 0, the project's record-tree image; it always comes first in the table, under hash 0.
    void SetEntry0(std::vector<uint8_t> bytes);
    // A member found by HashName of exactly these bytes (case and separators as given).
    void Add(std::string_view name, std::vector<uint8_t> bytes);
    // A member under a given hash, for names that are not known or hashes that collide on purpose.
    void AddHashed(uint32_t hash, std::vector<uint8_t> bytes);

    int32_t Count() const;
    // The whole archive; empty when it would not fit the format's 32-bit offsets and sizes.
    std::vector<uint8_t> Build() const;
    // Writes Build() beside the path and renames it over the path; false on any failure.
    bool Save(const std::string& path) const;

private:
    struct MEMBER {
        uint32_t Hash;
        std::vector<uint8_t> Bytes;
    };
    bool HasEntry0 = false;
    MEMBER Entry0{0, {}};
    std::vector<MEMBER> Members;
};

// A game's archive: the tree's image as entry 0, then the members by name; false when the tree
// gives no image or the archive cannot be saved.
bool SaveGameArchive(ZD_BIN& root, std::vector<std::pair<std::string, std::vector<uint8_t>>>& members, const std::string& path);
