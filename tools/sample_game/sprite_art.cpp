// The sprite sheets of what flies: the player's ships, options and shots, the enemies and the boss,
// their bullets, the explosions and the items, each drawn with the patterns cut from it.
#include <cmath>
#include <cstring>

#include "sample_game_internal.h"

namespace zd_sample {

namespace {

const uint32_t Ink = Rgb(16, 12, 28);  // the outline of every sprite

// ---- player ships: nose up, 32 by 32, centre and banking frames ----

// bank: -1 left, 0 level, 1 right (the near wing grows, the far one shrinks).
void DrawShipA(CANVAS& c, int ox, int oy, int bank)
{
    const uint32_t hull = Rgb(232, 236, 244), hullDark = Rgb(150, 160, 184), red = Rgb(220, 40, 52),
                   redDark = Rgb(140, 20, 40), glass = Rgb(80, 200, 255), glow = Rgb(255, 180, 60);
    // Wing tip columns. Banking left pulls the left tip in from 2 to 7 and leaves the right one at
    // 30; banking right moves the right tip from 30 to 25.
    float lw = bank < 0 ? 7.0f : 2.0f, rw = bank > 0 ? 25.0f : 30.0f;
    // Shapes are given in the sprite's own 32 by 32 coordinates, and P moves them to its place on
    // the sheet.
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(14, 13), P(lw, 22), P(lw, 26), P(14, 23)}, bank < 0 ? redDark : red);
    c.Poly({P(18, 13), P(rw, 22), P(rw, 26), P(18, 23)}, bank > 0 ? redDark : red);
    c.Poly({P(lw, 22), P(lw + 3, 22), P(lw + 3, 27), P(lw, 27)}, hullDark);
    c.Poly({P(rw - 3, 22), P(rw, 22), P(rw, 27), P(rw - 3, 27)}, hullDark);
    c.Poly({P(16, 1), P(19.5f, 9), P(20, 26), P(16, 29), P(12, 26), P(12.5f, 9)}, hull);
    // Repaints the half right of the centre line x = 16 in a darker shade, so light seems to come
    // from the left. The larger enemies use the same trick.
    c.Poly({P(16, 1), P(19.5f, 9), P(20, 26), P(16, 29)}, bank > 0 ? hullDark : Shade(hull, 0.9f));
    c.Poly({P(12, 24), P(9, 30), P(13, 29)}, red);
    c.Poly({P(20, 24), P(23, 30), P(19, 29)}, red);
    c.Disc(ox + 16, oy + 11, 2.6f, glass);
    c.Set(ox + 15, oy + 10, Rgb(220, 250, 255));
    c.Fill(ox + 15, oy + 16, 2, 8, red);
    c.Glow(ox + 14, oy + 29.5f, 3.0f, WithAlpha(glow, 255));
    c.Glow(ox + 18, oy + 29.5f, 3.0f, WithAlpha(glow, 255));
    // The outline follows the shapes it has to surround, so new details belong above this line.
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawShipB(CANVAS& c, int ox, int oy, int bank)
{
    const uint32_t hull = Rgb(70, 110, 200), hullDark = Rgb(40, 60, 130), trim = Rgb(255, 210, 60),
                   glass = Rgb(170, 255, 180), glow = Rgb(120, 220, 255);
    // As in DrawShipA, only the tip on the banking side moves: 1 to 6 on the left, 31 to 26 on the
    // right.
    float lw = bank < 0 ? 6.0f : 1.0f, rw = bank > 0 ? 26.0f : 31.0f;
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(12, 20), P(lw, 8), P(lw + 3, 8), P(13, 27)}, bank < 0 ? hullDark : hull);
    c.Poly({P(20, 20), P(rw, 8), P(rw - 3, 8), P(19, 27)}, bank > 0 ? hullDark : hull);
    c.Line(ox + lw + 1, oy + 9, ox + 12, oy + 24, trim);
    c.Line(ox + rw - 2, oy + 9, ox + 19, oy + 24, trim);
    c.Poly({P(16, 3), P(21, 12), P(22, 27), P(16, 30), P(10, 27), P(11, 12)}, hull);
    c.Poly({P(16, 3), P(21, 12), P(22, 27), P(16, 30)}, bank > 0 ? hullDark : Shade(hull, 0.85f));
    c.Fill(ox + 10, oy + 24, 3, 6, hullDark);
    c.Fill(ox + 19, oy + 24, 3, 6, hullDark);
    c.Disc(ox + 16, oy + 13, 3.0f, glass);
    c.Set(ox + 15, oy + 12, Rgb(240, 255, 240));
    c.Fill(ox + 13, oy + 19, 6, 2, trim);
    c.Glow(ox + 11.5f, oy + 30.5f, 3.0f, glow);
    c.Glow(ox + 20.5f, oy + 30.5f, 3.0f, glow);
    c.Outline(ox, oy, 32, 32, Ink);
}

}  // namespace

// Draws the sheet and records the patterns cut from it. Patterns are numbered from 1 in the order
// of the Add calls: 1 to 3 are the first ship, 4 to 6 the second, 7 and 8 the life icons.
// Reordering the calls would renumber them.
SPRITEDEF ArtShips(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Player ships";
    s.Banks = {"img\\ships.png"};
    s.BankSizes = {{128, 80}};
    CANVAS c(128, 80);
    for (int row = 0; row < 2; row++)
        for (int f = 0; f < 3; f++) {
            // Frame 0 is level, 1 banks left and 2 banks right.
            int bank = f == 0 ? 0 : f == 1 ? -1 : 1;
            if (row == 0)
                DrawShipA(c, f * 32, 0, bank);
            else
                DrawShipB(c, f * 32, 32, bank);
            s.Add(0, f * 32, row * 32, 32, 32);
            // Att and Def belong to the pattern added just before them. Their rectangles are
            // measured from the sprite's centre: -14 with a width of 28 reaches from -14 to 14.
            s.Att(-14, -14, 28, 28);  // what the ship picks up items with
            s.Def(-3, -3, 6, 6);      // the small core that bullets must touch
        }
    // Life icons at half size.
    CANVAS big(64, 32);
    // The ships are redrawn on a scratch canvas, so the full-size source never reaches the sheet.
    DrawShipA(big, 0, 0, 0);
    DrawShipB(big, 32, 0, 0);
    for (int i = 0; i < 2; i++) {
        // Halves the size by taking one pixel in four, without averaging: even columns and odd
        // rows. Pixel (3, 5) of the second icon comes from (38, 11) of the scratch canvas.
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) c.Set(i * 16 + x, 64 + y, big.Get(i * 32 + x * 2, y * 2 + 1));
        s.Add(0, i * 16, 64, 16, 16);
    }
    img.Put(s.Banks[0], c);
    return s;
}

// ---- options: glowing orbs ----

SPRITEDEF ArtOptions(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Options";
    s.Banks = {"img\\options.png"};
    s.BankSizes = {{64, 32}};
    CANVAS c(64, 32);
    const uint32_t cores[2] = {Rgb(255, 150, 40), Rgb(60, 230, 255)};
    for (int row = 0; row < 2; row++)
        for (int f = 0; f < 4; f++) {
            float cx = f * 16 + 8.0f, cy = row * 16 + 8.0f;
            // The radius runs 5.0, 5.7, 6.4, 5.7, so the orb swells and shrinks evenly when the
            // four frames repeat.
            float r = 5.0f + (f == 1 || f == 3 ? 0.7f : f == 2 ? 1.4f : 0.0f);
            c.Glow(cx, cy, r + 2.5f, WithAlpha(cores[row], 200));
            c.Disc(cx, cy, r - 1.0f, cores[row]);
            // A pale disc set one pixel up and left makes the flat core look round.
            c.Disc(cx - 1.0f, cy - 1.0f, r - 3.0f, Mix(cores[row], Rgb(255, 255, 255), 0.7f));
            s.Add(0, f * 16, row * 16, 16, 16);
        }
    // Each pair is a pattern number and how long it is shown. The second row's orbs are patterns 5
    // to 8, so these numbers depend on the order of the loops above.
    s.Anim(0, {{1, 4}, {2, 4}, {3, 4}, {4, 4}});
    s.Anim(0, {{5, 4}, {6, 4}, {7, 4}, {8, 4}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- player shots, sparks and the bomb's shock wave ----

SPRITEDEF ArtShots(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Player shots";
    s.Banks = {"img\\shots.png", "img\\bomb.png"};
    s.BankSizes = {{128, 64}, {128, 128}};
    CANVAS c(128, 64);
    // 1 vulcan
    c.Glow(4, 8, 6, Rgb(255, 240, 120, 200));
    c.Fill(2, 2, 4, 12, Rgb(255, 250, 200));
    c.Fill(3, 1, 2, 14, Rgb(255, 255, 255));
    s.Add(0, 0, 0, 8, 16);
    s.Att(-3, -7, 6, 14);
    // 2 wide ball
    c.Glow(14, 6, 6, Rgb(120, 180, 255, 255));
    c.Disc(14, 6, 3, Rgb(220, 240, 255));
    s.Add(0, 8, 0, 12, 12);
    s.Att(-4, -4, 8, 8);
    // 3 laser
    for (int y = 0; y < 32; y++) {
        c.BlendFill(20, y, 10, 1, Rgb(40, 200, 255, 120));
        c.Fill(22, y, 6, 1, Rgb(120, 240, 255));
        c.Fill(24, y, 2, 1, Rgb(240, 255, 255));
    }
    s.Add(0, 20, 0, 10, 32);
    // The rectangle spans the full height, -16 to 16, so a chain of pieces has no gap that a
    // target could slip through.
    s.Att(-4, -16, 8, 32);
    // 4, 5 missile with a flickering flame
    for (int f = 0; f < 2; f++) {
        int x = 32 + f * 8;
        c.Fill(x + 2, 2, 4, 9, Rgb(200, 200, 210));
        c.Fill(x + 3, 0, 2, 2, Rgb(230, 60, 50));
        c.Fill(x + 1, 8, 6, 2, Rgb(120, 120, 140));
        // The second frame's flame sits one pixel lower and is one pixel larger, which makes the
        // flicker.
        c.Glow(x + 4, 13.0f + f, 3.5f + f, Rgb(255, 170, 40, 255));
        s.Add(0, x, 0, 8, 16);
        s.Att(-3, -6, 6, 12);
    }
    // 6 option shot
    c.Glow(51, 6, 5, Rgb(255, 150, 40, 220));
    c.Fill(50, 1, 2, 10, Rgb(255, 230, 160));
    s.Add(0, 48, 0, 6, 12);
    s.Att(-2, -5, 4, 10);
    // 7 rocket
    c.Fill(58, 3, 6, 12, Rgb(255, 210, 60));
    c.Poly({{58, 3}, {61, 0}, {64, 3}}, Rgb(255, 250, 220));
    c.Glow(61, 17, 4, Rgb(255, 120, 30, 255));
    // The body is 6 pixels wide in a 10-pixel cell, which leaves two columns on each side for the
    // outline.
    c.Outline(56, 0, 10, 20, Ink);
    s.Add(0, 56, 0, 10, 20);
    s.Att(-4, -8, 8, 16);
    // 8-11 hit spark
    for (int f = 0; f < 4; f++) {
        // The spark grows from radius 2.0 to 7.4 while its alpha drops. In the last frame the arms
        // are 9.4 long, but on the diagonal that is about 6.6 each way, still inside the 16-pixel
        // cell.
        float cx = f * 16 + 8.0f, cy = 40.0f, r = 2.0f + f * 1.8f;
        c.Glow(cx, cy, r + 2, Rgb(255, 255, 200, 230 - f * 50));
        for (int k = 0; k < 4; k++) {
            // Quarter turns starting from 45 degrees, so the four arms form an X.
            float a = k * 1.5707963f + 0.785f;
            c.Line(cx, cy, cx + std::cos(a) * (r + 2), cy + std::sin(a) * (r + 2), Rgb(255, 255, 255, 255 - f * 60));
        }
        s.Add(0, f * 16, 32, 16, 16);
    }
    // The numbers are those of the Add calls above: 4 and 5 are the missile frames. A pattern
    // inserted earlier would shift them.
    s.Anim(0, {{4, 2}, {5, 2}});
    // The first argument is 1 for this spark and for the explosions, and 0 for the other sequences
    // on these sheets.
    s.Anim(1, {{8, 2}, {9, 2}, {10, 2}, {11, 3}});
    // 12 graze spark
    c.Glow(68, 36, 4, Rgb(200, 255, 255, 255));
    s.Add(0, 64, 32, 8, 8);
    img.Put(s.Banks[0], c);

    // 13 the bomb's shock wave, bank 1
    CANVAS b(128, 128);
    b.Glow(64, 64, 62, Rgb(255, 240, 200, 120));
    // The three rings meet at radii 50 and 44, and their alpha falls inwards from 200 to 70, so
    // the wave is brightest at its front.
    b.Ring(64, 64, 50, 60, Rgb(255, 255, 255, 200));
    b.Ring(64, 64, 44, 50, Rgb(255, 200, 80, 160));
    b.Ring(64, 64, 30, 44, Rgb(255, 120, 40, 70));
    // The first argument is the index into Banks, so this pattern is cut from the bomb image
    // rather than the shots.
    s.Add(1, 0, 0, 128, 128);
    s.Att(-56, -56, 112, 112);
    img.Put(s.Banks[1], b);
    return s;
}

// ---- enemies: nose down; the boss on a bank of its own ----

namespace {

void DrawDart(CANVAS& c, int ox, int oy, int frame)
{
    const uint32_t body = Rgb(120, 200, 90), dark = Rgb(50, 110, 60), eye = Rgb(255, 60, 60);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    // Offsets the outer wing corners by 0, 1 or -1 pixel. Frame 1 puts them at columns 2 and 22,
    // frame 2 at 4 and 20.
    float spread = frame == 1 ? 1.0f : frame == 2 ? -1.0f : 0.0f;
    c.Poly({P(12, 22), P(3 - spread, 6), P(8, 4), P(12, 10), P(16, 4), P(21 + spread, 6)}, body);
    // The dark half uses the same spread as the body, or its edge would part from the wing in
    // frames 1 and 2.
    c.Poly({P(12, 22), P(12, 10), P(16, 4), P(21 + spread, 6)}, dark);
    c.Disc(ox + 12, oy + 13, 2.5f, eye);
    c.Set(ox + 11, oy + 12, Rgb(255, 200, 200));
    // The engines sit at the top because enemies fly nose down; their glow grows by half a pixel
    // per frame.
    c.Glow(ox + 8, oy + 3, 2.0f + frame * 0.5f, Rgb(255, 200, 80, 255));
    c.Glow(ox + 16, oy + 3, 2.0f + frame * 0.5f, Rgb(255, 200, 80, 255));
    c.Outline(ox, oy, 24, 24, Ink);
}

void DrawWasp(CANVAS& c, int ox, int oy, int frame)
{
    const uint32_t body = Rgb(240, 170, 40), dark = Rgb(150, 80, 20), wing = Rgb(220, 230, 255, 200);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    // The wings go first so that the body covers their roots. Frame changes only the engine glow
    // further down.
    c.Poly({P(16, 30), P(2, 12), P(6, 6), P(16, 14), P(26, 6), P(30, 12)}, wing);
    c.Poly({P(16, 31), P(11, 18), P(12, 4), P(20, 4), P(21, 18)}, body);
    c.Poly({P(16, 31), P(16, 4), P(20, 4), P(21, 18)}, dark);
    for (int k = 0; k < 3; k++) c.Fill(ox + 12, oy + 8 + k * 5, 9, 2, Rgb(40, 30, 20));
    c.Disc(ox + 16, oy + 26, 2.0f, Rgb(255, 80, 200));
    c.Glow(ox + 16, oy + 3, 3.0f + frame, Rgb(120, 200, 255, 255));
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawBunker(CANVAS& c, int ox, int oy)
{
    const uint32_t base = Rgb(130, 120, 110), dark = Rgb(80, 72, 64), barrel = Rgb(60, 60, 70);
    c.Disc(ox + 16, oy + 16, 13, dark);
    c.Disc(ox + 16, oy + 15, 11, base);
    for (int k = 0; k < 8; k++) {
        // Eight rivets at steps of 45 degrees. The casts cut towards zero, so a diagonal offset of
        // 7.78 becomes 7 on both sides and the ring stays symmetrical.
        float a = k * 0.785398f;
        c.Set(ox + 16 + static_cast<int>(std::cos(a) * 11), oy + 16 + static_cast<int>(std::sin(a) * 11), Rgb(200, 190, 170));
    }
    // The barrel starts at the centre, and the turret discs painted after it hide its upper end.
    c.Fill(ox + 14, oy + 16, 4, 15, barrel);
    c.Fill(ox + 15, oy + 16, 2, 15, Rgb(120, 120, 130));
    c.Disc(ox + 16, oy + 15, 5, Rgb(170, 60, 50));
    c.Disc(ox + 15, oy + 14, 2, Rgb(255, 160, 120));
    c.Outline(ox, oy, 32, 32, Ink);
}

void DrawHauler(CANVAS& c, int ox, int oy)
{
    const uint32_t hull = Rgb(150, 150, 170), dark = Rgb(90, 90, 110), cargo = Rgb(230, 200, 60);
    c.Fill(ox + 8, oy + 6, 32, 36, hull);
    c.Fill(ox + 24, oy + 6, 16, 36, dark);
    c.Fill(ox + 2, oy + 14, 6, 20, dark);
    c.Fill(ox + 40, oy + 14, 6, 20, dark);
    c.Fill(ox + 14, oy + 14, 20, 18, cargo);
    // Three darker seams at rows 17, 22 and 27 divide the cargo.
    for (int k = 0; k < 3; k++) c.Fill(ox + 14, oy + 17 + k * 5, 20, 1, Shade(cargo, 0.6f));
    c.Disc(ox + 24, oy + 40, 3, Rgb(255, 70, 70));
    c.Glow(ox + 16, oy + 5, 3, Rgb(255, 200, 80, 255));
    c.Glow(ox + 32, oy + 5, 3, Rgb(255, 200, 80, 255));
    c.Outline(ox, oy, 48, 48, Ink);
}

void DrawManta(CANVAS& c, int ox, int oy)
{
    const uint32_t hull = Rgb(110, 70, 170), dark = Rgb(60, 30, 110), light = Rgb(200, 160, 255);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(32, 46), P(1, 20), P(6, 8), P(24, 14), P(32, 2), P(40, 14), P(58, 8), P(63, 20)}, hull);
    // Covers the right half from the centre line x = 32; its outer points must match those of the
    // hull above.
    c.Poly({P(32, 46), P(32, 2), P(40, 14), P(58, 8), P(63, 20)}, dark);
    c.Line(ox + 8, oy + 12, ox + 30, oy + 40, light);
    c.Line(ox + 56, oy + 12, ox + 34, oy + 40, Shade(light, 0.7f));
    c.Disc(ox + 32, oy + 24, 6, Rgb(40, 20, 60));
    c.Disc(ox + 32, oy + 24, 4, Rgb(255, 60, 140));
    c.Disc(ox + 31, oy + 23, 1.5f, Rgb(255, 220, 240));
    c.Fill(ox + 12, oy + 26, 4, 10, Rgb(60, 60, 70));
    c.Fill(ox + 48, oy + 26, 4, 10, Rgb(60, 60, 70));
    c.Outline(ox, oy, 64, 48, Ink);
}

// Draws the boss with its core shut or open. Only the middle depends on open, so switching between
// the two pictures does not move the hull.
void DrawBoss(CANVAS& c, int ox, int oy, bool open)
{
    const uint32_t hull = Rgb(170, 60, 60), dark = Rgb(100, 30, 40), metal = Rgb(180, 180, 200), core = Rgb(80, 255, 200);
    auto P = [&](float x, float y) { return std::make_pair(ox + x, oy + y); };
    c.Poly({P(80, 108), P(20, 80), P(2, 40), P(14, 10), P(50, 22), P(80, 4), P(110, 22), P(146, 10), P(158, 40), P(140, 80)}, hull);
    c.Poly({P(80, 108), P(80, 4), P(110, 22), P(146, 10), P(158, 40), P(140, 80)}, dark);
    c.Fill(ox + 22, oy + 44, 22, 30, metal);
    c.Fill(ox + 116, oy + 44, 22, 30, Shade(metal, 0.75f));
    for (int k = 0; k < 4; k++) {
        // Four barrels a side, five pixels apart: columns 26 to 41 on the left and 119 to 134 on
        // the right.
        c.Fill(ox + 26 + k * 5, oy + 70, 3, 14, Rgb(50, 50, 60));
        c.Fill(ox + 119 + k * 5, oy + 70, 3, 14, Rgb(50, 50, 60));
    }
    // The dark socket has radius 22, wider than both the shutter (18) and the open core (14), so a
    // rim shows in either state.
    c.Disc(ox + 80, oy + 52, 22, Rgb(60, 20, 30));
    if (open) {
        c.Glow(ox + 80, oy + 52, 26, Rgb(80, 255, 200, 255));
        c.Disc(ox + 80, oy + 52, 14, core);
        c.Disc(ox + 76, oy + 48, 5, Rgb(230, 255, 250));
    } else {
        c.Disc(ox + 80, oy + 52, 18, Rgb(120, 110, 130));
        c.Line(ox + 62, oy + 52, ox + 98, oy + 52, Rgb(40, 40, 50));
        c.Line(ox + 80, oy + 34, ox + 80, oy + 70, Rgb(40, 40, 50));
    }
    c.Disc(ox + 40, oy + 24, 6, Rgb(255, 220, 80));
    c.Disc(ox + 120, oy + 24, 6, Rgb(255, 220, 80));
    c.Outline(ox, oy, 160, 112, Ink);
}

}  // namespace

// Builds patterns 1 to 12 on two banks. Att is the rectangle that strikes others and Def the one
// that gets struck, so an enemy without Att cannot hurt by contact.
SPRITEDEF ArtEnemies(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Enemies";
    s.Banks = {"img\\enemies.png", "img\\boss.png"};
    s.BankSizes = {{256, 128}, {160, 224}};
    CANVAS c(256, 128);
    for (int f = 0; f < 3; f++) {  // 1-3 dart
        DrawDart(c, f * 24, 0, f);
        s.Add(0, f * 24, 0, 24, 24);
        // The striking box is 12 wide and the struck one 18, so a dart is easier to shoot than to
        // collide with.
        s.Att(-6, -6, 12, 12);
        s.Def(-9, -9, 18, 18);
    }
    for (int f = 0; f < 2; f++) {  // 4-5 wasp
        DrawWasp(c, 72 + f * 32, 0, f);
        s.Add(0, 72 + f * 32, 0, 32, 32);
        s.Att(-6, -8, 12, 16);
        s.Def(-12, -12, 24, 24);
    }
    DrawBunker(c, 136, 0);  // 6 bunker
    s.Add(0, 136, 0, 32, 32);
    // The bunker has no Att, so touching it does nothing by way of this pattern.
    s.Def(-12, -12, 24, 24);
    DrawHauler(c, 168, 0);  // 7 hauler
    s.Add(0, 168, 0, 48, 48);
    s.Att(-16, -16, 32, 32);
    s.Def(-20, -18, 40, 36);
    DrawManta(c, 0, 48);  // 8 manta
    s.Add(0, 0, 48, 64, 48);
    s.Att(-20, -12, 40, 24);
    s.Def(-28, -18, 56, 36);
    // 9 a joint of the boss's arm, 10 the gun at its end
    c.Disc(72, 56, 6.5f, Rgb(150, 60, 60));
    c.Disc(71, 55, 3, Rgb(230, 140, 120));
    c.Outline(64, 48, 16, 16, Ink);
    // The joint gets neither rectangle: it is only a picture and takes no part in hits.
    s.Add(0, 64, 48, 16, 16);
    c.Disc(92, 60, 10, Rgb(90, 90, 110));
    c.Fill(90, 60, 4, 12, Rgb(40, 40, 50));
    c.Disc(92, 60, 4, Rgb(255, 200, 60));
    c.Outline(80, 48, 24, 24, Ink);
    s.Add(0, 80, 48, 24, 24);
    s.Att(-8, -8, 16, 16);
    s.Def(-10, -10, 20, 20);
    // Returns to pattern 1 between the two spreads, so the wings pass through rest on each beat.
    s.Anim(0, {{1, 4}, {2, 4}, {1, 4}, {3, 4}});
    s.Anim(0, {{4, 3}, {5, 3}});
    img.Put(s.Banks[0], c);

    // The boss has its own canvas, with the closed pose at row 0 and the open one at row 112.
    CANVAS b(160, 224);
    DrawBoss(b, 0, 0, false);
    DrawBoss(b, 0, 112, true);
    for (int f = 0; f < 2; f++) {  // 11 closed, 12 open
        s.Add(1, 0, f * 112, 160, 112);
        s.Att(-50, -20, 100, 30);
        s.Def(-60, -40, 120, 50);
        // A second Def on the same pattern: the first covers the hull from -60 to 60, this one the
        // middle from -16 to 16. Both poses carry the same boxes, so these shapes alone do not
        // protect the closed core.
        s.Def(-16, -10, 32, 32);
    }
    img.Put(s.Banks[1], b);
    return s;
}

// ---- enemy bullets ----

SPRITEDEF ArtBullets(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Enemy bullets";
    s.Banks = {"img\\bullets.png"};
    s.BankSizes = {{64, 32}};
    CANVAS c(64, 32);
    for (int f = 0; f < 2; f++) {  // 1-2 small red
        // Radius 3.6 around the cell's centre at 4 stays within its 8 pixels. The two frames
        // differ only in the red, which makes the bullet flicker.
        c.Disc(f * 8 + 4.0f, 4.0f, 3.6f, f ? Rgb(255, 120, 120) : Rgb(255, 60, 60));
        c.Disc(f * 8 + 4.0f, 4.0f, 1.8f, Rgb(255, 240, 240));
        s.Add(0, f * 8, 0, 8, 8);
        // The striking box is 4 pixels in an 8-pixel picture, so a bullet may graze the ship
        // visibly without a hit. The other bullets are also given less than their picture.
        s.Att(-2, -2, 4, 4);
        s.Def(-3, -3, 6, 6);
    }
    c.Disc(22, 6, 5.6f, Rgb(60, 120, 255));  // 3 medium blue
    c.Disc(22, 6, 3.0f, Rgb(220, 235, 255));
    s.Add(0, 16, 0, 12, 12);
    s.Att(-3, -3, 6, 6);
    s.Def(-4, -4, 8, 8);
    c.Disc(36, 8, 7.6f, Rgb(190, 60, 255));  // 4 big purple
    c.Disc(36, 8, 4.5f, Rgb(250, 220, 255));
    s.Add(0, 28, 0, 16, 16);
    s.Att(-5, -5, 10, 10);
    s.Def(-6, -6, 12, 12);
    c.Poly({{47, 0}, {50, 6}, {47, 14}, {44, 6}}, Rgb(255, 230, 60));  // 5 needle
    c.Fill(46, 3, 2, 8, Rgb(255, 255, 220));
    s.Add(0, 44, 0, 6, 14);
    // The boxes are long and narrow to suit the upright needle; they are not turned by anything
    // set here.
    s.Att(-2, -5, 4, 10);
    s.Def(-2, -5, 4, 10);
    c.Poly({{57, 0}, {62, 5}, {57, 10}, {52, 5}}, Rgb(80, 255, 120));  // 6 green diamond
    c.Disc(57, 5, 1.5f, Rgb(230, 255, 230));
    s.Add(0, 52, 0, 10, 10);
    s.Att(-3, -3, 6, 6);
    s.Def(-4, -4, 8, 8);
    c.Disc(4, 20, 3.6f, Rgb(255, 255, 255));  // 7 the debug bullet
    c.Ring(4, 20, 2.0f, 3.6f, Rgb(255, 0, 255));
    s.Add(0, 0, 16, 8, 8);
    s.Att(-2, -2, 4, 4);
    s.Def(-3, -3, 6, 6);
    s.Anim(0, {{1, 4}, {2, 4}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- explosions ----

namespace {

// Paints one frame of an explosion around (cx, cy). The same seed gives the same puffs, and the
// caller passes a new seed for each frame, so the smoke is rearranged from one to the next.
void DrawBlast(CANVAS& c, float cx, float cy, float size, float t, uint32_t seed)
{
    // t runs 0 to 1 over the frames: a white flash that swells, cools to red and breaks into smoke.
    DICE d(seed);
    // The square root makes the blast swell fast and then slow: a quarter of size at t = 0, 0.625
    // of it at t = 0.25 and all of it at t = 1.
    float r = size * (0.25f + 0.75f * std::sqrt(t));
    // The factor reaches 1 at t = 5/7, the last of the small frames that still draws the glow.
    uint32_t hot = Mix(Rgb(255, 255, 230), Rgb(255, 140, 30), t * 1.4f);
    uint32_t cool = Mix(Rgb(255, 90, 20), Rgb(90, 70, 70), t);
    int puffs = 9;
    for (int k = 0; k < puffs; k++) {
        float a = d.Unit() * 6.2831853f, dist = d.Unit() * r * 0.6f;
        // At t = 1 a puff reaches at most 0.6 + 0.65 * 0.7 = 1.055 of r. For size 15 that is 15.8,
        // just inside the 16-pixel half cell; a larger size would spill into the next frame.
        float pr = r * (0.35f + d.Unit() * 0.3f) * (1.0f - t * 0.3f);
        // Smoke is opaque until t = 0.2, then thins to an alpha of 51 at the end.
        c.Disc(cx + std::cos(a) * dist, cy + std::sin(a) * dist, pr, WithAlpha(cool, Clamp255(255 * (1.2f - t))));
    }
    if (t < 0.75f) c.Glow(cx, cy, r, WithAlpha(hot, Clamp255(255 * (1.0f - t))));
    // The white flash comes last so that it lies over the smoke. It shows in the first three small
    // frames and the first two big ones.
    if (t < 0.4f) c.Disc(cx, cy, r * 0.35f * (1.0f - t), Rgb(255, 255, 255));
}

}  // namespace

SPRITEDEF ArtExplosions(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Explosions";
    s.Banks = {"img\\explosion.png"};
    s.BankSizes = {{256, 96}};
    CANVAS c(256, 96);
    for (int f = 0; f < 8; f++) {  // 1-8 small
        // Dividing by 7 makes the eight frames run from exactly 0 to exactly 1.
        DrawBlast(c, f * 32 + 16.0f, 16.0f, 15.0f, f / 7.0f, 11 + f);
        s.Add(0, f * 32, 0, 32, 32);
    }
    for (int f = 0; f < 4; f++) {  // 9-12 big
        DrawBlast(c, f * 64 + 32.0f, 64.0f, 30.0f, f / 3.0f, 50 + f);
        s.Add(0, f * 64, 32, 64, 64);
    }
    // Eight frames of 3 and four frames of 6 both come to 24, so small and big blasts last equally
    // long.
    s.Anim(1, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}});
    s.Anim(1, {{9, 6}, {10, 6}, {11, 6}, {12, 6}});
    img.Put(s.Banks[0], c);
    return s;
}

// ---- items ----

namespace {

// Draws a 16 by 16 capsule with its label. One character uses the shared 5 by 7 font; a longer
// text uses the small letters below.
void DrawCapsule(CANVAS& c, int ox, int oy, uint32_t colour, const char* letter, bool lit)
{
    uint32_t body = lit ? Mix(colour, Rgb(255, 255, 255), 0.45f) : colour;
    c.Disc(ox + 8.0f, oy + 8.0f, 7.5f, Shade(body, 0.6f));
    // The body is smaller than the dark disc under it and half a pixel higher, which leaves a
    // shaded rim, thickest at the bottom.
    c.Disc(ox + 8.0f, oy + 7.5f, 6.5f, body);
    c.Disc(ox + 6.0f, oy + 5.0f, 2.0f, Mix(body, Rgb(255, 255, 255), 0.7f));
    int len = static_cast<int>(std::strlen(letter));
    if (len == 1) {
        // The font is indexed from the space character, so 'P' (80) is glyph 48.
        for (int gy = 0; gy < 7; gy++)
            for (int gx = 0; gx < 5; gx++)
                if (GlyphBit(letter[0] - 32, gx, gy)) c.Set(ox + 6 + gx - 1, oy + 4 + gy, Rgb(255, 255, 255));
    } else {
        // Longer labels in 3 by 5 letters, which is all a 16-pixel capsule holds.
        static const struct {
            char C;
            const char* Rows[5];
        } small[] = {{'1', {".#.", "##.", ".#.", ".#.", "###"}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
                     {'P', {"##.", "#.#", "##.", "#..", "#.."}}};
        // Letters stand 4 pixels apart, so "1UP" covers columns 2 to 12 and a fourth letter would
        // run past the cell. A character missing from the table draws nothing but still takes up
        // its place.
        for (int k = 0; k < len; k++)
            for (auto& g : small)
                if (g.C == letter[k])
                    for (int gy = 0; gy < 5; gy++)
                        for (int gx = 0; gx < 3; gx++)
                            if (g.Rows[gy][gx] == '#') c.Set(ox + 2 + k * 4 + gx, oy + 5 + gy, Rgb(255, 255, 255));
    }
    c.Outline(ox, oy, 16, 16, Ink);
}

}  // namespace

SPRITEDEF ArtItems(IMAGES& img)
{
    SPRITEDEF s;
    s.Title = "Items";
    s.Banks = {"img\\items.png"};
    s.BankSizes = {{96, 32}};
    CANVAS c(96, 32);
    const struct {
        uint32_t Colour;
        const char* Letter;
    } caps[3] = {{Rgb(220, 40, 40), "P"}, {Rgb(40, 120, 230), "B"}, {Rgb(40, 200, 80), "1UP"}};
    for (int i = 0; i < 3; i++)
        for (int f = 0; f < 2; f++) {  // 1-6: P, B, 1UP, two frames each
            // Two patterns per capsule, plain then lit: the lit 1UP is i = 2, f = 1, column 5, and
            // so pattern 6.
            DrawCapsule(c, (i * 2 + f) * 16, 0, caps[i].Colour, caps[i].Letter, f == 1);
            s.Add(0, (i * 2 + f) * 16, 0, 16, 16);
            // The struck box is the whole cell, which makes items easy to catch with the ship's
            // wide Att.
            s.Def(-8, -8, 16, 16);
        }
    for (int f = 0; f < 4; f++) {  // 7-10: a spinning medal
        // Half the medal's width as it turns: 6.5, 4.0, 1.5 and 4.0 again. The height stays the
        // same.
        float w = f == 0 ? 6.5f : f == 1 ? 4.0f : f == 2 ? 1.5f : 4.0f;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // Measures from the pixel's centre, scaled by the half width and height, so the
                // ellipse is the set of pixels with d up to 1.
                float dx = (x + 0.5f - 8.0f) / w, dy = (y + 0.5f - 8.0f) / 7.0f;
                float d = dx * dx + dy * dy;
                // The colour darkens towards the rim with d, and the right half gets 0.3 more, to
                // look lit from the left.
                if (d <= 1.0f) c.Set(f * 16 + x, 16 + y, Mix(Rgb(255, 230, 90), Rgb(200, 120, 20), d + (x < 8 ? 0.0f : 0.3f)));
            }
        c.Set(f * 16 + 7, 20, Rgb(255, 255, 240));
        c.Outline(f * 16, 16, 16, 16, Ink);
        s.Add(0, f * 16, 16, 16, 16);
        s.Def(-8, -8, 16, 16);
    }
    s.Anim(0, {{1, 8}, {2, 8}});
    s.Anim(0, {{3, 8}, {4, 8}});
    s.Anim(0, {{5, 8}, {6, 8}});
    // Pattern 10 is as narrow as 8, so the repeat from 10 to 1 opens the medal again without a
    // jump.
    s.Anim(0, {{7, 5}, {8, 5}, {9, 5}, {10, 5}});
    img.Put(s.Banks[0], c);
    return s;
}

}  // namespace zd_sample
