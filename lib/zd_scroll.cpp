/*
 * Keeps a tile map as one heap array of 32-bit words in 8 by 8 blocks, beside a fixed set of image
 * banks. Size is the visible extent, while AllSize is the stored extent rounded up to whole
 * blocks, and word positions depend on AllSize. Resize and Read allocate the array, and DropTips
 * releases it and zeroes both sizes together, so a map without tiles counts zero words. Loading,
 * unloading, building and file listing are passed on to the banks.
 */
#include "zd_scroll.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "zd_ceilings.h"
#include "zd_debug.h"

namespace {

// A map whose stored TIPDATA is short or missing gets zeroed words, but only up to this many:
// the sizes of a damaged record must not be able to ask for more memory than the record holds.
constexpr int64_t UNBACKED_TIP_LIMIT = ZD_CEILING::UNBACKED_TIPS_MAX;

// Rounds up to whole blocks: 9 gives 16, and 256 stays 256. The 64-bit type leaves room for the
// added 7 near the top of the int32_t range.
int64_t RoundUp8(int64_t v)
{
    return (v + 7) & ~int64_t(7);
}

// Swapping is its own inverse, so Read and Write share it; on a little-endian machine it does
// nothing.
void SwapWords(ZD_SCROLL_TIP* tips, int64_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (int64_t i = 0; i < count; i++) tips[i].Word = __builtin_bswap32(tips[i].Word);
    } else {
        (void)tips;
        (void)count;
    }
}

}  // namespace

ZD_SCROLL::ZD_SCROLL() : ZD_MNG(KIND)
{
    // Read and Write index the banks without a check, so all of them must exist from construction
    // on.
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList.Add(new ZD_TEXTURE);
}

ZD_SCROLL::~ZD_SCROLL()
{
    // Clear walks the banks, so it has to run before they are deleted.
    Clear();
    for (ZD_TEXTURE* bank : BankList) delete bank;
    BankList.Destroy();
}

void ZD_SCROLL::ApplyCreationDefaults(ZD_PROJECT*)
{
    TipSize = {32, 32};
    Resize(256, 256);
}

void ZD_SCROLL::DropTips()
{
    std::free(pTip);
    pTip = nullptr;
    Size = {};
    AllSize = {};
}

void ZD_SCROLL::Clear()
{
    DropTips();
    // The banks are emptied but not deleted, so pointers handed out by GetBank stay valid.
    for (ZD_TEXTURE* bank : BankList) bank->Clear();
    TipSize = {32, 32};
}

bool ZD_SCROLL::Resize(int32_t x, int32_t y)
{
    if (x < 1 || y < 1) {
        DropTips();
        return true;
    }
    int64_t ax = RoundUp8(x), ay = RoundUp8(y);
    // The byte count must fit the int32_t that Write passes on; 256 by 256 tiles take 262144
    // bytes.
    if (ax * ay * int64_t(sizeof(ZD_SCROLL_TIP)) > INT32_MAX) return false;
    ZD_SCROLL_TIP* tips = static_cast<ZD_SCROLL_TIP*>(std::calloc(static_cast<size_t>(ax * ay), sizeof(ZD_SCROLL_TIP)));
    // Nothing has been changed yet, so a failed allocation leaves the old map whole.
    if (!tips) return false;

    ZD_SCROLL_TIP* old = pTip;
    SIZE oldAll = AllSize;
    AllSize = {static_cast<int32_t>(ax), static_cast<int32_t>(ay)};
    Size = {x, y};
    pTip = tips;
    if (old) {
        // The overlap is taken from the stored extents, so tiles in the padding survive too:
        // shrinking from 16 to 9 columns still keeps all 16.
        int32_t cx = oldAll.X < AllSize.X ? oldAll.X : AllSize.X;
        int32_t cy = oldAll.Y < AllSize.Y ? oldAll.Y : AllSize.Y;
        for (int32_t ty = 0; ty < cy; ty++)
            for (int32_t tx = 0; tx < cx; tx++) {
                // TipIndex already uses the new width, so the old position is worked out here.
                // Tile (9, 10) is word 209 at a stored width of 16, but word 273 at 24.
                int32_t from = (tx & 7) + 8 * (ty & 7) + 64 * ((ty >> 3) * (oldAll.X >> 3) + (tx >> 3));
                pTip[TipIndex(tx, ty)] = old[from];
            }
        std::free(old);
    }
    return true;
}

ZD_SCROLL_TIP* ZD_SCROLL::GetTip(int32_t x, int32_t y) const
{
    // Tested against Size, so padding is out of reach: in a map 9 wide, x = 9 gives null although
    // 16 columns are stored.
    if (!pTip || x < 0 || x >= Size.X || y < 0 || y >= Size.Y) return nullptr;
    return pTip + TipIndex(x, y);
}

ZD_TEXTURE* ZD_SCROLL::GetBank(int32_t b) const
{
    return b >= 0 && b < BankList.Count ? BankList[b] : nullptr;
}

void ZD_SCROLL::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    Size.X = node->GetInt("SIZEX", 0);
    Size.Y = node->GetInt("SIZEY", 0);
    AllSize.X = node->GetInt("ALLSIZEX", 0);
    AllSize.Y = node->GetInt("ALLSIZEY", 0);
    TipSize.X = node->GetInt("TIPSIZEX", 0);
    TipSize.Y = node->GetInt("TIPSIZEY", 0);
    SplitSize = node->GetInt("SPLITSIZE", 0);
    if (SplitSize < 16) SplitSize = DEFAULT_SPLITSIZE;
    Grid = node->GetBool("GRID", false);
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList[b]->Read(node->GetChildAt("BANK", b));

    int32_t s = 0;
    const void* stored = node->GetArray("TIPDATA", &s);
    if (!stored) s = 0;

    const int64_t tip = sizeof(ZD_SCROLL_TIP);
    int64_t words = int64_t(AllSize.X) * AllSize.Y;
    {
        // Damaged sizes whose byte count leaves 32 bits can never match a stored length; the
        // check sees a stand-in that cannot match either, so that it does not overflow.
        bool fits = words >= INT32_MIN / tip && words <= INT32_MAX / tip;
        const SIZE AllSize = fits ? this->AllSize : SIZE{-1, 1};
        if (!(s == AllSize.X * AllSize.Y * (int)sizeof(ZD_SCROLL_TIP))) AssertFailed(CHECK_SCROLL_TIPDATA);
    }

    // The stored extent must be exactly the rounded one, since TipIndex relies on whole blocks: 9
    // by 9 tiles need 16 by 16, or 256 words.
    bool usable = Size.X >= 1 && Size.Y >= 1 && TipSize.X >= 1 && TipSize.Y >= 1 &&
                  AllSize.X == RoundUp8(Size.X) && AllSize.Y == RoundUp8(Size.Y) &&
                  (words <= s / tip || words <= UNBACKED_TIP_LIMIT);
    if (usable) pTip = static_cast<ZD_SCROLL_TIP*>(std::calloc(static_cast<size_t>(words), sizeof(ZD_SCROLL_TIP)));
    // Clear left pTip null, so this catches both unusable sizes and a failed allocation; the sizes
    // read above are then zeroed as well.
    if (!pTip) {
        DropTips();
        return;
    }
    // Only what is stored is copied; the rest of the words stay empty.
    int64_t bytes = words * tip;
    // With 256 words expected and 1000 bytes stored, 1000 are copied and the last 6 words stay
    // zero, which reads as not present.
    int64_t copy = s < bytes ? s : bytes;
    if (copy > 0) std::memcpy(pTip, stored, static_cast<size_t>(copy));
    SwapWords(pTip, words);
}

void ZD_SCROLL::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("SIZEX", Size.X);
    node->WriteInt("SIZEY", Size.Y);
    node->WriteInt("ALLSIZEX", AllSize.X);
    node->WriteInt("ALLSIZEY", AllSize.Y);
    node->WriteInt("TIPSIZEX", TipSize.X);
    node->WriteInt("TIPSIZEY", TipSize.Y);
    node->WriteInt("SPLITSIZE", SplitSize);
    node->WriteBool("GRID", Grid);
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList[b]->Write(node->CreateChildAt("BANK", b));

    int32_t count = GetTipCount();
    int32_t bytes = count * static_cast<int32_t>(sizeof(ZD_SCROLL_TIP));
    if constexpr (std::endian::native == std::endian::little) {
        node->WriteArray("TIPDATA", pTip, bytes);
    } else {
        // Swapping is done on a copy so the live map keeps native order; the extra byte keeps the
        // request above zero for a map without tiles.
        ZD_SCROLL_TIP* le = static_cast<ZD_SCROLL_TIP*>(std::malloc(static_cast<size_t>(bytes) + 1));
        if (count) std::memcpy(le, pTip, static_cast<size_t>(bytes));
        SwapWords(le, count);
        node->WriteArray("TIPDATA", le, bytes);
        std::free(le);
    }
}

void ZD_SCROLL::ListFiles(ZD_ALIST<std::string*>& files)
{
    for (ZD_TEXTURE* bank : BankList) bank->ListFiles(files);
}

void ZD_SCROLL::Load()
{
    for (ZD_TEXTURE* bank : BankList) bank->Load();
}

void ZD_SCROLL::Unload()
{
    for (ZD_TEXTURE* bank : BankList) bank->Unload();
}

bool ZD_SCROLL::IsLoaded()
{
    for (ZD_TEXTURE* bank : BankList)
        if (!bank->IsLoaded()) return false;
    return true;
}

void ZD_SCROLL::Build()
{
    for (ZD_TEXTURE* bank : BankList) bank->Build();
}
