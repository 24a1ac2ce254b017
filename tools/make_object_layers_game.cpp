// Writes the game whose first stage has LAYERS more object layers of its bullets' kind and whose
// manta fires one volley of the live objects' ceiling (game.dat), and the input that plays into
// that stage (input.txt), into a directory, for runs of the headless runner or the player on it.
//   make_object_layers_game DIR [LAYERS]   LAYERS layers (500)
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_object_layers_game.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    long layers = 500;
    ZD_GAME_MAKER maker;
    maker.pName = "make_object_layers_game";
    maker.pOptional = "[LAYERS]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        char* end = nullptr;
        layers = std::strtol(pArg, &end, 10);
        if (end != pArg && *end == '\0' && layers >= 1 && layers <= 100000) return true;
        *pWhy = "LAYERS goes from 1 to 100000";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteObjectLayersGame(dir, static_cast<int32_t>(layers)); };
    maker.Input = WalksInput;
    maker.Report = [&] {
        std::printf("%ld more layers of kind %d; the manta's volley lands at frame %ld\n", layers, OBJECT_LAYERS_KIND,
                    OBJECT_LAYERS_VOLLEY_FRAME);
    };
    return RunGameMaker(maker, argc, argv);
}
