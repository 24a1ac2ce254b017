// Writes the game whose first stage has 4,000 more hit layers and whose placed manta, hurt by
// walls, makes children in a loop with no wait up to the live objects' ceiling, every one a wall
// check (game.dat), and the input that plays into its first stage (input.txt), into a directory,
// for runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_wall_pass_game";
    maker.Write = WriteWallPassGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", WALKS_MANTA_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
