#include "zd_debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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

const char* AssertSourceName(const char* path)
{
    // One name per distinct path; the set of asserting files is small and fixed.
    static thread_local std::string name;
    const char* lib = nullptr;
    for (const char* p = std::strstr(path, "LIB/src/"); p; p = std::strstr(p + 1, "LIB/src/")) lib = p;
    std::string rel = lib ? std::string(lib) : std::string(path);
    size_t dot = rel.rfind('.');
    size_t slash = rel.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) rel.erase(dot);
    for (char& c : rel)
        if (c == '/') c = '\\';
    name = lib ? "..\\" + rel : rel;
    return name.c_str();
}

void AssertFailed(const char* file, int line, const char* condition)
{
    DebugPrint("\n%s(%d): ASSERT( %s )\n", file, line, condition);
}

void NotBuilt(const char* what, bool* said)
{
    if (!*said) DebugPrint("not built yet: %s\n", what);
    *said = true;
#ifdef ZD_DEBUG
    std::abort();
#endif
}
