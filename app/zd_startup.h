// Plain lines for a start-up that fails. The system's own message box keeps its text; where a
// user could not act on it (or read it, without a Japanese font), one of these lines beside it on
// stderr names the file, the folder and the cause.
#pragma once
#include <string>

// Why game.dat (or the archive at `path`) could not be opened as an archive, from what the file
// system says of it: missing, a folder, not a regular file, unreadable with the system's reason,
// empty, or not an archive.
std::string ArchiveOpenFailure(const std::string& path);

// The cause for an archive that opened but whose project is damaged: the detail, and what to do.
std::string DamagedProjectCause(const std::string& detail);

// The whole line for an archive that did not load: its name, its folder and the cause.
std::string ArchiveFailureLine(const std::string& name, const std::string& folder, const std::string& cause);

// The cause of a load that an allocation ended, said of the archive: "memory ran out while <where>".
std::string OutOfMemoryCause(const std::string& where);
// The whole line for a start-up that an allocation ended once the project was loaded, or that
// could not start a thread for want of memory: where it was.
std::string StartOutOfMemoryLine(const std::string& where);

// The line that stops a start-up where SDL's video driver shows nothing (offscreen, dummy) and
// SDL_VIDEODRIVER did not ask for it; empty when the driver can show the game. A null driver means
// that no video driver started at all; `error` is then SDL's reason.
std::string NoDisplayLine(const char* driver, const char* requested, const char* display, const char* wayland,
                          const char* error = nullptr);

struct ZD_FILEVOLM;
class ZD_PROJECT;

// The line that says, once at load, that an archive was cut short (a download that stopped): how
// many of its members lie past the end of the file, and of which kinds, by the files the project
// names. Empty when none does. The game plays on with what is there.
std::string CutArchiveLine(const std::string& name, const std::string& folder, const ZD_FILEVOLM& volume,
                           const ZD_PROJECT* project);

// CutArchiveLine of the open game.dat and the loaded project ("" when it is whole).
std::string CutArchiveNote(const std::string& folder);
// Writes CutArchiveNote to stderr, if there is one.
void ReportCutArchive(const std::string& folder);

// The lines that say, at start-up, that score.bin cannot be saved in the current folder (made and
// removed as a save makes its temporary), with the folder and the system's reason; "" when it can.
std::string UnsavedFolderNote();
