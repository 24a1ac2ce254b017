// The loading picture: GAME.BMP shown through the drawing device in the game window, from the
// window's first moment until the game's first frame.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zd_ceilings.h"

class ZD_GFXDEVICE;
class ZD_WINDOW;

class ZD_LOADINGPICTURE {
public:
    // The part of the picture that is shown, from its top-left corner.
    static constexpr uint32_t AREA_W = 320, AREA_H = 240;

    // Far above any real picture (one of 320 by 240 at 24 bits takes 230 KB); only the top-left
    // area is ever shown.
    static constexpr int32_t MAX_FILE_BYTES = ZD_CEILING::LOADING_PICTURE_BYTES_MAX;
    static constexpr uint64_t MAX_PIXELS = ZD_CEILING::LOADING_PICTURE_PIXELS_MAX;  // 2048 by 2048

    // Reads the plain file; false (nothing to show) when it is missing, empty, not a regular file,
    // larger than MAX_FILE_BYTES (not read at all) or when its header claims more than MAX_PIXELS
    // (refused before decoding). No error: the start-up goes on. An image the device refuses is
    // not shown either.
    bool Load(std::string_view name);

    // Draws the picture's top-left AREA_W by AREA_H pixels over the whole back buffer of
    // backW by backH (black where the picture is smaller) and presents it. With no picture the
    // window is black, never left undrawn. The device keeps no texture of it afterwards.
    void Show(ZD_GFXDEVICE* device, uint32_t backW, uint32_t backH) const;

    void Release() { std::vector<uint8_t>().swap(Bytes); }

private:
    std::vector<uint8_t> Bytes;
};

// The device the loading picture is drawn through: made on the loading window at the loading
// window's size, later reset to the game's parameters by the platform's own set-up. The device
// is the one the run asks for (ZD_DEVICE); *note says which it is.
ZD_GFXDEVICE* CreateLoadingDevice(ZD_WINDOW& window, std::string* note = nullptr);
