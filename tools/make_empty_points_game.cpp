// Writes the game whose swooping path stores 300,000 empty points (game.dat), or as many as the
// second argument says, and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it: the hurt is in the load.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_empty_points_game.h"
#include "zd_loop_children_game.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_empty_points_game DIR [POINTS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long points = argc == 3 ? std::strtol(argv[2], nullptr, 10) : EMPTY_POINTS;
    if (points < 0 || points > 100000000) {
        std::fprintf(stderr, "make_empty_points_game: %s points is no count to write\n", argv[2]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteEmptyPointsGame(dir, static_cast<int32_t>(points))) {
        std::fprintf(stderr, "make_empty_points_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << LoopChildrenInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_empty_points_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("%ld empty points, read at load, before frame 0\n", points);
    return 0;
}
