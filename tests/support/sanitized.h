// Whether the program is built with AddressSanitizer (gcc says it with __SANITIZE_ADDRESS__,
// clang with __has_feature): its shadow memory and allocator change what memory bounds can hold.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif
