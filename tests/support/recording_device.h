// The fuzz targets draw on the same recording device; the one device lives with the tools.
#pragma once
#include "zd_recording_device.h"
