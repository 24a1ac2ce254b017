// The games built to hurt of the registry, tools/hostile_games.tsv: each made by its own tool into a
// scratch folder and played through the headless runner as scripts/hostile-games.sh plays it. An
// end-to-end test takes the rows that name it, so a game is named once, in the registry.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "scratch_dir.h"
#include "stage_input.h"

struct HOSTILE_GAME {
    std::string Maker;      // the tool that writes it, in the build's bin folder
    std::string Run;        // frames, draw-all or player
    std::string Arguments;  // what the tool takes after DIR ("" for none)
    std::string Reaches;    // the ceilings it reaches, by name
    std::string Test;       // the end-to-end test that plays it, Suite.Name
    std::string What;
};

inline std::string HostileGamesFile()
{
    return std::string(ZD_TEST_DATA) + "/../../tools/hostile_games.tsv";
}

// The registry's rows; a failure names the line that has not its six fields.
inline ::testing::AssertionResult ReadHostileGames(std::vector<HOSTILE_GAME>* pOut)
{
    std::ifstream in(HostileGamesFile());
    if (!in) return ::testing::AssertionFailure() << "no registry of games built to hurt at " << HostileGamesFile();
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) fields.push_back(field == "-" ? "" : field);
        if (fields.size() != 6)
            return ::testing::AssertionFailure() << HostileGamesFile() << ":" << number << " has " << fields.size() << " fields, not 6";
        pOut->push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return ::testing::AssertionSuccess();
}

// The rows whose end-to-end test is the test that runs; a failure when there are none.
inline ::testing::AssertionResult HostileGamesOfThisTest(std::vector<HOSTILE_GAME>* pOut)
{
    std::vector<HOSTILE_GAME> all;
    ::testing::AssertionResult read = ReadHostileGames(&all);
    if (!read) return read;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (const HOSTILE_GAME& game : all)
        if (game.Test == test) pOut->push_back(game);
    if (pOut->empty()) return ::testing::AssertionFailure() << "the registry " << HostileGamesFile() << " names no game for " << test;
    return ::testing::AssertionSuccess();
}

// The runner's options for the row's run, as scripts/hostile-frames.sh gives them.
inline std::string HostileRunOptions(const HOSTILE_GAME& game)
{
    return game.Run == "draw-all" ? " --cpu --draw-all" : " --cpu";
}

struct HOSTILE_PLAY {
    long First = -1;  // the frame where the hurt starts, as the maker says
    HEADLESS_PLAY Play;
};

// Makes the game with its tool and plays it headless through its first frame and framesPast more,
// with the run's options and then `options`; `before` runs first in the runner's shell.
inline ::testing::AssertionResult PlayHostileGame(const HOSTILE_GAME& game, long framesPast, int seconds, HOSTILE_PLAY* pOut,
                                                  const std::string& options = "", const std::string& before = "")
{
    if (game.Run != "frames" && game.Run != "draw-all")
        return ::testing::AssertionFailure() << game.Maker << " is played by the " << game.Run << ", not the headless runner";
    SCRATCH_DIR dir("zd_" + game.Maker + "_");
    if (!dir.Made()) return ::testing::AssertionFailure() << "no scratch folder for " << game.Maker;
    const BOUNDED_RUN made =
        RunBounded("exec '" + std::string(ZD_BIN_DIR) + "/" + game.Maker + "' '" + dir.Path.string() + "' " + game.Arguments);
    if (!made.Ended || made.Status != 0)
        return ::testing::AssertionFailure() << game.Maker << " did not write its game (status " << made.Status << "):\n" << made.Output;
    // The last number the maker prints is the frame where the hurt starts.
    size_t end = made.Output.find_last_of("0123456789");
    if (end == std::string::npos) return ::testing::AssertionFailure() << game.Maker << " says no first frame:\n" << made.Output;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(made.Output[start - 1]))) start--;
    pOut->First = std::stol(made.Output.substr(start, end + 1 - start));
    return PlayHeadless(dir.Path, pOut->First + framesPast, seconds, game.What, &pOut->Play, HostileRunOptions(game) + options, before);
}
