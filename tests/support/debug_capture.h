// Collects what the diagnostics print while alive, then gives the sink back.
#pragma once
#include <string>

#include "zd_debug.h"

struct DEBUG_CAPTURE {
    std::string Text;
    ZD_DEBUG_SINK Previous = nullptr;
    void* PreviousUser = nullptr;
    DEBUG_CAPTURE()
    {
        SetDebugSink([](const char* t, void* self) { static_cast<DEBUG_CAPTURE*>(self)->Text += t; }, this, &Previous,
                     &PreviousUser);
    }
    ~DEBUG_CAPTURE() { SetDebugSink(Previous, PreviousUser); }
    DEBUG_CAPTURE(const DEBUG_CAPTURE&) = delete;
    DEBUG_CAPTURE& operator=(const DEBUG_CAPTURE&) = delete;
};
