// pack OUT.dat ENTRY0_IMAGE [MEMBERNAME=FILE ...]
// Writes a game.dat: entry 0 is the project's record-tree image, every further member is found by
// the exact bytes of its name (write it as the project refers to it, e.g. "image\title.png").
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_tool_args.h"

namespace {

// Replaces out with the file's bytes, read in 64 KiB chunks. An empty file succeeds with out
// empty; after a read error out may hold part of the file, so callers must check the result.
bool ReadWhole(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

const char* const USAGE = "usage: pack OUT.dat ENTRY0_IMAGE [MEMBERNAME=FILE ...]\n"
                          "  ENTRY0_IMAGE  the project's record-tree image, stored as entry 0\n"
                          "  MEMBERNAME    the member's name exactly as the project asks for it (case and\n"
                          "                backslashes matter: members are found by a hash of these bytes)\n";

int Usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status = ToolArgs(argc, argv, "pack", USAGE); status >= 0) return status;
    if (argc < 3) return Usage();
    const char* outPath = argv[1];
    ZD_ARCHIVE_WRITER writer;

    std::vector<uint8_t> bytes;
    if (!ReadWhole(argv[2], bytes)) {
        std::fprintf(stderr, "pack: cannot read entry 0 image '%s'\n", argv[2]);
        return 1;
    }
    // The tree is built only to check the image and is deleted at once; the bytes as read are what
    // gets stored. This has to come before the move below empties them.
    if (ZD_BIN* tree = ZD_BIN::FromImage(bytes.data(), bytes.size())) {
        delete tree;
    } else {
        std::fprintf(stderr, "pack: '%s' is not a valid record-tree image\n", argv[2]);
        return 1;
    }
    writer.SetEntry0(std::move(bytes));

    std::set<uint32_t> hashes{0};  // entry 0 is stored under hash 0
    for (int i = 3; i < argc; i++) {
        const char* eq = std::strchr(argv[i], '=');
        // The first '=' splits the argument, so a file path may hold more of them but a name may
        // not: "a=b=c" gives name "a" and file "b=c". An empty name or file is refused.
        if (!eq || eq == argv[i] || !eq[1]) {
            std::fprintf(stderr, "pack: '%s' is not MEMBERNAME=FILE\n", argv[i]);
            return 1;
        }
        std::string name(argv[i], static_cast<size_t>(eq - argv[i]));
        const char* file = eq + 1;
        if (!ReadWhole(file, bytes)) {
            std::fprintf(stderr, "pack: cannot read '%s' for member '%s'\n", file, name.c_str());
            return 1;
        }
        if (!hashes.insert(HashName(name)).second) {
            std::fprintf(stderr, "pack: member '%s' has the hash of an earlier member (or of entry 0); only the first could be found\n",
                         name.c_str());
            return 1;
        }
        // The move leaves bytes unspecified, which is fine because ReadWhole clears it before the
        // next member.
        writer.Add(name, std::move(bytes));
    }

    // The output path is first used here, so a bad argument or unreadable input leaves an existing
    // archive as it was.
    if (!writer.Save(outPath)) {
        std::fprintf(stderr, "pack: cannot write '%s' (or the archive passes 4 GB)\n", outPath);
        return 1;
    }
    return 0;
}
