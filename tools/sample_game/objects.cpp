// The objects and what they move and fire along: the bullet patterns, the paths, and every object
// of the game from the explosions to the texts of the title and the ending.
#include <functional>
#include <string>
#include <tuple>

#include "sample_game_internal.h"
#include "zd_danmak.h"
#include "zd_font.h"
#include "zd_object.h"
#include "zd_path.h"

namespace zd_sample {

// Creates the records for what moves and fires: bullet patterns go into Dm, paths into Paths and
// objects into Obj, each under its title. NewObject makes and registers an object with common
// defaults, TextObject builds a line of text on top of it, and Objects calls both and then adjusts
// the result. The sprites, fonts and scripts must exist before Objects runs, since their GUIDs are
// copied at once. O finds an object's GUID by title and throws if it has not been made yet.
int GAME_BUILDER::O(const char* name)
{
    return Obj.at(name)->Guid;
}

// The attributes are bit numbers, not masks; each is shifted into place here. A null sprite or
// script leaves that list empty, and a second object with the same title would take the first
// one's place in Obj.
ZD_OBJECT* GAME_BUILDER::NewObject(const char* title, int kind, std::initializer_list<int> attrib, ZD_SPRITE* sprite,
                                   int pattern, ZD_SCRIPT* script)
{
    ZD_OBJECT* o = New<ZD_OBJECT>(title);
    o->Kind = kind;
    for (int bit : attrib) o->Attrib |= 1u << bit;
    // Only the GUID is filled in; the pointer beside it starts as null.
    if (sprite) o->SprGuids.Add(ZD_GUID{sprite->Guid, nullptr});
    if (script) o->SctGuids.Add(ZD_GUID{script->Guid, nullptr});
    o->Param[ZD_OBJECT::PARAM_PATTERN] = pattern;
    o->EffGauge = 4;  // feeds no gauge unless it says so
    Obj[title] = o;
    return o;
}

// Any font other than FontBig gets the small font's sheet, so a third font would need its own case
// here.
ZD_OBJECT* GAME_BUILDER::TextObject(const char* title, const char* text, ZD_FONT* font, ZD_SCRIPT* script, int appearY)
{
    // The font's sheet as the object's sprite with pattern 0: nothing drawn but the text.
    ZD_OBJECT* o = NewObject(title, KIND_EFFECT, {}, font == FontBig ? SprBigFont : SprFont, 0, script);
    o->StrEnabled = true;
    o->StrCenter = true;
    o->Font.Guid = font->Guid;
    o->Text = text;
    o->Param[ZD_OBJECT::PARAM_APPEAR_Y] = appearY + 32;  // placements by time bring objects in 32 pixels above the top
    return o;
}

// Each pattern starts from a new record and sets only what matters to it; the other fields keep
// the record's defaults.
void GAME_BUILDER::Patterns()
{
    auto pattern = [&](const char* name, std::function<void(ZD_DANMAK&)> fill) {
        ZD_DANMAK* d = New<ZD_DANMAK>(name);
        fill(*d);
        Dm[name] = d;
    };
    pattern("Ring", [](ZD_DANMAK& d) {
        // Here and below the triples are a mode and two end values. Mode 1 moves from the first to
        // the second over the pattern's life, mode 2 goes there and back, and mode 0 with equal
        // ends holds one value.
        d.ShootNum = {0, 16, 16};
        // Fifteen steps of 22 reach 330 degrees, which leaves 30 between the last bullet and the
        // first.
        d.AddAngle = 22;  // sixteen bullets a turn
        // 44 is two bullet steps, so the later rings are turned against the earlier ones.
        d.Angle = {1, 0, 44};
        d.Speed = {0, 180, 180};
        d.Interval = {0, 30, 30};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        d.LifeFrame = 120;
    });
    pattern("Spiral", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 3, 3};
        // Three arms 120 degrees apart close the circle. 720 degrees over 180 frames is 4 a frame,
        // so with a shot every 4 frames each arm moves on by 16 degrees.
        d.AddAngle = 120;
        d.Angle = {1, 0, 720};  // two turns over the pattern's life
        d.Speed = {0, 230, 230};
        d.Interval = {0, 4, 4};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        d.LifeFrame = 180;
    });
    pattern("Aimed fan", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 5, 5};
        // Five bullets from -30 in steps of 15 end at 30, so the middle one goes straight along
        // the aim. Changing the number of bullets means changing the first angle as well.
        d.Angle = {0, -30, -30};
        d.AddAngle = 15;
        d.Speed = {0, 320, 320};
        d.Interval = {0, 20, 20};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.LifeFrame = 80;
    });
    pattern("Spray", [](ZD_DANMAK& d) {
        // The only pattern whose mode 0 triples have unequal ends: the count, angle and speed each
        // get a range where the others get a fixed value.
        d.ShootNum = {0, 2, 4};
        d.Angle = {0, -60, 60};
        d.Speed = {0, 150, 350};
        d.Interval = {0, 3, 3};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.LifeFrame = 120;
    });
    pattern("Flower", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 8, 8};
        // Eight steps of 45 make a full circle, and the sway of 90 degrees is two of those steps.
        d.AddAngle = 45;
        d.Angle = {2, 0, 90};  // sways back and forth once
        d.Speed = {2, 140, 300};
        d.Interval = {0, 6, 6};
        d.TargetMode = ZD_DANMAK::TARGET_NONE;
        d.LifeFrame = 150;
    });
    pattern("Stream", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 1, 1};
        d.Speed = {0, 400, 400};
        d.Interval = {0, 5, 5};
        d.TargetMode = ZD_DANMAK::TARGET_PLAYER;
        d.Lock = true;  // the whole stream goes where the ship was at its first bullet
        d.LifeFrame = 60;
    });
    pattern("Gun burst", [](ZD_DANMAK& d) {
        d.ShootNum = {0, 3, 3};
        // Three bullets at -10, 0 and 10 degrees, even on both sides of the firing direction.
        d.Angle = {0, -10, -10};
        d.AddAngle = 10;
        d.OffsetY = {0, 10, 10};
        d.Speed = {0, 260, 260};
        d.Interval = {0, 12, 12};
        d.TargetMode = ZD_DANMAK::TARGET_ROTATION;
        d.LifeFrame = 36;
    });
}

namespace {

// An inline script as the construction tool keeps one with every path point: sixteen empty sheets.
ZD_SCRIPT* InlineScript(ZD_PROJECT* project)
{
    // Each call makes a separate script, so no two path points share one; the caller keeps it
    // through the point's pScript.
    ZD_SCRIPT* s = new ZD_SCRIPT;
    s->pProject = project;
    for (int i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) s->AddSheet();
    return s;
}

}  // namespace

void GAME_BUILDER::PathsAndGroups()
{
    // A swoop down and across the screen and back up, as cubic curves; mirrored for the right side.
    for (int side = 0; side < 2; side++) {
        ZD_PATH* path = New<ZD_PATH>(side == 0 ? "Swoop" : "Swoop mirrored");
        path->CompMode = 1;
        // Only the X values are multiplied by this, the handles included, so both paths have the
        // same heights and timing. The second point's X of 60 becomes -60 and its handles' X of
        // -40 and 40 trade signs.
        const float s = side == 0 ? 1.0f : -1.0f;
        // Position, handle towards the point before, handle towards the point after, and frames.
        // At the two inner points the handles are exact opposites, such as -40, -60 and 40, 60,
        // which keeps the curve free of kinks; change one and the other must follow.
        const struct {
            float X, Y, BX, BY, FX, FY;
            int Frames;
        } points[] = {
            {0, 0, 0, 0, 0, 120, 50},
            {60, 220, -40, -60, 40, 60, 50},
            {190, 210, -30, 60, 30, -60, 60},
            {120, -80, 60, 80, 0, 0, 60},
        };
        for (auto& p : points) {
            ZD_PATH_POINT* pt = new ZD_PATH_POINT;
            pt->PosX = p.X * s;
            pt->PosY = p.Y;
            pt->CtrlBX = p.BX * s;
            pt->CtrlBY = p.BY;
            pt->CtrlFX = p.FX * s;
            pt->CtrlFY = p.FY;
            pt->NextFrame = p.Frames;
            pt->VecUse = 0;  // the wasp turns with its motion by itself
            pt->SclUse = 0;
            pt->pScript = InlineScript(&P);
            path->Points.Add(pt);
        }
        Paths[path->Title] = path;
    }
}

// The order matters where one object refers to another. A script name not found in Sc gives null,
// which NewObject accepts as no script, so the names here must match the scripts exactly.
void GAME_BUILDER::Objects()
{
    // Sets life, attack and score together, in that order; the other parameters stay as NewObject
    // left them.
    auto set = [](ZD_OBJECT* o, int life, int attack, int score) {
        o->Param[ZD_OBJECT::PARAM_LIFE] = life;
        o->Param[ZD_OBJECT::PARAM_ATTACK] = attack;
        o->Param[ZD_OBJECT::PARAM_SCORE] = score;
    };

    // effects
    ZD_OBJECT* o = NewObject("Explosion", KIND_EFFECT, {}, SprExplosion, -1, Sc["Explosion"]);
    // The same sprite and script as the small explosion; only the pattern number differs.
    o = NewObject("Big explosion", KIND_EFFECT, {}, SprExplosion, -2, Sc["Explosion"]);
    o = NewObject("Spark", KIND_EFFECT, {}, SprShots, -2, Sc["Spark"]);
    o = NewObject("Graze spark", KIND_EFFECT, {}, SprShots, 12, Sc["Graze spark"]);

    // the player's ships, options and weapons
    // Four hits to a ship: the HUD's armour bar under the weapons shows what is left.
    o = NewObject("Falcon", KIND_SHIP, {AT_ATTACK, AT_SHADOW}, SprShips, 1, Sc["Ship"]);
    set(o, 4, 0, 0);
    o = NewObject("Tempest", KIND_SHIP, {AT_ATTACK, AT_SHADOW}, SprShips, 4, Sc["Ship"]);
    set(o, 4, 0, 0);
    NewObject("Option orb", KIND_EFFECT, {}, SprOptions, -1, Sc["Option"]);
    NewObject("Option star", KIND_EFFECT, {}, SprOptions, -2, Sc["Option"]);
    // Name, pattern and script of the shots that share life 1 and attack 1. The missile stands
    // apart because it turns with its motion and hits for 2.
    for (auto [name, ptn, script] : {std::tuple{"Vulcan", 1, "Shot"}, std::tuple{"Wide ball", 2, "Shot"}, std::tuple{"Laser", 3, "Laser"},
                                     std::tuple{"Option shot", 6, "Shot"}, std::tuple{"Rocket", 7, "Rocket"}}) {
        o = NewObject(name, KIND_SHOT, {AT_ATTACK}, SprShots, ptn, Sc[script]);
        set(o, 1, 1, 0);
    }
    o = NewObject("Missile", KIND_SHOT, {AT_ATTACK, AT_FACE_MOTION}, SprShots, -1, Sc["Missile"]);
    set(o, 1, 2, 0);
    o = NewObject("Nova bomb", KIND_BOMB, {AT_ATTACK}, SprShots, 13, Sc["Bomb"]);
    set(o, 1, 2, 0);
    // Applied when the ship is lost: one power level and one option fewer.
    o = NewObject("Ship lost", KIND_ITEM, {}, SprItems, 0, nullptr);
    // A slot holds a switch and an amount. Slots 7 and 12 are the two that the power item raises
    // by 1, so losing a ship takes back what one such item gave.
    o->Items[7] = {true, -1};
    o->Items[12] = {true, -1};
    o = TextObject("Bomb charged", "BOMB CHARGED!", FontBig, Sc["Popup"], 0);
    o->Attrib |= 1u << AT_KEEP;

    // enemy bullets: they can be hit only by bombs, and die at the first touch (life 0)
    for (auto [name, ptn] : {std::pair{"Small bullet", -1}, std::pair{"Blue bullet", 3}, std::pair{"Big bullet", 4},
                             std::pair{"Needle", 5}, std::pair{"Debug bullet", 7}}) {
        std::initializer_list<int> bits = {AT_ATTACK, AT_HITTABLE};
        o = NewObject(name, KIND_BULLET, bits, SprBullets, ptn, Sc["Bullet"]);
        // The name is a plain character pointer, so it is made a string to compare the text and
        // not the address.
        if (std::string(name) == "Needle") o->Attrib |= 1u << AT_FACE_MOTION;
        set(o, 0, 1, 0);
        o->EffGauge = 2;  // grazing feeds the graze gauge
    }
    // Kept out of the loop for its own script, so it repeats the bullets' life and gauge settings.
    o = NewObject("Diamond", KIND_BULLET, {AT_ATTACK, AT_HITTABLE}, SprBullets, 6, Sc["Accelerating bullet"]);
    set(o, 0, 1, 0);
    o->EffGauge = 2;

    // items, drawn to the ship once it stops firing for a while
    auto item = [&](const char* name, int anim, const char* script = "Item") {
        // All items share the attraction values below. The script is "Item" unless the caller
        // names another, as the bomb item does.
        ZD_OBJECT* i = NewObject(name, KIND_ITEM, {AT_HITTABLE}, SprItems, anim, Sc[script]);
        i->AspilRange0 = 40;
        i->AspilRange1 = 400;
        i->AspilSpan = 90;
        return i;
    };
    o = item("Power item", -1);
    o->Items[0] = {true, 100};
    o->Items[7] = {true, 1};
    o->Items[12] = {true, 1};
    o = item("Bomb item", -2, "Fading item");
    o->Items[3] = {true, 1};
    o = item("1UP item", -3);
    o->Items[1] = {true, 1};
    o = item("Medal", -4);
    o->Items[0] = {true, 1000};
    o->Items[14] = {true, 1};  // moves the power-up selector on
    o->Items[15] = {true, 10};
    o->ItemGauge = 1;

    // enemies
    o = NewObject("Dart", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, -1, Sc["Dart"]);
    set(o, 2, 1, 100);
    // Each enemy below gets this 1 in place of NewObject's 4; a new enemy without it would feed no
    // gauge.
    o->EffGauge = 1;
    o = NewObject("Zigzag dart", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, -1, Sc["Zigzag dart"]);
    set(o, 2, 1, 120);
    o->EffGauge = 1;
    o = NewObject("Wasp", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW, AT_FACE_MOTION}, SprEnemies, -2, Sc["Wasp"]);
    set(o, 3, 1, 150);
    o->EffGauge = 1;
    // The only enemy without AT_ATTACK, and its attack of 0 agrees with that. It has AT_SCROLL
    // where the flying enemies have AT_SHADOW.
    o = NewObject("Bunker", KIND_ENEMY, {AT_HITTABLE, AT_SCROLL}, SprEnemies, 6, Sc["Bunker"]);
    set(o, 8, 0, 300);
    o->EffGauge = 1;
    o = NewObject("Hauler", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, 7, Sc["Hauler"]);
    set(o, 14, 1, 500);
    o->EffGauge = 1;
    o = NewObject("Manta", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE, AT_SHADOW}, SprEnemies, 8, Sc["Manta"]);
    set(o, 50, 1, 2000);
    o->EffGauge = 1;
    o->Param[ZD_OBJECT::PARAM_DEFENCE] = 0;
    o = NewObject("Wing gun", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE}, SprEnemies, 10, Sc["Wing gun"]);
    set(o, 6, 1, 200);
    o->EffGauge = 1;
    // Uses the wing gun's pattern with far more life. It has to be made before the Leviathan,
    // whose arm looks it up by name.
    o = NewObject("Boss gun", KIND_ENEMY, {AT_ATTACK, AT_HITTABLE}, SprEnemies, 10, Sc["Boss gun"]);
    set(o, 40, 1, 1000);
    o->EffGauge = 1;
    o = NewObject("Leviathan", KIND_ENEMY, {AT_ATTACK, AT_SHADOW, AT_FOCUS, AT_KEEP, AT_JOINTS}, SprEnemies, 11, Sc["Boss"]);
    set(o, 700, 2, 50000);
    // Added second, so the enemy sheet from NewObject stays the first sprite, the one that pattern
    // 11 belongs to.
    o->SprGuids.Add(ZD_GUID{SprExplosion->Guid, nullptr});  // the wreck's blast
    o->Param[ZD_OBJECT::PARAM_DEFENCE] = 0;
    // Stored as it is, without the 32 that TextObject adds, so a placement by time starts it at
    // -72.
    o->Param[ZD_OBJECT::PARAM_APPEAR_Y] = -40;  // comes in from well above the top edge
    o->EffGauge = 1;
    o->Born.Control = 0;  // the arm reaches for the ship
    o->Born.DrawType = 0;
    // The arm has six links. The least and greatest distances are both 14, so a link cannot
    // stretch and the whole arm is 84 long, while each may bend up to 50 degrees either way.
    for (int j = 0; j < 6; j++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->MinAngle = -50;
        joint->MaxAngle = 50;
        joint->MaxDelta = 250;
        joint->MinDis = 14;
        joint->MaxDis = 14;
        joint->PtnNo = 9;
        joint->TraceSpan = 0;
        // Only the last link carries the gun, at the arm's tip.
        if (j == 5) joint->Object.Guid = O("Boss gun");
        o->Born.Joints.Add(joint);
    }

    // menus and texts
    o = NewObject("Title logo", KIND_EFFECT, {AT_KEEP}, SprTitle, 1, Sc["Logo"]);
    o->Param[ZD_OBJECT::PARAM_APPEAR_Y] = 182;
    {
        ZD_OBJECT_RASX* wave = new ZD_OBJECT_RASX;  // a gentle heat shimmer across the logo's rows
        wave->Enabled = true;
        wave->KindEnabled = true;
        wave->Param[0] = 2;
        wave->Param[1] = 40;
        wave->Param[2] = 100;
        // The grid size is copied from the object at this moment, so a change to its divisions has
        // to come before this.
        wave->DivX = o->EffDivX;
        wave->DivY = o->EffDivY;
        o->Effects.Add(wave);
    }
    // TextObject returns the new object, so the attribute can be added in the same statement.
    TextObject("Press start", "PRESS Z TO START", FontSystem, Sc["Blink"], 320)->Attrib |= 1u << AT_KEEP;
    TextObject("Ranking hint", "C: HIGH SCORES", FontSystem, Sc["Still"], 356)->Attrib |= 1u << AT_KEEP;
    TextObject("Credit", "A SAMPLE GAME MADE FROM CODE", FontSystem, Sc["Still"], 440)->Attrib |= 1u << AT_KEEP;
    TextObject("Select heading", "SELECT YOUR SHIP", FontBig, Sc["Still"], 70)->Attrib |= 1u << AT_KEEP;
    // Pattern 0 draws nothing, as with the texts, so this object is there for its script.
    o = NewObject("Select menu", KIND_EFFECT, {AT_KEEP}, SprTitle, 0, Sc["Select menu"]);
    o->Param[ZD_OBJECT::PARAM_APPEAR_Y] = 272;
    // Patterns 1 and 4 are those of the Falcon and the Tempest above, so the choice shows the ship
    // that is then flown; change them together.
    for (auto [name, ptn, script] : {std::tuple{"Select Falcon", 1, "Select item A"}, std::tuple{"Select Tempest", 4, "Select item B"}}) {
        o = NewObject(name, KIND_EFFECT, {AT_KEEP}, SprShips, ptn, Sc[script]);
        o->Param[ZD_OBJECT::PARAM_DEFENCE] = 0;
    }
    o = TextObject("Falcon name", "FALCON", FontSystem, Sc["Still"], 0);
    o->Attrib |= 1u << AT_KEEP;
    o = TextObject("Tempest name", "TEMPEST", FontSystem, Sc["Still"], 0);
    o->Attrib |= 1u << AT_KEEP;
    o = NewObject("Select frame", KIND_EFFECT, {AT_KEEP}, SprTitle, 2, Sc["Still"]);

    const char* opening[] = {"THE SKIES FELL SILENT ONE SPRING.", "A MACHINE ARMADA ROSE FROM THE",
                             "IRON CITADEL AND SWEPT ACROSS", "THE EMERALD LANDS.", "ONE PILOT IS LEFT.",
                             "TAKE WING. STRIKE FAST."};
    for (size_t i = 0; i < std::size(opening); i++) TextObject(("Opening " + std::to_string(i + 1)).c_str(), opening[i], FontSystem, Sc["Rising text"], 500);
    const char* ending[] = {"THE CITADEL HAS FALLEN.", "THE SKIES ARE QUIET ONCE MORE.", "",
                            "THANK YOU FOR PLAYING", "ZEPHYR STRIKE", "A SAMPLE GAME BUILT FROM CODE"};
    // The empty third line makes no object but keeps its number, so there is no "Ending 3" and the
    // next text is "Ending 4". Index 4, the game's name, is the one in the large font; moving the
    // lines means changing that number.
    for (size_t i = 0; i < std::size(ending); i++)
        if (*ending[i]) TextObject(("Ending " + std::to_string(i + 1)).c_str(), ending[i], i == 4 ? FontBig : FontSystem, Sc["Rising text"], 500);
    // These four messages are given AT_KEEP, unlike the rising texts of the opening and the
    // ending.
    TextObject("Stage 1 title", "STAGE 1  RIVER", FontBig, Sc["Stage title"], 200)->Attrib |= 1u << AT_KEEP;
    TextObject("Stage 2 title", "STAGE 2  CITADEL", FontBig, Sc["Stage title"], 200)->Attrib |= 1u << AT_KEEP;
    TextObject("Warning", "WARNING!  A HUGE ENEMY NEARS", FontSystem, Sc["Warning"], 220)->Attrib |= 1u << AT_KEEP;
    TextObject("Clear", "STAGE CLEAR", FontBig, Sc["Clear"], 200)->Attrib |= 1u << AT_KEEP;
}

}  // namespace zd_sample
