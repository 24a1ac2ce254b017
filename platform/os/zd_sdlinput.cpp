#include <SDL.h>

#include <vector>

#include "zd_input.h"

void VirtualKeyToScancodes(int32_t vk, int32_t& first, int32_t& second)
{
    first = second = 0;
    if (vk >= 'A' && vk <= 'Z') {
        first = SDL_SCANCODE_A + (vk - 'A');
        return;
    }
    if (vk >= '1' && vk <= '9') {
        first = SDL_SCANCODE_1 + (vk - '1');
        return;
    }
    if (vk >= 0x60 && vk <= 0x69) {  // numeric pad 0..9
        static const int32_t pad[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
                                        SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9};
        first = pad[vk - 0x60];
        return;
    }
    if (vk >= 0x70 && vk <= 0x7B) {  // F1..F12
        first = SDL_SCANCODE_F1 + (vk - 0x70);
        return;
    }
    switch (vk) {
    case '0': first = SDL_SCANCODE_0; break;
    case 0x08: first = SDL_SCANCODE_BACKSPACE; break;
    case 0x09: first = SDL_SCANCODE_TAB; break;
    case 0x0D: first = SDL_SCANCODE_RETURN; second = SDL_SCANCODE_KP_ENTER; break;
    case 0x10: first = SDL_SCANCODE_LSHIFT; second = SDL_SCANCODE_RSHIFT; break;
    case 0x11: first = SDL_SCANCODE_LCTRL; second = SDL_SCANCODE_RCTRL; break;
    case 0x12: first = SDL_SCANCODE_LALT; second = SDL_SCANCODE_RALT; break;
    case 0x13: first = SDL_SCANCODE_PAUSE; break;
    case 0x14: first = SDL_SCANCODE_CAPSLOCK; break;
    case 0x1B: first = SDL_SCANCODE_ESCAPE; break;
    case 0x20: first = SDL_SCANCODE_SPACE; break;
    case 0x21: first = SDL_SCANCODE_PAGEUP; break;
    case 0x22: first = SDL_SCANCODE_PAGEDOWN; break;
    case 0x23: first = SDL_SCANCODE_END; break;
    case 0x24: first = SDL_SCANCODE_HOME; break;
    case 0x25: first = SDL_SCANCODE_LEFT; break;
    case 0x26: first = SDL_SCANCODE_UP; break;
    case 0x27: first = SDL_SCANCODE_RIGHT; break;
    case 0x28: first = SDL_SCANCODE_DOWN; break;
    case 0x2D: first = SDL_SCANCODE_INSERT; break;
    case 0x2E: first = SDL_SCANCODE_DELETE; break;
    case 0x6A: first = SDL_SCANCODE_KP_MULTIPLY; break;
    case 0x6B: first = SDL_SCANCODE_KP_PLUS; break;
    case 0x6D: first = SDL_SCANCODE_KP_MINUS; break;
    case 0x6E: first = SDL_SCANCODE_KP_PERIOD; break;
    case 0x6F: first = SDL_SCANCODE_KP_DIVIDE; break;
    case 0x90: first = SDL_SCANCODE_NUMLOCKCLEAR; break;
    case 0x91: first = SDL_SCANCODE_SCROLLLOCK; break;
    case 0xA0: first = SDL_SCANCODE_LSHIFT; break;
    case 0xA1: first = SDL_SCANCODE_RSHIFT; break;
    case 0xA2: first = SDL_SCANCODE_LCTRL; break;
    case 0xA3: first = SDL_SCANCODE_RCTRL; break;
    case 0xA4: first = SDL_SCANCODE_LALT; break;
    case 0xA5: first = SDL_SCANCODE_RALT; break;
    // Punctuation in its US positions.
    case 0xBA: first = SDL_SCANCODE_SEMICOLON; break;
    case 0xBB: first = SDL_SCANCODE_EQUALS; break;
    case 0xBC: first = SDL_SCANCODE_COMMA; break;
    case 0xBD: first = SDL_SCANCODE_MINUS; break;
    case 0xBE: first = SDL_SCANCODE_PERIOD; break;
    case 0xBF: first = SDL_SCANCODE_SLASH; break;
    case 0xC0: first = SDL_SCANCODE_GRAVE; break;
    case 0xDB: first = SDL_SCANCODE_LEFTBRACKET; break;
    case 0xDC: first = SDL_SCANCODE_BACKSLASH; break;
    case 0xDD: first = SDL_SCANCODE_RIGHTBRACKET; break;
    case 0xDE: first = SDL_SCANCODE_APOSTROPHE; break;
    case 0xE2: first = SDL_SCANCODE_NONUSBACKSLASH; break;
    default: break;
    }
}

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

uint32_t AxisToUnsigned(int16_t value)
{
    return static_cast<uint32_t>(static_cast<int32_t>(value) + 32768);
}

namespace {

class SDL_INPUTSOURCE : public ZD_INPUTSOURCE {
public:
    ~SDL_INPUTSOURCE() override { ClosePads(); }

    bool HasFocus() override
    {
        SDL_Window* w = SDL_GetKeyboardFocus();
        return w != nullptr;
    }

    bool IsKeyDown(int32_t vk) override
    {
        int32_t a, b;
        VirtualKeyToScancodes(vk, a, b);
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        return (a > 0 && a < count && keys[a]) || (b > 0 && b < count && keys[b]);
    }

    int32_t AttachedPads() override
    {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
        int n = SDL_NumJoysticks();
        return n > 0 ? n : 0;
    }

    bool OpenPad(int32_t index, ZD_PADINFO& info) override
    {
        SDL_Joystick* j = SDL_JoystickOpen(index);
        if (!j) return false;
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
        Pads.clear();
    }

    bool ReadPad(int32_t index, ZD_PADSTATE& state) override
    {
        if (index < 0 || index >= static_cast<int32_t>(Pads.size())) return false;
        SDL_Joystick* j = Pads[static_cast<size_t>(index)];
        if (!SDL_JoystickGetAttached(j)) return false;
        SDL_JoystickUpdate();
        state = ZD_PADSTATE{};
        int buttons = SDL_JoystickNumButtons(j);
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

ZD_INPUTSOURCE* CreateSdlInputSource()
{
    return new SDL_INPUTSOURCE;
}
