// Writes the game whose mantas, each with two joints, fill the live objects to their ceiling
// (game.dat) and the input that plays into its first stage (input.txt) into a directory, for runs
// of the headless runner or the player on it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_joint_fanout_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_joint_fanout_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteJointFanoutGame(dir)) {
        std::fprintf(stderr, "make_joint_fanout_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << JointFanoutInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_joint_fanout_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the manta with %d joints comes in at frame %ld\n", JOINT_FANOUT_JOINTS, JOINT_FANOUT_FIRST_FRAME);
    return 0;
}
