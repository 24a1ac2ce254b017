// The stages and the formations they place: title, ship select, opening, ending and ranking over
// the stars, the two stages with their waves, and the built-in default.
#include <string>
#include <tuple>
#include <vector>

#include "sample_game_internal.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_scroll.h"
#include "zd_stage.h"

namespace zd_sample {

// ---- formations ----

void GAME_BUILDER::Formations()
{
    // Each call creates one group, fills it form by form, and files it in Groups under its name.
    // Stages() finds formations again by that same string, so this has to run first and a renamed
    // group must be renamed there too. The objects and scripts named here must already exist,
    // since their GUIDs are copied at once.
    auto group = [&](const char* name, int score, bool sync, std::vector<std::tuple<int, int, int>> forms, const char* object,
                     const char* script) {
        ZD_GROUP* g = New<ZD_GROUP>(name);
        g->Score = score;
        g->SyncBg = sync;
        for (auto [x, y, delay] : forms) {
            ZD_GROUP_FORM* f = new ZD_GROUP_FORM;
            f->OffsetX = x;
            f->OffsetY = y;
            f->Delay = delay;
            f->ObjectGuid.Guid = O(object);
            // Guid 0 means the form names no script; only the mirrored wasps pass one.
            f->ScriptGuid.Guid = script ? Sc.at(script)->Guid : 0;
            // The list receives the pointer itself, so each form needs its own allocation.
            g->FormList.Add(f);
        }
        Groups[name] = g;
    };
    // A leader with two pairs behind it, each pair 32 further out and 24 less in y. With no delays
    // the five arrive together; placed at x 192, the wing tips come in at 128 and 256.
    group("Dart V", 800, false, {{0, 0, 0}, {-32, -24, 0}, {32, -24, 0}, {-64, -48, 0}, {64, -48, 0}}, "Dart", nullptr);
    // All five wasps share one offset, so Delay alone strings them out into a train.
    group("Wasp train", 1500, false, {{0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}}, "Wasp", nullptr);
    // The same wasps flying the mirrored swoop: the form's script replaces the object's own.
    group("Wasp train mirrored", 1500, false, {{0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}, {0, 0, 12}}, "Wasp",
          "Wasp mirrored");
    // The only formation with SyncBg set. Placed at x 64, as both stages do, its offsets put the
    // bunkers at 64, 192 and 320.
    group("Bunker row", 1200, true, {{0, 0, 40}, {128, 0, 40}, {256, 0, 0}}, "Bunker", nullptr);
}

// ---- stages ----

namespace {

// Holds pointers only, so a copy still edits the same stage. The helpers append to its layer and
// placement lists.
struct STAGEW {
    ZD_STAGE* S;
    GAME_BUILDER* B;

    // The layer goes to the end of PrioList, and callers rely on that: they read Count - 1
    // straight afterwards to learn its index. The map needs its final Guid before this call,
    // because the value is copied.
    ZD_STAGE_PRIO* TileLayer(int id, const ZD_SCROLL* map, int initY, int speedY, uint32_t colour, int blend)
    {
        ZD_STAGE_PRIO* l = new ZD_STAGE_PRIO;
        l->Id = id;
        l->Kind = 0;
        l->ScrollGuid.Guid = map->Guid;
        l->InitPosX = 0;
        l->InitPosY = initY;
        l->ScrollSpdX = 0;
        l->ScrollSpdY = speedY;
        l->DrawColor = colour;
        l->DrawFunc = blend;
        l->WrapAround = true;
        S->PrioList.Add(l);
        return l;
    }
    // Every placement passes through here. Type picks the trigger, 0 for time and 1 for map
    // position; Mode picks the content, 0 for an object and 1 for a group. The wrappers set
    // whichever values don't apply to 0.
    ZD_STAGE_PLACE* Place(int type, int mode, int time, int x, int y, int object, int group, int item)
    {
        ZD_STAGE_PLACE* p = new ZD_STAGE_PLACE;
        p->Type = type;
        p->Mode = mode;
        p->Time = time;
        p->PosX = x;
        p->PosY = y;
        p->ObjectGuid.Guid = object;
        p->GroupGuid.Guid = group;
        p->ItemGuid.Guid = item;
        S->PlaceList.Add(p);
        // Returned so that a caller can set more fields, as the dart waves do with ParamA.
        return p;
    }
    // By time, one object.
    ZD_STAGE_PLACE* At(int time, int x, int object, int item = 0) { return Place(0, 0, time, x, 0, object, 0, item); }
    // By time, a formation.
    void GroupAt(int time, int x, int group, int item = 0) { Place(0, 1, time, x, 0, 0, group, item); }
    // By scroll position on the map.
    void OnMap(int x, int y, int object, int item = 0) { Place(1, 0, 0, x, y, object, 0, item); }
    void GroupOnMap(int x, int y, int group, int item = 0) { Place(1, 1, 0, x, y, 0, group, item); }
};

}  // namespace

// Runs after the music, layouts, maps, objects and formations are built, because it copies their
// GUIDs into the stages. The St pointers keep each finished stage for use outside this method.
void GAME_BUILDER::Stages()
{
    // Null music or layout becomes Guid 0. The shadow settings are filled in even when shadows is
    // false, so Shadowed alone decides.
    auto stage = [&](const char* title, ZD_MUSIC* music, ZD_LAYOUT* layout, int total, bool shadows) {
        ZD_STAGE* s = New<ZD_STAGE>(title);
        s->MainBgm.Guid = music ? music->Guid : 0;
        s->Layout.Guid = layout ? layout->Guid : 0;
        s->TotalTime = total;
        s->StageDir = ZD_STAGE::DIR_VERTICAL;
        s->Shadowed = shadows;
        s->ShadowAlpha = 110;
        s->ShadowScale = 70;
        s->ShadowPosX = 10;
        s->ShadowPosY = 14;
        return STAGEW{s, this};
    };
    auto stars = [&](STAGEW& w, int speed) {
        w.TileLayer(1, MapStars, 0, speed, 0xFFFFFFFFu, 0);
        // MainPrio is an index into PrioList, so it must be taken right after the layer is added.
        // For a stage with stars alone it is 0.
        w.S->MainPrio = w.S->PrioList.Count - 1;
    };
    // The menu stages centre on 320; the playing stages centre on 192, half the width of a map of
    // 12 tiles of 32 pixels.
    const int center = 320;

    STAGEW t = stage("Title", Bgm.at("title"), LayMenu, 7200, false);
    stars(t, 40);
    t.At(0, center, O("Title logo"));
    t.At(0, center, O("Credit"));
    t.At(60, center, O("Press start"));
    t.At(60, center, O("Ranking hint"));
    StTitle = t.S;

    STAGEW sel = stage("Ship select", Bgm.at("select"), LayMenu, 36000, false);
    stars(sel, 60);
    sel.At(0, center, O("Select heading"));
    sel.At(0, center, O("Select menu"));
    StSelect = sel.S;

    STAGEW op = stage("Opening", Bgm.at("title"), LayMenu, 1080, false);
    stars(op, 140);
    // The first four captions come 60 frames apart, at 0, 60, 120 and 180; the last two follow at
    // 300 and 420.
    for (int i = 0; i < 6; i++) op.At(i < 4 ? i * 60 : 300 + (i - 4) * 120, center, O(("Opening " + std::to_string(i + 1)).c_str()));
    StOpening = op.S;

    STAGEW ed = stage("Ending", Bgm.at("ending"), LayMenu, 1300, false);
    stars(ed, 30);
    // "Ending 3" is not placed and its slot at 140 stays empty, so the captions come at 0, 70,
    // 210, 280 and 350.
    for (int i = 0; i < 6; i++)
        if (i != 2) ed.At(i * 70, center, O(("Ending " + std::to_string(i + 1)).c_str()));
    StEnding = ed.S;

    // Places nothing: the stage is just the star layer, its music and LayRank.
    STAGEW rk = stage("STAGERANKING", Bgm.at("select"), LayRank, 3600, false);
    stars(rk, 25);
    StRanking = rk.S;

    // Stage 1: forest and river under drifting clouds. The waves were timed for a longer stage;
    // T packs them into its 27 seconds.
    auto T = [](int frames) { return frames * 2 / 5; };
    STAGEW s1 = stage("Stage 1 - Emerald river", Bgm.at("stage1"), nullptr, 1640, true);
    // The start position is the map's height less one playfield, which shows its last rows first.
    // The 40 here and the 64 below must equal H in CloudMap and ForestMap.
    s1.TileLayer(2, MapClouds, 40 * TILE - PLAY_H, 180, 0xC8FFFFFFu, 1);
    s1.TileLayer(1, MapForest, 64 * TILE - PLAY_H, 100, 0xFFFFFFFFu, 0);
    // The clouds were added first, so this is index 1, the forest.
    s1.S->MainPrio = s1.S->PrioList.Count - 1;
    s1.At(T(0), 192, O("Stage 1 title"));
    for (int k = 0; k < 3; k++) s1.At(T(150 + k * 15), 96 + k * 96, O("Dart"));
    s1.GroupAt(T(300), 192, Groups["Dart V"]->Guid);
    for (int k = 0; k < 3; k++) s1.At(T(460 + k * 20), k == 0 ? 80 : k == 1 ? 304 : 192, O("Zigzag dart"));
    s1.GroupAt(T(640), 64, Groups["Wasp train"]->Guid, O("Power item"));
    s1.At(T(900), 120, O("Hauler"), O("Power item"));
    for (int k = 0; k < 5; k++) s1.At(T(980 + k * 20), 60 + k * 70, O("Dart"))->ParamA = k % 2 ? 0 : 1;  // 1: a sweeping dart
    s1.GroupAt(T(1150), 320, Groups["Wasp train mirrored"]->Guid, O("Medal"));
    s1.At(T(1350), 264, O("Hauler"), O("Bomb item"));
    for (int k = 0; k < 6; k++) s1.At(T(1500 + k * 35), k % 2 ? 300 : 84, O("Zigzag dart"));
    s1.At(T(1900), 192, O("Manta"), O("Medal"));
    s1.GroupAt(T(2200), 120, Groups["Dart V"]->Guid);
    s1.GroupAt(T(2260), 264, Groups["Dart V"]->Guid);
    s1.GroupAt(T(2450), 64, Groups["Wasp train"]->Guid, O("Power item"));
    s1.GroupAt(T(2520), 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s1.At(T(2800), 110, O("Manta"));
    s1.At(T(2860), 274, O("Manta"), O("Medal"));
    s1.At(T(3100), 192, O("Hauler"), O("1UP item"));
    // Multiplying by 5 modulo 8 visits all eight columns once in a scattered order: 0, 5, 2, 7, 4,
    // 1, 6, 3, or x 48, 248, 128, 328 and so on.
    for (int k = 0; k < 8; k++) s1.At(T(3300 + k * 25), 48 + ((k * 5) % 8) * 40, O("Dart"));
    // T(3700) is frame 1480, which leaves 160 frames before the stage's 1640 run out.
    s1.At(T(3700), 192, O("Clear"));
    const int bunkers1[][2] = {{64, 1300}, {320, 1200}, {192, 1000}, {96, 800}, {288, 650}, {320, 300}, {160, 100}};
    // The medal is tied to the bunker whose y is 1000; moving that bunker in the table without
    // changing this test drops the item.
    for (auto& b : bunkers1) s1.OnMap(b[0], b[1], O("Bunker"), b[1] == 1000 ? O("Medal") : 0);
    s1.GroupOnMap(64, 500, Groups["Bunker row"]->Guid, O("Bomb item"));
    St1 = s1.S;

    // Stage 2: the fortress in space, and its guardian; 33 seconds unless the guardian falls sooner.
    auto T2 = [](int frames) { return frames / 3; };
    STAGEW s2 = stage("Stage 2 - Iron citadel", Bgm.at("stage2"), nullptr, 2000, true);
    // The 80 must equal H in BaseMap.
    s2.TileLayer(1, MapBase, 80 * TILE - PLAY_H, 120, 0xFFFFFFFFu, 0);
    s2.S->MainPrio = s2.S->PrioList.Count - 1;
    s2.At(T2(0), 192, O("Stage 2 title"));
    // Here the odd darts sweep, the reverse of stage 1's wave.
    for (int k = 0; k < 4; k++) s2.At(T2(180 + k * 20), 72 + k * 80, O("Dart"))->ParamA = k % 2;
    s2.GroupAt(T2(320), 192, Groups["Dart V"]->Guid);
    s2.GroupAt(T2(500), 64, Groups["Wasp train"]->Guid);
    s2.GroupAt(T2(560), 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s2.At(T2(700), 100, O("Hauler"), O("Power item"));
    s2.At(T2(900), 192, O("Manta"), O("Medal"));
    for (int k = 0; k < 6; k++) s2.At(T2(1200 + k * 30), k % 2 ? 290 : 94, O("Zigzag dart"));
    s2.GroupAt(T2(1400), 110, Groups["Dart V"]->Guid);
    s2.GroupAt(T2(1430), 274, Groups["Dart V"]->Guid);
    s2.At(T2(1600), 100, O("Manta"));
    s2.At(T2(1640), 284, O("Manta"), O("Bomb item"));
    s2.GroupAt(T2(1900), 64, Groups["Wasp train"]->Guid, O("Medal"));
    s2.GroupAt(T2(1960), 320, Groups["Wasp train mirrored"]->Guid, O("Power item"));
    s2.At(T2(2200), 192, O("Hauler"), O("1UP item"));
    s2.At(T2(2500), 192, O("Manta"), O("Medal"));
    // The same scatter with a step of 3: columns 0, 3, 6, 1, 4, 7, 2, 5. The step must stay odd,
    // or columns repeat.
    for (int k = 0; k < 8; k++) s2.At(T2(2700 + k * 20), 40 + ((k * 3) % 8) * 42, O("Dart"));
    s2.At(T2(3000), 192, O("Warning"));
    // T2 puts the warning at frame 1000 and the guardian at 1066, leaving 934 frames for the
    // fight.
    s2.At(T2(3200), 192, O("Leviathan"));
    const int bunkers2[][2] = {{192, 1900}, {96, 1700}, {288, 1300}, {192, 1100}, {64, 900}, {320, 700}};
    for (auto& b : bunkers2) s2.OnMap(b[0], b[1], O("Bunker"));
    s2.GroupOnMap(64, 1500, Groups["Bunker row"]->Guid, O("Medal"));
    St2 = s2.S;

    // The built-in stage a start falls back on when it names none.
    STAGEW d = stage("Default", nullptr, nullptr, 900, true);
    // Replaces the Guid the stage came with by the fixed system one, so a start can find it
    // without a name.
    d.S->Guid = GUID_SYSTEMSTAGE;
    stars(d, 100);
    for (int k = 0; k < 4; k++) d.At(60 + k * 40, 96 + k * 64, O("Dart"));
    StDefault = d.S;
}

}  // namespace zd_sample
