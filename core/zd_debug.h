// Diagnostic output and the assertion line. Text goes to a replaceable sink (stderr by default).
#pragma once
#include <cstdarg>
#include <cstddef>

#include "zd_ceilings.h"

#if defined(__GNUC__)
#define ZD_PRINTF_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define ZD_PRINTF_FORMAT(a, b)
#endif

// Each text reaches the sink at most this often; further copies are counted.
constexpr int DEBUG_REPEATS_SHOWN = ZD_CEILING::DEBUG_REPEATS_SHOWN_MAX;
// Distinct texts counted by name, each with its own line in the report.
constexpr size_t DEBUG_TEXTS_COUNTED = ZD_CEILING::DEBUG_TEXTS_COUNTED_MAX;
// Past them, a new text is still shown its first times, and remembered by a 64-bit fingerprint
// alone: its later copies are counted with the other texts'. The fingerprints are kept in two
// generations of this many: when the newer is full, the older is forgotten, so a text that has not
// come back while this many others came is shown again as new.
constexpr size_t DEBUG_TEXTS_REMEMBERED = ZD_CEILING::DEBUG_TEXTS_REMEMBERED_MAX;

// Formats as printf does (at most 1023 characters) and hands the text to the sink, unless the same
// text has already come DEBUG_REPEATS_SHOWN times since the sink was set.
void DebugPrint(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
// One line for each text that was left out, "left out N more of: TEXT" (TEXT without its leading
// and trailing newlines), in the order the texts first came, then "left out N more lines of other
// texts" when there were such; then every count starts again. The program calls it as it ends.
void ReportLeftOutLines();

typedef void (*ZD_DEBUG_SINK)(const char* text, void* user);
// Replaces the sink; null restores stderr. The old sink first gets the lines ReportLeftOutLines
// gives. Returns the previous sink through the out arguments.
void SetDebugSink(ZD_DEBUG_SINK sink, void* user, ZD_DEBUG_SINK* previous = nullptr, void** previousUser = nullptr);

// The program's fixed checks. Each prints the source file, line and condition it has always
// reported, whatever file and line of ours holds the check.
enum ZD_CHECK {
    CHECK_SCRIPT_CELL,     // a thread stands where its sheet has no cell
    CHECK_MUSIC_HANDLE,    // a music destroyed with its stream still open
    CHECK_SOUND_HANDLE,    // a sound destroyed with its buffer still made
    CHECK_SCROLL_TIPDATA,  // a tile map whose stored tile words do not fill its grid
    CHECK_COUNT
};
struct ZD_CHECK_ROW {
    const char* File;
    int Line;
    const char* Condition;
};
const ZD_CHECK_ROW& CheckRow(ZD_CHECK check);

// Prints "\n<file>(<line>): ASSERT( <condition> )\n" for the check; the caller goes on.
void AssertFailed(ZD_CHECK check);

// The checked build (ZD_DEBUG, the sanitized one) compares each cache with its plain form as the
// game runs and stops at the first that differs.
#ifdef ZD_DEBUG
inline constexpr bool CHECKED_BUILD = true;
#else
inline constexpr bool CHECKED_BUILD = false;
#endif
// Prints "cache drift after <when>: <what>" and stops the program.
[[noreturn]] void CacheDrifted(const char* when, const char* what);
