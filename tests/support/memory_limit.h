// Runs checks in a forked child under a lowered address-space limit, so that an allocation the
// checks must never make, or one that must fail softly, shows as the child's exit status.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ZD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZD_ADDRESS_SANITIZER 1
#endif
#endif

// What the process maps now and `headroom` bytes more.
inline rlim_t AddressSpaceWithHeadroom(rlim_t headroom)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0) return 0;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
}

// `checks` returns 0 when every check held, else the number of the one that failed. An exception
// or a signal in the child (an allocation failure that would have ended the program) fails too.
// The child gets a minute; one that never ends is killed and reported.
inline ::testing::AssertionResult EndsWellUnderAMemoryLimit(rlim_t headroom, const std::function<int()>& checks)
{
    rlim_t limit = AddressSpaceWithHeadroom(headroom);
    if (!limit) return ::testing::AssertionFailure() << "/proc/self/statm gives no size";
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) return ::testing::AssertionFailure() << "fork failed";
    if (child == 0) {
        rlimit as{limit, limit};
        if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(250);
        int result = 251;
        try {
            result = checks();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    pid_t done = 0;
    for (int tries = 0; tries < 6000 && (done = ::waitpid(child, &status, WNOHANG)) == 0; tries++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return ::testing::AssertionFailure() << "the checks under a memory limit did not end within 60 s";
    }
    if (WIFSIGNALED(status)) return ::testing::AssertionFailure() << "the child ended by signal " << WTERMSIG(status);
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "the child did not exit";
    switch (WEXITSTATUS(status)) {
    case 0: return ::testing::AssertionSuccess();
    case 250: return ::testing::AssertionFailure() << "the limit could not be set";
    case 251: return ::testing::AssertionFailure() << "an exception left the checks (an allocation failure would end the program)";
    default: return ::testing::AssertionFailure() << "check " << WEXITSTATUS(status) << " failed";
    }
}
