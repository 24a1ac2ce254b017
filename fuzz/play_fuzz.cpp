// The sample game played with damaged data. An input is a start (2 bytes) and a list of edits
// (8 bytes each) to what a hostile game is made of: script cells (the command, its parameters,
// its direction, wait and frame count, a child or a shot of the object's own kind), bullet-pattern
// counts, group formations, the headers of the images in the archive, and any 4 bytes of the
// project image. Most inputs still parse into a game that is nearly the sample game with a few
// things changed. The game is played for a few hundred frames with the ship firing, bombing and
// moving, some frames drawn, from its title or straight into a stage as a test play starts one.
// Any crash or sanitizer report is a fault; so are a frame that takes longer than the budgets of
// script steps and objects allow, live objects past their ceiling, and memory grown past what the
// game needs at that ceiling: each is reported as a finding while it happens. A run that slows
// down within those bounds (objects that spend their step budget every frame) ends early, so that
// it stays short.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The decoder for the sample game's images, once, as they are stored again (see Plain).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_mng.h"
#include "zd_run.h"
#include "zd_sample_game.h"
#include "zr_game.h"

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr size_t START = 2, EDIT = 8, MAX_EDITS = 48;
constexpr long FRAMES_FROM_TITLE = 360, FRAMES_IN_STAGE = 200, DRAW_EVERY = 50;
constexpr auto RUN_TIME = std::chrono::milliseconds(1500);
constexpr auto SLOW_FRAME = std::chrono::milliseconds(250);
// A frame of this build at the object ceiling with every object spending its whole step budget
// takes about two seconds (a tenth of that optimised); without the frame's budget of script
// steps it took minutes. A frame past this is no frame the budgets allow.
constexpr auto FRAME_BOUND = std::chrono::seconds(15);
// Resident memory a run may add to what the process held when the run began. Scripted objects
// held at the object ceiling, some lost and made again every frame, add about 1 GB under the
// sanitizers (their redzones and quarantine included; under 200 MB optimised). libFuzzer's own
// limit on the whole process comes only a little later, but would name no frame.
constexpr long GROWTH_MAX_MB = 1536;
constexpr uint32_t B0 = 0x1, BOMB = 0x4, UP = 0x1000, DOWN = 0x2000, LEFT = 0x4000, RIGHT = 0x8000;
constexpr size_t CELL = 96, CELL_PARAMS = 32;

// Where in the project image an edit lands: offsets of 4-byte values and of cell arrays.
struct SHEET {
    size_t At;       // the first cell
    int32_t Cells;
    size_t Next;     // the cell a thread runs after entry 0, or SIZE_MAX
};
struct SCRIPT {
    std::vector<SHEET> Sheets;
    std::vector<int32_t> Owners;  // GUIDs of the objects whose first script it is
};
struct FORM {
    std::vector<size_t> Fields;  // OBJECTGUID, SCRIPTGUID, DELAY, OFFSETX, OFFSETY
};
struct GROUP {
    size_t Count = 0;  // FORMNUM
    std::vector<FORM> Forms;
};
struct IMAGEFIELD {
    size_t Member, At;
    bool BigEndian;
};

SAMPLE_GAME_FILES Game;
std::string Dir, Work;
std::vector<uint32_t> TitleWords, StageWords;
std::vector<SCRIPT> Scripts, OwnedScripts;
std::vector<std::vector<size_t>> Patterns;  // the 4-byte fields of each bullet pattern
std::vector<GROUP> Groups;
std::vector<IMAGEFIELD> ImageFields;
std::vector<int32_t> GuidsOf[MNG_PATH + 1];
std::vector<int32_t> StageGuids;

// The watch over the run, from its own thread: the start of the frame under way (0 between
// frames), and the resident memory the run began with (-1 outside a run).
std::atomic<int64_t> FrameStartNs{0};
std::atomic<long> FrameNumber{0};
std::atomic<long> BaselineMb{-1};

// The process's resident memory in megabytes, or -1 when it cannot be read.
long ResidentMb()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : -1;
}

[[noreturn]] void Finding(const char* what, long frame, long value, long bound)
{
    std::fprintf(stderr, "play_fuzz: frame %ld: %s %ld, over its bound of %ld\n", frame, what, value, bound);
    std::abort();
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(CLOCK::now().time_since_epoch()).count();
}

[[noreturn]] void Watch()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t start = FrameStartNs.load();
        const int64_t bound = std::chrono::duration_cast<std::chrono::nanoseconds>(FRAME_BOUND).count();
        if (start != 0 && NowNs() - start > bound)
            Finding("milliseconds in one frame", FrameNumber.load(), static_cast<long>((NowNs() - start) / 1000000),
                    static_cast<long>(bound / 1000000));
        const long baseline = BaselineMb.load();
        if (baseline < 0) continue;
        const long mb = ResidentMb();
        if (mb >= 0 && mb - baseline > GROWTH_MAX_MB)
            Finding("megabytes of resident memory added", FrameNumber.load(), mb - baseline, GROWTH_MAX_MB);
    }
}

void Hold(std::vector<uint32_t>& words, uint32_t word, int frames) { words.insert(words.end(), static_cast<size_t>(frames), word); }

// A sweep under fire with a bomb and a weapon switch now and then.
void Sweep(std::vector<uint32_t>& words, long frames)
{
    while (words.size() < static_cast<size_t>(frames))
        Hold(words, B0 | UP, 40), Hold(words, B0 | LEFT, 50), Hold(words, 0, 1), Hold(words, BOMB, 3),
            Hold(words, B0 | RIGHT, 100), Hold(words, 0x2, 2), Hold(words, B0 | DOWN, 40);
}

void RemoveDir()
{
    std::error_code ec;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ec);
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

size_t Offset(const uint8_t* image, const uint8_t* entry) { return static_cast<size_t>(entry - image); }

// The offset of a 4-byte value entry of the node, or 0 without one.
size_t ValueAt(const uint8_t* image, ZD_BIN* node, std::string_view key)
{
    const uint8_t* e = node->FindEntry(key);
    if (!e || (e[0] & 1u)) return 0;  // a variable entry holds no value of its own
    return Offset(image, e + 4);
}

void Map()
{
    const std::vector<uint8_t>& image = Game.ProjectImage;
    ZD_BIN* root = ZD_BIN::FromImage(image.data(), image.size());
    if (!root) std::abort();
    auto kind = [&](int32_t k, auto&& each) {
        const int32_t n = root->GetInt(ZD_KEY("MNGNUM_%02d", k), 0);
        for (int32_t i = 0; i < n; i++) {
            ZD_BIN* node = root->GetChild(ZD_KEY("MNG_%02d_%04d", k, i));
            if (!node->IsEmptyNode()) each(node);
        }
    };
    for (int32_t k = 1; k <= MNG_PATH; k++) kind(k, [k](ZD_BIN* node) { GuidsOf[k].push_back(node->GetInt("GUID", 0)); });
    std::vector<int32_t> scriptGuids;
    kind(MNG_SCRIPT, [&](ZD_BIN* node) {
        SCRIPT script;
        const int32_t sheets = node->GetInt("SHEETNUM", 0), columns = node->GetInt("SIZEX", 0);
        for (int32_t s = 0; s < sheets; s++) {
            int32_t size = 0;
            const uint8_t* cells = static_cast<const uint8_t*>(node->GetChildAt("SHEET", s)->GetArray("LOGICARRAY", &size));
            if (!cells || size < static_cast<int32_t>(CELL)) continue;
            SHEET sheet{Offset(image.data(), cells), size / static_cast<int32_t>(CELL), SIZE_MAX};
            // The cell after entry 0 is run by every object of the script, the first frame it lives.
            for (int32_t i = 0; i < sheet.Cells && sheet.Next == SIZE_MAX; i++) {
                const uint8_t* cell = cells + static_cast<size_t>(i) * CELL;
                if (Le32(cell) != 1 || Le32(cell + 4) != 0 || Le32(cell + CELL_PARAMS) != 0) continue;
                const int64_t next = i + (Le32(cell + 8) == 1 ? 1 : columns);
                if (next < sheet.Cells) sheet.Next = sheet.At + static_cast<size_t>(next) * CELL;
            }
            script.Sheets.push_back(sheet);
        }
        scriptGuids.push_back(node->GetInt("GUID", 0));
        Scripts.push_back(script);
    });
    kind(MNG_OBJECT, [&](ZD_BIN* node) {
        const int32_t first = node->GetInt("SCTGUID0000", 0);
        for (size_t i = 0; i < Scripts.size(); i++)
            if (scriptGuids[i] == first) Scripts[i].Owners.push_back(node->GetInt("GUID", 0));
    });
    kind(MNG_DANMAK, [&](ZD_BIN* node) {
        std::vector<size_t> fields;
        // The count first and twice, so that most edits of a pattern land on it.
        for (const char* range : {"SHOOTNUM", "SHOOTNUM", "INTERVAL", "SPEED", "ANGLE", "OFFSETX", "OFFSETY"})
            for (const char* key : {"MIN", "MAX", "MODE"})
                if (size_t at = ValueAt(image.data(), node->GetChild(range), key)) fields.push_back(at);
        for (const char* key : {"ADDPOSX", "ADDPOSY", "ADDANGLE", "ADDSPEED", "TARGETMODE", "TARGETANGLE", "LIFEFRAME", "LOCK"})
            if (size_t at = ValueAt(image.data(), node, key)) fields.push_back(at);
        if (!fields.empty()) Patterns.push_back(fields);
    });
    kind(MNG_GROUP, [&](ZD_BIN* node) {
        GROUP group;
        group.Count = ValueAt(image.data(), node, "FORMNUM");
        const int32_t forms = node->GetInt("FORMNUM", 0);
        for (int32_t i = 0; i < forms; i++) {
            ZD_BIN* form = node->GetChildAt("FORM", i);
            FORM f;
            for (const char* key : {"OBJECTGUID", "SCRIPTGUID", "DELAY", "OFFSETX", "OFFSETY"}) f.Fields.push_back(ValueAt(image.data(), form, key));
            group.Forms.push_back(f);
        }
        if (group.Count) Groups.push_back(group);
    });
    for (const SCRIPT& script : Scripts)
        if (!script.Owners.empty()) OwnedScripts.push_back(script);
    StageGuids = GuidsOf[MNG_STAGE];
    delete root;

    // PNG: width and height in the header chunk, big-endian; BMP: width, height, planes and depth.
    for (size_t m = 0; m < Game.Members.size(); m++) {
        const std::vector<uint8_t>& bytes = Game.Members[m].second;
        if (bytes.size() >= 24 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
            ImageFields.push_back({m, 16, true});
            ImageFields.push_back({m, 20, true});
        } else if (bytes.size() >= 30 && bytes[0] == 'B' && bytes[1] == 'M') {
            ImageFields.push_back({m, 18, false});
            ImageFields.push_back({m, 22, false});
            ImageFields.push_back({m, 26, false});
        }
    }
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    PutBe32(out, static_cast<uint32_t>(body.size()));
    const size_t at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(out.data() + at, out.size() - at));
}

// The same pixels as an RGBA PNG whose data is stored without compression: decoding the sample
// game's compressed images took most of each run under the sanitizers, and nothing of the game's.
std::vector<uint8_t> Plain(const std::vector<uint8_t>& png)
{
    int w = 0, h = 0, n = 0;
    uint8_t* rgba = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    if (!rgba) return png;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 4 + 1));
    for (int y = 0; y < h; y++) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgba + static_cast<size_t>(y) * w * 4, rgba + static_cast<size_t>(y + 1) * w * 4);
    }
    stbi_image_free(rgba);
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t len = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + len == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len)), z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len)), z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
        if (len == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    PutBe32(z, b << 16 | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBe32(header, static_cast<uint32_t>(w)), PutBe32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

void Init()
{
    if (!MakeSampleGame(Game)) std::abort();
    for (auto& member : Game.Members)
        if (member.second.size() >= 8 && std::memcmp(member.second.data(), "\x89PNG", 4) == 0) member.second = Plain(member.second);
    Map();
    char path[] = "/tmp/zd_play_fuzz_XXXXXX";
    if (!mkdtemp(path)) std::abort();
    Dir = path;
    Work = Dir + "/work";
    std::filesystem::create_directories(Work);
    std::atexit(RemoveDir);
    // Into the first stage from the title.
    Hold(TitleWords, 0, 27), Hold(TitleWords, B0, 3), Hold(TitleWords, 0, 130), Hold(TitleWords, B0, 3), Hold(TitleWords, 0, 77),
        Hold(TitleWords, B0, 3);
    Sweep(TitleWords, FRAMES_FROM_TITLE);
    Hold(StageWords, 0, 10);
    Sweep(StageWords, FRAMES_IN_STAGE);
    std::thread(Watch).detach();
}

void Put(std::vector<uint8_t>& bytes, size_t at, int32_t v, bool bigEndian = false)
{
    if (at + 4 > bytes.size()) return;
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * (bigEndian ? 3 - i : i)));
}

// Values that sit on the edges data is checked against, or the word itself.
int32_t Telling(uint32_t word)
{
    static const int32_t table[] = {0, 1, 2, -1, 7, 255, 256, 1000, 16384, 16385, 65535, 65536, 1 << 20, INT32_MAX, INT32_MIN};
    const uint32_t pick = word & 15u;
    return pick < 15 ? table[pick] : static_cast<int32_t>(word >> 4);
}

template <class T>
const T* Pick(const std::vector<T>& list, uint32_t n)
{
    return list.empty() ? nullptr : &list[n % list.size()];
}

// The cell an edit names: a script (with owned only among those that objects run), one of its
// stored sheets (mostly sheet 0) and a cell there, a quarter of the time the one after entry 0.
size_t CellAt(uint8_t a, uint8_t b, uint8_t c, const SCRIPT** script = nullptr, bool owned = false)
{
    const SCRIPT* s = Pick(owned ? OwnedScripts : Scripts, a);
    if (!s || s->Sheets.empty()) return SIZE_MAX;
    const SHEET& sheet = s->Sheets[b < 128 ? 0 : b % s->Sheets.size()];
    if (script) *script = s;
    if ((c & 3) == 0 && sheet.Next != SIZE_MAX) return sheet.Next;
    return sheet.At + static_cast<size_t>((c >> 2) % static_cast<uint32_t>(sheet.Cells)) * CELL;
}

// A GUID of the kind a command's parameter names; for an object, often that of the object that
// runs the script.
int32_t GuidFor(int32_t kind, uint32_t word, const SCRIPT* script)
{
    if (kind == MNG_OBJECT && (word & 1u) && script && !script->Owners.empty()) return *Pick(script->Owners, word >> 1);
    if (kind < 0 || kind > MNG_PATH) return Telling(word);
    const int32_t* guid = Pick(GuidsOf[kind], word >> 1);
    return guid ? *guid : Telling(word);
}

void Edit(std::vector<uint8_t>& image, std::vector<std::vector<uint8_t>>& members, const uint8_t* e)
{
    const uint8_t k = e[0], a = e[1], b = e[2], c = e[3];
    const uint32_t v = Le32(e + 4);
    const SCRIPT* script = nullptr;
    switch (k % 8) {
    case 0: {  // any 4 bytes of the project image
        const size_t at = (a | b << 8 | c << 16) % (image.size() - 3);
        Put(image, at, static_cast<int32_t>(v));
        break;
    }
    case 1: {  // a cell's command, as the catalogue places it, its resources of the kinds it names
        const size_t at = CellAt(a, b, c, &script);
        if (at == SIZE_MAX) break;
        const ZD_COMMAND_INFO& info = CommandCatalogue[v % CMD_COUNT];
        std::memset(image.data() + at, 0, CELL);
        Put(image, at + 0, info.Group);
        Put(image, at + 4, info.Slot);
        Put(image, at + 8, info.OutDir);
        Put(image, at + 12, (v >> 8) & 4u ? static_cast<int32_t>((v >> 9) % 3) : info.Wait);
        Put(image, at + 16, static_cast<int32_t>((v >> 12) % 8));
        for (const ZD_COMMAND_DEFAULT& d : info.Defaults) Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(d.Param), d.Value);
        for (const ZD_COMMAND_GUID& g : info.Guids) Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(g.Param), GuidFor(g.Kind, v >> 16, script));
        break;
    }
    case 2: {  // a parameter of a cell
        const size_t at = CellAt(a, b, c);
        if (at != SIZE_MAX) Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(v % 16), Telling(v >> 4));
        break;
    }
    case 3: {  // where a cell sends its thread, its wait and its frame count
        const size_t at = CellAt(a, b, c);
        if (at == SIZE_MAX) break;
        static const int32_t dirs[] = {-1, 0, 1, 2}, waits[] = {0, 1, 2, 5};
        switch (v % 3) {
        case 0: Put(image, at + 8, dirs[(v >> 2) % 4]); break;
        case 1: Put(image, at + 12, waits[(v >> 2) % 4]); break;
        default: Put(image, at + 16, Telling(v >> 2)); break;
        }
        break;
    }
    case 4: {  // a child, a shot, a bullet pattern or a conversion of the object's own kind
        const size_t at = CellAt(a, b, c, &script, true);
        if (at == SIZE_MAX || !script || script->Owners.empty()) break;
        static const ZD_COMMAND own[] = {CMD_CHILD, CMD_SHOOT, CMD_DANMAKU, CMD_CONVERT};
        const ZD_COMMAND_INFO& info = CommandCatalogue[own[v % 4]];
        // On down, stay (once a frame) or at once again (a loop without a wait).
        static const int32_t dirs[] = {0, -1, 2, 0};
        std::memset(image.data() + at, 0, CELL);
        Put(image, at + 0, info.Group);
        Put(image, at + 4, info.Slot);
        Put(image, at + 8, dirs[(v >> 2) % 4] == 0 ? info.OutDir : dirs[(v >> 2) % 4]);
        Put(image, at + 12, static_cast<int32_t>((v >> 4) % 3));  // no wait, the effect's, or timed
        Put(image, at + 16, static_cast<int32_t>((v >> 6) % 4));
        for (const ZD_COMMAND_DEFAULT& d : info.Defaults) Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(d.Param), d.Value);
        for (const ZD_COMMAND_GUID& g : info.Guids)
            Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(g.Param),
                g.Kind == MNG_OBJECT ? *Pick(script->Owners, v >> 8) : GuidFor(g.Kind, v >> 8, script));
        break;
    }
    case 5: {  // a bullet pattern's counts and ranges
        const std::vector<size_t>* pattern = Pick(Patterns, a);
        if (pattern) Put(image, (*pattern)[b % pattern->size()], Telling(v));
        break;
    }
    case 6: {  // a group's formations: members that are groups (itself too), counts, delays
        const GROUP* group = Pick(Groups, a);
        if (!group) break;
        if (group->Forms.empty() || c % 8 == 0) {
            Put(image, group->Count, Telling(v));
            break;
        }
        const FORM& form = group->Forms[b % group->Forms.size()];
        const size_t field = c % form.Fields.size();
        if (!form.Fields[field]) break;
        int32_t value = Telling(v);
        if (field == 0) value = GuidFor(v & 1u ? MNG_GROUP : MNG_OBJECT, v >> 1, nullptr);
        if (field == 1) value = GuidFor(MNG_SCRIPT, v, nullptr);
        Put(image, form.Fields[field], value);
        break;
    }
    default: {  // an image's header: its size, planes or depth
        const IMAGEFIELD* f = Pick(ImageFields, a | b << 8);
        if (f) Put(members[f->Member], f->At, Telling(v), f->BigEndian);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Dir.empty()) Init();
    std::vector<uint8_t> image = Game.ProjectImage;
    if (image.size() < 4 || size < START) return 0;
    std::vector<std::vector<uint8_t>> members;
    members.reserve(Game.Members.size());
    for (const auto& member : Game.Members) members.push_back(member.second);
    for (size_t i = START; i + EDIT <= size && i < START + MAX_EDITS * EDIT; i += EDIT) Edit(image, members, data + i);

    ZD_ARCHIVE_WRITER writer;
    writer.SetEntry0(std::move(image));
    for (size_t m = 0; m < members.size(); m++) writer.Add(Game.Members[m].first, std::move(members[m]));
    if (!writer.Save(Dir + "/game.dat")) std::abort();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Work, ec)) std::filesystem::remove(e.path(), ec);

    ZD_RUN_OPTIONS options;
    options.GameDir = Dir;
    options.DrawEvery = DRAW_EVERY;
    options.WorkDir = Work;
    // Mostly straight into a stage (the first byte's low two bits not both clear), at a frame the
    // second byte gives; else from the title, through the menus.
    const int32_t* stage = (data[0] & 3u) ? Pick(StageGuids, data[0] >> 2) : nullptr;
    if (stage) {
        options.Launch.StartGuid = *stage;
        options.Launch.StartFrame = data[1] * 16;
        options.Frames = FRAMES_IN_STAGE;
        options.Words = StageWords;
    } else {
        options.Frames = FRAMES_FROM_TITLE;
        options.Words = TitleWords;
    }
    const auto end = CLOCK::now() + RUN_TIME;
    // Frames slow down as objects that spend their budget pile up: a slow frame ends the run, so
    // that it stays short, after one more frame that is drawn. Drawn too is the frame after the
    // live objects jump: what grew in a frame (a chain of children, say) is walked by the drawing.
    CLOCK::time_point last{};  // the first ask comes after the start-up
    long frame = 0;
    bool ending = false, drawNext = false;
    int32_t objects = 0;
    options.KeepGoing = [&] {
        const auto now = CLOCK::now();
        const bool slow = last != CLOCK::time_point{} && now - last > SLOW_FRAME;
        last = now;
        bool go = !ending;
        if (go && (now >= end || slow)) ending = drawNext = true;
        FrameNumber = frame++;
        FrameStartNs = go ? NowNs() : 0;
        return go;
    };
    options.DrawFrame = [&](long) {
        const bool draw = drawNext;
        drawNext = false;
        return draw;
    };
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        FrameStartNs = 0;
        if (f.Objects > ZR_GAME::LIVE_OBJECTS_MAX) Finding("live objects", f.Frame, f.Objects, ZR_GAME::LIVE_OBJECTS_MAX);
        if (f.Objects > objects + 1000) drawNext = true;
        objects = f.Objects;
    };
    BaselineMb = ResidentMb();
    std::string error;
    RunGame(options, &error);
    FrameStartNs = 0;
    BaselineMb = -1;
    return 0;
}
