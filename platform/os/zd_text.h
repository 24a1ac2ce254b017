// The project's and the program's texts are CP932 bytes; SDL and the terminal take UTF-8.
#pragma once
#include <string>
#include <string_view>

// Bytes that do not convert become '?'; ASCII passes through unchanged.
std::string Cp932ToUtf8(std::string_view text);
