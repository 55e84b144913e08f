/*
 * Summarises a month file's records into a tree of nodes kept in a separate summary file. A
 * first-level node holds, for each summarised value, the minimum, the maximum, their first slots,
 * the sum and the count over kBucketSlots slots; each higher node merges four children.
 * SummaryFormat fixes which values are kept, FoldRun folds runs, SummaryShape places nodes
 * children first, and EncodeNode and DecodeEntry convert nodes to and from bytes. SummaryWriter
 * extends and repairs the tree, bumping the header's rewrite count around each overwrite so
 * SummaryMap readers can detect it.
 */
#include "summary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "bytes.h"
#include "calendar.h"

namespace dvrdb {
namespace {

const char kSummaryMagic[8] = {'D', 'V', 'R', 'S', 'U', 'M', '1', '\0'};
// A node whose first word no longer holds this marker fails NodeHeaderValid; Invalidate relies on
// this by zeroing that word.
constexpr uint32_t kNodeMarker = 0x31535644;  // "DVS1"


// Linear search by progId; with duplicate ids the first one wins.
const ParamDef* FindParam(const DbConfig& config, const std::string& progId) {
    for (const ParamDef& p : config.params)
        if (p.progId == progId) return &p;
    return nullptr;
}

// These types are read straight as numbers, and FoldRun's switch shows the C++ type each is folded
// as. Types 7 and 14 are excluded, and 15 is handled as a bit.
bool NumericType(int t) { return (t >= 1 && t <= 6) || (t >= 8 && t <= 13); }

// "name|bit" read as the client reads it: a name that is not empty, then
// a decimal number of at most 0xFFFF.
bool SplitBit(const std::string& text, std::string& name, unsigned& bit) {
    // Rejects a missing bar, an empty name and an empty number: "Flags|3" gives "Flags" and bit 3,
    // while "|3" and "Flags|" fail.
    const size_t bar = text.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 >= text.size()) return false;
    const std::string digits = text.substr(bar + 1);
    // The five-digit limit keeps strtoul far from overflow; "99999" passes here and is then
    // refused by the range check.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    const unsigned long b = std::strtoul(digits.c_str(), nullptr, 10);
    if (b > 0xFFFF) return false;
    name = text.substr(0, bar);
    bit = static_cast<unsigned>(b);
    return true;
}

int LevelsFor(int periodMs) {
    // Counts the slots in a 31-day month: 2,678,400 at one second. Levels grow until 16 top nodes
    // of 64 × 4^(levels − 1) slots cover them, which is seven levels here.
    const int64_t slots = 31 * kDayMs / std::max(1, periodMs);
    int levels = 1;
    // Up to 16 top-level nodes in a month.
    while (SummaryFormat::Slots(levels) * 16 < slots) ++levels;
    // There are at least two levels, even where one would cover the month.
    return std::max(levels, 2);
}

} // namespace

bool FindValueSource(const DbConfig& config, const std::string& name, ValueSource& out) {
    if (const ParamDef* p = FindParam(config, name)) {
        if (NumericType(p->type)) {
            // A plain numeric parameter is summarised at its own offset, bit 0.
            out = ValueSource{p->type, p->offset, 0};
            return true;
        }
        if (p->type != 15) return false;
        // A bit parameter: bit b of the value of another parameter, counted
        // from the start of that value.
        std::string base;
        unsigned b = 0;
        // The bit parameter's accuracy text names its base parameter and bit in the "name|bit"
        // form.
        if (!SplitBit(p->accuracy, base, b)) return false;
        const ParamDef* q = FindParam(config, base);
        // The bit counts across bytes from the base value's start: bit 11 of a value at offset 20
        // is byte 21, bit 3. That byte must lie inside the record, and a bit parameter cannot be
        // built on another bit parameter.
        if (!q || q->type == 15 || q->offset < 0 || q->offset + static_cast<int>(b / 8) >= config.recordSize) return false;
        out = ValueSource{15, q->offset + static_cast<int>(b / 8), static_cast<int>(b % 8)};
        return true;
    }
    // "name|bit" of an integer parameter, within its value.
    std::string base;
    unsigned b = 0;
    // A name that is not a parameter may itself be "name|bit". Its base must be an integer type
    // and the bit must lie within its width, so bit 16 of a two-byte value is refused.
    if (!SplitBit(name, base, b)) return false;
    const ParamDef* q = FindParam(config, base);
    if (!q) return false;
    const bool integer = (q->type >= 1 && q->type <= 8) || (q->type >= 11 && q->type <= 13);
    if (!integer || b >= static_cast<unsigned>(TypeSize(q->type) * 8)) return false;
    out = ValueSource{15, q->offset + static_cast<int>(b / 8), static_cast<int>(b % 8)};
    return true;
}

// ------------------------------------------------------------ SummaryFormat

SummaryFormat::SummaryFormat(const DbConfig& config) : m_levels(LevelsFor(config.periodMs)), m_recordSize(config.recordSize) {
    // Unresolvable parameters are skipped and duplicate sources are kept once. Two parameters
    // reading the same bytes therefore share one entry, and entry order follows the first
    // parameter of each source.
    for (const ParamDef& p : config.params) {
        ValueSource s;
        if (!FindValueSource(config, p.progId, s)) continue;
        if (IndexOf(s) >= 0) continue;
        m_sources.push_back(s);
    }
    // Columns are grouped by type in first-seen order, so FoldRun chooses the fold once per group.
    // Each column keeps its source index, which is where its statistics land.
    for (size_t i = 0; i < m_sources.size(); ++i) {
        const ValueSource& src = m_sources[i];
        auto g = std::find_if(m_groups.begin(), m_groups.end(), [&](const Group& x) { return x.type == src.type; });
        if (g == m_groups.end()) g = m_groups.insert(m_groups.end(), Group{src.type, {}});
        g->columns.push_back(Column{static_cast<int>(i), src.offset, src.bit});
    }
    // The hash covers record size, level count and every source in order, and is stored in the
    // summary header. Any change to them makes SummaryHeaderMatches refuse an existing file, so
    // Start creates a new one.
    std::vector<int32_t> words = {m_recordSize, m_levels, static_cast<int32_t>(m_sources.size())};
    for (const ValueSource& s : m_sources) {
        words.push_back(s.type);
        words.push_back(s.offset);
        words.push_back(s.bit);
    }
    m_hash = Hash64(words.data(), words.size() * sizeof(int32_t), 0x53554d4dull);
}

// Returns the entry index used in nodes and Stats vectors, or -1 when the source is not
// summarised.
int SummaryFormat::IndexOf(const ValueSource& source) const {
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (m_sources[i] == source) return static_cast<int>(i);
    return -1;
}

// ------------------------------------------------------------------ folding

namespace {

// A value over a run, slot by slot: the way for runs with missing records
// or NaN values.
template <typename T, bool kFloat, bool kExact>
void FoldColumn(const uint8_t* const* records, int64_t firstSlot, int64_t count, int offset, Stats& st) {
    // Folds any run slot by slot. Missing records and float NaNs are skipped, and the strict
    // comparisons keep the first slot of a repeated extreme. Integers up to 32 bits sum exactly in
    // exactSum, while 64-bit integers and floats sum in double. With no value at all the Stats
    // stay default, with count 0.
    st = Stats();
    double mn = 0, mx = 0, sum = 0;
    int64_t exact = 0, n = 0, mnAt = 0, mxAt = 0;
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* r = records[k];
        if (!r) continue;
        T x;
        std::memcpy(&x, r + offset, sizeof x);
        const double v = static_cast<double>(x);
        if (kFloat && v != v) continue;
        if (n == 0 || v < mn) {
            mn = v;
            mnAt = k;
        }
        if (n == 0 || v > mx) {
            mx = v;
            mxAt = k;
        }
        if (kExact) exact += static_cast<int64_t>(x);
        else sum += v;
        ++n;
    }
    if (n == 0) return;
    st.min = mn;
    st.max = mx;
    st.minSlot = firstSlot + mnAt;
    st.maxSlot = firstSlot + mxAt;
    st.sum = sum;
    st.exactSum = exact;
    st.count = n;
}

void FoldBit(const uint8_t* const* records, int64_t firstSlot, int64_t count, int offset, int bit, Stats& st) {
    // For a bit, min is 0 if any record has it clear and max is 1 if any has it set; each slot is
    // the first record with that value. Bits 1, 0, 1 give min 0 at slot +1, max 1 at slot +0,
    // exactSum 2 and count 3.
    int64_t n = 0, ones = 0, firstZero = -1, firstOne = -1;
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* r = records[k];
        if (!r) continue;
        const int v = (r[offset] >> bit) & 1;
        if (v) {
            if (firstOne < 0) firstOne = k;
            ++ones;
        } else if (firstZero < 0) {
            firstZero = k;
        }
        ++n;
    }
    st = Stats();
    if (n == 0) return;
    st.min = firstZero >= 0 ? 0 : 1;
    st.max = firstOne >= 0 ? 1 : 0;
    st.minSlot = firstSlot + (firstZero >= 0 ? firstZero : firstOne);
    st.maxSlot = firstSlot + (firstOne >= 0 ? firstOne : firstZero);
    st.exactSum = ones;
    st.count = n;
}

// A whole first-level run takes the fast way: each value of the run read
// once into a column of doubles (integers, 64-bit ones too, as readers
// compare them; a bit as 0 or 1), then the column folded two values to an
// instruction (SSE2, where the processor has it): four lanes of smallest
// and largest value and of sums, over four blocks of 16 slots. The
// extremes' first slots are found afterwards, in the first block holding
// them. The lanes add the values in the same order with or without SSE2,
// so a recorder and a rebuild give the same bytes.
constexpr int kBlock = 16;
constexpr int kBlocks = static_cast<int>(kBucketSlots) / kBlock;

// The records of a whole run: by their pointers, or, where they lie at
// equal distances (a month file's slots, the writer's open node), from the
// first one, which saves a load per value.
struct RowPointers {
    const uint8_t* const* records;
    const uint8_t* operator()(int k) const { return records[k]; }
};
struct EvenRows {
    const uint8_t* first;
    ptrdiff_t stride;
    const uint8_t* operator()(int k) const { return first + k * stride; }
};

template <typename T, typename Rows>
void Stage(const Rows& rows, int offset, double* t) {
    // Reads every slot of the run, because callers only stage whole runs, where no record pointer
    // is null.
    for (int k = 0; k < kBucketSlots; ++k) {
        T x;
        std::memcpy(&x, rows(k) + offset, sizeof x);
        t[k] = static_cast<double>(x);
    }
}

template <typename Rows>
void StageBit(const Rows& rows, int offset, int bit, double* t) {
    for (int k = 0; k < kBucketSlots; ++k) t[k] = static_cast<double>((rows(k)[offset] >> bit) & 1);
}

// The place of the lowest set bit of a mask that is not 0.
inline int LowestBit(unsigned mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long at;
    _BitScanForward(&at, mask);
    return static_cast<int>(at);
#else
    return __builtin_ctz(mask);
#endif
}

// The first of kBlock values equal to x (one of them is).
inline int FirstEqual(const double* p, double x) {
    // Bit k of the mask is set where p[k] equals x, so its lowest set bit is the first equal
    // position. The SSE path compares two positions per instruction.
    unsigned mask = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d v = _mm_set1_pd(x);
    for (int k = 0; k < kBlock; k += 2)
        mask |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(p + k), v))) << k;
#else
    for (int k = 0; k < kBlock; ++k) mask |= static_cast<unsigned>(p[k] == x) << k;
#endif
    return LowestBit(mask);
}

// False when the column holds a NaN (the values then take the slot-by-slot
// way). The sums of integers of up to 32 bits are exact in a double: 64
// of them stay below 2^38.
bool FoldStaged(const double* t, int64_t firstSlot, bool exact, Stats& st) {
    double blockMin[kBlocks], blockMax[kBlocks], s[4];
#if defined(__SSE2__) || defined(_M_X64)
    // Lanes 0 and 1 in one register, 2 and 3 in another; min and max as
    // v < lo ? v : lo and v > hi ? v : hi.
    __m128d s01 = _mm_setzero_pd(), s23 = _mm_setzero_pd();
    // Lane j adds the slots whose index is j mod 4, in rising order, exactly as s[k % 4] does in
    // the portable loop. Both paths also finish with (s0 + s1) + (s2 + s3), so they round the sum
    // identically.
    for (int b = 0; b < kBlocks; ++b) {
        const double* p = t + kBlock * b;
        __m128d lo01 = _mm_loadu_pd(p), lo23 = _mm_loadu_pd(p + 2);
        __m128d hi01 = lo01, hi23 = lo23;
        s01 = _mm_add_pd(s01, lo01);
        s23 = _mm_add_pd(s23, lo23);
        for (int k = 4; k < kBlock; k += 4) {
            const __m128d v01 = _mm_loadu_pd(p + k), v23 = _mm_loadu_pd(p + k + 2);
            lo01 = _mm_min_pd(v01, lo01);
            lo23 = _mm_min_pd(v23, lo23);
            hi01 = _mm_max_pd(v01, hi01);
            hi23 = _mm_max_pd(v23, hi23);
            s01 = _mm_add_pd(s01, v01);
            s23 = _mm_add_pd(s23, v23);
        }
        const __m128d lo = _mm_min_pd(lo01, lo23), hi = _mm_max_pd(hi01, hi23);
        // Folds the two halves of each register into the block's single minimum and maximum.
        blockMin[b] = _mm_cvtsd_f64(_mm_min_sd(lo, _mm_unpackhi_pd(lo, lo)));
        blockMax[b] = _mm_cvtsd_f64(_mm_max_sd(hi, _mm_unpackhi_pd(hi, hi)));
    }
    _mm_storeu_pd(s, s01);
    _mm_storeu_pd(s + 2, s23);
#else
    s[0] = s[1] = s[2] = s[3] = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const double* p = t + kBlock * b;
        double lo = p[0], hi = p[0];
        for (int k = 0; k < kBlock; ++k) {
            lo = p[k] < lo ? p[k] : lo;
            hi = p[k] > hi ? p[k] : hi;
            s[k % 4] += p[k];
        }
        blockMin[b] = lo;
        blockMax[b] = hi;
    }
#endif
    const double sum = (s[0] + s[1]) + (s[2] + s[3]);
    if (sum != sum) {
        // A NaN, or infinities of both signs (a sum that is NaN itself).
        for (int k = 0; k < kBucketSlots; ++k)
            if (t[k] != t[k]) return false;
    }
    double mn = blockMin[0], mx = blockMax[0];
    for (int b = 1; b < kBlocks; ++b) {
        mn = blockMin[b] < mn ? blockMin[b] : mn;
        mx = blockMax[b] > mx ? blockMax[b] : mx;
    }
    // The first slot equal to each (0 and -0 alike), as it stands there:
    // without branches, which the places of the extremes would mispredict.
    unsigned minBlocks = 0, maxBlocks = 0;
    for (int b = 0; b < kBlocks; ++b) {
        minBlocks |= static_cast<unsigned>(blockMin[b] == mn) << b;
        maxBlocks |= static_cast<unsigned>(blockMax[b] == mx) << b;
    }
    // Bit b of each mask marks a block whose extreme equals the run's. If the minimum occurs in
    // blocks 1 and 3, minBlocks is 0b1010, block 1 is chosen, and a is 16 plus the first match
    // inside that block.
    const int a = FirstEqual(t + kBlock * LowestBit(minBlocks), mn) + kBlock * LowestBit(minBlocks);
    const int z = FirstEqual(t + kBlock * LowestBit(maxBlocks), mx) + kBlock * LowestBit(maxBlocks);
    // The value is taken from t rather than from mn, so the sign of a zero is the one stored at
    // that slot.
    st.min = t[a];
    st.max = t[z];
    st.minSlot = firstSlot + a;
    st.maxSlot = firstSlot + z;
    st.count = kBucketSlots;
    // For bits and integers up to 32 bits the double sum is already exact, so only exactSum is
    // filled; other types fill only sum.
    if (exact) {
        st.exactSum = static_cast<int64_t>(sum);
        st.sum = 0;
    } else {
        st.sum = sum;
        st.exactSum = 0;
    }
    return true;
}

// The rows of a run; even: of a whole run at equal distances.
struct Run {
    // whole means all kBucketSlots records are present; even.first stays null unless the records
    // were found evenly spaced.
    const uint8_t* const* records;
    int64_t firstSlot, count;
    bool whole;
    EvenRows even;
};

template <typename T, bool kFloat, bool kExact>
void FoldValue(const Run& run, int offset, double* t, Stats& st) {
    // A whole run is staged into t and folded by blocks. If FoldStaged finds a NaN, the same run
    // is folded again slot by slot, which skips the NaNs.
    if (run.whole) {
        if (run.even.first) Stage<T>(run.even, offset, t);
        else Stage<T>(RowPointers{run.records}, offset, t);
        if (FoldStaged(t, run.firstSlot, kExact, st)) return;
    }
    FoldColumn<T, kFloat, kExact>(run.records, run.firstSlot, run.count, offset, st);
}

void FoldBitValue(const Run& run, int offset, int bit, double* t, Stats& st) {
    if (!run.whole) {
        FoldBit(run.records, run.firstSlot, run.count, offset, bit, st);
        return;
    }
    if (run.even.first) StageBit(run.even, offset, bit, t);
    else StageBit(RowPointers{run.records}, offset, bit, t);
    // Bits are only 0 or 1, never NaN, so FoldStaged's result needs no check. Its first-slot
    // search picks the same slots as FoldBit.
    FoldStaged(t, run.firstSlot, true, st);
}

} // namespace

void FoldRun(const SummaryFormat& format, const uint8_t* const* records, int64_t firstSlot, int64_t count,
             int64_t& recordCount, std::vector<Stats>& out) {
    // out has one Stats per summarised value, in format order, whatever the group order.
    out.resize(static_cast<size_t>(format.Count()));
    recordCount = 0;
    for (int64_t k = 0; k < count; ++k) recordCount += records[k] != nullptr;
    // The staged path is taken only for exactly kBucketSlots slots that all hold a record.
    Run run{records, firstSlot, count, recordCount == count && count == kBucketSlots, EvenRows{nullptr, 0}};
    if (run.whole) {
        // The records count as evenly spaced when every neighbouring pair is stride bytes apart,
        // as mapped slots and the open buffer are. Rows are then found by arithmetic.
        const ptrdiff_t stride = records[1] - records[0];
        bool even = true;
        for (int k = 2; k < kBucketSlots; ++k) even &= records[k] - records[k - 1] == stride;
        if (even) run.even = EvenRows{records[0], stride};
    }
    // Scratch column shared by every value; each fold stages into it before reading it.
    double t[kBucketSlots];
    for (const SummaryFormat::Group& g : format.Groups()) {
        for (const SummaryFormat::Column& c : g.columns) {
            Stats& st = out[static_cast<size_t>(c.index)];
            const int o = c.offset;
            switch (g.type) {
            case 1: case 11: FoldValue<uint8_t, false, true>(run, o, t, st); break;
            case 2: FoldValue<int8_t, false, true>(run, o, t, st); break;
            case 3: case 12: FoldValue<uint16_t, false, true>(run, o, t, st); break;
            case 4: FoldValue<int16_t, false, true>(run, o, t, st); break;
            case 5: case 13: FoldValue<uint32_t, false, true>(run, o, t, st); break;
            case 6: FoldValue<int32_t, false, true>(run, o, t, st); break;
            case 8: FoldValue<int64_t, false, false>(run, o, t, st); break;
            case 9: FoldValue<float, true, false>(run, o, t, st); break;
            case 10: FoldValue<double, true, false>(run, o, t, st); break;
            case 15: FoldBitValue(run, o, c.bit, t, st); break;
            // Unknown types come out empty, with count 0.
            default: st = Stats(); break;
            }
        }
    }
}

// ------------------------------------------------------------- SummaryShape

SummaryShape::SummaryShape(const SummaryFormat& format, int64_t baseSlot)
    : levels(format.Levels()), nodeBytes(format.NodeBytes()), firstBucket(baseSlot / kBucketSlots) {
    // origin is the Pos of the first-level node holding baseSlot. Positions are counted from it,
    // so no room is kept for nodes before the file's first bucket.
    origin = Pos(1, firstBucket);
}

int64_t SummaryShape::Places(int periodMs) const {
    const int64_t top = SummaryFormat::Slots(levels);
    // Counts the top-level nodes needed to cover 31 days, rounded up. The result is the number of
    // positions from origin through the last of them, inclusive.
    const int64_t tops = (31 * kDayMs / std::max(1, periodMs) + top - 1) / top;
    return Pos(levels, tops - 1) - origin + 1;
}

void SummaryShape::LevelNodes(int level, int periodMs, int64_t& first, int64_t& count) const {
    const int64_t slots = SummaryFormat::Slots(level);
    // first is this level's node holding the first bucket. count runs to the last node touching
    // the 31-day span, and is 0 when first already lies past it.
    first = firstBucket * kBucketSlots / slots;
    count = std::max<int64_t>(0, (31 * kDayMs / std::max(1, periodMs) + slots - 1) / slots - first);
}

int64_t SummaryShape::Pos(int level, int64_t index) const {
    // Nodes complete children first: before node (level, index) come the
    // whole subtrees of the nodes of its level before it, and the nodes of
    // each higher level that completed before it.
    const int64_t subtree = ((int64_t{1} << (2 * level)) - 1) / 3;
    // Example with three levels, where subtrees hold 1 and 5 nodes: node (1, 5) gets 5 + 0 = 5,
    // plus 5 >> 2 = 1 for the finished second-level node 0, plus 5 >> 4 = 0. That gives position
    // 6, after first-level nodes 0 to 4 and second-level node 0.
    int64_t pos = index * subtree + subtree - 1;
    for (int m = level + 1; m <= levels; ++m) pos += index >> (2 * (m - level));
    return pos;
}

// --------------------------------------------------------------- nodes

uint64_t NodeSeed(const MonthFileHeader& month, int level, int64_t index) {
    // The seed mixes file id, month, level and index. A node copied to another place, month or
    // file therefore fails the seeded header hash and entry checks.
    return month.fileId ^ (static_cast<uint64_t>(static_cast<uint32_t>(month.monthIndex)) << 32) ^
           (static_cast<uint64_t>(level) << 58) ^ (static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull);
}

namespace {

// Entry data bytes: min at 0, max at 8, sum at 16, min slot at 24, max slot at 28, count at 32;
// the check word follows at 36.
constexpr int kEntryData = 36;

} // namespace

void EncodeNode(uint8_t* out, const SummaryFormat& format, uint64_t seed, int64_t records, const Stats* stats) {
    // Zeroed first, so an empty entry keeps all-zero data and still gets its check word.
    std::memset(out, 0, static_cast<size_t>(format.NodeBytes()));
    Put32(out, kNodeMarker);
    // The record count is kept in 32 bits, and the header hash at 8 covers the marker and this
    // count.
    Put32(out + 4, static_cast<uint32_t>(records));
    Put64(out + 8, XXH3_64bits_withSeed(out, 8, seed));
    for (int i = 0; i < format.Count(); ++i) {
        const Stats& s = stats[i];
        uint8_t* e = out + kNodeHeaderSize + kEntrySize * i;
        if (s.count > 0) {
            std::memcpy(e, &s.min, 8);
            std::memcpy(e + 8, &s.max, 8);
            // Integer and bit sums are stored as an exact 64-bit integer, other values as the
            // double sum; DecodeEntry reads them back by the same rule.
            if (format.Source(i).ExactSum()) Put64(e + 16, static_cast<uint64_t>(s.exactSum));
            else std::memcpy(e + 16, &s.sum, 8);
            // Slots are absolute slot indices within the month, stored in 32 bits.
            Put32(e + 24, static_cast<uint32_t>(s.minSlot));
            Put32(e + 28, static_cast<uint32_t>(s.maxSlot));
            Put32(e + 32, static_cast<uint32_t>(s.count));
        }
        Put32(e + kEntryData, EntryCheck(e, i, records, seed));
    }
}

bool NodeHeaderValid(const uint8_t* node, uint64_t seed) {
    return Get32(node) == kNodeMarker && Get64(node + 8) == XXH3_64bits_withSeed(node, 8, seed);
}

bool NodeValid(const uint8_t* node, const SummaryFormat& format, uint64_t seed) {
    // A node counts only when its header and every one of its entries check out.
    if (!NodeHeaderValid(node, seed)) return false;
    for (int i = 0; i < format.Count(); ++i)
        if (!EntryValid(node, i, seed)) return false;
    return true;
}

void DecodeEntry(const uint8_t* node, int i, const ValueSource& source, Stats& out) {
    const uint8_t* e = node + kNodeHeaderSize + kEntrySize * i;
    out = Stats();
    out.count = Get32(e + 32);
    // An empty entry decodes as default Stats without its data bytes being read; the caller is
    // left to verify the checks.
    if (out.count == 0) return;
    std::memcpy(&out.min, e, 8);
    std::memcpy(&out.max, e + 8, 8);
    if (source.ExactSum()) out.exactSum = static_cast<int64_t>(Get64(e + 16));
    else std::memcpy(&out.sum, e + 16, 8);
    out.minSlot = Get32(e + 24);
    out.maxSlot = Get32(e + 28);
}

void FormatSummaryHeader(uint8_t b[kSummaryHeaderSize], const SummaryFormat& format, const MonthFileHeader& month) {
    // Layout: magic at 0, month index 8, period 12, record size 16, base slot 20, file id 28,
    // version 36, levels 40, value count 44, format hash 48. The checksum at 60 covers only the
    // first 56 bytes, and bytes 56 to 59 are left zero here.
    std::memset(b, 0, kSummaryHeaderSize);
    std::memcpy(b, kSummaryMagic, 8);
    Put32(b + 8, static_cast<uint32_t>(month.monthIndex));
    Put32(b + 12, month.periodMs);
    Put32(b + 16, month.recordSize);
    Put64(b + 20, static_cast<uint64_t>(month.baseSlot));
    Put64(b + 28, month.fileId);
    Put32(b + 36, static_cast<uint32_t>(month.version));
    Put32(b + 40, static_cast<uint32_t>(format.Levels()));
    Put32(b + 44, static_cast<uint32_t>(format.Count()));
    Put64(b + 48, format.Hash());
    Put32(b + 60, Fnv1a(b, 56));
}

bool SummaryHeaderMatches(const uint8_t* b, size_t size, const SummaryFormat& format, const MonthFileHeader& month) {
    // Comparing against a freshly formatted header checks month, format hash and checksum
    // together. A null or short buffer never matches.
    if (!b || size < static_cast<size_t>(kSummaryHeaderSize)) return false;
    uint8_t want[kSummaryHeaderSize];
    FormatSummaryHeader(want, format, month);
    // Everything but the retired marker.
    return std::memcmp(b, want, kRetiredOffset) == 0 && std::memcmp(b + 60, want + 60, 4) == 0;
}

// --------------------------------------------------------------- SummaryMap

std::shared_ptr<const SummaryMap> SummaryMap::Open(const std::string& path) {
    auto m = std::make_shared<SummaryMap>();
    // Returns null when the file cannot be opened.
    if (!m->m_file.Open(path)) return nullptr;
    return m;
}

std::shared_ptr<const SummaryMap> SummaryMap::Remapped() const {
    auto m = std::make_shared<SummaryMap>();
    // The new mapping takes over the checked-node cache under the old one's lock, so checks
    // already made carry over.
    if (!m->m_file.Remap(m_file)) return nullptr;
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    m->m_checked = m_checked;
    return m;
}

uint32_t SummaryMap::RewritesBefore() const {
    uint32_t count = 0;
    // The count is loaded before the acquire fence, while RewritesAfter fences before its load.
    // Reads made between the two calls therefore sit between the two loads of the counter, and a
    // changed count means a rewrite may have overlapped them.
    if (m_file.Size() >= static_cast<uint64_t>(kSummaryHeaderSize)) std::memcpy(&count, m_file.Data() + kRewritesOffset, 4);
    std::atomic_thread_fence(std::memory_order_acquire);
    return count;
}

uint32_t SummaryMap::RewritesAfter() const {
    std::atomic_thread_fence(std::memory_order_acquire);
    uint32_t count = 0;
    if (m_file.Size() >= static_cast<uint64_t>(kSummaryHeaderSize)) std::memcpy(&count, m_file.Data() + kRewritesOffset, 4);
    return count;
}

std::shared_ptr<CheckedNodes> SummaryMap::Checked(uint32_t rewrites, const SummaryShape& shape, int periodMs) const {
    std::lock_guard<std::mutex> lock(m_checkedMutex);
    // The cache is replaced whenever the rewrite count differs from the one it was built for, so
    // checks made before a rewrite are dropped. Entries per node are derived from the node size.
    if (!m_checked || m_checked->Rewrites() != rewrites)
        m_checked = std::make_shared<CheckedNodes>(rewrites, shape, periodMs,
                                                   static_cast<int>((shape.nodeBytes - kNodeHeaderSize) / kEntrySize));
    return m_checked;
}

namespace {

// Room for decoded extremes per summary file: the levels from the top down
// that fit in it (at one second, every level but the first).
constexpr int64_t kExtremesBytes = 8 << 20;

} // namespace

CheckedNodes::CheckedNodes(uint32_t rewrites, const SummaryShape& shape, int periodMs, int entries)
    : m_rewrites(rewrites), m_places(shape.Places(periodMs)), m_entries(entries),
      m_bits(new std::atomic<uint64_t>[static_cast<size_t>(m_places / 64 + 1)]()),
      m_levels(static_cast<size_t>(shape.levels + 1)) {
    // Levels get decoded extremes from the top down while they fit in 8 MiB. The first level that
    // does not fit ends the loop, so it and every lower level keep only place bits.
    int64_t room = kExtremesBytes;
    for (int level = shape.levels; level >= 1 && entries > 0; --level) {
        Level& l = m_levels[static_cast<size_t>(level)];
        shape.LevelNodes(level, periodMs, l.first, l.count);
        const int64_t bytes = l.count * entries * static_cast<int64_t>(sizeof(NodeExtremes));
        if (bytes > room) break;
        room -= bytes;
        // Values are laid out entry-major: entry e of node i is at e × count + i, so one value's
        // extremes over a level are contiguous.
        l.values.reset(new NodeExtremes[static_cast<size_t>(l.count * entries)]);
        l.state.reset(new std::atomic<uint8_t>[static_cast<size_t>(l.count)]());
    }
}

void CheckedNodes::Add(int level, int64_t index, int64_t place, const uint8_t* node) {
    // Places outside the month's range are ignored.
    if (place < 0 || place >= m_places) return;
    if (level >= 1 && level < static_cast<int>(m_levels.size())) {
        Level& l = m_levels[static_cast<size_t>(level)];
        const int64_t i = index - l.first;
        uint8_t none = 0;
        // The compare-exchange from 0 to 1 lets a single thread decode the node. The release store
        // of 2 then publishes the values to anyone reading 2 with an acquire load.
        if (l.values && i >= 0 && i < l.count &&
            l.state[static_cast<size_t>(i)].compare_exchange_strong(none, 1, std::memory_order_acq_rel)) {
            for (int e = 0; e < m_entries; ++e) {
                const uint8_t* entry = node + kNodeHeaderSize + kEntrySize * e;
                NodeExtremes& x = l.values[static_cast<size_t>(e * l.count + i)];
                // An empty entry gets +∞ and −∞ so it never wins a minimum or maximum.
                if (Get32(entry + 32) == 0) {
                    x.lo = std::numeric_limits<double>::infinity();
                    x.hi = -std::numeric_limits<double>::infinity();
                    x.loSlot = x.hiSlot = 0;
                    continue;
                }
                std::memcpy(&x.lo, entry, 8);
                std::memcpy(&x.hi, entry + 8, 8);
                x.loSlot = Get32(entry + 24);
                x.hiSlot = Get32(entry + 28);
            }
            l.state[static_cast<size_t>(i)].store(2, std::memory_order_release);
        }
    }
    // The place bit is set last, after any extremes are stored.
    m_bits[static_cast<size_t>(place >> 6)].fetch_or(uint64_t{1} << (place & 63), std::memory_order_release);
}

uint32_t NextRewriteCount(uint32_t count) {
    // Wraps past the largest uint32 to 0 and never yields kRetiredMarker, so no real count takes
    // that value.
    ++count;
    if (count == kRetiredMarker) ++count;
    return count;
}

// -------------------------------------------------------------- tree builds

namespace {

// Builds the nodes of a month file from its records, straight from a
// mapping of it: each node from its children's statistics, the first
// level from the records. Nodes come out children first, in the order of
// the file, so they are written in long runs. As the recorder does, a
// whole node without records stands for its run: the nodes below it are
// not written.
class TreeBuilder {
public:
    TreeBuilder(const SummaryFormat& format, const MonthFileHeader& month, const SummaryShape& shape,
                const uint8_t* slots, int64_t fileEnd, int64_t target, platform::PositionedFile& out)
        : m_format(format), m_month(month), m_shape(shape), m_slots(slots), m_fileEnd(fileEnd), m_target(target),
          m_out(out), m_monthStart(MonthStartEpochMs(month.monthIndex)),
          m_slotSize(static_cast<uint64_t>(kSlotHeaderSize) + month.recordSize),
          m_stats(static_cast<size_t>(shape.levels + 1)) {}
    // Whatever is still pending or gathered in a segment is written when the builder goes away.
    ~TreeBuilder() { Flush(); }

    // Builds node (level, index): writes it when it ends by the target, and
    // the nodes below it that do.
    void Build(int level, int64_t index, int64_t& records, std::vector<Stats>& stats) {
        // Nodes before the file's first bucket are neither built nor written, and they add nothing
        // to their parent.
        stats.assign(static_cast<size_t>(m_format.Count()), Stats());
        records = 0;
        if (m_shape.BeforeFirst(level, index)) return;
        const int64_t s = index * SummaryFormat::Slots(level), e = s + SummaryFormat::Slots(level);
        // mark is where this node's descendants start in the pending list, so Drop and Emit act on
        // them alone.
        const size_t mark = m_pending.size();
        if (level == 1) {
            const uint8_t* recs[kBucketSlots];
            for (int64_t k = 0; k < kBucketSlots; ++k) {
                const int64_t slot = s + k;
                const uint8_t* p = nullptr;
                // Slots before the base, at or past the file's end, or failing SlotValid count as
                // missing.
                if (slot >= m_month.baseSlot && slot < m_fileEnd) {
                    p = m_slots + static_cast<uint64_t>(slot - m_month.baseSlot) * m_slotSize;
                    if (!SlotValid(p, m_monthStart + slot * m_month.periodMs, static_cast<int>(m_month.recordSize),
                                   m_month.version))
                        p = nullptr;
                }
                recs[k] = p ? p + kSlotHeaderSize : nullptr;
            }
            FoldRun(m_format, recs, s, kBucketSlots, records, stats);
        } else {
            // Each level has its own child buffer: the recursive call for level − 1 folds into
            // m_stats[level − 1], so this buffer is not overwritten while it is merged.
            std::vector<Stats>& child = m_stats[static_cast<size_t>(level)];
            for (int64_t c = index * 4; c < index * 4 + 4; ++c) {
                int64_t n = 0;
                Build(level - 1, c, n, child);
                records += n;
                for (size_t i = 0; i < child.size(); ++i) stats[i].Merge(child[i]);
            }
        }
        if (e > m_target) {
            Emit(mark);  // a node not whole yet: what is below it stays
            return;
        }
        // An empty complete node replaces its descendants, which are dropped before it is
        // appended. It then stays pending, so an empty parent drops it in turn, while a parent
        // with records emits it.
        if (records == 0) Drop(mark);
        Append(level, index, records, stats);
        // A node with records is final, and so are its pending descendants.
        if (records > 0) Emit(mark);
    }
    // Everything built so far goes to the file.
    void Finish() { Emit(0); }
    void Flush() {
        Finish();
        if (!m_segment.empty()) m_out.WriteAt(m_segmentStart, m_segment.data(), m_segment.size());
        m_segment.clear();
    }

private:
    void Append(int level, int64_t index, int64_t records, const std::vector<Stats>& stats) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + static_cast<size_t>(m_shape.nodeBytes));
        EncodeNode(&m_bytes[at], m_format, NodeSeed(m_month, level, index), records, stats.data());
        m_pending.push_back(m_shape.Offset(level, index));
    }
    void Drop(size_t mark) {
        m_pending.resize(mark);
        m_bytes.resize(mark * static_cast<size_t>(m_shape.nodeBytes));
    }
    // The nodes from mark on are final: into the run being written.
    void Emit(size_t mark) {
        // Consecutive file offsets are gathered into one segment of up to 4 MiB. A gap or a full
        // segment writes the current one out and starts another at this node's offset.
        const size_t size = static_cast<size_t>(m_shape.nodeBytes);
        for (size_t i = mark; i < m_pending.size(); ++i) {
            if (m_segment.empty() || m_pending[i] != m_segmentStart + m_segment.size() || m_segment.size() >= (4u << 20)) {
                if (!m_segment.empty()) m_out.WriteAt(m_segmentStart, m_segment.data(), m_segment.size());
                m_segment.clear();
                m_segmentStart = m_pending[i];
            }
            m_segment.insert(m_segment.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(i * size),
                             m_bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * size));
        }
        // The nodes now in the segment leave the pending list.
        Drop(mark);
    }

    const SummaryFormat& m_format;
    const MonthFileHeader& m_month;
    const SummaryShape& m_shape;
    const uint8_t* m_slots;
    int64_t m_fileEnd, m_target;
    platform::PositionedFile& m_out;
    int64_t m_monthStart;
    uint64_t m_slotSize;
    std::vector<std::vector<Stats>> m_stats;  // children's, by level
    std::vector<uint64_t> m_pending;          // file offsets of the nodes in m_bytes
    std::vector<uint8_t> m_bytes;
    uint64_t m_segmentStart = 0;
    std::vector<uint8_t> m_segment;
};

// Builds every node of the month file that ends by target, on the calling
// thread: the work is a few tens of nanoseconds a record, and a second
// thread on a busy machine adds more than it saves.
void BuildTree(const SummaryFormat& format, const MonthFileHeader& month, const SummaryShape& shape,
               const uint8_t* slots, int64_t fileEnd, int64_t target, platform::PositionedFile& out) {
    const int top = shape.levels;
    const int64_t topSlots = SummaryFormat::Slots(top);
    TreeBuilder b(format, month, shape, slots, fileEnd, target, out);
    std::vector<Stats> stats;
    // Walks from the top node holding the first bucket to the last one starting before target.
    // Finish after each sends an empty top node, left pending, to the file.
    for (int64_t t = shape.firstBucket * kBucketSlots / topSlots; t * topSlots < target; ++t) {
        int64_t n = 0;
        b.Build(top, t, n, stats);
        b.Finish();
    }
}

} // namespace

// ------------------------------------------------------------ SummaryWriter

bool SummaryWriter::Start(const std::string& path, const SummaryFormat& format, const MonthFileHeader& month,
                          const std::string& monthPath, const platform::PositionedFile& monthFile, bool fresh) {
    // Any previous file is stopped first, with its pending work written.
    Stop();
    m_path = path;
    m_rewriting = false;
    m_rewrites = 0;
    m_written = kSummaryHeaderSize;
    m_format = &format;
    m_month = month;
    m_monthFile = &monthFile;
    m_shape = SummaryShape(format, month.baseSlot);
    m_monthStart = MonthStartEpochMs(month.monthIndex);
    m_rewritten = -1;
    m_batch.reserve(kBatchNodes * static_cast<size_t>(format.NodeBytes()));
    m_pending.assign(static_cast<size_t>(m_shape.levels + 1), Pending());

    const uint64_t slotSize = static_cast<uint64_t>(kSlotHeaderSize) + month.recordSize;
    const long long size = monthFile.Size();
    // end is one past the last slot whose bytes are wholly in the month file; a partial slot at
    // the end is not counted.
    const int64_t end = month.baseSlot + (size > kFileHeaderSize ? static_cast<int64_t>((size - kFileHeaderSize) / slotSize) : 0);

    bool kept = false;
    // An existing file is kept only when it is a regular file whose header matches this format and
    // month; otherwise a new file replaces it.
    if (!fresh && platform::StatPath(path.c_str()).isRegular && m_file.OpenWrite(path)) {
        uint8_t header[kSummaryHeaderSize];
        kept = m_file.ReadAt(0, header, sizeof header) == static_cast<long long>(sizeof header) &&
               SummaryHeaderMatches(header, sizeof header, format, month);
        if (!kept) m_file.Close();
        if (kept) {
            m_rewrites = Get32(header + kRewritesOffset);
            // Appends resume at the kept file's current size.
            m_written = static_cast<uint64_t>(std::max<long long>(m_file.Size(), kSummaryHeaderSize));
        }
    }
    if (!kept && !CreateFile()) return false;

    m_frontier = m_shape.firstBucket * kBucketSlots;
    ResetOpen();
    if (kept) {
        // Every node before the open one is checked; what is missing or
        // damaged is computed again from the records.
        if (end > month.baseSlot) m_frontier = (end - 1) / kBucketSlots * kBucketSlots;
        Repair(m_frontier);
        // Closes a rewrite that Repair may have opened.
        EndRewrite();
        std::vector<uint8_t> run;
        std::vector<const uint8_t*> records;
        ReadRecords(m_frontier, end - m_frontier, run, records);
        // Each valid record of the open node is copied into m_open, so the node can be folded when
        // it closes.
        for (size_t k = 0; k < records.size(); ++k) {
            if (!records[k]) continue;
            std::memcpy(&m_open[k * month.recordSize], records[k], month.recordSize);
            m_have[k] = 1;
        }
        return true;
    }
    // A new summary of a file that holds records already: its nodes built
    // from a mapping of the file where it can be mapped, up to the node
    // that the next record may still change.
    if (end > month.baseSlot) m_frontier = (end - 1) / kBucketSlots * kBucketSlots;
    platform::MappedFile map;
    // The mapping must cover the whole size read above; otherwise the records are replayed one run
    // at a time.
    if (map.Open(monthPath, true) && size > kFileHeaderSize && map.Size() >= static_cast<uint64_t>(size)) {
        const uint8_t* slots = map.Data() + kFileHeaderSize;
        BuildTree(format, month, m_shape, slots, end, m_frontier, m_file);
        // Records from the frontier on are fed in as arriving ones. The max with baseSlot is
        // needed because the frontier bucket may start before the base.
        for (int64_t k = std::max(m_frontier, month.baseSlot); k < end; ++k) {
            const uint8_t* p = slots + static_cast<uint64_t>(k - month.baseSlot) * slotSize;
            if (SlotValid(p, m_monthStart + k * month.periodMs, static_cast<int>(month.recordSize), month.version))
                AfterRecord(k, p + kSlotHeaderSize);
        }
        // The tree's nodes went to the file past the writer's batches.
        m_written = static_cast<uint64_t>(std::max<long long>(m_file.Size(), kSummaryHeaderSize));
        return true;
    }
    // Fallback: the frontier restarts at the first bucket and every slot is replayed through
    // TakeSlots in runs of 4096 slots. A failed or empty read stops the replay.
    m_frontier = m_shape.firstBucket * kBucketSlots;
    constexpr int64_t kRun = 4096;
    std::vector<uint8_t> run;
    for (int64_t first = month.baseSlot; first < end; first += kRun) {
        const int64_t count = std::min(kRun, end - first);
        run.resize(static_cast<size_t>(count) * slotSize);
        const long long got = monthFile.ReadAt(SlotOffset(first, month.baseSlot, static_cast<int>(month.recordSize)),
                                               run.data(), run.size());
        if (got <= 0) break;
        TakeSlots(first, run.data(), static_cast<int64_t>(static_cast<uint64_t>(got) / slotSize));
    }
    return true;
}

bool SummaryWriter::CreateFile() {
    m_file.Close();
    std::string temp;
    std::FILE* f = platform::CreateFileBeside(m_path, temp);
    if (!f) return false;
    std::fclose(f);
    uint8_t header[kSummaryHeaderSize];
    FormatSummaryHeader(header, *m_format, m_month);
    platform::PositionedFile old;
    // The old file is opened before the rename, so it can still be marked retired after the new
    // file takes its name.
    if (platform::LstatPath(m_path.c_str()).isRegular) old.OpenWrite(m_path);
    bool ok = m_file.OpenWrite(temp) && m_file.WriteAt(0, header, sizeof header);
    // The header is written before the rename, so the path never names a summary file without a
    // header.
    if (ok && !platform::RenameOver(temp, m_path)) {
        // An empty folder in its place gives way; anything else stays.
        ok = platform::StatPath(m_path.c_str()).isDirectory && platform::RemoveDirectory(m_path.c_str()) &&
             platform::RenameOver(temp, m_path);
    }
    // On failure the temporary file is removed and the old file keeps its name.
    if (!ok) {
        m_file.Close();
        platform::RemoveFile(temp.c_str());
        return false;
    }
    // Readers of the file it replaced move on to this one.
    if (old.IsOpen()) MarkRetired(old);
    m_rewrites = 0;
    m_rewriting = false;
    m_written = kSummaryHeaderSize;
    return true;
}

void SummaryWriter::Stop() {
    if (!m_file.IsOpen()) return;
    // The rewritten bucket is recomputed first, batched nodes are written next, and the rewrite is
    // closed last, so the count changes after the last overwrite. The open node is not written.
    FlushRewritten();
    FlushBatch();
    EndRewrite();
    m_file.Close();
}

void SummaryWriter::ResetOpen() {
    // Only m_have says which records in m_open are valid; the bytes themselves are not cleared.
    m_open.resize(static_cast<size_t>(kBucketSlots) * m_month.recordSize);
    m_have.assign(static_cast<size_t>(kBucketSlots), 0);
}

bool SummaryWriter::ReadNode(int level, int64_t index, std::vector<uint8_t>& bytes) {
    // Batched nodes are written first so the read sees them.
    FlushBatch();
    bytes.resize(static_cast<size_t>(m_format->NodeBytes()));
    return m_file.ReadAt(m_shape.Offset(level, index), bytes.data(), bytes.size()) ==
               static_cast<long long>(bytes.size()) &&
           NodeValid(bytes.data(), *m_format, NodeSeed(m_month, level, index));
}

void SummaryWriter::WriteNode(int level, int64_t index, int64_t records, const Stats* stats) {
    // Nodes completing in order lie one after the other: they are encoded
    // into a batch and written a few at a time.
    const uint64_t at = m_shape.Offset(level, index);
    // A batch holds only consecutive nodes, so a node elsewhere writes the batch out first.
    if (!m_batch.empty() && at != m_batchAt + m_batch.size()) FlushBatch();
    // A position below the high-water mark has been written before, so overwriting it opens a
    // rewrite first.
    if (at < m_written) BeginRewrite();
    if (m_batch.empty()) m_batchAt = at;
    const size_t end = m_batch.size(), size = static_cast<size_t>(m_shape.nodeBytes);
    m_batch.resize(end + size);
    EncodeNode(&m_batch[end], *m_format, NodeSeed(m_month, level, index), records, stats);
    if (m_batch.size() >= kBatchNodes * size) FlushBatch();
}

void SummaryWriter::FlushBatch() {
    if (m_batch.empty()) return;
    m_file.WriteAt(m_batchAt, m_batch.data(), m_batch.size());
    // m_written is the highest byte written so far, the boundary between appends and rewrites.
    m_written = std::max<uint64_t>(m_written, m_batchAt + m_batch.size());
    m_batch.clear();
}

void SummaryWriter::BeginRewrite() {
    if (m_rewriting) return;
    // Nodes already batched reach the file before the count changes, and EndRewrite writes the
    // rewritten ones before it changes again. Every overwrite therefore falls between two changes
    // of the count.
    FlushBatch();
    PutRewriteCount();
    m_rewriting = true;
}

void SummaryWriter::EndRewrite() {
    if (!m_rewriting) return;
    FlushBatch();
    PutRewriteCount();
    m_rewriting = false;
}

void SummaryWriter::PutRewriteCount() {
    m_rewrites = NextRewriteCount(m_rewrites);
    uint8_t b[4];
    Put32(b, m_rewrites);
    m_file.WriteAt(kRewritesOffset, b, sizeof b);
}

void SummaryWriter::WriteCompleted(int level, int64_t index, int64_t records, const std::vector<Stats>& stats) {
    WriteNode(level, index, records, stats.data());
    if (level >= m_shape.levels) return;
    Pending& p = m_pending[static_cast<size_t>(level + 1)];
    // Child 0 starts the gathering for its parent; node 9, for instance, is child 1 of parent 2.
    if (index % 4 == 0) {
        p.index = index / 4;
        p.children = 0;
        p.records = 0;
        p.stats.assign(static_cast<size_t>(m_format->Count()), Stats());
    }
    // A child out of order, or one after a reset, invalidates the gathering, and Complete then
    // computes the parent from the file.
    if (p.index != index / 4 || p.children != index % 4) {
        p.index = -1;  // not in order: the parent is computed from the file
        return;
    }
    p.records += records;
    for (size_t i = 0; i < stats.size(); ++i) p.stats[i].Merge(stats[i]);
    ++p.children;
}

void SummaryWriter::Invalidate(int level, int64_t index) {
    FlushBatch();
    // Nodes before the first bucket, and positions not yet in the file, have nothing to
    // invalidate.
    if (m_shape.BeforeFirst(level, index)) return;
    const uint64_t at = m_shape.Offset(level, index);
    if (static_cast<long long>(at) >= m_file.Size()) return;
    BeginRewrite();
    const uint8_t zero[4] = {};
    // Zeroing the marker word makes the node fail NodeValid, so Repair, Compute and readers treat
    // it as missing.
    m_file.WriteAt(at, zero, sizeof zero);
}

void SummaryWriter::ReadRecords(int64_t firstSlot, int64_t count, std::vector<uint8_t>& run,
                                std::vector<const uint8_t*>& records) {
    // Holds one entry per requested slot, null unless a valid record was read. Slots before the
    // base, past the bytes read, or failing SlotValid stay null.
    records.assign(static_cast<size_t>(std::max<int64_t>(count, 0)), nullptr);
    const int64_t from = std::max(firstSlot, m_month.baseSlot);
    if (count <= 0 || from >= firstSlot + count) return;
    const int recordSize = static_cast<int>(m_month.recordSize);
    const uint64_t slotSize = static_cast<uint64_t>(kSlotHeaderSize + recordSize);
    run.resize(static_cast<size_t>(firstSlot + count - from) * slotSize);
    const long long got = m_monthFile->ReadAt(SlotOffset(from, m_month.baseSlot, recordSize), run.data(), run.size());
    const int64_t n = got > 0 ? static_cast<int64_t>(static_cast<uint64_t>(got) / slotSize) : 0;
    for (int64_t k = 0; k < n; ++k) {
        const uint8_t* slot = run.data() + static_cast<uint64_t>(k) * slotSize;
        const int64_t s = from + k;
        if (SlotValid(slot, m_monthStart + s * m_month.periodMs, recordSize, m_month.version))
            records[static_cast<size_t>(s - firstSlot)] = slot + kSlotHeaderSize;
    }
}

void SummaryWriter::ComputeFromRecords(int64_t firstSlot, int64_t count, int64_t& records, std::vector<Stats>& stats) {
    std::vector<uint8_t> run;
    std::vector<const uint8_t*> recs;
    ReadRecords(firstSlot, count, run, recs);
    FoldRun(*m_format, recs.data(), firstSlot, static_cast<int64_t>(recs.size()), records, stats);
}

void SummaryWriter::Compute(int level, int64_t index, int64_t& records, std::vector<Stats>& stats, bool writeChildren) {
    if (level == 1) {
        // A first-level node is always folded from the records.
        ComputeFromRecords(index * kBucketSlots, kBucketSlots, records, stats);
        return;
    }
    records = 0;
    stats.assign(static_cast<size_t>(m_format->Count()), Stats());
    std::vector<uint8_t> bytes;
    std::vector<Stats> child;
    for (int64_t c = index * 4; c < index * 4 + 4; ++c) {
        if (m_shape.BeforeFirst(level - 1, c)) continue;
        int64_t n = 0;
        // A valid child on file is used as it stands. An invalid one is computed recursively and,
        // when writeChildren is set, written back.
        if (ReadNode(level - 1, c, bytes)) {
            n = NodeRecords(bytes.data());
            child.resize(static_cast<size_t>(m_format->Count()));
            for (int i = 0; i < m_format->Count(); ++i) DecodeEntry(bytes.data(), i, m_format->Source(i), child[static_cast<size_t>(i)]);
        } else {
            Compute(level - 1, c, n, child, writeChildren);
            if (writeChildren) WriteNode(level - 1, c, n, child.data());
        }
        records += n;
        for (int i = 0; i < m_format->Count(); ++i) stats[static_cast<size_t>(i)].Merge(child[static_cast<size_t>(i)]);
    }
}

void SummaryWriter::Repair(int64_t endSlot) {
    const int top = m_shape.levels;
    const int64_t topSlots = SummaryFormat::Slots(top);
    // Walks from the top node holding the first bucket to the last one starting before endSlot.
    for (int64_t t = m_shape.firstBucket * kBucketSlots / topSlots; t * topSlots < endSlot; ++t) RepairNode(top, t, endSlot);
}

// Makes node (level, index) and the nodes under it that end by endSlot
// valid; true when something was written.
bool SummaryWriter::RepairNode(int level, int64_t index, int64_t endSlot) {
    if (m_shape.BeforeFirst(level, index)) return false;
    const int64_t slots = SummaryFormat::Slots(level);
    // Only nodes ending by endSlot are read or rewritten.
    const bool whole = (index + 1) * slots <= endSlot;
    std::vector<uint8_t> bytes;
    const bool valid = whole && ReadNode(level, index, bytes);
    // An empty node may stand for a pause whose smaller nodes were never written.
    if (valid && NodeRecords(bytes.data()) == 0) return false;
    if (level == 1) {
        // A valid first-level node is left alone, and one not yet whole is left for the open node.
        if (valid || !whole) return false;
        int64_t n = 0;
        std::vector<Stats> stats;
        Compute(1, index, n, stats, false);
        WriteNode(1, index, n, stats.data());
        return true;
    }
    bool changed = false;
    // Children starting at or after endSlot are not visited.
    for (int64_t c = index * 4; c < index * 4 + 4 && c * (slots / 4) < endSlot; ++c)
        changed = RepairNode(level - 1, c, endSlot) || changed;
    // A whole node is recomputed when it was invalid or a child changed under it; returning true
    // makes its parent do the same.
    if (!whole || (valid && !changed)) return changed;
    int64_t n = 0;
    std::vector<Stats> stats;
    Compute(level, index, n, stats, true);
    WriteNode(level, index, n, stats.data());
    return true;
}

void SummaryWriter::RecordBehind(int64_t slot) {
    // Repeated records in the same bucket need no further invalidation; recomputing waits for
    // another bucket or FlushRewritten.
    const int64_t bucket = slot / kBucketSlots;
    if (bucket == m_rewritten) return;
    FlushRewritten();
    // The node of the slot and the written nodes above it stop counting
    // before the record changes; the nodes being gathered for a parent may
    // hold it, so they are gathered from the file again.
    for (int level = 1; level <= m_shape.levels; ++level) {
        const int64_t index = bucket >> (2 * (level - 1));
        // Only complete nodes, ending by the frontier, have been written and need invalidating.
        if ((index + 1) * SummaryFormat::Slots(level) > m_frontier) break;
        Invalidate(level, index);
    }
    for (Pending& p : m_pending) p.index = -1;
    m_rewritten = bucket;
    // Closes the rewrite opened by Invalidate, so the count changes once the invalidations are on
    // file.
    EndRewrite();
}

void SummaryWriter::FlushRewritten() {
    if (m_rewritten < 0) return;
    const int64_t bucket = m_rewritten;
    // m_rewritten is cleared before the work, so each bucket is recomputed once.
    m_rewritten = -1;
    std::vector<Stats> stats;
    int64_t n = 0;
    for (int level = 1; level <= m_shape.levels; ++level) {
        const int64_t index = bucket >> (2 * (level - 1));
        if ((index + 1) * SummaryFormat::Slots(level) > m_frontier) break;
        // Works bottom up, so each parent reads children already recomputed and written.
        Compute(level, index, n, stats, true);
        WriteNode(level, index, n, stats.data());
    }
}

void SummaryWriter::TakeRecord(int64_t slot, const uint8_t* record) {
    // Records before the base, or behind the open node, are ignored here.
    if (!Active() || slot < m_month.baseSlot || slot < m_frontier) return;
    FlushRewritten();
    if (slot >= m_frontier + kBucketSlots) {
        CloseOpenNode();
        // Example: frontier 128 and slot 300. Closing the open node moves the frontier to 192,
        // then SkipTo(256) writes an empty first-level node 3 and completes second-level node 0,
        // and the record lands at position 44.
        if (slot >= m_frontier + kBucketSlots) SkipTo(slot / kBucketSlots * kBucketSlots);
    }
    const size_t k = static_cast<size_t>(slot - m_frontier);
    std::memcpy(&m_open[k * m_month.recordSize], record, m_month.recordSize);
    m_have[k] = 1;
    // A record taken into the open node ends any rewrite still open.
    EndRewrite();
}

void SummaryWriter::FinishMonth() {
    if (!Active()) return;
    FlushRewritten();
    const int64_t monthSlots = (MonthStartEpochMs(m_month.monthIndex + 1) - m_monthStart) / m_month.periodMs;
    const int64_t top = SummaryFormat::Slots(m_shape.levels);
    // The month's slots are rounded up to whole top nodes, so the last top node is also written.
    const int64_t end = (monthSlots + top - 1) / top * top;
    if (m_frontier < end) {
        CloseOpenNode();
        if (m_frontier < end) SkipTo(end);
    }
    EndRewrite();
}

void SummaryWriter::TakeSlots(int64_t firstSlot, const uint8_t* slots, int64_t count) {
    const int recordSize = static_cast<int>(m_month.recordSize);
    const uint64_t slotSize = static_cast<uint64_t>(kSlotHeaderSize + recordSize);
    for (int64_t k = 0; k < count; ++k) {
        const uint8_t* p = slots + static_cast<uint64_t>(k) * slotSize;
        const int64_t s = firstSlot + k;
        if (SlotValid(p, m_monthStart + s * m_month.periodMs, recordSize, m_month.version))
            AfterRecord(s, p + kSlotHeaderSize);
    }
}

void SummaryWriter::CloseOpenNode() {
    // The open node is folded from the records held and written, then the frontier moves one node
    // on and parents ending there are completed.
    const int64_t bucket = m_frontier / kBucketSlots;
    const uint8_t* records[kBucketSlots];
    for (int64_t k = 0; k < kBucketSlots; ++k)
        records[k] = m_have[static_cast<size_t>(k)] ? &m_open[static_cast<size_t>(k) * m_month.recordSize] : nullptr;
    int64_t n = 0;
    FoldRun(*m_format, records, m_frontier, kBucketSlots, n, m_nodeStats);
    WriteCompleted(1, bucket, n, m_nodeStats);
    m_frontier += kBucketSlots;
    Complete(2);
    ResetOpen();
}

// Writes the nodes from `level` up that end at the frontier.
void SummaryWriter::Complete(int level) {
    std::vector<Stats> stats;
    for (int l = level; l <= m_shape.levels; ++l) {
        const int64_t slots = SummaryFormat::Slots(l);
        if (m_frontier % slots != 0) break;
        const int64_t index = m_frontier / slots - 1;
        Pending& p = m_pending[static_cast<size_t>(l)];
        int64_t n = 0;
        // Gathered children are used only when all four arrived in order for this very parent;
        // otherwise the parent is computed from the nodes on file.
        if (p.index == index && p.children == 4) {
            n = p.records;
            stats.swap(p.stats);
        } else {
            Compute(l, index, n, stats, true);
        }
        // Cleared so the gathering is never reused.
        p.index = -1;
        WriteCompleted(l, index, n, stats);
    }
}

void SummaryWriter::SkipTo(int64_t bucketStart) {
    const std::vector<Stats> none(static_cast<size_t>(m_format->Count()));
    while (m_frontier < bucketStart) {
        int level = 1;
        // Finds the largest node that starts at the frontier and ends by bucketStart; written
        // empty, it stands for its whole run. Example: frontier 0 and bucketStart 320 write an
        // empty second-level node 0, then first-level node 4.
        while (level < m_shape.levels && m_frontier % SummaryFormat::Slots(level + 1) == 0 &&
               m_frontier + SummaryFormat::Slots(level + 1) <= bucketStart)
            ++level;
        WriteCompleted(level, m_frontier / SummaryFormat::Slots(level), 0, none);
        m_frontier += SummaryFormat::Slots(level);
        Complete(level + 1);
    }
    ResetOpen();
}

bool RebuildSummary(const std::string& monthPath, const std::string& summaryPath, const DbConfig& config) {
    platform::PositionedFile month;
    MonthFileHeader h;
    if (!month.OpenRead(monthPath) || !ReadMonthHeader(month, h)) return false;
    // Refused when the month file was recorded with another period or record size than the
    // configuration.
    if (h.periodMs != static_cast<uint32_t>(config.periodMs) || h.recordSize != static_cast<uint32_t>(config.recordSize))
        return false;
    const SummaryFormat format(config);
    SummaryWriter w;
    // With fresh set, any existing summary is replaced rather than kept.
    if (!w.Start(summaryPath, format, h, monthPath, month, true)) return false;
    // A month that is over gets all its nodes; one still being recorded
    // keeps its open node for the recorder.
    if (platform::NowEpochMs() >= MonthStartEpochMs(h.monthIndex + 1)) w.FinishMonth();
    w.Stop();
    return true;
}

int RebuildSummaries(const std::string& folder, const DbConfig& config) {
    int rebuilt = 0;
    // Goes through ring numbers 1 to months, at least 1. Missing files and rings whose lock cannot
    // be taken are skipped, and the number rebuilt is returned.
    for (int nn = 1; nn <= std::max(1, config.months); ++nn) {
        const std::string month = folder + "/" + MonthFileName(nn);
        if (!platform::StatPath(month.c_str()).isRegular) continue;
        platform::NamedLock lock;
        if (!lock.TryAcquire(RingLockName(folder, nn))) continue;
        if (RebuildSummary(month, folder + "/" + SummaryFileName(nn), config)) ++rebuilt;
    }
    return rebuilt;
}

} // namespace dvrdb
