/*
 * Words the messages that tell a player why the game cannot start or what a run will lack.
 * ArchiveOpenFailure, DamagedProjectCause and OutOfMemoryCause give a clause that fits after the
 * colon of ArchiveFailureLine. NoDisplayLine, CutArchiveLine, CutArchiveNote and UnsavedFolderNote
 * return an empty string when there is nothing to tell, so callers must test for that. The
 * functions return their text, and only ReportCutArchive prints it.
 */
#include "zd_startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_music.h"
#include "zd_project.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_texture.h"

namespace {

// An archive starts with a 16-byte header whose third word counts the 64-byte entries after it.
constexpr int64_t HEADER_BYTES = 16;
constexpr int64_t ENTRY_BYTES = 64;

// What a player can do about a game.dat that is damaged: the file cannot be mended in place.
const std::string FRESH_COPY = "; get a fresh copy of the game (download or copy its game.dat again)";

// Ignores case for the letters A to Z only, whatever the locale; other bytes must match exactly.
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

// Tells whether driver is an entry of a comma-separated list, ignoring case and the spaces around
// each entry. A null list or driver matches nothing.
bool Names(const char* list, const char* driver)
{
    if (!list || !driver) return false;
    std::string all = list;
    size_t at = 0;
    // The last entry has no comma after it, so its end is set to the list's size and the next
    // start lies one past that, which ends the loop. In "x11, offscreen", 14 characters long, the
    // starts are 0 and 4, then 15 stops it.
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

// Expects an archive that has already failed to open, and looks for the reason from the outside
// in: the path, the kind of file, reading it, its size, then its table. Whatever passes all of
// these is still reported as damaged, so a sound file must not be asked about.
std::string ArchiveOpenFailure(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "there is no such file (the player plays the game.dat of the folder it is started in)";
        return std::string("it cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    // The path may have changed since stat: O_NONBLOCK keeps the open from hanging should it now
    // be a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("it cannot be read: ") + std::strerror(errno);
    uint8_t header[HEADER_BYTES] = {};
    ssize_t got = ::pread(fd, header, sizeof header, 0);
    // Kept at once, since close may overwrite errno.
    const int readError = errno;
    ::close(fd);
    const int64_t size = static_cast<int64_t>(st.st_size);
    if (got < 0) return std::string("it cannot be read: ") + std::strerror(readError);
    if (size == 0) return "it is empty, not an archive" + FRESH_COPY;
    // Must come before the count is put together: in a shorter file, some or all of the header
    // bytes would be the zeros the buffer began with.
    if (size < HEADER_BYTES)
        return "it is damaged (or no game): it holds " + std::to_string(size) + " bytes, fewer than an archive's " +
               std::to_string(HEADER_BYTES) + "-byte header" + FRESH_COPY;
    // Put together byte by byte, lowest first, so the host's byte order does not matter: 02 01 00
    // 00 gives 258.
    const uint32_t count = static_cast<uint32_t>(header[8]) | static_cast<uint32_t>(header[9]) << 8 |
                           static_cast<uint32_t>(header[10]) << 16 | static_cast<uint32_t>(header[11]) << 24;
    // Multiplied in 64 bits, as a damaged count can be as high as 4294967295. A file of 1040 bytes
    // has room for (1040 - 16) / 64 = 16 entries, so a count of 17 is reported here.
    if (static_cast<int64_t>(count) * ENTRY_BYTES > size - HEADER_BYTES)
        return "it is damaged: its table of members counts " + std::to_string(count) + " entries, which do not fit in its " +
               std::to_string(size) + " bytes" + FRESH_COPY;
    return "it is damaged: it cannot be read as an archive" + FRESH_COPY;
}

std::string DamagedProjectCause(const std::string& detail)
{
    return "it is damaged: " + detail + FRESH_COPY;
}

// The cause follows the colon as it is, so it should be a clause without a full stop, such as "it
// is a folder, not a file".
std::string ArchiveFailureLine(const std::string& name, const std::string& folder, const std::string& cause)
{
    return name + " in the folder " + folder + " could not be loaded: " + cause;
}

std::string OutOfMemoryCause(const std::string& where)
{
    return "memory ran out while " + where;
}

// A whole line by itself, unlike OutOfMemoryCause; both take where as words that follow "while".
std::string StartOutOfMemoryLine(const std::string& where)
{
    return "the game ran out of memory while " + where + ", so it cannot start";
}

std::string NoDisplayLine(const char* driver, const char* requested, const char* display, const char* wayland, const char* error)
{
    // A null driver, meaning SDL started none, counts as blind like the two drivers that show
    // nothing.
    const bool blind = !driver || SameName(driver, "offscreen") || SameName(driver, "dummy");
    // A blind driver that the request names was chosen on purpose and is no fault: "offscreen"
    // asked for and got gives an empty string.
    if (!blind || (driver && Names(requested, driver))) return "";
    // When a request was made and nothing started, the request is blamed before the display
    // variables are looked at.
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

// Sorts the cut members by what they are to the game: the project's resources give a table from
// name hash to kind, and each cut entry's hash is looked up in it. With a null project the table
// stays empty, and every entry but number 0 counts as a member no definition names.
std::string CutArchiveLine(const std::string& name, const std::string& folder, const ZD_FILEVOLM& volume,
                           const ZD_PROJECT* project)
{
    if (volume.CutEntries.empty()) return "";
    enum { PROJECT, IMAGE, SOUND, MUSIC, OTHER, KINDS };
    std::unordered_map<uint32_t, int> kinds;  // a member's name hash, as its entry holds it
    auto name_kind = [&](const std::string& file, int kind) {
        // emplace keeps the first kind given for a hash, so a file named by several resources
        // still has one kind.
        if (!file.empty()) kinds.emplace(HashName(file), kind);
    };
    if (project) {
        for (const ZD_MNG* m : project->Resources) {
            // The casts pick out the four resource types that name files; others, and null
            // entries, fall through without adding a name.
            if (const auto* sprite = dynamic_cast<const ZD_SPRITE*>(m)) {
                for (const ZD_TEXTURE* bank : sprite->BankList)
                    if (bank) name_kind(bank->ImageName, IMAGE);
            } else if (const auto* scroll = dynamic_cast<const ZD_SCROLL*>(m)) {
                for (const ZD_TEXTURE* bank : scroll->BankList)
                    if (bank) name_kind(bank->ImageName, IMAGE);
            } else if (const auto* sound = dynamic_cast<const ZD_SOUND*>(m)) {
                name_kind(sound->SoundName, SOUND);
            } else if (const auto* music = dynamic_cast<const ZD_MUSIC*>(m)) {
                name_kind(music->MusicName, MUSIC);
            }
        }
    }
    int32_t counts[KINDS] = {};
    for (int32_t index : volume.CutEntries) {
        // Entry 0 is taken to be the project itself and is counted without a lookup.
        if (index == 0) {
            counts[PROJECT]++;
            continue;
        }
        // Entries lie 64 bytes apart, so entry 3 begins 192 bytes into the table.
        const auto found = kinds.find(ZD_FILEENTRY::Hash(volume.pEntry + static_cast<size_t>(index) * ENTRY_BYTES));
        counts[found == kinds.end() ? OTHER : found->second]++;
    }
    static const char* const singular[KINDS] = {"the project", "image", "sound", "music file", "member no definition names"};
    static const char* const plural[KINDS] = {"the project", "images", "sounds", "music files", "members no definition names"};
    std::string kindsText;
    for (int k = 0; k < KINDS; k++) {
        if (!counts[k]) continue;
        if (!kindsText.empty()) kindsText += ", ";
        // The project is named without a number, as there is only one: a cut project, two images
        // and one sound read "the project, 2 images, 1 sound".
        kindsText += k == PROJECT ? singular[k] : std::to_string(counts[k]) + " " + (counts[k] == 1 ? singular[k] : plural[k]);
    }
    const size_t cut = volume.CutEntries.size();
    return name + " in the folder " + folder + " is cut short (a download or copy that stopped?): " + std::to_string(cut) + " of its " +
           std::to_string(volume.EntryCount) + " members lie" + (cut == 1 ? "s" : "") + " past its end (" + kindsText +
           "); the game plays on without what is missing";
}

std::string CutArchiveNote(const std::string& folder)
{
    // Only the first volume is examined, and it must exist before it is dereferenced below.
    if (FileSystem.Volumes.Count == 0) return "";
    return CutArchiveLine("game.dat", folder, *FileSystem.Volumes[0], pGameProject);
}

void ReportCutArchive(const std::string& folder)
{
    const std::string line = CutArchiveNote(folder);
    if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string UnsavedFolderNote()
{
    std::string why;
    // The reason that ProbeSaveFile gives goes on a second, indented line, so this note can span
    // two lines.
    if (ProbeSaveFile("score.bin", &why)) return "";
    return "score.bin cannot be written in the game's folder: the high scores and replays of this run will not be kept\n  " + why;
}
