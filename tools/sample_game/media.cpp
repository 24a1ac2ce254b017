// The media definitions: the sounds and the music, the sprites and fonts over the art, and the
// tile maps, made in the order their files go into the archive.
#include <string>

#include "sample_game_internal.h"
#include "zd_font.h"
#include "zd_music.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_texture.h"

namespace zd_sample {

// Turns the generated sounds, songs and drawings into the records the rest of the game refers to
// by GUID. Media runs the whole sequence: it files each sound and song under a short key in Se and
// Bgm, builds the sprites, then the fonts over two of those sprites, then the maps. SeGuid and
// BgmGuid look those keys up afterwards, so they work only once Media has run, and an unknown key
// throws instead of adding an empty entry.
int GAME_BUILDER::SeGuid(const char* name)
{
    return Se.at(name)->Guid;
}

// The keys are bare names such as "stage1", cut from the file names in Media.
int GAME_BUILDER::BgmGuid(const char* name)
{
    return Bgm.at(name)->Guid;
}

// Banks, patterns and animations are added in the order of the definition, because they are
// referred to by position: a pattern names its bank by index and a frame its pattern. BankSizes
// needs an entry for every bank.
ZD_SPRITE* GAME_BUILDER::MakeSprite(const SPRITEDEF& d)
{
    ZD_SPRITE* s = New<ZD_SPRITE>(d.Title.c_str());
    for (size_t b = 0; b < d.Banks.size(); b++) {
        ZD_TEXTURE* t = s->BankList[static_cast<int32_t>(b)];
        t->ImageName = d.Banks[b];
        t->ColorKey = 0;  // the images carry their own alpha
        t->SizeX = static_cast<float>(d.BankSizes[b].first);
        t->SizeY = static_cast<float>(d.BankSizes[b].second);
        // The sizes must not be zero; a side of 256 gives 0.00390625.
        t->InvSizeX = 1.0f / t->SizeX;
        t->InvSizeY = 1.0f / t->SizeY;
    }
    for (const PTNDEF& p : d.Ptns) {
        ZD_SPRITE_PTN* ptn = new ZD_SPRITE_PTN;
        ptn->Bank = p.Bank;
        ptn->RX = static_cast<float>(p.X);
        ptn->RY = static_cast<float>(p.Y);
        ptn->RW = static_cast<float>(p.W);
        ptn->RH = static_cast<float>(p.H);
        ptn->CX = p.CX;
        ptn->CY = p.CY;
        ptn->AutoDivide = true;
        for (const ZD_RECTF& r : p.Att) ptn->AttList.Add(r);
        for (const ZD_RECTF& r : p.Def) ptn->DefList.Add(r);
        // The pieces are derived from the rectangle lists, so this has to follow the loops that
        // fill them.
        ZD_SPRITE_PTN::Subdivide(ptn->AttList, ptn->AttPieces);
        ZD_SPRITE_PTN::Subdivide(ptn->DefList, ptn->DefPieces);
        // These point at the pattern's own piece lists, so they are valid for as long as the
        // pattern itself is.
        ptn->pAttUse = &ptn->AttPieces;
        ptn->pDefUse = &ptn->DefPieces;
        s->PtnList.Add(ptn);
    }
    for (const ANIMDEF& a : d.Anims) {
        ZD_SPRITE_ANIM* anim = new ZD_SPRITE_ANIM;
        anim->Loop = a.Loop;
        for (auto [ptn, count] : a.Frames) anim->Frames.Add(ZD_SPRITE_ANIM::FRAME{ptn, count});
        s->AnimList.Add(anim);
    }
    return s;
}

ZD_SCROLL* GAME_BUILDER::MakeMap(const char* title, const TILEMAP& m,
                                 std::vector<std::pair<std::string, std::pair<int, int>>> banks)
{
    ZD_SCROLL* s = New<ZD_SCROLL>(title);
    s->TipSize = {TILE, TILE};
    // A failed resize is recorded in Failed and the work goes on; the null check in the loop below
    // then skips the cells the map does not have.
    if (!s->Resize(m.W, m.H)) Failed = true;
    // The words are stored row by row: in a map 20 wide, the cell at x 3, y 2 is word 43.
    for (int y = 0; y < m.H; y++)
        for (int x = 0; x < m.W; x++)
            if (ZD_SCROLL_TIP* t = s->GetTip(x, y)) t->Word = m.Words[static_cast<size_t>(y) * m.W + x];
    // The order of the banks is their number: for the citadel the base tiles are bank 0 and the
    // space tiles bank 1.
    for (size_t b = 0; b < banks.size(); b++) {
        ZD_TEXTURE* t = s->BankList[static_cast<int32_t>(b)];
        t->ImageName = banks[b].first;
        t->ColorKey = 0;
        t->SizeX = static_cast<float>(banks[b].second.first);
        t->SizeY = static_cast<float>(banks[b].second.second);
        t->InvSizeX = 1.0f / t->SizeX;
        t->InvSizeY = 1.0f / t->SizeY;
    }
    return s;
}

void GAME_BUILDER::Media()
{
    const struct {
        const char* Key;
        const char* File;
        int Volume;
    } sounds[] = {
        {"shot", "se\\shot.wav", 55},          {"laser", "se\\laser.wav", 50},      {"missile", "se\\missile.wav", 60},
        {"enemy_shot", "se\\enemy_shot.wav", 45}, {"hit", "se\\hit.wav", 40},          {"explode", "se\\explode.wav", 80},
        {"explode_big", "se\\explode_big.wav", 95}, {"item", "se\\item.wav", 80},        {"bomb", "se\\bomb.wav", 100},
        {"death", "se\\death.wav", 100},       {"cursor", "se\\cursor.wav", 70},    {"decide", "se\\decide.wav", 80},
        {"cancel", "se\\cancel.wav", 80},      {"pause", "se\\pause.wav", 80},      {"extend", "se\\extend.wav", 90},
    };
    SoundEffects(M);
    for (auto& s : sounds) {
        ZD_SOUND* d = New<ZD_SOUND>(s.Key);
        d->SoundName = s.File;
        d->Volume = s.Volume;
        Se[s.Key] = d;
    }
    Music(M);
    // One volume per song, in the order of SongList. A song added there needs a volume here too,
    // or the loop reads past the end.
    const int volumes[] = {85, 80, 85, 85, 90, 80, 80};
    std::span<const SONG> songs = SongList();
    for (size_t i = 0; i < songs.size(); i++) {
        // Cuts the four characters of the folder, and the next line the four of the extension:
        // "bgm\title.ogg" becomes "title".
        std::string key = std::string(songs[i].Name).substr(4);
        key = key.substr(0, key.size() - 4);
        ZD_MUSIC* d = New<ZD_MUSIC>(key.c_str());
        d->MusicName = songs[i].Name;
        d->Volume = volumes[i];
        Bgm[key] = d;
    }

    SprShips = MakeSprite(ArtShips(Img));
    SprOptions = MakeSprite(ArtOptions(Img));
    SprShots = MakeSprite(ArtShots(Img));
    SPRITEDEF enemies = ArtEnemies(Img);
    SprEnemies = MakeSprite(enemies);
    SprBullets = MakeSprite(ArtBullets(Img));
    SprExplosion = MakeSprite(ArtExplosions(Img));
    SprItems = MakeSprite(ArtItems(Img));
    SprHud = MakeSprite(ArtHud(Img, PLAY_X, PLAY_W));
    SprTitle = MakeSprite(ArtTitle(Img));
    SprFont = MakeSprite(ArtFont(Img, "img\\font.png", 2, Rgb(255, 255, 255), Rgb(150, 200, 255)));
    SprBigFont = MakeSprite(ArtFont(Img, "img\\font_big.png", 4, Rgb(255, 250, 170), Rgb(255, 120, 40)));

    auto font = [&](const char* title, ZD_SPRITE* sprite) {
        ZD_FONT* f = New<ZD_FONT>(title);
        f->SpriteGuid.Guid = sprite->Guid;
        f->StartPtn = 1;  // the space is the sheet's first glyph
        f->EndPtn = 91;   // name entry offers the space up to 'z'
        // Glyphs follow the character codes from the space on: code 32 is pattern 1, 'A' is 34 and
        // 'z' is 91, the same as EndPtn.
        for (int c = 32; c < ZD_FONT::CHARPTN_STORED; c++) f->CharPtn[c] = c - 31;
        return f;
    };
    FontSystem = font("System font", SprFont);
    FontBig = font("Large font", SprBigFont);

    // The sheet sizes are written out by hand and must follow any change to the images.
    MapForest = MakeMap("Emerald river", ForestMap(Img), {{"img\\tiles_forest.png", {256, 256}}});
    MapClouds = MakeMap("Clouds", CloudMap(Img), {{"img\\tiles_cloud.png", {256, 64}}});
    // Called apart from the maps because two of them use this sheet, the citadel as its second
    // bank and the starfield as its only one.
    SpaceTiles(Img);
    MapBase = MakeMap("Iron citadel", BaseMap(Img), {{"img\\tiles_base.png", {256, 256}}, {"img\\tiles_space.png", {256, 64}}});
    MapStars = MakeMap("Starfield", StarMap(20, 16), {{"img\\tiles_space.png", {256, 64}}});
}

}  // namespace zd_sample
