// The player ship definition: ship object, speeds, buttons, weapons with their shot lines,
// stockable power-up items, three gauges and eight option slots.
#pragma once
#include "zd_mng.h"

// One shot line of a weapon, active at one power level.
class ZD_PLAYER_BULLET {
public:
    ZD_GUID Object;
    ZD_GUID Sound;
    int32_t Level = 0;
    int32_t Repeat = 0;
    int32_t Delay = 0;
    int32_t Pattern = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    // Turned by a quarter turn for horizontal stages; derived on read, never stored.
    int32_t RotOffsetX = 0;
    int32_t RotOffsetY = 0;
    int32_t SpeedX = 0;
    int32_t SpeedY = 0;
    int32_t RotSpeedX = 0;
    int32_t RotSpeedY = 0;
    int32_t Winder = 0;
    int32_t Power = 1;
    int32_t Swing = 0;
    int32_t SwingStart = 0;
    int32_t SwingEnd = 0;
    int32_t SwingTime = 60;
    int32_t ShotMax = 0;
    int32_t ShotMin = 0;
    int32_t Gauge = 0;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    void Derive();
};

// One weapon of a row (main, sub, bomb, option, graze).
class ZD_PLAYER_WEAPON {
public:
    std::string Name;
    int32_t MaxPower = 7;
    int32_t Kind = 0;
    int32_t SubType = 0;
    int32_t OptionId = 0;
    bool Skip = false;
    // Starts without storage: a damaged weapon count must not cost a list block per record.
    ZD_ALIST<ZD_PLAYER_BULLET*> Bullets{0};

    ZD_PLAYER_WEAPON();
    ~ZD_PLAYER_WEAPON();
    ZD_PLAYER_WEAPON(const ZD_PLAYER_WEAPON&) = delete;
    ZD_PLAYER_WEAPON& operator=(const ZD_PLAYER_WEAPON&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    void ClearBullets();
};

// One stockable power-up item.
class ZD_PLAYER_POW {
public:
    enum { ITEM_SLOTS = 16 };
    struct ITEM {
        bool Enabled = false;
        int32_t Param = 0;
    };

    std::string Name = "new";
    int32_t Pattern = 0;
    ZD_GUID Sound;
    int32_t ItemGauge = 0;
    ITEM Items[ITEM_SLOTS];

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

// One of the three gauges.
class ZD_PLAYER_GAUGE {
public:
    enum { EFFECTS = 6, EVENTS = 11 };

    bool Enabled = false;
    bool SuppressDec = false;
    std::string Title;
    int32_t Max = 100;
    bool FullEffect[EFFECTS] = {};
    bool EmptyEffect[EFFECTS] = {};
    int32_t Increment[EVENTS] = {};
    ZD_GUID FullObject;
    ZD_GUID EmptyObject;
    bool RepeatFull = false;
    bool RepeatEmpty = false;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

// One of the eight option slots.
class ZD_PLAYER_OPTION {
public:
    enum { FORMATIONS = 4, MOVEDELAY_MAX = 255 };
    struct FORMATION {
        int32_t X = 0;
        int32_t Y = 0;
        int32_t Angle = 0;      // degrees
        int32_t RollSpeed = 0;  // hundredths of a degree per frame
    };

    bool Common = false;
    bool AutoRoll = false;
    int32_t Type = 0;
    int32_t Shot = 0;
    int32_t Dir = 0;
    int32_t MoveDelay = 0;
    int32_t TraceDelay = 10;
    int32_t SwitchNum = FORMATIONS;
    FORMATION Formation[FORMATIONS];
    // Turned by a quarter turn for horizontal stages; derived on read, never stored.
    FORMATION RotFormation[FORMATIONS];
    ZD_GUID Object0;
    ZD_GUID Object1;

    ZD_PLAYER_OPTION();
    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    void Derive();
};

class ZD_PLAYER : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_PLAYER;
    enum {
        SPEED_LEVELS = 8,
        MAXSPEED_MAX = SPEED_LEVELS - 1,
        BUTTONS = 14,
        DIRECTIONS = 9,
        GAUGES = 3,
        OPTIONS = 8,
    };
    struct SPEED {
        int32_t Min = 0;
        int32_t Normal = 0;
        int32_t Max = 0;
    };

    ZD_ALIST<ZD_PLAYER_WEAPON*> Weapons{0};  // no storage until a weapon arrives
    ZD_GUID Object;
    ZD_GUID DeadItem;
    int32_t PowerUpType = 0;
    SPEED Speed[SPEED_LEVELS];
    int32_t Button[BUTTONS] = {1};
    int32_t Pattern[DIRECTIONS] = {};
    int32_t SpeedRatio[DIRECTIONS] = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    int32_t MaxSpeed = 0;
    int32_t MaxPower = 0;
    int32_t SupMain = 0;
    int32_t BombMutek = 120;
    int32_t DeadMutek = 120;
    int32_t MaxOption = 0;
    int32_t InitOption = 0;
    int32_t BtnPress = 0;
    int32_t BtnSlow = 0;
    int32_t BtnBurst = 0;
    bool SpeedLoop = false;
    bool PowDis = false;
    bool Disable90 = true;
    ZD_PLAYER_GAUGE Gauges[GAUGES];
    ZD_PLAYER_OPTION Options[OPTIONS];
    uint32_t Color0 = 0xFFFFFFFFu;
    uint32_t Color1 = 0xFFFFFFFFu;
    int32_t BasePtnNo = 0;
    ZD_GUID PowSprite;
    ZD_ALIST<ZD_PLAYER_POW*> Pows{0};

    ZD_PLAYER();
    ~ZD_PLAYER() override;

    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void Clear();

    // The input-word mask of a stored button value: 1 to 8 select bits 0 to 7; anything else
    // (0 included) is no button.
    static uint32_t ButtonMask(int32_t value);
    // The mask of one of the fourteen actions, 0 for an action outside the table.
    uint32_t ActionMask(int32_t action) const;

private:
    // The resources the load operations pass on to, in cascade order (power-up sounds excluded).
    template <class F>
    void ForEachLoaded(F&& visit);
};

// The plain keys of each record in read order, shared with the tests that walk them: the ship's
// own (before its indexed keys and children), a shot line's, a weapon's, a power-up item's, a
// gauge's and an option slot's.
extern const ZD_FIELD<ZD_PLAYER> PlayerFields[20];
extern const ZD_FIELD<ZD_PLAYER_BULLET> PlayerBulletFields[19];
extern const ZD_FIELD<ZD_PLAYER_WEAPON> PlayerWeaponFields[6];
extern const ZD_FIELD<ZD_PLAYER_POW> PlayerPowFields[4];
extern const ZD_FIELD<ZD_PLAYER_GAUGE> PlayerGaugeFields[8];
extern const ZD_FIELD<ZD_PLAYER_OPTION> PlayerOptionFields[10];
