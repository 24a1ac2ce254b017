// The layouts: the play HUD beside the field, the full-screen one of the menus, the ranking's, and
// the built-in default.
#include "sample_game_internal.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_player.h"

namespace zd_sample {

namespace {

template <class T>
T* AddPart(ZD_LAYOUT* l, int x, int y, int w, int h, uint32_t colour = 0xFFFFFFFFu)
{
    T* part = new T;
    part->RectX = x;
    part->RectY = y;
    part->RectW = w;
    part->RectH = h;
    part->Color = colour;
    l->Parts.Add(part);
    return part;
}

}  // namespace

void GAME_BUILDER::Layouts()
{
    const int px = PLAY_X + PLAY_W + 12, pw = 640 - px - 12;
    auto text = [&](ZD_LAYOUT* l, int x, int y, const char* s, ZD_FONT* font, uint32_t colour) {
        ZD_LAYOUT_TEXT* t = AddPart<ZD_LAYOUT_TEXT>(l, x, y, 200, 24, colour);
        t->Text = s;
        t->Font.Guid = font ? font->Guid : 0;
        return t;
    };
    auto screenAndMain = [&](ZD_LAYOUT* l, int x, int w) {
        // The factory's two parts, the screen and the play field, laid out for this screen.
        l->Parts[0]->RectW = 640;
        l->Parts[0]->RectH = 480;
        l->Parts[1]->RectX = x;
        l->Parts[1]->RectY = 0;
        l->Parts[1]->RectW = w;
        l->Parts[1]->RectH = 480;
    };
    const uint32_t label = 0xFFA0B8FFu;

    LayHud = New<ZD_LAYOUT>("Play HUD");
    screenAndMain(LayHud, PLAY_X, PLAY_W);
    {
        // Drawn from the last part to the first: the frame goes last so that everything covers it,
        // and the boss gauge sits before the play field so that it lies over it.
        ZD_LAYOUT_GAUGE* boss = new ZD_LAYOUT_GAUGE;
        boss->RectX = PLAY_X + 14;
        boss->RectY = 8;
        boss->RectW = 356;
        boss->RectH = 10;
        boss->GaugeNo = 3;
        boss->SpriteOut = 5;
        boss->SpriteIn = 6;
        boss->Sprite.Guid = SprHud->Guid;
        boss->Dir = 0;
        LayHud->Parts.InsertAt(1, boss);
    }
    text(LayHud, px + 10, 22, "SCORE", FontSystem, label);
    ZD_LAYOUT_SCORE* score = AddPart<ZD_LAYOUT_SCORE>(LayHud, px + 10, 44, pw - 20, 32);
    score->Font.Guid = FontBig->Guid;
    text(LayHud, px + 10, 102, "PLAYER", FontSystem, label);
    ZD_LAYOUT_SPRITE* icon = AddPart<ZD_LAYOUT_SPRITE>(LayHud, px + 98, 102, 16, 16);
    icon->Sprite.Guid = SprShips->Guid;
    icon->PtnNo = 7;
    icon->Angle = 0;
    icon->Zoom = 100;
    ZD_LAYOUT_LEFT* left = AddPart<ZD_LAYOUT_LEFT>(LayHud, px + 124, 102, 40, 16);
    left->Font.Guid = FontSystem->Guid;
    text(LayHud, px + 10, 130, "BOMB", FontSystem, label);
    ZD_LAYOUT_BOMB* bombs = AddPart<ZD_LAYOUT_BOMB>(LayHud, px + 124, 130, 40, 16);
    bombs->Font.Guid = FontSystem->Guid;
    text(LayHud, px + 10, 176, "CHARGE", FontSystem, label);
    ZD_LAYOUT_WORK* work = AddPart<ZD_LAYOUT_WORK>(LayHud, px + 130, 176, 60, 16, 0xFFFFD060u);
    work->Font.Guid = FontSystem->Guid;
    work->Work = 0;
    work->Format = "%3d%%";
    for (int g = 0; g < 2; g++) {
        if (g == 1) {
            text(LayHud, px + 10, 214, "GRAZE", FontSystem, label);
            ZD_LAYOUT_WORK* meter = AddPart<ZD_LAYOUT_WORK>(LayHud, px + 130, 214, 60, 16, 0xFF80E0FFu);
            meter->Font.Guid = FontSystem->Guid;
            meter->Work = 1;  // the ship's script keeps the graze meter in percent there
            meter->Format = "%3d%%";
        }
        ZD_LAYOUT_GAUGE* gauge = AddPart<ZD_LAYOUT_GAUGE>(LayHud, px + 10, g == 0 ? 196 : 234, 124, 12);
        gauge->GaugeNo = g;
        gauge->SpriteOut = 2;
        gauge->SpriteIn = 3 + g;
        gauge->Sprite.Guid = SprHud->Guid;
        gauge->Dir = 0;
    }
    text(LayHud, px + 10, 268, "WEAPON", FontSystem, label);
    for (int ship = 0; ship < 2; ship++) {
        ZD_LAYOUT_WEAPON* w = AddPart<ZD_LAYOUT_WEAPON>(LayHud, px + 10, 290, 200, 16);
        w->Weapon.Guid = SprHud->Guid;
        w->Ship.Guid = (ship == 0 ? ShipA : ShipB)->Guid;
        w->WeaponKind = 0;
        w->Colors[0] = 0xFF808080u;
        w->Colors[1] = 0xFFD0D0D0u;
        w->Colors[2] = 0xFFFFFFFFu;
        for (int i = 0; i < 2; i++)
            for (int st = 0; st < 3; st++) w->IndexTable[st][i] = 7 + (ship * 2 + i) * 3 + st;
        w->PosEnabled = true;  // the icons side by side with a gap
        w->IndexTable[3][0] = 0;
        w->IndexTable[3][1] = 36;
    }
    ZD_LAYOUT_GAUGE* armor = AddPart<ZD_LAYOUT_GAUGE>(LayHud, px + 10, 312, pw - 20, 3, 0xFF60FF80u);
    armor->GaugeNo = 4;  // the ship's life, a plain bar without a sprite
    armor->SpriteIn = 0;
    armor->SpriteOut = 0;
    text(LayHud, px + 10, 336, "POWER-UP", FontSystem, label);
    AddPart<ZD_LAYOUT_POW>(LayHud, px + 10, 356, 200, 16);
    text(LayHud, px + 10, 404, "COMBO", FontSystem, label);
    ZD_LAYOUT_COMBO* combo = AddPart<ZD_LAYOUT_COMBO>(LayHud, px + 90, 424, 100, 32, 0xFFFFE080u);
    combo->Font.Guid = FontBig->Guid;
    combo->Suppress2 = true;
    ZD_LAYOUT_SPRITE* frame = AddPart<ZD_LAYOUT_SPRITE>(LayHud, 0, 0, 640, 480);
    frame->Sprite.Guid = SprHud->Guid;
    frame->PtnNo = 1;
    frame->Zoom = 100;

    LayMenu = New<ZD_LAYOUT>("Full screen");
    screenAndMain(LayMenu, 0, 640);

    LayRank = New<ZD_LAYOUT>("Ranking");
    screenAndMain(LayRank, 0, 640);
    text(LayRank, 176, 40, "HIGH SCORES", FontBig, 0xFFFFFFFFu);
    text(LayRank, 86, 92, "RANK      SCORE  NAME         STAGE SHIP", FontSystem, label);
    ZD_LAYOUT_RANKING* rank = AddPart<ZD_LAYOUT_RANKING>(LayRank, 86, 116, 474, 180);
    rank->DispNum = 10;
    rank->Font.Guid = FontSystem->Guid;
    rank->CursorSe.Guid = SeGuid("cursor");
    rank->OkSe.Guid = SeGuid("decide");
    rank->CancelSe.Guid = SeGuid("cancel");
    // The replay choice and the name entry share this stage and its layout, which cannot tell
    // them apart: one line of keys, each with what it does on either screen, so it is true on both.
    text(LayRank, 32, 428, "LEFT/RIGHT: PAGE/LETTER  Z: REPLAY/NEXT  X: BACK", FontSystem, label);

    LayDefault = New<ZD_LAYOUT>("Default");
    LayDefault->Guid = GUID_SYSTEMLAYOUT;
    screenAndMain(LayDefault, 0, PLAY_W);
    ZD_LAYOUT_SCORE* plain = AddPart<ZD_LAYOUT_SCORE>(LayDefault, 400, 16, 200, 16);
    plain->Font.Guid = FontSystem->Guid;
}

}  // namespace zd_sample
