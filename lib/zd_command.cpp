#include "zd_command.h"

#include <array>

namespace {

// Catalogue row per table slot, -1 for a slot without a command.
constexpr std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> MakeSlotIndex()
{
    std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> index{};
    for (int8_t& i : index) i = -1;
    for (const ZD_COMMAND_INFO& row : CommandCatalogue) index[CatalogueSlot(row)] = static_cast<int8_t>(row.Id);
    return index;
}

constexpr std::array<int8_t, COMMAND_GROUPS * COMMAND_SLOTS> SlotIndex = MakeSlotIndex();

}  // namespace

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
