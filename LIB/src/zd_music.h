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
};
