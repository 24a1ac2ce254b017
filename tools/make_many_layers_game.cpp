// Writes the game whose first stage has thousands of scroll layers (game.dat) and the input that
// plays into that stage (input.txt) into a directory, for runs of the headless runner or the
// player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_many_layers_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_many_layers_game";
    maker.Write = WriteManyLayersGame;
    maker.Input = ManyLayersInput;
    maker.Report = [] {
        std::printf("%d scroll layers from the first stage, at frame %ld\n", MANY_LAYERS_COUNT, MANY_LAYERS_FIRST_FRAME);
    };
    return RunGameMaker(maker, argc, argv);
}
