/*
 * Writes the sample project's record tree as it stands, then adds the padding and sets definition
 * counts again on the root, so that they no longer agree with the records WriteProject stored.
 */
#include "zd_huge_counts_game.h"

#include <utility>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"

bool WriteHugeCountsGame(const std::string& dir, int32_t kind)
{
    if (kind < 0 || kind > 14) return false;
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    const std::vector<uint8_t> padding(HUGE_COUNTS_PADDING, 0);
    root.WriteArray("PADDING", padding.data(), HUGE_COUNTS_PADDING);
    // An eighth of the padding's bytes is what the counts may ask for beyond the stored records.
    const int32_t share = HUGE_COUNTS_PADDING / 8 / 14;
    // Kind 0 adds 1048576 / 8 / 14 = 9362 to each count, 131068 in all; any other kind changes its
    // own count and leaves the other thirteen.
    for (int32_t k = 1; k <= 14; k++) {
        const ZD_KEY key("MNGNUM_%02d", k);
        if (kind == k)
            root.WriteInt(key, INT32_MAX);
        else if (kind == 0)
            root.WriteInt(key, root.GetInt(key, 0) + share);
    }
    return SaveGameArchive(root, members, dir + "/game.dat");
}
