#include "zd_path.h"

#include <algorithm>

#include "zd_script.h"

namespace {

// A count above the stored points still yields default points, but never more than a few hundred
// beyond what the node holds: every point carries a whole script.
int32_t ChildCount(const ZD_BIN* node, int32_t stored)
{
    return BoundedCount(stored, std::min<int64_t>(ImageLimit(node), int64_t(node->Children.Count) + 256));
}

// Read and write order; a missing key reads as 0, 0.0 or false, not as a new point's value.
const ZD_FIELD<ZD_PATH_POINT> PointFields[] = {
    {"POSX", &ZD_PATH_POINT::PosX},
    {"POSY", &ZD_PATH_POINT::PosY},
    {"SCLX", &ZD_PATH_POINT::SclX},
    {"SCLY", &ZD_PATH_POINT::SclY},
    {"ANG", &ZD_PATH_POINT::Ang},
    {"RANGEPOS", &ZD_PATH_POINT::RangePos},
    {"RANGEVEC", &ZD_PATH_POINT::RangeVec},
    {"RANGESCL", &ZD_PATH_POINT::RangeScl},
    {"CTRLBX", &ZD_PATH_POINT::CtrlBX},
    {"CTRLBY", &ZD_PATH_POINT::CtrlBY},
    {"CTRLFX", &ZD_PATH_POINT::CtrlFX},
    {"CTRLFY", &ZD_PATH_POINT::CtrlFY},
    {"NEXTFRAME", &ZD_PATH_POINT::NextFrame},
    {"STOPFRAME", &ZD_PATH_POINT::StopFrame},
    {"CTRLLINK", &ZD_PATH_POINT::CtrlLink},
    {"CHECKRANGE", &ZD_PATH_POINT::CheckRange},
    {"ORIGIN", &ZD_PATH_POINT::Origin},
    {"VECMODE", &ZD_PATH_POINT::VecMode},
    {"VECUSE", &ZD_PATH_POINT::VecUse},
    {"SCLUSE", &ZD_PATH_POINT::SclUse},
};

}  // namespace

ZD_PATH_POINT::~ZD_PATH_POINT()
{
    delete pScript;
}

void ZD_PATH_POINT::Read(ZD_BIN* node, ZD_PROJECT* project)
{
    delete pScript;
    pScript = nullptr;
    ReadFields(node, *this, PointFields);
    // The script is kept only, never resolved or run: a point stored without one holds none, and
    // writes back the empty script a read of nothing gives, as if it held that.
    ZD_BIN* stored = node->GetChild("INLINE_SCRIPT");
    ReadNoScript = stored->IsEmptyNode();
    if (ReadNoScript) return;
    pScript = new ZD_SCRIPT;
    pScript->pProject = project;
    pScript->Read(stored);
}

void ZD_PATH_POINT::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PointFields);
    if (pScript) {
        pScript->Write(node->CreateChild("INLINE_SCRIPT"));
        return;
    }
    if (!ReadNoScript) return;
    ZD_SCRIPT empty;
    empty.Read(&ZD_BIN::Empty());
    empty.Write(node->CreateChild("INLINE_SCRIPT"));
}

ZD_PATH::ZD_PATH() : ZD_MNG(KIND) {}

ZD_PATH::~ZD_PATH()
{
    Clear();
}

void ZD_PATH::Clear()
{
    for (ZD_PATH_POINT* point : Points) delete point;
    Points.Count = 0;
}

void ZD_PATH::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    CompMode = node->GetInt("COMPMODE", 0);
    int32_t n = ChildCount(node, node->GetInt("POINTNUM", 0));
    ZD_CHILDINDEX children(node);
    Points.Reserve(n);
    for (int32_t i = 0; i < n; i++) {
        ZD_PATH_POINT* point = new ZD_PATH_POINT;
        point->Read(children.GetAt("POINT", i), pProject);
        Points.Add(point);
    }
}

void ZD_PATH::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("COMPMODE", CompMode);
    node->WriteInt("POINTNUM", Points.Count);
    for (int32_t i = 0; i < Points.Count; i++) Points[i]->Write(node->CreateChildAt("POINT", i));
}
