// The headless input that takes the sample game (and games built on it) into its first stage.
#pragma once
#include <filesystem>
#include <fstream>

// Button 0 through the title, the ship select and the opening, then nothing.
inline void WriteIntoFirstStageInput(const std::filesystem::path& file)
{
    std::ofstream out(file);
    auto hold = [&](const char* word, int frames) {
        for (int i = 0; i < frames; i++) out << word << "\n";
    };
    hold("0", 27), hold("1", 3), hold("0", 130), hold("1", 3), hold("0", 77), hold("1", 3), hold("0", 1);
}
