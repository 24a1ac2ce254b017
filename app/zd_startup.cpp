#include "zd_startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// An archive starts with a 16-byte header whose third word counts the 64-byte entries after it.
constexpr int64_t HEADER_BYTES = 16;
constexpr int64_t ENTRY_BYTES = 64;

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool Names(const char* list, const char* driver)
{
    if (!list || !driver) return false;
    std::string all = list;
    size_t at = 0;
    while (at <= all.size()) {
        size_t comma = all.find(',', at);
        if (comma == std::string::npos) comma = all.size();
        std::string one = all.substr(at, comma - at);
        while (!one.empty() && one.front() == ' ') one.erase(0, 1);
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (SameName(one, driver)) return true;
        at = comma + 1;
    }
    return false;
}

}  // namespace

std::string ArchiveOpenFailure(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "there is no such file (the player plays the game.dat of the folder it is started in)";
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("it cannot be read: ") + std::strerror(errno);
    uint8_t header[HEADER_BYTES] = {};
    ssize_t got = ::pread(fd, header, sizeof header, 0);
    const int readError = errno;
    ::close(fd);
    const int64_t size = static_cast<int64_t>(st.st_size);
    if (got < 0) return std::string("it cannot be read: ") + std::strerror(readError);
    if (size == 0) return "it is empty, not an archive";
    if (size < HEADER_BYTES)
        return "it is not an archive: it holds " + std::to_string(size) + " bytes, fewer than an archive's " +
               std::to_string(HEADER_BYTES) + "-byte header";
    const uint32_t count = static_cast<uint32_t>(header[8]) | static_cast<uint32_t>(header[9]) << 8 |
                           static_cast<uint32_t>(header[10]) << 16 | static_cast<uint32_t>(header[11]) << 24;
    if (static_cast<int64_t>(count) * ENTRY_BYTES > size - HEADER_BYTES)
        return "it is not an archive: its header counts " + std::to_string(count) + " entries, which do not fit in its " +
               std::to_string(size) + " bytes";
    return "it cannot be read as an archive";
}

std::string ArchiveFailureLine(const std::string& name, const std::string& folder, const std::string& cause)
{
    return name + " in the folder " + folder + " could not be loaded: " + cause;
}

std::string NoDisplayLine(const char* driver, const char* requested, const char* display, const char* wayland, const char* error)
{
    const bool blind = !driver || SameName(driver, "offscreen") || SameName(driver, "dummy");
    if (!blind || (driver && Names(requested, driver))) return "";
    if (!driver && requested && *requested)
        return "no display: SDL could start none of the video drivers SDL_VIDEODRIVER=" + std::string(requested) + " asks for" +
               (error && *error ? " (" + std::string(error) + ")" : std::string()) +
               "; unset it to use the display that DISPLAY names";
    std::string why;
    if (display && *display)
        why = "the display DISPLAY=" + std::string(display) + " could not be opened";
    else
        why = "DISPLAY is not set";
    if (wayland && *wayland) why += ", nor could WAYLAND_DISPLAY=" + std::string(wayland);
    else if (!(display && *display)) why += " (nor WAYLAND_DISPLAY)";
    std::string line = "no display: " + why;
    if (driver)
        line += ", so SDL fell back to its " + std::string(driver) + " video driver, which shows nothing";
    else
        line += ", and SDL could start no video driver" + (error && *error ? " (" + std::string(error) + ")" : std::string());
    return line + "; set DISPLAY to the display to play on (SDL_VIDEODRIVER=offscreen runs the game unseen on purpose)";
}
