// Sound effect buffers: the wave walk on sound and damaged files, volume, mute, and the platform
// object's sound creation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/zd_audio.h"
#include "zd_sound.h"
#include "zd_soundbuffer.h"
#include "zd_system.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF stores its numbers: 0x1234 becomes 34 12.
void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Same order over four bytes: 44100 is 0xAC44 and becomes 44 AC 00 00.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (i * 8)));
}

// A chunk with its stored size (which may lie) and its body, padded to an even length.
Bytes Chunk(const char* id, const Bytes& body, int64_t storedSize = -1, bool pad = true)
{
    // Copies exactly four characters, so short ids carry their own space, as in "fmt ".
    Bytes b(id, id + 4);
    // A negative storedSize means the true size. The parameter is 64 bits wide so that 0xFFFFFFFF
    // stays a positive value and can be stored as a lie.
    Put32(b, storedSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(storedSize));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte is not counted in the stored size, so a reader has to add it when stepping to
    // the next chunk.
    if (pad && (body.size() & 1)) b.push_back(0);
    return b;
}

// Builds the 16-byte format record and then cuts or extends it to size. Stereo, 44100 and 16 bits
// give 176400 bytes per second and a block of 4 bytes. A size of 14 loses the sample size, 12 also
// loses the block size, and 18 adds a zero extra-size field.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    b.resize(size, 0);
    return b;
}

Bytes Extensible(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subTag)
{
    Bytes b = Fmt(0xFFFE, channels, rate, bits, 16);
    // Counts the bytes that follow this field: 2 + 4 + 2 + 14 = 22, which makes the whole record
    // 40 bytes long.
    Put16(b, 22);
    Put16(b, bits);
    Put32(b, 3);
    // The real format tag forms the first two bytes of a 16-byte id, and the 14 bytes below
    // complete it. A reader has to look here because the leading tag only says that the record is
    // extensible.
    Put16(b, subTag);
    const uint8_t guid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid, guid + 14);
    return b;
}

// RIFF header over the chunks; riffSize < 0 stores the true size.
Bytes Riff(const std::vector<Bytes>& chunks, int64_t riffSize = -1)
{
    // The RIFF size covers this four-byte tag and the chunks, but not the eight bytes of id and
    // size before it.
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, riffSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(riffSize));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Samples16(const std::vector<int16_t>& v)
{
    Bytes b;
    // The cast keeps the bit pattern of negative samples: -100 becomes 0xFF9C, stored as 9C FF.
    for (int16_t s : v) Put16(b, static_cast<uint16_t>(s));
    return b;
}

const Bytes kData = Samples16({100, -100, 200, -200, 300, -300});  // three stereo frames

}  // namespace

TEST(ZdSoundBuffer, WaveWalkIsBoundedByTheBytesGiven)
{
    // Eight bytes of header and 16 of body make 24, the figure used below for a RIFF size that
    // ends right after this chunk.
    const Bytes fmt = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    Bytes truncated = Riff({fmt, Chunk("data", kData, 1000)});  // claims 1000 bytes, holds 12
    // The RIFF size promises far more than there is, so the real length of the file is what must
    // stop the walk at the three stray bytes.
    Bytes cutHeader = Riff({fmt}, 100000);
    cutHeader.insert(cutHeader.end(), {'d', 'a', 't'});
    // Claims 16 bytes but holds 10. The table expects HasFormat to be set here, while a record
    // whose stored size is 12 is refused.
    Bytes cutFmt = Riff({Chunk("fmt ", Bytes(10, 1), 16, false)});

    // The expectations are separate because the stages are. Parsing succeeds once a data chunk is
    // reached, even with no format before it or with no bytes in it; creation also needs a usable
    // format and some data. In the case near 4 GB, adding the chunk size in 32 bits would wrap to
    // a small step and let the walk carry on in the wrong place.
    struct Case {
        const char* name;
        Bytes file;
        bool parsed;
        bool hasFormat;
        uint32_t dataSize;
        bool created;
    } cases[] = {
        {"fmt, LIST, data", Riff({fmt, Chunk("LIST", Bytes(26, 'x')), Chunk("data", kData)}), true, true, 12, true},
        {"odd chunk padded", Riff({Chunk("junk", Bytes(7, 0xEE)), fmt, Chunk("data", kData)}), true, true, 12, true},
        {"fmt of 18 bytes", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16, 18)), Chunk("data", kData)}), true, true, 12, true},
        {"extensible PCM", Riff({Chunk("fmt ", Extensible(2, 44100, 16, 1)), Chunk("data", kData)}), true, true, 12, true},
        {"extensible of unknown kind", Riff({Chunk("fmt ", Extensible(2, 44100, 16, 2)), Chunk("data", kData)}), true, true, 12, false},
        {"fmt of 12 bytes refused", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16, 12)), Chunk("data", kData)}), false, false, 0, false},
        {"fmt of 14 bytes has no sample size", Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16, 14)), Chunk("data", kData)}), true, true, 12, false},
        {"data before fmt", Riff({Chunk("data", kData), fmt}), true, false, 12, false},
        {"no data", Riff({fmt, Chunk("LIST", Bytes(4, 0))}), false, true, 0, false},
        {"no chunk at all", Riff({}), false, false, 0, false},
        {"empty data", Riff({fmt, Chunk("data", {})}), true, true, 0, false},
        {"data cut short", truncated, true, true, 12, true},
        {"RIFF size beyond the file", Riff({fmt, Chunk("data", kData)}, 100000), true, true, 12, true},
        {"RIFF size ends before data", Riff({fmt, Chunk("data", kData)}, 4 + 24), false, true, 0, false},
        {"header cut in the middle", cutHeader, false, true, 0, false},
        {"fmt body cut short", cutFmt, false, true, 0, false},
        {"chunk size near 4 GB", Riff({Chunk("junk", Bytes(2, 0), 0xFFFFFFFF), fmt, Chunk("data", kData)}), false, false, 0, false},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, false, 0, false},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, false, false, 0, false},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so a field left unset cannot pass on the value of the case
        // before.
        ZD_WAVEINFO info;
        EXPECT_EQ(ParseWave(c.file.data(), c.file.size(), &info), c.parsed);
        EXPECT_EQ(info.HasFormat, c.hasFormat);
        EXPECT_EQ(info.DataSize, c.dataSize);
        if (c.parsed && c.dataSize) {
            // The result points into the caller's bytes and is no copy, so it is valid only as
            // long as they are.
            ASSERT_GE(info.pData, c.file.data());
            EXPECT_LE(info.pData + info.DataSize, c.file.data() + c.file.size());
            EXPECT_EQ(std::memcmp(info.pData, kData.data(), c.dataSize), 0);
        }
        // Each case also goes through creation, with an exactly sized copy so a sanitizer sees any overrun.
        ZD_MEMAUDIODEVICE dev;
        // Declared after the device, so it is destroyed before it.
        ZD_SOUNDBUFFER sb;
        std::vector<uint8_t> exact(c.file);
        EXPECT_EQ(sb.Create(&dev, exact.data(), static_cast<int32_t>(exact.size())), c.created);
        EXPECT_EQ(sb.Created, c.created);
    }
}

TEST(ZdSoundBuffer, ShortFormatRecordYieldsOnlyWhatItHolds)
{
    // A 16-byte PCM record followed by bytes that are no part of it: the extra-size field reads 0.
    Bytes file = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", kData)});
    ZD_WAVEINFO info;
    ASSERT_TRUE(ParseWave(file.data(), file.size(), &info));
    EXPECT_EQ(info.Format.FormatTag, 1);
    EXPECT_EQ(info.Format.Channels, 2);
    EXPECT_EQ(info.Format.SamplesPerSec, 44100u);
    EXPECT_EQ(info.Format.BlockAlign, 4);
    EXPECT_EQ(info.Format.BitsPerSample, 16);
    EXPECT_EQ(info.Format.ExtraSize, 0);  // the next chunk's id would have been read here

    Bytes fourteen = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16, 14)), Chunk("data", kData)});
    // The record from the first parse is reused on purpose: BitsPerSample has to go from 16 back
    // to 0, which shows that a field missing from a short record is cleared and not left over.
    ASSERT_TRUE(ParseWave(fourteen.data(), fourteen.size(), &info));
    EXPECT_EQ(info.Format.BlockAlign, 4);
    EXPECT_EQ(info.Format.BitsPerSample, 0);
}

TEST(ZdSoundBuffer, BufferEndsInSilentTailBytes)
{
    ZD_MEMAUDIODEVICE dev;
    {
        Bytes file = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", kData)});
        ZD_SOUNDBUFFER sb;
        ASSERT_TRUE(sb.Create(&dev, file.data(), static_cast<int32_t>(file.size())));
        // The stored size leaves the tail out; only the buffer itself is longer.
        EXPECT_EQ(sb.DataSize, 12);
        // Three frames of sound and 16 bytes more: four stereo frames of zero.
        std::vector<int16_t> expect = {100, -100, 200, -200, 300, -300, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(sb.pBuffer->Samples(), expect);
    }
    {
        // 8-bit samples are unsigned: the tail is their midpoint, not a full-scale click.
        Bytes file = Riff({Chunk("fmt ", Fmt(1, 1, 44100, 8)), Chunk("data", Bytes{0xFF, 0x00})});
        ZD_SOUNDBUFFER sb;
        ASSERT_TRUE(sb.Create(&dev, file.data(), static_cast<int32_t>(file.size())));
        const std::vector<int16_t>& s = sb.pBuffer->Samples();
        // Two bytes of data and 16 of tail are 18 mono frames, and the device's samples are
        // stereo, hence 36.
        ASSERT_EQ(s.size(), 36u);
        // An 8-bit sample is moved to the signed range and scaled: (255 - 128) * 256 = 32512, and
        // 0 gives -128 * 256 = -32768. Index 2 is the left side of the second frame.
        EXPECT_EQ(s[0], 32512);
        EXPECT_EQ(s[2], -32768);
        for (size_t i = 4; i < s.size(); i++) EXPECT_EQ(s[i], 0) << i;
    }
}

// From 1 to 99 the result is (percent - 100) * 100, so 50 gives -5000. Zero is the exception: it
// means full volume, which is how a record without VOLUME comes to play at full strength. Negative
// input gives the floor of -10000, and anything above 100 is held at 0.
TEST(ZdSoundBuffer, PercentMapsToHundredthsOfADecibel)
{
    const int32_t table[][2] = {{-5, -10000}, {-1, -10000}, {0, 0}, {1, -9900}, {50, -5000}, {99, -100}, {100, 0}, {101, 0}, {250, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(PercentToVolume(row[0]), row[1]);
        // No buffer has been created, so this also shows that the volume is stored without one.
        ZD_SOUNDBUFFER sb;
        EXPECT_EQ(sb.SetVolume(row[0]), row[1]);
        EXPECT_EQ(sb.Volume, row[1]);
    }
}

TEST(ZdSoundBuffer, PlayRestartsAndAppliesVolumeAndMute)
{
    ZD_MEMAUDIODEVICE dev;
    // 200 stereo frames in which no two samples are equal, so the value rendered tells the exact
    // play position.
    std::vector<int16_t> pcm;
    for (int i = 0; i < 400; i++) pcm.push_back(static_cast<int16_t>(1000 + i));
    Bytes file = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples16(pcm))});
    ZD_SOUNDBUFFER sb;
    ASSERT_TRUE(sb.Create(&dev, file.data(), static_cast<int32_t>(file.size())));

    sb.Play();
    std::vector<int16_t> out = dev.Render(50);
    EXPECT_EQ(out, std::vector<int16_t>(pcm.begin(), pcm.begin() + 100));
    sb.Play();  // from the start again, cutting the first
    out = dev.Render(10);
    EXPECT_EQ(out, std::vector<int16_t>(pcm.begin(), pcm.begin() + 20));

    sb.SetVolume(80);  // stored only: -2000, a tenth, at the next play
    out = dev.Render(1);
    // Ten frames, or 20 samples, have been played since the restart, and the new volume has not
    // touched the sound already running.
    EXPECT_EQ(out[0], pcm[20]);
    sb.Play();
    out = dev.Render(1);
    // -2000 hundredths are -20 dB, a factor of 0.1: 1000 becomes 100. The tolerance of 1 leaves
    // room for rounding.
    EXPECT_NEAR(out[0], pcm[0] * 0.1, 1.0);

    sb.SetMute(true);  // at once
    EXPECT_EQ(dev.Render(1), (std::vector<int16_t>{0, 0}));
    sb.Play();
    EXPECT_EQ(dev.Render(1), (std::vector<int16_t>{0, 0}));
    sb.SetMute(false);  // the stored volume comes back at once
    out = dev.Render(1);
    // Muting silences the sound without halting it. The muted frame above used up samples 0 and 1,
    // so playback resumes at sample 2.
    EXPECT_NEAR(out[0], pcm[2] * 0.1, 1.0);

    sb.Release();
    EXPECT_FALSE(sb.Created);
    EXPECT_EQ(sb.pBuffer, nullptr);
    sb.Play();  // nothing to play
    sb.SetMute(true);
    // Four stereo frames are eight samples; the released buffer no longer reaches the mix.
    EXPECT_EQ(dev.Render(4), std::vector<int16_t>(8, 0));
}

TEST(ZdSoundBuffer, CreatingAgainReplacesTheBuffer)
{
    ZD_MEMAUDIODEVICE dev;
    Bytes a = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples16({1, 1}))});
    Bytes bad = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16, 12)), Chunk("data", kData)});
    ZD_SOUNDBUFFER sb;
    ASSERT_TRUE(sb.Create(&dev, a.data(), static_cast<int32_t>(a.size())));
    ASSERT_TRUE(sb.Create(&dev, a.data(), static_cast<int32_t>(a.size())));
    // A failed Create does not keep the earlier buffer: the good one made above is gone and
    // Created is false.
    EXPECT_FALSE(sb.Create(&dev, bad.data(), static_cast<int32_t>(bad.size())));
    EXPECT_FALSE(sb.Created);
    EXPECT_EQ(sb.pBuffer, nullptr);
    EXPECT_FALSE(sb.Create(nullptr, a.data(), static_cast<int32_t>(a.size())));
}

TEST(ZdSoundBuffer, SystemMakesBuffersOnlyWithADeviceAndGoodBytes)
{
    Bytes wave = Riff({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", kData)});
    // The 12-byte RIFF header and the 8-byte header of the format chunk survive, but none of its
    // body.
    Bytes notWave(wave.begin(), wave.begin() + 20);
    // Fills the sound directly instead of through Load, so no reference is counted and the test
    // has to free the bytes itself at the end.
    auto load = [](ZD_SOUND& s, const Bytes& b) {
        s.pData = static_cast<uint8_t*>(std::malloc(b.size()));
        std::memcpy(s.pData, b.data(), b.size());
        s.DataSize = static_cast<int32_t>(b.size());
    };
    ZD_SYSTEM sys;
    ZD_SOUND silent, good, damaged, empty;
    load(silent, wave);
    sys.CreateSound(&silent);  // no sound device
    EXPECT_EQ(silent.pHandle, nullptr);

    // Declared after the system object and the sounds, so it is destroyed before them. The handle
    // must therefore be released and the system's pointer cleared before the test ends.
    ZD_MEMAUDIODEVICE dev;
    sys.pSoundDevice = &dev;
    load(good, wave);
    load(damaged, notWave);
    sys.CreateSound(&good);
    sys.CreateSound(&damaged);
    sys.CreateSound(&empty);
    sys.CreateSound(nullptr);
    ASSERT_NE(good.pHandle, nullptr);
    EXPECT_TRUE(good.pHandle->Created);
    EXPECT_EQ(damaged.pHandle, nullptr);
    EXPECT_EQ(empty.pHandle, nullptr);

    good.pHandle->Play();
    EXPECT_EQ(dev.Render(1), (std::vector<int16_t>{100, -100}));
    sys.ReleaseSound(&good);
    EXPECT_EQ(good.pHandle, nullptr);
    // Releasing the handle in the middle of play silences it at once.
    EXPECT_EQ(dev.Render(1), (std::vector<int16_t>{0, 0}));
    // A second release, like a release of null, does nothing.
    sys.ReleaseSound(&good);
    sys.ReleaseSound(nullptr);
    sys.pSoundDevice = nullptr;
    for (ZD_SOUND* s : {&silent, &good, &damaged, &empty}) {
        std::free(s->pData);
        s->pData = nullptr;
    }
}
