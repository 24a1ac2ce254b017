// Writes the large game of large_game.h to DIR/game.dat.
#include <cstdio>
#include <string>

#include "large_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_large_game DIR\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = zd_bench::LargeGameArchive();
    const std::string path = std::string(argv[1]) + "/game.dat";
    FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "make_large_game: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
