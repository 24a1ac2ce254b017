// Diagnostic output and the assertion line. Text goes to a replaceable sink (stderr by default).
#pragma once
#include <cstdarg>

#if defined(__GNUC__)
#define ZD_PRINTF_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define ZD_PRINTF_FORMAT(a, b)
#endif

// Formats as printf does (at most 1023 characters) and hands the text to the sink.
void DebugPrint(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);

typedef void (*ZD_DEBUG_SINK)(const char* text, void* user);
// Replaces the sink; null restores stderr. Returns the previous sink through the out arguments.
void SetDebugSink(ZD_DEBUG_SINK sink, void* user, ZD_DEBUG_SINK* previous = nullptr, void** previousUser = nullptr);

// The source name as the assertion line shows it: "..\LIB\src\zd_music" for .../LIB/src/zd_music.cpp.
const char* AssertSourceName(const char* path);

// Prints "\n<file>(<line>): ASSERT( <condition> )\n" when the condition is false; execution goes on.
void AssertFailed(const char* file, int line, const char* condition);

#define ZD_ASSERT(cond) \
    do { \
        if (!(cond)) AssertFailed(AssertSourceName(__FILE__), __LINE__, #cond); \
    } while (0)

// Marks a routine whose behaviour arrives with a later part of the runtime: says so once on the
// debug output, and stops a build made with ZD_DEBUG so that nothing can pass it unnoticed.
void NotBuilt(const char* what, bool* said);
#define ZD_NOT_BUILT(what) \
    do { \
        static bool zdSaid = false; \
        NotBuilt(what, &zdSaid); \
    } while (0)
