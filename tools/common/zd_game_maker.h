// The main of a tool that writes a game built to hurt into a directory: its usage line, the
// directory made, game.dat written by the game's own writer, input.txt where the game has one, and
// the line that ends in the frame where the hurt starts (scripts read its last number).
#pragma once
#include <functional>
#include <string>

struct ZD_GAME_MAKER {
    const char* pName = "";       // the tool's name, for its usage and failure lines
    const char* pOptional = "";   // the optional argument after DIR, as the usage line shows it ("" when none)
    const char* pOption = nullptr;  // the option that optional argument is ("--title"), when it is one
    // Takes the optional argument when it is given; false ends the tool with status 2, after the
    // usage line when pWhy stays empty, else after "NAME: why".
    std::function<bool(const char* pArg, std::string* pWhy)> TakeOptional;
    // Writes the game into the directory (which exists); false ends the tool with status 1.
    std::function<bool(const std::string& dir)> Write;
    const char* pWrites = "game.dat";  // what Write writes, for its failure line
    std::function<std::string()> Input;  // the text of input.txt, when the tool writes it
    std::function<void()> Report;        // prints the last line, when the tool has one
};

// The tool's main: 0 when written (or after --help), 1 when writing failed, 2 for wrong arguments
// or an option it does not take.
int RunGameMaker(const ZD_GAME_MAKER& maker, int argc, char** argv);
