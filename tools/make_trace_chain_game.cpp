// Writes the game whose manta trails twelve generations of trace chains that each ask for the
// longest history (game.dat) and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_trace_chain_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_trace_chain_game";
    maker.Write = WriteTraceChainGame;
    maker.pWrites = "game.dat and input.txt";
    maker.Report = [] { std::printf("the manta comes in at frame %ld\n", TraceChainFirstFrame()); };
    return RunGameMaker(maker, argc, argv);
}
