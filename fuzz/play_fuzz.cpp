// The sample game played with damaged data. An input is a start (2 bytes) and a list of edits
// (8 bytes each) to what a hostile game is made of: entries and children of the root under hashes
// in a stride, script cells (the command, its parameters,
// its direction, wait and frame count, a child or a shot of the object's own kind), bullet-pattern
// counts, lifetimes and intervals, group formations, joints (their count, control and trace span),
// the counts of definitions, of their records and of a stage's placements, the headers of the
// images and the formats of the sounds in the archive, any 4 bytes of the project image, a music
// made a crafted Ogg Vorbis file (huge codebooks, many chained links), a loop without a wait
// around children of two draw orders, the naming of a stage or the on-wall query, and lists made
// tens of thousands long: a stage's layers (of a kind, hit or not), a group's formation, the
// stage list. Most
// inputs still parse into a game that is nearly the sample game with a few things changed. The
// game is played for a few hundred frames with the ship firing, bombing and moving, some frames
// drawn, its sounds built and mixed on a memory device, from its title or straight into a stage as
// a test play starts one. Any crash or sanitizer report is a fault; so are a frame that takes more
// CPU time than the budgets of script steps and objects allow, live objects past their ceiling,
// and heap past what the game needs at that ceiling: each is reported as a finding while it
// happens. So is work past what a structure promises, by the counts the game keeps, whatever the
// machine's speed (WORKWATCH): after each frame, the draw lists' probes above 34 per object that
// lived in the frame (each joins one list and halves a table of at most 2^16 draw orders: 17,
// twice that), the layers looked at above twice the stage's layers and the frame's layer entries,
// those entries past their ceiling, formation slots looked at above twice the objects that lived,
// wall and attack tests past their ceilings, charged walks' entries above 65 per script step of
// the frame's ceiling plus the image's bytes, emitter-list scans above eight lists at the ceiling;
// and, after each frame and after a run that played none, the record tree's index work since the
// load began above 16 n log2 n for n = the image's bytes / 8 (the most entries and children it
// holds: a sort of the keys and searches cost about 1.5 n log2 n on the heaviest seeds). A run that slows down within those bounds (objects that spend their step budget every
// frame) ends early, so that it stays short, unless its heap is still growing fast: that growth is
// followed up to its bound.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <unordered_map>
#include <time.h>
#include <unistd.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define PLAY_FUZZ_ASAN_HEAP 1
#endif
#endif

// The decoder for the sample game's images, once, as they are stored again (see Plain).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "audio/zd_audio.h"
#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_shoot.h"
#include "zd_mng.h"
#include "zd_music_games.h"
#include "zd_run.h"
#include "zd_sample_game.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zd_stage.h"
#include "zr_contact.h"
#include "zr_formations.h"
#include "zr_game.h"
#include "zr_object.h"

extern char** environ;

namespace {

constexpr size_t START = 2, EDIT = 8, MAX_EDITS = 48;
constexpr long FRAMES_FROM_TITLE = 360, FRAMES_IN_STAGE = 200, DRAW_EVERY = 50;
// Times are CPU time of the thread that plays: a machine loaded by other work stretches the wall
// clock of a frame tenfold and more, and neither the run's length nor a finding may hang on that.
constexpr int64_t MS = 1000000;  // nanoseconds
constexpr int64_t RUN_TIME = 1500 * MS;
constexpr int64_t SLOW_FRAME = 250 * MS;
// A frame of this build at the object ceiling with every object spending its whole step budget
// takes about two seconds (a tenth of that optimised); without the frame's budget of script
// steps it took minutes. A frame past this is no frame the budgets allow.
constexpr int64_t FRAME_BOUND = 15000 * MS;
// Heap a run may hold beyond what it held when the run began, by the allocator's own count.
// Scripted objects held at the object ceiling, some lost and made again every frame, hold about
// 150 MB of it (as much as optimised: the count leaves out the sanitizer's redzones). libFuzzer's
// own limit on the process's resident size comes later and names neither a frame nor what grew.
constexpr int64_t MB = 1 << 20;
constexpr int64_t HEAP_BOUND = 1024 * MB;
// A frame that leaves this much more heap held than the frame before keeps the run going past a
// slow frame and past the run's time: memory that grows frame by frame is followed up to its
// bound (at most HEAP_BOUND / HEAP_GROWING frames more), not left as a slow run.
constexpr int64_t HEAP_GROWING = 64 * MB;
constexpr uint32_t B0 = 0x1, BOMB = 0x4, UP = 0x1000, DOWN = 0x2000, LEFT = 0x4000, RIGHT = 0x8000;
constexpr size_t CELL = 96, CELL_PARAMS = 32;
// The frames of sound the memory device mixes after each game frame.
constexpr uint32_t MIX_FRAMES = 735;

// Where in the project image an edit lands: offsets of 4-byte values and of cell arrays.
struct SHEET {
    size_t At;       // the first cell
    int32_t Cells;
    size_t Next;     // the cell a thread runs after entry 0, or SIZE_MAX
    int32_t Columns;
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
// A joint-bearing object: its attribute word, its chain's control and joint count, and the trace
// span of each stored joint.
struct JOINTED {
    size_t Attrib = 0, Control = 0, Count = 0;
    std::vector<size_t> Spans;
};
// A stored count and where it lies.
struct COUNT {
    size_t At;
    int32_t Stored;
};
// A field of a wave file's format or data chunk header.
enum WAVEFIELD { WAVE_TAG, WAVE_CHANNELS, WAVE_RATE, WAVE_BYTERATE, WAVE_ALIGN, WAVE_BITS, WAVE_DATASIZE };
struct SOUNDFIELD {
    size_t Member, At;
    WAVEFIELD Field;
};

// Entries or children for the root, Count of them, hashes Base + i * Stride.
struct HASHEDIT {
    bool Children = false;
    uint32_t Count = 0, Base = 0, Stride = 0;
};
// Of each, more than a table addressed by few bits of the hash can take in one run.
constexpr uint32_t HASHES_MAX = 1u << 18;
std::vector<HASHEDIT> HashEdits;

// Lists made long after the other edits, which their copies would move: a stage's layers (copies
// of one, of a kind), a group's formation (copies of one member), the project's stage list.
enum LISTKIND { LIST_LAYERS, LIST_FORMS, LIST_STAGES };
struct LISTEDIT {
    LISTKIND Kind;
    uint8_t A, B, C;
    uint32_t V;
};
std::vector<LISTEDIT> ListEdits;

SAMPLE_GAME_FILES Game;
std::string Dir, Work;
std::vector<uint32_t> TitleWords, StageWords;
std::vector<SCRIPT> Scripts, OwnedScripts;
std::vector<std::vector<size_t>> Patterns;  // the 4-byte fields of each bullet pattern
std::vector<GROUP> Groups;
std::vector<IMAGEFIELD> ImageFields;
std::vector<JOINTED> Jointed, Spanned;  // every object; those with stored joints
std::vector<std::vector<size_t>> Lifetimes;  // each pattern's LIFEFRAME, then INTERVAL's MIN, MAX, MODE
std::vector<COUNT> DefinitionCounts;         // MNGNUM_%02d
std::vector<COUNT> RecordCounts;             // the counted lists inside definitions
std::vector<COUNT> PlaceCounts;              // a stage's PLACENUM and PRIONUM
std::vector<SOUNDFIELD> SoundFields;
std::vector<int32_t> GuidsOf[MNG_PATH + 1];
std::vector<int32_t> StageGuids;
std::vector<std::string> StageKeys, GroupKeys;  // the definitions' children of the root
std::vector<size_t> MusicMembers;               // the archive's Ogg files

// The watch over the run, from its own thread: the CPU clock of the thread that plays, its CPU
// time at the start of the frame under way (0 between frames), and the heap the run began with
// (-1 outside a run).
std::atomic<clockid_t> GameClock{CLOCK_THREAD_CPUTIME_ID};
pthread_t GameThread{};  // set before the first frame the watch looks at
std::atomic<int64_t> FrameStartNs{0};
std::atomic<long> FrameNumber{0};
std::atomic<int64_t> BaselineBytes{-1};

int64_t CpuNs(clockid_t clock)
{
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The bytes the program holds on the heap, as the allocator counts them: AddressSanitizer's
// allocator (freed blocks waiting in its quarantine are not held), else the C library's.
int64_t HeapBytes()
{
#ifdef PLAY_FUZZ_ASAN_HEAP
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<int64_t>(m.uordblks + m.hblkhd);
#endif
}

[[noreturn]] void Finding(const char* what, long frame, long value, long bound)
{
    if (frame < 0) std::fprintf(stderr, "play_fuzz: in a run that played no frame: %s %ld, over its bound of %ld\n", what, value, bound);
    else std::fprintf(stderr, "play_fuzz: frame %ld: %s %ld, over its bound of %ld\n", frame, what, value, bound);
    std::abort();
}

// A finding of the watch: the thread that plays is stopped where it is, so that libFuzzer's
// report shows the stack of the frame that went over (what grew, what took the time).
[[noreturn]] void FindingInFrame(const char* what, long frame, long value, long bound)
{
    if (frame < 0) std::fprintf(stderr, "play_fuzz: before the first frame (loading, start-up): %s %ld, over its bound of %ld\n", what, value, bound);
    else std::fprintf(stderr, "play_fuzz: frame %ld: %s %ld, over its bound of %ld\n", frame, what, value, bound);
    if (pthread_kill(GameThread, SIGABRT) != 0) std::abort();
    for (;;) pause();
}

// What a frame's walks look at, by the counts the game keeps, against what each structure
// promises: a count past its bound is a walk that grows faster than what it walks, whatever the
// machine's speed. Each bound is stated where it is checked.
class WORKWATCH {
public:
    // The count of the record tree's index work and the image's size as the run begins.
    void Begin(size_t imageBytes)
    {
        IndexWorkAtStart = HashIndexWork();
        // An entry or a child takes at least 8 bytes of the image, so this many at most are indexed.
        const double n = std::max(1024.0, static_cast<double>(imageBytes) / 8.0);
        IndexWorkBound = static_cast<int64_t>(INDEX_WORK_PER_KEY * n * std::log2(n));
        ImageBytes = static_cast<int64_t>(imageBytes);
        Started = false;
        Seen.clear();
    }

    // The record tree's indexes sort their keys once and then search them: their work over a run
    // (the load, and any lookup after it) stays within c * n * log2(n) for the n keys the image
    // can hold, c = INDEX_WORK_PER_KEY.
    void CheckIndexWork(long frame) const
    {
        const int64_t work = static_cast<int64_t>(HashIndexWork() - IndexWorkAtStart);
        if (work > IndexWorkBound) Finding("record-tree index keys placed and compared", frame, work, IndexWorkBound);
    }

    void AfterFrame(const ZD_RUN_FRAME& f)
    {
        CheckIndexWork(f.Frame);
        const ZR_GAME* game = pGame;
        if (!game) return;
        const int64_t probes = DrawListProbes(*game);
        const int64_t slots = game->Formations().SlotsSeen(), walked = game->WalkedEntries;
        const int64_t wallTests = game->Contacts().WallTests, attackTests = game->Contacts().AttackTests;
        const int64_t looked = game->LayersLookedAt, scans = game->Emitters.Scans();
        const int32_t serial = game->NextSerial;
        const int64_t layers = game->pStage ? game->pStage->PrioList.Count : 0;
        if (Started) {
            // Objects that lived in the frame: those alive before it and those it made.
            const int64_t made = std::max<int64_t>({0, int64_t(serial) - LastSerial, int64_t(f.Objects) - LastObjectCount});
            const int64_t lived = LastObjectCount + made;
            // Each object joins its parent's draw list at most once a frame, and finds its place
            // by halving the list's table of distinct draw orders: at most bit_width(objects)
            // probes; twice that as margin.
            const int64_t probeBound = lived * PROBES_PER_INSERTION;
            if (probes > probeBound) Finding("draw-list probes in one frame", f.Frame, probes, probeBound);
            // The object pass groups the stage's layers once, then each object looks at the layers of
            // its kind it joins, all objects together at most the frame's ceiling of layer entries;
            // twice that as margin (a stage change may bring a second stage's layers).
            if (game->LayerEntries > ZR_GAME::LAYER_ENTRIES_MAX)
                Finding("object-layer entries in one frame", f.Frame, game->LayerEntries, ZR_GAME::LAYER_ENTRIES_MAX);
            const int64_t lookedBound = 2 * (std::max(layers, LastLayers) + game->LayerEntries) + 64;
            if (looked - LastLooked > lookedBound) Finding("layers looked at in one frame", f.Frame, looked - LastLooked, lookedBound);
            // A leaving formation member finds its slot through the index by serial: one look each,
            // and at most every object that lived leaves; twice that as margin.
            if (slots - LastSlots > 2 * lived + 64) Finding("formation slots looked at in one frame", f.Frame, slots - LastSlots, 2 * lived + 64);
            // One wall pass and one attack pass a frame, each cut at its ceiling.
            if (wallTests - LastWallTests > ZR_CONTACTS::WALL_TESTS_MAX)
                Finding("wall tests in one frame", f.Frame, wallTests - LastWallTests, ZR_CONTACTS::WALL_TESTS_MAX);
            if (attackTests - LastAttackTests > ZR_CONTACTS::ATTACK_TESTS_MAX)
                Finding("attack tests in one frame", f.Frame, attackTests - LastAttackTests, ZR_CONTACTS::ATTACK_TESTS_MAX);
            // A charged walk pays a script step for each entry past the free ones, and a frame has
            // its ceiling of steps: every step walks at most the free entries and one more for
            // each step it pays; the walk that spends the frame's last steps is at most a list the
            // image holds, at most its bytes long.
            const int64_t walkedBound = (ZR_GAME::WALK_FREE_ENTRIES + 1) * int64_t(ZR_GAME::SCRIPT_STEPS_MAX) + ImageBytes;
            if (walked - LastWalked > walkedBound) Finding("entries of charged walks in one frame", f.Frame, walked - LastWalked, walkedBound);
            // The emitter list is walked whole by the frame's update, its close-up and the sweep at
            // the end of a batch of destructions, and a stop walks its owner's chain alone: a few
            // passes over a list of at most the ceiling.
            if (scans - LastScans > EMITTER_SCANS_BOUND) Finding("emitter-list scans in one frame", f.Frame, scans - LastScans, EMITTER_SCANS_BOUND);
        }
        Started = true;
        LastObjectCount = f.Objects;
        LastSerial = serial;
        LastSlots = slots;
        LastWalked = walked;
        LastWallTests = wallTests;
        LastAttackTests = attackTests;
        LastLooked = looked;
        LastScans = scans;
        LastLayers = layers;
    }

private:
    static constexpr double INDEX_WORK_PER_KEY = 16.0;
    static constexpr int64_t PROBES_PER_INSERTION = 2 * std::bit_width(static_cast<uint64_t>(ZR_GAME::LIVE_OBJECTS_MAX));
    static constexpr int64_t EMITTER_SCANS_BOUND = 8 * int64_t(ZR_EMITTERS::LIVE_EMITTERS_MAX);

    // The draw-list probes of this frame, from the lists' counts since each was made. A list
    // first seen (an object made this frame, or at an address a gone object had) sets its start;
    // an object gone in the frame takes its probes with it.
    int64_t DrawListProbes(const ZR_GAME& game)
    {
        int64_t probes = 0;
        Next.clear();
        for (const ZR_OBJECT* o : game.LiveObjects()) {
            if (!o) continue;
            const int32_t now = o->DrawChildren.RunProbes;
            const auto it = Seen.find(o);
            if (it != Seen.end() && it->second.first == o->Serial()) probes += int64_t(now) - it->second.second;
            Next[o] = {o->Serial(), now};
        }
        Seen.swap(Next);
        return probes;
    }

    uint64_t IndexWorkAtStart = 0;
    int64_t IndexWorkBound = 0, ImageBytes = 0;
    bool Started = false;
    int64_t LastObjectCount = 0, LastSlots = 0, LastWalked = 0, LastWallTests = 0, LastAttackTests = 0, LastLooked = 0, LastScans = 0,
            LastLayers = 0;
    int32_t LastSerial = 0;
    std::unordered_map<const ZR_OBJECT*, std::pair<int32_t, int32_t>> Seen, Next;
};
WORKWATCH Counts;

[[noreturn]] void Watch()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int64_t start = FrameStartNs.load();
        if (start != 0) {
            const int64_t used = CpuNs(GameClock.load()) - start;
            if (used > FRAME_BOUND) FindingInFrame("milliseconds of CPU time in one frame", FrameNumber.load(), used / MS, FRAME_BOUND / MS);
        }
        const int64_t baseline = BaselineBytes.load();
        if (baseline < 0) continue;
        const int64_t held = HeapBytes() - baseline;
        if (held > HEAP_BOUND) FindingInFrame("megabytes of heap held", FrameNumber.load(), held / MB, HEAP_BOUND / MB);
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

// A process of its own removes the game's folder once this one has ended, however it ends: an
// abort, a sanitizer's report, libFuzzer's time-out and memory limit all end it without its exit
// handlers. The process waits for the end of a pipe whose other end only this one holds; it is in a
// process group of its own, so an interrupt at the terminal leaves it to do its work.
void RemoveDirAtEnd()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* args[] = {"sh", "-c", "cat >/dev/null; rm -rf -- \"$1\"", "sh", Dir.c_str(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[0]);  // the write end stays open for as long as this process lives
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
            SHEET sheet{Offset(image.data(), cells), size / static_cast<int32_t>(CELL), SIZE_MAX, std::max(columns, 1)};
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
    kind(MNG_OBJECT, [&](ZD_BIN* node) {
        ZD_BIN* born = node->GetChild("BORN");
        JOINTED j;
        j.Attrib = ValueAt(image.data(), node, "ATTRIB");
        j.Control = ValueAt(image.data(), born, "CONTROL");
        j.Count = ValueAt(image.data(), born, "JOINTNUM");
        const int32_t joints = born->GetInt("JOINTNUM", 0);
        for (int32_t i = 0; i < joints; i++)
            if (size_t at = ValueAt(image.data(), born->GetChildAt("JOINT", i), "TRACESPAN")) j.Spans.push_back(at);
        // Any object's chain can be switched on and lengthened; only stored joints have a span.
        if (j.Attrib && j.Control && j.Count) Jointed.push_back(j);
        if (j.Attrib && j.Control && j.Count && !j.Spans.empty()) Spanned.push_back(j);
    });
    kind(MNG_DANMAK, [&](ZD_BIN* node) {
        std::vector<size_t> fields;
        if (size_t at = ValueAt(image.data(), node, "LIFEFRAME")) fields.push_back(at);
        for (const char* key : {"MIN", "MAX", "MODE"})
            if (size_t at = ValueAt(image.data(), node->GetChild("INTERVAL"), key)) fields.push_back(at);
        if (fields.size() == 4) Lifetimes.push_back(fields);
    });
    for (int32_t k = 1; k <= MNG_PATH; k++)
        if (size_t at = ValueAt(image.data(), root, ZD_KEY("MNGNUM_%02d", k))) DefinitionCounts.push_back({at, static_cast<int32_t>(Le32(image.data() + at))});
    // Every counted list a definition reads, wherever it lies in the tree.
    static const char* const counted[] = {"SHEETNUM", "LOGICNUM", "SPRGUIDNUM", "SCTGUIDNUM", "EFFECTNUM", "PARTSNUM",
                                          "FORMNUM", "POINTNUM", "PTN_NUM", "ANIM_NUM", "FRAMENUM", "POWNUM",
                                          "WEAPONNUM", "BULLETNUM", "ATTNUM", "DEFNUM", "SEEDNUM", "SWITCHNUM",
                                          "STAGENUM", "SPRITENUM", "PLAYERNUM", "DISPNUM"};
    auto walk = [&](ZD_BIN* node, int depth, auto&& self) -> void {
        for (const char* key : counted)
            if (size_t at = ValueAt(image.data(), node, key)) RecordCounts.push_back({at, static_cast<int32_t>(Le32(image.data() + at))});
        if (depth < ZD_BIN::MAX_DEPTH)
            for (ZD_BIN* child : node->Children) self(child, depth + 1, self);
    };
    walk(root, 0, walk);
    kind(MNG_STAGE, [&](ZD_BIN* node) {
        for (const char* key : {"PLACENUM", "PRIONUM"})
            if (size_t at = ValueAt(image.data(), node, key)) PlaceCounts.push_back({at, static_cast<int32_t>(Le32(image.data() + at))});
    });
    for (const SCRIPT& script : Scripts)
        if (!script.Owners.empty()) OwnedScripts.push_back(script);
    StageGuids = GuidsOf[MNG_STAGE];
    for (auto [k, keys] : {std::pair{MNG_STAGE, &StageKeys}, std::pair{MNG_GROUP, &GroupKeys}})
        for (int32_t i = 0, n = root->GetInt(ZD_KEY("MNGNUM_%02d", k), 0); i < n; i++)
            if (!root->GetChild(ZD_KEY("MNG_%02d_%04d", k, i))->IsEmptyNode()) keys->push_back(ZD_KEY("MNG_%02d_%04d", k, i).c_str());
    delete root;

    // PNG: width and height in the header chunk, big-endian; BMP: width, height, planes and depth.
    for (size_t m = 0; m < Game.Members.size(); m++) {
        const std::vector<uint8_t>& bytes = Game.Members[m].second;
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) MusicMembers.push_back(m);
        if (bytes.size() >= 24 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
            ImageFields.push_back({m, 16, true});
            ImageFields.push_back({m, 20, true});
        } else if (bytes.size() >= 30 && bytes[0] == 'B' && bytes[1] == 'M') {
            ImageFields.push_back({m, 18, false});
            ImageFields.push_back({m, 22, false});
            ImageFields.push_back({m, 26, false});
        }
        // RIFF WAVE: the fields of the first "fmt " chunk and the size of the first "data" chunk.
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) continue;
        bool format = false, data = false;
        for (size_t at = 12; at + 8 <= bytes.size() && !(format && data);) {
            const size_t size = Le32(bytes.data() + at + 4);
            if (!format && std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= bytes.size()) {
                format = true;
                static const std::pair<WAVEFIELD, size_t> fields[] = {{WAVE_TAG, 0},      {WAVE_CHANNELS, 2}, {WAVE_RATE, 4},
                                                                      {WAVE_BYTERATE, 8}, {WAVE_ALIGN, 12},   {WAVE_BITS, 14}};
                for (const auto& [field, offset] : fields) SoundFields.push_back({m, at + 8 + offset, field});
            }
            if (!data && std::memcmp(bytes.data() + at, "data", 4) == 0) {
                data = true;
                SoundFields.push_back({m, at + 4, WAVE_DATASIZE});
            }
            at += 8 + size + (size & 1);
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
    // The player binds the decoder before any game, so the music a stage plays is opened and decoded.
    if (BindVorbis() != VORBIS_BOUND) {
        std::fprintf(stderr, "play_fuzz: the music decoder could not be bound: %s\n", VorbisBindFailure().c_str());
        std::abort();
    }
    VorbisSetCPUType(VorbisDetectCPU());
    char path[] = "/tmp/zd_play_fuzz_XXXXXX";
    if (!mkdtemp(path)) std::abort();
    Dir = path;
    Work = Dir + "/work";
    std::filesystem::create_directories(Work);
    std::atexit(RemoveDir);
    RemoveDirAtEnd();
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

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    if (at + 2 > bytes.size()) return;
    bytes[at] = static_cast<uint8_t>(v), bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Values that sit on the edges data is checked against, or the word itself.
int32_t Telling(uint32_t word)
{
    static const int32_t table[] = {0, 1, 2, -1, 7, 255, 256, 1000, 16384, 16385, 65535, 65536, 1 << 20, INT32_MAX, INT32_MIN};
    const uint32_t pick = word & 15u;
    return pick < 15 ? table[pick] : static_cast<int32_t>(word >> 4);
}

// A count near the one stored, one far past it, or a telling value.
int32_t CountNear(int32_t stored, uint32_t word)
{
    const int64_t s = stored;
    const int64_t near[] = {0, 1, s - 1, s + 1, s * 2, s + 1000, 65535, 65536, 1 << 20, INT32_MAX, -1};
    const uint32_t pick = word % 16u;
    const int64_t v = pick < 11 ? near[pick] : Telling(word >> 4);
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Lifetimes and intervals of an emitter: a frame, a few, a long life, one that never ends.
int32_t LifeFrames(uint32_t word)
{
    static const int32_t table[] = {0, 1, 2, 60, 600, 6000, 65535, 1 << 20, INT32_MAX, -1, INT32_MIN};
    const uint32_t pick = word % 12u;
    return pick < 11 ? table[pick] : Telling(word >> 4);
}

// What a wave header's field may say: what players meet, the edges, nonsense.
uint32_t WaveValue(WAVEFIELD field, uint32_t word)
{
    static const uint32_t tags[] = {1, 3, 2, 0xFFFE, 0, 6, 7, 0x55};
    static const uint32_t channels[] = {1, 2, 0, 3, 6, 8, 255, 65535};
    static const uint32_t rates[] = {44100, 22050, 11025, 8000, 48000, 96000, 1, 0, 7, 192000, 0x7FFFFFFF, 0xFFFFFFFF};
    static const uint32_t aligns[] = {1, 2, 4, 0, 3, 6, 8, 65535};
    static const uint32_t bits[] = {8, 16, 24, 32, 0, 1, 12, 64, 65535};
    static const uint32_t sizes[] = {0, 1, 2, 3, 4, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
    auto pick = [&](const auto& table) { return table[(word >> 1) % (sizeof table / sizeof table[0])]; };
    // Half the time any value of the field's width.
    if (word & 1u) return field == WAVE_RATE || field == WAVE_BYTERATE || field == WAVE_DATASIZE ? word >> 1 : (word >> 1) & 0xFFFFu;
    switch (field) {
    case WAVE_TAG: return pick(tags);
    case WAVE_CHANNELS: return pick(channels);
    case WAVE_RATE:
    case WAVE_BYTERATE: return pick(rates);
    case WAVE_ALIGN: return pick(aligns);
    case WAVE_BITS: return pick(bits);
    default: return pick(sizes);
    }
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

// Lengths that hurt a walk done per step, per frame or per load: past the sample game's by far,
// up to what the object ceiling and a few hundred thousand records take.
int32_t Many(uint32_t word)
{
    static const int32_t table[] = {2, 64, 65, 1000, 4000, 16384, 20000, 65535, 65536, 100000};
    return table[word % std::size(table)];
}

// A crafted Ogg Vorbis file: one link whose setup header declares codebooks of 2^n entries, a
// chain of tiny links, or a small link followed by one of huge codebooks that only decoding
// across the chain reaches. Made once for each shape: the chains run to megabytes.
const std::vector<uint8_t>& CraftedMusic(uint32_t form, uint32_t word)
{
    static const uint32_t bits[] = {1, 8, 12, 15, 16, 17, 18, 20, 22, 23};  // the header holds 24 bits
    static const uint32_t links[] = {2, 255, 256, 257, 1000, 4000, 20000, 65536};
    static std::vector<std::pair<uint64_t, std::vector<uint8_t>>> made;
    const uint32_t books = 1 + (word >> 8) % 4, entries = 1u << bits[word % std::size(bits)];
    const uint64_t key = form % 3 == 1 ? uint64_t(1) << 40 | links[word % std::size(links)] : uint64_t(form % 3) << 40 | uint64_t(books) << 32 | entries;
    for (const auto& [k, bytes] : made)
        if (k == key) return bytes;
    std::vector<uint8_t> bytes;
    switch (form % 3) {
    case 0: bytes = TinyVorbis(0x5A4D0100, books, entries); break;
    case 1: bytes = ChainedVorbis(links[word % std::size(links)]); break;
    default: {
        bytes = TinyVorbis(0x5A4D0100);
        const std::vector<uint8_t> second = TinyVorbis(0x5A4D0101, books, entries);
        bytes.insert(bytes.end(), second.begin(), second.end());
        break;
    }
    }
    made.emplace_back(key, std::move(bytes));
    return made.back().second;
}

// A new last child of the node, with no data area: a new node's first area is far larger than a
// record's, and a few hundred thousand of them would pass the fuzzer's memory.
ZD_BIN* BareChild(ZD_BIN* parent, uint32_t hash)
{
    ZD_BIN* child = parent->CreateChild("");
    child->Hash = hash;
    if (child->OwnsData) std::free(child->pData);
    child->pData = nullptr;
    child->OwnsData = false;
    child->DataSize = child->DataCapacity = 0;
    return child;
}

// A cell written whole: the command, where its thread goes next (down), no wait, its parameters.
void PutCell(std::vector<uint8_t>& image, size_t at, int32_t group, int32_t slot, std::initializer_list<std::pair<int, int32_t>> params)
{
    if (at + CELL > image.size()) return;
    std::memset(image.data() + at, 0, CELL);
    Put(image, at + 0, group);
    Put(image, at + 4, slot);
    for (const auto& [param, value] : params) Put(image, at + CELL_PARAMS + 4 * static_cast<size_t>(param), value);
}

// A loop without a wait, of a count no run ends, down the column from the cell the edit names in
// a script that objects run: its body makes children linked to the object in two draw orders, or
// names a stage (a walk of the stage list), or asks whether the object is on a wall (a walk of the
// stage's hit layers). The step budgets alone end each frame's share of it.
void LoopEdit(std::vector<uint8_t>& image, uint8_t a, uint8_t b, uint8_t c, uint32_t v)
{
    const SCRIPT* s = Pick(OwnedScripts, a);
    if (!s || s->Sheets.empty()) return;
    const SHEET& sheet = s->Sheets[b < 128 ? 0 : b % s->Sheets.size()];
    int64_t first = (c & 3) == 0 && sheet.Next != SIZE_MAX ? static_cast<int64_t>((sheet.Next - sheet.At) / CELL) : (c >> 2) % sheet.Cells;
    if (first + 3 * int64_t(sheet.Columns) >= sheet.Cells) first %= sheet.Columns;  // its column from the top
    if (first + 3 * int64_t(sheet.Columns) >= sheet.Cells) return;
    auto row = [&](int r) { return sheet.At + static_cast<size_t>(first + int64_t(r) * sheet.Columns) * CELL; };
    PutCell(image, row(0), 3, 2, {{1, INT32_MAX}});
    for (int r = 1; r <= 2; r++) {
        switch (v % 4) {
        case 0:
        case 1: {
            // Orders at both ends (drawn after the parent, and before it), or any two.
            const int32_t order = (v & 4u) ? (r == 1 ? 0 : 9) : static_cast<int32_t>((v >> (r * 4)) % 10);
            const int32_t object = (v & 8u) && !s->Owners.empty() ? *Pick(s->Owners, v >> 12) : GuidFor(MNG_OBJECT, v >> 12, s);
            PutCell(image, row(r), 5, 3, {{1, object}, {5, order}});
            break;
        }
        case 2: PutCell(image, row(r), 3, 17, {{0, GuidFor(MNG_STAGE, v >> 2, nullptr)}}); break;
        default: PutCell(image, row(r), 10, 1, {{0, 13}, {2, 4}}); break;  // on a wall, into variable 4
        }
    }
    PutCell(image, row(3), 3, 3, {});
}

// The node's area with 4-byte entries appended under the keys' hashes; the entries already there
// come first and win.
void AppendEntries(ZD_BIN* node, const std::vector<std::pair<uint32_t, int32_t>>& entries)
{
    std::vector<uint8_t> area(node->pData, node->pData + node->DataSize);
    for (const auto& [hash, value] : entries) {
        const uint32_t word = (hash & 0x7FFFFFFFu) << 1, u = static_cast<uint32_t>(value);
        for (uint32_t w : {word, u})
            for (int i = 0; i < 4; i++) area.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    if (node->OwnsData) std::free(node->pData);
    node->OwnsData = true;
    node->pData = static_cast<uint8_t*>(std::malloc(area.size() ? area.size() : 1));
    if (!node->pData) std::abort();
    if (!area.empty()) std::memcpy(node->pData, area.data(), area.size());
    node->DataSize = node->DataCapacity = static_cast<int32_t>(area.size());
}

// A deep copy of a node under another hash, as the parent's last child.
ZD_BIN* CopyChild(ZD_BIN* parent, const ZD_BIN* from, uint32_t hash)
{
    ZD_BIN* to = BareChild(parent, hash);
    if (from->DataSize > 0) {
        to->pData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(from->DataSize)));
        if (!to->pData) std::abort();
        std::memcpy(to->pData, from->pData, static_cast<size_t>(from->DataSize));
        to->OwnsData = true;
        to->DataSize = to->DataCapacity = from->DataSize;
    }
    for (const ZD_BIN* child : from->Children) CopyChild(to, child, child->Hash);
    return to;
}

// A counted list of children made `count` longer with copies of one of them, `change` applied to
// each copy; the stored count says the new length.
void Lengthen(ZD_BIN* node, const char* countKey, const char* name, uint32_t pick, int32_t count, const std::function<void(ZD_BIN*)>& change)
{
    const int32_t stored = std::clamp<int32_t>(node->GetInt(countKey, 0), 0, static_cast<int32_t>(node->Children.Count));
    ZD_BIN* from = node->GetChildAt(name, static_cast<int32_t>(pick % static_cast<uint32_t>(std::max(stored, 1))));
    if (from->IsEmptyNode()) return;
    if (count == 0) {
        change(from);
        return;
    }
    for (int32_t i = 0; i < count; i++) change(CopyChild(node, from, HashName(ZD_INDEXEDKEY(name, stored + i))));
    node->WriteInt(countKey, stored + count);
}

void ApplyListEdit(ZD_BIN* root, const LISTEDIT& e)
{
    switch (e.Kind) {
    case LIST_LAYERS: {  // copies of a layer behind the others, of a kind, hit by the ship or not; or the layer itself
        const std::string* key = Pick(StageKeys, e.A);
        if (!key) break;
        static const int32_t kinds[] = {0, 1, 2, 3, 4, -1, INT32_MIN, INT32_MAX};
        const int32_t kind = kinds[e.V % 8], count = (e.C & 1) ? 0 : Many(e.V >> 3);
        Lengthen(root->GetChild(*key), "PRIONUM", "PRIO", e.B, count, [&](ZD_BIN* layer) {
            if (e.C & 2) layer->WriteInt("KIND", kind);
            if (e.C & 4) layer->WriteInt("HITMY", 1);
            if (count) layer->WriteInt("ID", 100);  // named by no scroll command
        });
        break;
    }
    case LIST_FORMS: {  // copies of a member, all at once and far off the field (so leaving together), or as they were
        const std::string* key = Pick(GroupKeys, e.A);
        if (!key) break;
        Lengthen(root->GetChild(*key), "FORMNUM", "FORM", e.B, Many(e.V), [&](ZD_BIN* form) {
            if (e.C & 1) form->WriteInt("DELAY", 0);
            if (e.C & 2) form->WriteInt("OFFSETX", -4000), form->WriteInt("OFFSETY", 0);
        });
        break;
    }
    case LIST_STAGES: {  // the stage list longer: every added place one stage (the second, say), the first kept first
        ZD_BIN* list = root->GetChild("STAGE");
        const int32_t stored = std::max(list->GetInt("STAGENUM", 0), 0), count = Many(e.V);
        const int32_t guid = stored ? list->GetInt(ZD_KEY("STAGE%04d", static_cast<int32_t>((1u + e.B) % static_cast<uint32_t>(stored))), 0) : 0;
        if (list->IsEmptyNode() || stored > INT32_MAX - count) break;
        list->WriteInt("STAGENUM", stored + count);
        std::vector<std::pair<uint32_t, int32_t>> entries;
        for (int32_t i = stored; i < stored + count; i++) entries.emplace_back(HashName(ZD_KEY("STAGE%04d", i)), guid);
        AppendEntries(list, entries);
        break;
    }
    }
}

// The collected list edits, on the image after the others.
void ApplyListEdits(std::vector<uint8_t>& image)
{
    if (ListEdits.empty()) return;
    std::unique_ptr<ZD_BIN> root(ZD_BIN::FromImage(image.data(), image.size()));
    if (!root) return;
    for (const LISTEDIT& e : ListEdits) ApplyListEdit(root.get(), e);
    size_t size = 0;
    uint8_t* bytes = root->Finalize(&size);
    root.reset();  // its nodes point into the image
    image.assign(bytes, bytes + size);
    std::free(bytes);
}

// The kinds of edit that share the eighth of the edits the image headers once had to themselves;
// an edit of kind 7 stays an image header's, as the seeds made before them say. Kinds are added
// after the others: the committed seeds use only the first two.
void EditMore(std::vector<uint8_t>& image, std::vector<std::vector<uint8_t>>& members, const uint8_t* e)
{
    const uint8_t k = e[0] >> 3, a = e[1], b = e[2], c = e[3];
    const uint32_t v = Le32(e + 4);
    switch (k % 12) {
    case 0: {  // an image's header: its size, planes or depth
        const IMAGEFIELD* f = Pick(ImageFields, a | b << 8);
        if (f) Put(members[f->Member], f->At, Telling(v), f->BigEndian);
        break;
    }
    case 1: {  // an object's joints: switched on, their count, the chain's control, the trace spans
        const JOINTED* j = b % 4 == 3 ? Pick(Spanned, a) : Pick(Jointed, a);
        if (!j) break;
        switch (b % 4) {
        case 0: {  // the joints' attribute (bit 4) on, or any one bit turned over
            const uint32_t attrib = Le32(image.data() + j->Attrib);
            Put(image, j->Attrib, static_cast<int32_t>(v & 1u ? attrib | 0x10u : attrib ^ (1u << (v >> 1) % 32)));
            break;
        }
        case 1: Put(image, j->Count, CountNear(static_cast<int32_t>(Le32(image.data() + j->Count)), v)); break;
        case 2: {
            static const int32_t controls[] = {0, 1, 2, 3, -1, 4, INT32_MIN, INT32_MAX};
            Put(image, j->Control, controls[v % 8]);
            break;
        }
        default:  // one joint's span or every joint's, as the chain sums them, often with the chain
                  // following its trace, the control that spans serve
            for (size_t i = 0; i < j->Spans.size(); i++)
                if ((c & 1) || i == c / 4 % j->Spans.size()) Put(image, j->Spans[i], Telling(v));
            if (c & 2) Put(image, j->Control, 2);
            break;
        }
        break;
    }
    case 2: {  // a pattern's lifetime, or the interval between its volleys (both ends, or the mode)
        const std::vector<size_t>* f = Pick(Lifetimes, a);
        if (!f) break;
        if (b % 3 == 0) Put(image, (*f)[0], LifeFrames(v));
        else if (b % 3 == 1) Put(image, (*f)[1], LifeFrames(v)), Put(image, (*f)[2], LifeFrames(v >> 8));
        else Put(image, (*f)[3], static_cast<int32_t>(v % 4));
        break;
    }
    case 3: {  // a count of definitions of a kind, or of the records a definition holds
        const COUNT* n = (b & 1) ? Pick(DefinitionCounts, a) : Pick(RecordCounts, a | c << 8);
        if (n) Put(image, n->At, CountNear(n->Stored, v));
        break;
    }
    case 4: {  // a stage's count of placements or of layers
        const COUNT* n = Pick(PlaceCounts, a);
        if (n) Put(image, n->At, CountNear(n->Stored, v));
        break;
    }
    case 5: {  // a sound's format: its encoding, channels, rate, alignment, depth or data size
        const SOUNDFIELD* f = Pick(SoundFields, a | b << 8);
        if (!f) break;
        const uint32_t value = WaveValue(f->Field, v);
        const bool wide = f->Field == WAVE_RATE || f->Field == WAVE_BYTERATE || f->Field == WAVE_DATASIZE;
        if (wide) Put(members[f->Member], f->At, static_cast<int32_t>(value));
        else Put16(members[f->Member], f->At, value);
        break;
    }
    case 6: {  // entries or children added to the root under hashes in a stride, taken after the
               // other edits, whose offsets they would move
        HASHEDIT h;
        h.Children = c & 1u;
        h.Count = (static_cast<uint32_t>(a | b << 8) + 1) * 4;
        // A power of two keeps the low bits; a word found by the fuzzer may be a table's bucket count.
        h.Stride = (c & 0x40u) ? v : 1u << ((c >> 1) % 32);
        h.Base = (c & 0x40u) ? (c >> 1) % 32 : v;
        HashEdits.push_back(h);
        break;
    }
    case 7: {  // a music file (or every one) made a crafted Ogg Vorbis file
        if (MusicMembers.empty()) break;
        const std::vector<uint8_t>& music = CraftedMusic(b, v);
        for (size_t i = 0; i < MusicMembers.size(); i++)
            if ((c & 1) || i == a % MusicMembers.size()) members[MusicMembers[i]] = music;
        break;
    }
    case 8: LoopEdit(image, a, b, c, v); break;
    case 9: ListEdits.push_back({LIST_STAGES, a, b, c, v}); break;
    case 10: ListEdits.push_back({LIST_LAYERS, a, b, c, v}); break;
    default: ListEdits.push_back({LIST_FORMS, a, b, c, v}); break;
    }
}

// Adds the collected hash edits to the image's root; the game's own keys stay first and win.
void ApplyHashEdits(std::vector<uint8_t>& image)
{
    if (HashEdits.empty()) return;
    std::unique_ptr<ZD_BIN> root(ZD_BIN::FromImage(image.data(), image.size()));
    if (!root) return;
    uint32_t entries = 0, children = 0;
    std::vector<uint8_t> area(root->pData, root->pData + root->DataSize);
    for (const HASHEDIT& h : HashEdits) {
        uint32_t& total = h.Children ? children : entries;
        for (uint32_t i = 0; i < h.Count && total < HASHES_MAX; i++, total++) {
            const uint32_t hash = h.Base + i * h.Stride;
            if (h.Children) {
                BareChild(root.get(), hash);
                continue;
            }
            const uint8_t word[8] = {static_cast<uint8_t>(hash << 1), static_cast<uint8_t>(hash >> 7), static_cast<uint8_t>(hash >> 15),
                                     static_cast<uint8_t>(hash >> 23), 0, 0, 0, 0};
            area.insert(area.end(), word, word + 8);
        }
    }
    // The parsed root's area lies in the image: the longer copy becomes its own.
    if (root->OwnsData) std::free(root->pData);
    root->OwnsData = true;
    root->pData = static_cast<uint8_t*>(std::malloc(area.size() ? area.size() : 1));
    if (!root->pData) std::abort();
    if (!area.empty()) std::memcpy(root->pData, area.data(), area.size());
    root->DataSize = root->DataCapacity = static_cast<int32_t>(area.size());
    size_t size = 0;
    uint8_t* bytes = root->Finalize(&size);
    image.assign(bytes, bytes + size);
    std::free(bytes);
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
        const ZD_COMMAND_INFO& info = CommandRows()[v % CommandRows().size()];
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
        const ZD_COMMAND_INFO& info = CommandInfo(own[v % 4]);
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
    default:
        EditMore(image, members, e);
        break;
    }
}

}  // namespace

// The run goes into the game's folder, and a finding ends the process there: libFuzzer's
// default prefix "./" would put the input that found it into that folder, which then goes. A
// prefix of the folder the fuzzer started in (or a relative prefix taken from it) puts it where
// libFuzzer's log says.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const std::string start = std::filesystem::current_path().string();
    bool placed = false;
    for (int i = 0; i < *argc; i++) {
        std::string arg = (*argv)[i];
        if (arg.rfind("-exact_artifact_path=", 0) == 0) placed = true;
        if (arg.rfind("-artifact_prefix=", 0) == 0) {
            placed = true;
            const std::string prefix = arg.substr(std::strlen("-artifact_prefix="));
            if (!prefix.empty() && prefix[0] != '/') arg = "-artifact_prefix=" + start + "/" + prefix;
        }
        args.push_back(arg);
    }
    if (!placed) args.push_back("-artifact_prefix=" + start + "/");
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Dir.empty()) Init();
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) GameClock = clock;
    GameThread = pthread_self();
    std::vector<uint8_t> image = Game.ProjectImage;
    if (image.size() < 4 || size < START) return 0;
    std::vector<std::vector<uint8_t>> members;
    members.reserve(Game.Members.size());
    for (const auto& member : Game.Members) members.push_back(member.second);
    HashEdits.clear();
    ListEdits.clear();
    for (size_t i = START; i + EDIT <= size && i < START + MAX_EDITS * EDIT; i += EDIT) Edit(image, members, data + i);
    ApplyListEdits(image);
    ApplyHashEdits(image);

    const size_t imageBytes = image.size();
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
    // Sounds are built from their wave data and mixed as on a sound device; the platform object
    // owns the device and deletes it as the run ends.
    auto* sound = new ZD_MEMAUDIODEVICE;
    System.pSoundDevice = sound;
    const int64_t end = CpuNs(clock) + RUN_TIME;
    // Frames slow down as objects that spend their budget pile up: a slow frame ends the run, so
    // that it stays short, after one more frame that is drawn; so does the run's time. A run whose
    // heap is still growing fast goes on: it reaches the heap's bound or stops growing. Drawn too
    // is the frame after the live objects jump: what grew in a frame (a chain of children, say) is
    // walked by the drawing.
    int64_t last = 0;  // the first ask comes after the start-up
    int64_t lastHeap = -1;
    long frame = 0;
    bool ending = false, drawNext = false, played = false;
    int32_t objects = 0;
    options.KeepGoing = [&] {
        const int64_t now = CpuNs(clock), heap = HeapBytes();
        const bool slow = last != 0 && now - last > SLOW_FRAME;
        const bool growing = lastHeap >= 0 && heap - lastHeap > HEAP_GROWING;
        last = now;
        lastHeap = heap;
        bool go = !ending;
        if (go && (now >= end || slow) && !growing) ending = drawNext = true;
        FrameNumber = frame++;
        FrameStartNs = go ? CpuNs(clock) : 0;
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
        const int64_t held = HeapBytes() - BaselineBytes.load();
        if (held > HEAP_BOUND) Finding("megabytes of heap held after the frame", f.Frame, static_cast<long>(held / MB), HEAP_BOUND / MB);
        if (f.Objects > objects + 1000) drawNext = true;
        objects = f.Objects;
        sound->Render(MIX_FRAMES);
        Counts.AfterFrame(f);
        played = true;
    };
    FrameNumber = -1;  // the game's loading and start-up come first
    BaselineBytes = HeapBytes();
    Counts.Begin(imageBytes);
    std::string error;
    RunGame(options, &error);
    if (!played) Counts.CheckIndexWork(-1);
    if (System.pSoundDevice) System.ReleaseSoundDevice();  // a run that never started leaves it
    FrameStartNs = 0;
    BaselineBytes = -1;
    return 0;
}
