// Writes the game whose twelve extra sound effects are waves at 100 Hz, each asking for almost
// 2^26 frames once converted (game.dat), and the input that plays into its first stage
// (input.txt) into a directory, for runs of the player on it: every sound is built at start.
//   make_slow_sounds_game DIR [FRAMES]   each sound just under FRAMES converted frames (2^26)
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_loop_children_game.h"
#include "zd_slow_sounds_game.h"

int main(int argc, char** argv)
{
    unsigned long long frames = SLOW_SOUND_FRAMES;
    ZD_GAME_MAKER maker;
    maker.pName = "make_slow_sounds_game";
    maker.pOptional = "[FRAMES]";
    maker.TakeOptional = [&](const char* pArg, std::string*) {
        frames = std::strtoull(pArg, nullptr, 10);
        return true;
    };
    maker.Write = [&](const std::string& dir) { return WriteSlowSoundsGame(dir, frames); };
    maker.Input = LoopChildrenInput;
    maker.Report = [] { std::printf("the sounds are built at start, before frame 0\n"); };
    return RunGameMaker(maker, argc, argv);
}
