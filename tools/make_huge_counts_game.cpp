// Writes the game whose definition counts ask for far more definitions than it stores, beside a
// mebibyte of padding (game.dat), and the input that plays into its first stage (input.txt) into
// a directory, for runs of the headless runner or the player on it: the hurt is in the load.
//   make_huge_counts_game DIR [KIND]   KIND 1 to 14: that kind's count is 0x7FFFFFFF; none: every
//                                      kind asks for an equal share
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_huge_counts_game.h"
#include "zd_loop_children_game.h"

int main(int argc, char** argv)
{
    long kind = 0;
    ZD_GAME_MAKER maker;
    maker.pName = "make_huge_counts_game";
    maker.pOptional = "[KIND]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        kind = std::strtol(pArg, nullptr, 10);
        if (kind >= 0 && kind <= 14) return true;
        *pWhy = "KIND is a definition kind, 1 to 14";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteHugeCountsGame(dir, static_cast<int32_t>(kind)); };
    maker.Input = LoopChildrenInput;
    maker.Report = [] { std::printf("the counts are read at load, before frame 0\n"); };
    return RunGameMaker(maker, argc, argv);
}
