// Writes the game whose swooping path stores 300,000 empty points (game.dat), or as many as the
// second argument says, and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it: the hurt is in the load.
#include <cstdio>
#include <cstdlib>

#include "zd_empty_points_game.h"
#include "zd_game_maker.h"
#include "zd_loop_children_game.h"

int main(int argc, char** argv)
{
    long points = EMPTY_POINTS;
    ZD_GAME_MAKER maker;
    maker.pName = "make_empty_points_game";
    maker.pOptional = "[POINTS]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        points = std::strtol(pArg, nullptr, 10);
        if (points >= 0 && points <= 100000000) return true;
        *pWhy = std::string(pArg) + " points is no count to write";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteEmptyPointsGame(dir, static_cast<int32_t>(points)); };
    maker.Input = LoopChildrenInput;
    maker.Report = [&] { std::printf("%ld empty points, read at load, before frame 0\n", points); };
    return RunGameMaker(maker, argc, argv);
}
