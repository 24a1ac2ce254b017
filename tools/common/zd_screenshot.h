// The drawing device's back buffer written as a PNG file.
#pragma once
#include <string>

class ZD_GFXDEVICE;

bool WriteScreenshot(ZD_GFXDEVICE& device, const std::string& path);
