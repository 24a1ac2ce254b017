// Writes the game whose enemy makes children of itself and starts long-lived bullet patterns in a
// loop with no wait (game.dat) and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it. With --title a manta comes
// into the title too, for the player, which no input file steers.
#include <cstdio>
#include <cstring>

#include "zd_emitter_loop_game.h"
#include "zd_game_maker.h"

int main(int argc, char** argv)
{
    bool title = false;
    ZD_GAME_MAKER maker;
    maker.pName = "make_emitter_loop_game";
    maker.pOptional = "[--title]";
    maker.pOption = "--title";
    maker.TakeOptional = [&](const char* pArg, std::string*) { return title = std::strcmp(pArg, "--title") == 0; };
    maker.Write = [&](const std::string& dir) { return WriteEmitterLoopGame(dir, title); };
    maker.Input = EmitterLoopInput;
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", EMITTER_LOOP_FIRST_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
