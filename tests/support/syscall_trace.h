// Runs a piece of code in a child process under a tracer (ptrace) and tells the file system calls
// it made that decide what survives a power cut: each sync with the path its descriptor stands
// for, each rename with its two paths, in the order they were made.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wait_for.h"

struct SYSCALL_TRACE {
    bool Traced = false;        // false: the tracer could not attach (no ptrace here)
    int ExitCode = -1;          // what the body returned, as the child's exit status
    std::vector<std::string> Calls;  // "fsync PATH", "fdatasync PATH", "rename FROM TO"
    std::string Failure;        // why the trace is not whole
};

namespace syscall_trace_detail {

inline std::string ReadChildString(pid_t pid, uint64_t address)
{
    std::string text;
    char chunk[64];
    while (text.size() < PATH_MAX) {
        iovec local{chunk, sizeof chunk}, remote{reinterpret_cast<void*>(address + text.size()), sizeof chunk};
        ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            // The last chunk may run into an unmapped page: read it byte by byte.
            remote.iov_len = local.iov_len = 1;
            if (::process_vm_readv(pid, &local, 1, &remote, 1, 0) != 1) break;
            got = 1;
        }
        for (ssize_t i = 0; i < got; i++) {
            if (!chunk[i]) return text;
            text += chunk[i];
        }
    }
    return text;
}

inline std::string DescriptorPath(pid_t pid, uint64_t fd)
{
    char link[PATH_MAX] = {};
    std::string proc = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<size_t>(n)) : "fd " + std::to_string(fd);
}

// Waits, bounded, for the child's next stop or end.
inline bool WaitChild(pid_t pid, int& status, const char* what)
{
    return WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, what, 60000);
}

}  // namespace syscall_trace_detail

inline SYSCALL_TRACE TraceFileCalls(const std::function<int()>& body)
{
    namespace d = syscall_trace_detail;
    SYSCALL_TRACE trace;
    const pid_t pid = ::fork();
    if (pid < 0) {
        trace.Failure = "no fork";
        return trace;
    }
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
        ::raise(SIGSTOP);
        ::_exit(body());
    }
    int status = 0;
    if (!d::WaitChild(pid, status, "the traced child's first stop")) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        trace.Failure = "the child never stopped";
        return trace;
    }
    if (WIFEXITED(status)) {
        trace.Failure = WEXITSTATUS(status) == 125 ? "ptrace refused" : "the child ended before it was traced";
        return trace;
    }
    trace.Traced = true;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int pass = 0;  // a signal the child was stopped by, handed on
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(pass))) != 0) {
            trace.Failure = "the tracer lost the child";
            break;
        }
        pass = 0;
        if (!d::WaitChild(pid, status, "the traced child's next system call")) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            trace.Failure = "the child hung";
            return trace;
        }
        if (WIFEXITED(status)) {
            trace.ExitCode = WEXITSTATUS(status);
            return trace;
        }
        if (WIFSIGNALED(status)) {
            trace.Failure = "the child was killed by signal " + std::to_string(WTERMSIG(status));
            return trace;
        }
        if (!WIFSTOPPED(status)) continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        const uint64_t nr = info.entry.nr, *a = info.entry.args;
        if (nr == SYS_fsync) trace.Calls.push_back("fsync " + d::DescriptorPath(pid, a[0]));
        if (nr == SYS_fdatasync) trace.Calls.push_back("fdatasync " + d::DescriptorPath(pid, a[0]));
#ifdef SYS_rename
        if (nr == SYS_rename) trace.Calls.push_back("rename " + d::ReadChildString(pid, a[0]) + " " + d::ReadChildString(pid, a[1]));
#endif
        if (nr == SYS_renameat || nr == SYS_renameat2)
            trace.Calls.push_back("rename " + d::ReadChildString(pid, a[1]) + " " + d::ReadChildString(pid, a[3]));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return trace;
}
