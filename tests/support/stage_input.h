// The headless input that takes the sample game (and games built on it) into its first stage, and
// runs of the headless runner on a game's folder: bounded to their end, or watched while they play.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "runner_lines.h"
#include "wait_for.h"
#include "zd_game_edits.h"

// Button 0 through the title, the ship select and the opening, then nothing.
inline void WriteIntoFirstStageInput(const std::filesystem::path& file)
{
    std::ofstream out(file);
    out << FirstStageInput() << "0\n";
}

// The shell command that runs the runner on the game in dir for frames frames of dir/input.txt,
// without window or sound, with `options` after its own (each with a space before it); `before`
// runs first in the same shell (a ulimit, with its " && ").
inline std::string HeadlessCommand(const std::filesystem::path& dir, long frames, const std::string& options = "",
                                   const std::string& before = "")
{
    return "cd '" + dir.string() + "' && " + before + "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec '" +
           std::string(ZD_BIN_DIR) + "/headless' . " + std::to_string(frames) + " --input input.txt --dir ." + options;
}

// That command run to its end, at most `seconds`; its standard output and error together.
inline BOUNDED_RUN RunHeadlessBounded(const std::filesystem::path& dir, long frames, int seconds,
                                      const std::string& options = "", const std::string& before = "")
{
    return RunBounded(HeadlessCommand(dir, frames, options, before), seconds);
}

// The runner on the game in dir for frames frames of dir/input.txt, without window or sound, its
// standard output and error in out and err; the child's pid (negative when it could not start).
inline pid_t StartHeadlessRun(const std::string& headless, const std::filesystem::path& dir, int frames,
                              const std::filesystem::path& out, const std::filesystem::path& err)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(headless.c_str(), headless.c_str(), ".", std::to_string(frames).c_str(), "--input", "input.txt", "--dir", ".",
          static_cast<char*>(nullptr));
    _exit(127);
}

// RunHeadlessBounded's run and its frame lines.
struct HEADLESS_PLAY {
    BOUNDED_RUN Run;
    std::vector<FRAME_LINE> Lines;
};

// The runner on the game and input.txt in dir, bounded: a failure unless it ended with 0 after
// `frames` frame lines (`what` names the game in it).
inline ::testing::AssertionResult PlayHeadless(const std::filesystem::path& dir, long frames, int seconds, const std::string& what,
                                               HEADLESS_PLAY* pPlay, const std::string& options = "",
                                               const std::string& before = "")
{
    pPlay->Run = RunHeadlessBounded(dir, frames, seconds, options, before);
    const std::string& out = pPlay->Run.Output;
    if (!pPlay->Run.Ended)
        return ::testing::AssertionFailure() << "the headless run of " << what << " did not end within " << seconds << " s";
    if (pPlay->Run.Status != 0)
        return ::testing::AssertionFailure() << "the headless run of " << what << " ended with " << pPlay->Run.Status << ":\n"
                                             << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    pPlay->Lines = FrameLines(out);
    if (pPlay->Lines.size() != static_cast<size_t>(frames))
        return ::testing::AssertionFailure() << "the headless run of " << what << " said " << pPlay->Lines.size()
                                             << " frames of " << frames;
    return ::testing::AssertionSuccess();
}

// The first frame whose live objects are `ceiling` (-1 when none), in *pFirst; a failure names the
// first frame with more.
inline ::testing::AssertionResult FirstFrameAtCeiling(const std::vector<FRAME_LINE>& lines, int ceiling, long* pFirst)
{
    *pFirst = -1;
    const FRAME_LINE* pOver = nullptr;
    for (const FRAME_LINE& f : lines) {
        if (!pOver && f.Objects > ceiling) pOver = &f;
        if (*pFirst < 0 && f.Objects == ceiling) *pFirst = f.Frame;
    }
    if (pOver) return ::testing::AssertionFailure() << "frame " << pOver->Frame << " has " << pOver->Objects << " objects";
    return ::testing::AssertionSuccess();
}

inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct HEADLESS_RUN {
    ::testing::AssertionResult Finished = ::testing::AssertionFailure();
    int Status = -1;  // exit status, -1 when it ended by a signal or was killed at the bound
    std::string Frames, Errors;  // its standard output and error
};

// StartHeadlessRun waited for to its end, at most `ms` milliseconds (`what` names it when it does
// not end and is killed), its output and error read back from out and err.
inline HEADLESS_RUN RunHeadlessToEnd(const std::string& headless, const std::filesystem::path& dir, int frames,
                                     const std::filesystem::path& out, const std::filesystem::path& err,
                                     const std::string& what, int ms)
{
    HEADLESS_RUN run;
    const pid_t pid = StartHeadlessRun(headless, dir, frames, out, err);
    if (pid < 0) {
        run.Finished = ::testing::AssertionFailure() << what << " did not start";
        return run;
    }
    int status = 0;
    bool ended = false;
    run.Finished = WaitFor(
        [&] {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        },
        what, ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.Status = WEXITSTATUS(status);
    }
    run.Frames = ReadText(out);
    run.Errors = ReadText(err);
    return run;
}
