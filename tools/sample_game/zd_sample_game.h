// The sample game: a small but complete shoot-'em-up made from code through the definitions'
// own fields and Write, packed into game.dat beside its loading picture GAME.BMP.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ZD_PROJECT;

struct SAMPLE_GAME_FILES {
    std::vector<uint8_t> ProjectImage;  // archive entry 0: the project's record-tree image
    // Every file the definitions name, by the name they store it under, in archive order.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Members;
    std::vector<uint8_t> LoadingPicture;  // GAME.BMP, 320 by 240, 24 bits
};

// Fills the project with the sample game's definitions and returns the files they name. The
// project should be freshly constructed; its GUID counter hands out the positive GUIDs.
bool BuildSampleProject(ZD_PROJECT& project, std::vector<std::pair<std::string, std::vector<uint8_t>>>& members);

// The whole game in memory: the project written to its image, the member files and GAME.BMP.
// The same bytes on every run.
bool MakeSampleGame(SAMPLE_GAME_FILES& files);

// Writes game.dat and GAME.BMP into the directory (which must exist); false on any failure.
bool BuildSampleGame(const std::string& directory);
