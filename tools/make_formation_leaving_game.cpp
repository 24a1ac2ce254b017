// Writes the game whose first formation has 65,536 members placed off the play field, who all
// leave at once (game.dat), and the input that plays into its first stage (input.txt), into a
// directory, for runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_formation_leaving_game";
    maker.Write = WriteFormationLeavingGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the formation comes in at frame %ld and leaves at frame %ld\n", FORMATION_FRAME, FORMATION_LEAVES_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
