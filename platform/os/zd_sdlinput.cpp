/*
 * Answers key, mouse and game pad queries through SDL. A virtual-key code becomes a ZD_KEYSOURCE
 * of scancodes and mouse buttons in VirtualKeySource, and IsKeyDown tests that against SDL's
 * current state, which moves on only as events are pumped. Pads go through OpenPad first; ReadPad
 * then turns hat and axes into a POV angle and unsigned positions. The list of open pads is shared
 * by both and emptied by ClosePads.
 */
#include <SDL.h>

#include <vector>

#include "zd_input.h"

namespace {

// One virtual-key code: the characters a layout's key may type for it (tried in order, the first
// found wins), else the positions read (all of them), and the mouse buttons; a key a Japanese
// keyboard adds is read beside the typed one.
struct KEYROW {
    int32_t Vk;
    // A zero ends this list and the next one, so an entry after a zero would not be read.
    int32_t Keys[2];
    int32_t Scans[ZD_KEYSOURCE::MAX_SCANCODES];
    uint32_t Mouse;
    // Zero stands for none: AddScancode drops it.
    int32_t Also = 0;
};

// The search takes the first row with a matching code, so a code needs one row only. Letters,
// digits, the numeric pad's digits and F1 to F24 are worked out in VirtualKeySource before the
// table is reached; a row for one of them would have no effect.
constexpr KEYROW KeyRows[] = {
    {0x01, {}, {}, SDL_BUTTON_LMASK},
    {0x02, {}, {}, SDL_BUTTON_RMASK},
    {0x04, {}, {}, SDL_BUTTON_MMASK},
    {0x05, {}, {}, SDL_BUTTON_X1MASK},
    {0x06, {}, {}, SDL_BUTTON_X2MASK},
    {0x08, {}, {SDL_SCANCODE_BACKSPACE}, 0},
    {0x09, {}, {SDL_SCANCODE_TAB}, 0},
    {0x0D, {}, {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}, 0},
    {0x10, {}, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, 0},
    {0x11, {}, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}, 0},
    {0x12, {}, {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}, 0},
    {0x13, {}, {SDL_SCANCODE_PAUSE}, 0},
    {0x14, {}, {SDL_SCANCODE_CAPSLOCK}, 0},
    // Japanese keyboards: kana, kanji (half/full width), convert, no-convert. The Korean keys that
    // share the first two codes read the same.
    {0x15, {}, {SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_LANG3, SDL_SCANCODE_LANG4, SDL_SCANCODE_LANG1}, 0},
    {0x19, {}, {SDL_SCANCODE_LANG5, SDL_SCANCODE_LANG2}, 0},
    {0x1B, {}, {SDL_SCANCODE_ESCAPE}, 0},
    {0x1C, {}, {SDL_SCANCODE_INTERNATIONAL4}, 0},
    {0x1D, {}, {SDL_SCANCODE_INTERNATIONAL5}, 0},
    {0x20, {}, {SDL_SCANCODE_SPACE}, 0},
    {0x21, {}, {SDL_SCANCODE_PAGEUP}, 0},
    {0x22, {}, {SDL_SCANCODE_PAGEDOWN}, 0},
    {0x23, {}, {SDL_SCANCODE_END}, 0},
    {0x24, {}, {SDL_SCANCODE_HOME}, 0},
    {0x25, {}, {SDL_SCANCODE_LEFT}, 0},
    {0x26, {}, {SDL_SCANCODE_UP}, 0},
    {0x27, {}, {SDL_SCANCODE_RIGHT}, 0},
    {0x28, {}, {SDL_SCANCODE_DOWN}, 0},
    {0x2D, {}, {SDL_SCANCODE_INSERT}, 0},
    {0x2E, {}, {SDL_SCANCODE_DELETE}, 0},
    {0x5B, {}, {SDL_SCANCODE_LGUI}, 0},
    {0x5C, {}, {SDL_SCANCODE_RGUI}, 0},
    {0x5D, {}, {SDL_SCANCODE_APPLICATION}, 0},
    {0x6A, {}, {SDL_SCANCODE_KP_MULTIPLY}, 0},
    {0x6B, {}, {SDL_SCANCODE_KP_PLUS}, 0},
    {0x6D, {}, {SDL_SCANCODE_KP_MINUS}, 0},
    {0x6E, {}, {SDL_SCANCODE_KP_PERIOD}, 0},
    {0x6F, {}, {SDL_SCANCODE_KP_DIVIDE}, 0},
    {0x90, {}, {SDL_SCANCODE_NUMLOCKCLEAR}, 0},
    {0x91, {}, {SDL_SCANCODE_SCROLLLOCK}, 0},
    {0xA0, {}, {SDL_SCANCODE_LSHIFT}, 0},
    {0xA1, {}, {SDL_SCANCODE_RSHIFT}, 0},
    {0xA2, {}, {SDL_SCANCODE_LCTRL}, 0},
    {0xA3, {}, {SDL_SCANCODE_RCTRL}, 0},
    {0xA4, {}, {SDL_SCANCODE_LALT}, 0},
    {0xA5, {}, {SDL_SCANCODE_RALT}, 0},
    // Punctuation by the character its key types, the US position when the layout has none.
    {0xBA, {';'}, {SDL_SCANCODE_SEMICOLON}, 0},
    {0xBB, {'+', '='}, {SDL_SCANCODE_EQUALS}, 0},
    {0xBC, {','}, {SDL_SCANCODE_COMMA}, 0},
    {0xBD, {'-'}, {SDL_SCANCODE_MINUS}, 0},
    {0xBE, {'.'}, {SDL_SCANCODE_PERIOD}, 0},
    {0xBF, {'/'}, {SDL_SCANCODE_SLASH}, 0},
    {0xC0, {'`'}, {SDL_SCANCODE_GRAVE}, 0},
    {0xDB, {'['}, {SDL_SCANCODE_LEFTBRACKET}, 0},
    // On a Japanese keyboard the yen key.
    {0xDC, {'\\'}, {SDL_SCANCODE_BACKSLASH}, 0, SDL_SCANCODE_INTERNATIONAL3},
    {0xDD, {']'}, {SDL_SCANCODE_RIGHTBRACKET}, 0},
    {0xDE, {'\''}, {SDL_SCANCODE_APOSTROPHE}, 0},
    // The extra key of 102-key keyboards; on a Japanese keyboard the ro key.
    {0xE2, {}, {SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_INTERNATIONAL1}, 0},
    // Japanese half/full-width key, as it reports itself when pressed.
    {0xF3, {}, {SDL_SCANCODE_LANG5}, 0},
    {0xF4, {}, {SDL_SCANCODE_LANG5}, 0},
};

void AddScancode(ZD_KEYSOURCE& k, int32_t scancode)
{
    // Zero is SDL_SCANCODE_UNKNOWN. Codes out of range, or past the array's capacity, are dropped
    // without a word.
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES && k.Count < ZD_KEYSOURCE::MAX_SCANCODES) k.Scancodes[k.Count++] = scancode;
}

// The first of the characters that a key of the layout types, else the positions.
void AddByCharacter(ZD_KEYSOURCE& k, const int32_t* keys, int32_t keyCount, const int32_t* scans, int32_t scanCount,
                    ZD_KEYLOOKUP lookup)
{
    for (int32_t i = 0; i < keyCount; i++) {
        // A key code names the unshifted character. For 0xBB a German layout has a '+' key and
        // takes it; a US layout finds none for '+' and goes on to '='.
        int32_t scancode = keys[i] && lookup ? lookup(keys[i]) : 0;
        if (scancode > 0 && scancode < SDL_NUM_SCANCODES) {
            AddScancode(k, scancode);
            return;
        }
    }
    for (int32_t i = 0; i < scanCount; i++) AddScancode(k, scans[i]);
}

}  // namespace

// Gives 0 (SDL_SCANCODE_UNKNOWN) when no key of the current layout types the character, which
// AddByCharacter takes as not found.
int32_t SdlScancodeFromKey(int32_t keyCode)
{
    return static_cast<int32_t>(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(keyCode)));
}

// A code that no range or row covers gives an empty source, which IsKeyDown reports as up.
ZD_KEYSOURCE VirtualKeySource(int32_t vk, ZD_KEYLOOKUP lookup)
{
    ZD_KEYSOURCE k;
    if (vk >= 'A' && vk <= 'Z') {
        // Virtual-key letters are capitals, SDL's key codes small letters. 'C' looks up 'c', with
        // SDL_SCANCODE_A + 2 as the position to fall back on.
        const int32_t key = 'a' + (vk - 'A'), scan = SDL_SCANCODE_A + (vk - 'A');
        AddByCharacter(k, &key, 1, &scan, 1, lookup);
        return k;
    }
    // SDL numbers the top row 1 to 9 and then 0, so '0' can't be reached by counting up from
    // SDL_SCANCODE_1; '7' is SDL_SCANCODE_1 + 6.
    if (vk >= '0' && vk <= '9') {
        // Layouts whose top row types other characters (AZERTY) keep the digits in their places.
        const int32_t key = vk, scan = vk == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (vk - '1');
        AddByCharacter(k, &key, 1, &scan, 1, lookup);
        return k;
    }
    if (vk >= 0x60 && vk <= 0x69) {  // numeric pad 0..9
        // A table because SDL puts the pad's 0 after its 9.
        static const int32_t pad[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
                                        SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};
        AddScancode(k, pad[vk - 0x60]);
        return k;
    }
    if (vk >= 0x70 && vk <= 0x7B) {  // F1..F12
        AddScancode(k, SDL_SCANCODE_F1 + (vk - 0x70));
        return k;
    }
    // A range of its own: SDL's F13 does not follow its F12 directly.
    if (vk >= 0x7C && vk <= 0x87) {  // F13..F24
        AddScancode(k, SDL_SCANCODE_F13 + (vk - 0x7C));
        return k;
    }
    for (const KEYROW& row : KeyRows) {
        if (row.Vk != vk) continue;
        k.MouseMask = row.Mouse;
        int32_t keyCount = 0, scanCount = 0;
        while (keyCount < 2 && row.Keys[keyCount]) keyCount++;
        while (scanCount < ZD_KEYSOURCE::MAX_SCANCODES && row.Scans[scanCount]) scanCount++;
        AddByCharacter(k, row.Keys, keyCount, row.Scans, scanCount, lookup);
        // Added whether the typed key or the position was taken above.
        AddScancode(k, row.Also);
        break;
    }
    return k;
}

// Hundredths of a degree clockwise from up, so right is 9000. Centred, and pairs that can't be
// pressed together such as up with down, give POV_CENTRED.
uint32_t HatToPov(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return ZD_PADSTATE::POV_CENTRED;
    }
}

// Shifts the signed range up to start at zero: -32768 gives 0, 0 gives 32768 and 32767 gives
// 65535.
uint32_t AxisToUnsigned(int16_t value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768);
}

namespace {

class SDL_INPUTSOURCE : public ZD_INPUTSOURCE {
public:
    // Closes SDL handles, so it has to run before SDL's joystick subsystem is shut down.
    ~SDL_INPUTSOURCE() override { ClosePads(); }

    bool HasFocus() override
    {
        // Null when no window of this program has the keyboard.
        SDL_Window* w = SDL_GetKeyboardFocus();
        return w != nullptr;
    }

    bool IsKeyDown(int32_t vk) override
    {
        ZD_KEYSOURCE k = VirtualKeySource(vk);
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        for (int32_t i = 0; i < k.Count; i++)
            if (k.Scancodes[i] < count && keys[k.Scancodes[i]]) return true;
        // Reached when no key is down; a code without mouse buttons has a zero mask.
        return k.MouseMask != 0 && (SDL_GetMouseState(nullptr, nullptr) & k.MouseMask) != 0;
    }

    int32_t AttachedPads() override
    {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        int n = SDL_NumJoysticks();
        // SDL reports an error as a negative count.
        return n > 0 ? n : 0;
    }

    bool OpenPad(int32_t index, ZD_PADINFO& info) override
    {
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (!j) return false;
        // ReadPad's index is the place in this list, not SDL's device index: if devices 0 and 2
        // are opened, they are read as 0 and 1. A failed open adds nothing.
        Pads.push_back(j);
        info.Buttons = SDL_JoystickNumButtons(j);
        info.Axes = SDL_JoystickNumAxes(j);
        info.Hats = SDL_JoystickNumHats(j);
        if (info.Buttons < 0) info.Buttons = 0;
        if (info.Axes < 0) info.Axes = 0;
        if (info.Hats < 0) info.Hats = 0;
        return true;
    }

    void ClosePads() override
    {
        for (SDL_Joystick* j : Pads) SDL_JoystickClose(j);
        // Without this a second call, or the destructor, would close the same handles again.
        Pads.clear();
    }

    bool ReadPad(int32_t index, ZD_PADSTATE& state) override
    {
        if (index < 0 || index >= static_cast<int32_t>(Pads.size())) return false;
        SDL_Joystick* j = Pads[static_cast<size_t>(index)];
        // An unplugged pad keeps its place, so the other pads' indexes still hold; the caller's
        // state is left as it was.
        if (!SDL_JoystickGetAttached(j)) return false;
        SDL_JoystickUpdate();
        // Whatever the pad lacks keeps its default instead of the last reading.
        state = ZD_PADSTATE{};
        int buttons = SDL_JoystickNumButtons(j);
        // 0x80 marks a pressed button, as in DirectInput's joystick state; buttons past the 128th
        // are ignored.
        for (int i = 0; i < buttons && i < 128; i++) state.Buttons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0;
        if (SDL_JoystickNumHats(j) > 0) state.Pov0 = HatToPov(SDL_JoystickGetHat(j, 0));
        if (SDL_JoystickNumAxes(j) > 0) state.X = AxisToUnsigned(SDL_JoystickGetAxis(j, 0));
        if (SDL_JoystickNumAxes(j) > 1) state.Y = AxisToUnsigned(SDL_JoystickGetAxis(j, 1));
        return true;
    }

private:
    std::vector<SDL_Joystick*> Pads;
};

}  // namespace

// The caller owns the object.
ZD_INPUTSOURCE* CreateSdlInputSource()
{
    return new SDL_INPUTSOURCE;
}
