// Writes the game whose first stage places a hundred thousand enemies due at one time (game.dat)
// and the input that plays into that stage (input.txt) into a directory, for runs of the headless
// runner or the player on it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_placements_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_placements_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WritePlacementsGame(dir)) {
        std::fprintf(stderr, "make_placements_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << PlacementsInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_placements_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    // The last number is where the hurt starts: the stage start, which sorts the queue.
    std::printf("%ld placements due at frame %ld; the stage starts at frame %ld\n", PLACEMENTS_COUNT, PLACEMENTS_DUE_FRAME,
                PLACEMENTS_STAGE_FRAME);
    return 0;
}
