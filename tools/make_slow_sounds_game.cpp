// Writes the game whose twelve extra sound effects are waves at 100 Hz, each asking for almost
// 2^26 frames once converted (game.dat), and the input that plays into its first stage
// (input.txt) into a directory, for runs of the player on it: every sound is built at start.
//   make_slow_sounds_game DIR [FRAMES]   each sound just under FRAMES converted frames (2^26)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_loop_children_game.h"
#include "zd_slow_sounds_game.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_slow_sounds_game DIR [FRAMES]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const unsigned long long frames = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : SLOW_SOUND_FRAMES;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteSlowSoundsGame(dir, frames)) {
        std::fprintf(stderr, "make_slow_sounds_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << LoopChildrenInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_slow_sounds_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the sounds are built at start, before frame 0\n");
    return 0;
}
