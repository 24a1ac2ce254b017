#include "zr_replay.h"

#include <cstdlib>
#include <new>

#include "zd_debug.h"

ZR_REPLAY::ZR_REPLAY()
{
    pEntries = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(EntryCapacity), sizeof(uint32_t)));
    if (!pEntries) throw std::bad_alloc();
}

ZR_REPLAY::~ZR_REPLAY()
{
    std::free(pEntries);
}

uint16_t ZR_REPLAY::Filter(uint16_t live)
{
    ZD_NOT_BUILT("ZR_REPLAY::Filter");
    return live;
}
