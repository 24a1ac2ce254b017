#include "os/zd_input.h"
#include "os/zd_profile.h"
#include "zd_debug.h"
#include "zd_filesys.h"
#include "zd_math.h"
#include "zd_system.h"

#include <string>

namespace {

const char* const ButtonKeys[12] = {"BUTTON0", "BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5",
                                    "BUTTON6", "BUTTON7", "BUTTON8", "BUTTON9", "BUTTON10", "BUTTON11"};

// 9999 marks a key as absent.
int32_t ConfigValue(const std::string& text, const char* section, const char* key, int32_t def)
{
    int32_t v = ParseProfileInt(text, section, key, 9999);
    return v == 9999 ? def : v;
}

// A button whose value names no key (or no pad button) silently does nothing, or something else
// than the user wrote: one line says so, and the value keeps doing what it does.
void SayIfNoKey(const std::string& text, const char* section, int button, bool pad)
{
    std::string_view raw;
    if (!FindProfileValue(text, section, ButtonKeys[button], &raw)) return;
    const int32_t v = ParseProfileInt(text, section, ButtonKeys[button], 9999);
    if (v == 9999) return;
    bool names = false;
    if (pad) {
        names = v >= 0 && v < 128;
    } else {
        const ZD_KEYSOURCE k = VirtualKeySource(v);
        names = k.Count > 0 || k.MouseMask != 0;
    }
    const bool whole = IsWholeProfileNumber(raw);
    if (names && whole) return;
    const char* what = pad ? "pad button" : "key";
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    std::string line = "CONFIG.INI: [" + std::string(section) + "] " + ButtonKeys[button] + "=" + std::string(raw) + " names no " + what +
                       (pad ? " (a pad button is a number from 0 to 127)" : " (a key is a virtual-key code: 90 for Z, 32 for Space)");
    if (names)
        line += "; it is read as " + std::to_string(v);
    else
        line += ", so button " + std::to_string(button) + " has no " + what;
    DebugPrint("%s\n", line.c_str());
}

}  // namespace

void ZD_SYSTEM::LoadConfig()
{
    const std::string path = "CONFIG.INI";  // the start directory is current
    std::string text, why;
    // A file that is there and not taken would leave the player wondering why his keys are not his.
    if (!ReadProfileText(path, text, &why)) DebugPrint("%s could not be read: %s; every setting takes its default\n", path.c_str(), why.c_str());
    static const int32_t keyDefaults[KEY_BUTTONS] = {90, 88, 67, 86, 65, 83, 32, 14, 16, 17};
    for (int i = 0; i < KEY_BUTTONS; i++) {
        KeyConfig[i] = ConfigValue(text, "KEYCONFIG", ButtonKeys[i], keyDefaults[i]);
        SayIfNoKey(text, "KEYCONFIG", i, false);
    }
    for (int i = 0; i < PAD_BUTTONS; i++) {
        PadConfig[i] = ConfigValue(text, "PADCONFIG", ButtonKeys[i], i);
        SayIfNoKey(text, "PADCONFIG", i, true);
    }
    ConfigFull = ConfigValue(text, "SCREEN", "FULL", 0);
}

void ZD_SYSTEM::EnumeratePads()
{
    if (!pInput) return;
    pInput->ClosePads();
    PadCount = 0;
    int32_t attached = pInput->AttachedPads();
    for (int32_t i = 0; i < attached && PadCount < MAX_PADS; i++) {
        ZD_PADINFO info;
        if (!pInput->OpenPad(i, info)) break;
        Pads[PadCount++] = info;
    }
    PadDevice[0] = PadCount >= 1 ? 0 : -1;
    PadDevice[1] = PadCount >= 2 ? 1 : -1;
}

void ZD_SYSTEM::PollInput()
{
    for (PLAYERINPUT& p : Input) p.Held = p.Pressed = 0;

    // Linux gives no key state to an unfocused window, so the keyboard counts only with the focus.
    if (pInput && pInput->HasFocus()) {
        uint32_t& held = Input[0].Held;
        for (int i = 0; i < KEY_BUTTONS; i++)
            if (pInput->IsKeyDown(KeyConfig[i])) held |= 1u << i;
        if (pInput->IsKeyDown(0x26) || pInput->IsKeyDown(0x68)) held |= INPUT_UP;
        if (pInput->IsKeyDown(0x28) || pInput->IsKeyDown(0x62)) held |= INPUT_DOWN;
        if (pInput->IsKeyDown(0x25) || pInput->IsKeyDown(0x64)) held |= INPUT_LEFT;
        if (pInput->IsKeyDown(0x27) || pInput->IsKeyDown(0x66)) held |= INPUT_RIGHT;
    }

    for (int k = 0; k < PLAYERS; k++) {
        int32_t device = PadDevice[k];
        if (!pInput || device < 0 || PadCount <= 0 || device >= PadCount) continue;
        // A pad whose state cannot be read contributes nothing.
        if (!pInput->ReadPad(device, PadState)) continue;
        uint32_t& held = Input[k].Held;
        int32_t buttons = Pads[device].Buttons < PAD_BUTTONS ? Pads[device].Buttons : PAD_BUTTONS;
        for (int32_t i = 0; i < buttons; i++) {
            int32_t b = PadConfig[i];
            if (b >= 0 && b < 128 && (PadState.Buttons[b] & 0x80)) held |= 1u << i;
        }
        if (Pads[device].Hats > 0 && PadState.Pov0 != ZD_PADSTATE::POV_CENTRED) {
            uint32_t d = PadState.Pov0 / 100;
            if (d > 310 || d < 50) held |= INPUT_UP;
            if (d >= 41 && d <= 139) held |= INPUT_RIGHT;
            if (d >= 131 && d <= 229) held |= INPUT_DOWN;
            if (d >= 221 && d <= 319) held |= INPUT_LEFT;
        }
        uint32_t x = PadState.X >> 8, y = PadState.Y >> 8;
        if (y < 58) held |= INPUT_UP;
        if (y > 198) held |= INPUT_DOWN;
        if (x < 58) held |= INPUT_LEFT;
        if (x > 198) held |= INPUT_RIGHT;
    }

    for (PLAYERINPUT& p : Input) {
        p.Pressed = p.Held & ~p.PrevHeld;
        p.Released = p.PrevHeld & ~p.Held;
        uint32_t repeat = 0;
        // Counts down without end until the first press; wrap rather than overflow.
        p.RepeatCounter = WrapSub(p.RepeatCounter, 1);
        if (p.RepeatCounter == 0) {
            repeat = p.Held & ~p.Repeat;
            p.RepeatCounter = 4;
        }
        if (p.Pressed) p.RepeatCounter = 8;
        p.Repeat = repeat | p.Pressed;
        p.PrevHeld = p.Held;
    }
}
