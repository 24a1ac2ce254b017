// The sound device: static buffers, conversion, volume, focus, the streaming ring and SDL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/zd_audio.h"

namespace {

// BlockAlign follows from the other values, 2 * 24 / 8 = 6 for 24-bit stereo. A test that wants it
// wrong overwrites it afterwards.
ZD_AUDIOFORMAT Format(int32_t encoding, int32_t channels, int32_t rate, int32_t bits)
{
    ZD_AUDIOFORMAT f;
    f.Encoding = encoding;
    f.Channels = channels;
    f.Rate = rate;
    f.Bits = bits;
    f.BlockAlign = channels * bits / 8;
    return f;
}

// Low byte first, whatever the machine's own order: -2 becomes FE FF.
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& v)
{
    std::vector<uint8_t> b(v.size() * 2);
    for (size_t i = 0; i < v.size(); i++) {
        b[i * 2] = static_cast<uint8_t>(v[i]);
        b[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v[i]) >> 8);
    }
    return b;
}

// Stereo frames (l, r) of a ramp that never repeats within the buffer.
std::vector<int16_t> Ramp(int frames)
{
    // The channels differ in sign and step, (1, -2) then (4, -7), so swapped channels or a start
    // one frame off cannot compare equal.
    std::vector<int16_t> v;
    for (int i = 0; i < frames; i++) {
        v.push_back(static_cast<int16_t>(i * 3 + 1));
        v.push_back(static_cast<int16_t>(-i * 5 - 2));
    }
    return v;
}

// Counts in frames of two samples; the range must lie within v.
std::vector<int16_t> Slice(const std::vector<int16_t>& v, size_t frame, size_t frames)
{
    return std::vector<int16_t>(v.begin() + frame * 2, v.begin() + (frame + frames) * 2);
}

bool Silent(const std::vector<int16_t>& v)
{
    for (int16_t s : v)
        if (s) return false;
    return true;
}

}  // namespace

TEST(AudioMixer, StaticBufferPlaysOnceFromTheStartAndRestartsOnPlay)
{
    ZD_MEMAUDIODEVICE dev;
    std::vector<int16_t> pcm = Ramp(1000);
    std::vector<uint8_t> bytes = Bytes16(pcm);
    std::unique_ptr<ZD_AUDIOBUFFER> b(dev.CreateBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), bytes.data(), bytes.size()));
    ASSERT_TRUE(b);
    EXPECT_TRUE(Silent(dev.Render(100)));  // made, not playing

    b->Play();
    EXPECT_EQ(dev.Render(600), Slice(pcm, 0, 600));
    // 600 of the 1000 frames are gone by now, so a Play that merely carried on would have 400 left
    // and fail the next comparison.
    b->Play();  // cuts the running play
    EXPECT_EQ(dev.Render(1000), pcm);
    // Starts as true, so the expectation holds only if GetStatus really writes its answer.
    bool playing = true;
    ASSERT_TRUE(b->GetStatus(&playing));
    EXPECT_FALSE(playing);
    EXPECT_TRUE(Silent(dev.Render(200)));

    // Stopped after 10 of 1000 frames, so the silence that follows comes from Stop and not from
    // the end of the sound.
    b->Play();
    dev.Render(10);
    b->Stop();
    ASSERT_TRUE(b->GetStatus(&playing));
    EXPECT_FALSE(playing);
    EXPECT_TRUE(Silent(dev.Render(200)));
}

// The gain is 10^(volume / 2000): -600 gives about 0.501 and turns 20000 into about 10024. Volumes
// outside -10000 to 0 are stored as the nearer end, and -10000 itself is full silence.
TEST(AudioMixer, VolumeIsHundredthsOfADecibel)
{
    struct Case {
        int32_t volume;
        int32_t stored;
        double gain;
    } cases[] = {
        {0, 0, 1.0},
        {-600, -600, std::pow(10.0, -0.3)},
        {-2000, -2000, 0.1},
        {-9999, -9999, std::pow(10.0, -9999 / 2000.0)},
        {-10000, -10000, 0.0},
        {-20000, -10000, 0.0},
        {500, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ZD_MEMAUDIODEVICE dev;
        std::vector<int16_t> pcm = {20000, -20000, 12345, -32768};
        std::vector<uint8_t> bytes = Bytes16(pcm);
        std::unique_ptr<ZD_AUDIOBUFFER> b(dev.CreateBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), bytes.data(), bytes.size()));
        ASSERT_TRUE(b);
        b->SetVolume(c.volume);
        EXPECT_EQ(b->GetVolume(), c.stored);
        b->Play();
        std::vector<int16_t> out = dev.Render(2);
        // The tolerance of one step leaves the rounding open.
        for (size_t i = 0; i < pcm.size(); i++) EXPECT_NEAR(out[i], pcm[i] * c.gain, 1.0);
        // Within that tolerance a sample of 1 would pass for 0, so silence is tested exactly as
        // well.
        if (c.gain == 0.0) {
            EXPECT_TRUE(Silent(out));
        }
    }
}

// Each case checks the result twice: as stored in the buffer right after creation, and as rendered
// at full volume, which must not alter it.
TEST(AudioMixer, BuffersAreConvertedToTheDeviceFormatAtCreation)
{
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (i * 8)));
    };
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined.
    auto f32 = [&](std::vector<uint8_t>& b, float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        le32(b, u);
    };
    struct Case {
        const char* name;
        ZD_AUDIOFORMAT format;
        std::vector<uint8_t> bytes;
        std::vector<int16_t> expect;  // interleaved stereo at 44100
    };
    std::vector<Case> cases;
    // 8-bit samples are unsigned around 0x80: 0xC0 becomes (192 - 128) * 256 = 16384 and 0xFF
    // becomes 32512. Mono goes to both channels.
    cases.push_back({"8-bit mono", Format(AUDIO_ENC_PCM, 1, 44100, 8), {0x80, 0xC0, 0x00, 0xFF},
                     {0, 0, 16384, 16384, -32768, -32768, 32512, 32512}});
    cases.push_back({"16-bit mono", Format(AUDIO_ENC_PCM, 1, 44100, 16), Bytes16({1000, -2000}), {1000, 1000, -2000, -2000}});
    // The top 16 of the 24 bits are kept: 0x400000 becomes 0x4000, which is 16384.
    cases.push_back({"24-bit stereo", Format(AUDIO_ENC_PCM, 2, 44100, 24), {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0},
                     {16384, -16384}});
    {
        std::vector<uint8_t> b;
        // The upper half is kept here too, and 0x80000000 reaches the lowest sample, -32768.
        le32(b, 0x40000000u);
        le32(b, 0x80000000u);
        cases.push_back({"32-bit stereo", Format(AUDIO_ENC_PCM, 2, 44100, 32), b, {16384, -32768}});
    }
    {
        std::vector<uint8_t> b;
        // Full scale is 32768, so 0.5 becomes 16384; 2.0 is held at 32767 instead of wrapping to a
        // negative sample.
        f32(b, 0.5f);
        f32(b, -1.0f);
        f32(b, 2.0f);
        f32(b, std::nanf(""));
        cases.push_back({"float stereo, clipped, NaN silent", Format(AUDIO_ENC_FLOAT, 2, 44100, 32), b, {16384, -32768, 32767, 0}});
    }
    // At half the device's rate each frame gives two: itself and the midpoint to the next, 500
    // between 0 and 1000. The last frame has no successor and is held.
    cases.push_back({"22050 mono doubled by interpolation", Format(AUDIO_ENC_PCM, 1, 22050, 16), Bytes16({0, 1000}),
                     {0, 0, 500, 500, 1000, 1000, 1000, 1000}});
    cases.push_back({"four channels keep the first two", Format(AUDIO_ENC_PCM, 4, 44100, 16), Bytes16({1, 2, 3, 4}), {1, 2}});
    // Five bytes make one frame of four, and the byte left over must not be read as the start of
    // another.
    cases.push_back({"a partial frame is dropped", Format(AUDIO_ENC_PCM, 2, 44100, 16), {1, 0, 2, 0, 3}, {1, 2}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZD_MEMAUDIODEVICE dev;
        std::unique_ptr<ZD_AUDIOBUFFER> b(dev.CreateBuffer(c.format, c.bytes.data(), c.bytes.size()));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Samples(), c.expect);
        b->Play();
        EXPECT_EQ(dev.Render(static_cast<uint32_t>(c.expect.size() / 2)), c.expect);
    }
}

TEST(AudioMixer, FormatsNotPlayedAreRefused)
{
    // 64 bytes hold at least one whole frame of each format below that has a frame size, so a
    // refusal is due to the format and not to a lack of data.
    std::vector<uint8_t> bytes(64, 0);
    ZD_AUDIOFORMAT bad[] = {
        Format(AUDIO_ENC_PCM, 2, 44100, 12),
        Format(AUDIO_ENC_PCM, 0, 44100, 16),
        Format(AUDIO_ENC_PCM, 9, 44100, 16),
        Format(AUDIO_ENC_PCM, 2, 99, 16),
        Format(AUDIO_ENC_PCM, 2, 200001, 16),
        Format(AUDIO_ENC_FLOAT, 2, 44100, 64),
        Format(2, 2, 44100, 16),  // ADPCM
    };
    ZD_MEMAUDIODEVICE dev;
    for (const ZD_AUDIOFORMAT& f : bad) EXPECT_EQ(dev.CreateBuffer(f, bytes.data(), bytes.size()), nullptr);
    ZD_AUDIOFORMAT misaligned = Format(AUDIO_ENC_PCM, 2, 44100, 16);
    // Two channels of 16 bits need 4 bytes a frame, so a block of 2 contradicts the rest of the
    // format.
    misaligned.BlockAlign = 2;
    EXPECT_EQ(dev.CreateBuffer(misaligned, bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(dev.CreateBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), bytes.data(), 3), nullptr);  // no whole frame
}

// What conversion adds is bounded by the bytes the waves store: a wave at 100 Hz grows 441 frames
// a byte and soon passes it, checked from the byte count before anything is converted; waves at
// the device's rate, or a quarter of it, are never refused however long.
TEST(AudioMixer, ConvertedSoundsStayWithinWhatTheirWavesStore)
{
    const ZD_AUDIOFORMAT slow = Format(AUDIO_ENC_PCM, 1, 100, 8);
    size_t most = 0;  // the longest slow wave that fits an empty device
    while (AudioConversionFits(0, 0, (most + 1) * 441, most + 1)) most++;
    // Each stored byte becomes 441 frames of 4 bytes, 1764 in all. AUDIO_CONVERTED_PER_STORED of
    // these are covered by the byte itself and the rest comes out of the slack, so the slack
    // divided by that rest is the longest wave.
    EXPECT_EQ(most, static_cast<size_t>(AUDIO_CONVERTED_SLACK_BYTES / (441 * 4 - AUDIO_CONVERTED_PER_STORED)));
    std::vector<uint8_t> bytes(most + 1, 0x80);
    {
        ZD_MEMAUDIODEVICE dev;
        EXPECT_EQ(dev.CreateBuffer(slow, bytes.data(), most + 1), nullptr) << "one byte past it";
        // A refused sound must not be counted, or later sounds would find less room.
        EXPECT_EQ(dev.StaticFrames(), 0u);
        ZD_AUDIOBUFFER* b = dev.CreateBuffer(slow, bytes.data(), most);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Samples().size(), most * 441 * 2);
        // One byte more than most did not fit an empty device, so 16 more cannot fit beside it.
        EXPECT_EQ(dev.CreateBuffer(slow, bytes.data(), 16), nullptr) << "the slack is taken";
        delete b;
        EXPECT_EQ(dev.StaticFrames(), 0u);
        EXPECT_EQ(dev.StaticBytes(), 0u);
        // The same length fits again only if the delete above took both the frames and the bytes
        // off the totals.
        EXPECT_NE((b = dev.CreateBuffer(slow, bytes.data(), most)), nullptr) << "a released sound gives back what it took";
        delete b;
    }
    struct ROW {
        const char* Name;
        ZD_AUDIOFORMAT Format;
    } rows[] = {
        {"16-bit mono at 44100 Hz", Format(AUDIO_ENC_PCM, 1, 44100, 16)},
        {"8-bit mono at 44100 Hz", Format(AUDIO_ENC_PCM, 1, 44100, 8)},
        {"float stereo at 48000 Hz", Format(AUDIO_ENC_FLOAT, 2, 48000, 32)},
        {"8-bit mono at 11025 Hz", Format(AUDIO_ENC_PCM, 1, 11025, 8)},
    };
    for (const ROW& r : rows) {
        SCOPED_TRACE(r.Name);
        ZD_MEMAUDIODEVICE dev;
        // Waves of 2^20 frames, until they take more than 2^24 frames converted between them.
        const std::vector<uint8_t> wave(static_cast<size_t>(r.Format.BlockAlign) << 20, r.Format.Bits == 8 ? 0x80 : 0);
        std::vector<ZD_AUDIOBUFFER*> made;
        // At 44100 Hz a wave adds 2^20 frames, so sixteen reach 2^24 exactly and the seventeenth
        // ends the loop.
        while (dev.StaticFrames() <= (uint64_t(1) << 24)) {
            ZD_AUDIOBUFFER* b = dev.CreateBuffer(r.Format, wave.data(), wave.size());
            ASSERT_NE(b, nullptr) << made.size();
            made.push_back(b);
        }
        // The bound tested above for one sound, now on the totals: a converted frame is 4 bytes,
        // two samples of 16 bits.
        EXPECT_LE(dev.StaticFrames() * 4, dev.StaticBytes() * AUDIO_CONVERTED_PER_STORED + AUDIO_CONVERTED_SLACK_BYTES);
        for (ZD_AUDIOBUFFER* b : made) delete b;
    }
}

TEST(AudioMixer, VoicesAddAndSaturate)
{
    ZD_MEMAUDIODEVICE dev;
    std::vector<uint8_t> a = Bytes16({30000, -30000, 100, -100});
    std::vector<uint8_t> b = Bytes16({30000, -30000, 200, 300});
    ZD_AUDIOFORMAT f = Format(AUDIO_ENC_PCM, 2, 44100, 16);
    std::unique_ptr<ZD_AUDIOBUFFER> x(dev.CreateBuffer(f, a.data(), a.size()));
    std::unique_ptr<ZD_AUDIOBUFFER> y(dev.CreateBuffer(f, b.data(), b.size()));
    x->Play();
    y->Play();
    // 30000 + 30000 is held at 32767, where plain 16-bit arithmetic would wrap to -5536. The
    // second frame stays in range and shows the simple sums.
    EXPECT_EQ(dev.Render(2), (std::vector<int16_t>{32767, -32768, 300, 200}));
}

TEST(AudioMixer, WithoutFocusEffectsPlaySilentlyAndTheGlobalStreamPlaysOn)
{
    ZD_MEMAUDIODEVICE dev;
    std::vector<int16_t> pcm = Ramp(1000);
    std::vector<uint8_t> bytes = Bytes16(pcm);
    ZD_AUDIOFORMAT f = Format(AUDIO_ENC_PCM, 2, 44100, 16);
    std::unique_ptr<ZD_AUDIOBUFFER> effect(dev.CreateBuffer(f, bytes.data(), bytes.size()));
    std::unique_ptr<ZD_AUDIOSTREAMBUFFER> music(dev.CreateStreamBuffer(f, 4000, true));
    std::unique_ptr<ZD_AUDIOSTREAMBUFFER> local(dev.CreateStreamBuffer(f, 4000, false));
    ASSERT_TRUE(effect && music && local);
    // 2000 equal samples fill the whole ring of 4000 bytes, 1000 frames, so every ring position
    // sounds the same and only the effect shows where it stands.
    std::vector<uint8_t> ring = Bytes16(std::vector<int16_t>(2000, 7));
    ASSERT_TRUE(music->Write(0, ring.data(), 4000));
    ASSERT_TRUE(local->Write(0, ring.data(), 4000));

    music->Play(true);
    effect->Play();
    // The effect is already playing, so the frames rendered next tell a muted voice from a paused
    // one.
    dev.SetFocus(false);
    EXPECT_FALSE(dev.HasFocus());
    std::vector<int16_t> out = dev.Render(500);
    EXPECT_EQ(out, std::vector<int16_t>(1000, 7));  // only the music

    // Started only now, so both rings are heard together with the effect once the focus is back.
    local->Play(true);
    dev.SetFocus(true);
    out = dev.Render(500);
    // The effect went on playing while silent: it resumes half-way through, beside both rings.
    std::vector<int16_t> expect = Slice(pcm, 500, 500);
    // Each of the two rings adds 7 to every sample.
    for (int16_t& s : expect) s = static_cast<int16_t>(s + 14);
    EXPECT_EQ(out, expect);
}

TEST(AudioMixer, StreamRingNotifiesEachOffsetWhenTheCursorReachesIt)
{
    ZD_MEMAUDIODEVICE dev;
    ZD_AUDIOFORMAT f = Format(AUDIO_ENC_PCM, 2, 44100, 16);
    // 16384 bytes are 4096 frames of 4 bytes, so the notice at 8192 is due at frame 2048.
    std::unique_ptr<ZD_AUDIOSTREAMBUFFER> s(dev.CreateStreamBuffer(f, 16384, true));
    ASSERT_TRUE(s);
    ZD_AUDIOEVENTS events;
    const ZD_AUDIONOTIFY notify[3] = {{0, &events, 0}, {8192, &events, 1}, {AUDIO_NOTIFY_STOP, &events, 2}};
    ASSERT_TRUE(s->SetNotifications(notify, 3));
    // The offset equals the ring's size, the first one that lies outside it.
    const ZD_AUDIONOTIFY outside = {16384, &events, 0};
    EXPECT_FALSE(s->SetNotifications(&outside, 1));

    s->Play(true);
    EXPECT_FALSE(s->SetNotifications(notify, 3));  // not while playing
    dev.Render(2047);  // one frame short of the half
    // -1 means that no event is set. It also shows that starting at offset 0 does not count as
    // reaching it.
    EXPECT_EQ(events.Wait(0), -1);
    dev.Render(1);
    EXPECT_EQ(s->GetCurrentPosition(), 8192u);
    EXPECT_EQ(events.Wait(0), 1);
    EXPECT_EQ(events.Wait(0), -1);  // auto-reset
    dev.Render(2048);               // round to the start
    EXPECT_EQ(s->GetCurrentPosition(), 0u);
    EXPECT_EQ(events.Wait(0), 0);
    // From frame 0 this passes 2048 but stops short of 4096, so the notice at the start must stay
    // out.
    dev.Render(3000);  // past the half, in one go
    EXPECT_EQ(events.Wait(0), 1);
    EXPECT_EQ(events.Wait(0), -1);
    // AUDIO_NOTIFY_STOP stands for no position: its event is set by the stop itself.
    s->Stop();
    EXPECT_EQ(events.Wait(0), 2);
    s->Stop();  // already stopped: no second notice
    EXPECT_EQ(events.Wait(0), -1);
}

TEST(AudioMixer, StreamRingPlaysItsOwnRateAndWrapsWrites)
{
    ZD_MEMAUDIODEVICE dev;
    // Mono at 22050: each ring frame lasts two output frames, halves interpolated.
    std::unique_ptr<ZD_AUDIOSTREAMBUFFER> s(dev.CreateStreamBuffer(Format(AUDIO_ENC_PCM, 1, 22050, 16), 1600, true));
    ASSERT_TRUE(s);
    std::vector<int16_t> ring(800);
    // Steps of 10 make every midpoint a whole number, so the interpolated values can be compared
    // exactly.
    for (int i = 0; i < 800; i++) ring[i] = static_cast<int16_t>(i * 10);
    std::vector<uint8_t> bytes = Bytes16(ring);
    // Written from the middle, wrapping round to the start.
    std::vector<uint8_t> rotated(bytes.begin() + 800, bytes.end());
    // The second half comes first, so the write at 800 puts each sample back at its own place in
    // the ring.
    rotated.insert(rotated.end(), bytes.begin(), bytes.begin() + 800);
    ASSERT_TRUE(s->Write(800, rotated.data(), 1600));
    // An offset at the very end is refused rather than wrapped, and so is a write longer than the
    // ring.
    EXPECT_FALSE(s->Write(1600, rotated.data(), 2));
    EXPECT_FALSE(s->Write(0, rotated.data(), 1602));

    // Positions are in bytes, and a mono frame has two: this is two frames before the end.
    ASSERT_TRUE(s->SetCurrentPosition(798 * 2));
    s->Play(true);
    std::vector<int16_t> out = dev.Render(6);
    // Frames 798, 799, then round to 0: the seam is interpolated like any other pair.
    EXPECT_EQ(out, (std::vector<int16_t>{7980, 7980, 7985, 7985, 7990, 7990, 3995, 3995, 0, 0, 5, 5}));
}

TEST(AudioMixer, StreamBuffersTakeOnlyWhatTheMusicNeeds)
{
    ZD_MEMAUDIODEVICE dev;
    EXPECT_EQ(dev.CreateStreamBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 8), 16384, true), nullptr);
    // 16380 is a whole number of 6-byte frames, so it is the three channels that are refused and
    // not the size.
    EXPECT_EQ(dev.CreateStreamBuffer(Format(AUDIO_ENC_PCM, 3, 44100, 16), 16380, true), nullptr);
    EXPECT_EQ(dev.CreateStreamBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), 16382, true), nullptr);  // partial frame
    EXPECT_EQ(dev.CreateStreamBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), 1024, true), nullptr);   // smaller than a slice
}

TEST(AudioMixer, EventsWakeTheLowestSignalledFirst)
{
    ZD_AUDIOEVENTS e;
    EXPECT_EQ(e.Wait(0), -1);
    // Signalled in the opposite order to the one expected, so the lowest number must win over the
    // earliest signal.
    e.Signal(2);
    e.Signal(0);
    e.Signal(0);  // an event is set or not
    EXPECT_EQ(e.Wait(0), 0);
    EXPECT_EQ(e.Wait(0), 2);
    EXPECT_EQ(e.Wait(0), -1);
    // Set but never waited for, so only Reset can have cleared it.
    e.Signal(1);
    e.Reset();
    EXPECT_EQ(e.Wait(0), -1);
}

TEST(AudioMixer, BuffersOutlivingTheirDeviceAreInert)
{
    auto dev = std::make_unique<ZD_MEMAUDIODEVICE>();
    std::vector<uint8_t> bytes = Bytes16(Ramp(10));
    std::unique_ptr<ZD_AUDIOBUFFER> b(dev->CreateBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), bytes.data(), bytes.size()));
    std::unique_ptr<ZD_AUDIOSTREAMBUFFER> s(dev->CreateStreamBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), 16384, true));
    // The device goes first on purpose. From here on the buffers answer false where they return
    // something, and Play must simply return.
    dev.reset();
    bool playing;
    EXPECT_FALSE(b->GetStatus(&playing));
    b->Play();
    EXPECT_FALSE(s->Write(0, bytes.data(), 4));
    s->Play(true);
}

TEST(AudioMixer, SdlDeviceOpensOnTheDummyDriverAndIsAbsentWithoutOne)
{
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string keep = saved ? saved : "";

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(CreateSdlAudioDevice(), nullptr);

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<ZD_AUDIODEVICE> dev(CreateSdlAudioDevice());
    ASSERT_TRUE(dev);
    // 4410 frames last a tenth of a second, long enough for the buffer to be released while it is
    // still playing.
    std::vector<uint8_t> bytes = Bytes16(Ramp(4410));
    std::unique_ptr<ZD_AUDIOBUFFER> b(dev->CreateBuffer(Format(AUDIO_ENC_PCM, 2, 44100, 16), bytes.data(), bytes.size()));
    ASSERT_TRUE(b);
    b->Play();
    b.reset();  // while the callback may be mixing it
    dev.reset();

    // A variable that was not set before is removed again, since an empty one is not the same as
    // none; later tests in this process see the same environment.
    if (saved)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
