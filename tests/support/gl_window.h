// One hidden OpenGL window for a test program's whole run, on SDL's X11 driver when DISPLAY is set
// (Xvfb) or its offscreen driver (EGL). The tests skip only where neither gives an OpenGL 3.3 core
// context; where one does, a device that fails to start fails them.
#pragma once
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/zd_gfx_internal.h"

// Under the leak checker the driver's leaks are left out and its dynamic TLS is not followed: the
// sanitized build's defaults (cmake/sanitizer_defaults.cpp.in, cmake/lsan.supp) say so for every
// program.

namespace gl_window {

inline SDL_Window* window = nullptr;
inline bool tried = false;

// Every library loaded so far stays mapped to the end: the leak checker reads the threads' stacks
// and dynamic TLS, which a library the driver loaded late and unloads at the video's end would
// leave pointing at nothing.
inline void PinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The driver's threads end with the video subsystem, before the leak checker looks at the process.
class ENVIRONMENT : public ::testing::Environment {
public:
    void TearDown() override
    {
        PinLoadedLibraries();

        if (window) SDL_DestroyWindow(window);
        if (tried) SDL_VideoQuit();
        window = nullptr;
    }
};
inline const auto* const environment = ::testing::AddGlobalTestEnvironment(new ENVIRONMENT);

}  // namespace gl_window

// What a test program's OpenGL window is: the window, or why no OpenGL 3.3 core context can be
// made at all (the one reason to skip); and, where one can, the step at which our device still
// failed to start on it ("" when it starts), which is a failure of the code.
// A w by h back buffer whose presents wait for no vertical blank.
inline ZD_GFXPRESENT UnpacedPresent(uint32_t w, uint32_t h)
{
    ZD_GFXPRESENT p;
    p.BackBufferWidth = w;
    p.BackBufferHeight = h;
    p.PresentationInterval = 0;
    return p;
}

struct GL_WINDOW {
    SDL_Window* Window = nullptr;
    std::string NoContext;
    std::string DeviceFailure;
};

namespace gl_window {

// Whether an OpenGL 3.3 core context can be made on the window, asked of SDL and the driver
// directly, so that no fault of our device can pass for a machine without one.
inline bool ContextCanBeMade(SDL_Window* window, std::string& why)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    bool made = context != nullptr;
    if (!made) why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    if (made && SDL_GL_MakeCurrent(window, context) != 0) {
        why = std::string("the OpenGL 3.3 core context cannot be made current: ") + SDL_GetError();
        made = false;
    }
    if (const int version = made ? epoxy_gl_version() : 0; made && version < 33) {
        why = "the context has OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
        made = false;
    }
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    SDL_GL_ResetAttributes();
    return made;
}

}  // namespace gl_window

// The window is w by h; the devices made on it may have back buffers of any size.
inline const GL_WINDOW& GLWindow(int w = 64, int h = 48)
{
    using namespace gl_window;
    static GL_WINDOW found;
    if (tried) return found;
    tried = true;
    // These tests are about the OpenGL device itself, on whatever renderer the machine has,
    // Mesa's software ones included.
    setenv("ZD_DEVICE", "gl", 0);
    std::vector<const char*> drivers = {"offscreen"};
    if (std::getenv("DISPLAY")) drivers.insert(drivers.begin(), "x11");
    found.NoContext = "no video driver (offscreen, or x11 with DISPLAY set) starts";
    for (const char* driver : drivers) {
        if (SDL_VideoInit(driver) != 0) {
            found.NoContext = std::string("the ") + driver + " video driver does not start: " + SDL_GetError();
            continue;
        }
        window = SDL_CreateWindow("gfx", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        std::string why = std::string("no OpenGL window: ") + SDL_GetError();
        if (window && ContextCanBeMade(window, why)) {
            // The driver is loaded now: its libraries are pinned, so that its stacks stay readable.
            PinLoadedLibraries();
            found.Window = window;
            found.NoContext.clear();
            ZD_GFXPRESENT p = UnpacedPresent(uint32_t(w), uint32_t(h));
            std::string failure;
            std::unique_ptr<ZD_GFXDEVICE> probe(GfxCreateGLDevice(window, p, &failure));
            if (!probe) found.DeviceFailure = failure.empty() ? "no step named" : failure;
            return found;
        }
        found.NoContext = std::string("the ") + driver + " video driver: " + why;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_VideoQuit();
    }
    return found;
}

// In a test's body or set-up: skips where no OpenGL 3.3 core context can be made, fails naming the
// step where one can and the OpenGL device does not start, else gives the window.
#define GL_WINDOW_OR_SKIP(window)                                                                              \
    const GL_WINDOW& window##Found = GLWindow();                                                            \
    if (!window##Found.Window) GTEST_SKIP() << "no OpenGL 3.3 core context here: " << window##Found.NoContext; \
    ASSERT_EQ(window##Found.DeviceFailure, "")                                                               \
        << "an OpenGL 3.3 core context can be made here, yet the OpenGL device does not start";              \
    SDL_Window* const window = window##Found.Window
