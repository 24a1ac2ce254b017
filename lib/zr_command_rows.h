// The interpreter's handler table as rows: each file of commands lists its commands once, which
// both declares their handlers and makes their rows.
#pragma once
#include "zd_command.h"
#include "zr_script.h"

// One row of the handler table: a command of the catalogue and the handler that runs it.
struct ZR_COMMAND_ROW {
    ZD_COMMAND Command;
    ZR_SCRIPT::HANDLER Handler;
};

constexpr int32_t CommandRowSlot(const ZR_COMMAND_ROW& row)
{
    return CommandSlotOf(row.Command);
}

// True when, over all the lists together, every row names a command of the catalogue and no
// table slot is named twice.
template <size_t... N>
constexpr bool HandlerRowsUnique(const ZR_COMMAND_ROW (&... lists)[N])
{
    bool used[ZR_SCRIPT::GROUPS * ZR_SCRIPT::SLOTS] = {};
    bool unique = true;
    auto mark = [&](const auto& list) {
        for (const ZR_COMMAND_ROW& row : list) {
            int32_t at = CommandRowSlot(row);
            if (at < 0 || used[at])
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
template <size_t... N>
constexpr bool HandlerRowsCoverCatalogue(const ZR_COMMAND_ROW (&... lists)[N])
{
    bool listed[CMD_COUNT] = {};
    auto mark = [&](const auto& list) {
        for (const ZR_COMMAND_ROW& row : list)
            if (row.Command >= 0 && row.Command < CMD_COUNT) listed[row.Command] = true;
    };
    (mark(lists), ...);
    for (bool b : listed)
        if (!b) return false;
    return true;
}

#define ZR_DECLARE_HANDLER(COMMAND) \
    template <>                     \
    int32_t ZR_SCRIPT::Cmd<COMMAND>(ZR_SCRIPT::THREAD & thread, ZD_SCRIPT_LOGIC & cell);
#define ZR_HANDLER_ROW(COMMAND) ZR_COMMAND_ROW{COMMAND, &ZR_SCRIPT::Cmd<COMMAND>},
