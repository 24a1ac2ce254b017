// Writes the large game of large_game.h to DIR/game.dat.
#include <cstdio>
#include <string>

#include "large_game.h"
#include "zd_tool_args.h"

// Builds the whole archive in memory, then writes it in one call; a wrong argument count exits
// with 2, a failed write with 1.
int main(int argc, char** argv)
{
    const char* usage = "usage: make_large_game DIR\n  writes the large game of the benchmarks to DIR/game.dat (DIR must exist)\n";
    // Only a negative status lets the run go on.
    if (int status = ToolArgs(argc, argv, "make_large_game", usage); status >= 0) return status;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::vector<uint8_t> bytes = zd_bench::LargeGameArchive();
    const std::string path = std::string(argv[1]) + "/game.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes what is still buffered, so a full disk may show only here, after fwrite has
    // counted every byte.
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "make_large_game: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
