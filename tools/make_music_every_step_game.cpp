// Writes the game whose placed manta plays the stage's music in a loop with no wait, or with "two"
// the stage's music and the boss music in turn (game.dat), and the input that plays into its first
// stage (input.txt), into a directory, for runs of the player on it.
//   make_music_every_step_game DIR [two]
#include <cstdio>
#include <cstring>

#include "zd_game_maker.h"
#include "zd_music_games.h"

int main(int argc, char** argv)
{
    bool two = false;
    ZD_GAME_MAKER maker;
    maker.pName = "make_music_every_step_game";
    maker.pOptional = "[two]";
    maker.TakeOptional = [&](const char* pArg, std::string*) { return (two = std::strcmp(pArg, "two") == 0); };
    maker.Write = [&](const std::string& dir) { return WriteMusicEveryStepGame(dir, two); };
    maker.Input = MusicGameInput;
    maker.Report = [] { std::printf("the manta comes into the title at frame %ld\n", MUSIC_GAME_TITLE_FRAME); };
    return RunGameMaker(maker, argc, argv);
}
