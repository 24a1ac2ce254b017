// Writes the game whose placed manta makes power items in a loop with no wait, each touching the
// ship wherever it is, over ships of 40,000 more weapons that all gain power at once (game.dat),
// and the input that plays into its first stage (input.txt), into a directory, for runs of the
// headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_item_pickups_game";
    maker.Write = WriteItemPickupsGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", WALKS_MANTA_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
