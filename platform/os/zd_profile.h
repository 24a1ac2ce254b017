// Settings files with private-profile semantics: case-insensitive section and key names, the
// value's leading integer, a missing file, section or key giving the default.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "zd_ceilings.h"

// Largest settings file read: a real one takes a few hundred bytes. A larger file counts as
// missing, so nothing is allocated for it and no part of it is taken for the whole.
constexpr int32_t PROFILE_MAX_BYTES = ZD_CEILING::PROFILE_BYTES_MAX;

int32_t GetProfileInt(std::string_view path, std::string_view section, std::string_view key, int32_t def);
// The whole text of a settings file; empty when there is no such file. False, with the reason in
// why, for a file that is there but is not read (past the bound, or unreadable): its text is empty
// too, so every key takes its default.
bool ReadProfileText(std::string_view path, std::string& text, std::string* why = nullptr);
// The same over the text of a settings file already in memory.
int32_t ParseProfileInt(std::string_view text, std::string_view section, std::string_view key, int32_t def);
// The value's text as the file writes it after the '=', of the key that ParseProfileInt reads;
// false when the file has no such key.
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string_view* raw);
// True when the value is all one 32-bit whole number, as ParseProfileInt reads it: "9O", "" or
// "99999999999" are not (they are read as 9, 0 and a number cut to 32 bits).
bool IsWholeProfileNumber(std::string_view raw);
