// Replay reader: any image either fails to load, leaving the recorder as it was, or loads into a
// recorder whose playback and stage search stay inside its buffer, which writes back the same
// replay, and which records a new play as usual.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zd_bin.h"
#include "zd_bytes.h"
#include "zr_replay.h"

namespace {

uint8_t* Write(const ZR_REPLAY& r, size_t* size)
{
    ZD_BIN tree;
    r.WriteTree(tree);
    return tree.Finalize(size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(data, size));
    if (!tree) return 0;
    ZR_REPLAY r;
    uint32_t* before = r.pEntries;
    if (!r.ReadTree(*tree)) {
        if (r.pEntries != before || r.EntryCapacity != ZR_REPLAY::CAPACITY_STEP) std::abort();
        return 0;
    }
    if (!r.pEntries || r.EntryCapacity < 1 || uint64_t(r.EntryCapacity) * 4 > size || r.Mode != ZR_REPLAY::MODE_OFF) std::abort();

    size_t first = 0;
    uint8_t* image = Write(r, &first);
    ZR_REPLAY back;
    std::unique_ptr<ZD_BIN> again(ZD_BIN::FromImage(image, first));
    if (!again || !back.ReadTree(*again)) std::abort();
    if (back.EntryCapacity != r.EntryCapacity || back.EntryCount != r.EntryCount ||
        std::memcmp(back.pEntries, r.pEntries, sizeof(uint32_t) * size_t(r.EntryCapacity)) != 0 ||
        std::memcmp(back.FlagSnapshot, r.FlagSnapshot, sizeof r.FlagSnapshot) != 0)
        std::abort();
    std::free(image);

    // Playback of a few stages; the live word is taken from the data.
    r.SetMode(ZR_REPLAY::MODE_PLAY);
    int32_t limit = r.ReadableCount();
    for (int32_t stage = 0; stage < 4; stage++) {
        r.SeekStage(stage);
        if (r.Position < 0 || r.Position > limit) std::abort();
        for (int frame = 0; frame < 300; frame++) {
            uint16_t live = size >= 2 ? ReadLe16(data + (frame * 2) % (size - 1)) : 0;
            uint16_t w = r.Filter(live);
            if (r.Position < 0 || r.Position > limit) std::abort();
            if (r.Mode == ZR_REPLAY::MODE_OFF && w != live && frame > 0) {
                // Off after the end marker: the frame that read it held the last word, every later one is live.
                if (r.Filter(live) != live) std::abort();
            }
        }
    }

    // The loaded buffer takes a new recording.
    r.SetMode(ZR_REPLAY::MODE_OFF);
    r.SetMode(ZR_REPLAY::MODE_RECORD);
    r.MarkStage(0);
    for (size_t i = 0; i + 1 < size && i < 4000; i += 2) r.Filter(ReadLe16(data + i));
    r.MarkStage(1);
    r.Finish();
    if (r.EntryCount < 4 || r.EntryCount > r.EntryCapacity || r.pEntries[0] != ZR_REPLAY::ENTRY_START ||
        r.pEntries[1] != ZR_REPLAY::ENTRY_STAGE || r.pEntries[r.EntryCount - 1] != ZR_REPLAY::ENTRY_END)
        std::abort();
    return 0;
}
