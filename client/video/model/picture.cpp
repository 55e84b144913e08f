#include "video/model/picture.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TRAKVUE_SCALE_AVX2 1
#endif

int FitWidth(int sw, int sh, int h) {
    if (sw <= 0 || sh <= 0 || h <= 0) return 0;
    return static_cast<int>(static_cast<double>(sw) / sh * h);
}

namespace {
// The pixel of the three bytes at p, read as one 32-bit word: p[3] must be
// readable.
inline uint32_t PixelFromWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (__builtin_bswap32(v) >> 8) | 0xFF000000u;
#else
    return (v >> 8) | 0xFF000000u;
#endif
}

// One row: dst[x] is the pixel at byte col[x] of src; every pixel is read
// as a word, so the byte after each must be readable.
void WordRow(const uint8_t* src, const uint32_t* col, int n, uint32_t* dst) {
    for (int x = 0; x < n; ++x) dst[x] = PixelFromWord(src + col[x]);
}

#ifdef TRAKVUE_SCALE_AVX2
// The same, eight pixels at a time: one gather of eight words, the bytes of
// each put in pixel order with one shuffle.
__attribute__((target("avx2"))) void WordRowAvx2(const uint8_t* src, const uint32_t* col, int n, uint32_t* dst) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128,  //
                                           2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + x));
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), at, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(words, order), alpha));
    }
    WordRow(src, col + x, n - x, dst + x);
}
#endif

using RowFunction = void (*)(const uint8_t*, const uint32_t*, int, uint32_t*);

#ifdef TRAKVUE_SCALE_AVX2
bool HaveAvx2() {
    __builtin_cpu_init();  // this may run before the compiler's own start-up code
    return __builtin_cpu_supports("avx2");
}
bool g_avx2 = HaveAvx2();
#endif

RowFunction ChooseRow() {
#ifdef TRAKVUE_SCALE_AVX2
    if (g_avx2) return WordRowAvx2;
#endif
    return WordRow;
}

RowFunction g_row = ChooseRow();

#ifdef TRAKVUE_SCALE_AVX2

// An enlarged picture (or one scaled down only a little) takes each eight
// neighbouring columns from at most eight neighbouring source pixels: the
// source row is made into pixels once, and each eight columns are then one
// load and one permutation of it.
struct Spread {
    std::vector<uint32_t> base;   // first source pixel of each group of eight columns
    std::vector<uint32_t> order;  // eight offsets from it per group
    // False when some eight columns span more than eight source pixels.
    bool Plan(const uint32_t* col, int cols) {
        const int groups = cols / 8;
        base.resize(static_cast<size_t>(groups));
        order.resize(static_cast<size_t>(groups) * 8);
        for (int g = 0; g < groups; ++g) {
            const uint32_t first = col[g * 8] / 3;
            if (col[g * 8 + 7] / 3 - first > 7) return false;
            base[static_cast<size_t>(g)] = first;
            for (int i = 0; i < 8; ++i) order[static_cast<size_t>(g) * 8 + i] = col[g * 8 + i] / 3 - first;
        }
        return true;
    }
};

// The n pixels of a source row as words; out has room for n + 8.
__attribute__((target("avx2"))) void PixelsOfRowAvx2(const uint8_t* src, int n, uint32_t* out) {
    // Four pixels of twelve bytes in each half of the register.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128,  //
                                           2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Each step reads 28 bytes from pixel x: they lie in the row while x + 10 <= n.
    for (; x + 10 <= n; x += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x + 12));
        const __m256i v = _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(v, alpha));
    }
    for (; x < n; ++x) out[x] = PackPixel(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
    std::memset(out + n, 0, 8 * sizeof(uint32_t));
}

__attribute__((target("avx2"))) void SpreadRowAvx2(const Spread& spread, const uint32_t* pixels, const uint32_t* col,
                                                  int cols, uint32_t* dst) {
    const int groups = static_cast<int>(spread.base.size());
    for (int g = 0; g < groups; ++g) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + spread.base[static_cast<size_t>(g)]));
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&spread.order[static_cast<size_t>(g) * 8]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + g * 8), _mm256_permutevar8x32_epi32(v, o));
    }
    for (int x = groups * 8; x < cols; ++x) dst[x] = pixels[col[x] / 3];
}
#endif
} // namespace

void ScaleRgbPart(const uint8_t* rgb, int sw, int sh, int dw, int dh, const PixelPart& part, uint32_t* dst,
                  ptrdiff_t stride) {
    const int cols = part.x1 - part.x0;
    if (!rgb || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || cols <= 0 || part.y1 <= part.y0) return;
    // The source byte of every column, computed once per call; the tables
    // live on with the thread so that scaling allocates nothing.
    thread_local std::vector<uint32_t> columns;
    columns.resize(static_cast<size_t>(cols));
    const uint32_t lastPixel = static_cast<uint32_t>(sw - 1) * 3;
    int wordColumns = cols;  // columns before the picture's last pixel
    for (int x = 0; x < cols; ++x) {
        columns[static_cast<size_t>(x)] = static_cast<uint32_t>(static_cast<int64_t>(part.x0 + x) * sw / dw) * 3;
        if (columns[static_cast<size_t>(x)] == lastPixel && wordColumns == cols) wordColumns = x;
    }
    const uint32_t* col = columns.data();
#ifdef TRAKVUE_SCALE_AVX2
    thread_local Spread spread;
    thread_local std::vector<uint32_t> rowPixels;
    const bool spreading = g_avx2 && spread.Plan(col, cols);
    if (spreading) rowPixels.resize(static_cast<size_t>(sw) + 8);
#endif
    const size_t rowBytes = static_cast<size_t>(sw) * 3;
    int64_t lastSource = -1;
    uint32_t* lastRow = nullptr;
    for (int y = part.y0; y < part.y1; ++y, dst += stride) {
        const int64_t sy = static_cast<int64_t>(y) * sh / dh;
        if (sy == lastSource) {
            // An enlarged picture repeats source rows: copy the row just made.
            std::memcpy(dst, lastRow, static_cast<size_t>(cols) * sizeof(uint32_t));
            continue;
        }
        const uint8_t* src = rgb + static_cast<size_t>(sy) * rowBytes;
        lastSource = sy;
        lastRow = dst;
#ifdef TRAKVUE_SCALE_AVX2
        if (spreading) {
            PixelsOfRowAvx2(src, sw, rowPixels.data());
            SpreadRowAvx2(spread, rowPixels.data(), col, cols, dst);
            continue;
        }
#endif
        // Each pixel is read as a word of four bytes; only the picture's
        // very last pixel has no fourth byte after it.
        const int fast = sy == sh - 1 ? wordColumns : cols;
        g_row(src, col, fast, dst);
        for (int x = fast; x < cols; ++x) {
            const uint8_t* p = src + col[x];
            dst[x] = PackPixel(p[0], p[1], p[2]);
        }
    }
}

void UsePlainScaling(bool plain) {
#ifdef TRAKVUE_SCALE_AVX2
    g_avx2 = !plain && HaveAvx2();
#else
    (void)plain;
#endif
    g_row = ChooseRow();
}

bool ScalePicture(const uint8_t* rgb, int sw, int sh, int dw, int dh, PicturePixels& out) {
    if (!rgb || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        out.Clear();
        return false;
    }
    out.width = dw;
    out.height = dh;
    out.pixels.resize(static_cast<size_t>(dw) * dh);
    ScaleRgbPart(rgb, sw, sh, dw, dh, PixelPart{0, 0, dw, dh}, out.pixels.data(), dw);
    return true;
}
