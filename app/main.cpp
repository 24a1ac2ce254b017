// The player takes no arguments and plays game.dat from the current directory.
#include "zd_winmain.h"

int main()
{
    return WinMain();
}
