// What the sample game's files share: the numbers and the canvas the art is drawn with, the sheets
// and maps the art hands to the builder, the sound and music makers, the sheet writer and the
// builder that puts the definitions together. Private to the sample game's own files.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zd_mng.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_sprite.h"

class ZD_DANMAK;
class ZD_FONT;
class ZD_GROUP;
class ZD_LAYOUT;
class ZD_MUSIC;
class ZD_OBJECT;
class ZD_PATH;
class ZD_PLAYER;
class ZD_SCROLL;
class ZD_SOUND;
class ZD_STAGE;

namespace zd_sample {

using BYTES = std::vector<uint8_t>;
using MEMBERS = std::vector<std::pair<std::string, BYTES>>;

// ---- deterministic numbers (canvas.cpp) ----

// xorshift32: the art and the melodies draw from their own seeds, never from the clock.
struct DICE {
    uint32_t State;
    explicit DICE(uint32_t seed) : State(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
};

uint32_t Hash3(int32_t x, int32_t y, uint32_t seed);
float Hash01(int32_t x, int32_t y, uint32_t seed);
// Value noise that repeats every `period` pixels, so tiles cut from it join without seams.
float PeriodicNoise(float x, float y, int32_t cell, int32_t period, uint32_t seed);
float Fractal(float x, float y, int32_t period, uint32_t seed);

// ---- colours and the canvas: 0xAARRGGBB pixels (canvas.cpp) ----

constexpr uint32_t Rgb(int r, int g, int b, int a = 255)
{
    return static_cast<uint32_t>(a & 255) << 24 | static_cast<uint32_t>(r & 255) << 16 |
           static_cast<uint32_t>(g & 255) << 8 | static_cast<uint32_t>(b & 255);
}

inline int ChA(uint32_t c) { return static_cast<int>(c >> 24); }
inline int ChR(uint32_t c) { return static_cast<int>((c >> 16) & 255); }
inline int ChG(uint32_t c) { return static_cast<int>((c >> 8) & 255); }
inline int ChB(uint32_t c) { return static_cast<int>(c & 255); }

inline int Clamp255(float v)
{
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<int>(v + 0.5f);
}

uint32_t Mix(uint32_t a, uint32_t b, float t);
uint32_t Shade(uint32_t c, float f);
uint32_t WithAlpha(uint32_t c, int a);

struct CANVAS {
    int W = 0, H = 0;
    std::vector<uint32_t> Px;

    CANVAS(int w, int h) : W(w), H(h), Px(static_cast<size_t>(w) * h, 0) {}

    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
    uint32_t Get(int x, int y) const { return In(x, y) ? Px[static_cast<size_t>(y) * W + x] : 0; }
    void Set(int x, int y, uint32_t c)
    {
        if (In(x, y)) Px[static_cast<size_t>(y) * W + x] = c;
    }
    // Source-over blending of a colour with its own alpha.
    void Blend(int x, int y, uint32_t c);
    void Fill(int x, int y, int w, int h, uint32_t c);
    void BlendFill(int x, int y, int w, int h, uint32_t c);
    void Disc(float cx, float cy, float r, uint32_t c);
    // A soft glow: alpha falls off with the distance from the centre.
    void Glow(float cx, float cy, float r, uint32_t c);
    void Ring(float cx, float cy, float r0, float r1, uint32_t c);
    // Even-odd scanline fill of a polygon given in pixel coordinates.
    void Poly(const std::vector<std::pair<float, float>>& p, uint32_t c);
    void Line(float x0, float y0, float x1, float y1, uint32_t c);
    // Transparent pixels of the box that touch an opaque one become the outline colour.
    void Outline(int x0, int y0, int w, int h, uint32_t c);
    // The left half of the box copied mirrored onto its right half.
    void MirrorX(int x0, int y0, int w, int h);
    void Blit(const CANVAS& src, int sx, int sy, int w, int h, int dx, int dy);
};

// PNG bytes of the canvas (RGBA, 8 bits a channel).
BYTES EncodePng(const CANVAS& c);
// 24-bit bottom-up BMP, the loading picture's format.
BYTES EncodeBmp24(const CANVAS& c);

// ---- the 5 by 7 glyphs of printable ASCII, space to tilde (glyphs.cpp) ----

bool GlyphBit(int index, int x, int y);
// Draws a string in the 5x7 glyphs at a pixel scale, with a top-to-bottom colour ramp.
void DrawGlyphText(CANVAS& c, int x, int y, const std::string& text, int scale, uint32_t top, uint32_t bottom);

// ---- sprite sheets: each image is drawn together with the pattern records cut from it ----

struct PTNDEF {
    int Bank = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    float CX = 0.0f, CY = 0.0f;
    std::vector<ZD_RECTF> Att, Def;
};

struct ANIMDEF {
    int Loop = 0;
    std::vector<std::pair<int, int>> Frames;  // pattern number, count
};

struct SPRITEDEF {
    std::string Title;
    std::vector<std::string> Banks;  // image names, bank by bank
    std::vector<std::pair<int, int>> BankSizes;
    std::vector<PTNDEF> Ptns;
    std::vector<ANIMDEF> Anims;

    // Adds a pattern with its pivot at the centre; returns its number, counted from 1.
    int Add(int bank, int x, int y, int w, int h)
    {
        PTNDEF p;
        p.Bank = bank;
        p.X = x;
        p.Y = y;
        p.W = w;
        p.H = h;
        p.CX = w / 2.0f;
        p.CY = h / 2.0f;
        Ptns.push_back(p);
        return static_cast<int>(Ptns.size());
    }
    PTNDEF& Last() { return Ptns.back(); }
    void Att(float x, float y, float w, float h) { Ptns.back().Att.push_back(ZD_RECTF{x, y, w, h}); }
    void Def(float x, float y, float w, float h) { Ptns.back().Def.push_back(ZD_RECTF{x, y, w, h}); }
    int Anim(int loop, std::vector<std::pair<int, int>> frames)
    {
        Anims.push_back(ANIMDEF{loop, std::move(frames)});
        return static_cast<int>(Anims.size());  // the pattern selector -n plays animation n - 1
    }
};

// Named image files made by the art code, kept in the order they are made.
struct IMAGES {
    MEMBERS* pMembers;
    void Put(const std::string& name, const CANVAS& c) { pMembers->emplace_back(name, EncodePng(c)); }
};

// sprite_art.cpp: what flies and what it fires
SPRITEDEF ArtShips(IMAGES& img);
SPRITEDEF ArtOptions(IMAGES& img);
SPRITEDEF ArtShots(IMAGES& img);
SPRITEDEF ArtEnemies(IMAGES& img);
SPRITEDEF ArtBullets(IMAGES& img);
SPRITEDEF ArtExplosions(IMAGES& img);
SPRITEDEF ArtItems(IMAGES& img);

// screen_art.cpp: the HUD, the title, the fonts and the loading picture
SPRITEDEF ArtHud(IMAGES& img, int playX, int playW);
SPRITEDEF ArtTitle(IMAGES& img);
SPRITEDEF ArtFont(IMAGES& img, const std::string& name, int scale, uint32_t top, uint32_t bottom);
CANVAS LoadingPicture();

// ---- tile sets and maps (tiles.cpp) ----

constexpr int TILE = 32;

struct TILEMAP {
    int W = 0, H = 0;
    std::vector<uint32_t> Words;  // row by row; 0 for an empty cell
    TILEMAP(int w, int h) : W(w), H(h), Words(static_cast<size_t>(w) * h, 0) {}
    uint32_t& At(int x, int y) { return Words[static_cast<size_t>(y) * W + x]; }
};

// A pixel of deep space: a faint nebula with scattered stars.
uint32_t StarAt(int x, int y, uint32_t seed);
TILEMAP ForestMap(IMAGES& img);
TILEMAP CloudMap(IMAGES& img);
void SpaceTiles(IMAGES& img);
TILEMAP StarMap(int w, int h);
TILEMAP BaseMap(IMAGES& img);

// ---- sound (sound.cpp) and music (music.cpp) ----

constexpr int RATE = 22050;

// A noise source whose sequence depends only on its seed.
struct NOISE {
    uint32_t State;
    explicit NOISE(uint32_t seed) : State(seed | 1) {}
    float Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return static_cast<float>(State >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

inline float Square(float phase, float duty)
{
    return phase - std::floor(phase) < duty ? 1.0f : -1.0f;
}

inline float Triangle(float phase)
{
    float p = phase - std::floor(phase);
    return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}

void SoundEffects(MEMBERS& m);

struct SONG {
    const char* Name;
    int Bpm;
    int Root;                  // MIDI note of the key's tonic
    bool Minor;
    std::vector<int> Chords;   // scale degree (0 to 6) of each bar
    uint32_t Seed;
    float LeadDuty;
    bool Drums;
};

// Every song, in the order Music adds them.
std::span<const SONG> SongList();
void Music(MEMBERS& m);

// ---- writing scripts: commands laid down a column of a sheet (sheet_writer.cpp) ----

// Attribute bits of live objects.
enum {
    AT_ATTACK = 0,
    AT_HITTABLE = 1,
    AT_SCROLL = 2,
    AT_FACE_MOTION = 3,
    AT_JOINTS = 4,
    AT_KEEP = 7,
    AT_HIDDEN = 8,
    AT_CONTROL = 10,
    AT_SHADOW = 12,
    AT_FOCUS = 14,
};

// Collision kinds: what an object's attack reaches and what reaches it.
enum {
    KIND_ENEMY = 0,      // hurts the ship, hit by player shots
    KIND_EFFECT = 1,     // nothing reaches it while it cannot be hit
    KIND_BULLET = 2,     // hurts the ship, erased by bombs
    KIND_SHIP = 4,       // picks up items
    KIND_SHOT = 5,       // hits enemies
    KIND_BOMB = 8,       // hits enemies and bullets
    KIND_ITEM = 9,       // picked up by the ship
};

struct CELL {
    ZD_SCRIPT_LOGIC* C;
    CELL& P(int i, int32_t v)
    {
        C->Param[i] = v;
        return *this;
    }
    CELL& Wait(int32_t wait, int32_t frame = 0)
    {
        C->Wait = wait;
        C->Frame = frame;
        return *this;
    }
    CELL& Out(int32_t dir)
    {
        C->OutDir = dir;
        return *this;
    }
};

// Parameters of the shoot command.
struct SHOT {
    int32_t Bullet = 0;  // object GUID
    int32_t Count = 1;
    int32_t Spread = 0;  // degrees across the fan
    int32_t Interval = 1;
    int32_t Volleys = 1;
    int32_t Aim = 0;     // 0 at player 0's ship, 1 along the motion, 2 absolute, 3 along the rotation
    int32_t Angle = 0;
    int32_t Speed = 200;
    int32_t Sound = 0;
    int32_t OffX = 0, OffY = 0;
    bool Random = false;
    bool Everywhere = false;
};

// An operand of the variable commands: a constant, or the number of a variable.
struct OPERAND {
    bool Constant;
    int32_t Value;
};
inline OPERAND Const(int32_t v) { return OPERAND{true, v}; }
inline OPERAND Var(int32_t v) { return OPERAND{false, v}; }

class SHEETW {
public:
    SHEETW(ZD_SCRIPT* script, int sheet, int column, int row, bool* failed)
        : pScript(script), Sheet(sheet), Column(column), Row(row), pFailed(failed)
    {
    }

    // The column a branch (result 4) of the cell just put lands in.
    SHEETW Branch() const { return SHEETW(pScript, Sheet, Column + 1, Row - 1, pFailed); }
    void Skip(int rows) { Row += rows; }

    // group 1: the entry cell that starts a thread
    CELL EntryCell(int entry);

    // group 2 and 3: flow, threads, attributes
    CELL Goto(int key);
    CELL Label(int key);
    CELL Wait(int frames);
    CELL Erase();
    CELL Loop(int reg, int count);
    CELL LoopEnd(int reg);
    CELL Attrib(int bit, bool on);
    CELL Start(int thread);
    CELL Stop(int thread);
    CELL IfWork(int op, int slot, int value);
    CELL Menu(bool horizontal, int moveSe, int decideSe, int cancelSe, bool cancel, int mode);
    CELL Layer(int layer, int depth = 0);
    CELL IfRandom(int percent);
    CELL IfLife(int percent, bool hold);
    CELL NextStage(int stage, bool now);
    // Branches when placement parameter A (which 0) or B (1) compares to value: 0 equal, 1 not, 2 above, 3 below.
    CELL IfPlaceParam(int op, int which, int value);
    // Work slot `slot` of the target (0 the owner, 1 its parent, 2 child slot `child`, 3 its joint
    // objects) gets value by the operation: 0 set, 1 add, 2 subtract, 3 multiply, 4 divide.
    CELL Work(int target, int child, int slot, int value, int operation);
    CELL StopWork(bool all, int slot, bool keepValue);
    // The object whose item slots apply when the owner is picked up.
    CELL SetItem(int object);
    // Branches when button (1 to 8) is held or newly pressed; with hold the thread waits for it.
    CELL IfButton(bool held, bool hold, int button);
    // The owner dies as if shot down: thread 11 starts and its death object appears.
    CELL Destroy();

    // group 4: motion
    CELL Velocity(int vx, int vy);
    CELL VelocityRandom(int vx0, int vy0, int vx1, int vy1);
    CELL MoveTo(bool absolute, int x, int y, int frames);
    CELL MoveRandom(int x0, int y0, int x1, int y1, int frames);
    CELL Turn(int mode, int degrees, int speed, int frames);
    CELL Homing(int mode, int speed, int turn, int frames);
    CELL Scale(int percent, int frames, bool relative = false);
    CELL RotateToward(int mode, int frames);
    CELL Speed(int speed, int frames, bool relative);
    CELL Path(int path);
    CELL StopMotion();
    // Branches when the target (0 player 0's ship, 1 the parent, 2 child slot `child`) lies, seen
    // from the owner: 0 above, 1 below, 2 left, 3 right, 4 to 7 the diagonals, 8 nearer than distance.
    CELL IfPosition(int target, int child, int distance, int test);
    // Circles the target (as for IfPosition) to the end angle and radius, each absolute or added to
    // where the owner stands, over the frames; turnOwner turns the owner with its way round.
    CELL Orbit(int degrees, int radius, bool relativeAngle, bool relativeRadius, int frames, int target, int child,
               bool turnOwner);

    // groups 5 to 7: shooting, children, appearance, sound
    CELL Shoot(const SHOT& s);
    // One object left where the owner is (an explosion, a spark): a single still bullet.
    CELL Spawn(int object, int sound);
    CELL Danmaku(int pattern, int bullet, int sound, int wait);
    CELL StopShoot();
    CELL Child(int slot, int object, int x, int y, int order);
    // Every object marked convertible (attribute 13) becomes `object`, on each of the frames.
    CELL Convert(int object, int frames);
    // Which sprite of the object's list it draws.
    CELL SpritePattern(int sprite);
    // The pattern selector: a pattern number, or -n for animation n - 1.
    CELL Anime(int selector);
    // Tweens colour pair 0: the multiplying colour and/or the adding one.
    CELL Colour(bool mul, uint32_t mulTo, bool add, uint32_t addTo, int frames, int wait);
    CELL DrawMode(int filter, int blend, int address);
    // Tweens the owner's mesh effect of the kind (0 raster x, 1 raster y, 2 UV scroll) to the targets.
    CELL Effect(int kind, bool relative, int frames, std::initializer_list<int32_t> targets, int wait);
    CELL Sound(int sound);
    CELL MusicCmd(int music);

    // groups 8 to 10: scroll, score, variables
    CELL ScrollSpeed(int layerId, int sx, int sy, int frames);
    // The layers of the stage with the ID tween their colour to `colour`, and draw with `blend`.
    CELL ScrollColour(int layerId, uint32_t colour, int frames, int blend);
    // The score value of the target (0 the owner, 1 its parent, 2 child slot `child`, 16 all).
    CELL SetScore(int target, int child, int value);
    CELL AddScore(int points);
    // Branches once every listed child slot (1 to 16) is gone; goes on at the time-out, counted from
    // the first loss or from the start.
    CELL WaitChildren(int frames, bool fromFirstLoss, std::initializer_list<int> slots);
    // Variable `var` and entry `entry` of table 0 (stage flags) or 1 (global flags): store writes the table.
    CELL Global(int table, int entry, int var, bool store);
    CELL Get(int property, int sub, int var);
    // Variable `result` := a op b: 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder, 5 and 6
    // shifts, 7 and, 8 or, 9 xor.
    CELL Calc(int op, OPERAND a, OPERAND b, int result);
    // Branches when a compares to variable varB: 0 equal, 1 not, 2 above, 3 below.
    CELL IfVar(int op, OPERAND a, int varB);
    // Variable `var` held between low and high, and with map carried over to newLow to newHigh.
    CELL Clamp(int var, int low, int high, bool map, int newLow, int newHigh);

private:
    // The next cell down the column, given its command.
    CELL Put(ZD_COMMAND command);

    ZD_SCRIPT* pScript;
    int Sheet, Column, Row;
    bool* pFailed;
};

// ---- the project (builder.cpp and one file per kind of definition) ----

class GAME_BUILDER {
public:
    GAME_BUILDER(ZD_PROJECT& project, MEMBERS& members) : P(project), M(members), Img{&members} {}
    bool Build();

private:
    ZD_PROJECT& P;
    MEMBERS& M;
    IMAGES Img;
    bool Failed = false;

    static constexpr int GRID_X = 12, GRID_Y = 20;
    static constexpr int PLAY_X = 16, PLAY_W = 384, PLAY_H = 480;

    template <class T>
    T* New(const char* title)
    {
        T* m = static_cast<T*>(P.NewResource(T::KIND));
        m->Title = title;
        m->Enabled = true;
        m->Display = true;
        return m;
    }

    // ---- media (media.cpp) ----
    std::map<std::string, ZD_SOUND*> Se;
    std::map<std::string, ZD_MUSIC*> Bgm;
    int SeGuid(const char* name);
    int BgmGuid(const char* name);

    ZD_SPRITE *SprShips = nullptr, *SprOptions = nullptr, *SprShots = nullptr, *SprEnemies = nullptr,
              *SprBullets = nullptr, *SprExplosion = nullptr, *SprItems = nullptr, *SprHud = nullptr,
              *SprTitle = nullptr, *SprFont = nullptr, *SprBigFont = nullptr;
    ZD_FONT *FontSystem = nullptr, *FontBig = nullptr;
    ZD_SCROLL *MapForest = nullptr, *MapClouds = nullptr, *MapBase = nullptr, *MapStars = nullptr;

    ZD_SPRITE* MakeSprite(const SPRITEDEF& d);
    ZD_SCROLL* MakeMap(const char* title, const TILEMAP& m, std::vector<std::pair<std::string, std::pair<int, int>>> banks);
    void Media();

    // ---- scripts (scripts.cpp) and objects (objects.cpp) ----
    ZD_SCRIPT* NewScript(const char* title);
    SHEETW Entry(ZD_SCRIPT* s, int entry, const char* name);
    ZD_OBJECT* NewObject(const char* title, int kind, std::initializer_list<int> attrib, ZD_SPRITE* sprite, int pattern,
                         ZD_SCRIPT* script);
    ZD_OBJECT* TextObject(const char* title, const char* text, ZD_FONT* font, ZD_SCRIPT* script, int appearY);

    std::map<std::string, ZD_OBJECT*> Obj;
    std::map<std::string, ZD_SCRIPT*> Sc;
    std::map<std::string, ZD_DANMAK*> Dm;
    std::map<std::string, ZD_PATH*> Paths;
    std::map<std::string, ZD_GROUP*> Groups;
    int O(const char* name);

    ZD_SCRIPT* SystemScript = nullptr;
    void Scripts();
    void Patterns();
    void PathsAndGroups();
    void Objects();
    void Formations();
    void FitGrids();

    // ---- ships (players.cpp), layouts (layouts.cpp), stages (stages.cpp) ----
    ZD_PLAYER *ShipA = nullptr, *ShipB = nullptr;
    void Players();
    ZD_LAYOUT *LayHud = nullptr, *LayMenu = nullptr, *LayRank = nullptr, *LayDefault = nullptr;
    void Layouts();
    ZD_STAGE *StTitle = nullptr, *StSelect = nullptr, *StOpening = nullptr, *StEnding = nullptr, *StRanking = nullptr,
             *St1 = nullptr, *St2 = nullptr, *StDefault = nullptr;
    void Stages();
    void Settings();
};

// Fills the scripts' cells once every object they shoot, spawn or pick exists (scripts.cpp).
void WriteScripts(std::map<std::string, ZD_SCRIPT*>& sc, const std::function<SHEETW(ZD_SCRIPT*, int, const char*)>& entry,
                  const std::function<int(const char*)> obj, const std::function<int(const char*)> se,
                  const std::function<int(const char*)> bgm, const std::map<std::string, ZD_DANMAK*>& dm,
                  const std::map<std::string, ZD_PATH*>& paths);

}  // namespace zd_sample
