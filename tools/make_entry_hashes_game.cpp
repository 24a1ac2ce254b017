// Writes the sample game whose root also stores entry hashes chosen to collide (game.dat) and the
// input that plays into its first stage (input.txt) into a directory, for runs of the headless
// runner or the player on it.
#include <cstdio>

#include "zd_crafted_hashes_game.h"
#include "zd_game_maker.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_entry_hashes_game";
    maker.Write = [](const std::string& dir) {
        return WriteCraftedHashesGame(dir, CRAFTED_ENTRY_HASHES, 0);
    };
    maker.Input = CraftedHashesInput;
    // The last number is where the hurt starts: the start-up, before the first frame.
    maker.Report = [] { std::printf("%ld crafted entry hashes; the hurt starts at frame %ld\n", CRAFTED_ENTRY_HASHES, CRAFTED_HASHES_FIRST_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
