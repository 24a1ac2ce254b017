/*
 * Carries a tool from its command line to its files, taking all that differs between tools from
 * the description passed in. Arguments are checked first, then the folder is made, the game
 * written, the input file added and the report printed; the first failure ends the run.
 */
#include "zd_game_maker.h"

#include <cstdio>
#include <filesystem>

#include "zd_game_edits.h"
#include "zd_tool_args.h"

int RunGameMaker(const ZD_GAME_MAKER& maker, int argc, char** argv)
{
    const bool optional = maker.TakeOptional != nullptr;
    const std::string usage = std::string("usage: ") + maker.pName + " DIR" + (optional ? " " : "") + maker.pOptional + "\n  writes " +
                              maker.pWrites + (maker.Input ? " and input.txt" : "") + " into DIR, making the folder if need be\n";
    std::vector<ZD_TOOL_OPTION> options;
    if (maker.pOption) options.push_back({maker.pOption});
    // A negative status means carry on; anything else is the tool's exit status.
    if (int status = ToolArgs(argc, argv, maker.pName, usage.c_str(), options); status >= 0) return status;
    if (argc != 2 && !(optional && argc == 3)) {
        std::fputs(usage.c_str(), stderr);
        return 2;
    }
    // Handled before the folder is made, so a wrong argument leaves the disk untouched.
    if (argc == 3) {
        std::string why;
        if (!maker.TakeOptional(argv[2], &why)) {
            if (why.empty())
                std::fprintf(stderr, "usage: %s DIR %s\n", maker.pName, maker.pOptional);
            else
                std::fprintf(stderr, "%s: %s\n", maker.pName, why.c_str());
            return 2;
        }
    }
    const std::string dir = argv[1];
    std::error_code ec;
    // The error code keeps this call from throwing on a file system error; failure is judged by
    // Write below.
    std::filesystem::create_directories(dir, ec);
    if (!maker.Write(dir)) {
        std::fprintf(stderr, "%s: cannot write %s/%s\n", maker.pName, dir.c_str(), maker.pWrites);
        return 1;
    }
    if (maker.Input && !WriteInputFile(dir, maker.Input())) {
        std::fprintf(stderr, "%s: cannot write %s/input.txt\n", maker.pName, dir.c_str());
        return 1;
    }
    // Comes last, so a script sees the report's number only when every file was written.
    if (maker.Report) maker.Report();
    return 0;
}
