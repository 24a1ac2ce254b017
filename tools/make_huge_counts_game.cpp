// Writes the game whose definition counts ask for far more definitions than it stores, beside a
// mebibyte of padding (game.dat), and the input that plays into its first stage (input.txt) into
// a directory, for runs of the headless runner or the player on it: the hurt is in the load.
//   make_huge_counts_game DIR [KIND]   KIND 1 to 14: that kind's count is 0x7FFFFFFF; none: every
//                                      kind asks for an equal share
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_huge_counts_game.h"
#include "zd_loop_children_game.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_huge_counts_game DIR [KIND]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long kind = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (kind < 0 || kind > 14) {
        std::fprintf(stderr, "make_huge_counts_game: KIND is a definition kind, 1 to 14\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteHugeCountsGame(dir, static_cast<int32_t>(kind))) {
        std::fprintf(stderr, "make_huge_counts_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << LoopChildrenInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_huge_counts_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the counts are read at load, before frame 0\n");
    return 0;
}
