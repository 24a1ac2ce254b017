// Writes the game whose project lists 100,000 stages and whose placed manta names the first in a
// loop with no wait (game.dat), and the input that plays into its first stage (input.txt), into a
// directory, for runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_next_stage_game";
    maker.Write = WriteNextStageGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", WALKS_MANTA_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
