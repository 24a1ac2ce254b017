// The object definition: the template live objects are made from, with its joint chain record
// and its mesh-effect definitions.
#pragma once
#include "zd_mng.h"

#include <cstdint>
#include <string>
#include <vector>

// One joint of a chain.
class ZD_OBJECT_JOINT {
public:
    int32_t MinAngle = -180;  // degrees, bend limits against the previous joint
    int32_t MaxAngle = 180;
    int32_t MaxDelta = 360;   // hundredths of a degree per frame
    int32_t MinDis = 0;       // length in pixels
    int32_t MaxDis = 1000;    // kept only
    int32_t PtnNo = 1;        // sprite pattern, counted from 1
    int32_t TraceSpan = 1;    // frames of history from the previous joint; never negative
    ZD_GUID Object;           // object definition made as the joint's child

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
};

// Base of the mesh-effect definitions; the kind comes from "INDEX".
class ZD_OBJECT_EFF {
public:
    enum { RASX = 0, RASY = 1, UVSCR = 2 };

    bool Enabled = false;
    int32_t Index = 0;
    int32_t DivX = 0;  // copied from the owner's EffDivX/EffDivY when read, never stored
    int32_t DivY = 0;

    ZD_OBJECT_EFF(const ZD_OBJECT_EFF&) = delete;
    ZD_OBJECT_EFF& operator=(const ZD_OBJECT_EFF&) = delete;

    // Slot order: destructor, an unused operation, Assign, Read, Write.
    virtual ~ZD_OBJECT_EFF();
    virtual void Reserved();
    // Copies an effect of the same kind; one of another kind is ignored, so Index always names
    // the effect's own class.
    virtual void Assign(const ZD_OBJECT_EFF* other);
    virtual void Read(ZD_BIN* node);
    virtual void Write(ZD_BIN* node) const;

    // A grid with at least one cell each way; anything less draws no mesh.
    bool HasMesh() const { return DivX >= 1 && DivY >= 1; }

protected:
    explicit ZD_OBJECT_EFF(int32_t index) : Index(index) {}
};

// Raster wave along x (and, as ZD_OBJECT_RASY, along y).
class ZD_OBJECT_RASX : public ZD_OBJECT_EFF {
public:
    bool KindEnabled = true;
    int32_t Dir = 0;
    int32_t Mode = 0;
    int32_t Param[3] = {100, 100, 100};

    ZD_OBJECT_RASX() : ZD_OBJECT_EFF(RASX) {}
    void Assign(const ZD_OBJECT_EFF* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;

protected:
    explicit ZD_OBJECT_RASX(int32_t index) : ZD_OBJECT_EFF(index) {}
};

// Same fields, reading, writing and copying as the raster-x kind.
class ZD_OBJECT_RASY : public ZD_OBJECT_RASX {
public:
    ZD_OBJECT_RASY() : ZD_OBJECT_RASX(RASY) {}
};

// Texture-coordinate scroll.
class ZD_OBJECT_UVSCR : public ZD_OBJECT_EFF {
public:
    bool KindEnabled = true;
    int32_t Param[4] = {0, 0, 0, 0};

    ZD_OBJECT_UVSCR() : ZD_OBJECT_EFF(UVSCR) {}
    void Assign(const ZD_OBJECT_EFF* other) override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) const override;
};

class ZD_OBJECT : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_OBJECT;
    enum { PARAM_MAX = 10, ITEM_MAX = 16 };
    // What each of Param holds; 5 and 6 are read, kept and written, and nothing plays them.
    enum PARAM : int32_t {
        PARAM_PATTERN = 0,   // the pattern selector at creation
        PARAM_LIFE = 1,      // life at creation, and the full life that percentages of life are of
        PARAM_ATTACK = 2,    // damage dealt on a hit
        PARAM_DEFENCE = 3,   // taken off each damage received
        PARAM_SCORE = 4,     // points for destroying it
        PARAM_DEPTH = 7,     // percent added to the object's own depth offset
        PARAM_APPEAR_X = 8,  // pixels added to an appear position
        PARAM_APPEAR_Y = 9,
    };

    struct ITEM {
        bool Enabled = false;
        int32_t Value = 0;
    };

    // The joint chain record.
    struct BORN {
        ZD_ALIST<ZD_OBJECT_JOINT*> Joints{0};  // owned; no storage until a joint arrives
        int32_t Control = 0;                // 0 reach, 2 trace, 3 rope
        int32_t DrawType = 0;               // 1 stitches neighbouring joints

        BORN() = default;
        BORN(const BORN&) = delete;
        BORN& operator=(const BORN&) = delete;
        ~BORN();
        void Clear();
        void Read(ZD_BIN* node);
        void Write(ZD_BIN* node) const;
    };

    int32_t Param[PARAM_MAX] = {};
    ITEM Items[ITEM_MAX];
    uint32_t Attrib = 0;
    int32_t Kind = 0;
    int32_t EffGauge = 0;
    int32_t WallHit = 0;
    // The lists take storage only once entries arrive: a damaged count of thousands of objects
    // must not cost 12 KB each for lists that stay empty.
    ZD_ALIST<ZD_GUID> SprGuids{0};
    ZD_ALIST<ZD_GUID> SctGuids{0};
    BORN Born;
    bool StrEnabled = false;
    bool StrCenter = false;
    ZD_GUID Font;
    std::string Text;
    int32_t EffDivX = 8;  // never negative after a read; below 1 means no mesh
    int32_t EffDivY = 8;
    ZD_ALIST<ZD_OBJECT_EFF*> Effects{0};  // owned
    int32_t AspilRange0 = 0;
    int32_t AspilRange1 = 0;
    int32_t AspilSpan = 0;
    int32_t ItemGauge = 0;

    ZD_OBJECT();
    ~ZD_OBJECT() override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void Resolve() override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

    void Clear();
    // The effect definition of kind 0 (raster x), 1 (raster y) or 2 (uv scroll), else null.
    static ZD_OBJECT_EFF* NewEffect(int32_t kind);
    // The enabled entries of Effects in order, which every creation makes: a definition may store
    // any number of disabled ones, which a creation must not walk. Gathered at the first call
    // after entries come or go, or after EffectsChanged (a definition changes only before play);
    // the checked build compares the list with the walk of Effects at every call.
    const std::vector<ZD_OBJECT_EFF*>& EnabledEffects() const;
    // Where the gathered list differs from the walk of Effects, what differs; empty otherwise.
    std::string EnabledEffectsDrift() const;
    // The door for a change of an effect's Enabled in place: the list is gathered again.
    void EffectsChanged() { Gathered = ENABLED_EFFECTS{}; }
    mutable int64_t EffectsGathered = 0;  // entries of Effects the gatherings looked at, for tests

private:
    struct ENABLED_EFFECTS {
        std::vector<ZD_OBJECT_EFF*> List;
        const void* Effects = nullptr;
        int32_t Count = -1;
    };
    mutable ENABLED_EFFECTS Gathered;
    const std::vector<ZD_OBJECT_EFF*>& GatheredEffects() const;

    // The font and the sprites in cascade order; entries of another kind are left out, so damaged
    // references can never loop back into a composite.
    template <class F>
    void ForEachMedia(F&& f);
};
