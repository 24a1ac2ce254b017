// Writes the game whose first stage places a hundred thousand enemies due at one time (game.dat)
// and the input that plays into that stage (input.txt) into a directory, for runs of the headless
// runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_placements_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_placements_game";
    maker.Write = WritePlacementsGame;
    maker.Input = PlacementsInput;
    // The last number is where the hurt starts: the stage start, which sorts the queue.
    maker.Report = [] {
        std::printf("%ld placements due at frame %ld; the stage starts at frame %ld\n", PLACEMENTS_COUNT,
                    PLACEMENTS_DUE_FRAME, PLACEMENTS_STAGE_FRAME);
    };
    return RunGameMaker(maker, argc, argv);
}
