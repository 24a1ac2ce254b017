// The scripts: made empty on a roomy grid first, so that objects can name them, then filled cell
// by cell through the sheet writer, and at last cut down to the cells they use.
#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "sample_game_internal.h"
#include "zd_danmak.h"
#include "zd_path.h"

namespace zd_sample {

ZD_SCRIPT* GAME_BUILDER::NewScript(const char* title)
{
    ZD_SCRIPT* s = New<ZD_SCRIPT>(title);
    // A larger grid than the tool's default; the sixteen sheets are laid out afresh for it.
    s->Clear();
    s->SizeX = GRID_X;
    s->SizeY = GRID_Y;
    for (int i = 0; i < ZD_SCRIPT::ENTRY_MAX; i++) s->AddSheet();
    Sc[title] = s;
    return s;
}

SHEETW GAME_BUILDER::Entry(ZD_SCRIPT* s, int entry, const char* name)
{
    s->Sheets[entry]->Name = name;
    SHEETW w(s, entry, 1, 0, &Failed);
    w.EntryCell(entry);
    return w;
}

// The scripts are made empty first, so that objects can name them; WriteScripts fills them once
// every object they shoot, spawn or pick exists.
void GAME_BUILDER::Scripts()
{
    SystemScript = NewScript("System");
    SystemScript->Guid = GUID_SYSTEMSCRIPT;
    for (const char* name : {"Explosion", "Spark", "Graze spark", "Ship", "Option", "Shot", "Laser", "Missile", "Rocket",
                             "Bomb", "Bullet", "Accelerating bullet", "Item", "Fading item", "Dart", "Zigzag dart", "Wasp", "Wasp mirrored",
                             "Bunker", "Hauler", "Manta", "Boss", "Boss gun", "Popup", "Stage title", "Warning", "Clear", "Wing gun", "Logo",
                             "Blink", "Still", "Rising text", "Select menu", "Select item A", "Select item B"})
        NewScript(name);
}

// ---- the scripts' cells ----

void WriteScripts(std::map<std::string, ZD_SCRIPT*>& sc, const std::function<SHEETW(ZD_SCRIPT*, int, const char*)>& entry,
                  const std::function<int(const char*)> obj, const std::function<int(const char*)> se,
                  const std::function<int(const char*)> bgm, const std::map<std::string, ZD_DANMAK*>& dm,
                  const std::map<std::string, ZD_PATH*>& paths)
{
    const uint32_t white = 0xFFFFFFFFu, clear = 0x00FFFFFFu, noAdd = 0x00000000u;
    auto pattern = [&](const char* name) { return dm.at(name)->Guid; };

    // The system script: every object takes the entries its own script lacks from here. Each
    // entry ends its thread, except a hit flash and a death with the default explosion.
    {
        ZD_SCRIPT* s = sc.at("System");
        for (int j = 0; j < ZD_SCRIPT::ENTRY_MAX; j++) {
            if (j == 10) {
                SHEETW w = entry(s, j, "HIT FLASH");
                w.Colour(false, white, true, 0xFFA0A0A0u, 1, 1);
                w.Colour(false, white, true, noAdd, 6, 1);
                w.Stop(j);
            } else if (j == 11) {
                SHEETW w = entry(s, j, "DESTROYED");
                w.Attrib(AT_HIDDEN, true);
                w.Attrib(AT_ATTACK, false);
                w.StopShoot();
                w.Stop(0);
                w.Spawn(GUID_DEFEXPLOSION, GUID_DEFSEEXP);
                w.Erase();
            } else {
                entry(s, j, j == 0 ? "MAIN" : "RESERVED").Stop(j);
            }
        }
    }

    {  // explosions and sparks play their animation and go
        SHEETW w = entry(sc.at("Explosion"), 0, "MAIN");
        w.Layer(5);
        w.DrawMode(1, 2, 0);  // fire glows: added to what lies below
        w.Wait(27);
        w.Erase();
        SHEETW k = entry(sc.at("Spark"), 0, "MAIN");
        k.Layer(4);
        k.Wait(10);
        k.Erase();
        SHEETW g = entry(sc.at("Graze spark"), 0, "MAIN");
        g.Layer(4);
        g.VelocityRandom(-150, -150, 150, 150);
        g.Colour(true, clear, false, noAdd, 14, 1);
        g.Erase();
    }

    {  // the ship: flies in from below, then the player steers it
        ZD_SCRIPT* s = sc.at("Ship");
        SHEETW w = entry(s, 0, "LAUNCH");
        w.Layer(3);
        w.MoveTo(false, 0, -176, 48).Wait(1);
        w.Attrib(AT_CONTROL, true);
        w.Attrib(AT_HITTABLE, true);
        w.Start(1);
        w.Stop(0);
        // thread 1 keeps the gauges in variables for the HUD's work parts: 0 the charge (its
        // maximum is 100), 1 the graze meter (0 to 50) in percent; a full charge makes the ship glow
        SHEETW h = entry(s, 1, "HUD");
        h.Calc(0, Const(100), Const(0), 2);  // variable 2: a full charge
        h.Label(1);
        h.Get(5, 0, 0);
        h.Get(5, 1, 1);
        h.Clamp(1, 0, 50, true, 0, 100);
        h.IfVar(0, Var(0), 2);
        {
            SHEETW b = h.Branch();
            b.Colour(false, white, true, 0xFF383838u, 10, 1);
            b.Colour(false, white, true, noAdd, 10, 1);
            b.Goto(1);
        }
        h.Wait(1);
        h.Goto(1);
        // thread 11: shot down; blow up, come back from below, blink while invulnerable. The ship
        // is kept while below the screen: an object that leaves the screen once seen is dropped.
        SHEETW d = entry(s, 11, "LOST");
        d.Attrib(AT_KEEP, true);
        d.Attrib(AT_CONTROL, false);
        d.Attrib(AT_ATTACK, false);
        d.Attrib(AT_HIDDEN, true);
        d.Spawn(obj("Big explosion"), se("death"));
        d.Wait(50);
        d.MoveTo(true, 192, 560, 1).Wait(1);
        d.Attrib(AT_HIDDEN, false);
        d.MoveTo(false, 0, -176, 48).Wait(1);
        d.Attrib(AT_CONTROL, true);
        d.Attrib(AT_ATTACK, true);
        d.Loop(0, 8);
        d.Colour(true, 0x50FFFFFFu, false, noAdd, 4, 1);
        d.Colour(true, white, false, noAdd, 4, 1);
        d.LoopEnd(0);
        d.Attrib(AT_KEEP, false);
        d.Attrib(AT_HITTABLE, true);
        d.Stop(11);
    }

    {
        SHEETW w = entry(sc.at("Option"), 0, "MAIN");
        w.Layer(3);
        w.Stop(0);
    }

    for (const char* name : {"Shot", "Rocket", "Missile"}) {  // shots burst into a spark on what they hit
        ZD_SCRIPT* s = sc.at(name);
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(4);
        if (std::string(name) == "Rocket") w.Speed(1400, 24, false).Wait(0);
        if (std::string(name) == "Missile") {
            w.Wait(6);
            w.Homing(3, 700, 800, 90);
        }
        w.Stop(0);
        SHEETW h = entry(s, 9, "HIT");
        h.Attrib(AT_HIDDEN, true);
        h.Attrib(AT_ATTACK, false);
        h.Spawn(obj("Spark"), 0);
        h.Erase();
    }
    {  // the laser goes through
        ZD_SCRIPT* s = sc.at("Laser");
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(4);
        w.Stop(0);
        entry(s, 9, "HIT").Stop(9);
    }
    {  // the bomb's shock wave grows and fades
        SHEETW w = entry(sc.at("Bomb"), 0, "MAIN");
        w.Layer(3);
        w.Scale(10, 1).Wait(1);
        w.Scale(260, 30).Wait(0);
        w.Colour(true, clear, true, 0x00402000u, 70, 1);
        w.Erase();
    }
    for (const char* name : {"Bullet", "Accelerating bullet"}) {
        ZD_SCRIPT* s = sc.at(name);
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(2);
        w.Attrib(13, true);  // convertible: the warning before the boss turns every bullet into a spark
        if (std::string(name) != "Bullet") w.Speed(300, 60, true).Wait(0);
        w.Stop(0);
        entry(s, 9, "HIT SHIP").Erase();
        SHEETW k = entry(s, 11, "ERASED");
        k.Attrib(AT_HIDDEN, true);
        k.Attrib(AT_ATTACK, false);
        k.Spawn(obj("Spark"), 0);
        k.Erase();
    }
    for (const char* name : {"Item", "Fading item"}) {  // items pop up, then drift down; picked up they chime and go
        ZD_SCRIPT* s = sc.at(name);
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(5);
        w.Velocity(0, -150);
        w.Wait(24);
        w.Velocity(0, 70);
        if (std::string(name) == "Fading item") {
            // left lying too long, it dims and gives what a power item gives
            w.Wait(150);
            w.Colour(true, 0xFF909090u, false, noAdd, 20, 0);
            w.SetItem(obj("Power item"));
        }
        w.Stop(0);
        SHEETW p = entry(s, 11, "PICKED");
        p.Sound(se("item"));
        p.Erase();
    }

    SHOT small;
    small.Bullet = obj("Small bullet");
    small.Speed = 280;
    small.Sound = se("enemy_shot");
    {  // darts dive, fire at the ship twice and leave at the bottom; death comes from the system script
        SHEETW w = entry(sc.at("Dart"), 0, "MAIN");
        w.IfPlaceParam(0, 0, 1);
        {
            SHEETW b = w.Branch();  // placed with parameter A 1: it dives, then sweeps round a quarter turn
            b.Velocity(0, 220);
            b.Wait(20);
            b.Turn(1, 3, 220, 30).Wait(1);
            b.Shoot(small).Wait(0);
            b.Stop(0);
        }
        w.Velocity(0, 220);
        w.Wait(28);
        w.Shoot(small).Wait(0);
        w.Wait(50);
        SHOT three = small;
        three.Count = 3;
        three.Spread = 30;
        w.IfPosition(0, 0, 0, 1);
        {
            SHEETW b = w.Branch();  // the three-way only while the ship is still below
            b.Shoot(three).Wait(0);
            b.Goto(7);
        }
        w.Label(7);
        w.Stop(0);
    }
    {
        SHEETW w = entry(sc.at("Zigzag dart"), 0, "MAIN");
        w.Loop(0, 6);
        w.Velocity(160, 170);
        w.Wait(26);
        w.IfRandom(35);
        {
            SHEETW b = w.Branch();  // sometimes a shot at the turn
            b.Shoot(small).Wait(0);
            b.Goto(5);
        }
        w.Label(5);
        w.Velocity(-160, 170);
        w.Wait(26);
        w.LoopEnd(0);
        w.Stop(0);
    }
    for (auto [name, path] : {std::pair{"Wasp", "Swoop"}, std::pair{"Wasp mirrored", "Swoop mirrored"}}) {
        SHEETW w = entry(sc.at(name), 0, "MAIN");
        w.Path(paths.at(path)->Guid).Wait(1);
        SHOT needles;
        needles.Bullet = obj("Needle");
        needles.Count = 2;
        needles.Spread = 12;
        needles.Speed = 380;
        needles.Sound = se("enemy_shot");
        w.Shoot(needles).Wait(0);
        // a sixth of a turn round the ship at the distance it keeps, then away
        w.Orbit(name == std::string("Wasp") ? 60 : -60, 0, true, true, 40, 0, 0, false).Wait(1);
        w.Velocity(0, -320);
        w.Stop(0);
    }
    {  // bunkers ride the ground, turn their barrel to the ship and fire three-way bursts
        ZD_SCRIPT* s = sc.at("Bunker");
        SHEETW w = entry(s, 0, "MAIN");
        w.Layer(8);
        w.Label(1);
        w.RotateToward(1, 16).Wait(1);
        SHOT burst;
        burst.Bullet = obj("Blue bullet");
        burst.Count = 3;
        burst.Spread = 24;
        burst.Aim = 3;  // along the barrel
        burst.Speed = 240;
        burst.OffY = 14;
        burst.Sound = se("enemy_shot");
        w.Shoot(burst).Wait(0);
        w.Wait(70);
        w.Goto(1);
        SHEETW d = entry(s, 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.StopShoot();
        d.Stop(0);
        d.Spawn(obj("Big explosion"), se("explode_big"));
        d.Erase();
    }
    {  // haulers crawl down spraying fans, and hurry off once they have fired eight
        SHEETW w = entry(sc.at("Hauler"), 0, "MAIN");
        w.Velocity(0, 90);
        w.StopWork(false, 1, false);  // work slot 1 counts the fans
        w.Loop(0, 12);
        w.Wait(45);
        SHOT fan;
        fan.Bullet = obj("Small bullet");
        fan.Count = 5;
        fan.Spread = 60;
        fan.Aim = 2;
        fan.Speed = 200;
        fan.Sound = se("enemy_shot");
        w.Shoot(fan).Wait(0);
        w.Work(0, 0, 1, 1, 1);
        w.IfWork(2, 1, 7);  // more than seven
        {
            SHEETW b = w.Branch();  // fleeing, it is worth half
            b.Velocity(0, 160);
            b.SetScore(0, 0, 250);
            b.Goto(3);
        }
        w.Label(3);
        w.LoopEnd(0);
        w.Stop(0);
        SHEETW d = entry(sc.at("Hauler"), 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        d.StopShoot();
        d.Stop(0);
        d.Spawn(obj("Big explosion"), se("explode_big"));
        d.Erase();
    }
    {  // the manta stops, lays down three bullet patterns and leaves
        ZD_SCRIPT* s = sc.at("Manta");
        SHEETW w = entry(s, 0, "MAIN");
        w.Child(0, obj("Wing gun"), -46, 6, 6);  // under the wings, drawn behind the body
        w.Child(1, obj("Wing gun"), 46, 6, 6);
        w.Start(1);
        w.MoveTo(false, 0, 150, 80).Wait(1);
        w.Danmaku(pattern("Ring"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Danmaku(pattern("Spiral"), obj("Small bullet"), 0, 1);
        w.Danmaku(pattern("Stream"), obj("Needle"), se("enemy_shot"), 1);
        w.Velocity(0, -120);
        w.Stop(0);
        // both wing guns shot down within a second of each other: a bonus
        SHEETW g = entry(s, 1, "WINGS");
        g.WaitChildren(60, true, {1, 2});
        {
            SHEETW b = g.Branch();
            b.Sound(se("extend"));
            b.AddScore(3000);
            b.Colour(false, white, true, 0xFF606060u, 1, 1);
            b.Colour(false, white, true, noAdd, 20, 1);
            b.Stop(1);
        }
        g.Stop(1);
        SHEETW d = entry(s, 11, "DESTROYED");
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        d.StopShoot();
        d.Stop(0);
        SHOT debris;
        debris.Bullet = obj("Explosion");
        debris.Random = true;
        debris.Count = 5;
        debris.Spread = 360;
        debris.Aim = 2;
        debris.Speed = 120;
        debris.Everywhere = true;
        debris.Sound = se("explode_big");
        d.Shoot(debris).Wait(1);
        d.Spawn(obj("Big explosion"), 0);
        d.Erase();
    }
    {  // the boss
        ZD_SCRIPT* s = sc.at("Boss");
        SHEETW w = entry(s, 0, "PHASE 1");
        w.MusicCmd(bgm("boss"));
        w.MoveTo(true, 192, 120, 150).Wait(1);
        w.Attrib(AT_HITTABLE, true);
        w.Start(1);
        w.Start(2);
        w.Label(1);
        w.Danmaku(pattern("Spiral"), obj("Small bullet"), 0, 1);
        SHOT fan;
        fan.Bullet = obj("Needle");
        fan.Count = 7;
        fan.Spread = 60;
        fan.Interval = 14;
        fan.Volleys = 3;
        fan.Speed = 330;
        fan.OffY = 30;
        fan.Sound = se("enemy_shot");
        w.Shoot(fan).Wait(1);
        w.Danmaku(pattern("Ring"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Wait(20);
        w.Goto(1);

        SHEETW m = entry(s, 1, "WANDER");
        m.MoveRandom(96, 90, 288, 150, 90).Wait(1);
        m.Wait(30);

        SHEETW watch = entry(s, 2, "PHASE WATCH");
        watch.IfLife(50, true);
        {
            SHEETW b = watch.Branch();  // half its life gone: the core opens and phase 2 begins
            b.Anime(12);
            b.Stop(0);
            b.StopShoot();
            b.Colour(false, white, true, 0xFF606060u, 1, 1);
            b.Colour(false, white, true, noAdd, 20, 1);
            b.Work(3, 0, 2, 1, 0);  // tells the gun on the arm to blow up
            b.Start(3);
            b.Stop(2);
        }

        SHEETW two = entry(s, 3, "PHASE 2");
        two.Label(2);
        two.Danmaku(pattern("Flower"), obj("Big bullet"), se("enemy_shot"), 1);
        SHOT triple;
        triple.Bullet = obj("Big bullet");
        triple.Count = 3;
        triple.Spread = 40;
        triple.Interval = 10;
        triple.Volleys = 4;
        triple.Speed = 300;
        triple.OffY = 30;
        triple.Sound = se("enemy_shot");
        two.Shoot(triple).Wait(1);
        two.Danmaku(pattern("Spray"), obj("Diamond"), 0, 1);
        two.Goto(2);

        SHEETW d = entry(s, 11, "DESTROYED");
        d.Stop(0);
        d.Stop(1);
        d.Stop(2);
        d.Stop(3);
        d.StopShoot();
        d.StopMotion();
        d.Loop(0, 8);
        SHOT blast;
        blast.Bullet = obj("Big explosion");
        blast.Random = true;
        blast.Count = 3;
        blast.Spread = 360;
        blast.Aim = 2;
        blast.Speed = 90;
        blast.Everywhere = true;
        blast.Sound = se("explode_big");
        d.Shoot(blast).Wait(1);
        d.Wait(8);
        d.LoopEnd(0);
        d.Convert(obj("Spark"), 1);  // what it fired goes with it
        // the wreck bursts: its second sprite, the explosions', plays the big blast
        d.SpritePattern(1);
        d.Anime(-2);
        d.Wait(27);
        d.Attrib(AT_HIDDEN, true);
        d.Attrib(AT_ATTACK, false);
        d.Wait(150);
        d.NextStage(0, true);  // the stage ends at once: on to the next one
        d.Erase();
    }
    {  // the gun at the end of the boss's arm, which blows up when the boss's second phase begins
        ZD_SCRIPT* s = sc.at("Boss gun");
        SHEETW w = entry(s, 0, "MAIN");
        w.Start(2);
        w.Wait(120);
        w.Label(1);
        w.Danmaku(pattern("Gun burst"), obj("Blue bullet"), se("enemy_shot"), 1);
        w.Wait(40);
        w.Goto(1);
        SHEETW k = entry(s, 2, "BOSS SIGNAL");
        k.IfWork(0, 2, 1).P(0, 1);  // waits for the boss's word in work slot 2
        {
            SHEETW b = k.Branch();
            b.Destroy();
            b.Stop(2);
        }
        k.Stop(2);
    }
    {  // the manta's wing guns: aimed shots until they are shot down (the system script's death)
        SHEETW w = entry(sc.at("Wing gun"), 0, "MAIN");
        w.Wait(50);
        w.Label(1);
        w.Shoot(small).Wait(0);
        w.Wait(70);
        w.Goto(1);
    }
    {  // texts
        SHEETW p = entry(sc.at("Popup"), 0, "MAIN");
        p.Layer(1);
        p.Sound(se("extend"));
        p.MoveTo(false, 0, 200, 30).Wait(1);
        p.Wait(50);
        p.Colour(true, clear, false, noAdd, 20, 1);
        p.Erase();

        SHEETW t = entry(sc.at("Stage title"), 0, "MAIN");
        t.Layer(1);
        t.Colour(true, clear, false, noAdd, 1, 1);
        t.Colour(true, white, false, noAdd, 30, 1);
        t.Wait(100);
        t.Colour(true, clear, false, noAdd, 30, 1);
        t.Erase();

        // the warning clears the screen, slows the citadel down and bathes it in red
        SHEETW w = entry(sc.at("Warning"), 0, "MAIN");
        w.Layer(1);
        w.Sound(se("pause"));
        w.Convert(obj("Spark"), 1);
        w.ScrollSpeed(1, 0, 40, 90);
        w.ScrollColour(1, 0xFFFF9080u, 40, 0);
        w.Loop(0, 5);
        w.Colour(true, 0x30FF4040u, false, noAdd, 15, 1);
        w.Colour(true, 0xFFFF6060u, false, noAdd, 15, 1);
        w.LoopEnd(0);
        w.ScrollColour(1, white, 60, 0);
        w.Erase();

        // the stage clear: a bonus, one more clear counted in global flag 0 (kept with the scores),
        // and the forest rushing past
        SHEETW c = entry(sc.at("Clear"), 0, "MAIN");
        c.Layer(1);
        c.Colour(true, clear, false, noAdd, 1, 1);
        c.Colour(true, white, false, noAdd, 30, 1);
        c.AddScore(10000);
        c.Global(1, 0, 0, false);
        c.Calc(0, Var(0), Const(1), 0);
        c.Global(1, 0, 0, true);
        c.ScrollSpeed(1, 0, 400, 60);
        c.Wait(100);
        c.Colour(true, clear, false, noAdd, 30, 1);
        c.Erase();

        SHEETW l = entry(sc.at("Logo"), 0, "MAIN");
        l.Layer(5);
        l.Start(1);
        l.Scale(5, 1).Wait(1);
        l.Scale(100, 45).Wait(1);
        l.Label(1);
        l.MoveTo(false, 0, 6, 40).Wait(1);
        l.MoveTo(false, 0, -6, 40).Wait(1);
        l.Goto(1);
        SHEETW sh = entry(sc.at("Logo"), 1, "SHIMMER");  // the heat shimmer swells and settles
        sh.Label(1);
        sh.Effect(0, false, 90, {7, 40, 100}, 1);
        sh.Effect(0, false, 90, {2, 40, 100}, 1);
        sh.Goto(1);

        SHEETW b = entry(sc.at("Blink"), 0, "MAIN");
        b.Start(1);
        b.Label(1);
        b.Colour(true, 0x30FFFFFFu, false, noAdd, 25, 1);
        b.Colour(true, white, false, noAdd, 25, 1);
        b.Goto(1);
        SHEETW z = entry(sc.at("Blink"), 1, "PRESSED");  // the press of button 1 lights the text up
        z.IfButton(false, true, 1);
        {
            SHEETW f = z.Branch();
            f.Stop(0);
            f.Colour(true, white, true, 0xFFFFFFFFu, 1, 1);
            f.Colour(true, white, true, noAdd, 12, 1);
            f.Stop(1);
        }
        z.Stop(1);

        entry(sc.at("Still"), 0, "MAIN").Stop(0);

        SHEETW r = entry(sc.at("Rising text"), 0, "MAIN");
        r.Velocity(0, -70);
        r.Stop(0);
    }
    {  // the ship select: a menu over two items that light up under the cursor
        SHEETW m = entry(sc.at("Select menu"), 0, "MAIN");
        m.Child(0, obj("Select Falcon"), -110, 0, 0);
        m.Child(1, obj("Select Tempest"), 110, 0, 0);
        m.Menu(true, se("cursor"), se("decide"), se("cancel"), false, 1);
        m.Wait(40);
        m.NextStage(0, true);
        m.Stop(0);

      for (auto [script, name] : {std::pair{"Select item A", "Falcon name"}, std::pair{"Select item B", "Tempest name"}}) {
        ZD_SCRIPT* s = sc.at(script);
        SHEETW w = entry(s, 0, "MAIN");
        w.Child(0, obj(name), 0, 56, 0);
        w.Child(1, obj("Select frame"), 0, 8, 5);  // drawn behind the ship
        w.Start(12);
        w.Stop(0);
        // thread 12 runs while the item is ready; work slot 0 says what the menu makes of it
        SHEETW t = entry(s, 12, "MENU ITEM");
        t.Label(1);
        t.IfWork(0, 0, 1);
        {
            SHEETW b = t.Branch();  // under the cursor
            b.Colour(true, white, false, noAdd, 6, 0);
            b.Scale(130, 8).Wait(0);
            b.Goto(2);
        }
        t.Skip(2);
        t.IfWork(0, 0, 3);
        {
            SHEETW b = t.Branch();  // chosen
            b.Colour(false, white, true, 0xFF808080u, 10, 0);
            b.Scale(170, 20).Wait(1);
            b.Stop(12);
        }
        t.Skip(2);
        t.IfWork(0, 0, 4);
        {
            SHEETW b = t.Branch();  // not chosen
            b.Colour(true, 0x40FFFFFFu, false, noAdd, 20, 1);
            b.Stop(12);
        }
        t.Skip(1);
        t.Colour(true, 0xFF808090u, false, noAdd, 6, 0);
        t.Scale(100, 8).Wait(0);
        t.Label(2);
        t.Wait(1);
        t.Goto(1);
      }
    }
}

// Scripts are written on a roomy grid and then cut down to the cells they use, so that the stored
// sheets stay small. Every grid is at least as large as the system script's, from which sheets
// are copied into the entries a script lacks.
void GAME_BUILDER::FitGrids()
{
    auto used = [](const ZD_SCRIPT* s) {
        int columns = 2, rows = 1;
        for (const ZD_SCRIPT_SHEET* sheet : s->Sheets)
            for (int32_t j = 0; j < sheet->Cells.Count; j++)
                if (!sheet->Cells[j]->IsEmpty()) {
                    columns = std::max(columns, j % s->SizeX + 1);
                    rows = std::max(rows, j / s->SizeX + 1);
                }
        return std::pair{columns, rows};
    };
    auto [sysColumns, sysRows] = used(SystemScript);
    for (auto& [name, s] : Sc) {
        auto [columns, rows] = used(s);
        columns = std::max(columns, sysColumns);
        rows = std::max(rows, sysRows);
        for (ZD_SCRIPT_SHEET* sheet : s->Sheets) {
            ZD_SCRIPT_SHEET fitted;
            fitted.CopyResized(sheet, s->SizeX, s->SizeY, columns, rows);
            sheet->Clear();
            sheet->CopyResized(&fitted, columns, rows, columns, rows);
        }
        s->SizeX = columns;
        s->SizeY = rows;
    }
}

}  // namespace zd_sample
