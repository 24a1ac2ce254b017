// The decoder binding and the music stream, over Ogg files encoded here and the memory device.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include "audio/zd_audio.h"
#include "scratch_dir.h"
#include "test_archive.h"
#include "wait_for.h"
#include "zd_filesys.h"
#include "zd_music.h"
#include "zd_music_games.h"
#include "zd_stream.h"
#include "zd_system.h"
#include "zd_vorbischeck.h"

namespace {

using Bytes = std::vector<uint8_t>;

// libvorbis and libogg reach the tests only as libvorbisenc's own dependencies, so the linker
// does not resolve their names here; they are looked up in the running program instead.
#define OGG_API(X)                \
    X(vorbis_info_init)           \
    X(vorbis_info_clear)          \
    X(vorbis_comment_init)        \
    X(vorbis_comment_clear)       \
    X(vorbis_analysis_init)       \
    X(vorbis_block_init)          \
    X(vorbis_block_clear)         \
    X(vorbis_dsp_clear)           \
    X(vorbis_analysis_headerout)  \
    X(vorbis_analysis_buffer)     \
    X(vorbis_analysis_wrote)      \
    X(vorbis_analysis_blockout)   \
    X(vorbis_analysis)            \
    X(vorbis_bitrate_addblock)    \
    X(vorbis_bitrate_flushpacket) \
    X(ogg_stream_init)            \
    X(ogg_stream_clear)           \
    X(ogg_stream_packetin)        \
    X(ogg_stream_pageout)         \
    X(ogg_stream_flush)

struct OggApi {
#define DECLARE(name) decltype(&::name) name = nullptr;
    OGG_API(DECLARE)
#undef DECLARE
    bool Load()
    {
        (void)&vorbis_encode_init_vbr;  // keeps libvorbisenc, and with it the other two, loaded
        bool ok = true;
#define LOOKUP(n) ok = (n = reinterpret_cast<decltype(n)>(dlsym(RTLD_DEFAULT, #n))) != nullptr && ok;
        OGG_API(LOOKUP)
#undef LOOKUP
        return ok;
    }
};

const OggApi& Ogg()
{
    static OggApi api;
    static bool loaded = api.Load();
    EXPECT_TRUE(loaded);
    return api;
}

// Encodes interleaved float samples; framesOfSilenceOnly 0 with no samples gives a file of headers
// and an empty last page. The offset of the first audio page is returned through audioStart.
Bytes EncodeOgg(const std::vector<float>& samples, int channels, int rate, size_t* audioStart = nullptr)
{
    const OggApi& o = Ogg();
    Bytes out;
    auto page = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    vorbis_info vi;
    o.vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        o.vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    o.vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    o.vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    o.vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    o.ogg_stream_init(&os, 20240611);
    ogg_packet h0, h1, h2;
    o.vorbis_analysis_headerout(&vd, &vc, &h0, &h1, &h2);
    o.ogg_stream_packetin(&os, &h0);
    o.ogg_stream_packetin(&os, &h1);
    o.ogg_stream_packetin(&os, &h2);
    ogg_page og;
    while (o.ogg_stream_flush(&os, &og)) page(og);
    if (audioStart) *audioStart = out.size();

    auto drain = [&] {
        ogg_packet op;
        while (o.vorbis_analysis_blockout(&vd, &vb) == 1) {
            o.vorbis_analysis(&vb, nullptr);
            o.vorbis_bitrate_addblock(&vb);
            while (o.vorbis_bitrate_flushpacket(&vd, &op)) {
                o.ogg_stream_packetin(&os, &op);
                while (o.ogg_stream_pageout(&os, &og)) page(og);
            }
        }
    };
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    for (size_t at = 0; at < frames; at += 1024) {
        int n = static_cast<int>(std::min<size_t>(1024, frames - at));
        float** buf = o.vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; i++)
            for (int c = 0; c < channels; c++) buf[c][i] = samples[(at + static_cast<size_t>(i)) * static_cast<size_t>(channels) + c];
        o.vorbis_analysis_wrote(&vd, n);
        drain();
    }
    o.vorbis_analysis_wrote(&vd, 0);
    drain();
    while (o.ogg_stream_flush(&os, &og)) page(og);

    o.ogg_stream_clear(&os);
    o.vorbis_block_clear(&vb);
    o.vorbis_dsp_clear(&vd);
    o.vorbis_comment_clear(&vc);
    o.vorbis_info_clear(&vi);
    return out;
}

// Two tones, one per channel, so that channel order and every sample matter.
std::vector<float> Tones(int frames, int channels, int rate)
{
    std::vector<float> v;
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            v.push_back(0.4f * std::sin(2.0f * 3.14159265f * (c ? 660.0f : 440.0f) * static_cast<float>(i) / static_cast<float>(rate)));
    return v;
}

struct MemorySource {
    const Bytes* pBytes;
    size_t Pos = 0;
};

// The published decoder over a file in memory, 16-bit interleaved. With loop, it is driven as the
// stream drives it: a lapped seek to time 0 first, and back to the start at every end, until total
// samples are there; without, the file once.
std::vector<int16_t> ReferenceDecode(const Bytes& file, size_t total = 0)
{
    MemorySource src{&file};
    ov_callbacks cb;
    cb.read_func = [](void* p, size_t size, size_t count, void* s) -> size_t {
        MemorySource* m = static_cast<MemorySource*>(s);
        size_t n = std::min(size * count, m->pBytes->size() - m->Pos);
        std::memcpy(p, m->pBytes->data() + m->Pos, n);
        m->Pos += n;
        return n / size;
    };
    cb.seek_func = [](void* s, ogg_int64_t off, int whence) -> int {
        MemorySource* m = static_cast<MemorySource*>(s);
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->Pos) : static_cast<int64_t>(m->pBytes->size());
        m->Pos = static_cast<size_t>(base + off);
        return 0;
    };
    cb.close_func = nullptr;
    cb.tell_func = [](void* s) -> long { return static_cast<long>(static_cast<MemorySource*>(s)->Pos); };
    OggVorbis_File vf;
    std::vector<int16_t> out;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) < 0) return out;
    if (total) ov_time_seek_lap(&vf, 0.0);
    char buf[4096];
    int section;
    // Reads that bring no samples (errors, or a rewind that finds nothing) are bounded, so a stream
    // the decoder cannot read ends the loop instead of spinning in it.
    for (int idle = 0; idle < 1000;) {
        long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (got <= 0) idle++;
        if (got == 0) {
            if (!total) break;
            ov_raw_seek(&vf, 0);
            continue;
        }
        if (got < 0) continue;
        idle = 0;
        const int16_t* s = reinterpret_cast<const int16_t*>(buf);
        out.insert(out.end(), s, s + got / 2);
        if (total && out.size() >= total) break;
    }
    ov_clear(&vf);
    if (total) out.resize(total);
    return out;
}

bool Silent(const std::vector<int16_t>& v)
{
    for (int16_t s : v)
        if (s) return false;
    return true;
}

// Waits until the worker has made the given number of writes into the ring. The bound only keeps
// a broken worker from hanging the test.
::testing::AssertionResult WaitForWrites(ZD_STREAM& s, uint64_t count)
{
    return WaitFor([&] { return s.pBuffer->WriteCount() >= count; },
                   "the worker's write " + std::to_string(count) + " into the ring", 20000);
}

// Renders halves of the ring one at a time, each after the worker has refilled the one before.
std::vector<int16_t> PlayHalves(ZD_MEMAUDIODEVICE& dev, ZD_STREAM& s, int halves, uint32_t framesPerHalf = 2048)
{
    std::vector<int16_t> out;
    for (int k = 0; k < halves; k++) {
        // Play wrote both halves; every half played since has been refilled once.
        EXPECT_TRUE(WaitForWrites(s, 2 + static_cast<uint64_t>(k))) << "half " << k;
        std::vector<int16_t> part = dev.Render(framesPerHalf);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// First index where two sample runs differ, or -1; shown instead of two long vectors.
long FirstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

class TempDir {
    SCRATCH_DIR Scratch{"zd_stream_"};

public:
    std::string Path = Scratch.Path.string();
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        std::string p = Path + "/" + name;
        WriteTestFile(p, bytes);
        return p;
    }
};

std::string LibraryPath()
{
    return std::string(ZD_BIN_DIR) + "/libwuvorbis.so";
}

bool AllEntries(bool bound)
{
    for (int i = 0; i < VORBIS_ENTRY_COUNT; i++)
        if ((VorbisEntry(i) != nullptr) != bound) return false;
    return true;
}

}  // namespace

// ---- binding ----

TEST(VorbisBinding, BindsEveryEntryOfOurLibraryOnce)
{
    UnbindVorbis();
    EXPECT_EQ(BindVorbis(), VORBIS_BOUND);  // found beside the program
    EXPECT_TRUE(IsVorbisBound());
    EXPECT_TRUE(AllEntries(true));
    auto query = reinterpret_cast<int (*)()>(VorbisEntry(0));
    EXPECT_EQ(query(), static_cast<int>(sizeof(OggVorbis_File)));
    EXPECT_LE(query(), VORBIS_STATE_SIZE);

    void* first = VorbisEntry(29);
    EXPECT_EQ(BindVorbis("libno_such_library.so"), VORBIS_BOUND);  // already bound: nothing loaded
    EXPECT_EQ(VorbisEntry(29), first);

    EXPECT_EQ(UnbindVorbis(), 0);
    EXPECT_FALSE(IsVorbisBound());
    EXPECT_TRUE(AllEntries(false));
    EXPECT_EQ(UnbindVorbis(), 0);

    EXPECT_EQ(BindVorbis(LibraryPath().c_str()), VORBIS_BOUND);
    UnbindVorbis();
}

// Whether every piece is in the text, in that order.
::testing::AssertionResult SaysInOrder(const std::string& text, std::initializer_list<std::string> pieces)
{
    size_t at = 0;
    for (const std::string& p : pieces) {
        size_t found = text.find(p, at);
        if (found == std::string::npos) return ::testing::AssertionFailure() << "no \"" << p << "\" in order in: " << text;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

TEST(VorbisBinding, FailuresBindNothing)
{
    UnbindVorbis();
    // Each failure says, in plain words, which library and where it was looked for, and why.
    EXPECT_EQ(BindVorbis("libno_such_library.so"), VORBIS_NO_LIBRARY);
    const std::string beside = std::string(ZD_BIN_DIR) + "/libno_such_library.so";
    EXPECT_TRUE(SaysInOrder(VorbisBindFailure(), {"libno_such_library.so could not be loaded", beside + " (beside the program)",
                                                  "No such file", "the system library path", "LD_LIBRARY_PATH"}));
    EXPECT_EQ(BindVorbis("/no/such/dir/libwuvorbis.so"), VORBIS_NO_LIBRARY);
    EXPECT_TRUE(SaysInOrder(VorbisBindFailure(), {"could not be loaded", "/no/such/dir/libwuvorbis.so: ", "No such file"}));
    EXPECT_EQ(VorbisBindFailure().find("system library path"), std::string::npos) << "a path is used as it stands";
    EXPECT_FALSE(IsVorbisBound());
    EXPECT_EQ(BindVorbis("libm.so.6"), VORBIS_NO_ENTRY);  // a library, but not ours
    EXPECT_TRUE(SaysInOrder(VorbisBindFailure(), {"libm.so.6 at /", "libm.so.6 is not the decoder library", "Query_sizeof_OggVorbis_File"}));
    EXPECT_FALSE(IsVorbisBound());
    EXPECT_TRUE(AllEntries(false));

    // Our library with its last entry's name spoilt in the file: every other entry is there.
    std::ifstream in(LibraryPath(), std::ios::binary);
    ASSERT_TRUE(in);
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name("wu_ScaleOutput\0", 15);
    size_t at = 0;
    int spoilt = 0;
    while ((at = image.find(name, at)) != std::string::npos) {
        image[at + 13] = 'X';
        spoilt++;
    }
    ASSERT_GT(spoilt, 0);
    TempDir dir;
    std::string lacking = dir.Write("libwuvorbis_lacking.so", Bytes(image.begin(), image.end()));
    EXPECT_EQ(BindVorbis(lacking.c_str()), VORBIS_NO_ENTRY);
    EXPECT_TRUE(SaysInOrder(VorbisBindFailure(), {lacking + " at " + lacking, "lacks the entry wu_ScaleOutput"}));
    EXPECT_FALSE(IsVorbisBound());
    EXPECT_TRUE(AllEntries(false));

    EXPECT_EQ(BindVorbis(), VORBIS_BOUND);  // and a good one binds after all that
    EXPECT_EQ(VorbisBindFailure(), "");
    UnbindVorbis();
}

TEST(VorbisBinding, DecoderStateLargerThanTheRoomIsRefused)
{
    // A stand-in library whose only entry claims a larger state; made with the system compiler.
    TempDir dir;
    std::string src = dir.Path + "/big.c";
    std::ofstream(src) << "int Query_sizeof_OggVorbis_File(void) { return 961; }\n";
    std::string lib = dir.Path + "/libbig.so";
    std::string cmd = "cc -shared -fPIC -o '" + lib + "' '" + src + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no C compiler to build the stand-in library";
    UnbindVorbis();
    EXPECT_EQ(BindVorbis(lib.c_str()), VORBIS_STATE_TOO_LARGE);
    EXPECT_TRUE(SaysInOrder(VorbisBindFailure(), {lib, "a decoder state of 961 bytes", "more than the 960"}));
    EXPECT_FALSE(IsVorbisBound());
    EXPECT_TRUE(AllEntries(false));
}

TEST(VorbisBinding, ProcessorEntriesAndOutputScaling)
{
    UnbindVorbis();
    EXPECT_EQ(VorbisDetectCPU(), 0);  // unbound
    ASSERT_EQ(BindVorbis(), VORBIS_BOUND);
    int detected = VorbisDetectCPU();
    EXPECT_EQ(VorbisSetCPUType(detected), detected);
    EXPECT_EQ(VorbisSetCPUType(~0), detected);  // never more than the processor has
    EXPECT_EQ(VorbisSetCPUType(0), 0);
#if defined(__x86_64__)
    EXPECT_NE(detected & 4, 0);  // every x86-64 processor has SSE2
#endif

    auto scale = reinterpret_cast<long (*)(char*, long, int, int, int, float)>(VorbisEntry(35));
    struct Case {
        int big, word, sgned;
        float gain;
        Bytes in, out;
    } cases[] = {
        {0, 2, 1, 0.5f, {0x00, 0x40, 0x00, 0xC0}, {0x00, 0x20, 0x00, 0xE0}},  // 16384, -16384 halved
        {0, 2, 1, 4.0f, {0x00, 0x40, 0x00, 0xC0}, {0xFF, 0x7F, 0x00, 0x80}},  // saturated
        {1, 2, 1, 0.5f, {0x40, 0x00}, {0x20, 0x00}},                          // big-endian
        {0, 2, 0, 0.5f, {0x00, 0xC0}, {0x00, 0xA0}},                          // unsigned around 32768
        {0, 1, 0, 2.0f, {0x90, 0x70}, {0xA0, 0x60}},                          // unsigned bytes around 128
        {0, 1, 1, 1.0f, {0x7F, 0x80}, {0x7F, 0x80}},
    };
    for (Case& c : cases) {
        Bytes b = c.in;
        EXPECT_EQ(scale(reinterpret_cast<char*>(b.data()), static_cast<long>(b.size()), c.big, c.word, c.sgned, c.gain),
                  static_cast<long>(b.size()));
        EXPECT_EQ(b, c.out);
    }
    char one[2] = {1, 2};
    EXPECT_EQ(scale(one, 2, 0, 3, 1, 1.0f), -1);
    EXPECT_EQ(scale(one, 2, 0, 2, 1, NAN), -1);
    UnbindVorbis();
}

// ---- the stream ----

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(BindVorbis(), VORBIS_BOUND); }
    void TearDown() override { UnbindVorbis(); }

    ZD_MEMAUDIODEVICE Dev;
    TempDir Dir;
};

TEST_F(StreamTest, PlaysTheFileSeamlesslyAcrossHalvesAndTheLoopPoint)
{
    Bytes file = EncodeOgg(Tones(11025, 2, 44100), 2, 44100);  // a quarter second: 5.4 halves
    ASSERT_FALSE(file.empty());
    std::vector<int16_t> ref = ReferenceDecode(file);
    ASSERT_EQ(ref.size(), 11025u * 2);
    std::string path = Dir.Write("bgm.ogg", file);

    ZD_STREAM s;
    ASSERT_TRUE(s.Open(&Dev, path.c_str()));
    EXPECT_TRUE(s.IsOpen);
    EXPECT_FALSE(s.Playing);
    EXPECT_TRUE(Silent(Dev.Render(100)));  // open, silent, not started
    s.SetVolume(100);
    s.Play();
    EXPECT_TRUE(s.Playing);
    std::vector<int16_t> out = PlayHalves(Dev, s, 16);
    // Every half in order with nothing lost or repeated, through two ends of the file.
    EXPECT_EQ(FirstDifference(out, ReferenceDecode(file, out.size())), -1);
    // After the end the file comes round again from its start, as it stands.
    ASSERT_GT(out.size(), ref.size() * 2);
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(out.begin() + ref.size(), out.begin() + ref.size() * 2), ref), -1);
    s.Close();
    EXPECT_FALSE(s.IsOpen);
    EXPECT_TRUE(s.WorkerEnded);
}

TEST_F(StreamTest, FileShorterThanTheBufferRepeatsWithinTheFirstFill)
{
    Bytes file = EncodeOgg(Tones(900, 2, 44100), 2, 44100);
    std::vector<int16_t> ref = ReferenceDecode(file);
    ASSERT_EQ(ref.size(), 1800u);
    ZD_STREAM s;
    ASSERT_TRUE(s.Open(&Dev, Dir.Write("jingle.ogg", file).c_str()));
    s.Play();
    std::vector<int16_t> out = PlayHalves(Dev, s, 5);
    EXPECT_EQ(FirstDifference(out, ReferenceDecode(file, out.size())), -1);
    EXPECT_EQ(FirstDifference(std::vector<int16_t>(out.begin() + 1800, out.begin() + 3600), ref), -1);
}

TEST_F(StreamTest, MonoFilePlaysAtItsOwnRate)
{
    Bytes file = EncodeOgg(Tones(5000, 1, 22050), 1, 22050);
    std::vector<int16_t> ref = ReferenceDecode(file, 4096);
    ZD_STREAM s;
    ASSERT_TRUE(s.Open(&Dev, Dir.Write("mono.ogg", file).c_str()));
    s.Play();
    // A half of 4096 mono frames at 22050 lasts 8192 output frames; each ring frame gives two.
    std::vector<int16_t> out = PlayHalves(Dev, s, 2, 8192);
    ASSERT_EQ(out.size(), 8192u * 2 * 2);
    for (size_t i = 0; i < 4096; i++) {
        ASSERT_EQ(out[i * 4], ref[i]) << i;      // left
        ASSERT_EQ(out[i * 4 + 1], ref[i]) << i;  // right
    }
}

TEST_F(StreamTest, MuteActsAtOnceAndVolumeWaitsForTheNextChange)
{
    ZD_STREAM s;
    ASSERT_TRUE(s.Open(&Dev, Dir.Write("bgm.ogg", EncodeOgg(Tones(44100, 2, 44100), 2, 44100)).c_str()));
    s.SetMute(true);  // before play: stored
    s.Play();
    EXPECT_TRUE(Silent(PlayHalves(Dev, s, 1)));
    s.SetMute(false);
    std::vector<int16_t> loud = Dev.Render(256);
    EXPECT_FALSE(Silent(loud));
    s.SetVolume(1);  // -9900: stored, not yet heard
    EXPECT_EQ(s.Volume, -9900);
    std::vector<int16_t> still = Dev.Render(256);
    int peak = 0;
    for (int16_t v : still) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000);
    s.SetMute(true);
    EXPECT_TRUE(Silent(Dev.Render(256)));
    s.SetMute(false);  // now the stored volume applies
    peak = 0;
    for (int16_t v : Dev.Render(256)) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 2);
}

TEST_F(StreamTest, CloseSilencesAtOnceAndEndsTheWorker)
{
    ZD_STREAM s;
    ASSERT_TRUE(s.Open(&Dev, Dir.Write("bgm.ogg", EncodeOgg(Tones(44100, 2, 44100), 2, 44100)).c_str()));
    s.Play();
    EXPECT_FALSE(Silent(PlayHalves(Dev, s, 2)));
    s.Close();
    EXPECT_TRUE(s.WorkerEnded);
    EXPECT_FALSE(s.Worker.joinable());
    EXPECT_FALSE(s.Playing);
    EXPECT_EQ(s.pBuffer, nullptr);
    EXPECT_TRUE(Silent(Dev.Render(4096)));
    s.Close();
    s.Play();  // closed: nothing
    EXPECT_TRUE(Silent(Dev.Render(512)));

    // Opening again starts from the beginning of the file.
    std::vector<int16_t> ref = ReferenceDecode(EncodeOgg(Tones(44100, 2, 44100), 2, 44100), 2000);
    ASSERT_TRUE(s.Open(&Dev, (Dir.Path + "/bgm.ogg").c_str()));
    s.Play();
    std::vector<int16_t> again = Dev.Render(1000);
    EXPECT_EQ(FirstDifference(again, ref), -1);
}

TEST_F(StreamTest, OpenFailuresLeaveNothingBehind)
{
    Bytes good = EncodeOgg(Tones(4410, 2, 44100), 2, 44100);
    std::string path = Dir.Write("bgm.ogg", good);
    Bytes noise(5000);
    for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"missing", Dir.Path + "/none.ogg"},
        {"empty", Dir.Write("empty.ogg", {})},
        {"not Ogg", Dir.Write("noise.ogg", noise)},
        {"three channels", Dir.Write("three.ogg", EncodeOgg(Tones(4410, 3, 44100), 3, 44100))},  // no buffer takes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZD_STREAM s;
        EXPECT_FALSE(s.Open(&Dev, c.file.c_str()));
        EXPECT_FALSE(s.IsOpen);
        EXPECT_EQ(s.pBuffer, nullptr);
        EXPECT_FALSE(s.Worker.joinable());
    }
    ZD_STREAM s;
    EXPECT_FALSE(s.Open(nullptr, path.c_str()));
    EXPECT_FALSE(s.Open(&Dev, nullptr));
    UnbindVorbis();
    EXPECT_FALSE(s.Open(&Dev, path.c_str()));
    ASSERT_EQ(BindVorbis(), VORBIS_BOUND);
    EXPECT_TRUE(s.Open(&Dev, path.c_str()));
}

TEST_F(StreamTest, NamesLongerThan255CharactersAreRefused)
{
    // Both files exist; only the one whose name fits is opened. The names are relative to the
    // scratch folder, so their length is the test's whatever folder holds it.
    Bytes file = EncodeOgg(Tones(4410, 2, 44100), 2, 44100);
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Dir.Path.c_str()), 0);
    const std::string dir(200, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string fits = dir + "/" + std::string(255 - dir.size() - 1, 'f');
    const std::string over = fits + "g";
    ASSERT_EQ(fits.size(), 255u);
    for (const std::string& p : {fits, over}) WriteTestFile(p, file);
    {
        ZD_STREAM s;
        EXPECT_TRUE(s.Open(&Dev, fits.c_str()));
        EXPECT_STREQ(s.FileName, fits.c_str());
        EXPECT_FALSE(s.Open(&Dev, over.c_str()));
        EXPECT_FALSE(s.IsOpen);
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(StreamTest, FilesThatGiveNoSoundPlaySilenceInsteadOfRetryingForEver)
{
    size_t audioStart = 0;
    Bytes broken = EncodeOgg(Tones(44100, 2, 44100), 2, 44100, &audioStart);
    ASSERT_LT(audioStart + 100, broken.size());
    for (size_t i = audioStart + 30; i < broken.size(); i += 97) broken[i] ^= 0x5A;  // every audio page fails its check
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"headers only", EncodeOgg({}, 2, 44100)},
        {"damaged audio pages", broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZD_STREAM s;
        ASSERT_TRUE(s.Open(&Dev, Dir.Write("x.ogg", c.file).c_str()));
        s.Play();  // returns: the decoder gave up
        EXPECT_TRUE(s.Exhausted);
        EXPECT_TRUE(Silent(PlayHalves(Dev, s, 4)));
        s.Close();
        EXPECT_TRUE(s.WorkerEnded);
    }
}

TEST_F(StreamTest, ArchiveMemberPlaysLikeAPlainFile)
{
    Bytes file = EncodeOgg(Tones(6000, 2, 44100), 2, 44100);
    std::string archive = Dir.Path + "/game.dat";
    ASSERT_TRUE(WriteTestFile(archive, MakeArchive({{"project", {1, 2, 3}}, {"bgm\\stage1.ogg", file}})));
    ASSERT_TRUE(FileSystem.OpenVolume(archive));
    {
        ZD_STREAM s;
        EXPECT_FALSE(s.Open(&Dev, "bgm\\stage2.ogg"));
        ASSERT_TRUE(s.Open(&Dev, "bgm\\stage1.ogg"));
        s.Play();
        std::vector<int16_t> out = PlayHalves(Dev, s, 8);
        EXPECT_EQ(FirstDifference(out, ReferenceDecode(file, out.size())), -1);
    }
    FileSystem.CloseVolume(archive);
}

TEST_F(StreamTest, SystemOpensMusicOnlyWithADeviceAndClosesIt)
{
    ZD_SYSTEM sys;
    ZD_MUSIC music, missing;
    music.MusicName = Dir.Write("bgm.ogg", EncodeOgg(Tones(4410, 2, 44100), 2, 44100));
    missing.MusicName = Dir.Path + "/none.ogg";

    sys.CreateMusic(&music);  // no sound device
    EXPECT_EQ(music.pHandle, nullptr);

    sys.pSoundDevice = &Dev;
    sys.CreateMusic(&music);
    sys.CreateMusic(&missing);
    sys.CreateMusic(nullptr);
    ASSERT_NE(music.pHandle, nullptr);
    EXPECT_TRUE(music.pHandle->IsOpen);
    EXPECT_EQ(missing.pHandle, nullptr);
    music.pHandle->Play();
    EXPECT_FALSE(Silent(Dev.Render(1000)));
    sys.ReleaseMusic(&music);
    EXPECT_EQ(music.pHandle, nullptr);
    EXPECT_TRUE(Silent(Dev.Render(1000)));
    sys.ReleaseMusic(&music);
    sys.ReleaseMusic(nullptr);
    sys.pSoundDevice = nullptr;
}

TEST_F(StreamTest, SdlDeviceDrivesTheWorkerInRealTime)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a silent driver that still runs the callback in real time
    ZD_SYSTEM sys;
    ASSERT_TRUE(sys.InitSound());
    if (!sys.pSoundDevice) GTEST_SKIP() << "no audio driver opens here";
    ZD_MUSIC music;
    music.MusicName = Dir.Write("bgm.ogg", EncodeOgg(Tones(22050, 2, 44100), 2, 44100));
    sys.CreateMusic(&music);
    ASSERT_NE(music.pHandle, nullptr);
    music.pHandle->Play();
    sys.SetSoundFocus(false);  // the music plays on
    EXPECT_TRUE(WaitForWrites(*music.pHandle, 6)) << "the music worker never made its first six writes";
    sys.ReleaseMusic(&music);
    sys.ReleaseSoundDevice();
    EXPECT_EQ(sys.pSoundDevice, nullptr);
}

// ---- the look before the decoder ----

namespace {

// The offset of the page with the given sequence number of a file of TinyVorbis's one-packet pages.
size_t PageAt(const Bytes& file, uint32_t sequence)
{
    size_t at = 0;
    for (uint32_t i = 0; i < sequence; i++) {
        size_t body = 0;
        for (size_t k = 0; k < file[at + 26]; k++) body += file[at + 27 + k];
        at += 27 + file[at + 26] + body;
    }
    return at;
}

// Writes the page's checksum for its bytes as they stand.
void FixCrc(Bytes& file, size_t page)
{
    size_t length = 27 + file[page + 26];
    for (size_t k = 0; k < file[page + 26]; k++) length += file[page + 27 + k];
    std::fill(file.begin() + static_cast<long>(page) + 22, file.begin() + static_cast<long>(page) + 26, 0);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++) {
        crc ^= static_cast<uint32_t>(file[page + i]) << 24;
        for (int k = 0; k < 8; k++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; i++) file[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// The file with the packet of its one-segment page `sequence` cut to `bytes`.
Bytes CutPacket(const Bytes& file, uint32_t sequence, size_t bytes)
{
    const size_t page = PageAt(file, sequence);
    EXPECT_EQ(file[page + 26], 1);
    Bytes out(file.begin(), file.begin() + static_cast<long>(page + 28 + bytes));
    out[page + 27] = static_cast<uint8_t>(bytes);
    FixCrc(out, page);
    out.insert(out.end(), file.begin() + static_cast<long>(page + 28 + file[page + 27]), file.end());
    return out;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(VorbisCheck, VerdictsOnEncodedAndCraftedFiles)
{
    using V = ZD_VORBISVERDICT;
    const uint32_t bound = static_cast<uint32_t>(VORBIS_BOOK_ENTRIES_MAX);
    const Bytes huge = TinyVorbis(7, 1, HUGE_BOOK_ENTRIES);
    // The huge setup header's page with its checksum broken, before a plain one: the decoder's
    // framing passes over it to the next page.
    const Bytes plain = TinyVorbis(7);
    Bytes badSum(plain.begin(), plain.begin() + static_cast<long>(PageAt(plain, 2)));
    badSum.insert(badSum.end(), huge.begin() + static_cast<long>(PageAt(huge, 2)), huge.begin() + static_cast<long>(PageAt(huge, 3)));
    badSum[PageAt(plain, 2) + 22] ^= 1;
    badSum.insert(badSum.end(), plain.begin() + static_cast<long>(PageAt(plain, 2)), plain.end());
    // The setup header cut inside the huge book's declaration, and just after it: its packet
    // header, the book count and book 0 come before it.
    const size_t hugeBook = 7 + (8 + 24 + 16 + 24 + 1 + 1 + 5 + 5 + 4) / 8;
    const Bytes cutBefore = CutPacket(huge, 2, hugeBook + 2);
    const Bytes cutAfter = CutPacket(huge, 2, hugeBook + 9);
    Bytes gap = huge;  // the setup page numbered as if a page were lost before it
    gap[PageAt(huge, 2) + 18] = 5;
    FixCrc(gap, PageAt(huge, 2));
    // Bytes before the file, with a false capture: a page header whose checksum fails.
    Bytes noise(300, 'x');
    std::memcpy(noise.data() + 100, "OggS", 4);
    std::fill(noise.begin() + 104, noise.begin() + 127, 0);
    // A comment header that counts more comments than its bytes hold.
    Bytes comments = TinyVorbis(9);
    comments[PageAt(comments, 1) + 28 + 13] = 0x7F;
    FixCrc(comments, PageAt(comments, 1));
    struct ROW {
        const char* Name;
        Bytes File;
        V Verdict;
    } rows[] = {
        {"encoded music", EncodeOgg(Tones(11025, 2, 44100), 2, 44100), V::PASSED},
        {"encoded headers only", EncodeOgg({}, 2, 44100), V::PASSED},
        {"tiny", TinyVorbis(7), V::PASSED},
        {"a book at the bound", TinyVorbis(7, 1, bound), V::PASSED},
        {"a book past the bound", TinyVorbis(7, 1, bound * 2), V::BOOK_TOO_LARGE},
        {"a book of 2^20 entries", huge, V::BOOK_TOO_LARGE},
        {"books at the bound up to the total", TinyVorbis(7, 12, bound), V::PASSED},
        {"books at the bound past the total", TinyVorbis(7, 13, bound), V::BOOKS_TOO_LARGE},
        {"the huge book in a second link", Joined({TinyVorbis(1), huge}), V::BOOK_TOO_LARGE},
        {"the huge book after noise with a false capture", Joined({noise, huge}), V::BOOK_TOO_LARGE},
        {"the huge book on a page that fails its checksum", badSum, V::PASSED},
        {"the same page with its checksum whole", [&] {
             Bytes b = badSum;
             b[PageAt(plain, 2) + 22] ^= 1;
             return b;
         }(), V::BOOK_TOO_LARGE},
        {"cut inside the huge book's declaration", cutBefore, V::PASSED},
        {"cut after the huge book's declaration", cutAfter, V::BOOK_TOO_LARGE},
        {"a lost header page", gap, V::IRREGULAR},
        {"more comments than bytes", comments, V::IRREGULAR},
        {"links at the bound", ChainedVorbis(VORBIS_LINKS_MAX), V::PASSED},
        {"links past the bound", ChainedVorbis(VORBIS_LINKS_MAX + 1), V::TOO_MANY_LINKS},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.Name);
        ASSERT_FALSE(r.File.empty());
        const ZD_VORBISCHECK c = CheckVorbisFile(r.File.data(), r.File.size());
        EXPECT_EQ(c.Verdict, r.Verdict) << c.Why;
        EXPECT_EQ(c.Why.empty(), r.Verdict == V::PASSED) << c.Why;
    }
    const Bytes encoded = EncodeOgg(Tones(11025, 2, 44100), 2, 44100);
    const ZD_VORBISCHECK c = CheckVorbisFile(encoded.data(), encoded.size());
    EXPECT_EQ(c.Links, 1u);
    EXPECT_GT(c.Books, 10u) << "every book of the encoder's setup header is read to its end";
    EXPECT_TRUE(c.HasSamples);
    EXPECT_FALSE(CheckVorbisFile(huge.data(), 0).HasSamples);
}

// The crafted files are ones the decoder builds: at the bounds they open and play; past them
// they are refused before the decoder sees them, and the music stays silent with a line.
TEST_F(StreamTest, CraftedFilesPlayWithinTheBoundsAndAreRefusedPastThem)
{
    const uint32_t bound = static_cast<uint32_t>(VORBIS_BOOK_ENTRIES_MAX);
    struct ROW {
        const char* Name;
        Bytes File;
        bool Opens;
    } rows[] = {
        {"tiny", TinyVorbis(7, 0, HUGE_BOOK_ENTRIES, 400), true},
        {"books at the bound up to the total", TinyVorbis(7, 12, bound, 400), true},
        {"links at the bound", ChainedVorbis(VORBIS_LINKS_MAX), true},
        {"a book of 2^20 entries", TinyVorbis(7, 1, HUGE_BOOK_ENTRIES, 400), false},
        {"254 such books", TinyVorbis(7, 254, HUGE_BOOK_ENTRIES, 400), false},
        {"20000 links", ChainedVorbis(CHAINED_MUSIC_LINKS), false},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string path = Dir.Write("crafted.ogg", r.File);
        ZD_STREAM s;
        const bool opened = s.Open(&Dev, path.c_str());
        EXPECT_EQ(opened, r.Opens) << s.Check.Why;
        EXPECT_EQ(s.Check.Verdict == ZD_VORBISVERDICT::PASSED, r.Opens);
        if (!opened) continue;
        s.Play();
        EXPECT_FALSE(s.Exhausted) << "the decoder read the file and gave its samples";
        PlayHalves(Dev, s, 3, 4096);  // mono at 44100 Hz
        EXPECT_FALSE(s.Exhausted);
    }
}

TEST_F(StreamTest, SystemNamesTheMusicItRefuses)
{
    ZD_SYSTEM sys;
    sys.pSoundDevice = &Dev;
    ZD_MUSIC music;
    music.MusicName = Dir.Write("huge.ogg", TinyVorbis(7, 1));
    ::testing::internal::CaptureStderr();
    sys.CreateMusic(&music);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(music.pHandle, nullptr);
    EXPECT_NE(said.find("the music " + music.MusicName + " stays silent: codebook 1 of link 1 declares 1048576 entries"), std::string::npos)
        << said;
    sys.pSoundDevice = nullptr;
}
