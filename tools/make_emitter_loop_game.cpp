// Writes the game whose enemy makes children of itself and starts long-lived bullet patterns in a
// loop with no wait (game.dat) and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it. With --title a manta comes
// into the title too, for the player, which no input file steers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_emitter_loop_game.h"

int main(int argc, char** argv)
{
    const bool title = argc == 3 && std::strcmp(argv[2], "--title") == 0;
    if (argc != 2 && !title) {
        std::fprintf(stderr, "usage: make_emitter_loop_game DIR [--title]\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteEmitterLoopGame(dir, title)) {
        std::fprintf(stderr, "make_emitter_loop_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << EmitterLoopInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_emitter_loop_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the manta comes in at frame %ld\n", EMITTER_LOOP_FIRST_FRAME);
    return 0;
}
