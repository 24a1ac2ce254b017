// Writes the game whose placed enemy starts a long-lived bullet pattern and stops its shooting in a
// loop with no wait while its children hold the objects and the emitters at their ceilings
// (game.dat), and the input that plays into its first stage (input.txt), into a directory, for
// runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_stop_shoot_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_stop_shoot_game";
    maker.Write = WriteStopShootGame;
    maker.Input = StopShootInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", STOP_SHOOT_FIRST_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
