/*
 * Gives every resource definition its shared record handling and do-nothing defaults for the later
 * stages, so a kind overrides just the stages it needs. Reading gathers the common keys in one
 * walk of the node, then converts the found entries by row; a kind with its own key set can append
 * these rows and share that walk. References stay bare numbers until resolved against a project.
 * Value ranges and limits on stored counts are handled here too.
 */
#include "zd_mng.h"

#include <cmath>

#include "zd_math.h"
#include "zd_project.h"

void ZD_GUID::Resolve(ZD_PROJECT* project)
{
    // Without a project the pointer is cleared, so no earlier result survives.
    pResource = project ? project->Find(Guid) : nullptr;
}

ZD_MNG::~ZD_MNG() = default;

namespace {

// ReadCommon addresses these by position, so a reordered or inserted key must change its row
// offsets too.
const char* const CommonKeys[] = {"MNGID", "TITLE", "GUID", "CATEGORY2", "DISPLAY", "ENABLED", "WINDOWX", "WINDOWY", "WINDOWW", "WINDOWH"};

}  // namespace

int32_t ZD_MNG::AddCommonKeys(ZD_KEYSET& keys)
{
    const int32_t first = keys.Rows();
    for (const char* key : CommonKeys) keys.Add(key);
    return first;
}

void ZD_MNG::ReadCommon(const ZD_ENTRIES& found, int32_t row)
{
    MngId = found.Int(row + 0, 0);
    Title = found.String(row + 1);
    Guid = found.Int(row + 2, 0);
    Category2 = found.Int(row + 3, 0);
    // A missing key reads as 0 as well, so both cases end up in category 1.
    if (Category2 == 0) Category2 = 1;
    Display = found.Bool(row + 4, false);
    Enabled = found.Bool(row + 5, false);
    WindowX = found.Int(row + 6, 0);
    WindowY = found.Int(row + 7, 0);
    WindowW = found.Int(row + 8, 0);
    WindowH = found.Int(row + 9, 0);
}

void ZD_MNG::Read(ZD_BIN* node)
{
    // Built on the first call and then shared by all later reads.
    static const ZD_KEYSET keys = [] {
        ZD_KEYSET k;
        AddCommonKeys(k);
        return k;
    }();
    ZD_ENTRIES found;
    node->FindEntries(keys, &found);
    ReadCommon(found, 0);
}

void ZD_MNG::Write(ZD_BIN* node)
{
    node->WriteInt("MNGID", MngId);
    node->WriteString("TITLE", Title);
    node->WriteInt("GUID", Guid);
    node->WriteInt("CATEGORY2", Category2);
    node->WriteInt("WINDOWX", WindowX);
    node->WriteInt("WINDOWY", WindowY);
    node->WriteInt("WINDOWW", WindowW);
    node->WriteInt("WINDOWH", WindowH);
    node->WriteBool("DISPLAY", Display);
    node->WriteBool("ENABLED", Enabled);
}

void ZD_MNG::Resolve() {}
void ZD_MNG::ListFiles(ZD_ALIST<std::string*>&) {}
void ZD_MNG::Load() {}
void ZD_MNG::Unload() {}
bool ZD_MNG::IsLoaded()
{
    return true;
}
void ZD_MNG::Build() {}

void ZD_RANGE::Read(ZD_BIN* node)
{
    Mode = node->GetInt("MODE", 0);
    Min = node->GetInt("MIN", 0);
    Max = node->GetInt("MAX", 0);
}

void ZD_RANGE::Write(ZD_BIN* node) const
{
    node->WriteInt("MODE", Mode);
    node->WriteInt("MIN", Min);
    node->WriteInt("MAX", Max);
}

float ZD_RANGE::Evaluate(ZD_RANDOM& random, float t) const
{
    switch (Mode) {
    case 0: return static_cast<float>(random.Range(Min, Max));
    // t is not clamped: Min 10, Max 20 gives 12.5 at t 0.25 and 30 at t 2.
    case 1: return (1.0f - t) * static_cast<float>(Min) + t * static_cast<float>(Max);
    case 2: {
        // Kept: the short constants 6.28318 and 3.14159, not full-precision pi; stored ranges were
        // tuned with them.
        int32_t span = WrapSub(Max, Min);
        // Starts midway, dips first: Min 10, Max 30 gives about 20, 10, 20, 30 at t 0, 0.25, 0.5,
        // 0.75.
        return (sinf(t * FULL_TURN - HALF_TURN) + 1.0f) * static_cast<float>(span) * 0.5f + static_cast<float>(Min);
    }
    default: return 0.0f;
    }
}

int64_t ImageLimit(const ZD_BIN* node)
{
    // Every stored record takes at least one 8-byte entry; the margin keeps small hand-made trees
    // yielding the default records their counts ask for.
    return static_cast<int64_t>(node->GetTotalSize() / 8) + 256;
}

int32_t BoundedCount(int32_t stored, int64_t limit)
{
    if (stored < 0) return 0;
    // The cast cannot overflow upward, since the limit is below an int32 here; with limit 356, a
    // stored 1000 becomes 356.
    return stored > limit ? static_cast<int32_t>(limit) : stored;
}
