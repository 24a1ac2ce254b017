// The group definition: an enemy formation whose forms bring member objects into play one after
// another at offsets from the group's anchor.
#pragma once
#include "zd_mng.h"

// One member of a formation.
class ZD_GROUP_FORM {
public:
    int32_t OffsetX = 0;  // pixels from the anchor
    int32_t OffsetY = 0;
    int32_t Delay = 0;    // frames until the next form's member
    ZD_GUID ObjectGuid;
    ZD_GUID ScriptGuid;   // none keeps the object's own script

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

class ZD_GROUP : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_GROUP;

    ZD_ALIST<ZD_GROUP_FORM*> FormList{0};  // owned
    bool SyncBg = false;
    int32_t Score = 0;

    ZD_GROUP();
    ~ZD_GROUP() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void ClearForms();
};
