#include "zd_debug.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

// How often each text has come since the sink was set, in the order the texts first came. A damaged
// game can make one line every frame for every object; the texts themselves are the program's
// own, so few are told apart, and past that room a text is known by its fingerprint only.
struct SEEN {
    uint64_t Order;
    uint64_t Count;
};
// Never destroyed: a destructor that runs as the program ends may still print.
std::unordered_map<std::string, SEEN>& Seen = *new std::unordered_map<std::string, SEEN>;
// Copies of the fingerprinted texts left out.
uint64_t Uncounted = 0;
// How often each fingerprinted text has come, newer generation first. Two texts of the same
// fingerprint would share a count: with 64 bits and at most twice DEBUG_TEXTS_REMEMBERED of them,
// one chance in some ten billion that a new text's first copy is taken for another's.
std::unordered_map<uint64_t, uint64_t>* Remembered = new std::unordered_map<uint64_t, uint64_t>;
std::unordered_map<uint64_t, uint64_t>* Forgetting = new std::unordered_map<uint64_t, uint64_t>;

uint64_t Fingerprint(const char* text)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) h = (h ^ *c) * 1099511628211ull;
    return h;
}

// True when this copy of a text past the named room is to be shown.
bool ShowRemembered(const char* text)
{
    const uint64_t print = Fingerprint(text);
    auto at = Remembered->find(print);
    if (at == Remembered->end()) {
        uint64_t count = 0;
        if (auto old = Forgetting->find(print); old != Forgetting->end()) {
            count = old->second;
            Forgetting->erase(old);
        }
        if (Remembered->size() >= DEBUG_TEXTS_REMEMBERED) {
            std::swap(Remembered, Forgetting);
            Remembered->clear();
        }
        at = Remembered->emplace(print, count).first;
    }
    if (++at->second <= DEBUG_REPEATS_SHOWN) return true;
    Uncounted++;
    return false;
}

void ReportLeftOutLocked()
{
    struct REPEATED {
        uint64_t Order;
        uint64_t Left;
        const std::string* pText;
    };
    std::vector<REPEATED> repeated;
    for (const auto& [text, seen] : Seen)
        if (seen.Count > DEBUG_REPEATS_SHOWN) repeated.push_back({seen.Order, seen.Count - DEBUG_REPEATS_SHOWN, &text});
    std::sort(repeated.begin(), repeated.end(), [](const REPEATED& a, const REPEATED& b) { return a.Order < b.Order; });
    char line[1024 + 64];
    for (const REPEATED& r : repeated) {
        size_t from = r.pText->find_first_not_of('\n'), to = r.pText->find_last_not_of('\n');
        std::string shown = from == std::string::npos ? std::string() : r.pText->substr(from, to + 1 - from);
        std::snprintf(line, sizeof line, "left out %llu more of: %s\n", static_cast<unsigned long long>(r.Left), shown.c_str());
        Sink(line, SinkUser);
    }
    if (Uncounted) {
        std::snprintf(line, sizeof line, "left out %llu more lines of other texts\n", static_cast<unsigned long long>(Uncounted));
        Sink(line, SinkUser);
    }
    Seen.clear();
    Remembered->clear();
    Forgetting->clear();
    Uncounted = 0;
}

}  // namespace

void DebugPrint(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(SinkLock());
    auto at = Seen.find(text);
    if (at == Seen.end()) {
        if (Seen.size() >= DEBUG_TEXTS_COUNTED) {
            if (ShowRemembered(text)) Sink(text, SinkUser);
            return;
        }
        at = Seen.emplace(text, SEEN{Seen.size(), 0}).first;
    }
    if (++at->second.Count <= DEBUG_REPEATS_SHOWN) Sink(text, SinkUser);
}

void ReportLeftOutLines()
{
    std::lock_guard<std::mutex> hold(SinkLock());
    ReportLeftOutLocked();
}

void SetDebugSink(ZD_DEBUG_SINK sink, void* user, ZD_DEBUG_SINK* previous, void** previousUser)
{
    std::lock_guard<std::mutex> hold(SinkLock());
    // What the old sink was spared it is told of; the new one starts counting afresh.
    ReportLeftOutLocked();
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
