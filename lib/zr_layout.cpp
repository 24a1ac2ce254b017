#include "zr_layout.h"

#include "zd_ceilings.h"
#include "zd_debug.h"
#include "zd_font.h"
#include "zd_layout.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_system.h"
#include "zr_draw.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_score.h"

#include <cstdio>
#include <cstring>

namespace {

// What the drawing's format buffer of 1024 bytes holds.
constexpr size_t TEXT_LIMIT = ZD_CEILING::LAYOUT_TEXT_BYTES_MAX;
constexpr float HUD_TEXT_PRIORITY = 200.0f;
constexpr float HUD_SPRITE_PRIORITY = 65535.0f;

// Text built up to the limit in a fixed buffer; whatever goes past it is dropped, so a huge width
// from data costs no more than the limit, and a frame's texts allocate nothing.
class LIMITED_TEXT {
public:
    void Add(char c, size_t count = 1)
    {
        size_t room = TEXT_LIMIT - Length;
        size_t n = count < room ? count : room;
        std::memset(Text + Length, c, n);
        Length += n;
    }
    void Add(std::string_view s)
    {
        size_t room = TEXT_LIMIT - Length;
        size_t n = s.size() < room ? s.size() : room;
        if (n) std::memcpy(Text + Length, s.data(), n);  // an empty view may hold no pointer
        Length += n;
    }
    std::string_view View() const { return std::string_view(Text, Length); }

private:
    char Text[TEXT_LIMIT];
    size_t Length = 0;
};

struct CONVERSION {
    bool Left = false, Plus = false, Space = false, Alternate = false, Zero = false;
    int64_t Width = 0;
    bool HasPrecision = false;
    int64_t Precision = 0;
    char Kind = 0;
};

// Digits of a field number, held below a bound far past anything the limit can show.
int64_t ReadCount(std::string_view s, size_t& at)
{
    constexpr int64_t CAP = int64_t(1) << 40;
    int64_t n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        if (n < CAP) n = n * 10 + (s[at] - '0');
        at++;
    }
    return n;
}

// Parses an integer conversion starting at the percent sign; false when the sequence is none.
bool ParseIntegerConversion(std::string_view s, size_t at, CONVERSION& c, size_t& end)
{
    at++;
    for (; at < s.size(); at++) {
        char f = s[at];
        if (f == '-') c.Left = true;
        else if (f == '+') c.Plus = true;
        else if (f == ' ') c.Space = true;
        else if (f == '#') c.Alternate = true;
        else if (f == '0') c.Zero = true;
        else break;
    }
    c.Width = ReadCount(s, at);
    if (at < s.size() && s[at] == '.') {
        at++;
        c.HasPrecision = true;
        c.Precision = ReadCount(s, at);
    }
    if (at >= s.size()) return false;
    switch (s[at]) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        c.Kind = s[at];
        end = at + 1;
        return true;
    default:
        return false;
    }
}

void AddInteger(LIMITED_TEXT& out, const CONVERSION& c, int32_t value)
{
    bool isSigned = c.Kind == 'd' || c.Kind == 'i';
    uint64_t magnitude;
    std::string_view prefix;
    if (isSigned) {
        int64_t v = value;
        magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
        prefix = v < 0 ? "-" : c.Plus ? "+" : c.Space ? " " : "";
    } else {
        magnitude = static_cast<uint32_t>(value);
    }
    const unsigned base = c.Kind == 'o' ? 8 : (c.Kind == 'x' || c.Kind == 'X') ? 16 : 10;
    const char* symbols = c.Kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[32];
    size_t n = 0;
    for (uint64_t m = magnitude; m; m /= base) buffer[sizeof buffer - 1 - n++] = symbols[m % base];
    // Precision 0 prints no digit for 0; without a precision 0 is one digit.
    if (n == 0 && !(c.HasPrecision && c.Precision == 0)) buffer[sizeof buffer - 1 - n++] = '0';
    std::string_view digits(buffer + sizeof buffer - n, n);

    int64_t zeros = c.HasPrecision && c.Precision > static_cast<int64_t>(n) ? c.Precision - static_cast<int64_t>(n) : 0;
    if (c.Alternate && c.Kind == 'o' && zeros == 0 && (n == 0 || digits[0] != '0')) zeros = 1;
    if (c.Alternate && magnitude != 0 && c.Kind == 'x') prefix = "0x";
    if (c.Alternate && magnitude != 0 && c.Kind == 'X') prefix = "0X";

    int64_t body = static_cast<int64_t>(prefix.size()) + zeros + static_cast<int64_t>(n);
    int64_t pad = c.Width > body ? c.Width - body : 0;
    if (c.Zero && !c.Left && !c.HasPrecision) {
        zeros += pad;
        pad = 0;
    }
    if (!c.Left) out.Add(' ', static_cast<size_t>(pad));
    out.Add(prefix);
    out.Add('0', static_cast<size_t>(zeros));
    out.Add(digits);
    if (c.Left) out.Add(' ', static_cast<size_t>(pad));
}

int32_t AlphaBlend(uint32_t color)
{
    return (color >> 24) != 0xFFu ? 1 : 0;
}

ZR_TEXT_DRAW TextRecord(const ZD_LAYOUT_PARTS& part, ZD_FONT* font)
{
    ZR_TEXT_DRAW r;
    r.pFont = font;
    r.X = static_cast<float>(part.RectX);
    r.Y = static_cast<float>(part.RectY);
    r.Priority = HUD_TEXT_PRIORITY;
    r.Angle = 0;
    r.Zoom = 65536;
    r.Blend = AlphaBlend(part.Color);
    r.Centre = false;
    r.Diffuse = part.Color;
    r.Specular = 0;
    return r;
}

ZR_SPRITE_DRAW SpriteRecord(ZD_SPRITE* sprite, int32_t x, int32_t y, int32_t patternIndex, int32_t blend, uint32_t diffuse)
{
    ZR_SPRITE_DRAW r;
    r.pSprite = sprite;
    r.X = x;
    r.Y = y;
    r.Priority = HUD_SPRITE_PRIORITY;
    r.Angle = 0;
    r.Zoom = 65536;
    r.Blend = blend;
    r.PatternIndex = patternIndex;
    r.Diffuse = diffuse;
    r.Specular = 0;
    return r;
}

// The width of the pattern a row's draw used, or 0 when it named none.
int32_t DrawnWidth(const ZR_SPRITE_DRAW& r)
{
    return r.pPattern ? TruncToInt(r.pPattern->RW) : 0;
}

enum { TL = 0, BL = 1, TR = 2, BR = 3 };

void MoveX(ZR_VERTEX& moved, const ZR_VERTEX& from, const ZR_VERTEX& to, float t)
{
    moved.X = from.X + (to.X - from.X) * t;
    moved.U = from.U + (to.U - from.U) * t;
}

void MoveY(ZR_VERTEX& moved, const ZR_VERTEX& from, const ZR_VERTEX& to, float t)
{
    moved.Y = from.Y + (to.Y - from.Y) * t;
    moved.V = from.V + (to.V - from.V) * t;
}

void CutSpriteQuad(ZR_VERTEX q[4], int32_t dir, float r)
{
    switch (dir) {
    case 0:
        MoveX(q[TR], q[TL], q[TR], r);
        MoveX(q[BR], q[BL], q[BR], r);
        break;
    case 1:
        MoveX(q[TL], q[TL], q[TR], 1.0f - r);
        MoveX(q[BL], q[BL], q[BR], 1.0f - r);
        break;
    case 2:
        MoveY(q[BL], q[TL], q[BL], r);
        MoveY(q[BR], q[TR], q[BR], r);
        break;
    case 3:
        MoveY(q[TL], q[TL], q[BL], 1.0f - r);
        MoveY(q[TR], q[TR], q[BR], 1.0f - r);
        break;
    default:
        break;
    }
}

// One gauge quad of a sprite pattern: its blend mode, bank texture and format are set whenever the
// pattern exists; the strip is drawn only for a real pattern index (-1 stands for pattern 0).
void DrawGaugeQuad(ZR_SPRITE_DRAW r, int32_t dir, float ratio, bool cut)
{
    ZR_VERTEX q[4];
    if (!BuildSpriteQuad(r, q)) return;
    if (cut) CutSpriteQuad(q, dir, ratio);
    System.SetBlendMode(r.Blend);
    const ZD_TEXTURE* bank = r.pSprite->GetBank(r.pPattern);
    System.SetTexture(bank ? bank->pHandle : nullptr);
    System.SetFVF(ZR_FVF);
    if (r.PatternIndex >= 0) System.DrawQuad(q);
}

void SetPlainCorner(ZR_VERTEX& v, float x, float y, uint32_t color, float u, float w)
{
    v.X = x;
    v.Y = y;
    v.Z = 0.0f;
    v.Rhw = 1.0f;
    v.Diffuse = color;
    v.Specular = 0;
    v.U = u;
    v.V = w;
}

ZD_FONT* PartFont(const ZD_GUID& font, const ZR_GAME* game)
{
    if (ZD_FONT* f = font.As<ZD_FONT>()) return f;
    return game ? game->pFont : nullptr;
}

constexpr uint32_t PAGE_CURSOR_COLOR = 0x40FFFF00u;
constexpr uint32_t CHAR_CURSOR_COLOR = 0x40FF0000u;
constexpr uint32_t FLASH_COLOR = 0x00FFFFFFu;

// An untextured, alpha-blended box over the rows, at depth 0: the glyphs of the rows stand in front
// of it, and so does a top-most object drawn after the layout.
void DrawBox(float x, float y, float w, float h, uint32_t diffuse, uint32_t specular)
{
    ZR_VERTEX q[4];
    SetPlainCorner(q[TL], x, y, diffuse, 0.0f, 0.0f);
    SetPlainCorner(q[BL], x, y + h, diffuse, 0.0f, 0.0f);
    SetPlainCorner(q[TR], x + w, y, diffuse, 0.0f, 0.0f);
    SetPlainCorner(q[BR], x + w, y + h, diffuse, 0.0f, 0.0f);
    for (ZR_VERTEX& v : q) v.Specular = specular;
    System.SetBlendMode(1);
    System.SetTexture(nullptr);
    System.SetFVF(ZR_FVF);
    System.DrawQuad(q);
}

// The name characters step as signed bytes, wrapping within the byte.
char StepChar(char c, int32_t by)
{
    return static_cast<char>(static_cast<signed char>(c) + by);
}

}  // namespace

namespace {

void AddDataText(LIMITED_TEXT& out, std::string_view text)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') i++;
        out.Add(text[i]);
    }
}

void AddWorkText(LIMITED_TEXT& out, std::string_view format, int32_t value)
{
    bool converted = false;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] != '%') {
            out.Add(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.Add('%');
            i++;
            continue;
        }
        CONVERSION c;
        size_t end = 0;
        if (!converted && ParseIntegerConversion(format, i, c, end)) {
            AddInteger(out, c, value);
            converted = true;
            i = end - 1;
            continue;
        }
        // Anything else, a second conversion included, stays as it stands.
        out.Add('%');
    }
}

}  // namespace

std::string FormatDataText(std::string_view text)
{
    LIMITED_TEXT out;
    AddDataText(out, text);
    return std::string(out.View());
}

void DrawDataText(const ZR_TEXT_DRAW& record, std::string_view text)
{
    LIMITED_TEXT out;
    AddDataText(out, text);
    DrawTextString(record, out.View());
}

std::string FormatWorkText(std::string_view format, int32_t value)
{
    LIMITED_TEXT out;
    AddWorkText(out, format, value);
    return std::string(out.View());
}

void ZR_LAYOUT::FindPlayArea()
{
    PlayX = 0;
    PlayY = 0;
    PlayW = DEFAULT_W;
    PlayH = DEFAULT_H;
    if (!pLayout) return;
    for (const ZD_LAYOUT_PARTS* part : pLayout->Parts) {
        if (part && part->Index == ZD_LAYOUT_PARTS::MAIN) {
            PlayX = part->RectX;
            PlayY = part->RectY;
            PlayW = part->RectW;
            PlayH = part->RectH;
            return;
        }
    }
}

void ZR_LAYOUT::SetInput(uint32_t held, uint32_t pressed, uint32_t released, uint32_t repeat)
{
    Held = held;
    Pressed = pressed;
    Released = released;
    Repeat = repeat;
}

void ZR_LAYOUT::Update()
{
    if (!pLayout) return;
    if (EndTimer > 0) {
        EndTimer--;
        if (EndTimer == 0) {
            NameEntry = false;
            return;
        }
    }
    SelectRow = -1;
    for (ZD_LAYOUT_PARTS* p : pLayout->Parts) {
        if (!p || p->Index != ZD_LAYOUT_PARTS::RANKING) continue;
        auto* part = dynamic_cast<ZD_LAYOUT_RANKING*>(p);
        if (!part) continue;
        if (NameEntry) {
            int64_t row = int64_t(part->TopRank) + part->CursorRow;
            SelectRow = row >= 0 && row < RANKING_ROWS ? static_cast<int32_t>(row) : -1;
            EditName(*part);
        } else {
            PageRanking(*part);
        }
    }
}

void ZR_LAYOUT::PageRanking(ZD_LAYOUT_RANKING& part)
{
    const int64_t rows = part.DispNum;
    // A part without rows has no page to turn and no row to point at.
    if (rows < 1) return;
    ZD_SOUND* cursor = part.CursorSe.As<ZD_SOUND>();
    auto move = [&] {
        if (pGame) pGame->PlaySound(cursor);
    };
    // The last page starts where it still ends on the table's last row; a page of the whole table
    // or more has only the first.
    const int64_t lastTop = rows < RANKING_ROWS ? RANKING_ROWS - rows : 0;
    int64_t top = part.TopRank;
    int64_t cursorRow = part.CursorRow;
    if (Repeat & KEY_LEFT) {
        top -= rows;
        if (top < 0) top = lastTop;
        move();
    }
    if (Repeat & KEY_RIGHT) {
        top += rows;
        if (top > lastTop) top = 0;
        move();
    }
    if (Repeat & KEY_UP) {
        cursorRow -= 1;
        if (cursorRow < 0) cursorRow = rows - 1;
        move();
    }
    if (Repeat & KEY_DOWN) {
        cursorRow += 1;
        if (cursorRow > rows - 1) cursorRow = 0;
        move();
    }
    part.TopRank = static_cast<int32_t>(top);
    part.CursorRow = static_cast<int32_t>(cursorRow);
    int64_t row = top + cursorRow;
    SelectRow = row >= 0 && row < RANKING_ROWS ? static_cast<int32_t>(row) : -1;
}

bool ZR_LAYOUT::CanEditName() const
{
    if (!pGame || !pLayout) return false;
    for (const ZD_LAYOUT_PARTS* p : pLayout->Parts) {
        if (!p || p->Index != ZD_LAYOUT_PARTS::RANKING) continue;
        const auto* part = dynamic_cast<const ZD_LAYOUT_RANKING*>(p);
        if (part && PartFont(part->Font, pGame)) return true;
    }
    return false;
}

void ZR_LAYOUT::BeginNameEntry(int32_t index)
{
    // Only the editing ends an entry: one that no part can edit would never end.
    if (!CanEditName()) return;
    NameEntry = true;
    NameCursor = 0;
    EndTimer = 0;
    if (pLayout) {
        for (ZD_LAYOUT_PARTS* p : pLayout->Parts) {
            if (!p || p->Index != ZD_LAYOUT_PARTS::RANKING) continue;
            auto* part = dynamic_cast<ZD_LAYOUT_RANKING*>(p);
            if (!part) continue;
            // Without rows the page is the entry alone, so the name can still be entered and the
            // entry closes.
            if (part->DispNum < 1) {
                part->CursorRow = 0;
                part->TopRank = index;
                continue;
            }
            part->CursorRow = index % part->DispNum;
            part->TopRank = index - part->CursorRow;
        }
    }
    SelectRow = index;
}

void ZR_LAYOUT::EditName(const ZD_LAYOUT_RANKING& part)
{
    if (!pGame || SelectRow < 0 || SelectRow >= RANKING_ROWS) return;
    const ZD_FONT* font = PartFont(part.Font, pGame);
    if (!font) return;
    // A cursor set from outside the edited characters starts again at the first.
    if (NameCursor < 0 || NameCursor >= NAME_CHARS) NameCursor = 0;
    // Characters are single bytes. H is held as one: an ENDPTN of 225 or more would carry it past
    // 255 into NUL and the control codes, and one below 1 would put it under the space. Taken as
    // unsigned bytes the offered ones run from the space through 127 up to H in one span.
    const int32_t highest = ClampedAdd(font->EndPtn, 31, ' ', 255);
    char* name = pGame->ScoreTable.Entries[SelectRow].Name;
    auto byte = [](char c) { return static_cast<int32_t>(static_cast<unsigned char>(c)); };

    if (EndTimer == 0) {
        char& c = name[NameCursor];
        if (Repeat & KEY_LEFT) {
            // From the space, or from below it in a stored name, left comes round to H.
            c = byte(c) <= ' ' ? static_cast<char>(highest) : StepChar(c, -1);
            if (c == '%') c = StepChar(c, -1);
            pGame->PlaySound(part.CursorSe.As<ZD_SOUND>());
        }
        if (Repeat & KEY_RIGHT) {
            // From H, or from anything outside the offered span (the new entry's "A" in a small
            // font), right comes round to the space rather than walking on through NUL.
            c = byte(c) < ' ' || byte(c) >= highest ? ' ' : StepChar(c, 1);
            if (c == '%') c = StepChar(c, 1);
            if (byte(c) > highest) c = ' ';
            pGame->PlaySound(part.CursorSe.As<ZD_SOUND>());
        }
        if (Pressed & BUTTON_OK) {
            NameCursor++;
            if (NameCursor >= NAME_CHARS) {
                NameCursor = NAME_CHARS - 1;
                EndTimer = END_FRAMES;
            } else if (name[NameCursor] == ' ') {
                name[NameCursor] = name[NameCursor - 1];
            }
            pGame->PlaySound(part.OkSe.As<ZD_SOUND>());
        }
    }
    if (Pressed & BUTTON_CANCEL) {
        if (EndTimer != 0) EndTimer = 0;
        else if (NameCursor > 0) NameCursor--;
        pGame->PlaySound(part.CancelSe.As<ZD_SOUND>());
    }
}

void ZR_LAYOUT::Draw()
{
    if (!pLayout) return;
    for (int32_t i = pLayout->Parts.Count - 1; i >= 0; i--) {
        const ZD_LAYOUT_PARTS* part = pLayout->Parts[i];
        if (!part) continue;
        switch (part->Index) {
        case ZD_LAYOUT_PARTS::TEXT: DrawText(*part); break;
        case ZD_LAYOUT_PARTS::MAIN: DrawMain(*part); break;
        case ZD_LAYOUT_PARTS::SPRITE: DrawSprite(*part); break;
        case ZD_LAYOUT_PARTS::SCORE: DrawScore(*part); break;
        case ZD_LAYOUT_PARTS::LEFT: DrawLeft(*part); break;
        case ZD_LAYOUT_PARTS::BOMB: DrawBomb(*part); break;
        case ZD_LAYOUT_PARTS::GAUGE: DrawGauge(*part); break;
        case ZD_LAYOUT_PARTS::RANKING: DrawRanking(*part); break;
        case ZD_LAYOUT_PARTS::WEAPON: DrawWeapon(*part); break;
        case ZD_LAYOUT_PARTS::POW: DrawPow(*part); break;
        case ZD_LAYOUT_PARTS::COMBO: DrawCombo(*part); break;
        case ZD_LAYOUT_PARTS::WORK: DrawWork(*part); break;
        default: break;  // the screen frame is not drawn
        }
    }
    // The cursors go over everything the parts drew: the main part, which a layout starts with and
    // so draws last, would otherwise lay the play field over them.
    for (int32_t i = pLayout->Parts.Count - 1; i >= 0; i--) {
        const ZD_LAYOUT_PARTS* part = pLayout->Parts[i];
        if (part && part->Index == ZD_LAYOUT_PARTS::RANKING) DrawRankingCursors(*part);
    }
}

ZR_PLAYER* ZR_LAYOUT::Player0() const
{
    return pGame ? pGame->GetPlayer(0) : nullptr;
}

int32_t ZR_LAYOUT::WeaponStateOf(ZR_PLAYER& player, int32_t row, int32_t index)
{
    return Hooks.WeaponState ? Hooks.WeaponState(player, row, index) : player.WeaponState(row, index);
}

bool ZR_LAYOUT::ItemHasEffectOf(ZR_PLAYER& player, const ZD_PLAYER_POW& item)
{
    if (Hooks.ItemHasEffect) return Hooks.ItemHasEffect(player, item);
    ZR_PLAYER::ITEMSLOT slots[ZR_PLAYER::ITEM_SLOTS];
    for (int32_t i = 0; i < ZR_PLAYER::ITEM_SLOTS && i < ZD_PLAYER_POW::ITEM_SLOTS; i++)
        slots[i] = ZR_PLAYER::ITEMSLOT{item.Items[i].Enabled, item.Items[i].Param};
    return player.ItemHasEffect(slots);
}

void ZR_LAYOUT::DrawText(const ZD_LAYOUT_PARTS& part)
{
    const auto* text = dynamic_cast<const ZD_LAYOUT_TEXT*>(&part);
    if (!text) return;
    ZD_FONT* font = PartFont(text->Font, pGame);
    if (!font) return;
    LIMITED_TEXT shown;
    AddDataText(shown, text->Text);
    DrawTextString(TextRecord(part, font), shown.View());
}

void ZR_LAYOUT::DrawMain(const ZD_LAYOUT_PARTS& part)
{
    // Without a target the play field went straight to the back buffer; a quad here would only
    // cover it with its colour.
    if (!System.pPlayTarget) return;
    const float x0 = static_cast<float>(part.RectX) - 0.5f, y0 = static_cast<float>(part.RectY) - 0.5f;
    const float x1 = x0 + static_cast<float>(part.RectW), y1 = y0 + static_cast<float>(part.RectH);
    ZR_VERTEX q[4];
    SetPlainCorner(q[TL], x0, y0, part.Color, 0.0f, 0.0f);
    SetPlainCorner(q[BL], x0, y1, part.Color, 0.0f, 1.0f);
    SetPlainCorner(q[TR], x1, y0, part.Color, 1.0f, 0.0f);
    SetPlainCorner(q[BR], x1, y1, part.Color, 1.0f, 1.0f);
    System.SetTexture(System.pPlayTarget);
    System.SetBlendMode(0);
    System.SetFilter(0);
    System.SetFVF(ZR_FVF);
    System.DrawQuad(q);
}

void ZR_LAYOUT::DrawSprite(const ZD_LAYOUT_PARTS& part)
{
    const auto* s = dynamic_cast<const ZD_LAYOUT_SPRITE*>(&part);
    if (!s) return;
    ZD_SPRITE* sprite = s->Sprite.As<ZD_SPRITE>();
    if (!sprite) return;
    // Kept: the sprite part draws unblended whatever alpha its colour holds.
    ZR_SPRITE_DRAW r = SpriteRecord(sprite, part.RectX, part.RectY, WrapSub(s->PtnNo, 1), 0, part.Color);
    r.Angle = WrapMul(s->Angle, 65536) / 360;
    r.Zoom = WrapMul(s->Zoom, 65536) / 100;
    ::DrawSprite(r);
}

void ZR_LAYOUT::DrawScore(const ZD_LAYOUT_PARTS& part)
{
    const auto* s = dynamic_cast<const ZD_LAYOUT_SCORE*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!s || !player) return;
    ::DrawText(TextRecord(part, PartFont(s->Font, pGame)), "%08d", player->Score);
}

void ZR_LAYOUT::DrawLeft(const ZD_LAYOUT_PARTS& part)
{
    const auto* s = dynamic_cast<const ZD_LAYOUT_SCORE*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!s || !player) return;
    ::DrawText(TextRecord(part, PartFont(s->Font, pGame)), "%02d", player->Lives);
}

void ZR_LAYOUT::DrawBomb(const ZD_LAYOUT_PARTS& part)
{
    const auto* s = dynamic_cast<const ZD_LAYOUT_SCORE*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!s || !player) return;
    ::DrawText(TextRecord(part, PartFont(s->Font, pGame)), "%02d", player->Bombs);
}

void ZR_LAYOUT::DrawCombo(const ZD_LAYOUT_PARTS& part)
{
    const auto* s = dynamic_cast<const ZD_LAYOUT_COMBO*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!s || !player) return;
    if (s->Suppress2 && player->Combo < 2) return;
    ::DrawText(TextRecord(part, PartFont(s->Font, pGame)), "%03d", player->Combo);
}

void ZR_LAYOUT::DrawWork(const ZD_LAYOUT_PARTS& part)
{
    const auto* w = dynamic_cast<const ZD_LAYOUT_WORK*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!w || !player || !player->pShip) return;
    if (w->Work < 0 || w->Work >= ZR_OBJECT::VARS) return;
    ZD_FONT* font = PartFont(w->Font, pGame);
    if (!font) return;
    // The part's text is data: it takes its one number here, and the drawing's own pass over the
    // result (a doubled percent sign draws one) is made by the house formatter, never printf.
    LIMITED_TEXT formatted, shown;
    AddWorkText(formatted, w->Format, player->pShip->Vars[w->Work]);
    AddDataText(shown, formatted.View());
    DrawTextString(TextRecord(part, font), shown.View());
}

void ZR_LAYOUT::DrawGauge(const ZD_LAYOUT_PARTS& part)
{
    const auto* g = dynamic_cast<const ZD_LAYOUT_GAUGE*>(&part);
    const ZR_PLAYER* player = Player0();
    if (!g || !player || !player->pShip) return;

    // Not clamped: a value past its maximum overfills the gauge, a negative one fills it backwards.
    float ratio = 0.0f;
    switch (g->GaugeNo) {
    case 0:
    case 1:
    case 2: {
        const ZD_PLAYER* def = player->pDef;
        if (!def || !def->Gauges[g->GaugeNo].Enabled) return;
        int32_t max = def->Gauges[g->GaugeNo].Max;
        ratio = max > 0 ? static_cast<float>(player->Gauges[g->GaugeNo]) / static_cast<float>(max) : 0.0f;
        break;
    }
    case 3: {
        const ZR_OBJECT* focus = pGame->pFocus;
        if (!focus) return;
        int32_t full = focus->pDef ? focus->pDef->Param[ZD_OBJECT::PARAM_LIFE] : 0;
        ratio = full > 0 ? static_cast<float>(focus->Life) / static_cast<float>(full) : 0.0f;
        break;
    }
    case 4:
        ratio = player->MaxLife > 0 ? static_cast<float>(player->pShip->Life) / static_cast<float>(player->MaxLife) : 0.0f;
        break;
    case 5:
        return;
    default:
        break;
    }

    if (ZD_SPRITE* sprite = g->Sprite.As<ZD_SPRITE>()) {
        ZR_SPRITE_DRAW r = SpriteRecord(sprite, part.RectX, part.RectY, WrapSub(g->SpriteOut, 1),
                                        AlphaBlend(part.Color), part.Color);
        DrawGaugeQuad(r, g->Dir, ratio, false);
        r.PatternIndex = WrapSub(g->SpriteIn, 1);
        r.pPattern = nullptr;
        DrawGaugeQuad(r, g->Dir, ratio, true);
        return;
    }

    // Kept: the plain bar sets no blend mode of its own, and its directions 2 and 3 grow the other
    // way from the sprite form's.
    const float w = static_cast<float>(part.RectW), h = static_cast<float>(part.RectH);
    float x0 = static_cast<float>(part.RectX) - 0.5f, y0 = static_cast<float>(part.RectY) - 0.5f;
    float x1 = x0 + w, y1 = y0 + h;
    switch (g->Dir) {
    case 0: x1 = x0 + w * ratio; break;
    case 1: x0 = x0 + w - w * ratio; break;
    case 2: y0 = y0 + h - h * ratio; break;
    case 3: y1 = y0 + h * ratio; break;
    default: break;
    }
    ZR_VERTEX q[4];
    SetPlainCorner(q[TL], x0, y0, part.Color, 0.0f, 0.0f);
    SetPlainCorner(q[BL], x0, y1, part.Color, 0.0f, 0.0f);
    SetPlainCorner(q[TR], x1, y0, part.Color, 0.0f, 0.0f);
    SetPlainCorner(q[BR], x1, y1, part.Color, 0.0f, 0.0f);
    System.SetTexture(nullptr);
    System.SetFVF(ZR_FVF);
    System.DrawQuad(q);
}

std::string ZR_LAYOUT::RankingRowText(int32_t row, int32_t score, const char* name, int32_t stage, int32_t ship,
                                      int32_t replaySlot)
{
    // The shown name is at most the field's first characters and stops at its end.
    char shown[NAME_CHARS + 1] = {};
    for (int32_t i = 0; i < NAME_CHARS && name[i]; i++) shown[i] = name[i];
    const char letter = static_cast<char>(WrapAdd('A', ship));
    char text[128];
    if (stage == -1)
        std::snprintf(text, sizeof text, "%3d %10d  %-12s  ALL  %c ", WrapAdd(row, 1), score, shown, letter);
    else
        std::snprintf(text, sizeof text, "%3d %10d  %-12s  %2d   %c ", WrapAdd(row, 1), score, shown,
                      WrapAdd(stage, 1), letter);
    std::string out = text;
    if (replaySlot == -1) {
        out += "--";
    } else {
        std::snprintf(text, sizeof text, "%02d", replaySlot);
        out += text;
    }
    return out;
}

// The ranking part's font and the space's glyph, whose height sets the row pitch; false when the
// part draws nothing.
bool ZR_LAYOUT::RankingFont(const ZD_LAYOUT_PARTS& p, const ZD_LAYOUT_RANKING*& part, ZD_FONT*& font,
                            const ZD_SPRITE_PTN*& space) const
{
    part = dynamic_cast<const ZD_LAYOUT_RANKING*>(&p);
    if (!part) return false;
    font = PartFont(part->Font, pGame);
    if (!font || !font->GetSprite()) return false;
    space = font->GetGlyph(' ');
    return space != nullptr;
}

void ZR_LAYOUT::DrawRanking(const ZD_LAYOUT_PARTS& p)
{
    const ZD_LAYOUT_RANKING* part = nullptr;
    ZD_FONT* font = nullptr;
    const ZD_SPRITE_PTN* space = nullptr;
    if (!RankingFont(p, part, font, space)) return;
    const float pitch = space->RH + 2.0f;
    ZR_TEXT_DRAW record = TextRecord(p, font);

    // Only the rows of the page that lie in the table are drawn.
    const int64_t top = part->TopRank;
    const int64_t first = top < 0 ? -top : 0;
    const int64_t pastTable = RANKING_ROWS - top;
    const int64_t end = part->DispNum < pastTable ? part->DispNum : pastTable;
    for (int64_t i = first; i < end && pGame; i++) {
        const int32_t row = static_cast<int32_t>(top + i);
        const ZR_SCORETABLE::ENTRY& e = pGame->ScoreTable.Entries[row];
        record.Y = static_cast<float>(p.RectY) + static_cast<float>(i) * pitch;
        // The row goes to the drawing literally: a percent sign in a name is a percent sign.
        DrawTextString(record, RankingRowText(row, e.Score, e.Name, e.Stage, e.Type, e.ReplaySlot));
    }
}

void ZR_LAYOUT::DrawRankingCursors(const ZD_LAYOUT_PARTS& p)
{
    const ZD_LAYOUT_RANKING* part = nullptr;
    ZD_FONT* font = nullptr;
    const ZD_SPRITE_PTN* space = nullptr;
    if (!RankingFont(p, part, font, space)) return;
    const float pitch = space->RH + 2.0f;

    const float barX = static_cast<float>(p.RectX) - 0.5f;
    const float barY = static_cast<float>(p.RectY) + static_cast<float>(part->CursorRow) * pitch - 1.5f;
    DrawBox(barX, barY, static_cast<float>(p.RectW), pitch, PAGE_CURSOR_COLOR, (EndTimer & 1) ? FLASH_COLOR : 0);

    if (NameEntry && EndTimer == 0) {
        float lead = 0.0f;
        char front[32];
        std::snprintf(front, sizeof front, "%3d %10d  ", 0, 0);
        MeasureText(TextRecord(p, font), front, &lead, nullptr);
        const float x = static_cast<float>(p.RectX) + lead + static_cast<float>(NameCursor) * space->RW - space->CX - 1.5f;
        DrawBox(x, barY, space->RW + 2.0f, pitch, CHAR_CURSOR_COLOR, 0);
    }
}

void ZR_LAYOUT::DrawWeapon(const ZD_LAYOUT_PARTS& part)
{
    const auto* w = dynamic_cast<const ZD_LAYOUT_WEAPON*>(&part);
    ZR_PLAYER* player = Player0();
    if (!w || !player) return;
    ZD_SPRITE* sprite = w->Weapon.As<ZD_SPRITE>();
    if (!sprite) return;
    const ZD_PLAYER* ship = w->Ship.As<ZD_PLAYER>();
    if (ship && ship != player->pDef) return;
    if (w->WeaponKind < 0 || w->WeaponKind >= ZR_PLAYER::ROWS) return;
    int32_t advance = 0;
    for (int32_t i = 0; i < ZD_LAYOUT_WEAPON::INDEX_COLS; i++) {
        int32_t state = WeaponStateOf(*player, w->WeaponKind, i);
        if (state < 0 || state > 2) continue;
        uint32_t color = w->Colors[state];
        int32_t x = w->PosEnabled ? WrapAdd(part.RectX, w->IndexTable[3][i]) : WrapAdd(part.RectX, advance);
        int32_t y = w->PosEnabled ? WrapAdd(part.RectY, w->IndexTable[4][i]) : part.RectY;
        ZR_SPRITE_DRAW r = SpriteRecord(sprite, x, y, WrapSub(w->IndexTable[state][i], 1), AlphaBlend(color), color);
        ::DrawSprite(r);
        advance = WrapAdd(advance, DrawnWidth(r));
    }
}

void ZR_LAYOUT::DrawPow(const ZD_LAYOUT_PARTS& part)
{
    const auto* p = dynamic_cast<const ZD_LAYOUT_POW*>(&part);
    ZR_PLAYER* player = Player0();
    if (!p || !player) return;
    const ZD_PLAYER* def = player->pDef;
    if (!def) return;
    ZD_SPRITE* sprite = def->PowSprite.As<ZD_SPRITE>();
    if (!sprite) return;
    const ZD_PLAYER* ship = p->Ship.As<ZD_PLAYER>();
    if (ship && ship != def) return;
    int32_t advance = 0;
    // Items times weapons is the data's to make large: whether a weapon can still gain power is
    // walked for once a draw.
    ZR_PLAYER::POWER_ANSWER_HELD held(*player);
    for (int32_t i = 0; i < def->Pows.Count; i++) {
        const ZD_PLAYER_POW* item = def->Pows[i];
        if (!item) continue;
        int32_t pattern = ItemHasEffectOf(*player, *item) ? item->Pattern : def->BasePtnNo;
        uint32_t color = i == player->StockItem ? def->Color1 : def->Color0;
        // Kept: the icons always blend by alpha and ignore the part's own colour.
        ZR_SPRITE_DRAW r = SpriteRecord(sprite, WrapAdd(part.RectX, advance), part.RectY, WrapSub(pattern, 1), 1, color);
        ::DrawSprite(r);
        advance = WrapAdd(advance, DrawnWidth(r));
    }
}
