// Writes the game whose ships carry 40,000 more weapons, all at their most power, and 40,000 more
// items that only add power, every one shown on the HUD (game.dat), and the input that plays into
// its first stage (input.txt), into a directory, for runs of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_hud_items_game.h"
#include "zd_walks_games.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_hud_items_game";
    maker.Write = WriteHudItemsGame;
    maker.Input = WalksInput;
    maker.Report = [] { std::printf("the HUD first shows the items at frame %ld\n", HUD_ITEMS_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
