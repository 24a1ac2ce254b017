// The headless runner's per-frame lines, read back by the end-to-end tests.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// One line of the runner's state per frame.
struct FRAME_LINE {
    long Frame = -1;
    int Scene = -1, Step = -1, Stage = -1, Objects = -1, Score = -1;
    std::string Digest;
    // Player 0's stock and state, after the digest.
    int Lives = -1, Bombs = -1, Power = -1, Options = -1, Graze = -1;
    int Over = -2;  // the game-over step, -1 while the game is not over
    // Player 0's charge gauge (-1 without one), live sub-weapon shots and sub-weapon level.
    int Charge = -2, Sub = -1, SubLevel = -1;
};

inline std::vector<FRAME_LINE> FrameLines(const std::string& out)
{
    std::vector<FRAME_LINE> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        FRAME_LINE f;
        char digest[17] = {};
        if (std::sscanf(line.c_str(), "F=%ld scene=%d step=%d stage=%d objects=%d score=%d digest=%16[0-9a-f]", &f.Frame,
                        &f.Scene, &f.Step, &f.Stage, &f.Objects, &f.Score, digest) == 7) {
            f.Digest = digest;
            const size_t tail = line.find(" lives=");
            if (tail != std::string::npos)
                std::sscanf(line.c_str() + tail, " lives=%d bombs=%d power=%d options=%d graze=%d over=%d charge=%d sub=%d sublevel=%d",
                            &f.Lives, &f.Bombs, &f.Power, &f.Options, &f.Graze, &f.Over, &f.Charge, &f.Sub, &f.SubLevel);
            lines.push_back(f);
        }
    }
    return lines;
}
