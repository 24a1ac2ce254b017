// Linked into every test binary: SDL runs headless unless the caller chose drivers.
#include <cstdlib>

namespace {
struct TEST_ENVIRONMENT {
    TEST_ENVIRONMENT()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} Environment;
}  // namespace
