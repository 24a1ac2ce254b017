/*
 * Takes every main part out of the sample project's ranking layout and saves the game without an
 * input file.
 */
#include "zd_uncovered_ranking_game.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_layout.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

bool WriteUncoveredRankingGame(const std::string& dir)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_LAYOUT* ranking = FindTitled<ZD_LAYOUT>(project, "Ranking");
    if (!ranking) return false;
    // The play area stays the whole screen, as the main part made it: a layout without one has it.
    int32_t removed = 0;
    // Runs from the end, so that a removal shifts only entries already looked at; counting up
    // would skip the part after each removed one.
    for (int32_t i = ranking->Parts.Count - 1; i >= 0; i--) {
        ZD_LAYOUT_PARTS* part = ranking->Parts[i];
        if (!part || part->Index != ZD_LAYOUT_PARTS::MAIN) continue;
        ranking->Parts.Remove(part);
        delete part;
        removed++;
    }
    // With nothing removed the archive would be the plain sample under another purpose, so that
    // counts as failure.
    if (removed == 0) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
