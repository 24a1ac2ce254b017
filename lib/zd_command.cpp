#include "zd_command.h"

#include <array>

#include "zd_command_catalogue.h"

namespace {

// Catalogue row per table slot, -1 for a slot without a command.
constexpr std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> MakeSlotIndex()
{
    static_assert(CMD_COUNT <= INT8_MAX, "the catalogue's rows no longer fit the slot index");
    std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> index{};
    for (int8_t& i : index) i = -1;
    for (int32_t r = 0; r < CMD_COUNT; r++) index[CatalogueSlot(CommandCatalogue[r])] = static_cast<int8_t>(r);
    return index;
}

constexpr std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> SlotIndex = MakeSlotIndex();
// An id outside the catalogue gets the first row.
static_assert(CommandCatalogue[0].Id == CMD_EMPTY, "the empty cell's row is not the catalogue's first");

// The catalogue row of a command id (its slot); -1 for an id outside the catalogue.
int32_t RowOf(ZD_COMMAND id)
{
    return id >= 0 && id < COMMAND_GROUPS * COMMAND_SLOTS ? SlotIndex[id] : -1;
}

}  // namespace

std::span<const ZD_COMMAND_INFO> CommandRows()
{
    return CommandCatalogue;
}

const ZD_COMMAND_INFO& CommandInfo(ZD_COMMAND id)
{
    const int32_t row = RowOf(id);
    return CommandCatalogue[row < 0 ? 0 : row];
}

int32_t CommandSlotOf(ZD_COMMAND id)
{
    return RowOf(id) < 0 ? -1 : id;
}

const ZD_COMMAND_INFO* FindCommand(int32_t group, int32_t slot)
{
    int32_t at = CommandTableIndex(group, slot);
    if (at < 0 || SlotIndex[at] < 0) return nullptr;
    return &CommandCatalogue[SlotIndex[at]];
}

const ZD_COMMAND_INFO* FindCommandByName(std::string_view name)
{
    for (const ZD_COMMAND_INFO& row : CommandCatalogue)
        if (name == row.Name) return &row;
    return nullptr;
}
