// Writes the game whose guardian reaches for the ship with 20,000 joints (game.dat) and the input
// that plays into its first stage (input.txt) into a directory, for runs of the headless runner
// or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_reach_joints_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_reach_joints_game";
    maker.Write = WriteReachJointsGame;
    maker.pWrites = "game.dat and input.txt";
    maker.Report = [] { std::printf("the guardian comes in at frame %ld\n", ReachJointsFirstFrame()); };
    return RunGameMaker(maker, argc, argv);
}
