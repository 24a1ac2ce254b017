// The reference device: a software rasteriser giving the same pixels on every run and machine.
// Positions are snapped to 1/256 pixel and covered with exact integer edge functions (pixel
// centres at integer coordinates, top-left fill rule); attributes are planes over the snapped
// triangle, stepped in fixed point; colour arithmetic is 8-bit with rounded products.
#include <SDL2/SDL.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Sixteen pixels at a time where the processor has them, chosen when the device is made.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZD_AVX2 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/zd_gfx_internal.h"

namespace {

constexpr int FRAC = 24;  // fraction bits of texel and depth coordinates
constexpr int64_t FHALF = int64_t(1) << (FRAC - 1);
constexpr int64_t ZMAXF = int64_t(65535) << FRAC;  // z = 1 in depth units
constexpr double GUARD = 32768.0;                  // larger positions are clipped before snapping

struct SURFACE {
    uint32_t W = 0, H = 0;
    std::vector<uint32_t> Color;
    std::vector<uint16_t> Depth;
    void Make(uint32_t w, uint32_t h, bool depth)
    {
        W = w;
        H = h;
        Color.assign(size_t(w) * h, 0);
        if (depth) Depth.assign(size_t(w) * h, 0);
    }
};

class REFTEXTURE final : public ZD_GFXTEXTUREBASE {
public:
    SURFACE S;
    ~REFTEXTURE() override { Detach(); }
};

// A vertex as the rasteriser reads it.
struct RV {
    double X, Y, Z, U, V;
    uint32_t D, S;
};

inline uint32_t Mul255(uint32_t a, uint32_t b)
{
    uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;  // a*b/255 rounded, exact for bytes
}
inline uint32_t Div255Round(uint32_t x) { return (x * 2 + 255) / 510; }
inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

inline int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    if ((a % b) != 0 && a < 0) q--;
    return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
inline int64_t Ceil256(int64_t a) { return (a + 255) >> 8; }  // CeilDiv(a, 256); a >> 8 is FloorDiv(a, 256)

// Nearest integer, ties to even, for |v| < 2^51: the sum rounds in the FPU's default mode.
inline int64_t RoundToInt(double v)
{
    const double magic = 6755399441055744.0;  // 1.5 * 2^52
    double t = v + magic;
    int64_t bits, base;
    std::memcpy(&bits, &t, sizeof bits);
    std::memcpy(&base, &magic, sizeof base);
    return bits - base;
}
inline int64_t ToFix(double v, double limit)
{
    if (!(v == v)) return 0;
    return RoundToInt(std::clamp(v, -limit, limit) * double(int64_t(1) << FRAC));
}
inline int64_t FixStart(double v) { return ToFix(v, 33554432.0); }  // 2^25
inline int64_t FixStep(double v) { return ToFix(v, 524288.0); }     // 2^19: spans stay far from overflow
inline int32_t ColFix(double v)
{
    if (!(v == v)) return 0;
    return static_cast<int32_t>(RoundToInt(std::clamp(v, -512.0, 512.0) * 65536.0));
}
// floor(v) for finite |v| < 2^62, without the library call that SSE2 code makes of std::floor.
inline int64_t FloorSmall(double v)
{
    const int64_t t = static_cast<int64_t>(v);  // toward zero
    return t - (static_cast<double>(t) > v);
}
// Positions reach it inside the guard square, and depths inside 0..1.
inline int64_t Snap(double v) { return FloorSmall(v * 256.0 + 0.5); }
inline uint32_t DepthOf(double z) { return static_cast<uint32_t>(FloorSmall(z * 65535.0 + 0.5)); }

inline bool Compare(uint32_t func, uint32_t a, uint32_t b)
{
    switch (func) {
    case GFX_CMP_NEVER: return false;
    case GFX_CMP_LESS: return a < b;
    case GFX_CMP_EQUAL: return a == b;
    case GFX_CMP_LESSEQUAL: return a <= b;
    case GFX_CMP_GREATER: return a > b;
    case GFX_CMP_NOTEQUAL: return a != b;
    case GFX_CMP_GREATEREQUAL: return a >= b;
    default: return true;
    }
}

inline __attribute__((always_inline)) int64_t Address(int64_t i, int64_t n, uint32_t mode)
{
    switch (mode) {
    case GFX_ADDRESS_WRAP: {
        if ((n & (n - 1)) == 0) return i & (n - 1);
        int64_t m = i % n;
        return m < 0 ? m + n : m;
    }
    case GFX_ADDRESS_MIRROR: {
        int64_t p = 2 * n;
        int64_t m = i % p;
        if (m < 0) m += p;
        return m < n ? m : p - 1 - m;
    }
    default: return i < 0 ? 0 : i >= n ? n - 1 : i;  // clamp (and the modes the drawing never uses)
    }
}

inline __attribute__((always_inline)) uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w)  // w of 256
{
    uint32_t iw = 256 - w;
    uint32_t rb = (((a & 0xFF00FF) * iw + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    uint32_t ag = ((((a >> 8) & 0xFF00FF) * iw + ((b >> 8) & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    return rb | ag << 8;
}

// The clears are a frame's largest stores: sixty-four bytes a step rather than the plain fill's sixteen.
template <typename T>
void Fill(std::vector<T>& v, T value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    T* const p = v.data();
    const size_t n = v.size();
    size_t i = 0;
#if defined(__SSE2__)
    constexpr size_t STEP = 64 / sizeof(T);
    const __m128i x = sizeof(T) == 4 ? _mm_set1_epi32(static_cast<int32_t>(value)) : _mm_set1_epi16(static_cast<int16_t>(value));
    for (; i + STEP <= n; i += STEP) {
        auto* at = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(at, x);
        _mm_storeu_si128(at + 1, x);
        _mm_storeu_si128(at + 2, x);
        _mm_storeu_si128(at + 3, x);
    }
#endif
    std::fill(p + i, p + n, value);
}

inline bool MachineHasAvx2()
{
#if defined(ZD_AVX2)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// Everything a span needs, gathered once per state change and per primitive.
struct PIPE {
    uint32_t* Color = nullptr;
    uint16_t* Depth = nullptr;
    uint32_t W = 0, H = 0;

    const uint32_t* Tex = nullptr;
    int64_t TW = 1, TH = 1;
    uint32_t AddrU = GFX_ADDRESS_WRAP, AddrV = GFX_ADDRESS_WRAP;
    bool MinLinear = false, MagLinear = false;

    bool ZTest = true, ZWrite = true, ZLt = false, ZEq = true, ZGt = false;
    // Most functions pass on a range: new - stored in [ZLo, ZLo + ZSpan], alpha in [ALo, ALo + ASpan].
    bool ZRange = true, ARange = true;
    int32_t ZLo = 0;
    uint32_t ZSpan = 65536, ALo = 0, ASpan = 255;
    bool ZConst = false;
    uint32_t ZQ = 0;
    const uint8_t* AlphaPass = nullptr;  // the device's, so that copying the pipe stays cheap

    bool Specular = false;
    bool DefaultStage = true;
    uint32_t ColorOp = GFX_TOP_MODULATE, ColorArg1 = GFX_TA_TEXTURE, ColorArg2 = GFX_TA_DIFFUSE;
    uint32_t AlphaOp = GFX_TOP_MODULATE, AlphaArg1 = GFX_TA_TEXTURE, AlphaArg2 = GFX_TA_DIFFUSE;
    bool UsesTexture = true;
    // Constant colours of the primitive (diffuse ARGB, specular RGB or zero when off).
    uint32_t DA = 255, DR = 255, DG = 255, DB = 255, SR = 0, SG = 0, SB = 0;

    int Blend = 0;
    uint32_t SrcBlend = GFX_BLEND_ONE, DstBlend = GFX_BLEND_ZERO, BlendOp = GFX_BLENDOP_ADD;

    bool Avx2 = MachineHasAvx2();  // rectangles' rows sixteen pixels at a time
};

struct SPAN {
    size_t Offset;
    int N;
    int64_t Z, DZ, U, DU, V, DV;
    int32_t C[7], DC[7];  // diffuse A R G B, specular R G B, 16.16
};

// S_ROW: point sampling one texel per pixel along a texel row (1:1 sprites and tiles);
// S_POINTH: point sampling along one texel row (upright scaled sprites).
enum { S_NONE, S_POINT, S_POINTA, S_LINEAR, S_LINEARA, S_ROW, S_POINTH, S_KINDS };
enum { C_IDENT, C_CONST, C_GENERAL, C_KINDS };
enum { B_NONE, B_ALPHA, B_ADD, B_INVCOLOR, B_GENERIC, B_KINDS };

#define ZD_INLINE inline __attribute__((always_inline))

template <int S>
ZD_INLINE uint32_t Sample(const uint32_t* tex, int64_t tw, int64_t th, uint32_t au, uint32_t av, int64_t u, int64_t v)
{
    if constexpr (S == S_NONE) {
        return 0xFFFFFFFFu;
    } else if constexpr (S == S_POINT) {
        return tex[(v >> FRAC) * tw + (u >> FRAC)];
    } else if constexpr (S == S_POINTA) {
        return tex[Address(v >> FRAC, th, av) * tw + Address(u >> FRAC, tw, au)];
    } else {
        int64_t us = u - FHALF, vs = v - FHALF;
        int64_t u0 = us >> FRAC, v0 = vs >> FRAC;
        uint32_t wu = ((static_cast<uint32_t>(us >> (FRAC - 9)) & 511) + 1) >> 1;
        uint32_t wv = ((static_cast<uint32_t>(vs >> (FRAC - 9)) & 511) + 1) >> 1;
        int64_t x0, x1, y0, y1;
        if constexpr (S == S_LINEAR) {
            x0 = u0, x1 = u0 + 1, y0 = v0 * tw, y1 = y0 + tw;
        } else {
            x0 = Address(u0, tw, au), x1 = Address(u0 + 1, tw, au);
            y0 = Address(v0, th, av) * tw, y1 = Address(v0 + 1, th, av) * tw;
        }
        return Lerp(Lerp(tex[y0 + x0], tex[y0 + x1], wu), Lerp(tex[y1 + x0], tex[y1 + x1], wu), wv);
    }
}

inline uint32_t StageArg(uint32_t arg, uint32_t t, uint32_t d, uint32_t s, int shift)
{
    switch (arg) {
    case GFX_TA_TEXTURE: return Ch(t, shift);
    case GFX_TA_SPECULAR: return Ch(s, shift);
    case GFX_TA_TFACTOR: return 255;
    default: return Ch(d, shift);  // diffuse, and current, which is the diffuse colour at stage 0
    }
}
inline uint32_t StageOp(uint32_t op, uint32_t a1, uint32_t a2, uint32_t d)
{
    switch (op) {
    case GFX_TOP_DISABLE: return d;
    case GFX_TOP_SELECTARG1: return a1;
    case GFX_TOP_SELECTARG2: return a2;
    case GFX_TOP_MODULATE2X: return std::min(255u, Mul255(a1, a2) * 2);
    case GFX_TOP_MODULATE4X: return std::min(255u, Mul255(a1, a2) * 4);
    case GFX_TOP_ADD: return std::min(255u, a1 + a2);
    default: return Mul255(a1, a2);
    }
}

inline uint32_t Clamp8(int32_t fix) { return static_cast<uint32_t>(std::clamp((fix + 0x8000) >> 16, 0, 255)); }

template <int C>
ZD_INLINE uint32_t Combine(const PIPE& p, const SPAN& s, int i, uint32_t t)
{
    if constexpr (C == C_IDENT) {
        return t;
    } else if constexpr (C == C_CONST) {
        uint32_t a = Mul255(t >> 24, p.DA);
        uint32_t r = std::min(255u, Mul255(Ch(t, 16), p.DR) + p.SR);
        uint32_t g = std::min(255u, Mul255(Ch(t, 8), p.DG) + p.SG);
        uint32_t b = std::min(255u, Mul255(Ch(t, 0), p.DB) + p.SB);
        return Pack(a, r, g, b);
    } else {
        uint32_t d = Pack(Clamp8(s.C[0] + s.DC[0] * i), Clamp8(s.C[1] + s.DC[1] * i), Clamp8(s.C[2] + s.DC[2] * i),
                          Clamp8(s.C[3] + s.DC[3] * i));
        uint32_t sp = Pack(0, Clamp8(s.C[4] + s.DC[4] * i), Clamp8(s.C[5] + s.DC[5] * i), Clamp8(s.C[6] + s.DC[6] * i));
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t c = StageOp(p.ColorOp, StageArg(p.ColorArg1, t, d, sp, shift), StageArg(p.ColorArg2, t, d, sp, shift),
                                 Ch(d, shift));
            if (p.Specular) c = std::min(255u, c + Ch(sp, shift));
            out |= c << shift;
        }
        uint32_t a = p.ColorOp == GFX_TOP_DISABLE
                         ? d >> 24
                         : StageOp(p.AlphaOp, StageArg(p.AlphaArg1, t, d, sp, 24), StageArg(p.AlphaArg2, t, d, sp, 24), d >> 24);
        return out | a << 24;
    }
}

inline uint32_t Factor(uint32_t f, uint32_t s, uint32_t d, int shift)
{
    bool alpha = shift == 24;
    switch (f) {
    case GFX_BLEND_ZERO: return 0;
    case GFX_BLEND_ONE: return 255;
    case GFX_BLEND_SRCCOLOR: return Ch(s, shift);
    case GFX_BLEND_INVSRCCOLOR: return 255 - Ch(s, shift);
    case GFX_BLEND_SRCALPHA: return s >> 24;
    case GFX_BLEND_INVSRCALPHA: return 255 - (s >> 24);
    case GFX_BLEND_DESTALPHA: return d >> 24;
    case GFX_BLEND_INVDESTALPHA: return 255 - (d >> 24);
    case GFX_BLEND_DESTCOLOR: return Ch(d, shift);
    case GFX_BLEND_INVDESTCOLOR: return 255 - Ch(d, shift);
    case GFX_BLEND_SRCALPHASAT: return alpha ? 255 : std::min(s >> 24, 255 - (d >> 24));
    default: return 0;
    }
}

template <int B>
ZD_INLINE uint32_t BlendPx(const PIPE& p, uint32_t s, uint32_t d)
{
    if constexpr (B == B_NONE) {
        return s;
    } else if constexpr (B == B_ALPHA) {
        uint32_t a = s >> 24, ia = 255 - a;
        uint32_t rb = (s & 0xFF00FF) * a + (d & 0xFF00FF) * ia + 0x800080;
        rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
        uint32_t ag = ((s >> 8) & 0xFF00FF) * a + ((d >> 8) & 0xFF00FF) * ia + 0x800080;
        ag = ((ag + ((ag >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
        return rb | ag << 8;
    } else if constexpr (B == B_ADD) {
        uint32_t rb = (s & 0xFF00FF) + (d & 0xFF00FF);
        uint32_t ag = ((s >> 8) & 0xFF00FF) + ((d >> 8) & 0xFF00FF);
        rb = (rb | (0x1000100 - ((rb >> 8) & 0x10001))) & 0xFF00FF;
        ag = (ag | (0x1000100 - ((ag >> 8) & 0x10001))) & 0xFF00FF;
        return rb | ag << 8;
    } else if constexpr (B == B_INVCOLOR) {
        return Pack(Mul255(d >> 24, 255 - (s >> 24)), Mul255(Ch(d, 16), 255 - Ch(s, 16)), Mul255(Ch(d, 8), 255 - Ch(s, 8)),
                    Mul255(Ch(d, 0), 255 - Ch(s, 0)));
    } else {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sc = Ch(s, shift), dc = Ch(d, shift);
            uint32_t sv = sc * Factor(p.SrcBlend, s, d, shift), dv = dc * Factor(p.DstBlend, s, d, shift);
            uint32_t c;
            switch (p.BlendOp) {
            case GFX_BLENDOP_SUBTRACT: c = sv > dv ? Div255Round(sv - dv) : 0; break;
            case GFX_BLENDOP_REVSUBTRACT: c = dv > sv ? Div255Round(dv - sv) : 0; break;
            case GFX_BLENDOP_MIN: c = std::min(sc, dc); break;
            case GFX_BLENDOP_MAX: c = std::max(sc, dc); break;
            default: c = std::min(255u, Div255Round(sv + dv)); break;
            }
            out |= c << shift;
        }
        return out;
    }
}

#if defined(__SSE2__)
// Four pixels at a time for the fast states, with the same arithmetic as the pixel loop and so
// the same bits: texels fetched one by one (or loaded, along a texel row), the rest in vectors.
// The constants come from the pipe once, so that a rectangle makes them once for all its rows.
template <int S, int C, int B>
struct SPAN4 {
    const uint32_t* Tex;
    int64_t TW, TH;
    uint32_t AU, AV;
    __m128i Dif16, Spec, Zq16, Zlo16, Zspan16, Alo16, Aspan16;
    bool Never;  // no stored depth passes: nothing is drawn

    explicit SPAN4(const PIPE& p) : Tex(p.Tex), TW(p.TW), TH(p.TH), AU(p.AddrU), AV(p.AddrV)
    {
        // The constant diffuse as words (B G R A twice) and the specular as bytes with no alpha.
        Dif16 = _mm_set_epi16(short(p.DA), short(p.DR), short(p.DG), short(p.DB), short(p.DA), short(p.DR), short(p.DG), short(p.DB));
        Spec = _mm_set1_epi32(static_cast<int32_t>(p.SR << 16 | p.SG << 8 | p.SB));
        // Tests and depth in words, eight pixels at a time: the stored depth within the range the
        // function allows, alpha - alo in [0, aspan].
        Zq16 = _mm_set1_epi16(static_cast<short>(p.ZQ));
        // zq - old - zlo in [0, zspan] is old in [lo, hi]: old - lo in [0, hi - lo] as unsigned
        // words, which a saturating difference from hi - lo tests; alpha likewise.
        int32_t lo = std::max(static_cast<int32_t>(p.ZQ) - p.ZLo - static_cast<int32_t>(p.ZSpan), 0);
        int32_t hi = std::min(static_cast<int32_t>(p.ZQ) - p.ZLo, 65535);
        Never = lo > hi;
        Zlo16 = _mm_set1_epi16(static_cast<short>(lo)), Zspan16 = _mm_set1_epi16(static_cast<short>(Never ? 0 : hi - lo));
        Alo16 = _mm_set1_epi16(static_cast<short>(p.ALo)), Aspan16 = _mm_set1_epi16(static_cast<short>(p.ASpan));
    }

    // (x + (x >> 8)) >> 8 of a word x, in one multiply: the same as x * 257 >> 16 for every x.
    static ZD_INLINE __m128i Div256Of257(__m128i x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(257)); }
    static ZD_INLINE __m128i Mul255(__m128i a, __m128i b)  // a * b / 255 rounded, in words
    {
        return Div256Of257(_mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128)));
    }

    // Colour of four pixels where ok (texels t, each one's alpha in both words a of its own):
    // blended over the destination.
    static ZD_INLINE void Colour(__m128i t, __m128i a, __m128i ok, uint32_t* at)
    {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        Select(Blended(t, a, d), ok, d, at);
    }
    // The same where every one of the four passes.
    static ZD_INLINE void Whole(__m128i t, __m128i a, uint32_t* at)
    {
        if constexpr (B == B_NONE)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), t);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), Blended(t, a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    }
    static ZD_INLINE __m128i Blended(__m128i t, __m128i a, __m128i d)
    {
        __m128i out;
        if constexpr (B == B_NONE) {
            out = t;
        } else if constexpr (B == B_ADD) {
            out = _mm_adds_epu8(t, d);
        } else if constexpr (B == B_INVCOLOR) {
            const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255);
            __m128i lo = Mul255(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(c255, _mm_unpacklo_epi8(t, zero)));
            __m128i hi = Mul255(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(c255, _mm_unpackhi_epi8(t, zero)));
            out = _mm_packus_epi16(lo, hi);
        } else {
            // Blue and red in the words of one vector, green and alpha in those of another, as the
            // pixel loop splits them: no unpacking, and the results land back in their bytes.
            const __m128i low = _mm_set1_epi16(0xFF), c128 = _mm_set1_epi16(128);
            const __m128i ia = _mm_sub_epi16(low, a);
            const __m128i rb = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(t, low), a), _mm_mullo_epi16(_mm_and_si128(d, low), ia)), c128);
            const __m128i ag = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(t, 8), a), _mm_mullo_epi16(_mm_srli_epi16(d, 8), ia)), c128);
            out = _mm_or_si128(Div256Of257(rb), _mm_slli_epi16(Div256Of257(ag), 8));
        }
        return out;
    }
    // Where take is set the pixel becomes v, elsewhere it keeps d, the word at stores.
    static ZD_INLINE void Select(__m128i v, __m128i take, __m128i d, uint32_t* at)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_and_si128(take, v), _mm_andnot_si128(take, d)));
    }
    static ZD_INLINE void Select(__m128i v, __m128i take, uint32_t* at)
    {
        Select(v, take, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), at);
    }

    // Alpha blending where every alpha of the pixels (words) is 0 or 255: each passing pixel becomes
    // its texel or stays as it is, since s * 255 + d * 0 and s * 0 + d * 255 round back to s and d.
    // True with the words of the pixels to take, where their texels are opaque.
    static ZD_INLINE bool Binary(__m128i alphas, __m128i ok, __m128i& take)
    {
        if constexpr (B != B_ALPHA) return false;
        const __m128i full = _mm_cmpeq_epi16(alphas, _mm_set1_epi16(255));
        if (_mm_movemask_epi8(_mm_or_si128(full, _mm_cmpeq_epi16(alphas, _mm_setzero_si128()))) != 0xFFFF) return false;
        take = _mm_and_si128(ok, full);
        return true;
    }

    ZD_INLINE __m128i Texels(const SPAN& s, const uint32_t* row, int i) const
    {
        __m128i t;
        if constexpr (S == S_ROW) {
            t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        } else if constexpr (S == S_NONE) {
            t = _mm_set1_epi32(-1);
        } else {
            alignas(16) uint32_t f[4];
            for (int k = 0; k < 4; k++) {
                if constexpr (S == S_POINTH)
                    f[k] = row[(s.U + s.DU * (i + k)) >> FRAC];
                else
                    f[k] = Sample<S>(Tex, TW, TH, AU, AV, s.U + s.DU * (i + k), s.V + s.DV * (i + k));
            }
            t = _mm_load_si128(reinterpret_cast<const __m128i*>(f));
        }
        if constexpr (C == C_CONST) {
            const __m128i zero = _mm_setzero_si128();
            __m128i lo = Mul255(_mm_unpacklo_epi8(t, zero), Dif16), hi = Mul255(_mm_unpackhi_epi8(t, zero), Dif16);
            t = _mm_adds_epu8(_mm_packus_epi16(lo, hi), Spec);
        }
        return t;
    }

    // Which of eight pixels pass, from their alphas and their stored depths as words.
    ZD_INLINE __m128i AlphaOk(__m128i alphas) const
    {
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(alphas, Alo16), Aspan16), _mm_setzero_si128());
    }
    ZD_INLINE __m128i DepthOk(__m128i old) const
    {
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(old, Zlo16), Zspan16), _mm_setzero_si128());
    }
    // The stored depths where ok is set become the primitive's.
    ZD_INLINE __m128i NewDepth(__m128i ok, __m128i old) const { return _mm_or_si128(_mm_and_si128(ok, Zq16), _mm_andnot_si128(ok, old)); }

    // Four pixels in the low half of the words the eight-pixel loop uses; lanes (as words) says
    // which of them to draw.
    ZD_INLINE void Quad(const SPAN& s, uint32_t* dst, uint16_t* dep, const uint32_t* row, int i, __m128i lanes) const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i t = Texels(s, row, i);
        const __m128i alphas = _mm_packs_epi32(_mm_srli_epi32(t, 24), zero);
        const __m128i aok = _mm_and_si128(AlphaOk(alphas), lanes);
        if ((_mm_movemask_epi8(aok) & 0xFF) == 0) return;
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dep + i));
        const __m128i ok = _mm_and_si128(aok, DepthOk(old));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dep + i), NewDepth(ok, old));
        __m128i take;
        if (Binary(alphas, ok, take))  // alphas' high half is zero: it never spoils the answer
            Select(t, _mm_unpacklo_epi16(take, take), dst + i);
        else
            Colour(t, _mm_unpacklo_epi16(alphas, alphas), _mm_unpacklo_epi16(ok, ok), dst + i);
    }

    // Every pixel of a span of at least four; fewer are the pixel loop's. Returns how many it did.
    ZD_INLINE int Run(const SPAN& s, uint32_t* dst, uint16_t* dep, const uint32_t* row) const
    {
        const int n = s.N;
        if (n < 4) return 0;
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m128i t0 = Texels(s, row, i), t1 = Texels(s, row, i + 4);
            const __m128i alphas = _mm_packs_epi32(_mm_srli_epi32(t0, 24), _mm_srli_epi32(t1, 24));
            const __m128i aok = AlphaOk(alphas);
            if (_mm_movemask_epi8(aok) == 0) continue;
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dep + i));
            const __m128i ok = _mm_and_si128(aok, DepthOk(old));
            const int pass = _mm_movemask_epi8(ok);
            __m128i take;
            if (pass == 0xFFFF) {  // nothing to choose
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + i), Zq16);
                if (Binary(alphas, ok, take)) {
                    Select(t0, _mm_unpacklo_epi16(take, take), dst + i);
                    Select(t1, _mm_unpackhi_epi16(take, take), dst + i + 4);
                } else {
                    Whole(t0, _mm_unpacklo_epi16(alphas, alphas), dst + i);
                    Whole(t1, _mm_unpackhi_epi16(alphas, alphas), dst + i + 4);
                }
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + i), NewDepth(ok, old));
            if (Binary(alphas, ok, take)) {
                Select(t0, _mm_unpacklo_epi16(take, take), dst + i);
                Select(t1, _mm_unpackhi_epi16(take, take), dst + i + 4);
                continue;
            }
            Colour(t0, _mm_unpacklo_epi16(alphas, alphas), _mm_unpacklo_epi16(ok, ok), dst + i);
            Colour(t1, _mm_unpackhi_epi16(alphas, alphas), _mm_unpackhi_epi16(ok, ok), dst + i + 4);
        }
        const __m128i all = _mm_set1_epi16(-1);
        if (i + 4 <= n) Quad(s, dst, dep, row, i, all), i += 4;
        // The last four pixels again, but only the lanes not yet drawn: a pixel drawn twice would
        // be blended twice.
        if (i < n) Quad(s, dst, dep, row, n - 4, _mm_cmpgt_epi16(_mm_setr_epi16(0, 1, 2, 3, 0, 0, 0, 0), _mm_set1_epi16(short(3 - (n - i))))), i = n;
        return i;
    }
};
#endif

#if defined(ZD_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
// Sixteen pixels at a time, as two windows of eight whose texels, depths and colours are all read
// before either is written: windows that overlap then write the same values to the pixels they
// share, so a short row is one group. The arithmetic is SPAN4's, in each 128-bit half.
template <int S, int C, int B>
struct SPAN16 {
    const SPAN4<S, C, B>& F;  // the constants, and rows of fewer than eight pixels
    __m256i Dif16, Spec, Zq16, Zlo16, Zspan16, Alo16, Aspan16;

    explicit SPAN16(const SPAN4<S, C, B>& f) : F(f)
    {
        Dif16 = _mm256_broadcastsi128_si256(f.Dif16), Spec = _mm256_broadcastsi128_si256(f.Spec);
        Zq16 = _mm256_broadcastsi128_si256(f.Zq16), Zlo16 = _mm256_broadcastsi128_si256(f.Zlo16);
        Zspan16 = _mm256_broadcastsi128_si256(f.Zspan16), Alo16 = _mm256_broadcastsi128_si256(f.Alo16);
        Aspan16 = _mm256_broadcastsi128_si256(f.Aspan16);
    }

    static ZD_INLINE __m256i Div256Of257(__m256i x) { return _mm256_mulhi_epu16(x, _mm256_set1_epi16(257)); }
    static ZD_INLINE __m256i Mul255(__m256i a, __m256i b)
    {
        return Div256Of257(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128)));
    }
    static ZD_INLINE __m256i Blended(__m256i t, __m256i a, __m256i d)
    {
        if constexpr (B == B_NONE) {
            return t;
        } else if constexpr (B == B_ADD) {
            return _mm256_adds_epu8(t, d);
        } else if constexpr (B == B_INVCOLOR) {
            const __m256i zero = _mm256_setzero_si256(), c255 = _mm256_set1_epi16(255);
            __m256i lo = Mul255(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(c255, _mm256_unpacklo_epi8(t, zero)));
            __m256i hi = Mul255(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(c255, _mm256_unpackhi_epi8(t, zero)));
            return _mm256_packus_epi16(lo, hi);
        } else {
            const __m256i low = _mm256_set1_epi16(0xFF), c128 = _mm256_set1_epi16(128);
            const __m256i ia = _mm256_sub_epi16(low, a);
            const __m256i rb = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(t, low), a), _mm256_mullo_epi16(_mm256_and_si256(d, low), ia)), c128);
            const __m256i ag = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(t, 8), a), _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), ia)), c128);
            return _mm256_or_si256(Div256Of257(rb), _mm256_slli_epi16(Div256Of257(ag), 8));
        }
    }

    ZD_INLINE __m256i Texels(const SPAN& s, const uint32_t* row, int i) const
    {
        __m256i t;
        if constexpr (S == S_ROW) {
            t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        } else if constexpr (S == S_NONE) {
            t = _mm256_set1_epi32(-1);
        } else {
            alignas(32) uint32_t f[8];
            for (int k = 0; k < 8; k++) {
                if constexpr (S == S_POINTH)
                    f[k] = row[(s.U + s.DU * (i + k)) >> FRAC];
                else
                    f[k] = Sample<S>(F.Tex, F.TW, F.TH, F.AU, F.AV, s.U + s.DU * (i + k), s.V + s.DV * (i + k));
            }
            t = _mm256_load_si256(reinterpret_cast<const __m256i*>(f));
        }
        if constexpr (C == C_CONST) {
            const __m256i zero = _mm256_setzero_si256();
            __m256i lo = Mul255(_mm256_unpacklo_epi8(t, zero), Dif16), hi = Mul255(_mm256_unpackhi_epi8(t, zero), Dif16);
            t = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), Spec);
        }
        return t;
    }

    static ZD_INLINE __m256i Zero() { return _mm256_setzero_si256(); }
    ZD_INLINE __m256i AlphaOk(__m256i alphas) const
    {
        return _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(alphas, Alo16), Aspan16), Zero());
    }
    ZD_INLINE __m256i DepthOk(__m256i old) const
    {
        return _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(old, Zlo16), Zspan16), Zero());
    }

    // Pixels a to a + 7 and b to b + 7, where lanes is set when MASKED. The words run a's first
    // four, b's first four, a's last four, b's last four, as packing the halves leaves them.
    template <bool MASKED>
    ZD_INLINE void Group(const SPAN& s, uint32_t* dst, uint16_t* dep, const uint32_t* row, int a, int b, __m256i lanes) const
    {
        const __m256i t0 = Texels(s, row, a), t1 = Texels(s, row, b);
        const __m256i alphas = _mm256_packs_epi32(_mm256_srli_epi32(t0, 24), _mm256_srli_epi32(t1, 24));
        __m256i aok = AlphaOk(alphas);
        if constexpr (MASKED) aok = _mm256_and_si256(aok, lanes);
        if (_mm256_testz_si256(aok, aok)) return;
        const __m128i da = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dep + a));
        const __m128i db = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dep + b));
        const __m256i old = _mm256_set_m128i(_mm_unpackhi_epi64(da, db), _mm_unpacklo_epi64(da, db));
        const __m256i ok = _mm256_and_si256(aok, DepthOk(old));
        const bool all = _mm256_movemask_epi8(ok) == -1;
        if (all && B == B_NONE) {  // nothing to choose or to read
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + b), F.Zq16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + a), F.Zq16);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + b), t1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + a), t0);
            return;
        }
        const __m256i nd = _mm256_or_si256(_mm256_and_si256(ok, Zq16), _mm256_andnot_si256(ok, old));
        const __m128i lo = _mm256_castsi256_si128(nd), hi = _mm256_extracti128_si256(nd, 1);
        const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + a));
        const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + b), _mm_unpackhi_epi64(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dep + a), _mm_unpacklo_epi64(lo, hi));
        __m256i v0, v1, take = ok;
        const __m256i full = _mm256_cmpeq_epi16(alphas, _mm256_set1_epi16(255));
        if (B == B_ALPHA && _mm256_movemask_epi8(_mm256_or_si256(full, _mm256_cmpeq_epi16(alphas, Zero()))) == -1) {
            // Alphas of 0 and 255 only: each passing pixel becomes its texel or stays, as in SPAN4.
            take = _mm256_and_si256(ok, full);
            v0 = t0, v1 = t1;
        } else {
            v0 = Blended(t0, _mm256_unpacklo_epi16(alphas, alphas), d0);
            v1 = Blended(t1, _mm256_unpackhi_epi16(alphas, alphas), d1);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + b), _mm256_blendv_epi8(d1, v1, _mm256_unpackhi_epi16(take, take)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + a), _mm256_blendv_epi8(d0, v0, _mm256_unpacklo_epi16(take, take)));
    }

    // Every pixel of the span.
    ZD_INLINE int Run(const SPAN& s, uint32_t* dst, uint16_t* dep, const uint32_t* row) const
    {
        const int n = s.N;
        if (n < 8) return F.Run(s, dst, dep, row);
        if (n <= 16) {
            Group<false>(s, dst, dep, row, 0, n - 8, Zero());
            return n;
        }
        int i = 0;
        for (; i + 16 <= n; i += 16) Group<false>(s, dst, dep, row, i, i + 8, Zero());
        // The last sixteen again, but only the pixels not yet drawn: a pixel drawn twice would be
        // blended twice.
        if (i < n) {
            const __m256i order = _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
            Group<true>(s, dst, dep, row, n - 16, n - 8, _mm256_cmpgt_epi16(order, _mm256_set1_epi16(short(i - (n - 16) - 1))));
        }
        return n;
    }
};
#pragma GCC pop_options
#endif

// The texel row a span starts in, for the samplers that walk one.
template <int S>
ZD_INLINE const uint32_t* RowOf(const PIPE& p, const SPAN& s)
{
    if constexpr (S == S_ROW) return p.Tex + (s.V >> FRAC) * p.TW + (s.U >> FRAC);
    if constexpr (S == S_POINTH) return p.Tex + (s.V >> FRAC) * p.TW;
    return nullptr;
}

// FAST: one depth for the whole span, depth tested on a range and written, alpha tested on a
// range; the states of nearly every draw. Pixels from i on, one at a time.
template <int S, int C, int B, bool FAST>
ZD_INLINE void PixelLoop(const PIPE& p, const SPAN& s, uint32_t* dst, uint16_t* dep, const uint32_t* row, int i)
{
    // Locals, since stores through dst could otherwise alias the pipe's fields.
    const uint32_t* tex = p.Tex;
    const int64_t tw = p.TW, th = p.TH;
    const uint32_t au = p.AddrU, av = p.AddrV;
    const bool zconst = FAST || p.ZConst, ztest = FAST || p.ZTest, zwrite = FAST || p.ZWrite;
    const bool zrange = FAST || p.ZRange, arange = FAST || p.ARange;
    const bool zlt = p.ZLt, zeq = p.ZEq, zgt = p.ZGt;
    const uint32_t zq0 = p.ZQ;
    const uint8_t* alphaPass = p.AlphaPass;
    const int32_t zlo = p.ZLo;
    const uint32_t zspan = p.ZSpan, alo = p.ALo, aspan = p.ASpan;
    const int n = s.N;
    // Without branches on the tests: they flip unpredictably along sprite outlines and overlaps.
    for (; i < n; i++) {
        uint32_t zq = zq0;
        uint32_t ok = 1;
        if (!zconst) {
            int64_t z = s.Z + s.DZ * i;
            ok = z >= 0 && z <= ZMAXF;  // outside 0..1: clipped
            zq = static_cast<uint32_t>((z + FHALF) >> FRAC);
        }
        const uint32_t old = dep[i];
        if (ztest) {
            if (zrange)
                ok &= static_cast<uint32_t>(static_cast<int32_t>(zq) - static_cast<int32_t>(old) - zlo) <= zspan;
            else
                ok &= ((zq > old) & zgt) | ((zq == old) & zeq) | ((zq < old) & zlt);
        }
        uint32_t t;
        if constexpr (S == S_ROW)
            t = row[i];
        else if constexpr (S == S_POINTH)
            t = row[(s.U + s.DU * i) >> FRAC];
        else
            t = Sample<S>(tex, tw, th, au, av, s.U + s.DU * i, s.V + s.DV * i);
        const uint32_t c = Combine<C>(p, s, i, t);
        if (arange)  // a discarded pixel writes no colour and no depth
            ok &= (c >> 24) - alo <= aspan;
        else
            ok &= alphaPass[c >> 24] != 0;
        const uint32_t mask = 0u - ok;
        if (zwrite) dep[i] = static_cast<uint16_t>((zq & mask) | (old & ~mask));
        const uint32_t d = dst[i];
        dst[i] = (BlendPx<B>(p, c, d) & mask) | (d & ~mask);
    }
}

template <int S, int C, int B, bool FAST>
void SpanT(const PIPE& p, const SPAN& s)
{
    uint32_t* dst = p.Color + s.Offset;
    uint16_t* dep = p.Depth + s.Offset;
    const uint32_t* row = RowOf<S>(p, s);
    int i = 0;
#if defined(__SSE2__)
    if constexpr (FAST && C != C_GENERAL && B != B_GENERIC) {
        const SPAN4<S, C, B> four(p);
        if (four.Never) return;
        i = four.Run(s, dst, dep, row);
    }
#endif
    PixelLoop<S, C, B, FAST>(p, s, dst, dep, row, i);
}

using SPANFN = void (*)(const PIPE&, const SPAN&);

// The rows of an upright rectangle, each one span of the same columns; v is the row's own.
struct RECTROWS {
    int64_t R0, R1;
    size_t C0;
    bool Textured;
    double VA, GV, Y0;  // v = VA + GV (row - Y0)
    int64_t V(int64_t py) const { return FixStart(VA + GV * (double(py) - Y0)); }
    // The same where the first and the last row's v lie inside the texture: v is monotonic down
    // the rows, so every row's lies between theirs, a number that needs no clamp.
    int64_t VInside(int64_t py) const { return RoundToInt((VA + GV * (double(py) - Y0)) * double(int64_t(1) << FRAC)); }
    // Whether VInside climbs exactly one texel a row: a step of one, and no rounding in the sum for
    // any row. Rows and Y0 are multiples of 1/256 below 2^17 and VA here one of 2^-31 below 2^20, so
    // every sum is a multiple of 2^-31 below 2^21, which a double holds; and rounding to nearest
    // even commutes with adding the even 2^FRAC.
    bool OneTexelARow() const
    {
        const double scaled = VA * 2147483648.0;  // 2^31
        return GV == 1.0 && std::fabs(VA) < 1048576.0 && double(static_cast<int64_t>(scaled)) == scaled;
    }
};

// No vectors: every pixel is the pixel loop's.
struct NORUN {
    static int Run(const SPAN&, uint32_t*, uint16_t*, const uint32_t*) { return 0; }
};

// RectT's rows, the vector part of each row by run, the rest by the pixel loop. A macro, not a
// function: the sixteen-pixel form must compile into a function of its own target.
#define ZD_RECT_ROWS(run)                                                                                               \
    /* Every sampler but none reads a texture (Rect's choice), so the rows need their v. */                             \
    constexpr bool textured = S != S_NONE;                                                                              \
    constexpr bool walks = S == S_ROW || S == S_POINTH; /* a texel row instead of v */                                  \
    const size_t w = q.W;                                                                                               \
    sp.Offset = size_t(rows.R0) * w + rows.C0;                                                                          \
    uint32_t* dst = q.Color + sp.Offset;                                                                                \
    uint16_t* dep = q.Depth + sp.Offset;                                                                                \
    const uint32_t* const across = walks ? q.Tex + (S == S_ROW ? (sp.U >> FRAC) : 0) : nullptr;                         \
    /* A texel row a pixel row, found once, where the rows' v would each give the next one. */                          \
    const uint32_t* stepped = walks && rows.OneTexelARow() ? across + (rows.VInside(rows.R0) >> FRAC) * q.TW : nullptr; \
    for (int64_t py = rows.R0; py <= rows.R1; py++, dst += w, dep += w) {                                               \
        const uint32_t* row = nullptr;                                                                                  \
        if constexpr (walks) {                                                                                          \
            if (stepped) {                                                                                              \
                row = stepped;                                                                                          \
                stepped += q.TW;                                                                                        \
            } else {                                                                                                    \
                row = across + (rows.VInside(py) >> FRAC) * q.TW;                                                       \
            }                                                                                                           \
        } else if constexpr (textured) {                                                                                \
            sp.V = (S == S_POINTA || S == S_LINEARA) ? rows.V(py) : rows.VInside(py);                                   \
        }                                                                                                               \
        const int i = run.Run(sp, dst, dep, row);                                                                       \
        if (i < sp.N) PixelLoop<S, C, B, true>(q, sp, dst, dep, row, i);                                                \
    }                                                                                                                   \
    static_assert(true)

#if defined(ZD_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
// RectT's rows with the wider vectors: the same copies, so that the constants are made once.
template <int S, int C, int B>
void RectRows16(const PIPE& p, const SPAN& s, const RECTROWS& r)
{
    SPAN sp = s;
    const PIPE q = p;
    const RECTROWS rows = r;
    const SPAN4<S, C, B> four(q);
    if (four.Never) return;
    const SPAN16<S, C, B> sixteen(four);
    ZD_RECT_ROWS(sixteen);
}
#pragma GCC pop_options
#endif

// Every row of a rectangle through one span kind. The pipe is copied so that its fields stay put
// across the rows' stores, which lets the span's constants be made once.
template <int S, int C, int B>
void RectT(const PIPE& p, const SPAN& s, const RECTROWS& r)
{
    SPAN sp = s;  // by reference and copied here, where only the fields the rows read need to be
    if constexpr (C == C_GENERAL || B == B_GENERIC) {  // the pixel loop throughout: nothing to gain
        for (int64_t py = r.R0; py <= r.R1; py++) {
            sp.Offset = size_t(py) * p.W + r.C0;
            if (r.Textured) sp.V = r.V(py);
            SpanT<S, C, B, true>(p, sp);
        }
        return;
    }
#if defined(ZD_AVX2)
    if (p.Avx2) return RectRows16<S, C, B>(p, s, r);
#endif
    const PIPE q = p;
    const RECTROWS rows = r;  // a local, which the stores cannot alias
#if defined(__SSE2__)
    const SPAN4<S, C, B> four(q);
    if (four.Never) return;
    ZD_RECT_ROWS(four);
#else
    ZD_RECT_ROWS(NORUN{});
#endif
}

using RECTFN = void (*)(const PIPE&, const SPAN&, const RECTROWS&);
template <int S, int C>
constexpr RECTFN RectBlend[B_KINDS] = {RectT<S, C, B_NONE>, RectT<S, C, B_ALPHA>, RectT<S, C, B_ADD>, RectT<S, C, B_INVCOLOR>,
                                       RectT<S, C, B_GENERIC>};
template <int S>
constexpr const RECTFN* RectColor[C_KINDS] = {RectBlend<S, C_IDENT>, RectBlend<S, C_CONST>, RectBlend<S, C_GENERAL>};
constexpr const RECTFN* const* RectTable[S_KINDS] = {RectColor<S_NONE>,   RectColor<S_POINT>,   RectColor<S_POINTA>,
                                                     RectColor<S_LINEAR>, RectColor<S_LINEARA>, RectColor<S_ROW>,
                                                     RectColor<S_POINTH>};

template <int S, int C>
constexpr SPANFN BlendRow[B_KINDS * 2] = {
    SpanT<S, C, B_NONE, false>,     SpanT<S, C, B_NONE, true>,     SpanT<S, C, B_ALPHA, false>,   SpanT<S, C, B_ALPHA, true>,
    SpanT<S, C, B_ADD, false>,      SpanT<S, C, B_ADD, true>,      SpanT<S, C, B_INVCOLOR, false>, SpanT<S, C, B_INVCOLOR, true>,
    SpanT<S, C, B_GENERIC, false>,  SpanT<S, C, B_GENERIC, true>};
template <int S>
constexpr const SPANFN* ColorRow[C_KINDS] = {BlendRow<S, C_IDENT>, BlendRow<S, C_CONST>, BlendRow<S, C_GENERAL>};
constexpr const SPANFN* const* SpanTable[S_KINDS] = {ColorRow<S_NONE>,   ColorRow<S_POINT>,   ColorRow<S_POINTA>,
                                                     ColorRow<S_LINEAR>, ColorRow<S_LINEARA>, ColorRow<S_ROW>,
                                                     ColorRow<S_POINTH>};

// An upright quad as a rectangle reads it: the top-left corner, the right and the bottom edge,
// and the u of the right, the v of the bottom.
struct RECTQUAD {
    double X, Y, XC, YB, Z, U, UC, V, VB;
    uint32_t D, S;
};

// z = a + gx (x - x0) + gy (y - y0) over the snapped triangle.
struct PLANE {
    double A, GX, GY;
};

class ZD_GFXREFERENCE final : public ZD_GFXDEVICEBASE {
public:
    ~ZD_GFXREFERENCE() override
    {
        OrphanTextures();
        if (pScreen) SDL_DestroyTexture(pScreen);
        if (pRenderer) SDL_DestroyRenderer(pRenderer);
    }

    bool Init(SDL_Window* window, const ZD_GFXPRESENT& present)
    {
        pWindow = window;
        Params = present;
        if (window) {
            if (!GfxApplyScreenMode(window, present)) return false;
            uint32_t flags = present.PresentationInterval == 1 ? SDL_RENDERER_PRESENTVSYNC : 0;
            pRenderer = SDL_CreateRenderer(window, -1, flags);
            if (!pRenderer) return false;
            if (!MakeScreen()) return false;
        }
        Back.Make(present.BackBufferWidth, present.BackBufferHeight, true);
        ResetStates();
        return true;
    }

    ZD_GFXTEXTURE* CreateTextureFromMemory(const void* bytes, size_t size, uint32_t colorKey, ZD_GFXREFUSAL* refusal) override
    {
        if (refusal) *refusal = ZD_GFXREFUSAL::NONE;
        auto* t = new REFTEXTURE;
        if (!GfxDecodeImage(bytes, size, colorKey, t->S.Color, t->S.W, t->S.H)) {
            delete t;
            if (refusal) *refusal = ZD_GFXREFUSAL::IMAGE;
            return nullptr;
        }
        t->Width = t->S.W;
        t->Height = t->S.H;
        Adopt(t);
        return t;
    }

    ZD_GFXTEXTURE* CreateRenderTarget(uint32_t width, uint32_t height) override
    {
        if (width == 0 || height == 0 || width > GFX_MAX_SIDE || height > GFX_MAX_SIDE) return nullptr;
        auto* t = new REFTEXTURE;
        t->S.Make(width, height, true);
        t->Width = width;
        t->Height = height;
        t->IsTarget = true;
        Adopt(t);
        return t;
    }

    bool Reset(const ZD_GFXPRESENT& present) override
    {
        if (!GfxValidPresent(present) || !GfxApplyScreenMode(pWindow, present)) {
            State = GFX_DEVICENOTRESET;
            return false;
        }
        bool resized = present.BackBufferWidth != Params.BackBufferWidth || present.BackBufferHeight != Params.BackBufferHeight;
        Params = present;
        if (pRenderer) {
            SDL_RenderSetVSync(pRenderer, present.PresentationInterval == 1 ? 1 : 0);
            if ((resized || !pScreen) && !MakeScreen()) {
                State = GFX_DEVICENOTRESET;
                return false;
            }
            SDL_RendererInfo info;
            VSync = SDL_GetRendererInfo(pRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
                    present.PresentationInterval == 1;
        }
        Back.Make(present.BackBufferWidth, present.BackBufferHeight, true);
        ResetStates();
        State = GFX_OK;
        return true;
    }

    void Clear(uint32_t flags, uint32_t argb, float z) override
    {
        SURFACE& s = Surface();
        if (flags & GFX_CLEAR_TARGET) Fill(s.Color, argb);
        if (flags & GFX_CLEAR_ZBUFFER) {
            float c = z == z ? std::clamp(z, 0.0f, 1.0f) : 0.0f;
            Fill(s.Depth, static_cast<uint16_t>(std::floor(double(c) * 65535.0 + 0.5)));
        }
    }

    int32_t DrawPrimitiveUP(ZD_GFXPRIMITIVE type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override
    {
        if (!vertices || stride < sizeof(ZD_GFXVERTEX) || FVF != GFX_FVF_TLVERTEX) return -1;
        uint32_t nv = VertexCount(type, primitiveCount);
        if (!nv) return -1;
        if (StateDirty) Prepare();
        if (type == GFX_TRIANGLESTRIP && primitiveCount == 2 && !Plain && RS[GFX_RS_CULLMODE] == GFX_CULL_NONE) {
            // A sprite: read in place, without the copy that the triangles need.
            ZD_GFXVERTEX q[4];
            for (int i = 0; i < 4; i++) std::memcpy(&q[i], static_cast<const uint8_t*>(vertices) + size_t(i) * stride, sizeof q[i]);
            if (Upright(q)) {
                UprightQuad(q[0], q[3]);
                return 0;
            }
        }
        Verts.resize(nv);
        const auto* base = static_cast<const uint8_t*>(vertices);
        for (uint32_t i = 0; i < nv; i++) {
            ZD_GFXVERTEX v;
            std::memcpy(&v, base + size_t(i) * stride, sizeof v);
            Verts[i] = {v.X, v.Y, v.Z, v.U, v.V, v.Diffuse, v.Specular};
        }
        const bool rects = RS[GFX_RS_CULLMODE] == GFX_CULL_NONE;
        switch (type) {
        case GFX_TRIANGLESTRIP:
            if (rects && primitiveCount == 2 && IsRect(Verts[0], Verts[1], Verts[2], Verts[3])) {
                Rect(Verts[0], Verts[1], Verts[2]);
                break;
            }
            for (uint32_t i = 0; i < primitiveCount; i++) {
                if (i & 1)
                    Triangle(Verts[i + 1], Verts[i], Verts[i + 2]);  // every other triangle of a strip turns the other way
                else
                    Triangle(Verts[i], Verts[i + 1], Verts[i + 2]);
            }
            break;
        case GFX_TRIANGLELIST:
            for (uint32_t i = 0; i < primitiveCount; i++) {
                const RV* v = &Verts[3 * size_t(i)];
                // Tiles and glyphs come as top-left, bottom-left, top-right, bottom-left, top-right, bottom-right.
                if (rects && i + 1 < primitiveCount && Same(v[3], v[1]) && Same(v[4], v[2]) && IsRect(v[0], v[1], v[2], v[5])) {
                    Rect(v[0], v[1], v[2]);
                    i++;
                    continue;
                }
                Triangle(v[0], v[1], v[2]);
            }
            break;
        case GFX_LINELIST:
            for (uint32_t i = 0; i < primitiveCount; i++) Line(Verts[2 * i], Verts[2 * i + 1]);
            break;
        }
        return 0;
    }

    // Each quad straight to the rectangle, read from the caller's corners; the shape is the caller's
    // promise, but a corner that is not finite or lies past the guard square takes the strip, whose
    // triangles clip it. Culling keeps one winding, which only the triangles tell.
    void DrawUprightQuads(const ZD_GFXVERTEX* corners, uint32_t count) override
    {
        if (Plain || !corners || FVF != GFX_FVF_TLVERTEX || RS[GFX_RS_CULLMODE] != GFX_CULL_NONE)
            return ZD_GFXDEVICE::DrawUprightQuads(corners, count);
        if (StateDirty) Prepare();
        for (uint32_t i = 0; i < count; i++) {
            const ZD_GFXVERTEX* q = corners + 4 * size_t{i};
            if (Placeable(q[0], q[3]))
                UprightQuad(q[0], q[3]);
            else
                DrawPrimitiveUP(GFX_TRIANGLESTRIP, 2, q, sizeof *q);
        }
    }

    bool Present() override
    {
        if (!pRenderer) return true;
        if (SDL_UpdateTexture(pScreen, nullptr, Back.Color.data(), static_cast<int>(Back.W * 4)) != 0) return false;
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(pRenderer, &ow, &oh);
        SDL_Rect r;
        GfxLetterbox(static_cast<int>(Back.W), static_cast<int>(Back.H), ow, oh, r.x, r.y, r.w, r.h);
        SDL_SetRenderDrawColor(pRenderer, 0, 0, 0, 255);
        SDL_RenderClear(pRenderer);
        SDL_RenderCopy(pRenderer, pScreen, nullptr, &r);
        SDL_RenderPresent(pRenderer);
        return true;
    }

    bool ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override
    {
        argb.resize(Back.Color.size());
        for (size_t i = 0; i < argb.size(); i++) argb[i] = Back.Color[i] | 0xFF000000u;
        width = Back.W;
        height = Back.H;
        return true;
    }

    bool ReadRenderTarget(ZD_GFXTEXTURE* target, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override
    {
        auto* t = dynamic_cast<ZD_GFXTEXTUREBASE*>(target);
        if (!t || t->pOwner != this || !t->IsTarget) return ZD_GFXDEVICE::ReadRenderTarget(target, argb, width, height);
        const SURFACE& s = static_cast<REFTEXTURE*>(t)->S;
        argb = s.Color;
        width = s.W;
        height = s.H;
        return true;
    }

    bool Plain = false;  // every span through the pixel loop
    bool UseAvx2(bool on) { return P.Avx2 = on && MachineHasAvx2(); }
    const std::vector<uint16_t>& CurrentDepth() { return Surface().Depth; }

protected:
    void OnTargetChanged() override { StateDirty = true; }

private:
    SURFACE Back;
    PIPE P;
    uint64_t AlphaKey = ~uint64_t(0);  // the alpha function and reference P's alpha test was made for
    uint8_t AlphaPass[256] = {};       // which alphas pass that test
    uint32_t ConstD = 0xFFFFFFFFu, ConstS = 0;  // the colours P's constants hold (PIPE's own at first)
    bool SpriteFast = false;           // the states Sprite draws under: RectT's, with a blend of its own
    std::vector<RV> Verts;
    SDL_Renderer* pRenderer = nullptr;
    SDL_Texture* pScreen = nullptr;

    SURFACE& Surface() { return pTarget ? static_cast<REFTEXTURE*>(pTarget)->S : Back; }

    bool MakeScreen()
    {
        if (pScreen) SDL_DestroyTexture(pScreen);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        pScreen = SDL_CreateTexture(pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    static_cast<int>(Params.BackBufferWidth), static_cast<int>(Params.BackBufferHeight));
        if (!pScreen) return false;
        SDL_RendererInfo info;
        VSync = SDL_GetRendererInfo(pRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
                Params.PresentationInterval == 1;
        return true;
    }

    void Prepare()
    {
        StateDirty = false;
        SURFACE& s = Surface();
        P.Color = s.Color.data();
        P.Depth = s.Depth.data();
        P.AlphaPass = AlphaPass;
        P.W = s.W;
        P.H = s.H;

        P.ColorOp = TSS[GFX_TSS_COLOROP];
        P.ColorArg1 = TSS[GFX_TSS_COLORARG1];
        P.ColorArg2 = TSS[GFX_TSS_COLORARG2];
        P.AlphaOp = TSS[GFX_TSS_ALPHAOP];
        P.AlphaArg1 = TSS[GFX_TSS_ALPHAARG1];
        P.AlphaArg2 = TSS[GFX_TSS_ALPHAARG2];
        auto isDiffuse = [](uint32_t a) { return a == GFX_TA_DIFFUSE || a == GFX_TA_CURRENT; };
        P.DefaultStage = P.ColorOp == GFX_TOP_MODULATE && P.ColorArg1 == GFX_TA_TEXTURE && isDiffuse(P.ColorArg2) &&
                         P.AlphaOp == GFX_TOP_MODULATE && P.AlphaArg1 == GFX_TA_TEXTURE && isDiffuse(P.AlphaArg2);
        auto usesTex = [&](uint32_t op, uint32_t a1, uint32_t a2) {
            return (op != GFX_TOP_SELECTARG2 && a1 == GFX_TA_TEXTURE) || (op != GFX_TOP_SELECTARG1 && a2 == GFX_TA_TEXTURE);
        };
        P.UsesTexture = P.ColorOp != GFX_TOP_DISABLE &&
                        (usesTex(P.ColorOp, P.ColorArg1, P.ColorArg2) || usesTex(P.AlphaOp, P.AlphaArg1, P.AlphaArg2));

        if (pTexture) {
            const SURFACE& t = static_cast<REFTEXTURE*>(pTexture)->S;
            P.Tex = t.Color.data();
            P.TW = t.W;
            P.TH = t.H;
        } else {
            P.Tex = nullptr;
            P.TW = P.TH = 1;
        }
        P.AddrU = SAMP[GFX_SAMP_ADDRESSU];
        P.AddrV = SAMP[GFX_SAMP_ADDRESSV];
        P.MinLinear = SAMP[GFX_SAMP_MINFILTER] >= GFX_FILTER_LINEAR;
        P.MagLinear = SAMP[GFX_SAMP_MAGFILTER] >= GFX_FILTER_LINEAR;

        P.ZTest = RS[GFX_RS_ZENABLE] != 0;
        P.ZWrite = P.ZTest && RS[GFX_RS_ZWRITEENABLE] != 0;
        uint32_t zf = RS[GFX_RS_ZFUNC];
        P.ZLt = Compare(zf, 0, 1);
        P.ZEq = Compare(zf, 1, 1);
        P.ZGt = Compare(zf, 1, 0);
        P.ZRange = zf != GFX_CMP_NEVER && zf != GFX_CMP_NOTEQUAL;
        P.ZLo = P.ZLt ? -65536 : P.ZEq ? 0 : 1;
        P.ZSpan = static_cast<uint32_t>((P.ZGt ? 65536 : P.ZEq ? 0 : -1) - P.ZLo);
        bool test = RS[GFX_RS_ALPHATESTENABLE] != 0;
        uint32_t ref = RS[GFX_RS_ALPHAREF] & 0xFF, func = test ? RS[GFX_RS_ALPHAFUNC] : uint32_t(GFX_CMP_ALWAYS);
        // The table only when the test changed: a frame changes texture or blending hundreds of times.
        const uint64_t alphaKey = uint64_t(func) << 8 | ref;
        if (alphaKey != AlphaKey) {
            AlphaKey = alphaKey;
            int lo = 256, hi = -1;
            for (uint32_t a = 0; a < 256; a++) {
                AlphaPass[a] = Compare(func, a, ref);
                if (AlphaPass[a]) lo = std::min(lo, int(a)), hi = int(a);
            }
            P.ARange = lo <= hi;
            for (int a = lo; a <= hi; a++) P.ARange = P.ARange && AlphaPass[a];
            P.ALo = P.ARange ? uint32_t(lo) : 0;
            P.ASpan = P.ARange ? uint32_t(hi - lo) : 0;
        }

        P.Specular = RS[GFX_RS_SPECULARENABLE] != 0;
        P.SrcBlend = RS[GFX_RS_SRCBLEND];
        P.DstBlend = RS[GFX_RS_DESTBLEND];
        P.BlendOp = RS[GFX_RS_BLENDOP];
        if (!RS[GFX_RS_ALPHABLENDENABLE])
            P.Blend = B_NONE;
        else if (P.BlendOp != GFX_BLENDOP_ADD)
            P.Blend = B_GENERIC;
        else if (P.SrcBlend == GFX_BLEND_SRCALPHA && P.DstBlend == GFX_BLEND_INVSRCALPHA)
            P.Blend = B_ALPHA;
        else if (P.SrcBlend == GFX_BLEND_ONE && P.DstBlend == GFX_BLEND_ONE)
            P.Blend = B_ADD;
        else if (P.SrcBlend == GFX_BLEND_ZERO && P.DstBlend == GFX_BLEND_INVSRCCOLOR)
            P.Blend = B_INVCOLOR;
        else if (P.SrcBlend == GFX_BLEND_ONE && P.DstBlend == GFX_BLEND_ZERO)
            P.Blend = B_NONE;
        else
            P.Blend = B_GENERIC;
        SpriteFast = P.ZTest && P.ZRange && P.ZWrite && P.ARange && P.DefaultStage && P.Blend != B_GENERIC;
    }

    // Colour kind of a primitive whose vertices carry these colours; sets the constants.
    int ColorKind(bool same, uint32_t d, uint32_t s)
    {
        if (!P.DefaultStage || !same) return C_GENERAL;
        if (!P.Specular) s = 0;
        if (d != ConstD || s != ConstS) {  // bullets by the thousand share one colour
            ConstD = d, ConstS = s;
            P.DA = d >> 24, P.DR = Ch(d, 16), P.DG = Ch(d, 8), P.DB = Ch(d, 0);
            P.SR = Ch(s, 16), P.SG = Ch(s, 8), P.SB = Ch(s, 0);
        }
        return (d == 0xFFFFFFFFu && (s & 0xFFFFFF) == 0) ? C_IDENT : C_CONST;
    }

    static bool Finite(const RV& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }
    static bool Same(const RV& a, const RV& b)
    {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.U == b.U && a.V == b.V && a.D == b.D && a.S == b.S;
    }
    // Corners (x0, y0), (x0, y1), (x1, y0), (x1, y1) of one depth and colour, u along x and v along y.
    static bool IsRect(const RV& a, const RV& b, const RV& c, const RV& d)
    {
        return a.X == b.X && c.X == d.X && a.Y == c.Y && b.Y == d.Y && a.Z == b.Z && a.Z == c.Z && a.Z == d.Z && a.U == b.U &&
               c.U == d.U && a.V == c.V && b.V == d.V && a.D == b.D && a.D == c.D && a.D == d.D && a.S == b.S && a.S == c.S &&
               a.S == d.S && Finite(a) && Finite(d) && InGuard(a) && InGuard(d) && std::isfinite(a.U) && std::isfinite(d.U) &&
               std::isfinite(a.V) && std::isfinite(d.V);
    }

    // Corners a and d of an upright quad that the rectangles can take: finite, inside the guard square.
    static bool Placeable(const ZD_GFXVERTEX& a, const ZD_GFXVERTEX& d)
    {
        auto in = [](float v) { return std::fabs(v) <= float(GUARD); };  // false for NaN
        return in(a.X) && in(a.Y) && in(d.X) && in(d.Y) && std::isfinite(a.Z) && std::isfinite(a.U) && std::isfinite(a.V) &&
               std::isfinite(d.U) && std::isfinite(d.V);
    }
    // What IsRect asks, of a strip's own corners.
    static bool Upright(const ZD_GFXVERTEX* q)
    {
        const ZD_GFXVERTEX &a = q[0], &b = q[1], &c = q[2], &d = q[3];
        return a.X == b.X && c.X == d.X && a.Y == c.Y && b.Y == d.Y && a.Z == b.Z && a.Z == c.Z && a.Z == d.Z && a.U == b.U &&
               c.U == d.U && a.V == c.V && b.V == d.V && a.Diffuse == b.Diffuse && a.Diffuse == c.Diffuse &&
               a.Diffuse == d.Diffuse && a.Specular == b.Specular && a.Specular == c.Specular && a.Specular == d.Specular &&
               Placeable(a, d);
    }
    void UprightQuad(const ZD_GFXVERTEX& a, const ZD_GFXVERTEX& d)
    {
        if (!SpriteFast || !Sprite(a, d)) Rect(RECTQUAD{a.X, a.Y, d.X, d.Y, a.Z, a.U, d.U, a.V, d.V, a.Diffuse, a.Specular});
    }

    // The quad from corner a to corner d as Rect draws it when its corners come in order, the fast
    // states hold and its sampler is none or the texel row walk: the same numbers, without the
    // general way's questions (either corner first, both rows' samplers, every sampler and colour
    // kind). False leaves the quad to Rect.
    bool Sprite(const ZD_GFXVERTEX& a, const ZD_GFXVERTEX& d)
    {
        const int64_t xa = Snap(a.X), xd = Snap(d.X), ya = Snap(a.Y), yd = Snap(d.Y);
        if (xa >= xd || ya >= yd) return false;
        const int64_t c0 = std::max<int64_t>(Ceil256(xa), 0), c1 = std::min<int64_t>(Ceil256(xd) - 1, int64_t(P.W) - 1);
        const int64_t r0 = std::max<int64_t>(Ceil256(ya), 0), r1 = std::min<int64_t>(Ceil256(yd) - 1, int64_t(P.H) - 1);
        if (c0 > c1 || r0 > r1 || !(a.Z >= 0.0f && a.Z <= 1.0f)) return true;
        SPAN sp;
        sp.N = static_cast<int>(c1 - c0 + 1);
        sp.Z = sp.DZ = sp.U = sp.DU = sp.V = sp.DV = 0;
        int sampler = S_NONE;
        RECTROWS rows{r0, r1, size_t(c0), false, 0, 0, 0};
        if (P.Tex && P.UsesTexture) {
            const double tw = double(P.TW), th = double(P.TH);
            const double gu = (double(d.U) - double(a.U)) * tw / (double(xd - xa) / 256.0);
            const double gv = (double(d.V) - double(a.V)) * th / (double(yd - ya) / 256.0);
            if (std::max(gu * gu, gv * gv) > 1.0 ? P.MinLinear : P.MagLinear) return false;
            const int64_t u0 = FixStart(double(a.U) * tw + gu * (double(c0) - double(xa) / 256.0)), du = FixStep(gu);
            const int64_t u1 = u0 + du * (sp.N - 1);
            if (!(du > 0 && du < (int64_t(2) << FRAC) && u0 >= 0 && (u1 >> FRAC) < P.TW && (u1 >> FRAC) - (u0 >> FRAC) == sp.N - 1))
                return false;
            rows = RECTROWS{r0, r1, size_t(c0), true, double(a.V) * th, gv, double(ya) / 256.0};
            const int64_t v0 = rows.V(r0) >> FRAC, v1 = rows.V(r1) >> FRAC;
            if (v0 < 0 || v0 >= P.TH || v1 < 0 || v1 >= P.TH) return false;
            sp.U = u0, sp.DU = du;
            sampler = S_ROW;
        }
        P.ZConst = true;
        P.ZQ = DepthOf(a.Z);
        const int ck = ColorKind(true, a.Diffuse, a.Specular);
        RectTable[sampler][ck][P.Blend](P, sp, rows);
        return true;
    }

    // The two triangles of an upright quad in one span per row: the same pixels, since the fill
    // rule keeps the left and top edges and leaves the right and bottom ones.
    void Rect(const RV& a, const RV& b, const RV& c) { Rect(RECTQUAD{a.X, a.Y, c.X, b.Y, a.Z, a.U, c.U, a.V, b.V, a.D, a.S}); }
    void Rect(const RECTQUAD& a)
    {
        const int64_t xa = Snap(a.X), xc = Snap(a.XC), ya = Snap(a.Y), yb = Snap(a.YB);
        if (xa == xc || ya == yb) return;
        const int64_t c0 = std::max<int64_t>(Ceil256(std::min(xa, xc)), 0);
        const int64_t c1 = std::min<int64_t>(Ceil256(std::max(xa, xc)) - 1, int64_t(P.W) - 1);
        const int64_t r0 = std::max<int64_t>(Ceil256(std::min(ya, yb)), 0);
        const int64_t r1 = std::min<int64_t>(Ceil256(std::max(ya, yb)) - 1, int64_t(P.H) - 1);
        if (c0 > c1 || r0 > r1 || !(a.Z >= 0.0 && a.Z <= 1.0)) return;
        P.ZConst = true;
        P.ZQ = DepthOf(a.Z);
        const int ck = ColorKind(true, a.D, a.S);
        const bool textured = P.Tex && P.UsesTexture;
        SPAN sp;  // field by field: a whole-struct clear costs a string store per sprite
        sp.Z = sp.DZ = sp.U = sp.DU = sp.V = sp.DV = 0;
        std::memset(sp.C, 0, sizeof sp.C);
        std::memset(sp.DC, 0, sizeof sp.DC);
        if (ck == C_GENERAL) {
            static constexpr int shifts[7] = {24, 16, 8, 0, 16, 8, 0};
            for (int k = 0; k < 7; k++) sp.C[k] = int32_t(Ch(k < 4 ? a.D : a.S, shifts[k]) << 16);
        }
        sp.N = static_cast<int>(c1 - c0 + 1);
        double gv = 0, th = double(P.TH);
        bool linear = false;
        if (textured) {
            const double tw = double(P.TW);
            const double gu = (a.UC - a.U) * tw / (double(xc - xa) / 256.0);
            gv = (a.VB - a.V) * th / (double(yb - ya) / 256.0);
            linear = std::max(gu * gu, gv * gv) > 1.0 ? P.MinLinear : P.MagLinear;
            sp.U = FixStart(a.U * tw + gu * (double(c0) - double(xa) / 256.0));
            sp.DU = FixStep(gu);
        }
        const RECTROWS rows{r0, r1, size_t(c0), textured, a.V * th, gv, double(ya) / 256.0};
        // The sampler of a row depends on it only through v, which is monotonic down the rows: when the
        // first and the last row take the same one, so do all between.
        int kind = -1;
        if (textured) sp.V = rows.V(r0);
        if (textured && r1 > r0) {
            SPAN last = sp;
            last.V = rows.V(r1);
            kind = Sampler(true, linear, sp);
            if (kind != Sampler(true, linear, last)) kind = -1;
        } else {
            kind = Sampler(textured, linear, sp);
        }
        if (kind >= 0 && Fast()) return RectTable[kind][ck][P.Blend](P, sp, rows);
        for (int64_t py = r0; py <= r1; py++) {
            sp.Offset = size_t(py) * P.W + size_t(c0);
            if (textured) sp.V = rows.V(py);
            Span(kind >= 0 ? kind : Sampler(textured, linear, sp), ck)(P, sp);
        }
    }
    static bool InGuard(const RV& v) { return std::fabs(v.X) <= GUARD && std::fabs(v.Y) <= GUARD; }

    static RV Mix(const RV& a, const RV& b, double t)
    {
        auto mixc = [t](uint32_t x, uint32_t y) {
            uint32_t out = 0;
            for (int sh = 0; sh < 32; sh += 8) {
                double v = Ch(x, sh) + (double(Ch(y, sh)) - Ch(x, sh)) * t;
                out |= static_cast<uint32_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)) << sh;
            }
            return out;
        };
        return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t, a.U + (b.U - a.U) * t,
                a.V + (b.V - a.V) * t,  mixc(a.D, b.D),          mixc(a.S, b.S)};
    }

    // Huge triangles are cut to the guard square first so that snapped positions stay small.
    void ClipToGuard(const RV& a, const RV& b, const RV& c)
    {
        RV poly[2][9];
        int n = 3;
        poly[0][0] = a, poly[0][1] = b, poly[0][2] = c;
        int cur = 0;
        for (int plane = 0; plane < 4 && n > 0; plane++) {
            auto dist = [plane](const RV& v) {
                switch (plane) {
                case 0: return v.X + GUARD;
                case 1: return GUARD - v.X;
                case 2: return v.Y + GUARD;
                default: return GUARD - v.Y;
                }
            };
            int m = 0;
            for (int i = 0; i < n; i++) {
                const RV& p = poly[cur][i];
                const RV& q = poly[cur][(i + 1) % n];
                double dp = dist(p), dq = dist(q);
                if (dp >= 0) poly[cur ^ 1][m++] = p;
                if ((dp >= 0) != (dq >= 0)) {
                    RV v = Mix(p, q, dp / (dp - dq));
                    if (plane == 0) v.X = -GUARD;
                    if (plane == 1) v.X = GUARD;
                    if (plane == 2) v.Y = -GUARD;
                    if (plane == 3) v.Y = GUARD;
                    poly[cur ^ 1][m++] = v;
                }
            }
            n = m;
            cur ^= 1;
        }
        for (int i = 0; i < n; i++) {  // rounding must not leave a corner a hair outside
            poly[cur][i].X = std::clamp(poly[cur][i].X, -GUARD, GUARD);
            poly[cur][i].Y = std::clamp(poly[cur][i].Y, -GUARD, GUARD);
        }
        for (int i = 1; i + 1 < n; i++) Triangle(poly[cur][0], poly[cur][i], poly[cur][i + 1]);
    }

    void Triangle(const RV& a0, const RV& b0, const RV& c0)
    {
        if (!Finite(a0) || !Finite(b0) || !Finite(c0)) return;
        if (!InGuard(a0) || !InGuard(b0) || !InGuard(c0)) return ClipToGuard(a0, b0, c0);
        const RV* v[3] = {&a0, &b0, &c0};
        int64_t x[3], y[3];
        for (int i = 0; i < 3; i++) x[i] = Snap(v[i]->X), y[i] = Snap(v[i]->Y);
        int64_t area = (x[2] - x[0]) * (y[1] - y[0]) - (y[2] - y[0]) * (x[1] - x[0]);
        if (area == 0) return;
        uint32_t cull = RS[GFX_RS_CULLMODE];
        if ((cull == GFX_CULL_CCW && area > 0) || (cull == GFX_CULL_CW && area < 0)) return;
        if (area < 0) {
            std::swap(v[1], v[2]);
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        const int64_t W = P.W, H = P.H;
        int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
        int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
        int64_t row0 = std::max<int64_t>(Ceil256(minY), 0), row1 = std::min<int64_t>(maxY >> 8, H - 1);
        if (row0 > row1 || Ceil256(minX) > W - 1 || (maxX >> 8) < 0) return;

        // Depth: a primitive of one depth is tested once against 0..1.
        const RV &a = *v[0], &b = *v[1], &c = *v[2];
        P.ZConst = a.Z == b.Z && a.Z == c.Z;
        if (P.ZConst) {
            if (!(a.Z >= 0.0 && a.Z <= 1.0)) return;
            P.ZQ = DepthOf(a.Z);
        }

        // Planes over the snapped corners.
        const double ax = x[0] / 256.0, ay = y[0] / 256.0;
        const double e1x = x[1] / 256.0 - ax, e1y = y[1] / 256.0 - ay;
        const double e2x = x[2] / 256.0 - ax, e2y = y[2] / 256.0 - ay;
        const double det = e1x * e2y - e2x * e1y;
        auto plane = [&](double A0, double A1, double A2) {
            double d1 = A1 - A0, d2 = A2 - A0;
            return PLANE{A0, (d1 * e2y - d2 * e1y) / det, (d2 * e1x - d1 * e2x) / det};
        };
        PLANE pz = plane(a.Z * 65535.0, b.Z * 65535.0, c.Z * 65535.0);

        bool textured = P.Tex && P.UsesTexture;
        PLANE pu{}, pv{};
        bool linear = false;
        if (textured) {
            double tw = double(P.TW), th = double(P.TH);
            pu = plane(a.U * tw, b.U * tw, c.U * tw);
            pv = plane(a.V * th, b.V * th, c.V * th);
            double fx = pu.GX * pu.GX + pv.GX * pv.GX, fy = pu.GY * pu.GY + pv.GY * pv.GY;
            linear = std::max(fx, fy) > 1.0 ? P.MinLinear : P.MagLinear;
        }
        int ck = ColorKind(a.D == b.D && a.D == c.D && a.S == b.S && a.S == c.S, a.D, a.S);
        PLANE pc[7];
        if (ck == C_GENERAL) {
            static constexpr int shifts[7] = {24, 16, 8, 0, 16, 8, 0};
            for (int k = 0; k < 7; k++) {
                uint32_t ca = k < 4 ? a.D : a.S, cb = k < 4 ? b.D : b.S, cc = k < 4 ? c.D : c.S;
                pc[k] = plane(Ch(ca, shifts[k]), Ch(cb, shifts[k]), Ch(cc, shifts[k]));
            }
        }

        // Edges: inside where E >= m, m = 0 on top and left edges and 1 elsewhere.
        struct EDGE {
            int kind;  // 1 lower bound on x, -1 upper bound, 0 horizontal
            int64_t Q, R, D, QS, RS, N, S;
        } e[3];
        const int64_t Y0 = row0 * 256;
        for (int i = 0; i < 3; i++) {
            int j = (i + 1) % 3;
            int64_t dx = x[j] - x[i], dy = y[j] - y[i];
            int64_t m = (dy > 0 || (dy == 0 && dx < 0)) ? 0 : 1;
            int64_t N = m + x[i] * dy + (Y0 - y[i]) * dx;  // bound: 256 dy px >= N
            int64_t S = 256 * dx;
            EDGE& E = e[i];
            if (dy > 0) {
                E.kind = 1;
                E.D = 256 * dy;
                E.Q = CeilDiv(N, E.D);
                E.R = E.Q * E.D - N;
                E.QS = FloorDiv(S, E.D);
                E.RS = S - E.QS * E.D;
            } else if (dy < 0) {
                E.kind = -1;
                E.D = -256 * dy;
                E.Q = FloorDiv(-N, E.D);
                E.R = -N - E.Q * E.D;
                E.QS = FloorDiv(-S, E.D);
                E.RS = -S - E.QS * E.D;
            } else {
                E.kind = 0;
                E.N = N;
                E.S = S;
            }
        }

        const int64_t zs = FixStep(pz.GX), us = textured ? FixStep(pu.GX) : 0, vs = textured ? FixStep(pv.GX) : 0;
        int32_t cs[7] = {};
        if (ck == C_GENERAL)
            for (int k = 0; k < 7; k++) cs[k] = ColFix(pc[k].GX);
        SPAN sp{};
        std::memcpy(sp.DC, cs, sizeof cs);
        sp.DZ = zs, sp.DU = us, sp.DV = vs;
        sp.U = sp.V = 0;

        for (int64_t py = row0; py <= row1; py++) {
            int64_t lo = 0, hi = W - 1;
            bool rowOk = true;
            for (EDGE& E : e) {
                if (E.kind == 1) {
                    lo = std::max(lo, E.Q);
                    E.R -= E.RS;
                    E.Q += E.QS;
                    if (E.R < 0) E.R += E.D, E.Q += 1;
                } else if (E.kind == -1) {
                    hi = std::min(hi, E.Q);
                    E.R += E.RS;
                    E.Q += E.QS;
                    if (E.R >= E.D) E.R -= E.D, E.Q += 1;
                } else {
                    if (E.N > 0) rowOk = false;
                    E.N += E.S;
                }
            }
            if (!rowOk || lo > hi) continue;
            const double fx = double(lo) - ax, fy = double(py) - ay;
            sp.Offset = size_t(py) * size_t(W) + size_t(lo);
            sp.N = static_cast<int>(hi - lo + 1);
            if (!P.ZConst) sp.Z = FixStart(pz.A + pz.GX * fx + pz.GY * fy);
            if (textured) {
                sp.U = FixStart(pu.A + pu.GX * fx + pu.GY * fy);
                sp.V = FixStart(pv.A + pv.GX * fx + pv.GY * fy);
            }
            if (ck == C_GENERAL)
                for (int k = 0; k < 7; k++) sp.C[k] = ColFix(pc[k].A + pc[k].GX * fx + pc[k].GY * fy);
            Span(Sampler(textured, linear, sp), ck)(P, sp);
        }
    }

    bool Fast() const { return !Plain && P.ZConst && P.ZTest && P.ZRange && P.ZWrite && P.ARange; }
    SPANFN Span(int sampler, int colour) const { return SpanTable[sampler][colour][P.Blend * 2 + Fast()]; }

    // The sampler of a span: addressing only where a texel outside the texture is read, and the
    // plain row walk where every pixel takes the next texel of one row.
    int Sampler(bool textured, bool linear, const SPAN& sp) const
    {
        if (!textured) return S_NONE;
        const int64_t u0 = sp.U, v0 = sp.V, u1 = sp.U + sp.DU * (sp.N - 1), v1 = sp.V + sp.DV * (sp.N - 1);
        if (linear) {
            auto ok = [](int64_t c, int64_t n) {
                int64_t i = (c - FHALF) >> FRAC;
                return i >= 0 && i + 1 < n;
            };
            return ok(u0, P.TW) && ok(u1, P.TW) && ok(v0, P.TH) && ok(v1, P.TH) ? S_LINEAR : S_LINEARA;
        }
        auto ok = [](int64_t c, int64_t n) {
            int64_t i = c >> FRAC;
            return i >= 0 && i < n;
        };
        if (!(ok(u0, P.TW) && ok(u1, P.TW) && ok(v0, P.TH) && ok(v1, P.TH))) return S_POINTA;
        // A step between 0 and 2 texels that ends N - 1 texels on moves exactly one texel each pixel.
        if (sp.DV == 0 && (v0 >> FRAC) == (v1 >> FRAC) && sp.DU > 0 && sp.DU < (int64_t(2) << FRAC) &&
            (u1 >> FRAC) - (u0 >> FRAC) == sp.N - 1)
            return S_ROW;
        return sp.DV == 0 ? S_POINTH : S_POINT;
    }

    // Diamond exit: a line lights every pixel whose diamond |x - cx| + |y - cy| < 1/2 it leaves,
    // so the pixel holding its end stays dark. On the diamond's outline the lower edges, the
    // bottom and the right corner count as inside, the upper edges and the other corners do not,
    // which is also what the OpenGL rasterisers give with our rows kept top first.
    struct SEGMENT {
        int64_t X0, Y0, DX, DY;
        // Point at t = p / q (q > 0) in the region of the diamond centred on (cx, cy), scaled by q.
        bool Inside(int64_t p, int64_t q, int64_t cx, int64_t cy) const
        {
            int64_t x = X0 * q + p * DX - cx * q, y = Y0 * q + p * DY - cy * q;
            int64_t f = (x < 0 ? -x : x) + (y < 0 ? -y : y);
            return f < 128 * q || (f == 128 * q && (y > 0 || (y == 0 && x > 0)));
        }
        bool Lights(int64_t cx, int64_t cy) const
        {
            if (Inside(1, 1, cx, cy)) return false;  // ends inside: never leaves it
            if (Inside(0, 1, cx, cy)) return true;
            // f along the segment is convex and piecewise linear: its kinks lie where x or y meets the centre.
            for (int axis = 0; axis < 2; axis++) {
                int64_t p = axis ? cy - Y0 : cx - X0, q = axis ? DY : DX;
                if (q < 0) p = -p, q = -q;
                if (q != 0 && p > 0 && p < q && Inside(p, q, cx, cy)) return true;
            }
            return false;
        }
    };

    void Line(RV a, RV b)
    {
        if (!Finite(a) || !Finite(b)) return;
        if (!InGuard(a) || !InGuard(b)) {
            double t0 = 0, t1 = 1;
            double dX = b.X - a.X, dY = b.Y - a.Y;
            auto clip = [&](double p, double q) {  // p t <= q
                if (p == 0) return q >= 0;
                double r = q / p;
                if (p < 0) {
                    if (r > t1) return false;
                    t0 = std::max(t0, r);
                } else {
                    if (r < t0) return false;
                    t1 = std::min(t1, r);
                }
                return true;
            };
            if (!clip(-dX, a.X + GUARD) || !clip(dX, GUARD - a.X) || !clip(-dY, a.Y + GUARD) || !clip(dY, GUARD - a.Y)) return;
            RV na = Mix(a, b, t0), nb = Mix(a, b, t1);
            a = na, b = nb;
            a.X = std::clamp(a.X, -GUARD, GUARD), a.Y = std::clamp(a.Y, -GUARD, GUARD);
            b.X = std::clamp(b.X, -GUARD, GUARD), b.Y = std::clamp(b.Y, -GUARD, GUARD);
        }
        SEGMENT seg{Snap(a.X), Snap(a.Y), 0, 0};
        seg.DX = Snap(b.X) - seg.X0;
        seg.DY = Snap(b.Y) - seg.Y0;
        if (seg.DX == 0 && seg.DY == 0) return;
        const bool xmajor = (seg.DX < 0 ? -seg.DX : seg.DX) >= (seg.DY < 0 ? -seg.DY : seg.DY);
        // m runs along the major axis, n across it.
        const int64_t m0 = xmajor ? seg.X0 : seg.Y0, n0 = xmajor ? seg.Y0 : seg.X0;
        const int64_t dm = xmajor ? seg.DX : seg.DY, dn = xmajor ? seg.DY : seg.DX;
        const int64_t limM = (xmajor ? P.W : P.H) - 1, limN = (xmajor ? P.H : P.W) - 1;
        int64_t first = std::max<int64_t>(FloorDiv(std::min(m0, m0 + dm), 256), 0);
        int64_t last = std::min(CeilDiv(std::max(m0, m0 + dm), 256), limM);
        if (first > last) return;

        P.ZConst = a.Z == b.Z;
        if (P.ZConst) {
            if (!(a.Z >= 0.0 && a.Z <= 1.0)) return;
            P.ZQ = DepthOf(a.Z);
        }
        bool textured = P.Tex && P.UsesTexture;
        int ck = ColorKind(a.D == b.D && a.S == b.S, a.D, a.S);
        SPANFN fn = Span(!textured ? S_NONE : P.MagLinear ? S_LINEARA : S_POINTA, ck);
        static constexpr int shifts[7] = {24, 16, 8, 0, 16, 8, 0};
        SPAN sp{};
        sp.N = 1;
        const int64_t sgn = dm < 0 ? -1 : 1;
        for (int64_t k = first; k <= last; k++) {
            const int64_t M = k * 256;
            // The pixel across the line at this column (or row); its neighbours may be clipped too.
            int64_t j = FloorDiv(sgn * (n0 * dm + (M - m0) * dn + 128 * dm), sgn * 256 * dm);
            double t = std::clamp(double(M - m0) / double(dm), 0.0, 1.0);
            bool attributes = false;
            for (int64_t r = std::max<int64_t>(j - 1, 0); r <= std::min(j + 1, limN); r++) {
                int64_t px = xmajor ? k : r, py = xmajor ? r : k;
                if (!seg.Lights(px * 256, py * 256)) continue;
                if (!attributes) {
                    attributes = true;
                    sp.Z = FixStart((a.Z + (b.Z - a.Z) * t) * 65535.0);
                    if (textured) {
                        sp.U = FixStart((a.U + (b.U - a.U) * t) * double(P.TW));
                        sp.V = FixStart((a.V + (b.V - a.V) * t) * double(P.TH));
                    }
                    if (ck == C_GENERAL)
                        for (int c = 0; c < 7; c++) {
                            uint32_t ca = c < 4 ? a.D : a.S, cb = c < 4 ? b.D : b.S;
                            double va = Ch(ca, shifts[c]), vb = Ch(cb, shifts[c]);
                            sp.C[c] = ColFix(va + (vb - va) * t);
                        }
                }
                sp.Offset = size_t(py) * P.W + size_t(px);
                fn(P, sp);
            }
        }
    }
};

}  // namespace

void GfxSetReferencePlain(ZD_GFXDEVICE* device, bool plain)
{
    if (auto* d = dynamic_cast<ZD_GFXREFERENCE*>(device)) d->Plain = plain;
}

bool GfxSetReferenceAvx2(ZD_GFXDEVICE* device, bool on)
{
    auto* d = dynamic_cast<ZD_GFXREFERENCE*>(device);
    return d && d->UseAvx2(on);
}

bool GfxReadReferenceDepth(ZD_GFXDEVICE* device, std::vector<uint16_t>& depth)
{
    depth.clear();
    auto* d = dynamic_cast<ZD_GFXREFERENCE*>(device);
    if (!d) return false;
    depth = d->CurrentDepth();
    return true;
}

ZD_GFXDEVICE* GfxCreateReferenceDevice(SDL_Window* window, const ZD_GFXPRESENT& present)
{
    auto* d = new ZD_GFXREFERENCE;
    if (!d->Init(window, present)) {
        delete d;
        return nullptr;
    }
    return d;
}
