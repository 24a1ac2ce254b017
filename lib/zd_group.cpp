/*
 * Keeps a formation as a list of owned forms and passes loading on to the objects they name. Read
 * rebuilds the list from the FORM children, Resolve links each form's object and script, and only
 * then do Load, Build, IsLoaded and Unload find objects to act on.
 */
#include "zd_group.h"

#include "zd_object.h"

namespace {

const ZD_FIELD<ZD_GROUP_FORM> FormFields[] = {
    {"OFFSETX", &ZD_GROUP_FORM::OffsetX, 0},
    {"OFFSETY", &ZD_GROUP_FORM::OffsetY, 0},
    {"DELAY", &ZD_GROUP_FORM::Delay, 0},
    {"OBJECTGUID", &ZD_GROUP_FORM::ObjectGuid, 0},
    {"SCRIPTGUID", &ZD_GROUP_FORM::ScriptGuid, 0},
};

const ZD_FIELD<ZD_GROUP> GroupFields[] = {
    {"SYNCBG", &ZD_GROUP::SyncBg, 0},
    {"SCORE", &ZD_GROUP::Score, 0},
};

}  // namespace

void ZD_GROUP_FORM::Read(ZD_BIN* node)
{
    ReadFields(node, *this, FormFields);
}

void ZD_GROUP_FORM::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, FormFields);
}

ZD_GROUP::ZD_GROUP() : ZD_MNG(KIND) {}

ZD_GROUP::~ZD_GROUP()
{
    ClearForms();
}

void ZD_GROUP::ClearForms()
{
    for (ZD_GROUP_FORM* form : FormList) delete form;
    FormList.Count = 0;
}

void ZD_GROUP::Read(ZD_BIN* node)
{
    ClearForms();
    ZD_MNG::Read(node);
    ReadFields(node, *this, GroupFields);
    // FORMNUM is whatever the data holds, so it is bounded before the loop allocates a form for
    // each count.
    int32_t count = BoundedCount(node->GetInt("FORMNUM", 0), ImageLimit(node));
    ZD_CHILDINDEX children(node);
    for (int32_t i = 0; i < count; i++) {
        ZD_GROUP_FORM* form = new ZD_GROUP_FORM;
        form->Read(children.GetAt("FORM", i));
        FormList.Add(form);
    }
}

void ZD_GROUP::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    WriteFields(node, *this, GroupFields);
    node->WriteInt("FORMNUM", FormList.Count);
    for (int32_t i = 0; i < FormList.Count; i++) FormList[i]->Write(node->CreateChildAt("FORM", i));
}

void ZD_GROUP::Resolve()
{
    for (ZD_GROUP_FORM* form : FormList) {
        form->ObjectGuid.Resolve(pProject);
        form->ScriptGuid.Resolve(pProject);
    }
}

void ZD_GROUP::Load()
{
    // An object named by three forms gets three Load calls here and three Unload calls below, so
    // the two stay paired. Scripts are linked but not loaded.
    for (ZD_GROUP_FORM* form : FormList)
        if (ZD_OBJECT* object = form->ObjectGuid.As<ZD_OBJECT>()) object->Load();
}

void ZD_GROUP::Unload()
{
    for (ZD_GROUP_FORM* form : FormList)
        if (ZD_OBJECT* object = form->ObjectGuid.As<ZD_OBJECT>()) object->Unload();
}

bool ZD_GROUP::IsLoaded()
{
    // A form whose object is missing or of another kind counts as loaded and cannot hold the group
    // back.
    for (ZD_GROUP_FORM* form : FormList)
        if (ZD_OBJECT* object = form->ObjectGuid.As<ZD_OBJECT>(); object && !object->IsLoaded()) return false;
    return true;
}

void ZD_GROUP::Build()
{
    for (ZD_GROUP_FORM* form : FormList)
        if (ZD_OBJECT* object = form->ObjectGuid.As<ZD_OBJECT>()) object->Build();
}
