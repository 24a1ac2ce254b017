// The effect steppers: what the effect commands started, advanced once a frame after the threads.
#include "zr_script.h"

void ZR_SCRIPT::StepEffects()
{
    // No effect block exists yet, so none is ever on: the steppers (move, direction, orbit,
    // homing, scale, rotation, speed, path, shooting, conversion, menu, colour pairs 0 and 1,
    // mesh-effect tweens 0 to 2, in that order) come with the commands that start them.
}
