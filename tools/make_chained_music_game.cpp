// Writes the game whose first stage's music is an Ogg Vorbis file of many small chained links
// (game.dat), and the input that plays into its first stage (input.txt), into a directory, for
// runs of the player on it: the music opens as the stage starts.
//   make_chained_music_game DIR [LINKS]   LINKS links (20000)
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_music_games.h"

int main(int argc, char** argv)
{
    unsigned long links = CHAINED_MUSIC_LINKS;
    ZD_GAME_MAKER maker;
    maker.pName = "make_chained_music_game";
    maker.pOptional = "[LINKS]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        links = std::strtoul(pArg, nullptr, 10);
        if (links >= 1 && links <= 1000000) return true;
        *pWhy = "LINKS goes from 1 to 1000000";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteStageMusicGame(dir, ChainedVorbis(static_cast<uint32_t>(links))); };
    maker.Input = MusicGameInput;
    maker.Report = [] { std::printf("the title music opens at frame %d\n", 0); };
    return RunGameMaker(maker, argc, argv);
}
