/* A deflate stream walked block by block: Huffman codes decoded through
   one table lookup each, lengths counted, nothing written. It answers
   where the final block starts and where the stream ends at a fraction of
   what inflating the stream costs. */
#include "blockwalk.h"

#include <string.h>

typedef struct Bits {
    const unsigned char* in;
    size_t size;
    size_t next;     /* bytes taken in so far, zeros past the end counted */
    uint64_t buffer; /* the bits from the position on, lowest first */
    unsigned count;  /* how many of them are valid */
} Bits;

/* At least 56 valid bits. Bits above count already hold the stream's next
   bits (or zeros), so loading a byte twice changes nothing. */
static inline void Refill(Bits* b) {
    if (b->next + 8 <= b->size) {
        uint64_t v;
        memcpy(&v, b->in + b->next, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        v = __builtin_bswap64(v);
#endif
        b->buffer |= v << b->count;
        b->next += (63 - b->count) >> 3;
        b->count |= 56;
        return;
    }
    while (b->count < 56) {
        const uint64_t byte = b->next < b->size ? b->in[b->next] : 0;
        b->buffer |= byte << b->count;
        ++b->next;
        b->count += 8;
    }
}

static inline unsigned Take(Bits* b, unsigned n) {
    const unsigned v = (unsigned)(b->buffer & ((1u << n) - 1));
    b->buffer >>= n;
    b->count -= n;
    return v;
}

static size_t Position(const Bits* b) { return b->next * 8 - b->count; }

/* Table entries: a symbol times 256 plus its code's length (1-15); or,
   for the first bits of longer codes, the place of their own table times
   256, kLink, and how many bits index it; 0 where no code starts so. */
enum { kLink = 0x80 };

static unsigned Reversed(unsigned code, unsigned len) {
    unsigned r = 0, i;
    for (i = 0; i < len; ++i) r |= ((code >> i) & 1u) << (len - 1 - i);
    return r;
}

/* The tables of the canonical code of the n lengths, looked up by the
   first `root` bits (codes longer than that only where root is
   ZORB_WALK_ROOT); -1 for lengths no prefix code has (over-subscribed). */
static int Build(uint32_t* table, unsigned root, const unsigned char* lengths, unsigned n) {
    unsigned count[16] = {0}, next[16], longest[1 << ZORB_WALK_ROOT];
    unsigned len, sym, code = 0, size = 1u << root, used;
    int left = 1;
    for (sym = 0; sym < n; ++sym) ++count[lengths[sym]];
    count[0] = 0;
    for (len = 1; len < 16; ++len) {
        left = left * 2 - (int)count[len];
        if (left < 0) return -1;
        code = (code + count[len - 1]) << 1;
        next[len] = code;
        if (count[len] && len > root && root != ZORB_WALK_ROOT) return -1;
    }
    memset(table, 0, sizeof(uint32_t) * size);
    memset(longest, 0, sizeof longest);
    /* Codes that fit the first table fill it; longer ones note, for their
       first bits, the longest code starting with them. */
    for (sym = 0; sym < n; ++sym) {
        unsigned r, i;
        len = lengths[sym];
        if (!len) continue;
        r = Reversed(next[len]++, len);
        if (len <= root) {
            for (i = r; i < size; i += 1u << len) table[i] = sym << 8 | len;
        } else {
            unsigned* l = &longest[r & (size - 1)];
            if (len > *l) *l = len;
        }
    }
    /* Their own tables, one after the other. */
    used = size;
    for (code = 0; code < size; ++code) {
        if (!longest[code]) continue;
        table[code] = used << 8 | kLink | (longest[code] - root);
        memset(table + used, 0, sizeof(uint32_t) << (longest[code] - root));
        used += 1u << (longest[code] - root);
    }
    for (len = 1; len < 16; ++len) next[len] -= count[len];
    for (sym = 0; sym < n; ++sym) {
        unsigned r, i, link, bits;
        len = lengths[sym];
        if (len <= root) {
            if (len) ++next[len];
            continue;
        }
        r = Reversed(next[len]++, len);
        link = table[r & (size - 1)];
        bits = link & 15;
        for (i = r >> root; i < (1u << bits); i += 1u << (len - root))
            table[(link >> 8) + i] = sym << 8 | (len - root);
    }
    return 0;
}

/* The next symbol, or -1 where the bits start no code. */
static inline int Decode(Bits* b, const uint32_t* table) {
    uint32_t e = table[b->buffer & ((1u << ZORB_WALK_ROOT) - 1)];
    if (e & kLink) {
        b->buffer >>= ZORB_WALK_ROOT;
        b->count -= ZORB_WALK_ROOT;
        e = table[(e >> 8) + (b->buffer & ((1u << (e & 15)) - 1))];
    }
    if (!(e & 15)) return -1;
    b->buffer >>= e & 15;
    b->count -= e & 15;
    return (int)(e >> 8);
}

/* A precode symbol: its table is looked up by 7 bits. */
static inline int DecodePrecode(Bits* b, const uint32_t* table) {
    const uint32_t e = table[b->buffer & 127];
    if (!(e & 15)) return -1;
    b->buffer >>= e & 15;
    b->count -= e & 15;
    return (int)(e >> 8);
}

static const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const unsigned char kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

/* The lengths of a dynamic block's two codes, read from its header. */
static int ReadCodes(ZorbWalkTables* t, Bits* b) {
    static const unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    unsigned char pre[19] = {0};
    unsigned nlit, ndist, npre, i = 0;
    Refill(b);
    nlit = Take(b, 5) + 257;
    ndist = Take(b, 5) + 1;
    npre = Take(b, 4) + 4;
    if (nlit > 286 || ndist > 30) return -1;
    for (i = 0; i < npre; ++i) {
        Refill(b);
        pre[order[i]] = (unsigned char)Take(b, 3);
    }
    if (Build(t->precode, 7, pre, 19) != 0) return -1;
    i = 0;
    while (i < nlit + ndist) {
        int sym;
        unsigned repeat;
        unsigned char value = 0;
        Refill(b);
        sym = DecodePrecode(b, t->precode);
        if (sym < 0) return -1;
        if (sym < 16) {
            t->lengths[i++] = (unsigned char)sym;
            continue;
        }
        if (sym == 16) {
            if (i == 0) return -1;
            value = t->lengths[i - 1];
            repeat = 3 + Take(b, 2);
        } else if (sym == 17) {
            repeat = 3 + Take(b, 3);
        } else {
            repeat = 11 + Take(b, 7);
        }
        if (i + repeat > nlit + ndist) return -1;
        memset(t->lengths + i, value, repeat);
        i += repeat;
    }
    if (t->lengths[256] == 0) return -1;  /* no end of block */
    if (Build(t->litlen, ZORB_WALK_ROOT, t->lengths, nlit) != 0) return -1;
    return Build(t->dist, ZORB_WALK_ROOT, t->lengths + nlit, ndist);
}

static int FixedCodes(ZorbWalkTables* t) {
    memset(t->lengths, 8, 144);
    memset(t->lengths + 144, 9, 112);
    memset(t->lengths + 256, 7, 24);
    memset(t->lengths + 280, 8, 8);
    memset(t->lengths + 288, 5, 30);
    if (Build(t->litlen, ZORB_WALK_ROOT, t->lengths, 288) != 0) return -1;
    return Build(t->dist, ZORB_WALK_ROOT, t->lengths + 288, 30);
}

int ZorbWalkBlocks(ZorbWalkTables* t, const unsigned char* in, size_t size, size_t inflated, size_t* finalBit,
                   size_t* endBit) {
    Bits b;
    size_t out = 0;
    b.in = in;
    b.size = size;
    b.next = 0;
    b.buffer = 0;
    b.count = 0;
    for (;;) {
        size_t header;
        unsigned final, type;
        Refill(&b);
        header = Position(&b);
        if (header >= size * 8) return -1;
        final = Take(&b, 1);
        type = Take(&b, 2);
        if (type == 0) {
            unsigned len, nlen;
            size_t at;
            Take(&b, b.count & 7); /* to the byte boundary */
            len = Take(&b, 16);
            nlen = Take(&b, 16);
            if (len != (~nlen & 0xFFFFu)) return -1;
            at = b.next - b.count / 8;
            if (at > size || len > size - at) return -1;
            out += len;
            b.next = at + len;
            b.buffer = 0;
            b.count = 0;
        } else if (type == 3) {
            return -1;
        } else {
            if ((type == 1 ? FixedCodes(t) : ReadCodes(t, &b)) != 0) return -1;
            for (;;) {
                int sym;
                if (b.count < 48) {
                    /* Garbage would run on past the end. */
                    if (out > inflated || b.next > size + 8) return -1;
                    Refill(&b);
                }
                sym = Decode(&b, t->litlen);
                if (sym < 256) {
                    if (sym < 0) return -1;
                    ++out;
                    continue;
                }
                if (sym == 256) break;
                sym -= 257;
                if (sym >= 29) return -1;
                {
                    const size_t length = kLengthBase[sym] + Take(&b, kLengthExtra[sym]);
                    const int d = Decode(&b, t->dist);
                    size_t distance;
                    if (d < 0 || d >= 30) return -1;
                    distance = kDistBase[d] + Take(&b, kDistExtra[d]);
                    if (distance > out) return -1;
                    out += length;
                }
            }
        }
        if (final) {
            const size_t end = Position(&b);
            if (end > size * 8 || (end + 7) / 8 != size || out != inflated) return -1;
            *finalBit = header;
            *endBit = end;
            return 0;
        }
    }
}
