// The player plays the game.dat of the folder it is started in; it takes no other argument than
// --help and --version.
#include <cstdio>
#include <cstring>

#include "zd_version.h"
#include "zd_winmain.h"

// Answers --help and --version wherever they stand among the arguments, the first one found
// winning, and returns 0 without starting the game. Other arguments do not stop the run: the first
// of them is quoted on stderr, and WinMain then runs as usual, its result becoming the exit code.
int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: player [--help] [--version]\n"
                        "Plays the game.dat of the folder it is started in (with its CONFIG.INI and GAME.BMP), and writes\n"
                        "score.bin and the replays there. To play the game in a folder DIR: cd DIR && player, or ./play.sh DIR\n"
                        "from the source. Keys: arrows move, Z X C V A S Space are buttons 0 to 6, Enter toggles full\n"
                        "screen, Esc quits.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zdplayer %s\n", PlayerVersion());
            return 0;
        }
    }
    // Reached only when no argument was a known option. With "player a b" the line quotes "a ...".
    if (argc > 1)
        std::fprintf(stderr,
                     "player: %s%s: the player takes no arguments; it plays the game.dat of the folder it is started in "
                     "(./play.sh DIR starts it in DIR)\n",
                     argv[1], argc > 2 ? " ..." : "");
    return WinMain();
}
