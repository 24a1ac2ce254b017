/*
 * Runs the game as a loop of passes: MainLoop repeats MainLoopPass until a quit message or a
 * failed allocation. A pass takes one window message if there is one, and only a pass that finds
 * none goes on to the device and, when that is ready, to RunFrame. The device, its flags and the
 * play target are shared through System, the game through pGame. Only passes that ran a frame are
 * paced, and the memory reserve is held for as long as the loop runs.
 */
#include "zd_frame.h"

#include <memory>
#include <new>
#include <thread>

#include "zd_system.h"
#include "zr_game.h"

void RunFrame(bool draw)
{
    ZD_SYSTEM& s = System;
    s.PollInput();
    if (pGame) pGame->Update();
    ZD_GFXDEVICE* d = s.pDevice;
    if (!d || !draw) return;
    // With a play target the playfield goes into that texture, and the back buffer is cleared and
    // drawn in the second pass. Without one both passes land on the back buffer, so it must not be
    // cleared between them or the playfield would be lost.
    const bool target = s.pPlayTarget != nullptr;
    if (target) d->SetRenderTarget(s.pPlayTarget);
    d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 0.0f);
    const uint32_t backW = s.PresentParams.BackBufferWidth, backH = s.PresentParams.BackBufferHeight;
    d->BeginScene();
    SetDefaultRenderStates();
    s.BeginDrawPass(target ? s.pPlayTarget->Width : backW, target ? s.pPlayTarget->Height : backH);
    if (pGame) pGame->DrawPlayfield();
    s.EndDrawPass();
    d->EndScene();
    if (target) {
        d->SetRenderTarget(nullptr);
        d->Clear(GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 0.0f);
    }
    d->BeginScene();
    SetDefaultRenderStates();
    s.BeginDrawPass(backW, backH);
    if (pGame) pGame->DrawScreen();
    s.EndDrawPass();
    d->EndScene();
    d->Present();
    s.Presented();
}

ZD_PASS MainLoopPass(ZD_WINDOW& window)
{
    ZD_MSG msg;
    // Taken before PeekMessage, so that a change of focus during that call shows as a difference.
    bool focused = window.Focused;
    bool got = window.PeekMessage(msg);
    // Effects fall silent without the focus; the music plays on.
    if (window.Focused != focused) System.SetSoundFocus(window.Focused);
    if (window.DisplayMoved) {
        window.DisplayMoved = false;
        System.DisplayChanged();
    }
    if (got) {
        if (msg.Message == ZD_WM_QUIT) return PASS_QUIT;
        WindowProc(&window, msg.Message, msg.WParam, msg.LParam);
        return PASS_MESSAGE;
    }
    // A short rest in every pass without a message keeps an idle loop from taking a whole
    // processor core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ZD_SYSTEM& s = System;
    if (s.ResetRequest) {
        s.ResetRequest = false;
        s.ResetDevice();
    }
    // A missing device counts as one not reset, so such a pass ends idle and never reaches
    // RunFrame.
    ZD_GFXSTATE state = s.pDevice ? s.pDevice->TestCooperativeLevel() : GFX_DEVICENOTRESET;
    if (state == GFX_DRIVERINTERNALERROR) {
        window.PostQuitMessage(0);
        return PASS_IDLE;
    }
    // The toggle's countdown runs whatever the device state, so a failed reset cannot lock it.
    if (s.ToggleCountdown > 0) {
        // Counts passes without a message, not frames, and no frame runs meanwhile: from 3, three
        // passes end idle and the third restores the window.
        if (--s.ToggleCountdown == 0) RestoreSavedWindow();
        return PASS_IDLE;
    }
    if (state == GFX_DEVICELOST) {
        window.ClipCursor(false);
        return PASS_IDLE;
    }
    if (state != GFX_OK) return PASS_IDLE;
    s.ClipCursorToScreen();
    RunFrame();
    return PASS_FRAME;
}

void ZD_FRAMEPACER::Wait()
{
    using clock = std::chrono::steady_clock;
    constexpr auto frame = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    clock::time_point now = clock::now();
    // More than four frames late, about 67 ms, the missed time is dropped; otherwise the game
    // would race through the lost frames without waiting.
    if (!Started || now > Next + 4 * frame) {
        // First frame, or far behind (a stall): start counting again from now.
        Started = true;
        Next = now + frame;
        return;
    }
    if (now < Next) std::this_thread::sleep_until(Next);
    // Steps from the due time, not from now, so small delays do not add up: a frame due at 100 ms
    // but reached at 105 leaves the next due at about 116.7.
    Next += frame;
}

bool MainLoop(ZD_WINDOW& window)
{
    ZD_FRAMEPACER pacer;
    HoldMemoryReserve();
    for (;;) {
        ZD_PASS pass = PASS_IDLE;
        try {
            pass = MainLoopPass(window);
        } catch (const std::bad_alloc&) {
            ReleaseMemoryReserve();
            return false;
        }
        if (pass == PASS_QUIT) break;
        if (pass == PASS_FRAME && System.PaceByTimer) pacer.Wait();
    }
    ReleaseMemoryReserve();
    return true;
}

namespace {

// Far more than writing score.bin takes: where the heap cannot grow in place, the allocator maps
// a megabyte or more at once for it. Only address space: nothing touches it.
constexpr size_t RESERVE_BYTES = 8 << 20;

std::unique_ptr<char[]>& Reserve()
{
    static std::unique_ptr<char[]> reserve;
    return reserve;
}

}  // namespace

void HoldMemoryReserve()
{
    // If the reserve cannot be had, the pointer stays null and play goes on without it. A call
    // while one is held changes nothing.
    if (!Reserve()) Reserve().reset(new (std::nothrow) char[RESERVE_BYTES]);
}

void ReleaseMemoryReserve()
{
    Reserve().reset();
}

std::string OutOfMemoryLine(ZD_SAVED_AT_END saved)
{
    std::string line = "the game ran out of memory: an allocation in play failed, so the game ends here";
    switch (saved) {
    case SAVED_SCORES: return line + " (the high scores and flags were saved to score.bin first)";
    case SAVE_FAILED: return line + ", and score.bin could not be saved either (the line above says why)";
    case SAVE_RAN_OUT: return line + ", and score.bin could not be saved for want of memory either";
    default: return line;
    }
}
