/*
 * Owns a zero-filled array of EntryCapacity entries from construction to destruction. Filter hands
 * live input back unchanged, while SeekStage and Load return false and leave their arguments
 * alone.
 */
#include "zr_replay.h"

#include <cstdlib>
#include <new>

#include "zd_debug.h"

ZR_REPLAY::ZR_REPLAY()
{
    pEntries = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(EntryCapacity), sizeof(uint32_t)));
    // Throwing here means the destructor never runs, and there is no buffer to release.
    if (!pEntries) throw std::bad_alloc();
}

ZR_REPLAY::~ZR_REPLAY()
{
    // Must stay paired with calloc; delete[] would be undefined here.
    std::free(pEntries);
}

uint16_t ZR_REPLAY::Filter(uint16_t live)
{
    ZD_NOT_BUILT("ZR_REPLAY::Filter");
    return live;
}

void ZR_REPLAY::SetMode(int32_t)
{
    ZD_NOT_BUILT("ZR_REPLAY::SetMode");
}

void ZR_REPLAY::MarkStage(int32_t)
{
    ZD_NOT_BUILT("ZR_REPLAY::MarkStage");
}

bool ZR_REPLAY::SeekStage(int32_t)
{
    ZD_NOT_BUILT("ZR_REPLAY::SeekStage");
    return false;
}

void ZR_REPLAY::Finish()
{
    ZD_NOT_BUILT("ZR_REPLAY::Finish");
}

void ZR_REPLAY::SaveFlags(const int32_t*)
{
    ZD_NOT_BUILT("ZR_REPLAY::SaveFlags");
}

void ZR_REPLAY::RestoreFlags(int32_t*) const
{
    ZD_NOT_BUILT("ZR_REPLAY::RestoreFlags");
}

void ZR_REPLAY::Save(int32_t, int32_t, int32_t)
{
    ZD_NOT_BUILT("ZR_REPLAY::Save");
}

bool ZR_REPLAY::Load(int32_t, int32_t&, int32_t&)
{
    ZD_NOT_BUILT("ZR_REPLAY::Load");
    return false;
}
