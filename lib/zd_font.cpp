/*
 * Reads a bitmap font's settings and passes loading and glyph lookup on to the one sprite that
 * holds its patterns. Resolve has to follow Read: until the sprite is linked, GetSprite gives
 * null, Load and Build do nothing and no character has a glyph.
 */
#include "zd_font.h"

#include <cstdio>

#include "zd_sprite.h"

namespace {

const ZD_FIELD<ZD_FONT> FontFields[] = {
    {"SPRITEGUID", &ZD_FONT::SpriteGuid, 0},
    {"STARTPTN", &ZD_FONT::StartPtn, 0},
    {"ENDPTN", &ZD_FONT::EndPtn, 0},
};

}  // namespace

ZD_FONT::ZD_FONT() : ZD_MNG(KIND) {}

ZD_FONT::~ZD_FONT() = default;

void ZD_FONT::Read(ZD_BIN* node)
{
    ZD_MNG::Read(node);
    ReadFields(node, *this, FontFields);
    // Entries from 127 up are not stored and keep the value they had.
    for (int32_t i = 0; i < CHARPTN_STORED; i++) CharPtn[i] = node->GetInt(ZD_KEY("CHARPTN%04d", i), 0);
}

void ZD_FONT::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    WriteFields(node, *this, FontFields);
    for (int32_t i = 0; i < CHARPTN_STORED; i++) node->WriteInt(ZD_KEY("CHARPTN%04d", i), CharPtn[i]);
}

void ZD_FONT::Resolve()
{
    SpriteGuid.Resolve(pProject);
    // A GUID that names a definition of another kind gives no sprite rather than a wrong one.
    if (!SpriteGuid.As<ZD_SPRITE>()) SpriteGuid.pResource = nullptr;
}

void ZD_FONT::Load()
{
    if (ZD_SPRITE* sprite = GetSprite()) sprite->Load();
}

void ZD_FONT::Unload()
{
    if (ZD_SPRITE* sprite = GetSprite()) sprite->Unload();
}

bool ZD_FONT::IsLoaded()
{
    ZD_SPRITE* sprite = GetSprite();
    // A font without a sprite counts as loaded, so it holds nobody up.
    return !sprite || sprite->IsLoaded();
}

void ZD_FONT::Build()
{
    if (ZD_SPRITE* sprite = GetSprite()) sprite->Build();
}

ZD_SPRITE* ZD_FONT::GetSprite() const
{
    return SpriteGuid.As<ZD_SPRITE>();
}

int32_t ZD_FONT::GlyphIndex(char c) const
{
    ZD_SPRITE* sprite = GetSprite();
    if (!sprite) return -1;
    // In 64 bits: STARTPTN is whatever the file holds.
    int64_t index = int64_t(static_cast<signed char>(c)) + StartPtn - 33;
    // With STARTPTN 1 a space (32) gives 32 + 1 - 33 = 0, the first pattern, and 'A' (65) gives
    // 33. Byte 0xE9 is -23 when signed, which gives -55 and so no glyph.
    return index >= 0 && index < sprite->PtnList.Count ? static_cast<int32_t>(index) : -1;
}

ZD_SPRITE_PTN* ZD_FONT::GetGlyph(char c) const
{
    int32_t index = GlyphIndex(c);
    return index >= 0 ? GetSprite()->PtnList[index] : nullptr;
}
