/*
 * Converts CP932 to UTF-8 through one iconv descriptor, opened on first use and shared under a
 * lock.
 */
#include "zd_text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

std::string Cp932ToUtf8(std::string_view text)
{
    static std::mutex lock;
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter a two-byte character becomes two '?'.
        for (char c : text) out += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
        return out;
    }
    std::lock_guard<std::mutex> hold(lock);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    char* src = in.data();
    size_t left = in.size();
    char buffer[256];
    while (left) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        // E2BIG only means the buffer is full: the next round goes on from src.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += '?';  // an unconvertible or cut-off byte
            src++;
            left--;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}
