/*
 * Moves a bullet pattern between its members and a node by walking two tables. Plain values are
 * keys of the node itself, while each range has a child node of its own. Read and Write share the
 * tables, so one new row is both loaded and saved.
 */
#include "zd_danmak.h"

namespace {

const ZD_FIELD<ZD_DANMAK> DanmakFields[] = {
    {"ADDPOSX", &ZD_DANMAK::AddPosX, 0},
    {"ADDPOSY", &ZD_DANMAK::AddPosY, 0},
    {"ADDANGLE", &ZD_DANMAK::AddAngle, 0},
    {"ADDSPEED", &ZD_DANMAK::AddSpeed, 0},
    {"TARGETMODE", &ZD_DANMAK::TargetMode, 0},
    {"TARGETANGLE", &ZD_DANMAK::TargetAngle, 0},
    {"LIFEFRAME", &ZD_DANMAK::LifeFrame, 0},
    {"LOCK", &ZD_DANMAK::Lock, 0},
};

struct RANGEKEY {
    const char* Key;
    ZD_RANGE ZD_DANMAK::*Member;
};

// The member pointer lets one loop serve all the ranges: SPEED sends the child of that name to
// Speed.
const RANGEKEY RangeKeys[] = {
    {"OFFSETX", &ZD_DANMAK::OffsetX},
    {"OFFSETY", &ZD_DANMAK::OffsetY},
    {"SPEED", &ZD_DANMAK::Speed},
    {"ANGLE", &ZD_DANMAK::Angle},
    {"INTERVAL", &ZD_DANMAK::Interval},
    {"SHOOTNUM", &ZD_DANMAK::ShootNum},
};

}  // namespace

ZD_DANMAK::ZD_DANMAK() : ZD_MNG(KIND) {}

ZD_DANMAK::~ZD_DANMAK() = default;

void ZD_DANMAK::Read(ZD_BIN* node)
{
    ZD_MNG::Read(node);
    ReadFields(node, *this, DanmakFields);
    for (const RANGEKEY& r : RangeKeys) (this->*r.Member).Read(node->GetChild(r.Key));
}

void ZD_DANMAK::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    WriteFields(node, *this, DanmakFields);
    for (const RANGEKEY& r : RangeKeys) (this->*r.Member).Write(node->CreateChild(r.Key));
}
