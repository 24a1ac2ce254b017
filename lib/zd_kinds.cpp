// The factory behind ZD_PROJECT::NewResource: one class per kind number.
#include "zd_danmak.h"
#include "zd_effect.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"

// A new definition of the kind with its creation defaults, or null for a kind outside 1 to 14.
ZD_MNG* ConstructResource(int32_t kind, ZD_PROJECT* project, bool creationDefaults)
{
    // The caller owns what comes back. The constructors are given no project, so linking the
    // definition to one is left to the caller.
    switch (kind) {
    case MNG_SPRITE: return new ZD_SPRITE;
    case MNG_SOUND: return new ZD_SOUND;
    case MNG_MUSIC: return new ZD_MUSIC;
    case MNG_PLAYER: return new ZD_PLAYER;
    case MNG_SCROLL: {
        ZD_SCROLL* m = new ZD_SCROLL;
        // Without creationDefaults the object keeps only what its constructor gave it, which suits
        // a caller about to fill it from a node.
        if (creationDefaults) m->ApplyCreationDefaults(project);
        return m;
    }
    case MNG_STAGE: {
        ZD_STAGE* m = new ZD_STAGE;
        if (creationDefaults) m->ApplyCreationDefaults(project);
        return m;
    }
    case MNG_EFFECT: return new ZD_EFFECT;
    case MNG_DANMAK: return new ZD_DANMAK;
    case MNG_SCRIPT: {
        ZD_SCRIPT* m = new ZD_SCRIPT;
        if (creationDefaults) m->ApplyCreationDefaults(project);
        return m;
    }
    case MNG_OBJECT: return new ZD_OBJECT;
    case MNG_GROUP: return new ZD_GROUP;
    case MNG_FONT: return new ZD_FONT;
    case MNG_LAYOUT: {
        ZD_LAYOUT* m = new ZD_LAYOUT;
        // With defaults, a layout has a screen part and a main part before anything is read; a
        // later Read clears them again.
        if (creationDefaults) m->ApplyCreationDefaults(project);
        return m;
    }
    case MNG_PATH: return new ZD_PATH;
    default: return nullptr;
    }
}
