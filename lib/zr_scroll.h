// The running state of one tile-map layer of the current stage.
#pragma once
#include <cstdint>

class ZD_SCROLL;
struct ZD_SCROLL_TIP;
class ZD_STAGE_PRIO;
class ZR_GAME;

class ZR_SCROLL {
public:
    float InitX = 0.0f;
    float InitY = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
    float SpeedX = 0.0f;
    float SpeedY = 0.0f;
    uint32_t Color = 0;
    float Depth = 0.0f;
    bool SpeedTween = false;
    int32_t SpeedCount = 0;
    int32_t SpeedFrames = 0;
    float SpeedFromX = 0.0f, SpeedFromY = 0.0f;
    float SpeedToX = 0.0f, SpeedToY = 0.0f;
    bool ColorTween = false;
    int32_t ColorCount = 0;
    int32_t ColorFrames = 0;
    float ColorFrom[4] = {};
    float ColorTo[4] = {};
    ZR_GAME* pGame = nullptr;
    ZD_SCROLL* pMap = nullptr;
    ZD_STAGE_PRIO* pLayer = nullptr;

    void Update();
    void StepSpeed();
    void StepColor();
    void Draw();
    // The tile word under a world position, or null; ex, ey get the eighths of that tile in which
    // the position lies (negative left of or above the map's origin). A map with a tile or map size
    // below 1 holds no tiles.
    ZD_SCROLL_TIP* TileAt(float wx, float wy, int32_t& ex, int32_t& ey) const;
};
