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
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(zd_bench::LargeGameProjectImage());
    zd_bench::AddLargeGameImages(archive);
    const std::string path = std::string(argv[1]) + "/game.dat";
    if (!archive.Save(path)) {
        std::fprintf(stderr, "make_large_game: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
