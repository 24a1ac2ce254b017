// Writes the sample game whose ranking layout has no main part (game.dat) into a directory, for runs
// of the headless runner or the player on it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "zd_uncovered_ranking_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_uncovered_ranking_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteUncoveredRankingGame(dir)) {
        std::fprintf(stderr, "make_uncovered_ranking_game: cannot write %s/game.dat\n", dir.c_str());
        return 1;
    }
    return 0;
}
