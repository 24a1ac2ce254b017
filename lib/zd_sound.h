// The sound effect definition: a wave file read into memory and made into one static buffer.
#pragma once
#include "zd_mng.h"

class ZD_SOUNDBUFFER;

class ZD_SOUND : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_SOUND;

    int32_t Volume = 100;
    std::string SoundName;
    ZD_SOUNDBUFFER* pHandle = nullptr;
    int32_t DataSize = 0;
    uint8_t* pData = nullptr;
    int32_t PendingRead = -1;
    int32_t RefCount = 0;

    ZD_SOUND();
    ~ZD_SOUND() override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void ListFiles(ZD_ALIST<std::string*>& files) override;
    void Load() override;
    void Unload() override;
    bool IsLoaded() override;
    void Build() override;

private:
    // The loader thread writes into the data buffer until its read is done.
    void FreeData();
};
