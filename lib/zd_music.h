// The music definition: a file name and a volume until it plays through a stream.
#pragma once
#include "zd_mng.h"

class ZD_STREAM;

class ZD_MUSIC : public ZD_MNG {
public:
    static constexpr int32_t KIND = MNG_MUSIC;

    int32_t Volume = 100;
    std::string MusicName;
    ZD_STREAM* pHandle = nullptr;

    ZD_MUSIC();
    ~ZD_MUSIC() override;
    void Read(ZD_BIN* node) override;
    void Write(ZD_BIN* node) override;
    void ListFiles(ZD_ALIST<std::string*>& files) override;
};

// The file listing shared by sounds and music: a copy of the name unless it is empty.
void ListFileName(ZD_ALIST<std::string*>& files, const std::string& name);
