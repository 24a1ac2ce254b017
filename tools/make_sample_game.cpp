// make_sample_game OUTDIR: writes the sample game's game.dat and GAME.BMP into OUTDIR.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "zd_sample_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!BuildSampleGame(argv[1])) {
        std::fprintf(stderr, "%s: could not write the sample game into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
