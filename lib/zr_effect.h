// Mesh effects of a live object: the base grid that carries the real vertices and the kinds that
// add displacements to it (raster waves across x or y, texture scroll).
#pragma once
#include <cstdint>

#include "zd_ceilings.h"
#include "zr_draw.h"

class ZD_OBJECT_EFF;
class ZR_OBJECT;

class ZR_OBJECT_EFF {
public:
    enum { PARAMS = 8 };

    ZD_OBJECT_EFF* pDef = nullptr;
    bool Active = false;
    int32_t Index = 0;
    int32_t DivX = 0;
    int32_t DivY = 0;
    int32_t GridW = 0;
    int32_t GridH = 0;
    float Param[PARAMS] = {};
    float Value[PARAMS] = {};
    ZR_VERTEX* pGrid = nullptr;  // GridW * GridH vertices row by row, owned, allocated with new[]

    ZR_OBJECT_EFF() = default;
    ZR_OBJECT_EFF(const ZR_OBJECT_EFF&) = delete;
    ZR_OBJECT_EFF& operator=(const ZR_OBJECT_EFF&) = delete;

    // Slot order: destructor, Setup, Update, BuildMesh.
    virtual ~ZR_OBJECT_EFF();
    // A grid needs at least one cell and at most this many each way; without one the effect
    // stays inactive and the object draws as a plain sprite.
    enum { DIV_MAX = ZD_CEILING::MESH_DIVISIONS_MAX };
    virtual void Setup(ZD_OBJECT_EFF* def);
    virtual void Update(ZR_OBJECT* object);
    virtual void BuildMesh(ZR_OBJECT* object, const ZR_SPRITE_DRAW& record);
};

class ZR_OBJECT_RASX : public ZR_OBJECT_EFF {
public:
    int32_t Dir = 0;   // 0: the wave runs down the rows, else across the columns
    int32_t Mode = 0;  // 0: displaces positions, else texture coordinates
    float Phase = 0.0f;

    void Setup(ZD_OBJECT_EFF* def) override;
    void Update(ZR_OBJECT* object) override;
    void BuildMesh(ZR_OBJECT* object, const ZR_SPRITE_DRAW& record) override;

protected:
    // Fills the grid with the wave's displacements along x or along y, measured on the upright pattern.
    void BuildWave(const ZR_SPRITE_DRAW& record, bool alongY);
};

// The raster wave along y shares the fields, the setup and the phase of the one along x.
class ZR_OBJECT_RASY : public ZR_OBJECT_RASX {
public:
    void BuildMesh(ZR_OBJECT* object, const ZR_SPRITE_DRAW& record) override;
};

class ZR_OBJECT_UVSCR : public ZR_OBJECT_EFF {
public:
    float UOffset = 0.0f;
    float VOffset = 0.0f;

    void Setup(ZD_OBJECT_EFF* def) override;
    void Update(ZR_OBJECT* object) override;
    void BuildMesh(ZR_OBJECT* object, const ZR_SPRITE_DRAW& record) override;
};
