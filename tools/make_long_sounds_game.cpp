// Writes the game whose eight extra sound effects are each a minute of 16-bit mono at 44100 Hz
// (game.dat), and the input that plays into its first stage (input.txt), into a directory, for
// runs of the player or of the headless runner with --sound on it: every sound is built at start.
//   make_long_sounds_game DIR
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_loop_children_game.h"
#include "zd_slow_sounds_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_long_sounds_game";
    maker.Write = WriteLongSoundsGame;
    maker.Input = LoopChildrenInput;
    maker.Report = [] { std::printf("the sounds are built at start, before frame 0\n"); };
    return RunGameMaker(maker, argc, argv);
}
