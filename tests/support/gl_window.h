// One hidden OpenGL window for a test program's whole run, on SDL's X11 driver when DISPLAY is set
// (Xvfb) or its offscreen driver (EGL); null when neither gives an OpenGL 3.3 device.
#pragma once
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/zd_gfx.h"

// Under the leak checker: the OpenGL driver keeps allocations of its own to the end. Its libraries
// are pinned once loaded (so that its stacks can be read) and its leaks left out.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL\nleak:libGLX\nleak:libGL.so\nleak:libGLdispatch\nleak:libglapi\nleak:libgallium\n"
           "leak:_dri.so\nleak:libLLVM\nleak:libdrm\nleak:libX11\nleak:libxcb\nleak:libgbm\nleak:libwayland\n";
}

namespace gl_window {

inline SDL_Window* window = nullptr;
inline bool tried = false;

// The driver's threads end with the video subsystem, before the leak checker looks at the process.
class ENVIRONMENT : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (window) SDL_DestroyWindow(window);
        if (tried) SDL_VideoQuit();
        window = nullptr;
    }
};
inline const auto* const environment = ::testing::AddGlobalTestEnvironment(new ENVIRONMENT);

}  // namespace gl_window

// The window is w by h; the devices made on it may have back buffers of any size.
inline SDL_Window* GLWindow(int w = 64, int h = 48)
{
    using namespace gl_window;
    if (tried) return window;
    tried = true;
    // These tests are about the OpenGL device itself, on whatever renderer the machine has,
    // Mesa's software ones included.
    setenv("ZD_DEVICE", "gl", 0);
    std::vector<const char*> drivers = {"offscreen"};
    if (std::getenv("DISPLAY")) drivers.insert(drivers.begin(), "x11");
    for (const char* driver : drivers) {
        if (SDL_VideoInit(driver) != 0) continue;
        window = SDL_CreateWindow("gfx", 0, 0, w, h, GfxWindowFlags() | SDL_WINDOW_HIDDEN);
        if (window) {
            ZD_GFXPRESENT p;
            p.BackBufferWidth = uint32_t(w);
            p.BackBufferHeight = uint32_t(h);
            p.PresentationInterval = 0;
            std::unique_ptr<ZD_GFXDEVICE> probe(CreateGfxDevice(window, p, true));
            if (probe && probe->IsHardware()) {
                dl_iterate_phdr(
                    [](dl_phdr_info* info, size_t, void*) {
                        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                        return 0;
                    },
                    nullptr);
                return window;
            }
            SDL_DestroyWindow(window);
            window = nullptr;
        }
        SDL_VideoQuit();
    }
    return nullptr;
}
