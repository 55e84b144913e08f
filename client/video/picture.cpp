#include "video/picture.h"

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

RowFunction ChooseRow() {
#ifdef TRAKVUE_SCALE_AVX2
    if (__builtin_cpu_supports("avx2")) return WordRowAvx2;
#endif
    return WordRow;
}

const RowFunction kRow = ChooseRow();
} // namespace

void ScaleRgbPart(const uint8_t* rgb, int sw, int sh, int dw, int dh, const PixelPart& part, uint32_t* dst,
                  ptrdiff_t stride) {
    const int cols = part.x1 - part.x0;
    if (!rgb || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || cols <= 0 || part.y1 <= part.y0) return;
    // The source byte of every column, computed once per call; the table
    // lives on with the thread so that scaling allocates nothing.
    thread_local std::vector<uint32_t> columns;
    columns.resize(static_cast<size_t>(cols));
    const uint32_t lastPixel = static_cast<uint32_t>(sw - 1) * 3;
    int wordColumns = cols;  // columns before the picture's last pixel
    for (int x = 0; x < cols; ++x) {
        columns[static_cast<size_t>(x)] = static_cast<uint32_t>(static_cast<int64_t>(part.x0 + x) * sw / dw) * 3;
        if (columns[static_cast<size_t>(x)] == lastPixel && wordColumns == cols) wordColumns = x;
    }
    const uint32_t* col = columns.data();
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
        // Each pixel is read as a word of four bytes; only the picture's
        // very last pixel has no fourth byte after it.
        const int fast = sy == sh - 1 ? wordColumns : cols;
        kRow(src, col, fast, dst);
        for (int x = fast; x < cols; ++x) {
            const uint8_t* p = src + col[x];
            dst[x] = PackPixel(p[0], p[1], p[2]);
        }
        lastSource = sy;
        lastRow = dst;
    }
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
