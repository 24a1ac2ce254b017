#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "zd_system.h"

namespace {

// A display within 1% of 60 Hz paces the game by its retrace; any other is paced by a timer.
bool IsSixtyHertz(int32_t milliHertz)
{
    return milliHertz >= 60000 - 600 && milliHertz <= 60000 + 600;
}

}  // namespace

bool ZD_SYSTEM::InitDirectX()
{
    InitFailure.clear();
    auto fail = [&](const std::string& why) {
        InitFailure = why;
        return false;
    };
    // A screen of no size cannot have a device.
    if (FullW <= 0 || FullH <= 0 || WindowW <= 0 || WindowH <= 0)
        return fail("the project's screen is " + std::to_string(WindowW) + " by " + std::to_string(WindowH) +
                    " pixels, which no device can show");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL's video could not start: ") + SDL_GetError());

    AdapterCount = 0;
    int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays && AdapterCount < MAX_ADAPTERS; i++) {
        ADAPTER& a = Adapters[AdapterCount++];
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
            a.Width = mode.w;
            a.Height = mode.h;
            a.Refresh = mode.refresh_rate;
        }
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0) a.Monitor = ZD_WINRECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }
    // The last display that holds the window's centre, edges included; the first when none does.
    Adapter = 0;
    int32_t cx = (WindowRect.Left + WindowRect.Right) / 2, cy = (WindowRect.Top + WindowRect.Bottom) / 2;
    for (int32_t i = 0; i < AdapterCount; i++) {
        const ZD_WINRECT& m = Adapters[i].Monitor;
        if (cx >= m.Left && cx <= m.Right && cy >= m.Top && cy <= m.Bottom) Adapter = i;
    }

    FillPresentParams();
    // The device sets the screen mode itself.
    if (pDevice && !pDevice->Reset(PresentParams)) {
        delete pDevice;
        pDevice = nullptr;
    }
    SDL_Window* window = pWindow ? pWindow->pWindow : nullptr;
    if (!pDevice) pDevice = CreateGfxDeviceAs(window, PresentParams, GfxChoiceFromEnvironment(), &DeviceNote);
    const std::string screen = std::to_string(PresentParams.BackBufferWidth) + " by " + std::to_string(PresentParams.BackBufferHeight) +
                               (PresentParams.Windowed ? " window" : " full screen");
    if (!pDevice) return fail("no drawing device could be made for a " + screen + " (" + SDL_GetError() + ")");
    if (!ChoosePacing()) {
        // The reset that turns the retrace wait off failed: a device made without the wait.
        delete pDevice;
        pDevice = CreateGfxDeviceAs(window, PresentParams, GfxChoiceFromEnvironment(), &DeviceNote);
        if (!pDevice || !ChoosePacing())
            return fail("the drawing device for a " + screen + " could not be set to present without the retrace wait");
    }
    pPlayTarget = nullptr;
    CacheTextureId = 0;
    CacheFVF = 0;

    if (!InitSound()) return fail("the sound device could not be set up");

    // Without the joystick subsystem the keyboard alone serves.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    if (!pInput) pInput = CreateSdlInputSource();
    EnumeratePads();
    return true;
}

int32_t ZD_SYSTEM::ModeRefresh() const
{
    if (pModeRefresh) return pModeRefresh();
    return pWindow ? pWindow->RefreshMilliHertz() : 0;
}

bool ZD_SYSTEM::ChoosePacing()
{
    const bool sixty = IsSixtyHertz(ModeRefresh());
    // Waiting for a retrace at any other rate would run the game at that rate.
    if (!sixty && pDevice && PresentParams.PresentationInterval == 1 && pDevice->IsVSync()) {
        PresentParams.PresentationInterval = 0;
        if (!pDevice->Reset(PresentParams)) {
            PaceByTimer = true;
            return false;
        }
    }
    PaceByTimer = !(sixty && pDevice && PresentParams.PresentationInterval == 1 && pDevice->IsVSync());
    // The driver said it waits; its first presents show whether it does.
    if (PaceByTimer)
        PresentProbe.Stop();
    else
        PresentProbe.Start(1000.0 / ModeRefresh());
    return true;
}

void ZD_SYSTEM::Presented()
{
    if (!PresentProbe.Active()) return;
    const double now =
        pClock ? pClock() : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (PresentProbe.Presented(now) != ZD_PRESENTPROBE::DOES_NOT_WAIT) return;
    PaceByTimer = true;
    std::fprintf(stderr, "presentation does not wait for the retrace (%.1f ms between presents on a %.2f Hz mode): frames are paced by the timer\n",
                 PresentProbe.Median() * 1000.0, ModeRefresh() / 1000.0);
}

void ZD_PRESENTPROBE::Start(double periodSeconds)
{
    Running = periodSeconds > 0;
    Period = periodSeconds;
    Seen = 0;
    Last = 0;
}

ZD_PRESENTPROBE::VERDICT ZD_PRESENTPROBE::Presented(double seconds)
{
    if (!Running) return PENDING;
    const int at = Seen++ - SETTLE;
    if (at >= 0) Intervals[at] = seconds - Last;
    Last = seconds;
    if (at < TIMED - 1) return PENDING;
    Running = false;
    double sorted[TIMED];
    std::copy(std::begin(Intervals), std::end(Intervals), sorted);
    std::sort(std::begin(sorted), std::end(sorted));
    LastMedian = sorted[TIMED / 2];
    if (LastMedian < Period * 0.75) return DOES_NOT_WAIT;
    return KeepsThePeriod() ? WAITS : DOES_NOT_WAIT;
}

bool ZD_PRESENTPROBE::KeepsThePeriod() const
{
    // Each interval spans the whole retraces nearest it (none for a queue that takes a present at
    // once); the slope of time over retraces is the presents' own period.
    double retraces[TIMED + 1] = {}, times[TIMED + 1] = {};
    for (int i = 0; i < TIMED; i++) {
        retraces[i + 1] = retraces[i] + std::floor(Intervals[i] / Period + 0.5);
        times[i + 1] = times[i] + Intervals[i];
    }
    double meanR = 0, meanT = 0;
    for (int i = 0; i <= TIMED; i++) {
        meanR += retraces[i];
        meanT += times[i];
    }
    meanR /= TIMED + 1;
    meanT /= TIMED + 1;
    double spread = 0, together = 0;
    for (int i = 0; i <= TIMED; i++) {
        spread += (retraces[i] - meanR) * (retraces[i] - meanR);
        together += (retraces[i] - meanR) * (times[i] - meanT);
    }
    return spread > 0 && together / spread >= Period * (1.0 - PERIOD_TOLERANCE);
}

void ZD_SYSTEM::DisplayChanged()
{
    const uint32_t wanted = IsSixtyHertz(ModeRefresh()) ? 1 : 0;
    if (wanted != PresentParams.PresentationInterval) {
        PresentParams.PresentationInterval = wanted;
        ResetRequest = true;  // the reset takes the decision anew
        return;
    }
    ChoosePacing();
}

bool ZD_SYSTEM::Release()
{
    if (pInput) {
        pInput->ClosePads();
        delete pInput;
        pInput = nullptr;
    }
    PadCount = 0;
    PadDevice[0] = PadDevice[1] = -1;
    ReleaseSoundDevice();
    ReleasePlayTarget();
    delete pDevice;
    pDevice = nullptr;
    return true;
}
