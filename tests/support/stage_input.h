// The headless input that takes the sample game (and games built on it) into its first stage, and
// a run of the headless runner on it that the test watches while it plays.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// Button 0 through the title, the ship select and the opening, then nothing.
inline void WriteIntoFirstStageInput(const std::filesystem::path& file)
{
    std::ofstream out(file);
    auto hold = [&](const char* word, int frames) {
        for (int i = 0; i < frames; i++) out << word << "\n";
    };
    hold("0", 27), hold("1", 3), hold("0", 130), hold("1", 3), hold("0", 77), hold("1", 3), hold("0", 1);
}

// The runner on the game in dir for frames frames of dir/input.txt, without window or sound, its
// standard output and error in out and err; the child's pid (negative when it could not start).
inline pid_t StartHeadlessRun(const std::string& headless, const std::filesystem::path& dir, int frames,
                              const std::filesystem::path& out, const std::filesystem::path& err)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(headless.c_str(), headless.c_str(), ".", std::to_string(frames).c_str(), "--input", "input.txt", "--dir", ".",
          static_cast<char*>(nullptr));
    _exit(127);
}
