// The plain lines of a start-up that fails, and when the missing display stops it.
#include <gtest/gtest.h>

#include <string>

#include "zd_startup.h"

namespace {

TEST(NoDisplay, OnlyADriverThatShowsNothingAndThatNobodyAskedForStopsTheStart)
{
    struct CASE {
        const char* Driver;     // SDL's choice; null: none started
        const char* Requested;  // SDL_VIDEODRIVER
        const char* Display;
        const char* Wayland;
        const char* Line;       // null: the start goes on
    } cases[] = {
        {"x11", nullptr, ":0", nullptr, nullptr},
        {"wayland", nullptr, nullptr, "wayland-0", nullptr},
        {"x11", "x11", ":0", nullptr, nullptr},
        {"offscreen", "offscreen", nullptr, nullptr, nullptr},
        {"dummy", "dummy", nullptr, nullptr, nullptr},
        {"offscreen", "OffScreen", nullptr, nullptr, nullptr},
        {"offscreen", "wayland, offscreen", nullptr, nullptr, nullptr},
        {"offscreen", nullptr, nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), so SDL fell back to its offscreen video driver"},
        {"offscreen", "", nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), so SDL fell back"},
        {"offscreen", "x11,wayland", nullptr, nullptr, "no display: DISPLAY is not set"},
        {"offscreen", "offscreenx", nullptr, nullptr, "no display: DISPLAY is not set"},
        {"dummy", nullptr, ":3", nullptr, "no display: the display DISPLAY=:3 could not be opened, so SDL fell back to its dummy video driver"},
        {"offscreen", nullptr, ":3", "wayland-1", "no display: the display DISPLAY=:3 could not be opened, nor could WAYLAND_DISPLAY=wayland-1"},
        {"offscreen", nullptr, "", "", "no display: DISPLAY is not set (nor WAYLAND_DISPLAY)"},
        {nullptr, nullptr, nullptr, nullptr, "no display: DISPLAY is not set (nor WAYLAND_DISPLAY), and SDL could start no video driver (why)"},
        {nullptr, "x11", ":0", nullptr, "no display: SDL could start none of the video drivers SDL_VIDEODRIVER=x11 asks for (why)"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Driver ? c.Driver : "(none)") << " asked " << (c.Requested ? c.Requested : "(unset)")
                                        << " DISPLAY " << (c.Display ? c.Display : "(unset)"));
        std::string line = NoDisplayLine(c.Driver, c.Requested, c.Display, c.Wayland, "why");
        if (!c.Line) {
            EXPECT_EQ(line, "");
            continue;
        }
        EXPECT_EQ(line.rfind(c.Line, 0), 0u) << line;
        EXPECT_NE(line.find("DISPLAY"), std::string::npos) << line;
    }
}

}  // namespace
