// The arguments every tool refuses or answers before it does anything: --help (or -h) prints the
// usage to standard output, and an option the tool does not take is refused with the usage, so that
// a mistyped option never becomes a folder or a file name.
#pragma once
#include <vector>

struct ZD_TOOL_OPTION {
    const char* pName;  // "--input"
    int Values = 0;     // the arguments after it that belong to it (never read as options)
};

// -1 when the tool goes on; else the status to exit with: 0 after the usage for --help, 2 after
// "NAME: unknown option X" and the usage on standard error. An argument is an option when it starts
// with '-' and is not a number ("-5" goes to the tool, which says what it makes of it).
int ToolArgs(int argc, char** argv, const char* pName, const char* pUsage, const std::vector<ZD_TOOL_OPTION>& options = {});
