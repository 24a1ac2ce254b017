// Writes the game whose placed manta, of the kind that hits its own kind, makes children of
// itself in a loop with no wait, every pattern of its sprite attacking and defending with 128
// squares that never touch inside boxes that always cross (game.dat), and the input that plays
// into its first stage (input.txt), into a directory, for runs of the headless runner or the
// player on it. A second argument gives the squares of each side in place of 128.
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    long squares = HIT_SQUARES;
    ZD_GAME_MAKER maker;
    maker.pName = "make_rect_pairs_game";
    maker.pOptional = "[SQUARES]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        squares = std::strtol(pArg, nullptr, 10);
        if (squares >= 1 && squares <= 65536) return true;
        *pWhy = std::string(pArg) + " squares is no count to write";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteRectPairsGame(dir, static_cast<int32_t>(squares)); };
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", WALKS_MANTA_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
