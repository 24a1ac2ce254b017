// The sound effects: square and noise voices synthesised into RIFF/WAVE PCM.
#include <algorithm>
#include <cmath>

#include "sample_game_internal.h"
#include "zd_wave.h"

namespace zd_sample {

namespace {

// Turns float samples into a complete mono 16-bit file: a 44-byte header, then two bytes for each
// sample. An empty input gives just the header.
BYTES EncodeWave(const std::vector<float>& samples)
{
    BYTES out(44 + samples.size() * 2, 0);
    PutMonoWaveHeader(out, RATE, 16, static_cast<uint32_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); i++) {
        // Clamping comes before scaling, so a loud sample flattens at the peak instead of wrapping
        // in the 16-bit cast. Full level is 32000, and -0.5 becomes -16000.
        const int v = static_cast<int>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32000.0f));
        const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
        // WAVE data is little-endian, so the low byte goes first on any host.
        out[44 + i * 2] = static_cast<uint8_t>(u);
        out[44 + i * 2 + 1] = static_cast<uint8_t>(u >> 8);
    }
    return out;
}

// A sweep of a square or noise voice with an exponential decay; the building block of the effects.
std::vector<float> Sweep(float seconds, float f0, float f1, float duty, float noise, float decay, uint32_t seed)
{
    std::vector<float> s(static_cast<size_t>(seconds * RATE));
    NOISE n(seed);
    float phase = 0.0f, held = 0.0f, lowpass = 0.0f;
    for (size_t i = 0; i < s.size(); i++) {
        float t = static_cast<float>(i) / s.size();
        float f = f0 + (f1 - f0) * t;
        // Phase is counted in cycles and accumulated, so the pitch can glide without a jump in the
        // waveform.
        phase += f / RATE;
        // Each noise value is held for two samples.
        if (i % 2 == 0) held = n.Next();
        // The filter follows the sweep, so noise gets duller as the pitch falls: 1400 Hz gives a
        // factor of 0.35, and below 200 Hz it stays at 0.05.
        lowpass += (held - lowpass) * std::clamp(f / 4000.0f, 0.05f, 1.0f);
        float v = Square(phase, duty) * (1.0f - noise) + lowpass * noise * 1.6f;
        // The first 40 samples ramp up from silence to avoid a click. Decay works on t, not on
        // seconds, so a longer effect with the same decay fades in proportion.
        float env = std::exp(-decay * t) * std::min(1.0f, static_cast<float>(i) / 40.0f);
        s[i] = v * env * 0.55f;
    }
    return s;
}

std::vector<float> Notes(const std::vector<std::pair<float, float>>& notes, float duty)
{
    std::vector<float> s;
    // Phase runs on across notes, while the envelope below restarts for each one.
    float phase = 0.0f;
    for (auto [freq, seconds] : notes) {
        size_t n = static_cast<size_t>(seconds * RATE);
        for (size_t i = 0; i < n; i++) {
            phase += freq / RATE;
            float env = std::exp(-3.0f * static_cast<float>(i) / n) * std::min(1.0f, static_cast<float>(i) / 30.0f);
            s.push_back(Square(phase, duty) * env * 0.45f);
        }
    }
    return s;
}

}  // namespace

// Appends the finished files to m under their archive names. Seeds are fixed, so each build gives
// the same noise.
void SoundEffects(MEMBERS& m)
{
    m.emplace_back("se\\shot.wav", EncodeWave(Sweep(0.06f, 1400, 700, 0.25f, 0.1f, 4.0f, 1)));
    m.emplace_back("se\\laser.wav", EncodeWave(Sweep(0.09f, 2200, 1600, 0.5f, 0.0f, 2.5f, 2)));
    m.emplace_back("se\\missile.wav", EncodeWave(Sweep(0.18f, 500, 200, 0.5f, 0.8f, 3.0f, 3)));
    m.emplace_back("se\\enemy_shot.wav", EncodeWave(Sweep(0.07f, 520, 380, 0.5f, 0.0f, 4.0f, 4)));
    m.emplace_back("se\\hit.wav", EncodeWave(Sweep(0.04f, 3000, 2000, 0.5f, 0.9f, 6.0f, 5)));
    m.emplace_back("se\\explode.wav", EncodeWave(Sweep(0.45f, 900, 60, 0.5f, 0.92f, 4.5f, 6)));
    m.emplace_back("se\\explode_big.wav", EncodeWave(Sweep(1.0f, 600, 30, 0.5f, 0.95f, 3.5f, 7)));
    m.emplace_back("se\\item.wav", EncodeWave(Notes({{880, 0.05f}, {1109, 0.05f}, {1319, 0.08f}}, 0.25f)));
    m.emplace_back("se\\bomb.wav", EncodeWave(Sweep(0.9f, 1200, 40, 0.5f, 0.7f, 2.5f, 9)));
    m.emplace_back("se\\death.wav", EncodeWave(Sweep(1.1f, 700, 40, 0.5f, 0.6f, 2.0f, 10)));
    m.emplace_back("se\\cursor.wav", EncodeWave(Notes({{1500, 0.035f}}, 0.5f)));
    m.emplace_back("se\\decide.wav", EncodeWave(Notes({{988, 0.05f}, {1319, 0.09f}}, 0.5f)));
    m.emplace_back("se\\cancel.wav", EncodeWave(Notes({{660, 0.05f}, {440, 0.09f}}, 0.5f)));
    m.emplace_back("se\\pause.wav", EncodeWave(Notes({{1319, 0.06f}, {988, 0.06f}, {1319, 0.1f}}, 0.125f)));
    m.emplace_back("se\\extend.wav", EncodeWave(Notes({{523, 0.07f}, {659, 0.07f}, {784, 0.07f}, {1047, 0.2f}}, 0.25f)));
}

}  // namespace zd_sample
