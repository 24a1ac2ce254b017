// The game window and its messages over SDL: one SDL event polled stands for one window message.
#pragma once
#include <cstdint>
#include <deque>
#include <string_view>

struct SDL_Window;

enum : uint32_t {
    ZD_WM_NULL = 0x0000,
    ZD_WM_DESTROY = 0x0002,
    ZD_WM_QUIT = 0x0012,
    ZD_WM_KEYDOWN = 0x0100,
    ZD_WM_SYSCOMMAND = 0x0112,
};
enum : uint32_t { ZD_VK_RETURN = 13, ZD_VK_ESCAPE = 27 };

struct ZD_MSG {
    uint32_t Message = ZD_WM_NULL;
    uint64_t WParam = 0;
    int64_t LParam = 0;
};

struct ZD_WINRECT {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class ZD_WINDOW {
public:
    SDL_Window* pWindow = nullptr;
    bool Focused = true;

    ~ZD_WINDOW();
    // Title in CP932; the size is the client size (SDL windows have no outer size of their own).
    bool Create(std::string_view title, int32_t x, int32_t y, int32_t width, int32_t height);
    void Destroy();
    void SetTitle(std::string_view title);
    // Puts the frame's top-left corner at (x, y) with a client area of width by height, as the
    // window system places a window by its outer rectangle. Where SDL cannot tell the frame's
    // size the client area's corner goes to (x, y). Nothing moves in full screen.
    void SetPos(int32_t x, int32_t y, int32_t width, int32_t height, bool show);
    // The frame's thickness on each side (Right and Bottom hold the right and bottom ones); all
    // zero when unknown or in full screen.
    ZD_WINRECT FrameMargins() const;
    // Refresh rate of the display mode in use where the window stands, in millihertz; 0 unknown.
    int32_t RefreshMilliHertz() const;
    // Set when the window moved to another display; the main loop clears it.
    bool DisplayMoved = false;

    // Takes one pending message: a queued one first, else one SDL event, translated. False when
    // nothing is pending. Events that mean nothing to the game come back as ZD_WM_NULL.
    bool PeekMessage(ZD_MSG& msg);
    void PostQuitMessage(int32_t code) { Queue.push_back({ZD_WM_QUIT, static_cast<uint64_t>(code), 0}); }

    void ShowCursor(bool show);
    void ClipCursor(bool confine);

private:
    std::deque<ZD_MSG> Queue;
};

// A message box (CP932 texts) and the same line on stderr; with no display it returns at once.
// `plain` (UTF-8, English) goes below the system's text in the box and on the next line of
// stderr: a user without a Japanese font, or who cannot read it, can still act on it.
void ShowMessageBox(std::string_view text, std::string_view caption, std::string_view plain = {});
// A warning the game plays on after: its lines (UTF-8) on stderr (unless they are there already),
// then in a box until it is clicked; with no display it returns at once.
void ShowNoticeBox(std::string_view lines, std::string_view caption, bool toStderr = true);
