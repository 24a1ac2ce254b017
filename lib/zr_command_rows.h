// The interpreter's handler table as rows: each file of commands lists its commands once, which
// both declares their handlers and makes their rows. A row needs only its command's id, which is
// the command's slot: the catalogue itself is read only by the checks that compare the rows with
// it (zr_script.cpp), so a new row of it rebuilds no handler file but its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zd_command_table.h"
#include "zr_script.h"

// One row of the handler table: a command of the catalogue and the handler that runs it.
struct ZR_COMMAND_ROW {
    ZD_COMMAND Command;
    ZR_SCRIPT::HANDLER Handler;
};

// The table slot a row fills; -1 for an id outside the table.
constexpr int32_t CommandRowSlot(const ZR_COMMAND_ROW& row)
{
    return row.Command >= 0 && row.Command < ZR_SCRIPT::GROUPS * ZR_SCRIPT::SLOTS ? static_cast<int32_t>(row.Command) : -1;
}

// True when the id is that of a row of the catalogue.
template <class CATALOGUE>
constexpr bool CatalogueHolds(const CATALOGUE& catalogue, ZD_COMMAND id)
{
    for (const auto& row : catalogue)
        if (row.Id == id) return true;
    return false;
}

// True when, over all the lists together, every row names a command of the catalogue and no
// table slot is named twice.
template <class CATALOGUE, size_t... N>
constexpr bool HandlerRowsUnique(const CATALOGUE& catalogue, const ZR_COMMAND_ROW (&... lists)[N])
{
    bool used[ZR_SCRIPT::GROUPS * ZR_SCRIPT::SLOTS] = {};
    bool unique = true;
    auto mark = [&](const auto& list) {
        for (const ZR_COMMAND_ROW& row : list) {
            int32_t at = CommandRowSlot(row);
            if (at < 0 || used[at] || !CatalogueHolds(catalogue, row.Command))
                unique = false;
            else
                used[at] = true;
        }
    };
    (mark(lists), ...);
    return unique;
}

// The handler table that the lists make; slots that no row names hold none.
template <size_t... N>
constexpr ZR_SCRIPT::TABLE BuildHandlerTable(const ZR_COMMAND_ROW (&... lists)[N])
{
    ZR_SCRIPT::TABLE table{};
    auto fill = [&](const auto& list) {
        for (const ZR_COMMAND_ROW& row : list) {
            int32_t at = CommandRowSlot(row);
            if (at >= 0) table[at] = row.Handler;
        }
    };
    (fill(lists), ...);
    return table;
}

// True when, over all the lists together, every command of the catalogue has a row.
template <class CATALOGUE, size_t... N>
constexpr bool HandlerRowsCoverCatalogue(const CATALOGUE& catalogue, const ZR_COMMAND_ROW (&... lists)[N])
{
    bool listed[ZR_SCRIPT::GROUPS * ZR_SCRIPT::SLOTS] = {};
    auto mark = [&](const auto& list) {
        for (const ZR_COMMAND_ROW& row : list)
            if (const int32_t at = CommandRowSlot(row); at >= 0) listed[at] = true;
    };
    (mark(lists), ...);
    for (const auto& row : catalogue)
        if (row.Id < 0 || row.Id >= ZR_SCRIPT::GROUPS * ZR_SCRIPT::SLOTS || !listed[row.Id]) return false;
    return true;
}

#define ZR_DECLARE_HANDLER(COMMAND) \
    template <>                     \
    int32_t ZR_SCRIPT::Cmd<COMMAND>(ZR_SCRIPT::THREAD & thread, ZD_SCRIPT_LOGIC & cell);
#define ZR_HANDLER_ROW(COMMAND) ZR_COMMAND_ROW{COMMAND, &ZR_SCRIPT::Cmd<COMMAND>},
