// The deflate block walk of libZorbZlib against zlib's own inflate: the
// final block and the end of streams of stored, fixed and dynamic blocks,
// and streams that are not whole refused.
#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include "blockwalk.h"
}

namespace {

// A raw deflate stream of data, a block ended after every `step` bytes.
std::vector<unsigned char> Deflate(const std::string& data, int level, int strategy, size_t step) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
    std::vector<unsigned char> out(deflateBound(&z, data.size()) + 64 * (data.size() / step + 2));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0;; at += step) {
        const size_t n = std::min(step, data.size() - std::min(at, data.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + std::min(at, data.size())));
        z.avail_in = static_cast<uInt>(n);
        const bool last = at + n >= data.size();
        EXPECT_NE(deflate(&z, last ? Z_FINISH : Z_BLOCK), Z_STREAM_ERROR);
        if (last) break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Where zlib's inflate finds the final block's header and the stream's end
// (where it stops after the final block: at Z_STREAM_END the rest of the
// byte is taken too).
void Inflated(const std::vector<unsigned char>& s, size_t& finalBit, size_t& endBit, size_t& size) {
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = const_cast<Bytef*>(s.data());
    z.avail_in = static_cast<uInt>(s.size());
    std::vector<unsigned char> scratch(1 << 16);
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        ASSERT_TRUE(rc == Z_OK || rc == Z_STREAM_END);
        const size_t at = static_cast<size_t>(z.next_in - s.data()) * 8 - (z.data_type & 7);
        if ((z.data_type & (128 | 64)) == 128) finalBit = at;  // before a block's header; the last one is the final
        if ((z.data_type & (128 | 64)) == (128 | 64)) endBit = at;  // just past the final block
        if (rc == Z_STREAM_END) break;
    }
    size = z.total_out;
    inflateEnd(&z);
}

TEST(BlockWalk, FindsTheFinalBlockAndTheEndAsInflateDoes) {
    std::mt19937 rng(5);
    std::string data;
    // Random bytes, a repeated line, runs, and words drawn at random (matches
    // at every distance and length).
    static const char* const words[] = {"a", "to", "cam", "mark", "frame", "record", "station", "12.5\n"};
    while (data.size() < 400000) {
        const int kind = static_cast<int>(rng() % 4);
        const size_t n = 500 + rng() % 20000;
        for (size_t i = 0; i < n; ++i) {
            if (kind == 3) {
                data += words[rng() % 8];
                data += ' ';
            } else {
                data += kind == 0 ? static_cast<char>(rng()) : kind == 1 ? "t=13:05 value 42.5\n"[i % 19] : 'x';
            }
        }
    }
    auto tables = std::make_unique<ZorbWalkTables>();
    struct Case {
        int level, strategy;
        size_t step;
    };
    const Case cases[] = {{0, Z_DEFAULT_STRATEGY, 70000},  {1, Z_FIXED, 9000},   {6, Z_DEFAULT_STRATEGY, 40000},
                          {9, Z_HUFFMAN_ONLY, 100000},     {6, Z_RLE, 25000},    {9, Z_DEFAULT_STRATEGY, 1 << 30},
                          {6, Z_FIXED, 1 << 30}};
    for (const Case& c : cases) {
        for (size_t size : {size_t{1}, size_t{100}, size_t{33000}, data.size()}) {
            const std::vector<unsigned char> s = Deflate(data.substr(0, size), c.level, c.strategy, c.step);
            size_t finalBit = 0, endBit = 0, inflated = 0;
            Inflated(s, finalBit, endBit, inflated);
            ASSERT_EQ(inflated, size);
            size_t walkedFinal = 1, walkedEnd = 1;
            ASSERT_EQ(ZorbWalkBlocks(tables.get(), s.data(), s.size(), size, &walkedFinal, &walkedEnd), 0)
                << c.level << " " << c.strategy << " " << size;
            EXPECT_EQ(walkedFinal, finalBit) << c.level << " " << c.strategy << " " << size;
            EXPECT_EQ(walkedEnd, endBit) << c.level << " " << c.strategy << " " << size;

            // Another length, a stream cut short or followed by a byte, and
            // a final block flag cleared are no whole stream of that length.
            size_t f, e;
            EXPECT_EQ(ZorbWalkBlocks(tables.get(), s.data(), s.size(), size + 1, &f, &e), -1);
            EXPECT_EQ(ZorbWalkBlocks(tables.get(), s.data(), s.size() - 1, size, &f, &e), -1);
            std::vector<unsigned char> longer = s;
            longer.push_back(0);
            EXPECT_EQ(ZorbWalkBlocks(tables.get(), longer.data(), longer.size(), size, &f, &e), -1);
            std::vector<unsigned char> open = s;
            open[finalBit / 8] &= static_cast<unsigned char>(~(1u << (finalBit % 8)));
            EXPECT_EQ(ZorbWalkBlocks(tables.get(), open.data(), open.size(), size, &f, &e), -1);
        }
    }
}

} // namespace
