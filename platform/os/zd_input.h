// Keyboard and game pads as the platform object reads them: key state by Windows virtual-key code,
// pads as raw joysticks with the extended joystick state's layout of values.
#pragma once
#include <cstdint>

struct ZD_PADINFO {
    int32_t Buttons = 0;
    int32_t Axes = 0;
    int32_t Hats = 0;
};

struct ZD_PADSTATE {
    enum : uint32_t { POV_CENTRED = 0xFFFFFFFFu };
    uint8_t Buttons[128] = {};  // high bit set while held
    uint32_t Pov0 = POV_CENTRED;  // hundredths of a degree clockwise from up
    uint32_t X = 32768;  // 0..65535
    uint32_t Y = 32768;
};

class ZD_INPUTSOURCE {
public:
    virtual ~ZD_INPUTSOURCE() = default;
    virtual bool HasFocus() = 0;
    virtual bool IsKeyDown(int32_t virtualKey) = 0;
    virtual int32_t AttachedPads() = 0;
    // Opens attached pad `index` and counts its objects; false when it cannot be opened.
    virtual bool OpenPad(int32_t index, ZD_PADINFO& info) = 0;
    virtual void ClosePads() = 0;
    // False when the pad's state cannot be read.
    virtual bool ReadPad(int32_t index, ZD_PADSTATE& state) = 0;
};

// What a Windows virtual-key code reads: up to four SDL scancodes (either of them down counts)
// and SDL mouse-button bits. Nothing for a code no key sends.
struct ZD_KEYSOURCE {
    enum { MAX_SCANCODES = 4 };
    int32_t Scancodes[MAX_SCANCODES] = {};
    int32_t Count = 0;
    uint32_t MouseMask = 0;
};

// SDL key code to the scancode of the key that types it on the current layout; 0 when none does.
using ZD_KEYLOOKUP = int32_t (*)(int32_t keyCode);
// The running layout, through SDL.
int32_t SdlScancodeFromKey(int32_t keyCode);

// Letters, digits and punctuation name what the key types, so they follow the layout: the key is
// found through the lookup at the time of asking, and only when no key of the layout types it is
// the US position taken. Every other key is a position.
ZD_KEYSOURCE VirtualKeySource(int32_t virtualKey, ZD_KEYLOOKUP lookup = SdlScancodeFromKey);

// The real keyboard and joysticks through SDL (the joystick subsystem must be initialised).
ZD_INPUTSOURCE* CreateSdlInputSource();

// SDL hat bits to hundredths of a degree clockwise from up, centred as POV_CENTRED.
uint32_t HatToPov(uint8_t hat);
// SDL axis -32768..32767 to 0..65535.
uint32_t AxisToUnsigned(int16_t value);
