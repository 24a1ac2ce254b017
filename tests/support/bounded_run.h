// Commands the end-to-end tests run (the player, the runner, the tools), each with a generous bound:
// one that no loaded machine comes near, so a run that reaches it hangs. It is no timing check;
// it turns a hang into a failure that names what was waited for.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// Seconds a single command of a test may take.
constexpr int GENEROUS_SECONDS = 300;

// A shell command (`sh -c`) in a process group of its own, its standard output and error together
// in a scratch file that is unlinked at once. The command should `exec` its last program, so that
// the child is that program (its signals and its exit status).
class BOUNDED_CHILD {
public:
    explicit BOUNDED_CHILD(const std::string& command)
    {
        std::string name = (std::filesystem::temp_directory_path() / "zd_child_output_XXXXXX").string();
        Out = ::mkstemp(name.data());
        if (Out < 0) return;
        ::unlink(name.c_str());
        Pid = ::fork();
        if (Pid == 0) {
            ::setpgid(0, 0);
            ::dup2(Out, 1);
            ::dup2(Out, 2);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~BOUNDED_CHILD()
    {
        if (Pid > 0 && !Done) {
            ::kill(-Pid, SIGKILL);
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
        if (Out >= 0) ::close(Out);
    }
    BOUNDED_CHILD(const BOUNDED_CHILD&) = delete;
    BOUNDED_CHILD& operator=(const BOUNDED_CHILD&) = delete;

    pid_t Id() const { return Pid; }
    bool Started() const { return Pid > 0; }
    bool Running()
    {
        if (Pid <= 0 || Done) return false;
        int status = 0;
        if (::waitpid(Pid, &status, WNOHANG) != Pid) return true;
        Done = true;
        Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return false;
    }
    // Waits for the end, at most `seconds`; past that the child and its group are killed and the
    // result is false.
    bool WaitEnd(int seconds)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (Running()) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(-Pid, SIGKILL);
                ::kill(Pid, SIGKILL);
                int status = 0;
                ::waitpid(Pid, &status, 0);
                Done = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Started();
    }
    // Exit status, -1 when it ended by a signal (then `Signal`) or has not ended.
    int ExitStatus() const { return Status; }
    int TermSignal() const { return Signal; }
    std::string Output() const
    {
        std::string text;
        if (Out < 0) return text;
        char buffer[65536];
        off_t at = 0;
        ssize_t n;
        while ((n = ::pread(Out, buffer, sizeof buffer, at)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }

private:
    pid_t Pid = -1;
    int Out = -1;
    bool Done = false;
    int Status = -1;
    int Signal = 0;
};

// Whether the process catches SIGTERM (the player does once its start-up has installed its handler).
inline bool CatchesTerminate(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u;
    return false;
}

struct BOUNDED_RUN {
    std::string Output;
    int Status = -1;   // exit status, -1 when it ended by a signal or did not end
    bool Ended = false;  // false: still running at the bound, and killed
};

inline BOUNDED_RUN RunBounded(const std::string& command, int seconds = GENEROUS_SECONDS)
{
    BOUNDED_CHILD child(command);
    BOUNDED_RUN run;
    run.Ended = child.WaitEnd(seconds);
    run.Status = child.ExitStatus();
    run.Output = child.Output();
    return run;
}
