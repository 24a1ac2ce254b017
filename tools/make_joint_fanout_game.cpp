// Writes the game whose mantas, each with two joints, fill the live objects to their ceiling
// (game.dat) and the input that plays into its first stage (input.txt) into a directory, for runs
// of the headless runner or the player on it.
#include <cstdio>

#include "zd_game_maker.h"
#include "zd_joint_fanout_game.h"

int main(int argc, char** argv)
{
    ZD_GAME_MAKER maker;
    maker.pName = "make_joint_fanout_game";
    maker.Write = WriteJointFanoutGame;
    maker.Input = JointFanoutInput;
    maker.Report = [] {
        std::printf("the manta with %d joints comes in at frame %ld\n", JOINT_FANOUT_JOINTS, JOINT_FANOUT_FIRST_FRAME);
    };
    return RunGameMaker(maker, argc, argv);
}
