/*
 * Looks up integer settings in INI-style text and loads that text from disk. A lookup walks the
 * text line by line on string views without copying, finds the raw text after the equals sign, and
 * only then turns it into a number. Loading is separate from parsing, so the same lookup works on
 * text from any source. No state is kept between calls, and each GetProfileInt call reads the file
 * again.
 */
#include "zd_profile.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "zd_filesys.h"

namespace {

// Newline is not in the set because lines are already split on it; '\r' is, so CRLF text parses
// like LF text.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Views carry no terminator, so the length bounds the comparison; the size test also stops
    // "Vol" from matching "Volume".
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A value without its quotes, blanks and sign; *negative says whether the sign was a minus.
std::string_view Unsigned(std::string_view v, bool* negative)
{
    // The size test keeps a lone quote character from counting as its own closing partner.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    v = Trim(v);
    *negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        *negative = v.front() == '-';
        v.remove_prefix(1);
    }
    return v;
}

// The leading integer of a value, as the profile reader takes it: optional sign, decimal or 0x hex;
// no digits give 0. Out-of-range values wrap to 32 bits.
int32_t LeadingInt(std::string_view v)
{
    bool negative = false;
    v = Unsigned(v, &negative);
    // Accumulated unsigned so that overflow wraps instead of being undefined: "4294967295" comes
    // out as -1, and "12abc" stops at the letter and gives 12.
    uint32_t value = 0;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        for (char c : v.substr(2)) {
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) break;
            value = value * 16 + static_cast<uint32_t>(d);
        }
    } else {
        for (char c : v) {
            if (c < '0' || c > '9') break;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

// Stricter than LeadingInt: trailing characters, an empty value or a number outside int32_t make
// it false, where LeadingInt would still return something.
bool IsWholeProfileNumber(std::string_view raw)
{
    bool negative = false;
    std::string_view v = Unsigned(raw, &negative);
    const bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    if (hex) v.remove_prefix(2);
    if (v.empty()) return false;
    uint64_t value = 0;
    for (char c : v) {
        int d = (c >= '0' && c <= '9') ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Checked after every digit, so the 64-bit value cannot overflow however long the input
        // is.
        if (value > (1ull << 32)) return false;
    }
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    return value <= (negative ? 1ull << 31 : (1ull << 31) - 1);
}

int32_t ParseProfileInt(std::string_view text, std::string_view section, std::string_view key, int32_t def)
{
    std::string_view raw;
    return FindProfileValue(text, section, key, &raw) ? LeadingInt(raw) : def;
}

// The first match wins, and a section that appears twice is searched in both places. *raw points
// into text, so it is valid only as long as that buffer, and it is left untouched when nothing
// matches.
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string_view* raw)
{
    bool inSection = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A header with no closing bracket ends the current section and matches none.
            inSection = close != std::string_view::npos && SameName(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (SameName(Trim(line.substr(0, eq)), key)) {
            *raw = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

bool ReadProfileText(std::string_view path, std::string& text, std::string* why)
{
    text.clear();
    auto refused = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    struct stat st;
    const std::string name = PlainFileName(path);
    // A missing, non-regular or empty file counts as success with empty text, so callers fall back
    // to their defaults.
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
    if (st.st_size > PROFILE_MAX_BYTES)
        return refused("it holds " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than the " +
                       std::to_string(PROFILE_MAX_BYTES) + " a settings file may take");
    const int32_t size = static_cast<int32_t>(st.st_size);
    text.assign(static_cast<size_t>(size), '\0');
    int32_t got = ReadFileAt(path, text.data(), size, 0);
    if (got <= 0) {
        text.clear();
        return refused(got < 0 ? std::string(std::strerror(errno)) : "it could not be read");
    }
    // A short read is cut to the bytes received, so the zero fill never reaches the parser.
    text.resize(static_cast<size_t>(got));
    return true;
}

int32_t GetProfileInt(std::string_view path, std::string_view section, std::string_view key, int32_t def)
{
    std::string text;
    // The result can be ignored because every refusal leaves text empty, which makes the lookup
    // return def.
    ReadProfileText(path, text);
    return ParseProfileInt(text, section, key, def);
}
