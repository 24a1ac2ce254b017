// The tools' arguments, as a user types them: --help answers with the usage and an option a tool
// does not take is refused, before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Every tool the build makes: the named ones and each maker of a game built to hurt.
std::vector<std::string> Tools()
{
    std::vector<std::string> tools = {"make_sample_game", "pack", "headless"};
    for (const fs::directory_entry& e : fs::directory_iterator(ZD_BIN_DIR)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("make_", 0) == 0 && name.size() > 10 && name.compare(name.size() - 5, 5, "_game") == 0 && name != "make_sample_game")
            tools.push_back(name);
    }
    return tools;
}

TEST(ToolArguments, HelpPrintsTheUsageAndAnUnknownOptionIsRefusedWithNothingWritten)
{
    SCRATCH_DIR scratch("zd_tool_args_");
    ASSERT_TRUE(scratch.Made());
    const std::vector<std::string> tools = Tools();
    ASSERT_GT(tools.size(), 3u) << "no maker of a game built to hurt in " << ZD_BIN_DIR;
    struct {
        const char* Args;
        int Status;
        const char* Says;  // after the tool's name
    } cases[] = {
        {"--help", 0, "usage: "},
        {"-h", 0, "usage: "},
        {"out --help", 0, "usage: "},
        {"--bogus", 2, ": unknown option --bogus"},
        {"out --bogus", 2, ": unknown option --bogus"},
    };
    for (const std::string& tool : tools) {
        for (const auto& c : cases) {
            SCOPED_TRACE(tool + " " + c.Args);
            BOUNDED_RUN run = RunBounded("cd '" + scratch.Path.string() + "' && exec '" + std::string(ZD_BIN_DIR) + "/" + tool + "' " + c.Args);
            ASSERT_TRUE(run.Ended) << "still running after " << GENEROUS_SECONDS << " s";
            EXPECT_EQ(run.Status, c.Status) << run.Output;
            const std::string says = c.Status == 0 ? std::string(c.Says) + tool : tool + c.Says;
            EXPECT_EQ(run.Output.rfind(says, 0), 0u) << run.Output;
            // The usage follows a refusal too.
            EXPECT_NE(run.Output.find("usage: " + tool), std::string::npos) << run.Output;
            // Neither a folder named after the option nor anything else.
            EXPECT_TRUE(fs::is_empty(scratch.Path)) << fs::directory_iterator(scratch.Path)->path();
            for (const fs::directory_entry& e : fs::directory_iterator(scratch.Path)) fs::remove_all(e.path());
        }
    }
}

}  // namespace
