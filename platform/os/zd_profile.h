// Settings files with private-profile semantics: case-insensitive section and key names, the
// value's leading integer, a missing file, section or key giving the default.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

int32_t GetProfileInt(std::string_view path, std::string_view section, std::string_view key, int32_t def);
// The same over the text of a settings file already in memory.
int32_t ParseProfileInt(std::string_view text, std::string_view section, std::string_view key, int32_t def);
