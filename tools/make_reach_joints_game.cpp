// Writes the game whose guardian reaches for the ship with 20,000 joints (game.dat) and the input
// that plays into its first stage (input.txt) into a directory, for runs of the headless runner
// or the player on it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "zd_reach_joints_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reach_joints_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteReachJointsGame(dir)) {
        std::fprintf(stderr, "make_reach_joints_game: cannot write %s/game.dat and input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the guardian comes in at frame %ld\n", ReachJointsFirstFrame());
    return 0;
}
