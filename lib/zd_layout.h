// The layout definition: the parts of one screen (play-field view, HUD, ranking table).
#pragma once
#include "zd_mng.h"

class ZD_LAYOUT;

// Base of the thirteen part kinds; the kind is stored under "INDEX".
class ZD_LAYOUT_PARTS {
public:
    enum {
        SCREEN = 0,
        TEXT = 1,
        MAIN = 2,
        SPRITE = 3,
        SCORE = 4,
        LEFT = 5,
        BOMB = 6,
        GAUGE = 7,
        RANKING = 8,
        WEAPON = 9,
        POW = 10,
        COMBO = 11,
        WORK = 12,
        KIND_COUNT = 13,
    };

    int32_t Index;
    int32_t RectX = 0;
    int32_t RectY = 0;
    int32_t RectW = 200;
    int32_t RectH = 24;
    bool Visible = true;  // kept; every part is drawn whatever it says
    uint32_t Color = 0xFFFFFFFFu;

    ZD_LAYOUT_PARTS(const ZD_LAYOUT_PARTS&) = delete;
    ZD_LAYOUT_PARTS& operator=(const ZD_LAYOUT_PARTS&) = delete;

    // Slot order: destructor, Resolve, an unused operation, Copy, Read, Write.
    virtual ~ZD_LAYOUT_PARTS();
    // Resolves the part's references and appends the ones to load to the owner's Resources.
    virtual void Resolve(ZD_LAYOUT* owner);
    virtual void Reserved();
    // Takes over every field of a part of the same kind; a part of another kind is ignored, so a
    // part's Index always names its own class.
    virtual void Copy(const ZD_LAYOUT_PARTS* other);
    virtual void Read(ZD_BIN* node);
    virtual void Write(ZD_BIN* node) const;

protected:
    explicit ZD_LAYOUT_PARTS(int32_t index) : Index(index) {}
};

class ZD_LAYOUT_SCREEN : public ZD_LAYOUT_PARTS {
public:
    ZD_LAYOUT_SCREEN() : ZD_LAYOUT_PARTS(SCREEN) {}
};

class ZD_LAYOUT_TEXT : public ZD_LAYOUT_PARTS {
public:
    std::string Text = "TEXT";  // "STRING"
    ZD_GUID Font;

    ZD_LAYOUT_TEXT() : ZD_LAYOUT_PARTS(TEXT) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_MAIN : public ZD_LAYOUT_PARTS {
public:
    int32_t Player = 0;  // kept only

    ZD_LAYOUT_MAIN() : ZD_LAYOUT_PARTS(MAIN)
    {
        RectW = 384;
        RectH = 480;
    }
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_SPRITE : public ZD_LAYOUT_PARTS {
public:
    int32_t PtnNo = 0;  // counted from 1
    int32_t Angle = 0;  // degrees
    int32_t Zoom = 100; // percent
    ZD_GUID Sprite;

    ZD_LAYOUT_SPRITE() : ZD_LAYOUT_PARTS(SPRITE) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

// Score; lives, bombs and combo share its keys.
class ZD_LAYOUT_SCORE : public ZD_LAYOUT_PARTS {
public:
    ZD_GUID Font;
    ZD_GUID Sprite;  // resolved and loaded, never drawn

    ZD_LAYOUT_SCORE() : ZD_LAYOUT_PARTS(SCORE) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;

protected:
    explicit ZD_LAYOUT_SCORE(int32_t index) : ZD_LAYOUT_PARTS(index) {}
};

class ZD_LAYOUT_LEFT : public ZD_LAYOUT_SCORE {
public:
    ZD_LAYOUT_LEFT() : ZD_LAYOUT_SCORE(LEFT) {}
};

class ZD_LAYOUT_BOMB : public ZD_LAYOUT_SCORE {
public:
    ZD_LAYOUT_BOMB() : ZD_LAYOUT_SCORE(BOMB) {}
};

class ZD_LAYOUT_GAUGE : public ZD_LAYOUT_PARTS {
public:
    int32_t GaugeNo = 0;
    int32_t SpriteIn = 1;   // fill pattern, counted from 1; 0 draws none
    int32_t SpriteOut = 1;  // frame pattern
    ZD_GUID Sprite;
    int32_t Dir = 0;

    ZD_LAYOUT_GAUGE() : ZD_LAYOUT_PARTS(GAUGE) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_RANKING : public ZD_LAYOUT_PARTS {
public:
    int32_t DispNum = 10;  // rows per page as stored; below 1 the view shows and pages nothing
    ZD_GUID Font;
    ZD_GUID CursorSe;
    ZD_GUID OkSe;
    ZD_GUID CancelSe;
    // The ranking view's page and cursor: never read, written or copied, so they outlast the
    // stage that shows them.
    int32_t TopRank = 0;
    int32_t CursorRow = 0;

    ZD_LAYOUT_RANKING() : ZD_LAYOUT_PARTS(RANKING) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_WEAPON : public ZD_LAYOUT_PARTS {
public:
    enum { INDEX_ROWS = 5, INDEX_COLS = 8 };

    uint32_t Colors[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // by weapon state
    ZD_GUID Weapon;  // the icon sprite ("WEAPONGUID")
    ZD_GUID Ship;    // the player-ship definition the display belongs to ("SPRITEGUID")
    bool PosEnabled = false;
    int32_t WeaponKind = 0;
    // Rows 0 to 2: icon pattern by state; rows 3 and 4: x and y offsets; one column per weapon.
    int32_t IndexTable[INDEX_ROWS][INDEX_COLS] = {};

    ZD_LAYOUT_WEAPON() : ZD_LAYOUT_PARTS(WEAPON) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_POW : public ZD_LAYOUT_PARTS {
public:
    ZD_GUID Ship;  // "SPRITEGUID": the player-ship definition; 0 for any

    ZD_LAYOUT_POW() : ZD_LAYOUT_PARTS(POW) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_COMBO : public ZD_LAYOUT_SCORE {
public:
    bool Suppress2 = false;  // hides counts below 2

    ZD_LAYOUT_COMBO() : ZD_LAYOUT_SCORE(COMBO) {}
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT_WORK : public ZD_LAYOUT_PARTS {
public:
    ZD_GUID Font;
    int32_t Work = 0;           // variable of player 0's ship object
    std::string Format = "%d";  // "STRING"

    ZD_LAYOUT_WORK() : ZD_LAYOUT_PARTS(WORK) {}
    void Resolve(ZD_LAYOUT* owner) override;
    void Copy(const ZD_LAYOUT_PARTS* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_LAYOUT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_LAYOUT;

    // Neither list has storage until an entry arrives: a damaged count of layouts must not cost
    // two list blocks a layout.
    ZD_ALIST<ZD_LAYOUT_PARTS*> Parts{0};  // owned, in stored order
    // What the parts draw with, in the order they appended it; not owned; may hold nulls and
    // repeats, each of which takes its own Load and Unload.
    ZD_ALIST<ZD_MNG*> Resources{0};

    ZD_LAYOUT();
    ~ZD_LAYOUT() override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    // Creation defaults a new definition gets beyond its constructor.
    void ApplyCreationDefaults(ZD_PROJECT* project);
    void ClearParts();
    // A part of kind 0 to 12 with its constructor values, else null.
    static ZD_LAYOUT_PARTS* NewPart(int32_t index);
};
