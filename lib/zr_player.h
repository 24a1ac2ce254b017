// A running player: its ship, weapon rows, shots, options, gauges, score, lives, bombs and
// continues, driven by one ship definition and player 0's input word.
#pragma once
#include <cstdint>

#include "zd_ceilings.h"
#include "zd_list.h"

class ZD_PLAYER;
class ZD_PLAYER_BULLET;
class ZD_PLAYER_OPTION;
class ZD_PLAYER_POW;
class ZD_PLAYER_WEAPON;
class ZR_GAME;
class ZR_OBJECT;
class ZR_PLAYER;

// One of a player's eight option slots.
class ZR_PLAYER_OPTION {
public:
    enum { ROWS = 5 };

    bool Enabled = false;
    ZD_PLAYER_OPTION* pDef = nullptr;
    ZR_OBJECT* pObject = nullptr;  // the option object of the current stage; not owned
    int32_t FormIndex = 0;
    float FromX = 0.0f, FromY = 0.0f, FromAngle = 0.0f;
    float ToX = 0.0f, ToY = 0.0f, ToAngle = 0.0f;
    float OffsetX = 0.0f, OffsetY = 0.0f, OffsetAngle = 0.0f;
    float Blend = 0.0f;
    int32_t TurnTarget = 0;
    int32_t RollAngle = 0;
    float Radius = 0.0f;
    ZD_ALIST<ZR_OBJECT*> Shots[ROWS];  // bullets fired from this option, by weapon row; not owned

    // Creates the option object of a stage start beside the ship and places it.
    void CreateObject(ZR_PLAYER& player);
    void PlaceInFormation(ZR_PLAYER& player);
    void Update(ZR_PLAYER& player, bool controlled);
    // Places and turns a bullet this option fired.
    void AimShot(ZR_PLAYER& player, ZR_OBJECT* bullet);
};

class ZR_PLAYER {
public:
    enum { ROWS = 5, OPTIONS = 8, GAUGES = 3, HISTORY = 256, THRESHOLDS = 8 };

    // One active shot line of the selected weapon of a row.
    struct SHOT {
        int32_t Timer = 0;
        ZD_PLAYER_BULLET* pLine = nullptr;
        int32_t Origin = 0;  // -1 the ship (and common options), 0 the options
        float SwingStart = 0.0f;
        float SwingEnd = 0.0f;
        float Phase = 0.0f;
        float PhaseStep = 0.0f;
        float SwingAngle = 0.0f;
    };

    // One weapon row: main, sub, bomb, option or graze weapon.
    struct WEAPONROW {
        int32_t Count = 0;
        int32_t Selected = 0;
        ZD_PLAYER_WEAPON* pSelected = nullptr;
        int32_t Named = 0;
        ZD_ALIST<int32_t> Levels;
        ZD_ALIST<int32_t> Thresholds;
        ZD_ALIST<ZD_PLAYER_WEAPON*> Weapons;  // not owned
        ZD_ALIST<SHOT> ShotTable;
    };

    struct POINT {
        float X = 0.0f;
        float Y = 0.0f;
    };

    int32_t PowerCount = 0;
    int32_t SpeedLevel = 0;
    ZR_OBJECT* pShip = nullptr;  // the ship object of the current stage; not owned
    float StepX = 0.0f;
    float StepY = 0.0f;
    int32_t MoveAngle = 0;
    int32_t Rotated = 0;
    int32_t StageDir = 0;
    uint32_t Held = 0;
    uint32_t Pressed = 0;
    uint32_t Released = 0;
    uint32_t Previous = 0;
    WEAPONROW Rows[ROWS];
    ZD_ALIST<ZR_OBJECT*> Shots[ROWS];  // bullets fired from the ship, by row; not owned
    // The bullets of one FireWeapon call and who fired them (an option's index, -1 the ship),
    // before they join the shot lists; the storage stays for the next call.
    struct FIRED {
        int32_t Option;
        ZR_OBJECT* pBullet;
    };
    ZD_ALIST<FIRED> Fired{0};
    int32_t MainPause = 0;
    int32_t SubPause = 0;
    int32_t SinceShot = 0;
    int32_t PressCount = 0;
    int32_t SlowCount = 0;
    int32_t BurstCount = 0;
    ZD_PLAYER* pDef = nullptr;
    ZR_GAME* pGame = nullptr;
    int32_t MaxLife = 0;
    int32_t KeptLife = 0;
    int32_t Score = 0;
    int32_t Lives = 0;
    int32_t Bombs = 0;
    int32_t SpareCount = 0;
    int32_t Continues = 0;
    int32_t StockItem = -1;
    int32_t Combo = 0;
    int32_t HitPause = 0;
    int32_t GrazeNow = 0;
    int32_t GrazeBefore = 0;
    uint32_t GrazeGauges = 0;
    int32_t Gauges[GAUGES] = {};
    POINT MoveHistory[HISTORY];
    POINT TrailHistory[HISTORY];
    ZR_PLAYER_OPTION Options[OPTIONS];
    int32_t BombSerial = 0;

    // One item slot as the item routines see it, whether it comes from an object definition or a
    // stockable power-up.
    struct ITEMSLOT {
        bool Enabled = false;
        int32_t Param = 0;
    };
    enum { ITEM_SLOTS = 16 };

    ZR_PLAYER() = default;
    ZR_PLAYER(const ZR_PLAYER&) = delete;
    ZR_PLAYER& operator=(const ZR_PLAYER&) = delete;

    // ---- ship and movement (zr_player.cpp) ----
    // Takes the definition; one without a resolved ship object is refused and the player never acts.
    void Setup(ZD_PLAYER* def);
    // Creates the ship and the option objects of the game's current stage.
    void StartStage();
    void SetInput(uint32_t word);
    void Update();
    // Holds the ship inside the play rectangle; called from the ship object's own update.
    void ClampShip();
    // Keeps the ship's life for the next stage; called before the stage's objects are freed.
    void SaveLife();

    // ---- weapons and shots (zr_player_weapon.cpp) ----
    // Selects weapon `index` of a row, passing over locked weapons when asked; the index selected.
    int32_t SelectWeapon(int32_t row, int32_t index, bool skipLocked);
    // Fires one row's shot table; the serial of the last bullet created, 0 when none.
    int32_t FireWeapon(ZR_OBJECT* ship, ZD_ALIST<SHOT>& table, int32_t row, bool withCommon, uint32_t pressed,
                       uint32_t held);
    ZR_OBJECT* FireBullet(SHOT& shot, ZR_OBJECT* firer);
    void TurnShot(ZR_OBJECT* bullet, const SHOT& shot);
    bool ShotLimitAllows(const SHOT& shot, const ZD_ALIST<ZR_OBJECT*>& live) const;
    // Row mask bits 1 << row for rows 0 to 3; a mask of 0 means all rows.
    void AddPower(int32_t amount, int32_t rowMask);
    bool CanPowerUp(int32_t rowMask) const;
    // Weapons the walks of CanPowerUp looked at, for the runner and tests.
    mutable int64_t WeaponsLooked = 0;
    // While one stands, CanPowerUp's answer for a ship whose weapons all gain power (which no
    // mask changes) is walked for once and kept: the HUD asks it of every item each frame, and
    // drawing changes no level. The checked build walks again as the hold ends and compares: once a
    // draw, so that a HUD of thousands of items stays a walk a draw there too.
    class POWER_ANSWER_HELD {
    public:
        explicit POWER_ANSWER_HELD(ZR_PLAYER& player) : Player(player)
        {
            Player.HeldAnswer = -1;
            Player.Holding = true;
        }
        ~POWER_ANSWER_HELD();
        POWER_ANSWER_HELD(const POWER_ANSWER_HELD&) = delete;
        POWER_ANSWER_HELD& operator=(const POWER_ANSWER_HELD&) = delete;

    private:
        ZR_PLAYER& Player;
    };
    // -1 no such weapon, 0 locked, 1 available, 2 selected.
    int32_t WeaponState(int32_t row, int32_t index) const;
    // Drops every live-shot entry of the object, from the ship's rows and every option's. While
    // the game destroys objects the entries are taken out together when it is done (SweepForgotten),
    // so a teardown of n shots walks the lists once rather than n times.
    void ForgetObject(ZR_OBJECT* object);
    void SweepForgotten();
    // The player frame's weapon steps: switching, the rows fired while controlled, the swing.
    void SwitchWeapons();
    void FireRows(ZR_OBJECT* ship);
    void FireOptionRow(ZR_OBJECT* ship);
    void AdvanceSwings();

    // ---- items, gauges, score and ship loss ----
    void ApplyItem(const ITEMSLOT* slots, int32_t gauge, bool honourPowerDisable);
    bool ItemHasEffect(const ITEMSLOT* slots);
    // The stock button was pressed: applies the stocked item when it would change anything.
    void UseStockedItem();
    // The per-frame gauge events and the graze events of a controlled frame.
    void UpdateGauges();
    void AddGauge(int32_t gauge, int32_t amount);
    void AddGaugeEvent(int32_t gauge, int32_t event);
    bool GaugesAllow(int32_t event) const;
    int32_t GaugeLevel() const;
    // The ship takes the item, or false where this frame's pickups have walked the weapons their
    // ceiling's worth: the item waits, untouched, for a later frame.
    bool PickUpItem(ZR_OBJECT* item);
    enum : int64_t { PICKUP_WEAPON_ENTRIES_MAX = ZD_CEILING::PICKUP_WEAPON_ENTRIES_MAX };
    // Weapon entries the weapon routines walked (levels raised, shot lines looked at), and the
    // pickups told to wait, for the runner and tests.
    int64_t WeaponEntriesWalked = 0;
    int64_t PickupsWaited = 0;
    int32_t AddScore(int32_t points);  // the new score
    void OnHit(ZR_OBJECT* target);
    void OnKill(ZR_OBJECT* target);
    void Graze(ZR_OBJECT* object);
    void OnShipDestroyed();

private:
    int64_t PickupEntriesThisFrame = 0;
    bool Holding = false;
    mutable int8_t HeldAnswer = -1;  // -1 not walked for yet
    // Whether a weapon of rows main to option is below its most power; counted when asked.
    bool AnyWeaponBelowMost(int64_t* pLooked) const;
    ZD_ALIST<ZR_OBJECT*> Forgotten{0};  // destroyed shots still in the lists until the sweep
    ZD_KEYMAP<uint8_t> ForgottenSet;
    template <class EACH>
    void ForEachShotList(EACH each);

    uint32_t Mask(int32_t action) const;
    void ResetHistories();
    void BuildRows();
    void Move(ZR_OBJECT* ship);
    void ClampPosition(float& x, float& y, bool& clampedX, bool& clampedY) const;
    void RecordHistories(ZR_OBJECT* ship, int32_t d);
};
