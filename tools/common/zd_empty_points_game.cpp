#include "zd_empty_points_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_path.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

bool WriteEmptyPointsGame(const std::string& dir, int32_t points)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    int32_t guid = 0;
    for (ZD_MNG* m : project.Resources)
        if (auto* path = dynamic_cast<ZD_PATH*>(m); path && path->Title == "Swoop") {
            guid = path->Guid;
            path->Clear();
        }
    if (guid == 0) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    // The path's own record, found by its GUID, gets the points with the record tree's own keys.
    ZD_BIN* node = nullptr;
    const int32_t paths = root.GetInt("MNGNUM_14", 0);
    for (int32_t i = 0; i < paths && !node; i++) {
        ZD_BIN* n = root.GetChild(ZD_KEY("MNG_14_%04d", i));
        if (n->GetInt("GUID", 0) == guid) node = n;
    }
    if (!node) return false;
    node->WriteInt("POINTNUM", points);
    node->Children.Reserve(node->Children.Count + points);
    for (int32_t i = 0; i < points; i++) node->CreateChildAt("POINT", i);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
