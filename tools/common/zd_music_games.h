// Games built to hurt through their music: the sample game whose first stage's music is a crafted
// Ogg Vorbis file (codebooks of huge declared size, or a chain of very many links), or whose
// placed manta plays music in a loop with no wait.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The frames the run takes to reach the first stage with MusicGameInput (the stage music starts
// there), and the manta's first frame there.
constexpr long MUSIC_GAME_STAGE_FRAME = 243;
constexpr long MUSIC_GAME_FIRST_FRAME = MUSIC_GAME_STAGE_FRAME + 20;
// The title stage's frame in which the music-playing manta comes in.
constexpr long MUSIC_GAME_TITLE_FRAME = 30;

// The crafted codebook: 2^20 entries, every code 20 bits long, written as "ordered" lengths in a
// few bits; the decoder's set-up of it takes 8 MiB of stack.
constexpr uint32_t HUGE_BOOK_ENTRIES = uint32_t(1) << 20;
constexpr uint32_t CHAINED_MUSIC_LINKS = 20000;

// One link of a small but complete Ogg Vorbis file: 44100 Hz mono, one small codebook plus
// `hugeBooks` books of `hugeEntries` entries (a power of two), and `audioPackets` packets of
// silence of 128 samples each, on pages with the given serial and their checksums.
std::vector<uint8_t> TinyVorbis(uint32_t serial, uint32_t hugeBooks = 0, uint32_t hugeEntries = HUGE_BOOK_ENTRIES,
                                uint32_t audioPackets = 8);

// `links` tiny links one after another, each its own serial.
std::vector<uint8_t> ChainedVorbis(uint32_t links);

// The sample game whose every music file, the title's and the first stage's among them, is
// `music`. false on any failure.
bool WriteStageMusicGame(const std::string& dir, const std::vector<uint8_t>& music);

// The sample game whose manta, placed in the title and in the first stage, plays the first stage's
// music (and, with twoMusics, the boss music after it) over and over in a loop with no wait.
bool WriteMusicEveryStepGame(const std::string& dir, bool twoMusics);

// Player 0's words into the first stage, one a line as the headless runner reads them.
std::string MusicGameInput();
