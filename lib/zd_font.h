// The font definition: a bitmap font whose glyphs are the patterns of one sprite.
#pragma once
#include "zd_mng.h"

class ZD_SPRITE;
class ZD_SPRITE_PTN;

class ZD_FONT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_FONT;
    enum { CHARPTN_COUNT = 256, CHARPTN_STORED = 127 };

    ZD_GUID SpriteGuid;
    int32_t StartPtn = 0;  // pattern number (from 1) of the space
    int32_t EndPtn = 0;    // name entry offers characters up to ENDPTN + 31
    int32_t CharPtn[CHARPTN_COUNT] = {};

    ZD_FONT();
    ~ZD_FONT() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    // The glyph sprite once resolved, or null.
    ZD_SPRITE* GetSprite() const;
    // Pattern index (from 0) of a character byte, taken as a signed byte; -1 when it has no glyph.
    int32_t GlyphIndex(char c) const;
    // The glyph pattern of a character byte, or null.
    ZD_SPRITE_PTN* GetGlyph(char c) const;
};
