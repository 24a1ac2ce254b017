/*
 * Turns a project held in memory into a tree of named records, and a tree into its bytes.
 * WriteProject fills the root and its child records, then has each definition write itself into a
 * record named after its kind and number. DefinitionKind supplies that kind, and TreeImage is a
 * separate step for callers that want the tree as a byte vector.
 */
#include "zd_project_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "zd_danmak.h"
#include "zd_effect.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_player.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"

namespace {

// Stores the count first, then one numbered key per entry from 0; format must take a single
// integer.
void WriteGuidList(ZD_BIN* node, const char* countKey, const char* format, const ZD_ALIST<ZD_GUID>& list)
{
    node->WriteInt(countKey, list.Count);
    for (int32_t i = 0; i < list.Count; i++) node->WriteInt(ZD_KEY(format, i), list[i].Guid);
}

}  // namespace

// typeid compares the exact class, so a class derived from one of these gives 0, not its base's
// kind. m must not be null, or typeid throws std::bad_typeid.
int32_t DefinitionKind(const ZD_MNG* m)
{
    // By class, not by MNGID: a node without "MNGID" reads 0 but still belongs to its list.
    const std::type_info& t = typeid(*m);
    if (t == typeid(ZD_SPRITE)) return MNG_SPRITE;
    if (t == typeid(ZD_SOUND)) return MNG_SOUND;
    if (t == typeid(ZD_MUSIC)) return MNG_MUSIC;
    if (t == typeid(ZD_PLAYER)) return MNG_PLAYER;
    if (t == typeid(ZD_SCROLL)) return MNG_SCROLL;
    if (t == typeid(ZD_STAGE)) return MNG_STAGE;
    if (t == typeid(ZD_EFFECT)) return MNG_EFFECT;
    if (t == typeid(ZD_DANMAK)) return MNG_DANMAK;
    if (t == typeid(ZD_SCRIPT)) return MNG_SCRIPT;
    if (t == typeid(ZD_OBJECT)) return MNG_OBJECT;
    if (t == typeid(ZD_GROUP)) return MNG_GROUP;
    if (t == typeid(ZD_FONT)) return MNG_FONT;
    if (t == typeid(ZD_LAYOUT)) return MNG_LAYOUT;
    if (t == typeid(ZD_PATH)) return MNG_PATH;
    return 0;
}

void WriteProject(const ZD_PROJECT& p, ZD_BIN* root)
{
    WriteFields(root, p, ProjectRootFields);

    ZD_BIN* stage = root->CreateChild("STAGE");
    WriteFields(stage, p, ProjectStageFields);
    WriteGuidList(stage, "STAGENUM", "STAGE%04d", p.Stages);

    ZD_BIN* etc = root->CreateChild("ETC");
    WriteGuidList(etc, "SPRITENUM", "SPRITE%04d", p.Sprites);
    WriteGuidList(etc, "PLAYERNUM", "PLAYER%04d", p.Players);
    for (int32_t i = 0; i < ZD_PROJECT::PARAM_MAX; i++) etc->WriteInt(ZD_KEY("PARAM%04d", i), p.Param[i]);
    etc->WriteInt(ZD_KEY("BUTTON%02d", 0), p.PauseButton);

    WriteFields(root->CreateChild("EXEC"), p.Exec, ProjectExecFields);

    ZD_BIN* category = root->CreateChild("CATEGORY");
    category->WriteInt("CATEGORY", p.CategoryCount);
    // Every category slot is written, whatever CategoryCount says.
    for (int32_t i = 0; i < ZD_PROJECT::CATEGORY_MAX; i++) category->WriteString(ZD_KEY("C_S%04d", i), p.Category[i]);

    // Numbers restart at 0 for each kind and follow the order of Resources: two definitions of
    // kind 3 become MNG_03_0000 and MNG_03_0001, with MNGNUM_03 = 2.
    for (int32_t kind : ZD_PROJECT::KindOrder) {
        int32_t n = 0;
        for (ZD_MNG* m : p.Resources) {
            if (DefinitionKind(m) != kind) continue;
            m->Write(root->CreateChild(ZD_KEY("MNG_%02d_%04d", kind, n)));
            n++;
        }
        // Written even when n is 0, so a kind without definitions still has its count.
        root->WriteInt(ZD_KEY("MNGNUM_%02d", kind), n);
    }

    root->WriteInt("GUIDCOUNTER", p.GuidCounter);
}

// Finalize hands over a buffer that must be released with free, so the bytes are copied into the
// vector first. An empty result means Finalize failed.
std::vector<uint8_t> TreeImage(ZD_BIN& node)
{
    size_t size = 0;
    uint8_t* bytes = node.Finalize(&size);
    if (!bytes) return {};
    std::vector<uint8_t> image(bytes, bytes + size);
    std::free(bytes);
    return image;
}
