// Writes the game whose placed enemy starts a long-lived bullet pattern and stops its shooting in a
// loop with no wait while its children hold the objects and the emitters at their ceilings
// (game.dat), and the input that plays into its first stage (input.txt), into a directory, for
// runs of the headless runner or the player on it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_stop_shoot_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_stop_shoot_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteStopShootGame(dir)) {
        std::fprintf(stderr, "make_stop_shoot_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << StopShootInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_stop_shoot_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the manta comes in at frame %ld\n", STOP_SHOOT_FIRST_FRAME);
    return 0;
}
