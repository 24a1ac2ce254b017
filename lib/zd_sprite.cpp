#include "zd_sprite.h"

#include <cmath>
#include <cstdio>

#include "zd_ceilings.h"

namespace {

const ZD_FIELD<ZD_SPRITE_PTN> PtnFields[] = {
    {"UseDefList", &ZD_SPRITE_PTN::UseDefList, 0},
    {"AutoDivide", &ZD_SPRITE_PTN::AutoDivide, 0},
    {"BANK", &ZD_SPRITE_PTN::Bank, 0},
    {"RX", &ZD_SPRITE_PTN::RX, 0},
    {"RY", &ZD_SPRITE_PTN::RY, 0},
    {"RW", &ZD_SPRITE_PTN::RW, 0},
    {"RH", &ZD_SPRITE_PTN::RH, 0},
    {"CX", &ZD_SPRITE_PTN::CX, 0},
    {"CY", &ZD_SPRITE_PTN::CY, 0},
};

// Number of pieces one side of a rectangle is cut into; 0 for a side below one pixel.
int32_t AxisPieceCount(float size)
{
    if (!(size >= 1.0f) || !(size <= ZD_SPRITE_PTN::MAX_RECT_SIZE)) return 0;  // also NaN
    int32_t whole = static_cast<int32_t>(size);
    if (size >= 32.0f) return (whole - 1) / 16 + 2;
    return (whole + 7) / 8;
}

// Length of piece k of n along a side: 8-pixel pieces at both ends, 16 between, one remainder
// piece before the last; a side below 32 pixels is cut into eights with the remainder last.
float AxisPieceLength(float size, int32_t n, int32_t k)
{
    if (size >= 32.0f) {
        if (k == 0 || k == n - 1) return 8.0f;
        if (k == n - 2) return size - 16.0f - 16.0f * static_cast<float>(n - 3);
        return 16.0f;
    }
    return k == n - 1 ? size - 8.0f * static_cast<float>(n - 1) : 8.0f;
}

// The pieces one list of a pattern may hold: those of a 4080-pixel square. No hit area of a
// pattern comes near it, while a few damaged sizes could otherwise ask for millions of pieces.
constexpr int32_t PIECE_MAX = ZD_CEILING::SPRITE_PIECES_MAX;

// Appends the pieces of one rectangle, rows from the top and, in each row, columns from the left.
void AppendPieces(const ZD_RECTF& r, ZD_ALIST<ZD_RECTF>& target)
{
    int32_t columns = AxisPieceCount(r.W);
    int32_t rows = AxisPieceCount(r.H);
    if (columns <= 0 || rows <= 0) return;
    float down = 0.0f;  // sum of the heights of the rows above
    for (int32_t row = 0; row < rows; row++) {
        float h = AxisPieceLength(r.H, rows, row);
        float across = 0.0f;
        for (int32_t column = 0; column < columns; column++) {
            float w = AxisPieceLength(r.W, columns, column);
            target.Add(ZD_RECTF{r.X + across, r.Y + down, w, h});
            across += w;
        }
        down += h;
    }
}

// Subdivide for a pattern being read: a rectangle whose pieces would take the list past PIECE_MAX
// has none, so every piece made still belongs to a whole rectangle.
void SubdivideBounded(const ZD_ALIST<ZD_RECTF>& source, ZD_ALIST<ZD_RECTF>& target)
{
    // Storage for exactly the pieces made: a list grows by 256, and thousands of patterns hold a few.
    int64_t total = target.Count;
    for (const ZD_RECTF& r : source) {
        int32_t columns = AxisPieceCount(r.W), rows = AxisPieceCount(r.H);
        int64_t pieces = int64_t(columns) * rows;
        if (total + pieces <= PIECE_MAX && columns > 0 && rows > 0) total += pieces;
    }
    target.Reserve(static_cast<int32_t>(total));
    for (const ZD_RECTF& r : source) {
        int64_t pieces = int64_t(AxisPieceCount(r.W)) * AxisPieceCount(r.H);
        if (target.Count + pieces <= PIECE_MAX) AppendPieces(r, target);
    }
}

void RectKey(char (&key)[24], const char* prefix, int32_t i)
{
    std::snprintf(key, sizeof key, "%s%03d", prefix, i);
}

void ReadRects(ZD_BIN* node, const char* x, const char* y, const char* w, const char* h, int32_t count,
               ZD_ALIST<ZD_RECTF>& list)
{
    char key[24];
    list.Reserve(list.Count + count);  // exactly: a list grows by 256, and a pattern holds a few
    for (int32_t i = 0; i < count; i++) {
        ZD_RECTF r;
        RectKey(key, x, i);
        r.X = node->GetFloat(key, 0.0f);
        RectKey(key, y, i);
        r.Y = node->GetFloat(key, 0.0f);
        RectKey(key, w, i);
        r.W = node->GetFloat(key, 0.0f);
        RectKey(key, h, i);
        r.H = node->GetFloat(key, 0.0f);
        list.Add(r);
    }
}

void WriteRects(ZD_BIN* node, const char* x, const char* y, const char* w, const char* h,
                const ZD_ALIST<ZD_RECTF>& list)
{
    char key[24];
    for (int32_t i = 0; i < list.Count; i++) {
        const ZD_RECTF& r = list[i];
        RectKey(key, x, i);
        node->WriteFloat(key, r.X);
        RectKey(key, y, i);
        node->WriteFloat(key, r.Y);
        RectKey(key, w, i);
        node->WriteFloat(key, r.W);
        RectKey(key, h, i);
        node->WriteFloat(key, r.H);
    }
}

}  // namespace

// ---- pattern ----

void ZD_SPRITE_PTN::Subdivide(const ZD_ALIST<ZD_RECTF>& source, ZD_ALIST<ZD_RECTF>& target)
{
    for (const ZD_RECTF& r : source) AppendPieces(r, target);
}

void ZD_SPRITE_PTN::Read(ZD_BIN* node)
{
    AttList.Count = 0;
    DefList.Count = 0;
    AttPieces.Count = 0;
    DefPieces.Count = 0;
    pAttUse = &AttList;
    pDefUse = &DefList;
    Bank = 0;
    UseDefList = false;
    AutoDivide = false;

    ReadFields(node, *this, PtnFields);
    if (Bank < 0 || Bank >= ZD_SPRITE::BANK_COUNT) Bank = NO_BANK;
    int64_t limit = ImageLimit(node);
    int32_t attCount = BoundedCount(node->GetInt("ATTNUM", 0), limit);
    int32_t defCount = BoundedCount(node->GetInt("DEFNUM", 0), limit);
    ReadRects(node, "ATTX", "ATTY", "ATTW", "ATTH", attCount, AttList);
    ReadRects(node, "DEFX", "DEFY", "DEFW", "DEFH", defCount, DefList);

    // Cut whatever AutoDivide says: the hit geometry works on pieces only.
    SubdivideBounded(AttList, AttPieces);
    SubdivideBounded(DefList, DefPieces);
    pAttUse = &AttPieces;
    pDefUse = &DefPieces;
}

void ZD_SPRITE_PTN::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PtnFields);
    node->WriteInt("ATTNUM", AttList.Count);
    node->WriteInt("DEFNUM", DefList.Count);
    WriteRects(node, "ATTX", "ATTY", "ATTW", "ATTH", AttList);
    WriteRects(node, "DEFX", "DEFY", "DEFW", "DEFH", DefList);
}

// ---- animation ----

void ZD_SPRITE_ANIM::Read(ZD_BIN* node)
{
    Loop = 1;
    Frames.Count = 0;
    Loop = node->GetInt("LOOP", 0);
    int32_t count = BoundedCount(node->GetInt("FRAMENUM", 0), ImageLimit(node));
    for (int32_t i = 0; i < count; i++) {
        FRAME f;
        f.PtnNo = node->GetInt(ZD_KEY("PTNNO%08d", i), 0);
        f.Count = node->GetInt(ZD_KEY("COUNT%08d", i), 0);
        Frames.Add(f);
    }
}

void ZD_SPRITE_ANIM::Write(ZD_BIN* node) const
{
    node->WriteInt("LOOP", Loop);
    node->WriteInt("FRAMENUM", Frames.Count);
    for (int32_t i = 0; i < Frames.Count; i++) {
        node->WriteInt(ZD_KEY("PTNNO%08d", i), Frames[i].PtnNo);
        node->WriteInt(ZD_KEY("COUNT%08d", i), Frames[i].Count);
    }
}

// ---- sprite ----

ZD_SPRITE::ZD_SPRITE() : ZD_MNG(KIND)
{
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList.Add(new ZD_TEXTURE);
}

ZD_SPRITE::~ZD_SPRITE()
{
    Clear();
    for (ZD_TEXTURE* bank : BankList) delete bank;
    BankList.Destroy();
    PtnList.Destroy();
    AnimList.Destroy();
}

void ZD_SPRITE::Clear()
{
    for (ZD_SPRITE_PTN* p : PtnList) delete p;
    PtnList.Count = 0;
    for (ZD_SPRITE_ANIM* a : AnimList) delete a;
    AnimList.Count = 0;
    for (ZD_TEXTURE* bank : BankList) bank->Clear();
}

void ZD_SPRITE::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    BuildIn = node->GetBool("BUILDIN", false);
    int64_t limit = ImageLimit(node);
    int32_t ptnCount = BoundedCount(node->GetInt("PTN_NUM", 0), limit);
    int32_t animCount = BoundedCount(node->GetInt("ANIM_NUM", 0), limit);
    ZD_CHILDINDEX children(node);
    for (int32_t i = 0; i < ptnCount; i++) {
        ZD_SPRITE_PTN* p = new ZD_SPRITE_PTN;
        p->Read(children.GetAt("PTN", i));
        PtnList.Add(p);
    }
    for (int32_t i = 0; i < animCount; i++) {
        ZD_SPRITE_ANIM* a = new ZD_SPRITE_ANIM;
        a->Read(children.GetAt("ANIM", i));
        AnimList.Add(a);
    }
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList[b]->Read(node->GetChildAt("BANK", b));
}

void ZD_SPRITE::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteBool("BUILDIN", BuildIn);
    node->WriteInt("PTN_NUM", PtnList.Count);
    node->WriteInt("ANIM_NUM", AnimList.Count);
    for (int32_t i = 0; i < PtnList.Count; i++) PtnList[i]->Write(node->CreateChildAt("PTN", i));
    for (int32_t i = 0; i < AnimList.Count; i++) AnimList[i]->Write(node->CreateChildAt("ANIM", i));
    for (int32_t b = 0; b < BANK_COUNT; b++) BankList[b]->Write(node->CreateChildAt("BANK", b));
}

void ZD_SPRITE::ListFiles(ZD_ALIST<std::string*>& files)
{
    for (ZD_TEXTURE* bank : BankList) bank->ListFiles(files);
}

void ZD_SPRITE::Load()
{
    for (ZD_TEXTURE* bank : BankList) bank->Load();
}

void ZD_SPRITE::Unload()
{
    for (ZD_TEXTURE* bank : BankList) bank->Unload();
}

bool ZD_SPRITE::IsLoaded()
{
    for (ZD_TEXTURE* bank : BankList)
        if (!bank->IsLoaded()) return false;
    return true;
}

void ZD_SPRITE::Build()
{
    for (ZD_TEXTURE* bank : BankList) bank->Build();
    // Recomputed at every build: a built bank's size is the device texture's, not the stored one.
    for (ZD_SPRITE_PTN* p : PtnList) {
        const ZD_TEXTURE* b = GetBank(p);
        if (!b) {
            p->TexU = p->TexV = p->TexW = p->TexH = 0.0f;
            continue;
        }
        p->TexU = p->RX * b->InvSizeX;
        p->TexV = p->RY * b->InvSizeY;
        p->TexW = p->RW * b->InvSizeX;
        p->TexH = p->RH * b->InvSizeY;
    }
}

