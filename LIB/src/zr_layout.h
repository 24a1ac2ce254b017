// The running form of a screen layout: the play area, player 0's platform input, the ranking view
// and name entry, and the HUD drawing.
#pragma once
#include <cstdint>

class ZD_LAYOUT;
class ZR_GAME;

class ZR_LAYOUT {
public:
    ZR_GAME* pGame = nullptr;
    ZD_LAYOUT* pLayout = nullptr;  // not owned; may be null
    int32_t PlayX = 0;
    int32_t PlayY = 0;
    int32_t PlayW = 0;
    int32_t PlayH = 0;
    bool NameEntry = false;
    int32_t SelectRow = -1;
    int32_t NameCursor = 0;
    int32_t EndTimer = 0;
    uint32_t Held = 0;
    uint32_t Pressed = 0;
    uint32_t Released = 0;
    uint32_t Repeat = 0;

    void FindPlayArea();
    void SetInput(uint32_t held, uint32_t pressed, uint32_t released, uint32_t repeat);
    void Update();
    void Draw();
    // Starts the name entry of the high-score row.
    void BeginNameEntry(int32_t row);
};
