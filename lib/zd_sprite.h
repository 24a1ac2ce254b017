// The sprite definition: patterns cut from eight image banks, their hit rectangles, and animations.
#pragma once
#include "zd_ceilings.h"
#include "zd_mng.h"
#include "zd_texture.h"

struct ZD_RECTF {
    float X = 0.0f, Y = 0.0f, W = 0.0f, H = 0.0f;
    bool operator==(const ZD_RECTF&) const = default;
};

class ZD_SPRITE_PTN {
public:
    enum { NO_BANK = -1 };
    // Hit rectangles wider or higher than any texture can be are damage, not data.
    static constexpr float MAX_RECT_SIZE = ZD_CEILING::SPRITE_RECT_SIDE_MAX;

    float RX = 0.0f, RY = 0.0f, RW = 0.0f, RH = 0.0f;
    float CX = 0.0f, CY = 0.0f;
    float TexU = 0.0f, TexV = 0.0f, TexW = 0.0f, TexH = 0.0f;
    // Start empty: most patterns carry one or two rectangles, and damaged counts make many patterns.
    ZD_ALIST<ZD_RECTF> AttList{0};
    ZD_ALIST<ZD_RECTF> DefList{0};
    ZD_ALIST<ZD_RECTF> AttPieces{0};
    ZD_ALIST<ZD_RECTF> DefPieces{0};
    ZD_ALIST<ZD_RECTF>* pAttUse = &AttList;
    ZD_ALIST<ZD_RECTF>* pDefUse = &DefList;
    int32_t Bank = 0;  // 0 to 7, or NO_BANK
    bool UseDefList = false;
    bool AutoDivide = false;

    ZD_SPRITE_PTN() = default;
    ZD_SPRITE_PTN(const ZD_SPRITE_PTN&) = delete;
    ZD_SPRITE_PTN& operator=(const ZD_SPRITE_PTN&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    // Appends the 8- and 16-pixel pieces of every rectangle of source to target.
    static void Subdivide(const ZD_ALIST<ZD_RECTF>& source, ZD_ALIST<ZD_RECTF>& target);
};

class ZD_SPRITE_ANIM {
public:
    struct FRAME {
        int32_t PtnNo = 0;  // pattern number, counted from 1
        int32_t Count = 0;  // frames shown
    };

    int32_t Loop = 1;  // 0 repeats, 1 stays on the last frame
    ZD_ALIST<FRAME> Frames{0};

    ZD_SPRITE_ANIM() = default;
    ZD_SPRITE_ANIM(const ZD_SPRITE_ANIM&) = delete;
    ZD_SPRITE_ANIM& operator=(const ZD_SPRITE_ANIM&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

class ZD_SPRITE : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SPRITE;
    enum { BANK_COUNT = 8 };

    bool BuildIn = false;
    ZD_ALIST<ZD_SPRITE_PTN*> PtnList{0};
    ZD_ALIST<ZD_SPRITE_ANIM*> AnimList{0};
    ZD_ALIST<ZD_TEXTURE*> BankList{BANK_COUNT};

    ZD_SPRITE();
    ~ZD_SPRITE() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void ListFiles(ZD_ALIST<std::string*>& files) override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void Clear();
    // The pattern at a list index (from 0), or null outside the list. Inline, as the next: every
    // sprite's draw asks both.
    ZD_SPRITE_PTN* GetPattern(int32_t index) const { return index >= 0 && index < PtnList.Count ? PtnList[index] : nullptr; }
    // The bank a pattern is cut from, or null when its BANK names none.
    ZD_TEXTURE* GetBank(const ZD_SPRITE_PTN* pattern) const
    {
        if (!pattern || pattern->Bank < 0 || pattern->Bank >= BankList.Count) return nullptr;
        return BankList[pattern->Bank];
    }
};
