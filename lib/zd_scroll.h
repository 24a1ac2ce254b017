// The tile map definition: tile words in blocks of 8 by 8 over nine image banks.
#pragma once
#include "zd_mng.h"
#include "zd_texture.h"

// Bit 0 present, 9-11 bank, 13-18 column, 19-24 row, 25-31 hit shape; the other bits carry nothing.
struct ZD_SCROLL_TIP {
    uint32_t Word = 0;

    bool IsPresent() const { return (Word & 1u) != 0; }
    int32_t GetBank() const { return static_cast<int32_t>((Word >> 9) & 7u); }
    int32_t GetColumn() const { return static_cast<int32_t>((Word >> 13) & 63u); }
    int32_t GetRow() const { return static_cast<int32_t>((Word >> 19) & 63u); }
    int32_t GetHit() const { return static_cast<int32_t>(Word >> 25); }
};
static_assert(sizeof(ZD_SCROLL_TIP) == 4);

class ZD_SCROLL : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SCROLL;
    enum { BANK_COUNT = 9, DEFAULT_SPLITSIZE = 258 };

    struct SIZE {
        int32_t X = 0, Y = 0;
        bool operator==(const SIZE&) const = default;
    };

    ZD_SCROLL_TIP* pTip = nullptr;  // AllSize.X * AllSize.Y words, malloc'd; null without tiles
    ZD_ALIST<ZD_TEXTURE*> BankList{BANK_COUNT};
    SIZE Size;
    SIZE AllSize;
    SIZE TipSize{32, 32};
    int32_t SplitSize = DEFAULT_SPLITSIZE;
    bool Grid = false;

    ZD_SCROLL();
    ~ZD_SCROLL() override;
    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void ListFiles(ZD_ALIST<std::string*>& files) override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void Clear();
    // New size in tiles; tiles keep their coordinates. A size below 1 leaves a map without tiles;
    // false, and no change, when the words would not fit the stored form.
    bool Resize(int32_t x, int32_t y);
    // Word number of tile (x, y) in the 8 by 8 block order; checks nothing.
    int32_t TipIndex(int32_t x, int32_t y) const
    {
        return (x & 7) + 8 * (y & 7) + 64 * ((y >> 3) * (AllSize.X >> 3) + (x >> 3));
    }
    // The word of tile (x, y) within Size, or null.
    ZD_SCROLL_TIP* GetTip(int32_t x, int32_t y) const;
    // Bank b (0 to 8), or null.
    ZD_TEXTURE* GetBank(int32_t b) const;
    int32_t GetTipCount() const { return pTip ? AllSize.X * AllSize.Y : 0; }

private:
    void DropTips();
};
