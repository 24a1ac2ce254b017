#include "zd_music_games.h"

#include <climits>
#include <cstring>
#include <utility>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_game_edits.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_stage.h"

namespace {

using BYTES = std::vector<uint8_t>;

// Bits least significant first, as vorbis packs them.
struct BIT_WRITER {
    BYTES Out;
    int Used = 8;
    void Put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; i++) {
            if (Used == 8) {
                Out.push_back(0);
                Used = 0;
            }
            Out.back() |= static_cast<uint8_t>(((value >> i) & 1) << Used++);
        }
    }
};

int Ilog(uint32_t v)
{
    int n = 0;
    for (; v; v >>= 1) n++;
    return n;
}

uint32_t OggCrc(const BYTES& page)
{
    uint32_t crc = 0;
    for (uint8_t b : page) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int k = 0; k < 8; k++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

void Put32(BYTES& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One page holding one whole packet (shorter than 65025 bytes).
void PutPage(BYTES& out, const BYTES& packet, uint8_t flags, uint64_t granule, uint32_t serial, uint32_t sequence)
{
    BYTES page = {'O', 'g', 'g', 'S', 0, flags};
    for (int i = 0; i < 8; i++) page.push_back(static_cast<uint8_t>(granule >> (8 * i)));
    page.resize(page.size() + 12, 0);
    Put32(page, 14, serial);
    Put32(page, 18, sequence);
    const size_t segments = packet.size() / 255 + 1;
    page.push_back(static_cast<uint8_t>(segments));
    for (size_t i = 0; i + 1 < segments; i++) page.push_back(255);
    page.push_back(static_cast<uint8_t>(packet.size() % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    Put32(page, 22, OggCrc(page));
    out.insert(out.end(), page.begin(), page.end());
}

BYTES Header(uint8_t type)
{
    return BYTES{type, 'v', 'o', 'r', 'b', 'i', 's'};
}

ZD_MUSIC* StageMusic(ZD_PROJECT& project)
{
    ZD_STAGE* stage = FindFirstStage(project);
    if (!stage) return nullptr;
    for (ZD_MNG* m : project.Resources)
        if (auto* music = dynamic_cast<ZD_MUSIC*>(m); music && music->Guid == stage->MainBgm.Guid) return music;
    return nullptr;
}

}  // namespace

BYTES TinyVorbis(uint32_t serial, uint32_t hugeBooks, uint32_t hugeEntries, uint32_t audioPackets)
{
    BYTES id = Header(1);
    const uint8_t idBody[23] = {0, 0, 0, 0, 1, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 1};
    id.insert(id.end(), idBody, idBody + sizeof idBody);  // version 0, mono, 44100 Hz, blocks of 256

    BYTES comment = Header(3);
    const uint8_t commentBody[11] = {2, 0, 0, 0, 'z', 'd', 0, 0, 0, 0, 1};
    comment.insert(comment.end(), commentBody, commentBody + sizeof commentBody);

    BIT_WRITER w;
    w.Out = Header(5);
    w.Put(hugeBooks, 8);  // books - 1
    // Book 0: one dimension, two entries of one bit each.
    w.Put(0x564342, 24), w.Put(1, 16), w.Put(2, 24), w.Put(0, 1), w.Put(0, 1), w.Put(0, 5), w.Put(0, 5), w.Put(0, 4);
    const int bits = Ilog(hugeEntries) - 1;
    for (uint32_t b = 0; b < hugeBooks; b++) {
        // Every entry as long as the count's bits: a complete code, in one run of ordered lengths.
        w.Put(0x564342, 24), w.Put(1, 16), w.Put(hugeEntries, 24), w.Put(1, 1);
        w.Put(static_cast<uint32_t>(bits - 1), 5), w.Put(hugeEntries, Ilog(hugeEntries)), w.Put(0, 4);
    }
    w.Put(0, 6), w.Put(0, 16);                             // one time slot, unused
    w.Put(0, 6), w.Put(1, 16), w.Put(0, 5), w.Put(0, 2), w.Put(8, 4);  // one floor of type 1, no partitions
    // One residue of type 0 over nothing, its single partition class coded by book 0.
    w.Put(0, 6), w.Put(0, 16), w.Put(0, 24), w.Put(0, 24), w.Put(0, 24), w.Put(0, 6), w.Put(0, 8), w.Put(0, 3), w.Put(0, 1);
    w.Put(0, 6), w.Put(0, 16), w.Put(0, 1), w.Put(0, 1), w.Put(0, 2), w.Put(0, 8), w.Put(0, 8), w.Put(0, 8);  // one mapping
    w.Put(0, 6), w.Put(0, 1), w.Put(0, 16), w.Put(0, 16), w.Put(0, 8);  // one mode, short blocks
    w.Put(1, 1);                                                        // framing

    BYTES out;
    uint32_t sequence = 0;
    PutPage(out, id, 0x02, 0, serial, sequence++);
    PutPage(out, comment, 0, 0, serial, sequence++);
    PutPage(out, w.Out, 0, 0, serial, sequence++);
    // Each packet says its floor is unused: 128 samples of silence, after the first that primes.
    for (uint32_t p = 0; p < audioPackets; p++)
        PutPage(out, BYTES{0}, p + 1 == audioPackets ? 0x04 : 0, uint64_t(p) * 128, serial, sequence++);
    return out;
}

BYTES ChainedVorbis(uint32_t links)
{
    BYTES out;
    for (uint32_t i = 0; i < links; i++) {
        BYTES link = TinyVorbis(0x10000 + i, 0, HUGE_BOOK_ENTRIES, 2);
        out.insert(out.end(), link.begin(), link.end());
    }
    return out;
}

bool WriteStageMusicGame(const std::string& dir, const BYTES& music)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, BYTES>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_MUSIC* bgm = StageMusic(project);
    if (!bgm) return false;
    bool replaced = false;
    for (ZD_MNG* r : project.Resources)
        if (auto* each = dynamic_cast<ZD_MUSIC*>(r))
            for (auto& m : members)
                if (m.first == each->MusicName) {
                    m.second = music;
                    replaced = replaced || each == bgm;
                }
    if (!replaced) return false;
    ZD_BIN root;
    WriteProject(project, &root);
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

bool WriteMusicEveryStepGame(const std::string& dir, bool twoMusics)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, BYTES>> members;
    if (!BuildSampleProject(project, members)) return false;
    ZD_OBJECT* manta = FindTitled<ZD_OBJECT>(project, "Manta");
    ZD_MUSIC* stage = StageMusic(project);
    ZD_MUSIC* boss = FindTitled<ZD_MUSIC>(project, "boss");
    if (!manta || manta->SctGuids.Count == 0 || !stage || !boss || boss == stage) return false;
    const int32_t scriptGuid = manta->SctGuids[0].Guid;
    ZD_STAGE* title = FindTitled<ZD_STAGE>(project, "Title");
    ZD_STAGE_PLACE* first = EarliestFirstStagePlace(project, manta->Guid);
    if (!first || !title) return false;
    first->Time = static_cast<int32_t>(MUSIC_GAME_FIRST_FRAME - MUSIC_GAME_STAGE_FRAME);
    // The title has one too, for the player, which no input file steers; before the title's first
    // placement of a later frame, so the list stays in time order.
    auto* place = new ZD_STAGE_PLACE(*first);
    place->Time = static_cast<int32_t>(MUSIC_GAME_TITLE_FRAME);
    int32_t at = 0;
    while (at < title->PlaceList.Count && title->PlaceList[at]->Time <= place->Time) at++;
    title->PlaceList.InsertAt(at, place);

    // The manta's sheet 0, written with the record tree's own keys: a loop whose body plays the
    // music (or the two in turn), its end jumping straight back with no wait.
    ZD_BIN root;
    WriteProject(project, &root);
    ZD_SCRIPT_RECORD script;
    if (!FindScriptRecord(root, scriptGuid, 5, &script) || script.Columns < 1) return false;
    std::vector<uint8_t> cells = script.EmptyCells();
    auto command = [&](int32_t row, const CELL_RECORD& c) { PutCellRecord(cells, static_cast<size_t>(row) * static_cast<size_t>(script.Columns), c); };
    auto music = [&](int32_t row, const ZD_MUSIC* m) {
        CELL_RECORD c{.Group = 7, .Index = 1};
        c.Param[0] = m->Guid;
        command(row, c);
    };
    command(0, CELL_RECORD{.Group = 1});  // the entry cell of thread 0
    CELL_RECORD loop{.Group = 3, .Index = 2};
    loop.Param[1] = INT32_MAX;  // register 0 counts far past any run
    command(1, loop);
    music(2, stage);
    music(3, twoMusics ? boss : stage);
    command(4, CELL_RECORD{.Group = 3, .Index = 3});  // loop end of register 0
    if (!WriteSheetCells(script, cells)) return false;
    GiveLivesForAnyRun(root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

std::string MusicGameInput()
{
    return FirstStageInput();
}
