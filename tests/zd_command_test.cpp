// The command catalogue: where each command sits, what a fresh one holds, which parameters name
// resources, what a stage preloads, the lookups and the checks that guard the table.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zd_command.h"
#include "zd_command_catalogue.h"
#include "zd_script.h"

namespace {

// Labels a failure with the row's name and place, such as "goto (2,0)". Name must not be null,
// because a std::string is built from it, so the unnamed row further down is not passed here.
std::string Where(const ZD_COMMAND_INFO& row)
{
    return std::string(row.Name) + " (" + std::to_string(row.Group) + "," + std::to_string(row.Slot) + ")";
}

}  // namespace

// Pins the table in both directions: every listed command must be found at its slot, and every
// slot not listed must find nothing. Giving a command a new place therefore fails here even if the
// catalogue still agrees with itself.
TEST(CommandCatalogue, EveryCommandSitsInItsSlotOfTheTable)
{
    struct SLOT {
        int32_t group, slot;
        ZD_COMMAND id;
    };
    // The dispatch table of the interpreter, slot by slot.
    const SLOT slots[] = {
        {0, 0, CMD_EMPTY},          {1, 0, CMD_ENTRY},          {2, 0, CMD_GOTO},
        {2, 1, CMD_JUMP_LABEL},     {3, 0, CMD_WAIT},           {3, 1, CMD_ERASE},
        {3, 2, CMD_LOOP},           {3, 3, CMD_LOOP_END},       {3, 4, CMD_IF_PLACE_PARAM},
        {3, 5, CMD_SET_ATTRIB},     {3, 6, CMD_START_THREAD},   {3, 7, CMD_STOP_THREAD},
        {3, 8, CMD_WORK},           {3, 9, CMD_IF_WORK},        {3, 10, CMD_STOP_WORK},
        {3, 11, CMD_MENU},          {3, 12, CMD_SET_LAYER},     {3, 13, CMD_IF_RANDOM},
        {3, 14, CMD_IF_LIFE},       {3, 15, CMD_SET_ITEM},      {3, 16, CMD_IF_BUTTON},
        {3, 17, CMD_NEXT_STAGE},    {3, 18, CMD_DESTROY},       {4, 0, CMD_MOVE},
        {4, 1, CMD_DIRECTION},      {4, 2, CMD_HOMING},         {4, 3, CMD_SCALE},
        {4, 4, CMD_ROTATE},         {4, 5, CMD_SPEED},          {4, 6, CMD_PATH},
        {4, 7, CMD_STOP_MOTION},    {4, 8, CMD_IF_POSITION},    {4, 9, CMD_ORBIT},
        {5, 0, CMD_SHOOT},          {5, 1, CMD_DANMAKU},        {5, 2, CMD_STOP_SHOOT},
        {5, 3, CMD_CHILD},          {5, 4, CMD_CONVERT},        {6, 0, CMD_PATTERN},
        {6, 1, CMD_ANIME},          {6, 2, CMD_COLOR},          {6, 3, CMD_DRAW_MODE},
        {6, 4, CMD_EFFECT},         {7, 0, CMD_SOUND},          {7, 1, CMD_MUSIC},
        {8, 0, CMD_SCROLL_SPEED},   {8, 1, CMD_SCROLL_COLOR},   {9, 0, CMD_SET_SCORE},
        {9, 1, CMD_ADD_SCORE},      {9, 2, CMD_WAIT_CHILDREN},  {10, 0, CMD_GLOBAL},
        {10, 1, CMD_GET_SET},       {10, 2, CMD_CALC},          {10, 3, CMD_IF_VAR},
        {10, 4, CMD_CLAMP},
    };
    // The literal pins this list and CMD_COUNT is then held to the list, so a command that raises
    // CMD_COUNT needs a row above, a new total here and a new count in perGroup. Both are ASSERTs
    // because the loops below mean little over an incomplete list.
    ASSERT_EQ(std::size(slots), 55u);
    ASSERT_EQ(static_cast<size_t>(CMD_COUNT), std::size(slots));
    std::set<std::pair<int32_t, int32_t>> listed;
    for (const SLOT& s : slots) {
        listed.insert({s.group, s.slot});
        const ZD_COMMAND_INFO& row = CommandInfo(s.id);
        EXPECT_EQ(row.Id, s.id);
        EXPECT_EQ(row.Group, s.group) << Where(row);
        EXPECT_EQ(row.Slot, s.slot) << Where(row);
        // Compares addresses, so both lookups must give the same catalogue row and not an equal
        // copy.
        EXPECT_EQ(FindCommand(s.group, s.slot), &row) << Where(row);
        // The flat slot number counts 20 slots to a group: CMD_SET_ATTRIB at (3,5) gives 3 * 20 +
        // 5 = 65.
        EXPECT_EQ(CommandSlotOf(s.id), s.group * 20 + s.slot) << Where(row);
    }
    // Used slots per group, and nothing in any other slot.
    const int32_t perGroup[11] = {1, 1, 2, 19, 10, 5, 5, 2, 2, 3, 5};
    for (int32_t g = 0; g < 11; g++) {
        int32_t used = 0;
        for (int32_t i = 0; i < 20; i++) {
            bool expected = listed.count({g, i}) > 0;
            used += FindCommand(g, i) != nullptr;
            EXPECT_EQ(FindCommand(g, i) != nullptr, expected) << g << "," << i;
        }
        EXPECT_EQ(used, perGroup[g]) << "group " << g;
    }
    // Group and slot each need their own bounds, since a flat number alone would let some of these
    // through: (0,20) gives 20, the number of (1,0), and (3,20) gives 80, the number of (4,0).
    // INT_MAX * 20 overflows an int32_t, so such a group must be refused before it is multiplied.
    // (10,19) is inside the table, its last slot, but holds no command.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 0}, {0, -1}, {11, 0}, {0, 20}, {3, 20},
                                                   {INT_MIN, 0}, {INT_MAX, INT_MAX}, {10, 19}};
    for (auto [g, i] : outside) EXPECT_EQ(FindCommand(g, i), nullptr) << g << "," << i;
}

TEST(CommandCatalogue, ResourceParametersNameTheirKinds)
{
    // GUID parameter -> kind; each resolves into the parameter after it.
    const std::map<ZD_COMMAND, std::vector<std::pair<int32_t, int32_t>>> expected = {
        {CMD_MENU, {{2, MNG_SOUND}, {4, MNG_SOUND}, {6, MNG_SOUND}}},
        {CMD_SET_ITEM, {{0, MNG_OBJECT}}},
        {CMD_NEXT_STAGE, {{0, MNG_STAGE}}},
        {CMD_PATH, {{0, MNG_PATH}}},
        {CMD_SHOOT, {{8, MNG_OBJECT}, {10, MNG_SOUND}}},
        {CMD_DANMAKU, {{0, MNG_DANMAK}, {2, MNG_OBJECT}, {4, MNG_SOUND}}},
        {CMD_CHILD, {{1, MNG_OBJECT}}},
        {CMD_CONVERT, {{0, MNG_OBJECT}}},
        {CMD_SOUND, {{0, MNG_SOUND}}},
        {CMD_MUSIC, {{0, MNG_MUSIC}}},
    };
    // A stage loads the objects that these parameters name, with the object running the script.
    const std::map<ZD_COMMAND, int32_t> preload = {
        {CMD_SHOOT, 8}, {CMD_DANMAKU, 2}, {CMD_CHILD, 1}, {CMD_CONVERT, 0}};
    // Walks the whole catalogue rather than the two maps, so a command absent from them must have
    // no GUID parameters and a PreloadParam of -1.
    for (const ZD_COMMAND_INFO& row : CommandCatalogue) {
        std::vector<std::pair<int32_t, int32_t>> guids;
        for (const ZD_COMMAND_GUID& g : row.Guids) guids.push_back({g.Param, g.Kind});
        auto it = expected.find(row.Id);
        EXPECT_EQ(guids, it == expected.end() ? decltype(guids){} : it->second) << Where(row);
        auto p = preload.find(row.Id);
        // Naming an object is not enough to be preloaded: CMD_SET_ITEM has an object GUID in P0
        // and still expects -1.
        EXPECT_EQ(row.PreloadParam, p == preload.end() ? -1 : p->second) << Where(row);
    }
}

TEST(CommandCatalogue, AFreshCommandByIdTakesItsDefaults)
{
    // params holds only the defaults that are not zero; the loop below expects 0 in every
    // parameter left out.
    struct CASE {
        ZD_COMMAND id;
        int32_t outDir, wait;
        std::map<int, int32_t> params;
    };
    const CASE cases[] = {
        {CMD_ENTRY, 0, 0, {{1, 1}, {2, 1}}},
        {CMD_GOTO, -1, 0, {}},
        {CMD_ERASE, -1, 0, {}},
        {CMD_STOP_THREAD, 0, 0, {{1, 1}}},
        {CMD_IF_LIFE, 0, 0, {{0, 50}}},
        {CMD_SCALE, 0, 1, {{1, 100}}},
        {CMD_IF_POSITION, 0, 0, {}},
        {CMD_ORBIT, 0, 1, {}},
        {CMD_SHOOT, 0, 1, {{1, 1}, {2, 30}, {3, 10}, {4, 3}, {7, 100}, {14, 1}}},
        {CMD_DANMAKU, 0, 1, {{8, 1}}},
        {CMD_CONVERT, 0, 1, {}},
        {CMD_COLOR, 0, 0, {{0, 1}, {1, 1}, {2, -1}, {4, 1}}},
        {CMD_EFFECT, 0, 0, {{2, 1}}},
        {CMD_MUSIC, 0, 0, {}},
        {CMD_SCROLL_SPEED, 0, 0, {{4, 1}}},
        {CMD_SCROLL_COLOR, 0, 0, {{1, -1}, {2, 1}}},
        {CMD_WAIT_CHILDREN, 0, 0, {}},
        {CMD_CLAMP, 0, 0, {}},
    };
    for (const CASE& c : cases) {
        // The cell starts with values that no case expects, so a field that SetCommand leaves
        // alone shows up. For CMD_SHOOT, P5 must go from 123 to 0 and P2 from 123 to 30.
        ZD_SCRIPT_LOGIC cell;
        cell.OutDir = 5;
        cell.Wait = 7;
        cell.Frame = 9;
        for (int32_t& p : cell.Param) p = 123;
        cell.SetCommand(c.id);
        std::string where = CommandInfo(c.id).Name;
        // The slot is the catalogue's, which EveryCommandSitsInItsSlotOfTheTable pins.
        EXPECT_EQ(cell.Group, CommandInfo(c.id).Group) << where;
        EXPECT_EQ(cell.Index, CommandInfo(c.id).Slot) << where;
        EXPECT_EQ(cell.OutDir, c.outDir) << where;
        EXPECT_EQ(cell.Wait, c.wait) << where;
        EXPECT_EQ(cell.Frame, 0) << where;
        for (int i = 0; i < 16; i++) {
            auto it = c.params.find(i);
            EXPECT_EQ(cell.Param[i], it == c.params.end() ? 0 : it->second) << where << " P" << i;
        }
    }
    // An id outside the catalogue makes an empty cell.
    // A free slot of the table is no more a command than an id outside it.
    for (ZD_COMMAND bad : {static_cast<ZD_COMMAND>(-1), CommandId(10, 19), CommandId(2, 2), static_cast<ZD_COMMAND>(1000)}) {
        ZD_SCRIPT_LOGIC cell;
        cell.Param[3] = 4;
        cell.SetCommand(bad);
        EXPECT_TRUE(cell.IsEmpty()) << bad;
        EXPECT_EQ(cell.Param[3], 0) << bad;
        // CommandInfo falls back to the row of CMD_EMPTY, so its result cannot tell a bad id from
        // the empty command. CommandSlotOf can, giving -1 for the one and 0 for the other.
        EXPECT_EQ(&CommandInfo(bad), &CommandInfo(CMD_EMPTY)) << bad;
        EXPECT_EQ(CommandSlotOf(bad), -1) << bad;
    }
}

TEST(CommandCatalogue, NamesFindTheirCommands)
{
    const std::pair<const char*, ZD_COMMAND> named[] = {
        {"goto", CMD_GOTO},         {"jump label", CMD_JUMP_LABEL},         {"bullet pattern", CMD_DANMAKU},
        {"animation", CMD_ANIME},   {"wait for children", CMD_WAIT_CHILDREN}, {"if placement parameter", CMD_IF_PLACE_PARAM},
        {"clamp", CMD_CLAMP},
    };
    for (auto [name, id] : named) {
        const ZD_COMMAND_INFO* row = FindCommandByName(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->Id, id) << name;
    }
    // The match is on the whole name and exact to the letter: another case, a trailing space, a
    // mere prefix of "bullet pattern" and the word from the enum name CMD_DANMAKU all find
    // nothing.
    for (const char* unknown : {"", "Goto", "goto ", "danmaku", "bullet"}) EXPECT_EQ(FindCommandByName(unknown), nullptr) << unknown;
    // Every name is its own: each finds its row.
    for (const ZD_COMMAND_INFO& row : CommandCatalogue) EXPECT_EQ(FindCommandByName(row.Name), &row) << Where(row);
}

// ---- the checks behind the catalogue ----

namespace {

// Valid rows at the limits: the first and last slots of the table, a default in P15, the last
// parameter, and a GUID in P14, the last one with a parameter after it. A check that is off by one
// at the upper end would refuse these.
constexpr ZD_COMMAND_INFO GoodRows[] = {
    {CommandId(0, 0), 0, 0, "a", 0, 0, {}, {}, -1},
    {CommandId(3, 5), 3, 5, "b", 0, 0, {{15, 1}}, {{14, MNG_OBJECT}}, 14},
    {CommandId(10, 19), 10, 19, "c", 0, 0, {}, {}, -1},
};
// The two rows on (3,5) are not neighbours, so comparing each row only with the next would miss
// them. The row between shares slot 5 but in group 4, which is no clash.
constexpr ZD_COMMAND_INFO SharedSlot[] = {
    {CMD_EMPTY, 3, 5, "a", 0, 0, {}, {}, -1},
    {CMD_ENTRY, 4, 5, "b", 0, 0, {}, {}, -1},
    {CMD_GOTO, 3, 5, "c", 0, 0, {}, {}, -1},
};
constexpr ZD_COMMAND_INFO GroupOutside[] = {{CMD_EMPTY, 11, 0, "a", 0, 0, {}, {}, -1}};
// The flat number 20 would fall on (1,0), so only a bound on the slot itself refuses this row.
constexpr ZD_COMMAND_INFO SlotOutside[] = {{CMD_EMPTY, 0, 20, "a", 0, 0, {}, {}, -1}};
// Here the flat number is -1 * 20 + 19 = -1, just below the table.
constexpr ZD_COMMAND_INFO NegativeGroup[] = {{CMD_EMPTY, -1, 19, "a", 0, 0, {}, {}, -1}};

// Each id matches its own slot, so the descending order is the only reason to refuse these rows.
constexpr ZD_COMMAND_INFO OutOfOrder[] = {
    {CommandId(0, 1), 0, 1, "a", 0, 0, {}, {}, -1},
    {CommandId(0, 0), 0, 0, "b", 0, 0, {}, {}, -1},
};
// An id that is not its row's slot: the row would describe another command than the one named.
constexpr ZD_COMMAND_INFO IdNotItsSlot[] = {{CommandId(0, 1), 0, 0, "a", 0, 0, {}, {}, -1}};
// A row outside the table whose id is what an outside slot gives.
constexpr ZD_COMMAND_INFO IdOutsideTable[] = {{CommandId(11, 0), 11, 0, "a", 0, 0, {}, {}, -1}};
constexpr ZD_COMMAND_INFO DefaultOutside[] = {{CMD_EMPTY, 0, 0, "a", 0, 0, {{16, 1}}, {}, -1}};
// P15 has no parameter after it to resolve into.
constexpr ZD_COMMAND_INFO GuidInLastSlot[] = {{CMD_EMPTY, 0, 0, "a", 0, 0, {}, {{15, MNG_SOUND}}, -1}};
// P8 does hold a GUID, but of a sound; only an object can be preloaded.
constexpr ZD_COMMAND_INFO PreloadsASound[] = {{CMD_EMPTY, 0, 0, "a", 0, 0, {}, {{8, MNG_SOUND}}, 8}};
// P9 is where the GUID in P8 resolves to, not a GUID parameter itself.
constexpr ZD_COMMAND_INFO PreloadsNoGuid[] = {{CMD_EMPTY, 0, 0, "a", 0, 0, {}, {{8, MNG_OBJECT}}, 9}};
constexpr ZD_COMMAND_INFO Unnamed[] = {{CMD_EMPTY, 0, 0, nullptr, 0, 0, {}, {}, -1}};

// Decided at compile time, as the catalogue's own guard is.
static_assert(CommandSlotsUnique(GoodRows, CatalogueSlot));
// The refusals are asserted too, because a check that accepted everything would pass on good rows
// alone.
static_assert(!CommandSlotsUnique(SharedSlot, CatalogueSlot));
static_assert(CommandRowsWellFormed(GoodRows));
static_assert(!CommandRowsWellFormed(PreloadsASound));

}  // namespace

TEST(CommandCatalogue, ChecksRefuseSharedSlotsAndBadRows)
{
    // unique holds what the check returned. The second list reuses the struct for
    // CommandRowsWellFormed, where the field means well formed.
    struct SLOTS_CASE {
        const char* what;
        bool unique;
        bool expected;
    };
    const SLOTS_CASE slots[] = {
        {"distinct slots", CommandSlotsUnique(GoodRows, CatalogueSlot), true},
        {"two rows on (3,5)", CommandSlotsUnique(SharedSlot, CatalogueSlot), false},
        {"group 11", CommandSlotsUnique(GroupOutside, CatalogueSlot), false},
        {"slot 20", CommandSlotsUnique(SlotOutside, CatalogueSlot), false},
        {"group -1", CommandSlotsUnique(NegativeGroup, CatalogueSlot), false},
        {"the catalogue", CommandSlotsUnique(CommandCatalogue, CatalogueSlot), true},
    };
    for (const SLOTS_CASE& c : slots) EXPECT_EQ(c.unique, c.expected) << c.what;

    const SLOTS_CASE rows[] = {
        {"good rows", CommandRowsWellFormed(GoodRows), true},
        {"ids out of order", CommandRowsWellFormed(OutOfOrder), false},
        {"an id that is not its slot", CommandRowsWellFormed(IdNotItsSlot), false},
        {"a row outside the table", CommandRowsWellFormed(IdOutsideTable), false},
        {"default in P16", CommandRowsWellFormed(DefaultOutside), false},
        {"GUID in P15", CommandRowsWellFormed(GuidInLastSlot), false},
        {"preloads a sound", CommandRowsWellFormed(PreloadsASound), false},
        {"preloads a parameter without a GUID", CommandRowsWellFormed(PreloadsNoGuid), false},
        {"no name", CommandRowsWellFormed(Unnamed), false},
        {"the catalogue", CommandRowsWellFormed(CommandCatalogue), true},
    };
    for (const SLOTS_CASE& c : rows) EXPECT_EQ(c.unique, c.expected) << c.what;
}
