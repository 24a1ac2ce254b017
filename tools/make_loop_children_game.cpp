// Writes the game whose enemy makes children of itself in a loop with no wait (game.dat) and the
// input that plays into its first stage (input.txt) into a directory, for runs of the headless
// runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_loop_children_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_loop_children_game";
    maker.Write = WriteLoopChildrenGame;
    maker.Input = LoopChildrenInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", LOOP_CHILDREN_FIRST_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
