// The repository's shell scripts, run on stand-ins for the system tools they call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Each case writes small stub executables into a scratch directory, puts that directory first in
// PATH or makes it the whole of PATH, and runs a script from the source tree through RunBounded.
// The run is judged by its exit status, by how often a message occurs in its joined output and
// error text, and by a calls file to which the recording stubs append. A missing calls file means
// that no recording stub ran, so cases that share a directory remove it before each run. The
// fixtures make a new directory for every test, so stubs replaced or deleted in one do not reach
// the next.
const fs::path InstallDeps = (fs::path(ZD_TEST_DATA) / ".." / ".." / "scripts" / "install-deps.sh").lexically_normal();

// Truncates an existing file, so a test can replace a stub its fixture wrote. The temporary stream
// closes at the end of its statement, so the text is complete before the file is made executable,
// which a PATH lookup needs.
void WriteScript(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << "#!/bin/sh\n" << text;
    ::chmod(file.c_str(), 0755);
}

// A missing file gives an empty list, because the first getline on the unopened stream fails.
std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// install-deps.sh with dpkg, apt-get and sudo stood in for: dpkg reports one package missing,
// apt-get writes down its arguments and fails on a lock for as many calls as the case says.
class InstallDepsTest : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCH_DIR> Scratch;
    fs::path Dir;
    void SetUp() override
    {
        Scratch = std::make_unique<SCRATCH_DIR>("zd_scripts_");
        // A fatal failure in SetUp keeps the test body from running without its directory.
        ASSERT_TRUE(Scratch->Made());
        Dir = Scratch->Path;
        WriteScript(Dir / "dpkg", "[ \"$2\" = xauth ] && exit 1\nexit 0\n");
        // Replaces itself with the command it was given, so the environment reaches the apt-get
        // stub unchanged.
        WriteScript(Dir / "sudo", "exec \"$@\"\n");
        // The call is written down before anything can fail, so refused tries are recorded too.
        // The count of refusals left lives in a file because each call is a new process: with 2 in
        // it, the first two calls leave 1 and then 0 and exit 100, and the third gets through.
        // STUB_FAILURE is looked at only once no refusals are left.
        WriteScript(Dir / "apt-get",
                    "echo \"$* LC_ALL=$LC_ALL $DEBIAN_FRONTEND\" >>\"$STUB_DIR/calls\"\n"
                    "n=$(cat \"$STUB_DIR/locked\")\n"
                    "if [ \"$n\" -gt 0 ]; then\n"
                    "    echo $((n - 1)) >\"$STUB_DIR/locked\"\n"
                    "    echo \"$STUB_MESSAGE\" >&2\n"
                    "    exit 100\n"
                    "fi\n"
                    "[ -n \"$STUB_FAILURE\" ] && { echo \"$STUB_FAILURE\" >&2; exit 100; }\n"
                    "exit 0\n");
    }
    void TearDown() override { Scratch.reset(); }
    // Sets the refusal count afresh, so cases do not inherit what an earlier run left. The short
    // poll interval keeps retries quick whatever the wait is.
    BOUNDED_RUN Run(int lockedCalls, const std::string& message, const std::string& failure, int wait)
    {
        std::ofstream(Dir / "locked") << lockedCalls << "\n";
        // The values stand in single quotes, which lets messages hold spaces and parentheses but
        // no single quote. The caller's PATH follows the stub directory, so bash and cat are still
        // found.
        std::string command = "cd '" + Dir.string() + "' && PATH='" + Dir.string() + "':\"$PATH\" STUB_DIR='" + Dir.string() +
                              "' STUB_MESSAGE='" + message + "' STUB_FAILURE='" + failure + "' ZD_LOCK_WAIT=" +
                              std::to_string(wait) + " ZD_LOCK_POLL=0.1 exec bash '" + InstallDeps.string() + "'";
        BOUNDED_RUN run = RunBounded(command);
        EXPECT_TRUE(run.Ended) << "install-deps.sh did not end within " << GENEROUS_SECONDS << " s and was stopped";
        return run;
    }
};

TEST_F(InstallDepsTest, WaitsForAPackageLockThatAnotherToolHoldsSayingWhichAndGivesUpAtItsBound)
{
    const std::string held = "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4321 (unattended-upgr)";
    const std::string older = "E: Could not get lock /var/lib/apt/lists/lock - open (11: Resource temporarily unavailable)";
    // The stub's record of one call: its arguments, then the locale and frontend it saw. Comparing
    // whole lines therefore also checks that both variables arrive.
    const std::string update = "update -qq LC_ALL=C noninteractive";
    const std::string install = "install -y -qq --no-install-recommends xauth LC_ALL=C noninteractive";
    struct {
        const char* Name;
        int LockedCalls;
        std::string Message, Failure;
        int Wait;
        bool Succeeds;
        // In order; empty when the number of tries depends on timing. With two refusals, update
        // appears three times before install, yet a single waiting line is expected.
        std::vector<std::string> Calls;
        std::string Says;  // once
        size_t Waits;      // lines that say what is waited for
    } cases[] = {
        {"a lock let go after two tries", 2, held, "", 600, true, {update, update, update, install},
         "install-deps: waiting for the package lock /var/lib/dpkg/lock-frontend, held by process 4321 (unattended-upgr) "
         "(apt-get update; up to 600 s in all)", 1},
        {"the same from an older apt, which names no holder", 1, older, "", 600, true, {update, update, install},
         "install-deps: waiting for the package lock /var/lib/apt/lists/lock, held by another process", 1},
        {"a lock that outlasts the wait", 1000000, held, "", 1, false, {},
         "install-deps: gave up after 1 s waiting for the package lock /var/lib/dpkg/lock-frontend (held by process 4321 "
         "(unattended-upgr))", 1},
        {"a failure of another kind is not waited on", 0, "", "E: Unable to locate package xauth", 600, false, {update},
         "E: Unable to locate package xauth", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Dir / "calls");
        const auto started = std::chrono::steady_clock::now();
        BOUNDED_RUN run = Run(c.LockedCalls, c.Message, c.Failure, c.Wait);
        const auto waited = std::chrono::steady_clock::now() - started;
        // Only success or failure is compared, not a particular failing status.
        EXPECT_EQ(run.Status == 0, c.Succeeds) << run.Output;
        EXPECT_EQ(Count(run.Output, c.Says), 1u) << run.Output;
        std::vector<std::string> calls = Lines(Dir / "calls");
        if (c.Calls.empty()) {
            // Tried until the bound, never past the update. A load only lengthens the run, so the
            // whole bound has passed before it gives up wherever the clock's second fell at its start.
            EXPECT_GE(waited, std::chrono::seconds(c.Wait));
            // A single call would mean the lock was never tried again.
            ASSERT_GE(calls.size(), 2u);
            for (const std::string& call : calls) EXPECT_EQ(call, update);
        } else {
            EXPECT_EQ(calls, c.Calls);
        }
        // The prefix does not match the "gave up after" line, so that case too counts just its one
        // waiting line.
        EXPECT_EQ(Count(run.Output, "install-deps: waiting"), c.Waits) << run.Output;
    }
}

TEST_F(InstallDepsTest, NothingMissingCallsNoPackageTool)
{
    // Overrides the fixture's stub so that xauth counts as installed as well.
    WriteScript(Dir / "dpkg", "exit 0\n");
    BOUNDED_RUN run = Run(0, "", "", 600);
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_FALSE(fs::exists(Dir / "calls"));
    EXPECT_EQ(run.Output, "");
}

// The scripts' arguments and what they do without apt, with the tools they would call stood in for
// by ones that write down that they were called.
class ScriptArgumentsTest : public ::testing::Test {
protected:
    std::unique_ptr<SCRATCH_DIR> Scratch;
    fs::path Dir;
    const fs::path Root = (fs::path(ZD_TEST_DATA) / ".." / "..").lexically_normal();
    void SetUp() override
    {
        Scratch = std::make_unique<SCRATCH_DIR>("zd_script_args_");
        ASSERT_TRUE(Scratch->Made());
        Dir = Scratch->Path;
        // All the stubs share one calls file, each line starting with the tool's name. The file's
        // path is written into the stub text, so no variable has to be passed to the script.
        for (const char* tool : {"cmake", "ctest", "dpkg", "apt-get", "sudo", "ninja", "clang"})
            WriteScript(Dir / tool, std::string("echo ") + tool + " \"$@\" >>\"" + (Dir / "calls").string() + "\"\nexit 0\n");
    }
    void TearDown() override { Scratch.reset(); }
    // Here `path` is the entire PATH, hence bash by its absolute path. `args` and `env` go to the
    // shell unquoted: "a b" becomes two arguments, and a value with a space needs quotes of its
    // own, as in ZD_JOBS=' 4'.
    BOUNDED_RUN Run(const std::string& script, const std::string& args, const std::string& path, const std::string& env = "")
    {
        BOUNDED_RUN run = RunBounded("PATH='" + path + "' " + env + " exec /bin/bash '" + (Root / script).string() + "' " + args);
        EXPECT_TRUE(run.Ended) << script << " did not end within " << GENEROUS_SECONDS << " s and was stopped";
        return run;
    }
};

TEST_F(ScriptArgumentsTest, HelpPrintsTheUsageAndAnythingElseUnknownIsRefusedBeforeAnythingIsBuilt)
{
    // The stubs come before the system directories, so ordinary utilities are real while a build
    // or install would be recorded.
    const std::string path = Dir.string() + ":/usr/bin:/bin";
    struct {
        const char* Script;
        const char* Args;
        const char* Env;
        int Status;
        const char* Says;
    } cases[] = {
        {"test.sh", "--help", "", 0, "usage: ./test.sh [--quick]"},
        {"test.sh", "-h", "", 0, "usage: ./test.sh [--quick]"},
        {"test.sh", "--bogus", "", 2, "test.sh: unknown argument --bogus"},
        {"test.sh", "--quick extra", "", 2, "test.sh: one argument at most"},
        {"test.sh", "--quick", "ZD_JOBS=0", 2, "ZD_JOBS is the number of jobs, a whole number of at least 1, not '0'"},
        {"test.sh", "", "ZD_JOBS=four", 2, "not 'four'"},
        {"test.sh", "--quick", "ZD_JOBS=00", 2, "not '00'"},
        {"test.sh", "--quick", "ZD_JOBS=' 4'", 2, "not ' 4'"},
        {"test.sh", "--quick", "ZD_JOBS=000", 2, "not '000'"},
        {"test.sh", "--quick", "ZD_JOBS=2x", 2, "not '2x'"},
        {"play.sh", "--help", "", 0, "usage: ./play.sh [GAME_FOLDER]"},
        {"play.sh", "--fast", "", 2, "play.sh: unknown option --fast"},
        {"play.sh", "a b", "", 2, "play.sh: one game folder at most"},
        {"play.sh", "", "ZD_JOBS=-3", 2, "not '-3'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Script) + " " + c.Args + " " + c.Env);
        fs::remove(Dir / "calls");
        BOUNDED_RUN run = Run(c.Script, c.Args, path, c.Env);
        EXPECT_EQ(run.Status, c.Status) << run.Output;
        EXPECT_EQ(Count(run.Output, c.Says), 1u) << run.Output;
        // Even the help cases, which succeed, must not have started a tool.
        EXPECT_FALSE(fs::exists(Dir / "calls")) << "called: " << (fs::exists(Dir / "calls") ? Lines(Dir / "calls")[0] : "");
    }
}

TEST_F(ScriptArgumentsTest, WithoutAptNothingIsInstalledTheLibrariesAreNamedAndTheBuildGoesOn)
{
    // Only the shell's own builtins are needed on this path; no dpkg and no apt-get.
    fs::remove(Dir / "dpkg");
    // PATH will be the stub directory alone, so deleting these two hides apt even on a machine
    // that has it.
    fs::remove(Dir / "apt-get");
    struct {
        const char* Args;
        bool NamesTestTools;
    } cases[] = {{"play", false}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("install-deps.sh ") + c.Args);
        fs::remove(Dir / "calls");
        BOUNDED_RUN run = Run("scripts/install-deps.sh", c.Args, Dir.string());
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(Count(run.Output, "install-deps: this system has no apt, so nothing was installed"), 1u) << run.Output;
        // Exactly one mention each, so a name repeated elsewhere in the output fails as surely as
        // a missing one.
        for (const char* library : {"libsdl2-dev", "libepoxy-dev", "libstb-dev", "libvorbis-dev", "cmake", "ninja-build"})
            EXPECT_EQ(Count(run.Output, library), 1u) << library << "\n" << run.Output;
        EXPECT_EQ(Count(run.Output, "libgtest-dev"), c.NamesTestTools ? 1u : 0u) << run.Output;
        // The sudo and cmake stubs are still in place and would have left a record.
        EXPECT_FALSE(fs::exists(Dir / "calls"));
    }
    // An unknown argument is refused with status 2 although the lack of apt alone ends in success.
    BOUNDED_RUN refused = Run("scripts/install-deps.sh", "everything", Dir.string());
    EXPECT_EQ(refused.Status, 2) << refused.Output;
    EXPECT_EQ(Count(refused.Output, "usage: install-deps.sh [play]"), 1u) << refused.Output;
}

}  // namespace
