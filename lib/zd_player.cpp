/*
 * Holds a player definition: fixed tables of speeds, directions, buttons, gauges and options, and
 * owned lists of weapons, with their bullets, and of power-up items. Field tables drive both Read
 * and Write for the plain keys, while loops beside them handle numbered keys and child records.
 * Read clears what was there, limits several values used as indexes or sizes, and works out
 * quarter-turned copies of the bullet and option placements. Resolve has to run after a read and
 * before Load, Unload, IsLoaded or Build, which share one walk over the references.
 */
#include "zd_player.h"

#include <algorithm>
#include <cstdio>

#include "zd_math.h"
#include "zd_object.h"
#include "zd_sound.h"
#include "zd_sprite.h"

// One row serves both directions, so a field added here is read and written alike. The array size
// is spelled out: a new row needs it raised, and a removed row needs it lowered, or an empty row
// is left at the end. The same holds for the tables below.
const ZD_FIELD<ZD_PLAYER_BULLET> PlayerBulletFields[19] = {
    {"OBJGUID", &ZD_PLAYER_BULLET::Object, 0},
    {"SNDGUID", &ZD_PLAYER_BULLET::Sound, 0},
    {"LEVEL", &ZD_PLAYER_BULLET::Level, 0},
    {"REPEAT", &ZD_PLAYER_BULLET::Repeat, 0},
    {"DELAY", &ZD_PLAYER_BULLET::Delay, 0},
    {"PTNNO", &ZD_PLAYER_BULLET::Pattern, 0},
    {"OFFSETX", &ZD_PLAYER_BULLET::OffsetX, 0},
    {"OFFSETY", &ZD_PLAYER_BULLET::OffsetY, 0},
    {"SPEEDX", &ZD_PLAYER_BULLET::SpeedX, 0},
    {"SPEEDY", &ZD_PLAYER_BULLET::SpeedY, 0},
    {"POWER", &ZD_PLAYER_BULLET::Power, 0},
    {"WINDER", &ZD_PLAYER_BULLET::Winder, 0},
    {"SWING", &ZD_PLAYER_BULLET::Swing, 0},
    {"SWINGS", &ZD_PLAYER_BULLET::SwingStart, 0},
    {"SWINGE", &ZD_PLAYER_BULLET::SwingEnd, 0},
    {"SWINGTIME", &ZD_PLAYER_BULLET::SwingTime, 0},
    {"SHOTMAX", &ZD_PLAYER_BULLET::ShotMax, 0},
    {"SHOTMIN", &ZD_PLAYER_BULLET::ShotMin, 0},
    {"GAUGE", &ZD_PLAYER_BULLET::Gauge, 0},
};

// The bullets are not in this table; BULLETNUM and the BULLET children are handled in the weapon's
// own Read and Write.
const ZD_FIELD<ZD_PLAYER_WEAPON> PlayerWeaponFields[6] = {
    {"NAME", &ZD_PLAYER_WEAPON::Name, 0},
    {"MAXPOWER", &ZD_PLAYER_WEAPON::MaxPower, 0},
    {"KIND", &ZD_PLAYER_WEAPON::Kind, 0},
    {"SUBTYPE", &ZD_PLAYER_WEAPON::SubType, 0},
    {"OPTIONID", &ZD_PLAYER_WEAPON::OptionId, 0},
    {"SKIP", &ZD_PLAYER_WEAPON::Skip, 0},
};

const ZD_FIELD<ZD_PLAYER_POW> PlayerPowFields[4] = {
    {"PTNNO", &ZD_PLAYER_POW::Pattern, 0},
    {"SEGUID", &ZD_PLAYER_POW::Sound, 0},
    {"ITEMGAUGE", &ZD_PLAYER_POW::ItemGauge, 0},
    {"NAME", &ZD_PLAYER_POW::Name, 0},
};

// OBJGUID and ENABLEDMAX go with the full end of the gauge, MINOBJGUID and ENABLEDMIN with the
// empty end. The effect flags and increments are numbered keys and are read separately.
const ZD_FIELD<ZD_PLAYER_GAUGE> PlayerGaugeFields[8] = {
    {"ENABLED", &ZD_PLAYER_GAUGE::Enabled, 0},
    {"SUPPRESSDEC", &ZD_PLAYER_GAUGE::SuppressDec, 0},
    {"TITLE", &ZD_PLAYER_GAUGE::Title, 0},
    {"MAX", &ZD_PLAYER_GAUGE::Max, 0},
    {"OBJGUID", &ZD_PLAYER_GAUGE::FullObject, 0},
    {"MINOBJGUID", &ZD_PLAYER_GAUGE::EmptyObject, 0},
    {"ENABLEDMAX", &ZD_PLAYER_GAUGE::RepeatFull, 0},
    {"ENABLEDMIN", &ZD_PLAYER_GAUGE::RepeatEmpty, 0},
};

const ZD_FIELD<ZD_PLAYER_OPTION> PlayerOptionFields[10] = {
    {"COMMON", &ZD_PLAYER_OPTION::Common, 0},
    {"AUTOROLL", &ZD_PLAYER_OPTION::AutoRoll, 0},
    {"TYPE", &ZD_PLAYER_OPTION::Type, 0},
    {"SHOT", &ZD_PLAYER_OPTION::Shot, 0},
    {"DIR", &ZD_PLAYER_OPTION::Dir, 0},
    {"MOVEDELAY", &ZD_PLAYER_OPTION::MoveDelay, 0},
    {"TRACEDELAY", &ZD_PLAYER_OPTION::TraceDelay, 0},
    {"SWITCHNUM", &ZD_PLAYER_OPTION::SwitchNum, 0},
    {"OBJECTGUID0", &ZD_PLAYER_OPTION::Object0, 0},
    {"OBJECTGUID1", &ZD_PLAYER_OPTION::Object1, 0},
};

// MAXSPEED and MAXOPTION come in as stored and are limited only afterwards in ZD_PLAYER::Read, so
// a read through this table alone may leave them out of range.
const ZD_FIELD<ZD_PLAYER> PlayerFields[20] = {
    {"OBJGUID", &ZD_PLAYER::Object, 0},
    {"DEADITEMGUID", &ZD_PLAYER::DeadItem, 0},
    {"MAXSPEED", &ZD_PLAYER::MaxSpeed, 0},
    {"MAXPOWER", &ZD_PLAYER::MaxPower, 0},
    {"SUPMAIN", &ZD_PLAYER::SupMain, 0},
    {"BOMBMUTEK", &ZD_PLAYER::BombMutek, 0},
    {"DEADMUTEK", &ZD_PLAYER::DeadMutek, 0},
    {"MAXOPTION", &ZD_PLAYER::MaxOption, 0},
    {"INITOPTION", &ZD_PLAYER::InitOption, 0},
    {"POWERUPTYPE", &ZD_PLAYER::PowerUpType, 0},
    {"POWSPRITE", &ZD_PLAYER::PowSprite, 0},
    {"BASEPTNNO", &ZD_PLAYER::BasePtnNo, 0},
    {"BTNPRESS", &ZD_PLAYER::BtnPress, 0},
    {"BTNSLOW", &ZD_PLAYER::BtnSlow, 0},
    {"BTNBURST", &ZD_PLAYER::BtnBurst, 0},
    {"COLOR0", &ZD_PLAYER::Color0, 0},
    {"COLOR1", &ZD_PLAYER::Color1, 0},
    {"SPEEDLOOP", &ZD_PLAYER::SpeedLoop, 0},
    {"POWDIS", &ZD_PLAYER::PowDis, 0},
    {"DISABLE90", &ZD_PLAYER::Disable90, 0},
};

// ---- shot line ----

void ZD_PLAYER_BULLET::Read(ZD_BIN* node)
{
    ReadFields(node, *this, PlayerBulletFields);
    // Has to follow ReadFields, as it works from the values just read. Code that changes an offset
    // or speed later must call it again, or the turned copies go stale.
    Derive();
}

void ZD_PLAYER_BULLET::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PlayerBulletFields);
}

// Turns the offset and the speed by a quarter turn: (x, y) becomes (-y, x). An offset of (10, -20)
// gives (20, 10), and a speed of (0, -8) gives (8, 0). The results are not stored in the record.
void ZD_PLAYER_BULLET::Derive()
{
    RotOffsetX = WrapNeg(OffsetY);
    RotOffsetY = OffsetX;
    RotSpeedX = WrapNeg(SpeedY);
    RotSpeedY = SpeedX;
}

// ---- weapon ----

// "新武器" in code page 932.
ZD_PLAYER_WEAPON::ZD_PLAYER_WEAPON() : Name("\x90\x56\x95\x90\x8a\xed") {}

ZD_PLAYER_WEAPON::~ZD_PLAYER_WEAPON()
{
    ClearBullets();
}

void ZD_PLAYER_WEAPON::ClearBullets()
{
    // The weapon owns its bullets. Setting the count to 0 afterwards lets the list be filled again
    // by Read without keeping pointers to deleted ones.
    for (ZD_PLAYER_BULLET* b : Bullets) delete b;
    Bullets.Count = 0;
}

void ZD_PLAYER_WEAPON::Read(ZD_BIN* node)
{
    // Without this a second read would add its bullets behind the old ones.
    ClearBullets();
    ReadFields(node, *this, PlayerWeaponFields);
    // BULLETNUM decides how many bullets are made, within the limit, rather than the number of
    // BULLET children present.
    int32_t count = BoundedCount(node->GetInt("BULLETNUM", 0), ImageLimit(node));
    ZD_CHILDINDEX children(node);
    for (int32_t i = 0; i < count; i++) {
        ZD_PLAYER_BULLET* b = new ZD_PLAYER_BULLET;
        b->Read(children.GetAt("BULLET", i));
        Bullets.Add(b);
    }
}

void ZD_PLAYER_WEAPON::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PlayerWeaponFields);
    node->WriteInt("BULLETNUM", Bullets.Count);
    // Children are numbered from 0 in list order, which is how Read asks for them, so the order of
    // bullets survives a round trip.
    for (int32_t i = 0; i < Bullets.Count; i++) Bullets[i]->Write(node->CreateChildAt("BULLET", i));
}

// ---- power-up item ----

void ZD_PLAYER_POW::Read(ZD_BIN* node)
{
    ReadFields(node, *this, PlayerPowFields);
    for (int32_t i = 0; i < ITEM_SLOTS; i++) {
        // Slots are separate numbered keys, ITEM_ENABLED00 and ITEM_PARAM00 for the first. A
        // missing key turns the slot off or sets its value to 0, so nothing is left from an
        // earlier read.
        Items[i].Enabled = node->GetBool(ZD_KEY("ITEM_ENABLED%02d", i), false);
        Items[i].Param = node->GetInt(ZD_KEY("ITEM_PARAM%02d", i), 0);
    }
}

void ZD_PLAYER_POW::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PlayerPowFields);
    for (int32_t i = 0; i < ITEM_SLOTS; i++) {
        node->WriteBool(ZD_KEY("ITEM_ENABLED%02d", i), Items[i].Enabled);
        node->WriteInt(ZD_KEY("ITEM_PARAM%02d", i), Items[i].Param);
    }
}

// ---- gauge ----

void ZD_PLAYER_GAUGE::Read(ZD_BIN* node)
{
    ReadFields(node, *this, PlayerGaugeFields);
    // Both ends of the gauge have the same number of effect flags and share this loop, EFFECT for
    // full and MINEFFECT for empty.
    for (int32_t i = 0; i < EFFECTS; i++) {
        FullEffect[i] = node->GetBool(ZD_KEY("EFFECT%02d", i), false);
        EmptyEffect[i] = node->GetBool(ZD_KEY("MINEFFECT%02d", i), false);
    }
    for (int32_t i = 0; i < EVENTS; i++) Increment[i] = node->GetInt(ZD_KEY("INCREMENT%02d", i), 0);
}

void ZD_PLAYER_GAUGE::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PlayerGaugeFields);
    for (int32_t i = 0; i < EFFECTS; i++) {
        node->WriteBool(ZD_KEY("EFFECT%02d", i), FullEffect[i]);
        node->WriteBool(ZD_KEY("MINEFFECT%02d", i), EmptyEffect[i]);
    }
    for (int32_t i = 0; i < EVENTS; i++) node->WriteInt(ZD_KEY("INCREMENT%02d", i), Increment[i]);
}

// ---- option ----

ZD_PLAYER_OPTION::ZD_PLAYER_OPTION()
{
    // A new option has its formations spaced 32 apart along x: 32, 64, 96 and 128 for the four. A
    // read replaces them, and a missing offset then becomes 0 instead of these values.
    for (int32_t n = 0; n < FORMATIONS; n++) Formation[n].X = 32 * (n + 1);
    // Keeps RotFormation in step even for an option that is never read.
    Derive();
}

void ZD_PLAYER_OPTION::Read(ZD_BIN* node)
{
    ReadFields(node, *this, PlayerOptionFields);
    // The histories hold 256 entries and the formation table 4, so both are kept in range.
    MoveDelay = std::clamp<int32_t>(MoveDelay, 0, MOVEDELAY_MAX);
    // A value out of range becomes the full table instead of the nearest bound: 0, -1 and 5 all
    // give 4, while 3 stays 3. A record without SWITCHNUM therefore uses all formations.
    if (SwitchNum <= 0 || SwitchNum > FORMATIONS) SwitchNum = FORMATIONS;
    for (int32_t n = 0; n < FORMATIONS; n++) {
        Formation[n].X = node->GetInt(ZD_KEY("OFFSET_X%02d", n), 0);
        Formation[n].Y = node->GetInt(ZD_KEY("OFFSET_Y%02d", n), 0);
        Formation[n].Angle = node->GetInt(ZD_KEY("OFFSET_ANG%02d", n), 0);
        Formation[n].RollSpeed = node->GetInt(ZD_KEY("OFFSET_SPD%02d", n), 0);
    }
    // Must come after the loop above, since it copies from the finished Formation table.
    Derive();
}

void ZD_PLAYER_OPTION::Write(ZD_BIN* node) const
{
    WriteFields(node, *this, PlayerOptionFields);
    for (int32_t n = 0; n < FORMATIONS; n++) {
        node->WriteInt(ZD_KEY("OFFSET_X%02d", n), Formation[n].X);
        node->WriteInt(ZD_KEY("OFFSET_Y%02d", n), Formation[n].Y);
        node->WriteInt(ZD_KEY("OFFSET_ANG%02d", n), Formation[n].Angle);
        node->WriteInt(ZD_KEY("OFFSET_SPD%02d", n), Formation[n].RollSpeed);
    }
}

// Gives each formation a quarter turn, as the bullets get: position (32, 0) at angle 0 becomes (0,
// 32) at angle 90. The roll speed is copied as it is, because turning the whole arrangement does
// not change how fast it rolls.
void ZD_PLAYER_OPTION::Derive()
{
    for (int32_t n = 0; n < FORMATIONS; n++) {
        RotFormation[n].X = WrapNeg(Formation[n].Y);
        RotFormation[n].Y = Formation[n].X;
        RotFormation[n].Angle = WrapAdd(Formation[n].Angle, 90);
        RotFormation[n].RollSpeed = Formation[n].RollSpeed;
    }
}

// ---- player ----

ZD_PLAYER::ZD_PLAYER() : ZD_MNG(KIND) {}

ZD_PLAYER::~ZD_PLAYER()
{
    Clear();
}

// Zeroes the references and deletes the owned weapons and power-up items. Gauges and options are
// fixed arrays, so they stay and only lose their references; speeds, buttons and other plain
// values remain until Read overwrites them.
void ZD_PLAYER::Clear()
{
    Object.Guid = 0;
    DeadItem.Guid = 0;
    PowSprite.Guid = 0;
    for (ZD_PLAYER_GAUGE& g : Gauges) {
        g.FullObject.Guid = 0;
        g.EmptyObject.Guid = 0;
    }
    for (ZD_PLAYER_OPTION& o : Options) {
        o.Object0.Guid = 0;
        o.Object1.Guid = 0;
    }
    for (ZD_PLAYER_WEAPON* w : Weapons) delete w;
    Weapons.Count = 0;
    for (ZD_PLAYER_POW* p : Pows) delete p;
    Pows.Count = 0;
}

void ZD_PLAYER::Read(ZD_BIN* node)
{
    Clear();
    ZD_MNG::Read(node);
    ReadFields(node, *this, PlayerFields);
    // Speed levels index an eight-entry table and option slots an eight-entry array.
    MaxSpeed = std::clamp<int32_t>(MaxSpeed, 0, MAXSPEED_MAX);
    // A stored 12 becomes 8 and -3 becomes 0. Write puts out the limited value, not the one first
    // read.
    MaxOption = std::clamp<int32_t>(MaxOption, 0, OPTIONS);
    for (int32_t i = 0; i < SPEED_LEVELS; i++) {
        Speed[i].Normal = node->GetInt(ZD_KEY("SPDNOR%02d", i), 0);
        Speed[i].Min = node->GetInt(ZD_KEY("SPDMIN%02d", i), 0);
        Speed[i].Max = node->GetInt(ZD_KEY("SPDMAX%02d", i), 0);
    }
    for (int32_t i = 0; i < DIRECTIONS; i++) {
        Pattern[i] = node->GetInt(ZD_KEY("PATTERN%02d", i), 0);
        // A missing ratio reads as 100, unlike the other numbered keys here, which fall back to 0.
        SpeedRatio[i] = node->GetInt(ZD_KEY("SPDRATIO%02d", i), 100);
    }
    for (int32_t i = 0; i < BUTTONS; i++) Button[i] = node->GetInt(ZD_KEY("BUTTON%02d", i), 0);

    int64_t limit = ImageLimit(node);
    int32_t weapons = BoundedCount(node->GetInt("WEAPONNUM", 0), limit);
    // One index over the children serves both the WEAPON and the POW lookups below.
    ZD_CHILDINDEX children(node);
    for (int32_t i = 0; i < weapons; i++) {
        ZD_PLAYER_WEAPON* w = new ZD_PLAYER_WEAPON;
        w->Read(children.GetAt("WEAPON", i));
        Weapons.Add(w);
    }
    int32_t pows = BoundedCount(node->GetInt("POWNUM", 0), limit);
    for (int32_t i = 0; i < pows; i++) {
        ZD_PLAYER_POW* p = new ZD_PLAYER_POW;
        p->Read(children.GetAt("POW", i));
        Pows.Add(p);
    }
    // Gauges and options have no count key: every slot is read each time, so values from an
    // earlier read are replaced throughout.
    for (int32_t i = 0; i < GAUGES; i++) Gauges[i].Read(node->GetChildAt("GAUGE", i));
    for (int32_t i = 0; i < OPTIONS; i++) Options[i].Read(node->GetChildAt("OPTION", i));
}

void ZD_PLAYER::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    WriteFields(node, *this, PlayerFields);
    for (int32_t i = 0; i < SPEED_LEVELS; i++) {
        node->WriteInt(ZD_KEY("SPDNOR%02d", i), Speed[i].Normal);
        node->WriteInt(ZD_KEY("SPDMIN%02d", i), Speed[i].Min);
        node->WriteInt(ZD_KEY("SPDMAX%02d", i), Speed[i].Max);
    }
    for (int32_t i = 0; i < DIRECTIONS; i++) {
        node->WriteInt(ZD_KEY("PATTERN%02d", i), Pattern[i]);
        node->WriteInt(ZD_KEY("SPDRATIO%02d", i), SpeedRatio[i]);
    }
    for (int32_t i = 0; i < BUTTONS; i++) node->WriteInt(ZD_KEY("BUTTON%02d", i), Button[i]);
    // The counts are written from the lists as they now stand, so they agree with the children
    // that follow even if the record first read had claimed a different number.
    node->WriteInt("WEAPONNUM", Weapons.Count);
    for (int32_t i = 0; i < Weapons.Count; i++) Weapons[i]->Write(node->CreateChildAt("WEAPON", i));
    node->WriteInt("POWNUM", Pows.Count);
    for (int32_t i = 0; i < Pows.Count; i++) Pows[i]->Write(node->CreateChildAt("POW", i));
    for (int32_t i = 0; i < GAUGES; i++) Gauges[i].Write(node->CreateChildAt("GAUGE", i));
    for (int32_t i = 0; i < OPTIONS; i++) Options[i].Write(node->CreateChildAt("OPTION", i));
}

// Walks the tree down to the single bullets, because weapons hold references only through them. It
// also resolves the sounds of the power-up items.
void ZD_PLAYER::Resolve()
{
    Object.Resolve(pProject);
    DeadItem.Resolve(pProject);
    PowSprite.Resolve(pProject);
    for (ZD_PLAYER_WEAPON* w : Weapons)
        for (ZD_PLAYER_BULLET* b : w->Bullets) {
            b->Object.Resolve(pProject);
            b->Sound.Resolve(pProject);
        }
    for (ZD_PLAYER_GAUGE& g : Gauges) {
        g.FullObject.Resolve(pProject);
        g.EmptyObject.Resolve(pProject);
    }
    for (ZD_PLAYER_OPTION& o : Options) {
        o.Object0.Resolve(pProject);
        o.Object1.Resolve(pProject);
    }
    for (ZD_PLAYER_POW* p : Pows) p->Sound.Resolve(pProject);
}

// The one list of what loading touches, so Load, Unload, IsLoaded and Build cannot disagree about
// it. The visitor may be given null and must check for it, and it cannot end the walk. An object
// used by several bullets is visited once for each use.
template <class F>
void ZD_PLAYER::ForEachLoaded(F&& visit)
{
    visit(Object.As<ZD_OBJECT>());
    visit(DeadItem.As<ZD_OBJECT>());
    visit(PowSprite.As<ZD_SPRITE>());
    for (ZD_PLAYER_WEAPON* w : Weapons)
        for (ZD_PLAYER_BULLET* b : w->Bullets) {
            visit(b->Object.As<ZD_OBJECT>());
            visit(b->Sound.As<ZD_SOUND>());
        }
    for (ZD_PLAYER_GAUGE& g : Gauges) {
        visit(g.FullObject.As<ZD_OBJECT>());
        visit(g.EmptyObject.As<ZD_OBJECT>());
    }
    for (ZD_PLAYER_OPTION& o : Options) {
        visit(o.Object0.As<ZD_OBJECT>());
        visit(o.Object1.As<ZD_OBJECT>());
    }
}

void ZD_PLAYER::Load()
{
    ForEachLoaded([](ZD_MNG* m) {
        if (m) m->Load();
    });
}

void ZD_PLAYER::Unload()
{
    ForEachLoaded([](ZD_MNG* m) {
        if (m) m->Unload();
    });
}

bool ZD_PLAYER::IsLoaded()
{
    bool loaded = true;
    ForEachLoaded([&](ZD_MNG* m) {
        // The walk runs to its end, so testing loaded first spares further IsLoaded calls once one
        // has failed. Null entries do not count against the player, and one with no references is
        // loaded.
        if (loaded && m && !m->IsLoaded()) loaded = false;
    });
    return loaded;
}

void ZD_PLAYER::Build()
{
    ForEachLoaded([](ZD_MNG* m) {
        if (m) m->Build();
    });
}

// Button values count from 1 and map to bits from 0: 1 gives 0x01, 3 gives 0x04 and 8 gives 0x80.
// Anything else, such as 0 or 9, gives an empty mask, which also keeps the shift within range.
uint32_t ZD_PLAYER::ButtonMask(int32_t value)
{
    return value >= 1 && value <= 8 ? 1u << (value - 1) : 0u;
}

// An action outside the table gives the same empty mask as one with no valid button, so callers
// need no range check of their own.
uint32_t ZD_PLAYER::ActionMask(int32_t action) const
{
    return action >= 0 && action < BUTTONS ? ButtonMask(Button[action]) : 0u;
}
