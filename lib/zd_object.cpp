/*
 * Turns an object definition into a record and back, and passes loading on to the font and sprites
 * it refers to. Read empties the object, looks up its known keys together through one shared key
 * set, then builds the owned joints and effects from child records; Write puts out the same keys.
 * Resolve has to run after a read and before Load, Build, Unload or IsLoaded, which reach the
 * media through resolved references. The enabled effects are cached in a list tied to the storage
 * and count of Effects, so a flag flipped in place needs EffectsChanged.
 */
#include "zd_object.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "zd_debug.h"
#include "zd_font.h"
#include "zd_sprite.h"

namespace {

// A counted list of child records: a count above the stored children still yields default
// records, but never more than a few hundred beyond what the node holds.
int32_t ChildCount(const ZD_BIN* node, int32_t stored)
{
    // A record with 3 children and a count of 5000 gets a limit of 259, or ImageLimit if that is
    // lower. The sum is made in 64 bits so that adding 256 cannot overflow.
    return BoundedCount(stored, std::min<int64_t>(ImageLimit(node), int64_t(node->Children.Count) + 256));
}

const ZD_FIELD<ZD_OBJECT_JOINT> JointFields[] = {
    {"MINANGLE", &ZD_OBJECT_JOINT::MinAngle},
    {"MAXANGLE", &ZD_OBJECT_JOINT::MaxAngle},
    {"MAXDELTA", &ZD_OBJECT_JOINT::MaxDelta},
    {"MINDIS", &ZD_OBJECT_JOINT::MinDis},
    {"MAXDIS", &ZD_OBJECT_JOINT::MaxDis},
    {"PTNNO", &ZD_OBJECT_JOINT::PtnNo},
    {"TRACESPAN", &ZD_OBJECT_JOINT::TraceSpan},
    {"OBJECTGUID", &ZD_OBJECT_JOINT::Object},
};

// The keys between the common ones and the parameters, in read and write order.
const ZD_FIELD<ZD_OBJECT> ObjectFields[] = {
    {"ATTRIB", &ZD_OBJECT::Attrib},
    {"KIND", &ZD_OBJECT::Kind},
    {"EFFGAUGE", &ZD_OBJECT::EffGauge},
    {"WALLHIT", &ZD_OBJECT::WallHit},
    {"STRENABLED", &ZD_OBJECT::StrEnabled},
    {"STRCENTER", &ZD_OBJECT::StrCenter},
    {"FONTGUID", &ZD_OBJECT::Font},
    {"STRING", &ZD_OBJECT::Text},
    {"ASPILSPAN", &ZD_OBJECT::AspilSpan},
    {"ASPILRANGE0", &ZD_OBJECT::AspilRange0},
    {"ASPILRANGE1", &ZD_OBJECT::AspilRange1},
    {"ITEMGAUGE", &ZD_OBJECT::ItemGauge},
};

// Entries are numbered from 0, so two sprites go out as SPRGUID0000 and SPRGUID0001. Only the
// number is stored, not the pointer; ReadGuidList must be given the same count key and format.
void WriteGuidList(ZD_BIN* node, const ZD_ALIST<ZD_GUID>& list, const char* countKey, const char* entryFormat)
{
    node->WriteInt(countKey, list.Count);
    for (int32_t i = 0; i < list.Count; i++) node->WriteInt(ZD_KEY(entryFormat, i), list[i].Guid);
}

}  // namespace

// ---- joints ----

void ZD_OBJECT_JOINT::Read(ZD_BIN* node)
{
    ReadFields(node, *this, JointFields);
    // The trace history is indexed by the running sum of the spans.
    if (TraceSpan < 0) TraceSpan = 0;
}

void ZD_OBJECT_JOINT::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, JointFields);
}

ZD_OBJECT::BORN::~BORN()
{
    Clear();
}

void ZD_OBJECT::BORN::Clear()
{
    // The joints are owned, so they are deleted before the count drops. With the count at 0 a
    // second call does nothing, which matters because ~ZD_OBJECT clears Born and ~BORN then clears
    // it again.
    for (ZD_OBJECT_JOINT* joint : Joints) delete joint;
    Joints.Count = 0;
}

void ZD_OBJECT::BORN::Read(ZD_BIN* node)
{
    Clear();
    Control = node->GetInt("CONTROL", 0);
    DrawType = node->GetInt("DRAWTYPE", 0);
    int32_t n = ChildCount(node, node->GetInt("JOINTNUM", 0));
    ZD_CHILDINDEX children(node);
    Joints.Reserve(n);
    for (int32_t i = 0; i < n; i++) {
        ZD_OBJECT_JOINT* joint = new ZD_OBJECT_JOINT;
        joint->Read(children.GetAt("JOINT", i));
        Joints.Add(joint);
    }
}

void ZD_OBJECT::BORN::Write(ZD_BIN* node) const
{
    node->WriteInt("CONTROL", Control);
    node->WriteInt("DRAWTYPE", DrawType);
    node->WriteInt("JOINTNUM", Joints.Count);
    for (int32_t i = 0; i < Joints.Count; i++) Joints[i]->Write(node->CreateChildAt("JOINT", i));
}

// ---- mesh-effect definitions ----

ZD_OBJECT_EFF::~ZD_OBJECT_EFF() = default;

void ZD_OBJECT_EFF::Reserved() {}

void ZD_OBJECT_EFF::Assign(const ZD_OBJECT_EFF* other)
{
    // DivX and DivY are left alone: they belong to the owner's grid, not to the effect being
    // copied.
    if (!other || typeid(*other) != typeid(*this)) return;
    Index = other->Index;
    Enabled = other->Enabled;
}

void ZD_OBJECT_EFF::Read(ZD_BIN* node)
{
    Index = node->GetInt("INDEX", 0);
    Enabled = node->GetBool("ENABLED", false);
}

void ZD_OBJECT_EFF::Write(ZD_BIN* node) const
{
    node->WriteInt("INDEX", Index);
    node->WriteBool("ENABLED", Enabled);
}

void ZD_OBJECT_RASX::Assign(const ZD_OBJECT_EFF* other)
{
    // typeid compares the exact class, so a RASY is not accepted by a RASX although it derives
    // from it. The test also has to come before the static_cast, which relies on it.
    if (!other || typeid(*other) != typeid(*this)) return;
    ZD_OBJECT_EFF::Assign(other);
    const ZD_OBJECT_RASX* src = static_cast<const ZD_OBJECT_RASX*>(other);
    KindEnabled = src->KindEnabled;
    Dir = src->Dir;
    Mode = src->Mode;
    std::copy(std::begin(src->Param), std::end(src->Param), Param);
}

void ZD_OBJECT_RASX::Read(ZD_BIN* node)
{
    ZD_OBJECT_EFF::Read(node);
    // The base has just read the same key into Enabled, so both flags agree after a read. They can
    // part later, and then KindEnabled is the one that gets written.
    KindEnabled = node->GetBool("ENABLED", false);
    Dir = node->GetInt("DIR", 0);
    Mode = node->GetInt("MODE", 0);
    for (int32_t n = 0; n < 3; n++) Param[n] = node->GetInt(ZD_KEY("PARAM%02d", n), 0);
}

void ZD_OBJECT_RASX::Write(ZD_BIN* node) const
{
    ZD_OBJECT_EFF::Write(node);
    // Replaces the base's "ENABLED" in place: the record keeps the kind's flag.
    node->WriteBool("ENABLED", KindEnabled);
    node->WriteInt("DIR", Dir);
    node->WriteInt("MODE", Mode);
    for (int32_t n = 0; n < 3; n++) node->WriteInt(ZD_KEY("PARAM%02d", n), Param[n]);
}

void ZD_OBJECT_UVSCR::Assign(const ZD_OBJECT_EFF* other)
{
    if (!other || typeid(*other) != typeid(*this)) return;
    ZD_OBJECT_EFF::Assign(other);
    const ZD_OBJECT_UVSCR* src = static_cast<const ZD_OBJECT_UVSCR*>(other);
    KindEnabled = src->KindEnabled;
    std::copy(std::begin(src->Param), std::end(src->Param), Param);
}

void ZD_OBJECT_UVSCR::Read(ZD_BIN* node)
{
    ZD_OBJECT_EFF::Read(node);
    KindEnabled = node->GetBool("ENABLED", false);
    for (int32_t n = 0; n < 4; n++) Param[n] = node->GetInt(ZD_KEY("PARAM%02d", n), 0);
}

void ZD_OBJECT_UVSCR::Write(ZD_BIN* node) const
{
    ZD_OBJECT_EFF::Write(node);
    node->WriteBool("ENABLED", KindEnabled);
    for (int32_t n = 0; n < 4; n++) node->WriteInt(ZD_KEY("PARAM%02d", n), Param[n]);
}

// ---- the object definition ----

ZD_OBJECT::ZD_OBJECT() : ZD_MNG(KIND) {}

ZD_OBJECT::~ZD_OBJECT()
{
    Clear();
}

// The caller owns the new effect. Read hands it to Effects, where Clear deletes it.
ZD_OBJECT_EFF* ZD_OBJECT::NewEffect(int32_t kind)
{
    switch (kind) {
    case ZD_OBJECT_EFF::RASX: return new ZD_OBJECT_RASX;
    case ZD_OBJECT_EFF::RASY: return new ZD_OBJECT_RASY;
    case ZD_OBJECT_EFF::UVSCR: return new ZD_OBJECT_UVSCR;
    default: return nullptr;
    }
}

// Drops the lists, the owned records, the font and Attrib. Param, Items, Text and the other plain
// values keep their old contents until Read overwrites them, so this alone does not give a fresh
// object.
void ZD_OBJECT::Clear()
{
    SprGuids.Count = 0;
    SctGuids.Count = 0;
    Born.Clear();
    Attrib = 0;
    Font = ZD_GUID{};
    for (ZD_OBJECT_EFF* effect : Effects) delete effect;
    Effects.Count = 0;
    // Needed because the emptied list may keep its storage: a second Read with the same number of
    // effects could match the old pointer and count, and the cache would then return deleted
    // effects.
    Gathered = ENABLED_EFFECTS{};
}

const std::vector<ZD_OBJECT_EFF*>& ZD_OBJECT::GatheredEffects() const
{
    // The pointer and the count are the whole test of freshness. The initial count of -1 matches
    // no list, so the first call gathers even when Effects is empty. An entry swapped or switched
    // in place changes neither value and goes unnoticed here.
    if (Gathered.Effects == Effects.pItems && Gathered.Count == Effects.Count) return Gathered.List;
    Gathered.List.clear();
    EffectsGathered += Effects.Count;
    for (ZD_OBJECT_EFF* e : Effects)
        if (e && e->Enabled) Gathered.List.push_back(e);
    Gathered.Effects = Effects.pItems;
    Gathered.Count = Effects.Count;
    return Gathered.List;
}

const std::vector<ZD_OBJECT_EFF*>& ZD_OBJECT::EnabledEffects() const
{
    if constexpr (CHECKED_BUILD) {
        const std::string drift = EnabledEffectsDrift();
        if (!drift.empty()) CacheDrifted("a creation", drift.c_str());
    }
    return GatheredEffects();
}

// Steps through the enabled effects and the gathered list side by side; k ends at the first
// position where they differ. If A, B and C are enabled but the list holds A and C, k stops at 1,
// plain is 3 and the list size is 2, so a message is returned.
std::string ZD_OBJECT::EnabledEffectsDrift() const
{
    // This gathers again by itself when the storage or count has changed, so a difference found
    // below comes from a change made in place.
    const std::vector<ZD_OBJECT_EFF*>& list = GatheredEffects();
    size_t k = 0;
    for (ZD_OBJECT_EFF* e : Effects) {
        if (!e || !e->Enabled) continue;
        if (k >= list.size() || list[k] != e) break;
        k++;
    }
    size_t plain = 0;
    for (ZD_OBJECT_EFF* e : Effects) plain += e && e->Enabled;
    if (k == plain && k == list.size()) return {};
    return "the enabled effects gathered for object " + std::to_string(Guid) + " are " + std::to_string(list.size()) +
           " where its " + std::to_string(Effects.Count) + " effects have " + std::to_string(plain) + " enabled, first apart at " +
           std::to_string(k);
}

namespace {

// Numbered GUIDs read with the record's other keys; a longer list looks the rest up.
constexpr int32_t GUIDS_WALKED = 8;

// Every key of an object's record, as rows of one set.
struct OBJECTKEYS {
    ZD_KEYSET Keys;
    int32_t Common, Fields, Param, ItemEnabled, ItemParam, SprCount, SctCount, Spr, Sct, DivX, DivY, EffectCount;
    // Each member keeps the row where its key or group starts, and readers add an index to it:
    // Param + 3 is the row of PARAM03. The ObjectFields keys must be added in table order with
    // nothing between them, since ReadFields is given only their first row.
    OBJECTKEYS()
    {
        Common = ZD_MNG::AddCommonKeys(Keys);
        Fields = Keys.Rows();
        for (const ZD_FIELD<ZD_OBJECT>& f : ObjectFields) Keys.Add(f.Key);
        Param = Keys.AddNumbered("PARAM%02d", ZD_OBJECT::PARAM_MAX);
        ItemEnabled = Keys.AddNumbered("ITEM_ENABLED%02d", ZD_OBJECT::ITEM_MAX);
        ItemParam = Keys.AddNumbered("ITEM_PARAM%02d", ZD_OBJECT::ITEM_MAX);
        SprCount = Keys.Add("SPRGUIDNUM");
        Spr = Keys.AddNumbered("SPRGUID%04d", GUIDS_WALKED);
        SctCount = Keys.Add("SCTGUIDNUM");
        Sct = Keys.AddNumbered("SCTGUID%04d", GUIDS_WALKED);
        DivX = Keys.Add("EFFDIVX");
        DivY = Keys.Add("EFFDIVY");
        EffectCount = Keys.Add("EFFECTNUM");
    }
};

// Appends to the list, with a null pointer in each entry until Resolve. Of 10 entries, 0 to 7 come
// from the rows already found, and 8 and 9 are looked up by name, as in SPRGUID0008. The rows must
// therefore be at least GUIDS_WALKED long and use the same format.
void ReadGuidList(ZD_BIN* node, const ZD_ENTRIES& found, int32_t countRow, int32_t firstRow, ZD_ALIST<ZD_GUID>& list,
                  const char* entryFormat)
{
    int32_t n = BoundedCount(found.Int(countRow, 0), ImageLimit(node));
    list.Reserve(list.Count + n);
    for (int32_t i = 0; i < n; i++)
        list.Add(ZD_GUID{i < GUIDS_WALKED ? found.Int(firstRow + i, 0) : node->GetInt(ZD_KEY(entryFormat, i), 0), nullptr});
}

}  // namespace

void ZD_OBJECT::Read(ZD_BIN* node)
{
    Clear();
    // Built at the first read and shared by all objects, since the key names never change.
    static const OBJECTKEYS k;
    ZD_ENTRIES found;
    node->FindEntries(k.Keys, &found);
    // Takes the place of ZD_MNG::Read here, using the entries already found for the base's keys.
    ReadCommon(found, k.Common);
    ReadFields(found, k.Fields, *this, ObjectFields);
    for (int32_t n = 0; n < PARAM_MAX; n++) Param[n] = found.Int(k.Param + n, 0);
    for (int32_t n = 0; n < ITEM_MAX; n++) {
        Items[n].Enabled = found.Bool(k.ItemEnabled + n, false);
        Items[n].Value = found.Int(k.ItemParam + n, 0);
    }
    ReadGuidList(node, found, k.SprCount, k.Spr, SprGuids, "SPRGUID%04d");
    ReadGuidList(node, found, k.SctCount, k.Sct, SctGuids, "SCTGUID%04d");
    Born.Read(node->GetChild("BORN"));
    // Negative divisions would size the mesh grid below zero; 0 already means no mesh.
    EffDivX = std::max(found.Int(k.DivX, 0), 0);
    EffDivY = std::max(found.Int(k.DivY, 0), 0);
    int32_t n = ChildCount(node, found.Int(k.EffectCount, 0));
    ZD_CHILDINDEX children(node);
    for (int32_t i = 0; i < n; i++) {
        ZD_BIN* child = children.GetAt("EFFECT", i);
        // The class must be known before the effect exists, so INDEX is read here and again by
        // effect->Read. A missing INDEX counts as 0 and makes a RASX. An unknown kind such as 7 is
        // dropped, and later effects move up, so Write numbers them without a gap.
        ZD_OBJECT_EFF* effect = NewEffect(child->GetInt("INDEX", 0));
        if (!effect) continue;
        effect->Read(child);
        effect->DivX = EffDivX;
        effect->DivY = EffDivY;
        Effects.Add(effect);
    }
}

void ZD_OBJECT::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    WriteFields(node, *this, ObjectFields);
    for (int32_t n = 0; n < PARAM_MAX; n++) node->WriteInt(ZD_KEY("PARAM%02d", n), Param[n]);
    for (int32_t n = 0; n < ITEM_MAX; n++) {
        node->WriteBool(ZD_KEY("ITEM_ENABLED%02d", n), Items[n].Enabled);
        node->WriteInt(ZD_KEY("ITEM_PARAM%02d", n), Items[n].Value);
    }
    WriteGuidList(node, SprGuids, "SPRGUIDNUM", "SPRGUID%04d");
    WriteGuidList(node, SctGuids, "SCTGUIDNUM", "SCTGUID%04d");
    Born.Write(node->CreateChild("BORN"));
    node->WriteInt("EFFDIVX", EffDivX);
    node->WriteInt("EFFDIVY", EffDivY);
    node->WriteInt("EFFECTNUM", Effects.Count);
    for (int32_t i = 0; i < Effects.Count; i++) Effects[i]->Write(node->CreateChildAt("EFFECT", i));
}

// Covers more than ForEachMedia visits: SctGuids and the joints' objects are resolved too, but
// loading does not pass through them.
void ZD_OBJECT::Resolve()
{
    for (ZD_GUID& g : SprGuids) g.Resolve(pProject);
    for (ZD_GUID& g : SctGuids) g.Resolve(pProject);
    for (ZD_OBJECT_JOINT* joint : Born.Joints) joint->Object.Resolve(pProject);
    Font.Resolve(pProject);
}

// The visitor returns false to end the walk early. A sprite listed twice is visited twice, by Load
// and Unload alike.
template <class F>
void ZD_OBJECT::ForEachMedia(F&& f)
{
    if (ZD_MNG* font = Font.As<ZD_FONT>())
        if (!f(font)) return;
    for (const ZD_GUID& g : SprGuids)
        if (ZD_MNG* sprite = g.As<ZD_SPRITE>())
            if (!f(sprite)) return;
}

void ZD_OBJECT::Load()
{
    ForEachMedia([](ZD_MNG* m) { m->Load(); return true; });
}

void ZD_OBJECT::Unload()
{
    ForEachMedia([](ZD_MNG* m) { m->Unload(); return true; });
}

bool ZD_OBJECT::IsLoaded()
{
    bool loaded = true;
    // The assignment is also the visitor's answer, so the walk ends at the first font or sprite
    // that is not loaded. An object with neither counts as loaded.
    ForEachMedia([&](ZD_MNG* m) { return loaded = m->IsLoaded(); });
    return loaded;
}

void ZD_OBJECT::Build()
{
    ForEachMedia([](ZD_MNG* m) { m->Build(); return true; });
}
