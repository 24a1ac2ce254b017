// The one platform object: drawing device and its cached states, sound device, input, screen settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/zd_gfx.h"
#include "zd_draw_cost.h"
#include "os/zd_input.h"
#include "os/zd_window.h"
#include "zd_ceilings.h"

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

    // Every sprite sets them all: the test against the cache is made inline, the change out of line.
    void SetBlendMode(int32_t mode)
    {
        if (mode != CacheBlend && pDevice) ChangeBlendMode(mode);
    }
    void SetFilter(int32_t mode)
    {
        if (mode != CacheFilter && pDevice) ChangeFilter(mode);
    }
    void SetAddressMode(int32_t mode)
    {
        if (mode != CacheAddress && pDevice) ChangeAddressMode(mode);
    }
    void SetTexture(ZD_GFXTEXTURE* texture)
    {
        if ((texture ? texture->Id : 0) != CacheTextureId && pDevice) ChangeTexture(texture);
    }
    void SetFVF(uint32_t fvf)
    {
        if (fvf != CacheFVF && pDevice) ChangeFVF(fvf);
    }
    // Draws through the device unless the pass's budget leaves it out (below): -1 then.
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    // The same for a caller that built the draw and knows its units, DrawCost's value for it in the
    // pass's target under the states set now: the corners are not read again to count them.
    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride,
                            uint64_t units);
    // A sprite's quad: four corners (ZD_GFXVERTEX's layout) in strip order (top-left, bottom-left, top-right, bottom-right),
    // drawn as a two-triangle strip and counted as one alone. Inside a pass, an upright one (axis-
    // aligned in position and texture, left to right and top to bottom, finite, of one colour,
    // depth and rhw at every corner) waits with the upright quads before it for one
    // DrawUprightQuads of the device; the run goes out before any other draw, state change or the
    // pass's end, so the device sees the draws in the same order under the same states.
    void DrawQuad(const void* corners);
    // Whether DrawQuad takes these four corners into a run: upright, as it says above.
    static bool IsUprightQuad(const ZD_GFXVERTEX* q);
    // For a caller inside a pass that builds a quad DrawQuad would take into a run and knows its
    // units (DRAW_CALL_COST and UprightQuadUnits'): where it writes the four corners at once, in
    // DrawQuad's order, to go out with the run. Neither copied nor tested again: the caller has
    // built them upright. Null where the pass leaves the draw out (counted), outside a pass and
    // without a device.
    ZD_GFXVERTEX* UprightQuadSlot(uint64_t units)
    {
        if (!pDevice || !DrawPass.Open) return nullptr;
        if (DrawPass.LeftOut) {
            DrawPass.LeftOut++;
            return nullptr;
        }
        if (RunCount == RUN_QUADS) SendRun();
        if (Run.empty()) MakeRun();
        if (!Admit(units)) return nullptr;
        return &Run[4 * size_t{RunCount++}];
    }
    // Hands the waiting upright quads to the device. For whoever sets device states directly.
    void FlushQuads()
    {
        if (RunCount) SendRun();
    }
    // The units of an upright quad's pixels from x0 to x1 and y0 to y1 in the pass's target under
    // the filter set now, DrawCost's share beyond DRAW_CALL_COST for a strip or list of its two
    // triangles of one colour and depth: for callers that build such quads, finite ones only.
    uint64_t UprightQuadUnits(float x0, float x1, float y0, float y1) const;
    // Draws the game asked for and did not build, the pass leaving them out: counted as left out.
    void LeaveOut(uint64_t draws)
    {
        if (DrawPass.Open) DrawPass.LeftOut += draws;
    }

    // ---- the work of a drawing pass ----
    // What a pass draws is bounded whatever the data asks (thousands of layers, every object at
    // its ceiling with its joints): each draw costs DrawCost in the pass's target, and the draw
    // that would take the pass past DRAW_PASS_BUDGET is left out together with every draw after it
    // in that pass, as the step budget leaves out the rest of a frame's scripts. The count is made
    // here, in front of the device and never from a clock, so every device leaves out the same
    // draws and draws the same picture. Outside a pass (tests, the loading picture) nothing is
    // counted. The budget holds the dearest fields a real game draws whole (make_sprite_field_game:
    // 65,536 16x16 sprites, 20,000 32x32 ones filtered by point or linearly, the last near 90% of
    // it), while a pass spent to it in the dearest shape draw_budget_bench knows stays within
    // a quarter of a second on the reference device.
    static constexpr uint64_t DRAW_PASS_BUDGET = ZD_CEILING::DRAW_PASS_UNITS_MAX;
    struct DRAWPASS {
        bool Open = false;
        uint32_t Width = 0, Height = 0;  // the target's
        uint64_t Cost = 0;               // of the draws made
        uint64_t Drawn = 0;
        uint64_t LeftOut = 0;
    };
    DRAWPASS DrawPass;
    // Of the passes ended since the last reset, for measurements: the costliest pass's cost, and
    // the draws left out in all.
    struct DRAWSTATS {
        uint64_t CostMost = 0;
        uint64_t LeftOut = 0;
    };
    DRAWSTATS DrawStats;
    void BeginDrawPass(uint32_t targetWidth, uint32_t targetHeight);
    void EndDrawPass();
    // True once a draw of the open pass was left out: every later one is, so work that only
    // leads to draws may stop there, telling LeaveOut the draws it would have made.
    bool DrawsLeftOut() const { return DrawPass.Open && DrawPass.LeftOut != 0; }

private:
    // The upright quads waiting for the device, RUN_QUADS at most.
    static constexpr uint32_t RUN_QUADS = 512;
    std::vector<ZD_GFXVERTEX> Run;
    uint32_t RunCount = 0;
    void SendRun();
    void MakeRun();
    void ChangeBlendMode(int32_t mode);
    void ChangeFilter(int32_t mode);
    void ChangeAddressMode(int32_t mode);
    void ChangeTexture(ZD_GFXTEXTURE* texture);
    void ChangeFVF(uint32_t fvf);
    // Whether the pass has room for a draw of `units`; false leaves it out, with every later one.
    bool Admit(uint64_t units)
    {
        if (DrawPass.LeftOut || units > DRAW_PASS_BUDGET - DrawPass.Cost) {
            DrawPass.LeftOut++;
            return false;
        }
        DrawPass.Cost += units;
        DrawPass.Drawn++;
        return true;
    }

public:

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
