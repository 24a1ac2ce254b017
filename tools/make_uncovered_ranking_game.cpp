// Writes the sample game whose ranking layout has no main part (game.dat) into a directory, for runs
// of the headless runner or the player on it.
#include "zd_game_maker.h"
#include "zd_uncovered_ranking_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_uncovered_ranking_game";
    maker.Write = WriteUncoveredRankingGame;
    return RunGameMaker(maker, argc, argv);
}
