// The music: a small step sequencer whose melodies come from their own seeds, encoded with
// vorbisenc into Ogg files that are the same on every run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <vorbis/vorbisenc.h>

#include "sample_game_internal.h"

namespace zd_sample {

namespace {

// Composes the songs in the table at the end and packs each as mono Ogg Vorbis. RenderSong first
// writes a melody from the song's seeded dice, then mixes the voices into one float buffer;
// EncodeOgg compresses that buffer. Music does both for each song and appends the results in table
// order, and SongList hands out the same table so that other code can match names and positions.
float MidiHz(int note)
{
    // Note 69 is 440 Hz and twelve notes make a doubling, so note 57 is 220 Hz.
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

// The melody is settled before any sound is mixed. Both random sources are read in a fixed
// sequence, so an added or removed draw changes everything that follows it in the song.
std::vector<float> RenderSong(const SONG& song)
{
    static const int Major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int Minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = song.Minor ? Minor : Major;
    // Turns a scale degree into a note number, seven degrees to the octave. Degree 8 in minor on
    // root 57 is an octave plus the second scale step: 57 + 12 + 2 = 71.
    auto degree = [&](int d) { return song.Root + 12 * (d / 7) - (d < 0 ? 12 : 0) + scale[((d % 7) + 7) % 7]; };

    // Each chord lasts one bar of sixteen steps.
    int steps = static_cast<int>(song.Chords.size()) * 16;
    // A beat has four steps; the division drops the fraction, and the buffer is sized from the
    // result so that steps and samples stay aligned.
    int stepLen = RATE * 60 / song.Bpm / 4;
    std::vector<float> out(static_cast<size_t>(steps) * stepLen, 0.0f);
    DICE dice(song.Seed);
    NOISE noise(song.Seed * 7 + 1);

    // The melody: one note or a rest per step, chord tones on the strong steps.
    std::vector<int> lead(steps, -1), leadLen(steps, 0);
    int cursor = 7;
    for (int s = 0; s < steps;) {
        int bar = s / 16, chord = song.Chords[bar];
        // Notes on a beat last two or four steps and the others one, so none crosses a bar line
        // and each belongs to a single chord.
        int len = (s % 4 == 0) ? (dice.Range(0, 3) == 0 ? 4 : 2) : 1;
        // The dice are rolled even where a rest is not allowed, at the start and middle of a bar;
        // swapping the two conditions would alter the tunes.
        if (dice.Range(0, 9) < 2 && s % 8 != 0) {
            s += len;
            continue;
        }
        if (s % 4 == 0) {
            int tones[3] = {chord, chord + 2, chord + 4};
            // Looks for the chord tone nearest to the last note, in two octaves. From 7 with chord
            // 5 the choices are 5, 7, 9, 12, 14 and 16, so the melody stays on 7.
            int best = tones[0] + 7;
            for (int o : {0, 7})
                for (int t : tones)
                    if (std::abs(t + o - cursor) < std::abs(best - cursor)) best = t + o;
            cursor = best;
        } else {
            cursor += dice.Range(-2, 2);
        }
        // Keeps the random walk within the range, and the next note starts from the clamped value.
        cursor = std::clamp(cursor, 3, 13);
        lead[s] = degree(cursor) + 12;
        leadLen[s] = len;
        s += len;
    }

    for (int s = 0; s < steps; s++) {
        int bar = s / 16, chord = song.Chords[bar];
        size_t at = static_cast<size_t>(s) * stepLen;
        // Adds to the buffer so that voices overlap, and drops whatever would ring past the song's
        // end.
        auto voice = [&](float freq, int lengthSteps, float volume, int wave, float duty) {
            size_t n = static_cast<size_t>(lengthSteps) * stepLen;
            float phase = 0.0f;
            for (size_t i = 0; i < n && at + i < out.size(); i++) {
                phase += freq / RATE;
                float t = static_cast<float>(i) / n;
                // Short ramps at both ends prevent clicks, and in between the volume sinks towards
                // 40 percent.
                float env = std::min(1.0f, static_cast<float>(i) / 60.0f) * (1.0f - 0.6f * t) *
                            std::min(1.0f, static_cast<float>(n - i) / 200.0f);
                float v = wave == 0 ? Square(phase, duty) : Triangle(phase);
                out[at + i] += v * env * volume;
            }
        };
        // bass: root on the beat, fifth on the off-beats
        if (s % 2 == 0) voice(MidiHz(degree(chord) - 24 + ((s % 4 == 2) ? 7 : 0)), 2, 0.22f, 1, 0.5f);
        // arpeggio: the chord's tones in sixteenths, quietly
        {
            int tones[4] = {chord, chord + 2, chord + 4, chord + 7};
            voice(MidiHz(degree(tones[s % 4])), 1, 0.045f, 0, 0.125f);
        }
        if (lead[s] >= 0) voice(MidiHz(lead[s]), leadLen[s], 0.11f, 0, song.LeadDuty);
        if (song.Drums) {
            // A drum hit rings for two steps and so overlaps the next one.
            size_t n = static_cast<size_t>(stepLen) * 2;
            bool kick = s % 8 == 0 || s % 16 == 10, snare = s % 8 == 4, hat = s % 2 == 0;
            float kickPhase = 0.0f;
            for (size_t i = 0; i < n && at + i < out.size(); i++) {
                float t = static_cast<float>(i) / RATE;
                float v = 0.0f;
                if (kick) {
                    // The pitch drops from 170 Hz towards 50 Hz, so the phase has to be summed
                    // sample by sample.
                    kickPhase += (50.0f + 120.0f * std::exp(-t * 40.0f)) / RATE;
                    v += std::sin(kickPhase * 6.2831853f) * std::exp(-t * 18.0f) * 0.45f;
                }
                if (snare) v += noise.Next() * std::exp(-t * 25.0f) * 0.22f;
                if (hat && i < 700) v += noise.Next() * std::exp(-t * 120.0f) * 0.07f;
                out[at + i] += v;
            }
        }
    }
    // However many voices meet, the result stays within 0.8 either way.
    for (float& v : out) v = std::tanh(v * 1.1f) * 0.8f;  // gentle limiting
    return out;
}

// Returns an empty buffer if the encoder refuses the settings, and Music then adds the member with
// no data.
BYTES EncodeOgg(const std::vector<float>& samples, int serial)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    BYTES out;
    if (vorbis_encode_init_vbr(&vi, 1, RATE, -0.1f) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);  // a fixed serial keeps the file the same on every run
    ogg_page og;
    ogg_packet op;
    auto put = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    {
        // Vorbis needs its three headers first, in this order; the flush after them makes the
        // sound start on a new page.
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comment);
        ogg_stream_packetin(&os, &code);
        while (ogg_stream_flush(&os, &og)) put(og);
    }
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        size_t n = std::min<size_t>(1024, samples.size() - at);
        if (n == 0) {
            // Writing zero samples tells the encoder that the input has ended.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buffer[0], samples.data() + at, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // A chunk may yield no block or several, so each stage is drained before more samples go
        // in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // If no page carried the end mark, the rest is flushed and the loop is ended here, as no
        // further input could end it.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) put(og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Chords are scale degrees counted from 0, one to a bar: the title's eight bars at 120 beats a
// minute last about 16 seconds. The names must keep the four-character folder and extension that
// the media definitions cut off.
const SONG Songs[] = {
    {"bgm\\title.ogg", 120, 57, true, {5, 3, 0, 4, 5, 3, 4, 4}, 11, 0.25f, true},
    {"bgm\\select.ogg", 132, 60, false, {0, 5, 3, 4}, 22, 0.5f, true},
    {"bgm\\stage1.ogg", 150, 64, true, {0, 5, 6, 4, 0, 5, 3, 6}, 33, 0.25f, true},
    {"bgm\\stage2.ogg", 160, 62, true, {0, 5, 6, 4}, 44, 0.125f, true},
    {"bgm\\boss.ogg", 172, 60, true, {0, 5, 6, 4}, 55, 0.25f, true},
    {"bgm\\ending.ogg", 104, 65, false, {0, 4, 5, 3}, 66, 0.5f, true},
    {"bgm\\gameover.ogg", 84, 57, true, {0, 3, 4, 0}, 77, 0.5f, false},
};

}  // namespace

std::span<const SONG> SongList()
{
    return Songs;
}

void Music(MEMBERS& m)
{
    // The serials count up in table order, so moving a song changes its file.
    int serial = 0x5A4D0001;
    for (const SONG& s : Songs) m.emplace_back(s.Name, EncodeOgg(RenderSong(s), serial++));
}

}  // namespace zd_sample
