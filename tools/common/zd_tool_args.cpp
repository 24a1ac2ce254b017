/*
 * Checks a command line before a tool uses it: 0 means help was printed, 2 an unknown option, -1
 * that the tool may go on.
 */
#include "zd_tool_args.h"

#include <cstdio>
#include <cstring>

int ToolArgs(int argc, char** argv, const char* pName, const char* pUsage, const std::vector<ZD_TOOL_OPTION>& options)
{
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(pUsage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // A lone "-" and negative numbers such as -5 count as plain arguments.
        if (a[0] != '-' || a[1] == '\0' || (a[1] >= '0' && a[1] <= '9')) continue;
        const ZD_TOOL_OPTION* known = nullptr;
        for (const ZD_TOOL_OPTION& o : options)
            if (std::strcmp(a, o.pName) == 0) known = &o;
        if (!known) {
            std::fprintf(stderr, "%s: unknown option %s\n", pName, a);
            std::fputs(pUsage, stderr);
            return 2;
        }
        // Steps over the option's values, so one starting with a dash isn't checked as an option.
        i += known->Values;
    }
    return -1;
}
