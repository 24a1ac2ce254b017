/*
 * Wraps one SDL window and turns SDL events into window messages, and shows message boxes that are
 * also written to stderr. PeekMessage hands out posted messages before it polls SDL, and on the
 * way keeps Focused and DisplayMoved up to date, so these change only while the caller keeps
 * polling. Calls that need the window do nothing, or give zeros, before Create has succeeded and
 * after Destroy.
 */
#include "zd_window.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "zd_text.h"

ZD_WINDOW::~ZD_WINDOW()
{
    Destroy();
}

bool ZD_WINDOW::Create(std::string_view title, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A second Create replaces the window; messages still queued stay.
    Destroy();
    std::string utf8 = Cp932ToUtf8(title);
    pWindow = SDL_CreateWindow(utf8.c_str(), x, y, width > 0 ? width : 1, height > 0 ? height : 1, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    // Where no OpenGL window can be had, a plain one is tried before giving up.
    if (!pWindow) pWindow = SDL_CreateWindow(utf8.c_str(), x, y, width > 0 ? width : 1, height > 0 ? height : 1, SDL_WINDOW_SHOWN);
    return pWindow != nullptr;
}

void ZD_WINDOW::Destroy()
{
    if (pWindow) SDL_DestroyWindow(pWindow);
    pWindow = nullptr;
}

void ZD_WINDOW::SetTitle(std::string_view title)
{
    if (pWindow) SDL_SetWindowTitle(pWindow, Cp932ToUtf8(title).c_str());
}

void ZD_WINDOW::SetPos(int32_t x, int32_t y, int32_t width, int32_t height, bool show)
{
    if (!pWindow) return;
    if (!(SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN)) {
        // With a frame 8 wide at the left and 31 high at the top, SetPos(100, 100) puts the client
        // area at (108, 131).
        ZD_WINRECT m = FrameMargins();
        SDL_SetWindowSize(pWindow, width > 0 ? width : 1, height > 0 ? height : 1);
        // SDL places the client area.
        SDL_SetWindowPosition(pWindow, x + m.Left, y + m.Top);
    }
    if (show) SDL_ShowWindow(pWindow);
}

ZD_WINRECT ZD_WINDOW::FrameMargins() const
{
    ZD_WINRECT m;
    if (!pWindow || (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN)) return m;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(pWindow, &top, &left, &bottom, &right) != 0) return m;
    m = ZD_WINRECT{left, top, right, bottom};
    return m;
}

int32_t ZD_WINDOW::RefreshMilliHertz() const
{
    if (!pWindow) return 0;
    int display = SDL_GetWindowDisplayIndex(pWindow);
    SDL_DisplayMode mode{};
    // In full screen the display's current mode is the one the window set.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0 || mode.refresh_rate > 1000000)
        return 0;
    // The bound of 1000000 above keeps this product within 32 bits; 60 Hz gives 60000.
    return mode.refresh_rate * 1000;
}

bool ZD_WINDOW::PeekMessage(ZD_MSG& msg)
{
    if (!Queue.empty()) {
        msg = Queue.front();
        Queue.pop_front();
        return true;
    }
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    // Events not translated below leave this as ZD_WM_NULL but still return true, so a caller's
    // loop doesn't stop while more events wait.
    msg = ZD_MSG{};
    switch (e.type) {
    case SDL_QUIT: msg.Message = ZD_WM_DESTROY; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) msg.Message = ZD_WM_DESTROY;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focused = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focused = false;
        if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) DisplayMoved = true;
        break;
    case SDL_KEYDOWN:
        // Enter toggles the screen mode, but not with Alt held; Esc quits.
        if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && !(e.key.keysym.mod & KMOD_ALT)) {
            msg.Message = ZD_WM_KEYDOWN;
            msg.WParam = ZD_VK_RETURN;
        } else if (e.key.keysym.sym == SDLK_ESCAPE) {
            msg.Message = ZD_WM_KEYDOWN;
            msg.WParam = ZD_VK_ESCAPE;
        }
        break;
    default: break;
    }
    return true;
}

void ZD_WINDOW::ShowCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void ZD_WINDOW::ClipCursor(bool confine)
{
    if (pWindow) SDL_SetWindowGrab(pWindow, confine ? SDL_TRUE : SDL_FALSE);
}

namespace {

// Appends the plain text to a box's text, each of its lines broken at spaces: a box is as wide as
// its longest line, and the window system centres it, so one long line would put both ends off
// the screen.
void AppendWrapped(std::string& t, std::string_view plain)
{
    constexpr size_t WIDTH = 72;
    // Starting as if the line were full puts the first word on a new line when t already holds
    // text.
    size_t column = WIDTH;
    for (size_t at = 0; at < plain.size();) {
        size_t end = plain.find_first_of(" \n", at);
        if (end == std::string_view::npos) end = plain.size();
        const std::string_view word = plain.substr(at, end - at);
        // The 1 is the space before the word: at column 60 a word of 11 bytes fits and one of 12
        // starts a new line. A word longer than WIDTH is not split. Lengths are in bytes, so text
        // beyond ASCII breaks earlier.
        if (column + 1 + word.size() > WIDTH) {
            if (!t.empty()) t += "\n";
            column = 0;
        } else if (column > 0) {
            t += ' ';
            column++;
        }
        t += word;
        column += word.size();
        // A line break in the text forces one here before the next word; two in a row give an
        // empty word between them, and so a blank line.
        if (end < plain.size() && plain[end] == '\n') column = WIDTH;
        at = end + 1;
    }
}

// Headless drivers have no one to click a box away; stderr already has its lines.
bool BoxesShown()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    // Before SDL's video is started there is no current driver, so the environment's choice is
    // used. With neither, boxes are shown.
    if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
    return !(driver && (SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "offscreen") == 0));
}

}  // namespace

void ShowMessageBox(std::string_view text, std::string_view caption, std::string_view plain)
{
    std::string t = Cp932ToUtf8(text), c = Cp932ToUtf8(caption);
    // Written before the box, which blocks until it is closed.
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    if (!plain.empty()) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(plain.size()), plain.data());
        t += "\n";  // and the first line break: a blank line between the two
        AppendWrapped(t, plain);
    }
    if (BoxesShown()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c.c_str(), t.c_str(), nullptr);
}

void ShowNoticeBox(std::string_view lines, std::string_view caption, bool toStderr)
{
    if (toStderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(lines.size()), lines.data());
    std::string t;
    AppendWrapped(t, lines);
    // The caption is passed on as it is, not converted from CP932; the copy supplies the ending
    // zero SDL needs.
    if (BoxesShown()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, std::string(caption).c_str(), t.c_str(), nullptr);
}
