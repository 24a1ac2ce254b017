// Writes the game whose first stage's music is a small Ogg Vorbis file whose setup header declares
// codebooks of 2^20 entries each, their lengths written "ordered" in a few bits (game.dat), and
// the input that plays into its first stage (input.txt), into a directory, for runs of the player
// on it: the music opens as the stage starts.
//   make_huge_book_game DIR [BOOKS]   BOOKS such codebooks (1)
#include <cstdio>
#include <cstdlib>

#include "zd_game_maker.h"
#include "zd_music_games.h"

int main(int argc, char** argv)
{
    unsigned long books = 1;
    ZD_GAME_MAKER maker;
    maker.pName = "make_huge_book_game";
    maker.pOptional = "[BOOKS]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        books = std::strtoul(pArg, nullptr, 10);
        if (books >= 1 && books <= 255) return true;
        *pWhy = "BOOKS goes from 1 to 255";
        return false;
    };
    maker.Write = [&](const std::string& dir) {
        return WriteStageMusicGame(dir, TinyVorbis(0x5A4D0100, static_cast<uint32_t>(books)));
    };
    maker.Input = MusicGameInput;
    maker.Report = [] { std::printf("the title music opens at frame %d\n", 0); };
    return RunGameMaker(maker, argc, argv);
}
