#include "zd_debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void StderrSink(const char* text, void*)
{
    std::fputs(text, stderr);
}

// The loader and music threads may print too, so the sink is swapped and called under a lock.
std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}
ZD_DEBUG_SINK Sink = StderrSink;
void* SinkUser = nullptr;

}  // namespace

void DebugPrint(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(SinkLock());
    Sink(text, SinkUser);
}

void SetDebugSink(ZD_DEBUG_SINK sink, void* user, ZD_DEBUG_SINK* previous, void** previousUser)
{
    std::lock_guard<std::mutex> hold(SinkLock());
    if (previous) *previous = Sink == StderrSink ? nullptr : Sink;
    if (previousUser) *previousUser = SinkUser;
    Sink = sink ? sink : StderrSink;
    SinkUser = sink ? user : nullptr;
}

void CacheDrifted(const char* when, const char* what)
{
    DebugPrint("cache drift after %s: %s\n", when, what);
    std::abort();
}

namespace {

// Indexed by ZD_CHECK. Kept: the files and lines these checks have always printed, whichever
// file and line of ours holds the check, so logs read as they always did.
constexpr ZD_CHECK_ROW CHECKS[] = {
    {"..\\LIB\\src\\zr_script", 160, "pLogic"},
    {"..\\LIB\\src\\zd_music", 16, "pHandle==NULL"},
    {"..\\LIB\\src\\zd_sound", 18, "pHandle==NULL"},
    {"..\\LIB\\src\\zd_scroll", 112, "s == AllSize.X * AllSize.Y * (int)sizeof(ZD_SCROLL_TIP)"},
};
static_assert(sizeof CHECKS / sizeof CHECKS[0] == CHECK_COUNT, "one row per check");

}  // namespace

const ZD_CHECK_ROW& CheckRow(ZD_CHECK check)
{
    return CHECKS[check];
}

void AssertFailed(ZD_CHECK check)
{
    const ZD_CHECK_ROW& row = CheckRow(check);
    DebugPrint("\n%s(%d): ASSERT( %s )\n", row.File, row.Line, row.Condition);
}
