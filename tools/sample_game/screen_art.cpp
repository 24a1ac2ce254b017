// The art around the play: the HUD's frame and parts, the title's logo and ship-select frame, the
// two fonts and the loading picture.
#include <string>

#include "sample_game_internal.h"

namespace zd_sample {

// ---- HUD: the frame around the play field, gauges, weapon icons, power-up panels ----

namespace {

void DrawPanel(CANVAS& c, int x, int y, int w, int h, uint32_t face)
{
    c.Fill(x, y, w, h, Shade(face, 0.55f));
    c.Fill(x + 1, y + 1, w - 2, h - 2, face);
    c.Fill(x + 1, y + 1, w - 2, 1, Mix(face, Rgb(255, 255, 255), 0.4f));
    c.Fill(x + 1, y + h - 2, w - 2, 1, Shade(face, 0.7f));
}

}  // namespace

SPRITEDEF ArtHud(IMAGES& img, int playX, int playW)
{
    SPRITEDEF s;
    s.Title = "HUD";
    s.Banks = {"img\\hud_frame.png", "img\\hud_parts.png"};
    s.BankSizes = {{640, 480}, {384, 96}};

    CANVAS f(640, 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float n = Fractal(static_cast<float>(x), static_cast<float>(y), 64, 7);
            uint32_t base = Mix(Rgb(28, 30, 52), Rgb(44, 48, 78), n);
            if (((x + y) & 15) == 0) base = Shade(base, 1.15f);
            f.Set(x, y, base);
        }
    f.Fill(playX - 4, 0, playW + 8, 480, Rgb(90, 96, 130));
    f.Fill(playX - 2, 0, playW + 4, 480, Rgb(14, 14, 24));
    f.Fill(playX, 0, playW, 480, 0);  // the play field shows through here
    int px = playX + playW + 12;
    const int boxes[][2] = {{14, 72}, {94, 66}, {168, 84}, {260, 60}, {328, 60}, {396, 70}};
    for (auto& b : boxes) DrawPanel(f, px, b[0], 640 - px - 12, b[1], Rgb(52, 58, 96));
    DrawGlyphText(f, px + 8, 470, "ZEPHYR STRIKE", 1, Rgb(120, 130, 170), Rgb(80, 90, 130));
    s.Add(0, 0, 0, 640, 480);
    s.Last().CX = 0;
    s.Last().CY = 0;
    img.Put(s.Banks[0], f);

    CANVAS p(384, 96);
    auto corner = [&](PTNDEF& d) {  // HUD sprites are placed by their top-left corner
        d.CX = 0;
        d.CY = 0;
    };
    // 2 gauge frame, 3 charge fill, 4 graze fill
    DrawPanel(p, 0, 0, 124, 12, Rgb(20, 20, 30));
    p.Fill(1, 1, 122, 10, Rgb(8, 8, 14));
    s.Add(1, 0, 0, 124, 12);
    corner(s.Last());
    for (int x = 0; x < 120; x++) {
        p.Fill(x, 12, 1, 8, Mix(Rgb(255, 200, 40), Rgb(255, 60, 20), x / 119.0f));
        p.Fill(x, 20, 1, 8, Mix(Rgb(40, 220, 255), Rgb(160, 80, 255), x / 119.0f));
    }
    p.Fill(0, 12, 120, 1, Rgb(255, 240, 200));
    p.Fill(0, 20, 120, 1, Rgb(220, 250, 255));
    // The fills sit 2 pixels inside their frames: the pivot lies outside their top-left corner.
    s.Add(1, 0, 12, 120, 8);
    s.Last().CX = s.Last().CY = -2;
    s.Add(1, 0, 20, 120, 8);
    s.Last().CX = s.Last().CY = -2;
    // 5 boss frame, 6 boss fill
    DrawPanel(p, 0, 32, 356, 10, Rgb(60, 20, 30));
    p.Fill(1, 33, 354, 8, Rgb(10, 4, 8));
    s.Add(1, 0, 32, 356, 10);
    corner(s.Last());
    for (int x = 0; x < 352; x++) p.Fill(x, 42, 1, 6, Mix(Rgb(255, 80, 80), Rgb(255, 220, 80), (x % 32) / 64.0f));
    s.Add(1, 0, 42, 352, 6);
    s.Last().CX = s.Last().CY = -2;
    // 7-18 weapon icons: four weapons by three states (locked, available, selected)
    const char* names[4] = {"VUL", "LSR", "WID", "SWG"};
    for (int w = 0; w < 4; w++)
        for (int st = 0; st < 3; st++) {
            int x = 128 + st * 34, y = w * 17;
            uint32_t face = st == 0 ? Rgb(40, 40, 50) : st == 1 ? Rgb(60, 70, 120) : Rgb(200, 150, 40);
            DrawPanel(p, x, y, 32, 16, face);
            DrawGlyphText(p, x + 7, y + 5, names[w], 1, st == 0 ? Rgb(90, 90, 100) : Rgb(255, 255, 255),
                          st == 0 ? Rgb(70, 70, 80) : Rgb(200, 220, 255));
            s.Add(1, x, y, 32, 16);
            corner(s.Last());
        }
    // 19-22 power-up panels: speed, option, bomb, and the blank one
    const char* pows[4] = {"SPD", "OPT", "BMB", "---"};
    for (int k = 0; k < 4; k++) {
        int x = 232 + (k % 2) * 44, y = (k / 2) * 18;
        DrawPanel(p, x, y, 42, 16, k == 3 ? Rgb(40, 40, 48) : Rgb(70, 90, 150));
        DrawGlyphText(p, x + 12, y + 5, pows[k], 1, Rgb(255, 255, 255), Rgb(180, 220, 255));
        s.Add(1, x, y, 42, 16);
        corner(s.Last());
    }
    img.Put(s.Banks[1], p);
    return s;
}

// ---- title art: the logo and the ship-select frame ----

namespace {

void DrawLogo(CANVAS& c, int ox, int oy, int scale)
{
    auto word = [&](const std::string& text, int x, int y) {
        DrawGlyphText(c, x + scale / 2, y + scale / 2, text, scale, Rgb(40, 10, 60, 255), Rgb(40, 10, 60, 255));
        DrawGlyphText(c, x, y, text, scale, Rgb(255, 250, 160), Rgb(255, 70, 30));
    };
    int w1 = 6 * 6 * scale - scale;
    word("ZEPHYR", ox + (384 * scale / 6 - w1) / 2, oy);
    word("STRIKE", ox + (384 * scale / 6 - w1) / 2 + 3 * scale, oy + 9 * scale);
}

}  // namespace

SPRITEDEF ArtTitle(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Title";
    s.Banks = {"img\\title.png"};
    s.BankSizes = {{384, 208}};
    CANVAS c(384, 208);
    DrawLogo(c, 0, 4, 6);
    for (int k = 0; k < 12; k++) c.Glow(20.0f + k * 31.0f, 52.0f + (k % 3) * 4.0f, 3.0f, Rgb(255, 255, 255, 200));
    c.Outline(0, 0, 384, 112, Rgb(20, 0, 30));
    s.Add(0, 0, 0, 384, 112);
    DrawPanel(c, 0, 112, 96, 96, Rgb(40, 60, 110));
    c.Fill(3, 115, 90, 90, Rgb(12, 16, 36, 200));
    s.Add(0, 0, 112, 96, 96);
    img.Put(s.Banks[0], c);
    return s;
}

// ---- fonts: printable ASCII in glyph cells, the space first ----

SPRITEDEF ArtFont(IMAGES& img, const std::string& name, int scale, uint32_t top, uint32_t bottom)
{
    SPRITEDEF s;
    s.Title = scale == 2 ? "Font" : "Large font";
    s.Banks = {name};
    int cw = 6 * scale, ch = 8 * scale;
    s.BankSizes = {{16 * cw, 6 * ch}};
    CANVAS c(16 * cw, 6 * ch);
    for (int g = 0; g < 95; g++) {
        int x = (g % 16) * cw, y = (g / 16) * ch;
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (GlyphBit(g, gx, gy)) {
                    c.Fill(x + 1 + gx * scale + scale / 2, y + 1 + gy * scale + scale / 2, scale, scale, Rgb(10, 10, 30, 180));
                    c.Fill(x + 1 + gx * scale, y + 1 + gy * scale, scale, scale, Mix(top, bottom, gy / 6.0f));
                }
        c.Outline(x, y, cw, ch, Rgb(10, 10, 30));
        s.Add(0, x, y, cw, ch);
        s.Last().CX = 0;  // text is placed by its left edge and vertical middle
        s.Last().CY = ch / 2.0f;
    }
    img.Put(s.Banks[0], c);
    return s;
}

// The loading picture: the logo over stars.
CANVAS LoadingPicture()
{
    CANVAS c(320, 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) c.Set(x, y, StarAt(x % 32, y % 32, 520 + (x / 32 + y / 32 * 10) % 16));
    CANVAS logo(384, 112);
    DrawLogo(logo, 0, 4, 6);
    for (int y = 0; y < 84; y++)
        for (int x = 0; x < 288; x++) c.Blend(16 + x, 40 + y, logo.Get(x * 4 / 3, y * 4 / 3));
    DrawGlyphText(c, 112, 190, "LOADING...", 2, Rgb(255, 255, 255), Rgb(140, 180, 255));
    return c;
}

}  // namespace zd_sample
