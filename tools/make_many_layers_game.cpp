// Writes the game whose first stage has thousands of scroll layers (game.dat) and the input that
// plays into that stage (input.txt) into a directory, for runs of the headless runner or the
// player on it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "zd_many_layers_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_many_layers_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteManyLayersGame(dir)) {
        std::fprintf(stderr, "make_many_layers_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    std::ofstream input(dir + "/input.txt");
    input << ManyLayersInput();
    input.close();
    if (!input) {
        std::fprintf(stderr, "make_many_layers_game: cannot write %s/input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("%d scroll layers from the first stage, at frame %ld\n", MANY_LAYERS_COUNT, MANY_LAYERS_FIRST_FRAME);
    return 0;
}
