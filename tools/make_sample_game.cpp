// make_sample_game OUTDIR: writes the sample game's game.dat and GAME.BMP into OUTDIR.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "zd_sample_game.h"
#include "zd_tool_args.h"

int main(int argc, char** argv)
{
    const char* usage = "usage: make_sample_game OUTDIR\n  writes the sample game (game.dat, GAME.BMP) into OUTDIR, making the folder if need be\n";
    // A negative status means the arguments ask for nothing special and the run goes on; zero or
    // more is the exit code.
    if (int status = ToolArgs(argc, argv, "make_sample_game", usage); status >= 0) return status;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::error_code ec;
    // Passing ec keeps this from throwing; a folder that could not be made shows up when
    // BuildSampleGame fails to write.
    std::filesystem::create_directories(argv[1], ec);
    if (!BuildSampleGame(argv[1])) {
        std::fprintf(stderr, "%s: could not write the sample game into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
