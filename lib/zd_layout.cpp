/*
 * Turns a stored screen layout into a list of typed parts and back, and loads the fonts and
 * sprites they list. ZD_LAYOUT::Read picks a class for each child by its INDEX key and lets the
 * part read its own keys, the common ones first. Resolve then links the parts' references and
 * fills the layout's Resources list, on which Load, IsLoaded, Build and Unload work; until it has
 * run after a Read, that list is empty. The layout owns its parts, while Resources merely points
 * at definitions held elsewhere.
 */
#include "zd_layout.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "zd_font.h"
#include "zd_project.h"
#include "zd_sprite.h"

namespace {

// A count above the stored parts still yields default parts, but never more than a few hundred
// beyond what the node holds.
int32_t ChildCount(const ZD_BIN* node, int32_t stored)
{
    // With 3 children the bound is at most 259, however large the stored count, so a damaged
    // PARTSNUM cannot make Read build parts without end.
    return BoundedCount(stored, std::min<int64_t>(ImageLimit(node), int64_t(node->Children.Count) + 256));
}

bool SameKind(const ZD_LAYOUT_PARTS* self, const ZD_LAYOUT_PARTS* other)
{
    // The null test comes first because typeid on a dereferenced null pointer throws. The full
    // run-time classes are compared, so a combo part and a score part do not match although one
    // builds on the other.
    return other && typeid(*other) == typeid(*self);
}

// Resolves a reference and lists what it names for loading. A reference to a definition of
// another kind is listed as null, so damaged data can never loop back into a composite.
template <class T>
void ResolveInto(ZD_LAYOUT* owner, ZD_GUID& ref)
{
    // The link must be set before As can test its kind. Each reference adds an entry, so a font
    // named by two parts is listed twice and gets both Load and Unload twice.
    ref.Resolve(owner->pProject);
    owner->Resources.Add(ref.As<T>());
}

// INDEX is the number NewPart switches on when the part is read back, so it has to be saved with
// the common keys.
const ZD_FIELD<ZD_LAYOUT_PARTS> BaseFields[] = {
    {"VISIBLE", &ZD_LAYOUT_PARTS::Visible},
    {"INDEX", &ZD_LAYOUT_PARTS::Index},
    {"COLOR", &ZD_LAYOUT_PARTS::Color},
    {"RECTX", &ZD_LAYOUT_PARTS::RectX},
    {"RECTY", &ZD_LAYOUT_PARTS::RectY},
    {"RECTW", &ZD_LAYOUT_PARTS::RectW},
    {"RECTH", &ZD_LAYOUT_PARTS::RectH},
};

const ZD_FIELD<ZD_LAYOUT_TEXT> TextFields[] = {
    {"STRING", &ZD_LAYOUT_TEXT::Text},
    {"FONTGUID", &ZD_LAYOUT_TEXT::Font},
};

const ZD_FIELD<ZD_LAYOUT_MAIN> MainFields[] = {
    {"PLAYER", &ZD_LAYOUT_MAIN::Player},
};

const ZD_FIELD<ZD_LAYOUT_SPRITE> SpriteFields[] = {
    {"PTNNO", &ZD_LAYOUT_SPRITE::PtnNo},
    {"ANGLE", &ZD_LAYOUT_SPRITE::Angle},
    {"ZOOM", &ZD_LAYOUT_SPRITE::Zoom},
    {"SPRITEGUID", &ZD_LAYOUT_SPRITE::Sprite},
};

const ZD_FIELD<ZD_LAYOUT_SCORE> ScoreFields[] = {
    {"FONTGUID", &ZD_LAYOUT_SCORE::Font},
    {"SPRITEGUID", &ZD_LAYOUT_SCORE::Sprite},
};

const ZD_FIELD<ZD_LAYOUT_GAUGE> GaugeFields[] = {
    {"GAUGENO", &ZD_LAYOUT_GAUGE::GaugeNo},
    {"SPRITEIN", &ZD_LAYOUT_GAUGE::SpriteIn},
    {"SPRITEOUT", &ZD_LAYOUT_GAUGE::SpriteOut},
    {"SPRITEGUID", &ZD_LAYOUT_GAUGE::Sprite},
    {"DIR", &ZD_LAYOUT_GAUGE::Dir},
};

const ZD_FIELD<ZD_LAYOUT_RANKING> RankingFields[] = {
    {"DISPNUM", &ZD_LAYOUT_RANKING::DispNum},
    {"FONTGUID", &ZD_LAYOUT_RANKING::Font},
    {"CURSORGUID", &ZD_LAYOUT_RANKING::CursorSe},
    {"OKGUID", &ZD_LAYOUT_RANKING::OkSe},
    {"CANCELGUID", &ZD_LAYOUT_RANKING::CancelSe},
};

const ZD_FIELD<ZD_LAYOUT_POW> PowFields[] = {
    {"SPRITEGUID", &ZD_LAYOUT_POW::Ship},
};

const ZD_FIELD<ZD_LAYOUT_WORK> WorkFields[] = {
    {"FONTGUID", &ZD_LAYOUT_WORK::Font},
    {"WORK", &ZD_LAYOUT_WORK::Work},
    {"STRING", &ZD_LAYOUT_WORK::Format},
};

}  // namespace

// ---- the part base ----

ZD_LAYOUT_PARTS::~ZD_LAYOUT_PARTS() = default;

// Kinds that hold no references keep this version, so the layout can call Resolve on its parts
// without asking their class.
void ZD_LAYOUT_PARTS::Resolve(ZD_LAYOUT*) {}

void ZD_LAYOUT_PARTS::Reserved() {}

void ZD_LAYOUT_PARTS::Copy(const ZD_LAYOUT_PARTS* other)
{
    // A null or a part of another class leaves this one unchanged, and the caller is not told. The
    // overrides repeat the check before they copy anything, because their static_cast is valid
    // only once the classes are known to match.
    if (!SameKind(this, other)) return;
    Visible = other->Visible;
    RectX = other->RectX;
    RectY = other->RectY;
    RectW = other->RectW;
    RectH = other->RectH;
    Color = other->Color;
    Index = other->Index;
}

void ZD_LAYOUT_PARTS::Read(ZD_BIN* node)
{
    ReadFields(node, *this, BaseFields);
}

void ZD_LAYOUT_PARTS::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, BaseFields);
}

// ---- text ----

void ZD_LAYOUT_TEXT::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_FONT>(owner, Font);
}

void ZD_LAYOUT_TEXT::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_TEXT* src = static_cast<const ZD_LAYOUT_TEXT*>(other);
    Text = src->Text;
    // Copy has no layout at hand, so a font taken over here enters no Resources list until the
    // owner's Resolve runs.
    Font = src->Font;
}

void ZD_LAYOUT_TEXT::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    // Common keys and the part's own share one node, so a name used in both tables would give both
    // members the same value.
    ReadFields(node, *this, TextFields);
}

void ZD_LAYOUT_TEXT::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, TextFields);
}

// ---- main ----

void ZD_LAYOUT_MAIN::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    Player = static_cast<const ZD_LAYOUT_MAIN*>(other)->Player;
}

void ZD_LAYOUT_MAIN::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, MainFields);
}

void ZD_LAYOUT_MAIN::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, MainFields);
}

// ---- sprite ----

void ZD_LAYOUT_SPRITE::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_SPRITE>(owner, Sprite);
}

void ZD_LAYOUT_SPRITE::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_SPRITE* src = static_cast<const ZD_LAYOUT_SPRITE*>(other);
    PtnNo = src->PtnNo;
    Angle = src->Angle;
    Zoom = src->Zoom;
    Sprite = src->Sprite;
}

void ZD_LAYOUT_SPRITE::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, SpriteFields);
}

void ZD_LAYOUT_SPRITE::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, SpriteFields);
}

// ---- score, lives, bombs (and the combo's common keys) ----

void ZD_LAYOUT_SCORE::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_FONT>(owner, Font);
    ResolveInto<ZD_SPRITE>(owner, Sprite);
}

void ZD_LAYOUT_SCORE::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_SCORE* src = static_cast<const ZD_LAYOUT_SCORE*>(other);
    Font = src->Font;
    Sprite = src->Sprite;
}

void ZD_LAYOUT_SCORE::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, ScoreFields);
}

void ZD_LAYOUT_SCORE::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, ScoreFields);
}

// ---- gauge ----

void ZD_LAYOUT_GAUGE::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_SPRITE>(owner, Sprite);
}

void ZD_LAYOUT_GAUGE::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_GAUGE* src = static_cast<const ZD_LAYOUT_GAUGE*>(other);
    GaugeNo = src->GaugeNo;
    SpriteIn = src->SpriteIn;
    SpriteOut = src->SpriteOut;
    Sprite = src->Sprite;
    Dir = src->Dir;
}

void ZD_LAYOUT_GAUGE::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, GaugeFields);
}

void ZD_LAYOUT_GAUGE::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, GaugeFields);
}

// ---- ranking ----

void ZD_LAYOUT_RANKING::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_FONT>(owner, Font);
    // The sounds are linked but not added to Resources, so the layout's Load and IsLoaded pass
    // them by.
    CursorSe.Resolve(owner->pProject);
    OkSe.Resolve(owner->pProject);
    CancelSe.Resolve(owner->pProject);
}

void ZD_LAYOUT_RANKING::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_RANKING* src = static_cast<const ZD_LAYOUT_RANKING*>(other);
    DispNum = src->DispNum;
    Font = src->Font;
    CursorSe = src->CursorSe;
    OkSe = src->OkSe;
    CancelSe = src->CancelSe;
}

void ZD_LAYOUT_RANKING::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    // Kept as stored: the running view guards the paging and the drawing itself, so a part
    // without rows shows none.
    ReadFields(node, *this, RankingFields);
}

void ZD_LAYOUT_RANKING::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, RankingFields);
}

// ---- weapon ----

void ZD_LAYOUT_WEAPON::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_SPRITE>(owner, Weapon);
    // Ship is linked only; the weapon sprite is the one reference this part lists for loading.
    Ship.Resolve(owner->pProject);
}

void ZD_LAYOUT_WEAPON::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_WEAPON* src = static_cast<const ZD_LAYOUT_WEAPON*>(other);
    std::copy(std::begin(src->Colors), std::end(src->Colors), Colors);
    Weapon = src->Weapon;
    Ship = src->Ship;
    PosEnabled = src->PosEnabled;
    WeaponKind = src->WeaponKind;
    for (int32_t a = 0; a < INDEX_ROWS; a++)
        for (int32_t b = 0; b < INDEX_COLS; b++) IndexTable[a][b] = src->IndexTable[a][b];
}

void ZD_LAYOUT_WEAPON::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    // Colours are 32-bit patterns stored as signed integers: 0xFFFFFFFF is written as -1 and the
    // cast turns it back. COLOR0 to COLOR2 are separate from the common key COLOR.
    for (int32_t n = 0; n < 3; n++) Colors[n] = static_cast<uint32_t>(node->GetInt(ZD_KEY("COLOR%d", n), 0));
    // A new ZD_GUID with a null link drops whatever an earlier Resolve had set, so Resolve must
    // run again. Mind the keys: WEAPONGUID holds the sprite and SPRITEGUID the ship.
    Weapon = ZD_GUID{node->GetInt("WEAPONGUID", 0), nullptr};
    Ship = ZD_GUID{node->GetInt("SPRITEGUID", 0), nullptr};
    PosEnabled = node->GetBool("POSENABLED", false);
    WeaponKind = node->GetInt("WEAPONKIND", 0);
    // Row 0, column 5 is key INDEX0_05. Write has to build the same text, or the cell reads back
    // as 0.
    for (int32_t a = 0; a < INDEX_ROWS; a++)
        for (int32_t b = 0; b < INDEX_COLS; b++) IndexTable[a][b] = node->GetInt(ZD_KEY("INDEX%d_%02d", a, b), 0);
}

void ZD_LAYOUT_WEAPON::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    for (int32_t n = 0; n < 3; n++) node->WriteInt(ZD_KEY("COLOR%d", n), static_cast<int32_t>(Colors[n]));
    node->WriteInt("WEAPONGUID", Weapon.Guid);
    node->WriteInt("SPRITEGUID", Ship.Guid);
    // Kept: written in another order than read, as the construction tool writes it; keys are found
    // by hash either way.
    node->WriteInt("WEAPONKIND", WeaponKind);
    node->WriteBool("POSENABLED", PosEnabled);
    for (int32_t a = 0; a < INDEX_ROWS; a++)
        for (int32_t b = 0; b < INDEX_COLS; b++) node->WriteInt(ZD_KEY("INDEX%d_%02d", a, b), IndexTable[a][b]);
}

// ---- power-up ----

void ZD_LAYOUT_POW::Resolve(ZD_LAYOUT* owner)
{
    Ship.Resolve(owner->pProject);
}

void ZD_LAYOUT_POW::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    Ship = static_cast<const ZD_LAYOUT_POW*>(other)->Ship;
}

void ZD_LAYOUT_POW::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, PowFields);
}

void ZD_LAYOUT_POW::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, PowFields);
}

// ---- combo ----

void ZD_LAYOUT_COMBO::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    // The score part's Copy brings the font, the sprite and the common fields. Its class check
    // passes here because both objects are combos at run time.
    ZD_LAYOUT_SCORE::Copy(other);
    Suppress2 = static_cast<const ZD_LAYOUT_COMBO*>(other)->Suppress2;
}

void ZD_LAYOUT_COMBO::Read(ZD_BIN* node)
{
    ZD_LAYOUT_SCORE::Read(node);
    Suppress2 = node->GetBool("SUPPRESS2", false);
}

void ZD_LAYOUT_COMBO::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_SCORE::Write(node);
    node->WriteBool("SUPPRESS2", Suppress2);
}

// ---- work ----

void ZD_LAYOUT_WORK::Resolve(ZD_LAYOUT* owner)
{
    ResolveInto<ZD_FONT>(owner, Font);
}

void ZD_LAYOUT_WORK::Copy(const ZD_LAYOUT_PARTS* other)
{
    if (!SameKind(this, other)) return;
    ZD_LAYOUT_PARTS::Copy(other);
    const ZD_LAYOUT_WORK* src = static_cast<const ZD_LAYOUT_WORK*>(other);
    Font = src->Font;
    Work = src->Work;
    Format = src->Format;
}

void ZD_LAYOUT_WORK::Read(ZD_BIN* node)
{
    ZD_LAYOUT_PARTS::Read(node);
    ReadFields(node, *this, WorkFields);
}

void ZD_LAYOUT_WORK::Write(ZD_BIN* node) const
{
    ZD_LAYOUT_PARTS::Write(node);
    WriteFields(node, *this, WorkFields);
}

// ---- the layout ----

ZD_LAYOUT::ZD_LAYOUT() : ZD_MNG(KIND) {}

ZD_LAYOUT::~ZD_LAYOUT()
{
    ClearParts();
}

// The caller owns the new part and has to handle null, the answer for a number with no class.
ZD_LAYOUT_PARTS* ZD_LAYOUT::NewPart(int32_t index)
{
    switch (index) {
    case ZD_LAYOUT_PARTS::SCREEN: return new ZD_LAYOUT_SCREEN;
    case ZD_LAYOUT_PARTS::TEXT: return new ZD_LAYOUT_TEXT;
    case ZD_LAYOUT_PARTS::MAIN: return new ZD_LAYOUT_MAIN;
    case ZD_LAYOUT_PARTS::SPRITE: return new ZD_LAYOUT_SPRITE;
    case ZD_LAYOUT_PARTS::SCORE: return new ZD_LAYOUT_SCORE;
    case ZD_LAYOUT_PARTS::LEFT: return new ZD_LAYOUT_LEFT;
    case ZD_LAYOUT_PARTS::BOMB: return new ZD_LAYOUT_BOMB;
    case ZD_LAYOUT_PARTS::GAUGE: return new ZD_LAYOUT_GAUGE;
    case ZD_LAYOUT_PARTS::RANKING: return new ZD_LAYOUT_RANKING;
    case ZD_LAYOUT_PARTS::WEAPON: return new ZD_LAYOUT_WEAPON;
    case ZD_LAYOUT_PARTS::POW: return new ZD_LAYOUT_POW;
    case ZD_LAYOUT_PARTS::COMBO: return new ZD_LAYOUT_COMBO;
    case ZD_LAYOUT_PARTS::WORK: return new ZD_LAYOUT_WORK;
    default: return nullptr;
    }
}

// Gives a new layout a 640 by 480 screen part, then a main part over the project's play area. Both
// are appended, so a layout that already has parts would gain two more. Without a project the main
// part keeps the rectangle it was constructed with.
void ZD_LAYOUT::ApplyCreationDefaults(ZD_PROJECT* project)
{
    ZD_LAYOUT_PARTS* screen = new ZD_LAYOUT_SCREEN;
    screen->RectX = 0;
    screen->RectY = 0;
    screen->RectW = 640;
    screen->RectH = 480;
    Parts.Add(screen);
    ZD_LAYOUT_PARTS* main = new ZD_LAYOUT_MAIN;
    if (project) {
        main->RectX = project->PlayRect.X;
        main->RectY = project->PlayRect.Y;
        main->RectW = project->PlayRect.W;
        main->RectH = project->PlayRect.H;
    }
    Parts.Add(main);
}

void ZD_LAYOUT::ClearParts()
{
    for (ZD_LAYOUT_PARTS* part : Parts) delete part;
    // Zeroing the count keeps the next Read or the destructor from deleting the same parts again.
    // Resources came from those parts' references, so it is emptied with them, but its definitions
    // are not deleted.
    Parts.Count = 0;
    Resources.Count = 0;
}

void ZD_LAYOUT::Read(ZD_BIN* node)
{
    ClearParts();
    ZD_MNG::Read(node);
    int32_t n = ChildCount(node, node->GetInt("PARTSNUM", 0));
    ZD_CHILDINDEX children(node);
    Parts.Reserve(n);
    for (int32_t i = 0; i < n; i++) {
        ZD_BIN* child = children.GetAt("PARTS", i);
        ZD_LAYOUT_PARTS* part = NewPart(child->GetInt("INDEX", 0));
        // A part with an unknown INDEX is dropped and the rest close up. If the second of three is
        // unknown, Parts holds two, and Write saves PARTSNUM 2 with children 0 and 1.
        if (!part) continue;
        part->Read(child);
        Parts.Add(part);
    }
}

void ZD_LAYOUT::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("PARTSNUM", Parts.Count);
    for (int32_t i = 0; i < Parts.Count; i++) Parts[i]->Write(node->CreateChildAt("PARTS", i));
}

// Needs pProject set, since the parts look their references up through it. Run it once after each
// Read: a second run would list the references again, and Load would reach each definition more
// often.
void ZD_LAYOUT::Resolve()
{
    // Appends without emptying; only ClearParts empties the list.
    for (ZD_LAYOUT_PARTS* part : Parts) part->Resolve(this);
}

void ZD_LAYOUT::Load()
{
    // A null entry stands for a reference that named nothing or a definition of the wrong kind.
    for (ZD_MNG* m : Resources)
        if (m) m->Load();
}

void ZD_LAYOUT::Unload()
{
    for (ZD_MNG* m : Resources)
        if (m) m->Unload();
}

bool ZD_LAYOUT::IsLoaded()
{
    // Null entries and an empty list count as loaded, so a broken reference cannot keep a layout
    // waiting.
    for (ZD_MNG* m : Resources)
        if (m && !m->IsLoaded()) return false;
    return true;
}

void ZD_LAYOUT::Build()
{
    for (ZD_MNG* m : Resources)
        if (m) m->Build();
}
