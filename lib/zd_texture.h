// One image bank of a sprite (eight banks) or a tile map (nine banks).
#pragma once
#include <cstdint>
#include <string>

#include "zd_bin.h"
#include "zd_ceilings.h"
#include "zd_list.h"

class ZD_GFXTEXTURE;

class ZD_TEXTURE {
public:
    // No image file the device takes is larger; a bigger stored MEMORYSIZE is damage.
    static constexpr int32_t MAX_EMBEDDED = ZD_CEILING::EMBEDDED_IMAGE_BYTES_MAX;

    std::string ImageName;
    uint32_t ColorKey = 0xFF000000u;
    float SizeX = 0.0f;
    float SizeY = 0.0f;
    float InvSizeX = 0.0f;  // 1/SIZEX and 1/SIZEY: pixels to texture coordinates
    float InvSizeY = 0.0f;
    int32_t DataSize = 0;
    uint8_t* pData = nullptr;
    ZD_GFXTEXTURE* pHandle = nullptr;
    int32_t PendingRead = -1;
    int32_t RefCount = 0;
    bool BuildIn = false;
    // The device refused these bytes for what they are (they do not decode): they are not decoded
    // again until the bank is read anew or cleared (the same file gives the same bytes).
    bool BuildFailed = false;

    ZD_TEXTURE() = default;
    ~ZD_TEXTURE();
    ZD_TEXTURE(const ZD_TEXTURE&) = delete;
    ZD_TEXTURE& operator=(const ZD_TEXTURE&) = delete;

    void Read(ZD_BIN* node);
    void Write(ZD_BIN* node) const;
    void Load();
    bool IsLoaded();
    void Build();
    void Unload();
    void Clear();
    void ListFiles(ZD_ALIST<std::string*>& files) const;

private:
    // The loader thread writes into the data buffer until its read is done.
    void WaitForRead();
    void FreeData();
};
