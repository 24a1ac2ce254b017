// The one platform object: drawing device and its cached states, sound device, input, screen settings.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/zd_gfx.h"
#include "os/zd_input.h"
#include "os/zd_window.h"

class ZD_TEXTURE;
class ZD_SOUND;
class ZD_MUSIC;
class ZD_SOUNDBUFFER;
class ZD_STREAM;
class ZD_AUDIODEVICE;

// Times the first presents after pacing by the retrace was chosen. A driver may accept the wait
// and never wait (vsync forced off in its settings): the game would then run as fast as it draws.
class ZD_PRESENTPROBE {
public:
    // Presents left out before the timing: the first ones may fill the driver's queue at once.
    static constexpr int SETTLE = 3;
    // Intervals timed after them; their median decides.
    static constexpr int TIMED = 15;
    enum VERDICT { PENDING, WAITS, DOES_NOT_WAIT };

    // Starts anew for a mode whose retrace comes every `periodSeconds`.
    void Start(double periodSeconds);
    void Stop() { Running = false; }
    bool Active() const { return Running; }
    // One present, at `seconds` on a steady clock. The verdict comes once, with the last timed
    // present; the probe then stops. Presents well faster than the period (a median interval under
    // three quarters of it) do not wait. Nor do presents that come near the period but gain on
    // the retraces: a waiting driver's presents keep to whole periods, give or take a jitter that
    // does not add up, so the time they take, fitted over the retraces each interval spans, is
    // the period; presents that do not wait, 12.6 to 16 ms apart on a 60 Hz mode, run ahead.
    VERDICT Presented(double seconds);
    // How far below the period the fitted time per retrace may lie for presents that wait.
    static constexpr double PERIOD_TOLERANCE = 0.03;
    // The median interval of the last verdict, in seconds.
    double Median() const { return LastMedian; }

private:
    bool Running = false;
    double Period = 0;
    int Seen = 0;
    double Last = 0;
    double Intervals[TIMED] = {};
    double LastMedian = 0;
    // The time per retrace of the timed presents, by least squares over the retraces they span.
    bool KeepsThePeriod() const;
};

class ZD_SYSTEM {
public:
    // ---- drawing device and screen (window and device) ----
    ZD_GFXDEVICE* pDevice = nullptr;
    // Which device the run draws with and why, one line for the player to show at start-up.
    std::string DeviceNote;
    ZD_GFXTEXTURE* pPlayTarget = nullptr;
    ZD_GFXPRESENT PresentParams;

    // Caches of what drawing sets before every draw. The texture is cached by its unique id.
    uint64_t CacheTextureId = 0;
    uint32_t CacheFVF = 0;
    int32_t CacheFilter = 0;
    int32_t CacheBlend = 0;
    int32_t CacheAddress = 0;

    void SetBlendMode(int32_t mode);
    void SetFilter(int32_t mode);
    void SetAddressMode(int32_t mode);
    void SetTexture(ZD_GFXTEXTURE* texture);
    void SetFVF(uint32_t fvf);
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

    // Why nothing was made (NONE also where nothing was tried: no device, no bytes).
    ZD_GFXREFUSAL CreateTexture(ZD_TEXTURE* texture);
    void ReleaseTexture(ZD_TEXTURE* texture);

    // ---- sound ----
    ZD_AUDIODEVICE* pSoundDevice = nullptr;  // none: every sound and music is silent
    // Why there is no sound device, one line for the player to show at start-up; empty with one.
    std::string SoundNote;

    // Opens the sound device at 44100 Hz, 16-bit stereo. No device is no failure: the game runs
    // silent. False only for a device that exists but cannot be set up, which ours never is.
    bool InitSound();
    void ReleaseSoundDevice();
    // The window's focus: effects are silent without it, the music plays on.
    void SetSoundFocus(bool focus);

    void CreateSound(ZD_SOUND* sound);
    void ReleaseSound(ZD_SOUND* sound);
    void CreateMusic(ZD_MUSIC* music);
    void ReleaseMusic(ZD_MUSIC* music);

    // ---- input and settings ----
    enum { KEY_BUTTONS = 10, PAD_BUTTONS = 12, MAX_PADS = 16, PLAYERS = 2 };
    enum : uint32_t { INPUT_UP = 0x1000, INPUT_DOWN = 0x2000, INPUT_LEFT = 0x4000, INPUT_RIGHT = 0x8000 };

    struct PLAYERINPUT {
        uint32_t Held = 0;
        uint32_t Pressed = 0;
        uint32_t Released = 0;
        uint32_t Repeat = 0;
        uint32_t PrevHeld = 0;
        int32_t RepeatCounter = 0;
    };
    PLAYERINPUT Input[PLAYERS];

    int32_t KeyConfig[KEY_BUTTONS] = {90, 88, 67, 86, 65, 83, 32, 14, 16, 17};
    int32_t PadConfig[PAD_BUTTONS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    int32_t ConfigFull = 0;

    ZD_INPUTSOURCE* pInput = nullptr;  // keyboard and pads; none: no input
    ZD_PADINFO Pads[MAX_PADS];
    int32_t PadCount = 0;
    int32_t PadDevice[PLAYERS] = {-1, -1};
    ZD_PADSTATE PadState;  // shared by both pads, read anew for each

    void LoadConfig();
    void EnumeratePads();
    void PollInput();

    // ---- window, toggle, lifecycle ----
    ZD_WINDOW* pWindow = nullptr;
    int32_t ScreenMode = 0;  // 0 window, 1 full screen
    int32_t FullW = 0, FullH = 0;
    int32_t WindowW = 0, WindowH = 0;
    ZD_WINRECT WindowRect;
    ZD_WINRECT SavedWindowRect;
    int32_t PlayW = 0, PlayH = 0;
    bool ResetRequest = false;
    int32_t ToggleCountdown = 0;

    // Display modes and monitor rectangles of up to eight displays.
    enum { MAX_ADAPTERS = 8 };
    struct ADAPTER {
        int32_t Width = 0, Height = 0, Refresh = 0;
        ZD_WINRECT Monitor;
    };
    ADAPTER Adapters[MAX_ADAPTERS];
    int32_t AdapterCount = 0;
    int32_t Adapter = 0;

    // Frame pacing, decided when the device is made and again after every reset, from the display
    // mode actually in use: presentation waits for the retrace only on a 60 Hz mode (within 1%);
    // on any other, or without a retrace wait, the main loop paces frames with its 60 Hz timer.
    bool PaceByTimer = true;
    // Refresh of the mode in use in millihertz, 0 when unknown. Null asks the game window.
    int32_t (*pModeRefresh)() = nullptr;
    int32_t ModeRefresh() const;
    // Takes the decision; a retrace wait on a mode that is not 60 Hz is turned off with one more
    // device reset. False when that reset fails. Pacing by the retrace starts the present probe.
    bool ChoosePacing();
    ZD_PRESENTPROBE PresentProbe;
    // Seconds on a steady clock for the probe; null: the system's. Tests set their own.
    double (*pClock)() = nullptr;
    // After every present of a frame: while the probe runs, a driver found not to wait for the
    // retrace hands the pacing to the timer until the next decision.
    void Presented();
    // The window went to another display: when the retrace wait must change, a reset is requested.
    void DisplayChanged();

    bool Init(ZD_WINDOW* window);
    // A device already made on the game window (the loading picture's) is reset to the game's
    // parameters rather than made a second time. False sets InitFailure.
    bool InitDirectX();
    // Why the last InitDirectX failed, in plain words.
    std::string InitFailure;
    bool Release();
    bool ResetDevice();
    // The play-field target of a stage; any target held before is released first.
    bool CreatePlayTarget(int32_t width, int32_t height);
    void ReleasePlayTarget();
    void ClipCursorToScreen();
    void FillPresentParams();
};

extern ZD_SYSTEM System;

int64_t WindowProc(ZD_WINDOW* window, uint32_t message, uint64_t wParam, int64_t lParam);
void RequestScreenToggle();
void SetDefaultRenderStates();
void ResizeGameWindow();
// Where the toggle's countdown ends: the window at the saved rectangle, shown.
void RestoreSavedWindow();
