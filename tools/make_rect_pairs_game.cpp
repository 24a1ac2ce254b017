// Writes the game whose placed manta, of the kind that hits its own kind, makes children of
// itself in a loop with no wait, every pattern of its sprite attacking and defending with 128
// squares that never touch inside boxes that always cross (game.dat), and the input that plays
// into its first stage (input.txt), into a directory, for runs of the headless runner or the
// player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_rect_pairs_game";
    maker.Write = WriteRectPairsGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", WALKS_MANTA_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
