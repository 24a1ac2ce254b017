// A game built to hurt: the sample game with twelve more sound effects, each a wave at 100 Hz (the
// lowest rate a buffer takes) long enough that converting it to the device's 44100 Hz would take
// just under 2^26 frames (256 MiB). A 1.9 MB game.dat so asks for 3 GB of converted sound at start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t SLOW_SOUNDS = 12;
constexpr int32_t SLOW_SOUND_RATE = 100;

// Converted frames each slow sound stays just under by default.
constexpr uint64_t SLOW_SOUND_FRAMES = uint64_t(1) << 26;

// The wave file of one slow sound: 8-bit mono PCM at 100 Hz, the most frames whose conversion
// stays under the given number of converted frames.
std::vector<uint8_t> SlowSoundWave(uint64_t convertedFrames = SLOW_SOUND_FRAMES);

// Writes game.dat into dir (which must exist); false on any failure.
bool WriteSlowSoundsGame(const std::string& dir, uint64_t convertedFrames = SLOW_SOUND_FRAMES);

// A game stored games play: the sample game with eight more sound effects, each a minute of 16-bit
// mono at 44100 Hz (5.3 MB, 42 MB in all), titled "Long 0" to "Long 7".
constexpr int32_t LONG_SOUNDS = 8;
constexpr uint32_t LONG_SOUND_SECONDS = 60;
bool WriteLongSoundsGame(const std::string& dir);
