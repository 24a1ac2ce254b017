// The running form of a screen layout: the play area, player 0's platform input, the ranking view
// and name entry, and the HUD drawing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ZD_LAYOUT;
class ZD_LAYOUT_PARTS;
class ZD_LAYOUT_RANKING;
class ZD_FONT;
class ZD_PLAYER_POW;
class ZD_SPRITE_PTN;
class ZR_GAME;
class ZR_PLAYER;
struct ZR_TEXT_DRAW;

// Texts from data drawn as a format without arguments: a doubled percent sign becomes one, every
// other character stays as it stands. Cut, as the drawing's format buffer cuts, at 1023 characters.
std::string FormatDataText(std::string_view text);
// Draws a text from data so formatted, from storage of its own on the stack: a text object drawn
// every frame makes no string.
void DrawDataText(const ZR_TEXT_DRAW& record, std::string_view text);
// A work part's text: the first integer conversion of the format (flags, width and precision
// allowed) takes the value and a doubled percent sign becomes one; every other percent sequence is
// kept as it stands. Cut at 1023 characters.
std::string FormatWorkText(std::string_view format, int32_t value);

class ZR_LAYOUT {
public:
    enum { DEFAULT_W = 640, DEFAULT_H = 480 };
    // The ranking view: table rows, the edited part of a name, the closing frames of a name entry.
    enum { RANKING_ROWS = 100, NAME_CHARS = 12, END_FRAMES = 90 };
    // Directions come from the repeat word, buttons from the pressed word.
    enum : uint32_t { KEY_UP = 0x1000, KEY_DOWN = 0x2000, KEY_LEFT = 0x4000, KEY_RIGHT = 0x8000,
                      BUTTON_OK = 0x1, BUTTON_CANCEL = 0x2 };

    ZR_GAME* pGame = nullptr;
    ZD_LAYOUT* pLayout = nullptr;  // not owned; may be null
    int32_t PlayX = 0;
    int32_t PlayY = 0;
    int32_t PlayW = DEFAULT_W;
    int32_t PlayH = DEFAULT_H;
    bool NameEntry = false;
    int32_t SelectRow = -1;
    int32_t NameCursor = 0;
    int32_t EndTimer = 0;
    uint32_t Held = 0;
    uint32_t Pressed = 0;
    uint32_t Released = 0;
    uint32_t Repeat = 0;

    // Test seams: when set, each stands in for the player routine it names, so the icon rows can
    // be watched without the weapon and item routines those call.
    struct HOOKS {
        std::function<int32_t(ZR_PLAYER&, int32_t row, int32_t index)> WeaponState;  // ZR_PLAYER::WeaponState
        std::function<bool(ZR_PLAYER&, const ZD_PLAYER_POW&)> ItemHasEffect;        // ZR_PLAYER::ItemHasEffect
    } Hooks;

    void FindPlayArea();
    void SetInput(uint32_t held, uint32_t pressed, uint32_t released, uint32_t repeat);
    void Update();
    // Starts the name entry on table index `index`; nothing when no part can edit the name.
    void BeginNameEntry(int32_t index);
    // Whether a ranking part of the layout has a font to edit the name with.
    bool CanEditName() const;
    void EditName(const ZD_LAYOUT_RANKING& part);
    void Draw();
    // One row of the ranking as drawn: rank, score, name, stage (or ALL), ship letter, replay slot.
    // The name is a table entry's field; at most its first 12 bytes are read.
    static std::string RankingRowText(int32_t row, int32_t score, const char* name, int32_t stage,
                                      int32_t ship, int32_t replaySlot);

private:
    void DrawText(const ZD_LAYOUT_PARTS& part);
    void DrawMain(const ZD_LAYOUT_PARTS& part);
    void DrawSprite(const ZD_LAYOUT_PARTS& part);
    void DrawScore(const ZD_LAYOUT_PARTS& part);
    void DrawLeft(const ZD_LAYOUT_PARTS& part);
    void DrawBomb(const ZD_LAYOUT_PARTS& part);
    void DrawGauge(const ZD_LAYOUT_PARTS& part);
    void DrawRanking(const ZD_LAYOUT_PARTS& part);
    void DrawRankingCursors(const ZD_LAYOUT_PARTS& part);
    bool RankingFont(const ZD_LAYOUT_PARTS& p, const ZD_LAYOUT_RANKING*& part, ZD_FONT*& font,
                     const ZD_SPRITE_PTN*& space) const;
    void DrawWeapon(const ZD_LAYOUT_PARTS& part);
    void DrawPow(const ZD_LAYOUT_PARTS& part);
    void DrawCombo(const ZD_LAYOUT_PARTS& part);
    void DrawWork(const ZD_LAYOUT_PARTS& part);

    ZR_PLAYER* Player0() const;
    void PageRanking(ZD_LAYOUT_RANKING& part);
    int32_t WeaponStateOf(ZR_PLAYER& player, int32_t row, int32_t index);
    bool ItemHasEffectOf(ZR_PLAYER& player, const ZD_PLAYER_POW& item);
};
