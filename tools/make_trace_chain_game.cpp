// Writes the game whose manta trails twelve generations of trace chains that each ask for the
// longest history (game.dat) and the input that plays into its first stage (input.txt) into a
// directory, for runs of the headless runner or the player on it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "zd_trace_chain_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_trace_chain_game DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!WriteTraceChainGame(dir)) {
        std::fprintf(stderr, "make_trace_chain_game: cannot write %s/game.dat and input.txt\n", dir.c_str());
        return 1;
    }
    std::printf("the manta comes in at frame %ld\n", TraceChainFirstFrame());
    return 0;
}
