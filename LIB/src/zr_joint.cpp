#include "zr_joint.h"

// The chain's controls and its drawing come with the joint code; until then a chain holds still.

ZR_JOINTCHAIN::~ZR_JOINTCHAIN()
{
    for (ZR_OBJECT_JOINT* joint : Joints) delete joint;
    Joints.Count = 0;
    delete[] pTrace;
}
