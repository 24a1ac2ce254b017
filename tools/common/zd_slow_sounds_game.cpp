/*
 * Builds games on top of the sample project, adding many sound resources that share one generated
 * wave. Each public writer makes its wave in memory and passes it to a common routine, which adds
 * the sounds, serialises the project and saves the archive.
 */
#include "zd_slow_sounds_game.h"

#include <utility>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_sound.h"
#include "zd_wave.h"

// For 2^26 converted frames, 67108863 * 100 / 44100 gives 152174, less 16 is 152158 frames.
// Converted with the silence, that is 67108734; one frame more would give 67109175, past the
// limit.
std::vector<uint8_t> SlowSoundWave(uint64_t convertedFrames)
{
    // ceil((n + 16) * 44100 / 100) < convertedFrames: a sound buffer ends in 16 bytes of silence.
    const uint32_t frames = static_cast<uint32_t>((convertedFrames - 1) * SLOW_SOUND_RATE / 44100 - 16);
    std::vector<uint8_t> out(44 + frames, 0);
    PutMonoWaveHeader(out, SLOW_SOUND_RATE, 8, frames);
    // 0x60 and 0xA0 lie 32 either side of 0x80, the midpoint of unsigned 8-bit PCM.
    for (uint32_t i = 0; i < frames; i++) out[44 + i] = (i / 5) % 2 ? 0xA0 : 0x60;  // a 10 Hz square
    return out;
}

namespace {

// The sample game with count copies of one wave as its further sounds, titled "<title> N" and
// stored as se\<file>N.wav.
bool WriteSoundsGame(const std::string& dir, const std::vector<uint8_t>& wave, int32_t count, const char* title,
                     const char* file)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    for (int32_t i = 0; i < count; i++) {
        ZD_SOUND* sound = dynamic_cast<ZD_SOUND*>(project.NewResource(MNG_SOUND));
        if (!sound) return false;
        const std::string name = std::string("se\\") + file + std::to_string(i) + ".wav";
        sound->Title = std::string(title) + " " + std::to_string(i);
        sound->SoundName = name;
        sound->Volume = 100;
        // The member carries the same name as SoundName, which ties the sound to its wave.
        members.emplace_back(name, wave);
    }
    // Serialised only after the loop, so that the tree holds the added sounds.
    ZD_BIN root;
    WriteProject(project, &root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}

}  // namespace

bool WriteSlowSoundsGame(const std::string& dir, uint64_t convertedFrames)
{
    if (convertedFrames < 2 || convertedFrames > (uint64_t(1) << 40)) return false;
    return WriteSoundsGame(dir, SlowSoundWave(convertedFrames), SLOW_SOUNDS, "Slow", "slow");
}

bool WriteLongSoundsGame(const std::string& dir)
{
    const uint32_t frames = 44100 * LONG_SOUND_SECONDS;
    std::vector<uint8_t> wave(44 + size_t(frames) * 2, 0);
    PutMonoWaveHeader(wave, 44100, 16, frames * 2);
    // Fifty frames per half wave give 441 Hz; the cast keeps the two's complement bits of -3000.
    for (uint32_t i = 0; i < frames; i++) WriteLe16(wave.data() + 44 + size_t(i) * 2, static_cast<uint16_t>((i / 50) % 2 ? 3000 : -3000));
    return WriteSoundsGame(dir, wave, LONG_SOUNDS, "Long", "long");
}
