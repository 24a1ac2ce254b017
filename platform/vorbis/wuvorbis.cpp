// Our decoder library: the vorbisfile functions under the names the player binds, a query of the
// decoder state's size, and three processor and output helpers of our own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cmath>
#include <cstdint>

// C linkage keeps the names unmangled, and default visibility keeps them exported even when the
// library is built with hidden symbols, so they can be bound by name.
#define WU_EXPORT extern "C" __attribute__((visibility("default")))

// Processor features, as bits of the value wu_DetectCPU gives and wu_SetCPUType takes.
enum : int {
    // The values are part of the interface with the caller: changing a bit would alter what a
    // stored or passed mask means.
    WU_CPU_MMX = 1 << 0,
    WU_CPU_SSE = 1 << 1,
    WU_CPU_SSE2 = 1 << 2,
    WU_CPU_SSE3 = 1 << 3,
    WU_CPU_SSSE3 = 1 << 4,
    WU_CPU_SSE41 = 1 << 5,
    WU_CPU_AVX = 1 << 6,
    WU_CPU_AVX2 = 1 << 7,
    WU_CPU_NEON = 1 << 16,
};

namespace {

std::atomic<int> CpuType{0};

// The branch is chosen by the build's target, the x86 bits by the processor at run time. Other
// targets give 0.
int Detect()
{
    int type = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The feature tests need this when they may run before the program's constructors; later it
    // does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("mmx")) type |= WU_CPU_MMX;
    if (__builtin_cpu_supports("sse")) type |= WU_CPU_SSE;
    if (__builtin_cpu_supports("sse2")) type |= WU_CPU_SSE2;
    if (__builtin_cpu_supports("sse3")) type |= WU_CPU_SSE3;
    if (__builtin_cpu_supports("ssse3")) type |= WU_CPU_SSSE3;
    if (__builtin_cpu_supports("sse4.1")) type |= WU_CPU_SSE41;
    if (__builtin_cpu_supports("avx")) type |= WU_CPU_AVX;
    if (__builtin_cpu_supports("avx2")) type |= WU_CPU_AVX2;
#elif defined(__aarch64__) || defined(__ARM_NEON)
    // Not tested at run time: the build itself already assumes NEON.
    type |= WU_CPU_NEON;
#endif
    return type;
}

}  // namespace

// Lets a caller that has no vorbisfile header set aside the storage it passes as vf to the
// functions below.
WU_EXPORT int Query_sizeof_OggVorbis_File(void)
{
    return static_cast<int>(sizeof(OggVorbis_File));
}

WU_EXPORT int wu_ov_clear(OggVorbis_File* vf) { return ov_clear(vf); }
// The callbacks come by value, so the caller's structure has to match vorbisfile's in layout. The
// ibytes bytes at initial are those already read from the source.
WU_EXPORT int wu_ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    return ov_open_callbacks(source, vf, initial, ibytes, callbacks);
}
WU_EXPORT int wu_ov_test_callbacks(void* source, OggVorbis_File* vf, const char* initial, long ibytes, ov_callbacks callbacks)
{
    return ov_test_callbacks(source, vf, initial, ibytes, callbacks);
}
// Finishes the opening that wu_ov_test_callbacks began on the same vf.
WU_EXPORT int wu_ov_test_open(OggVorbis_File* vf) { return ov_test_open(vf); }
WU_EXPORT long wu_ov_bitrate(OggVorbis_File* vf, int i) { return ov_bitrate(vf, i); }
WU_EXPORT long wu_ov_bitrate_instant(OggVorbis_File* vf) { return ov_bitrate_instant(vf); }
WU_EXPORT long wu_ov_streams(OggVorbis_File* vf) { return ov_streams(vf); }
WU_EXPORT long wu_ov_seekable(OggVorbis_File* vf) { return ov_seekable(vf); }
WU_EXPORT long wu_ov_serialnumber(OggVorbis_File* vf, int i) { return ov_serialnumber(vf, i); }
// The raw functions count bytes of the compressed file, the pcm ones samples per channel, the time
// ones seconds; the seeks and tells below follow the same units.
WU_EXPORT ogg_int64_t wu_ov_raw_total(OggVorbis_File* vf, int i) { return ov_raw_total(vf, i); }
WU_EXPORT ogg_int64_t wu_ov_pcm_total(OggVorbis_File* vf, int i) { return ov_pcm_total(vf, i); }
WU_EXPORT double wu_ov_time_total(OggVorbis_File* vf, int i) { return ov_time_total(vf, i); }
WU_EXPORT int wu_ov_raw_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_page(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_page(vf, pos); }
WU_EXPORT int wu_ov_time_seek(OggVorbis_File* vf, double pos) { return ov_time_seek(vf, pos); }
WU_EXPORT int wu_ov_time_seek_page(OggVorbis_File* vf, double pos) { return ov_time_seek_page(vf, pos); }
WU_EXPORT int wu_ov_raw_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_raw_seek_lap(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_lap(vf, pos); }
WU_EXPORT int wu_ov_pcm_seek_page_lap(OggVorbis_File* vf, ogg_int64_t pos) { return ov_pcm_seek_page_lap(vf, pos); }
WU_EXPORT int wu_ov_time_seek_lap(OggVorbis_File* vf, double pos) { return ov_time_seek_lap(vf, pos); }
WU_EXPORT int wu_ov_time_seek_page_lap(OggVorbis_File* vf, double pos) { return ov_time_seek_page_lap(vf, pos); }
WU_EXPORT ogg_int64_t wu_ov_raw_tell(OggVorbis_File* vf) { return ov_raw_tell(vf); }
WU_EXPORT ogg_int64_t wu_ov_pcm_tell(OggVorbis_File* vf) { return ov_pcm_tell(vf); }
WU_EXPORT double wu_ov_time_tell(OggVorbis_File* vf) { return ov_time_tell(vf); }
WU_EXPORT vorbis_info* wu_ov_info(OggVorbis_File* vf, int link) { return ov_info(vf, link); }
WU_EXPORT vorbis_comment* wu_ov_comment(OggVorbis_File* vf, int link) { return ov_comment(vf, link); }
// Points pcm at the decoder's own buffers, one per channel, which the caller must not free and
// should use before the next call on vf. The result counts samples, not bytes.
WU_EXPORT long wu_ov_read_float(OggVorbis_File* vf, float*** pcm, int samples, int* bitstream)
{
    return ov_read_float(vf, pcm, samples, bitstream);
}
// May deliver fewer bytes than length; 0 is the end of the stream and a negative value an error.
// Pass the count to wu_ScaleOutput with the same layout arguments.
WU_EXPORT long wu_ov_read(OggVorbis_File* vf, char* buffer, int length, int bigendianp, int word, int sgned, int* bitstream)
{
    return ov_read(vf, buffer, length, bigendianp, word, sgned, bitstream);
}
WU_EXPORT int wu_ov_crosslap(OggVorbis_File* vf1, OggVorbis_File* vf2) { return ov_crosslap(vf1, vf2); }
WU_EXPORT int wu_ov_halfrate(OggVorbis_File* vf, int flag) { return ov_halfrate(vf, flag); }
WU_EXPORT int wu_ov_halfrate_p(OggVorbis_File* vf) { return ov_halfrate_p(vf); }

// Takes the features the caller wants used, keeps those the processor has, and gives them back.
// The decoder's code paths are chosen when it is built, so this records the choice only.
WU_EXPORT int wu_SetCPUType(int type)
{
    // Asking for MMX, SSE and NEON (0x10003) on an x86 processor with the first two keeps 3.
    int kept = type & Detect();
    CpuType.store(kept);
    return kept;
}

WU_EXPORT int wu_DetectCPU(void)
{
    return Detect();
}

// Scales samples that wu_ov_read delivered, in place, with the same layout arguments (byte order,
// word size 1 or 2, signedness); results saturate. Gives the byte count scaled, or -1 when the
// arguments describe no layout wu_ov_read produces.
WU_EXPORT long wu_ScaleOutput(char* buffer, long bytes, int bigendianp, int word, int sgned, float scale)
{
    // With a finite scale the product below can overflow to infinity, which saturates, but can't
    // be NaN, which would pass both limits and reach the integer conversion.
    if (!buffer || bytes < 0 || (word != 1 && word != 2) || !std::isfinite(scale)) return -1;
    uint8_t* p = reinterpret_cast<uint8_t*>(buffer);
    // An incomplete last sample is left alone: 5 bytes of 16-bit samples give a count of 2, and 4
    // is returned.
    long count = bytes / word;
    // Unsigned samples have their silence at mid-range, so they are moved to centre on zero before
    // scaling; otherwise scaling would shift the silence too.
    const int32_t bias = sgned ? 0 : (word == 1 ? 128 : 32768);
    const int32_t lo = word == 1 ? -128 : -32768;
    const int32_t hi = word == 1 ? 127 : 32767;
    for (long i = 0; i < count; i++) {
        int32_t v;
        uint8_t* s = p + i * word;
        if (word == 1) {
            v = sgned ? static_cast<int8_t>(s[0]) : static_cast<int32_t>(s[0]) - bias;
        } else {
            // Put together byte by byte, so neither the host's byte order nor the buffer's
            // alignment matters.
            uint16_t u = bigendianp ? static_cast<uint16_t>((s[0] << 8) | s[1]) : static_cast<uint16_t>(s[0] | (s[1] << 8));
            v = sgned ? static_cast<int16_t>(u) : static_cast<int32_t>(u) - bias;
        }
        // Rounds by the current rounding mode, by default halves to even: 3 at a scale of 0.5
        // gives 2, and so does 5.
        float scaled = std::nearbyint(static_cast<float>(v) * scale);
        // The limits are compared as floats first, because converting a float too large for the
        // integer type is undefined. 30000 at a scale of 2 becomes 32767.
        int32_t r = scaled >= static_cast<float>(hi) ? hi : scaled <= static_cast<float>(lo) ? lo : static_cast<int32_t>(scaled);
        // An unsigned byte of 200 at a scale of 2 is 72, then 144, cut to 127, and stored as 255.
        // A negative signed result wraps here, and its low bytes are the two's complement wanted:
        // -2 is stored as 0xFE.
        uint32_t out = static_cast<uint32_t>(r + bias);
        if (word == 1) {
            s[0] = static_cast<uint8_t>(out);
        } else if (bigendianp) {
            s[0] = static_cast<uint8_t>(out >> 8);
            s[1] = static_cast<uint8_t>(out);
        } else {
            s[0] = static_cast<uint8_t>(out);
            s[1] = static_cast<uint8_t>(out >> 8);
        }
    }
    return count * word;
}
