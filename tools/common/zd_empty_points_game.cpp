/*
 * Builds the sample game, empties one path in it, writes the project to a record tree and then
 * adds bare point records to that path's node before saving.
 */
#include "zd_empty_points_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_path.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

bool WriteEmptyPointsGame(const std::string& dir, int32_t points)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_PATH* swoop = FindTitled<ZD_PATH>(project, "Swoop");
    // A GUID of 0 is refused because the lookup below reads a missing GUID as 0 and could match
    // the wrong record.
    if (!swoop || swoop->Guid == 0) return false;
    const int32_t guid = swoop->Guid;
    swoop->Clear();
    ZD_BIN root;
    WriteProject(project, &root);
    // The path's own record, found by its GUID, gets the points with the record tree's own keys.
    constexpr int PATHS = 14;
    ZD_BIN* node = FindRecordByGuid(root, PATHS, guid);
    if (!node) return false;
    node->WriteInt("POINTNUM", points);
    // Makes room once for all the new children, on top of those already there.
    node->Children.Reserve(node->Children.Count + points);
    for (int32_t i = 0; i < points; i++) node->CreateChildAt("POINT", i);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
