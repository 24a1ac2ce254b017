#include "zd_slow_sounds_game.h"

#include <cstring>
#include <utility>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_sound.h"

std::vector<uint8_t> SlowSoundWave(uint64_t convertedFrames)
{
    // ceil((n + 16) * 44100 / 100) < convertedFrames: a sound buffer ends in 16 bytes of silence.
    const uint32_t frames = static_cast<uint32_t>((convertedFrames - 1) * SLOW_SOUND_RATE / 44100 - 16);
    std::vector<uint8_t> out(44 + frames, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(out.data(), "RIFF", 4);
    put32(4, static_cast<uint32_t>(out.size() - 8));
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, SLOW_SOUND_RATE);
    put32(28, SLOW_SOUND_RATE);
    put16(32, 1);
    put16(34, 8);
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, frames);
    for (uint32_t i = 0; i < frames; i++) out[44 + i] = (i / 5) % 2 ? 0xA0 : 0x60;  // a 10 Hz square
    return out;
}

bool WriteSlowSoundsGame(const std::string& dir, uint64_t convertedFrames)
{
    ZD_PROJECT project;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    if (!BuildSampleProject(project, members)) return false;
    if (convertedFrames < 2 || convertedFrames > (uint64_t(1) << 40)) return false;
    const std::vector<uint8_t> wave = SlowSoundWave(convertedFrames);
    for (int32_t i = 0; i < SLOW_SOUNDS; i++) {
        ZD_SOUND* sound = dynamic_cast<ZD_SOUND*>(project.NewResource(MNG_SOUND));
        if (!sound) return false;
        const std::string name = "se\\slow" + std::to_string(i) + ".wav";
        sound->Title = "Slow " + std::to_string(i);
        sound->SoundName = name;
        sound->Volume = 100;
        members.emplace_back(name, wave);
    }
    ZD_BIN root;
    WriteProject(project, &root);
    return SaveGameArchive(root, members, dir + "/game.dat");
}
