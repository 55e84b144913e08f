/*
 * Writes a ZIP archive front to back. Begin writes an entry's local header with the CRC and sizes
 * left blank; the data then comes either from WriteFile, which splits a file into blocks that
 * threads code in parallel and joins them in order into one raw deflate or stored stream, or from
 * Write calls feeding one zlib stream. End finishes any stream, writes the CRC and sizes back into
 * the local header and appends the entry's central record to m_central; Close writes that
 * directory and the end records. Every byte goes through Put, which tracks m_position and latches
 * m_failed.
 */
#include "zipwriter.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Arcvo.h"
#include "binding.h"

namespace Arcvo {
namespace detail {

namespace {

using R = CZip::EResultCode;

// Blocks are the unit of parallel work in WriteFile: a 2.5 MiB file at a deflate level splits into
// three, the last holding 0.5 MiB.
constexpr size_t kDeflateBlock = 1 << 20;  // input of one block deflated on its own
constexpr size_t kStoredPiece = 65535;     // the largest stored deflate block
// Sixteen full stored pieces, 1048560 bytes, so every stored block but a file's last splits into
// whole 65535-byte pieces.
constexpr size_t kStoredBlock = 16 * kStoredPiece;
constexpr size_t kDictionary = 32768;      // deflate's window
constexpr size_t kStreamBuffer = 256 * 1024;
// The 32-bit limit of ZIP sizes and offsets; values at or above it go into Zip64 fields.
constexpr uint64_t k32 = 0xFFFFFFFFull;

// Appends v little-endian, low byte first, as every ZIP field is stored: Put16 of 0x1234 appends
// 0x34 then 0x12, and Put32 and Put64 build on it.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v & k32));
    Put32(s, static_cast<uint32_t>(v >> 32));
}

// Deflate's general purpose flags for the level, as Info-ZIP sets them.
uint16_t LevelFlags(int level) {
    // Level 9 or 8 gives 2, level 2 gives 4, level 1 gives 6, and every other level, 0 included,
    // gives 0; Begin ORs the result into the entry's flags.
    if (level == 8 || level == 9) return 2;
    if (level == 2) return 4;
    if (level == 1) return 6;
    return 0;
}

// Negative window bits make a raw deflate stream with no zlib header or trailer, which is what a
// ZIP entry holds and what lets block pieces be joined; deflateInit2_ is called directly with the
// version and struct size because it is reached through DeflateApi, not through zlib's macro.
int StreamInit(const DeflateApi& api, z_stream& s, int level) {
    s = z_stream{};
    return api.deflateInit2_(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                             static_cast<int>(sizeof(z_stream)));
}

// One block of a file, read and turned into a piece of the entry's deflate
// stream: stored blocks at level 0, otherwise deflated on its own by
// libZorbZlib's piece coder or, without it, by zlib with the previous 32 KiB
// as dictionary, and ended on a byte boundary (the last by the end of the
// stream), so that the pieces joined in order are one valid stream.
struct Piece {
    std::vector<unsigned char> out;  // recycled: only its first `used` bytes count
    size_t used = 0;
    // CRC-32 of this block's input alone; WriteFile chains them with crc32_combine.
    uint32_t crc = 0;
    uint64_t length = 0;  // input bytes
};

// Sizes a recycled buffer without clearing what it holds.
void Reserve(std::vector<unsigned char>& v, size_t size) {
    // Never shrinks, so a buffer grown by one block keeps its size for the next.
    if (v.size() < size) v.resize(size);
}

// Codes blocks for one thread: each thread owns one, with its own z_stream, piece coder and read
// buffer, all created on first use and reused for later blocks, while the DeflateApi and input
// file are shared by reference.
class BlockCoder {
public:
    BlockCoder(const DeflateApi& api, const platform::PositionedFile& in, uint64_t size, int level, size_t block)
        : m_api(api), m_in(in), m_size(size), m_level(level), m_block(block) {}
    ~BlockCoder() {
        if (m_streamReady) m_api.deflateEnd(&m_stream);
        if (m_pieceCoder) m_api.pieceCoderFree(m_pieceCoder);
    }

    // Codes block index; shortRead tells that the file ended inside it.
    uint8_t Run(uint64_t index, bool plannedLast, Piece& piece, bool& shortRead) {
        // want clips the block to the file: with size 2.5 MiB and 1 MiB blocks, index 2 starts at
        // 2 MiB and wants 0.5 MiB, and an empty file's single block wants 0.
        const uint64_t start = index * m_block;
        const size_t want = start >= m_size ? 0 : static_cast<size_t>(std::min<uint64_t>(m_block, m_size - start));
        shortRead = false;
        piece.crc = 0;
        // Buffer growth may throw; an allocation failure becomes a result code instead of an
        // exception in a coder thread.
        try {
            return m_level == 0 ? Stored(start, want, plannedLast, piece, shortRead)
                                : Deflated(start, want, plannedLast, piece, shortRead);
        } catch (const std::bad_alloc&) {
            return R::RESULT_NO_MEMORY;
        }
    }

private:
    uint8_t Stored(uint64_t start, size_t want, bool plannedLast, Piece& piece, bool& shortRead) {
        // At least one piece is built, so an empty block still yields a stored block header, and
        // an empty file gets its final one.
        const size_t pieces = want == 0 ? 1 : (want + kStoredPiece - 1) / kStoredPiece;
        // Five header bytes per piece plus the data: 16 pieces and 1048560 bytes for a full stored
        // block.
        Reserve(piece.out, pieces * 5 + want);
        unsigned char* p = piece.out.data();
        size_t done = 0;
        shortRead = false;
        for (size_t i = 0; i < pieces; ++i) {
            const size_t length = std::min(kStoredPiece, want - done);
            // Data is read straight to just after its header, so the piece needs no copy.
            const long long got = length ? m_in.ReadAt(start + done, p + 5, length) : 0;
            if (got < 0) return R::RESULT_SOURCE_READ;
            shortRead = static_cast<size_t>(got) < length;
            // The final bit goes on the last piece of the planned last block or on the piece where
            // the file ended early, which ends the entry's stream there.
            const bool final = (plannedLast && i + 1 == pieces) || shortRead;
            const uint32_t n = static_cast<uint32_t>(got);
            p[0] = final ? 1 : 0;
            // LEN little-endian, then its one's complement NLEN: n = 65535 gives FF FF 00 00, and
            // n = 0 gives 00 00 FF FF.
            p[1] = static_cast<unsigned char>(n & 0xFF);
            p[2] = static_cast<unsigned char>(n >> 8);
            p[3] = static_cast<unsigned char>(~n & 0xFF);
            p[4] = static_cast<unsigned char>((~n >> 8) & 0xFF);
            // The CRC runs on across the block's pieces, starting from the 0 set in Run.
            piece.crc = m_api.Crc(piece.crc, p + 5, n);
            p += 5 + n;
            done += n;
            if (shortRead) break;
        }
        piece.used = static_cast<size_t>(p - piece.out.data());
        piece.length = done;
        return R::RESULT_SUCCESS;
    }

    // A block compressed on its own by libZorbZlib's piece coder.
    uint8_t Piecewise(uint64_t start, size_t want, bool plannedLast, Piece& piece, bool& shortRead) {
        // The piece coder is created once per BlockCoder and kept for later blocks; failing to
        // create it is reported as out of memory.
        if (!m_pieceCoder && !(m_pieceCoder = m_api.pieceCoderNew(m_level))) return R::RESULT_NO_MEMORY;
        Reserve(m_buffer, want);
        const long long got = want == 0 ? 0 : m_in.ReadAt(start, m_buffer.data(), want);
        if (got < 0) return R::RESULT_SOURCE_READ;
        const size_t length = static_cast<size_t>(got);
        shortRead = length < want;
        const size_t bound = m_api.pieceBound(m_pieceCoder, length);
        Reserve(piece.out, bound);
        // The final flag is passed for the planned last block or when the file ended inside this
        // one; a negative result is taken as failure.
        const long produced = m_api.deflatePiece(m_pieceCoder, m_buffer.data(), length, plannedLast || shortRead,
                                                 piece.out.data(), piece.out.size());
        if (produced < 0) return R::RESULT_ENTRY_WRITE;
        piece.used = static_cast<size_t>(produced);
        piece.crc = m_api.Crc(0, m_buffer.data(), length);
        piece.length = length;
        return R::RESULT_SUCCESS;
    }

    uint8_t Deflated(uint64_t start, size_t want, bool plannedLast, Piece& piece, bool& shortRead) {
        // When the piece coder is bound it handles every deflated block, and the z_stream path
        // below is not used.
        if (m_api.deflatePiece) return Piecewise(start, want, plannedLast, piece, shortRead);
        if (!m_streamReady) {
            if (StreamInit(m_api, m_stream, m_level) != Z_OK) return R::RESULT_NO_MEMORY;
            m_streamReady = true;
        } else if (m_api.deflateReset(&m_stream) != Z_OK) {
            return R::RESULT_ENTRY_WRITE;
        }
        // Up to 32 KiB read just before the block become its dictionary, so matches may reach back
        // into the previous block as they would in one stream; block 0 has none.
        const size_t dictionary = static_cast<size_t>(std::min<uint64_t>(kDictionary, start));
        Reserve(m_buffer, dictionary + want);
        // One read fetches dictionary and block together: for index 1 with 1 MiB blocks it starts
        // at 1048576 - 32768 = 1015808.
        const long long got = dictionary + want == 0 ? 0 : m_in.ReadAt(start - dictionary, m_buffer.data(), dictionary + want);
        if (got < 0) return R::RESULT_SOURCE_READ;
        // A read no longer than the dictionary leaves length 0, and the block counts as short.
        const size_t length = static_cast<size_t>(got) > dictionary ? static_cast<size_t>(got) - dictionary : 0;
        shortRead = length < want;
        // With no input the dictionary is skipped, as there is nothing for it to match.
        if (dictionary && length &&
            m_api.deflateSetDictionary(&m_stream, m_buffer.data(), static_cast<unsigned>(dictionary)) != Z_OK)
            return R::RESULT_ENTRY_WRITE;
        const bool last = plannedLast || shortRead;
        // A first guess at the output size, an eighth over the input plus 4 KiB; the loop below
        // doubles it whenever deflate fills it.
        Reserve(piece.out, length + length / 8 + 4096);
        m_stream.next_in = m_buffer.data() + dictionary;
        m_stream.avail_in = static_cast<uInt>(length);
        size_t produced = 0;
        for (;;) {
            m_stream.next_out = piece.out.data() + produced;
            m_stream.avail_out = static_cast<uInt>(piece.out.size() - produced);
            // Z_SYNC_FLUSH ends a middle block on a byte boundary without the final bit, so the
            // next block's bytes can follow; Z_FINISH ends the last one with the final bit.
            const int rc = m_api.deflate(&m_stream, last ? Z_FINISH : Z_SYNC_FLUSH);
            produced = piece.out.size() - m_stream.avail_out;
            if (rc == Z_STREAM_END) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) return R::RESULT_ENTRY_WRITE;
            // A sync flush is complete once all input is consumed and deflate left output space
            // unused.
            if (!last && m_stream.avail_out != 0 && m_stream.avail_in == 0) break;
            if (m_stream.avail_out == 0) piece.out.resize(piece.out.size() * 2);
        }
        piece.used = produced;
        // CRC over the block's own bytes only, not the dictionary before them.
        piece.crc = m_api.Crc(0, m_buffer.data() + dictionary, length);
        piece.length = length;
        return R::RESULT_SUCCESS;
    }

    const DeflateApi& m_api;
    const platform::PositionedFile& m_in;
    uint64_t m_size;
    int m_level;
    size_t m_block;
    z_stream m_stream{};
    // Tells the destructor whether m_stream needs deflateEnd.
    bool m_streamReady = false;
    void* m_pieceCoder = nullptr;
    std::vector<unsigned char> m_buffer;
};

} // namespace

// Every zlib function in the first group must bind for Bind to return true. The faster CRC is
// optional, and the four piece coder functions count only together: if any is missing all four are
// cleared, so a non-null deflatePiece means the whole set is there.
bool DeflateApi::Bind(void* library) {
    const bool all =
        detail::Bind(library, "deflateInit2_", deflateInit2_) && detail::Bind(library, "deflate", deflate) &&
        detail::Bind(library, "deflateEnd", deflateEnd) && detail::Bind(library, "deflateReset", deflateReset) &&
        detail::Bind(library, "deflateSetDictionary", deflateSetDictionary) &&
        detail::Bind(library, "crc32", crc32) && detail::Bind(library, "crc32_combine", crc32_combine);
    if (all) detail::Bind(library, "ZorbCrc32", fastCrc32);
    if (!all || !detail::Bind(library, "ZorbPieceCoderNew", pieceCoderNew) ||
        !detail::Bind(library, "ZorbPieceCoderFree", pieceCoderFree) ||
        !detail::Bind(library, "ZorbPieceBound", pieceBound) || !detail::Bind(library, "ZorbDeflatePiece", deflatePiece)) {
        pieceCoderNew = nullptr;
        pieceCoderFree = nullptr;
        pieceBound = nullptr;
        deflatePiece = nullptr;
    }
    return all;
}

// Uses the bound faster CRC when present; otherwise feeds zlib's crc32 at most 1 GiB per call,
// because its length is an unsigned int, so a 3 GiB buffer takes three calls.
uint32_t DeflateApi::Crc(uint32_t crc, const void* data, size_t length) const {
    if (fastCrc32) return fastCrc32(crc, data, length);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(length, 1u << 30));
        crc = static_cast<uint32_t>(crc32(crc, p, n));
        p += n;
        length -= n;
    }
    return crc;
}

// Packs a DOS date in the high 16 bits (day, month times 32, years since 1980 times 512) and a DOS
// time in the low 16 (seconds halved, minute times 32, hour times 2048): 13:45:30 gives a time of
// 15 + 1440 + 26624 = 28079.
uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    uint32_t y = static_cast<uint32_t>(year);
    // A full year from 1980 on, or a year of 80 or more counted from 1900, becomes years since
    // 1980; smaller values are used as they are.
    if (y >= 1980) y -= 1980;
    else if (y >= 80) y -= 80;
    const uint32_t date = static_cast<uint32_t>(day) + 32u * static_cast<uint32_t>(month) + 512u * y;
    const uint32_t time = static_cast<uint32_t>(second / 2) + 32u * static_cast<uint32_t>(minute) +
                          2048u * static_cast<uint32_t>(hour);
    return (date << 16) | time;
}

// The single zlib stream of an entry fed through Write, with its output buffer; created on the
// first Write and destroyed by FinishStream.
struct ZipWriter::Stream {
    z_stream z{};
    bool ready = false;
    std::vector<unsigned char> out;
};

ZipWriter::ZipWriter(const DeflateApi& api) : m_api(api) {}

ZipWriter::~ZipWriter() {
    // An entry left open with a started stream still has its zlib state released.
    if (m_stream && m_stream->ready) m_api.deflateEnd(&m_stream->z);
}

bool ZipWriter::Create(const char* path) {
    if (!m_file.OpenWrite(path)) return false;
    // An existing file is emptied; a device (/dev/null) is written as it is.
    if (m_file.Size() > 0 && !m_file.Truncate(0)) {
        m_file.Close();
        return false;
    }
    return true;
}

bool ZipWriter::Put(const void* data, size_t length) {
    // m_position advances even when the write fails, so later headers keep the offsets they would
    // have had; m_failed latches the failure for End.
    const bool ok = m_file.WriteAt(m_position, data, length);
    m_position += length;
    if (!ok) m_failed = true;
    return ok;
}

uint8_t ZipWriter::Begin(const WriterEntry& entry) {
    // Only one entry may be open at a time, and only in an opened file.
    if (m_entryOpen || !m_file.IsOpen()) return R::RESULT_ENTRY_START;
    m_entry = entry;
    // Directories get no level flags; their method field is 0 and they carry no data stream.
    m_entry.flags = static_cast<uint16_t>(entry.flags | (entry.directory ? 0 : LevelFlags(entry.level)));
    // The header's offset, kept for the write-back in End and for the central record.
    m_localOffset = m_position;
    m_crc = 0;
    m_uncompressed = 0;
    // Resets the latch so a failure in an earlier entry does not fail this one.
    m_failed = false;
    std::string h;
    Put32(h, 0x04034b50);
    // Version needed to extract: 45 when Zip64 fields are used, 20 otherwise.
    Put16(h, m_entry.zip64 ? 45 : 20);
    Put16(h, m_entry.flags);
    Put16(h, m_entry.directory ? 0 : Z_DEFLATED);
    Put32(h, m_entry.dosTime);
    Put32(h, 0);                              // CRC, written at the end
    // With Zip64, 0xFFFFFFFF here points readers to the extra field added below, where End writes
    // the 64-bit sizes.
    Put32(h, m_entry.zip64 ? 0xFFFFFFFF : 0);  // sizes, written at the end
    Put32(h, m_entry.zip64 ? 0xFFFFFFFF : 0);
    Put16(h, static_cast<uint32_t>(m_entry.name.size()));
    Put16(h, m_entry.zip64 ? 20 : 0);
    h += m_entry.name;
    if (m_entry.zip64) {
        // Zip64 extra field: id 1, 16 bytes of data, holding uncompressed then compressed size,
        // both zero until End.
        Put16(h, 1);
        Put16(h, 16);
        Put64(h, 0);
        Put64(h, 0);
    }
    if (!Put(h.data(), h.size())) return R::RESULT_ENTRY_START;
    // Data begins right after the header; End measures the compressed size from here.
    m_dataStart = m_position;
    m_entryOpen = true;
    return R::RESULT_SUCCESS;
}

namespace {

// One coder per core, between 1 and 16 (hardware_concurrency may report 0), and no more than there
// are blocks.
unsigned WorkerCount(uint64_t blocks) {
    const unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
    return blocks < cores ? static_cast<unsigned>(blocks) : cores;
}

} // namespace

// The blocks of a file are read, coded and checksummed by every core and
// written in order by the calling thread alone: the file system
// serializes writes to one file anyway, and with a writer of its own no
// coder waits for a writer's turn nor the writer for the file's lock held
// by a coder, so every thread stays busy, also when other programs share
// the cores.
uint8_t ZipWriter::WriteFile(const platform::PositionedFile& in, uint64_t size) {
    // WriteFile can't follow Write in the same entry, because m_stream is set once Write has run.
    if (!m_entryOpen || m_entry.directory || m_stream) return R::RESULT_WRONG_STATE;
    const size_t block = m_entry.level == 0 ? kStoredBlock : kDeflateBlock;
    // An empty file still makes one block, so the entry still gets a stream with a final block.
    const uint64_t blocks = size == 0 ? 1 : (size + block - 1) / block;
    // A single block is coded by the calling thread alone, with no helper threads.
    const unsigned coders = blocks < 2 ? 0 : WorkerCount(blocks);
    // With 4 coders, up to 10 blocks may be taken ahead of the one being written.
    const uint64_t window = 2ull * coders + 2;  // blocks coded ahead of the writer, which bounds the memory
    std::mutex mutex;
    std::condition_variable coded, written;
    // nextTake is the next block to code, nextWrite the next to write and endBlock one past the
    // last, lowered when the file turns out shorter; these, ready, error and done are all guarded
    // by mutex.
    uint64_t nextTake = 0, nextWrite = 0, endBlock = blocks;
    // Coded pieces wait here by index until the writer reaches them, since coders finish out of
    // order.
    std::map<uint64_t, Piece> ready;
    uint8_t error = R::RESULT_SUCCESS;
    bool done = false;  // the writer stopped: the coders stop too

    // Codes the next block not yet taken; false when there is none to take.
    auto codeOne = [&](BlockCoder& coder, std::unique_lock<std::mutex>& lock) {
        if (error || done || nextTake >= endBlock) return false;
        const uint64_t index = nextTake++;
        Piece piece;
        // Output buffers return to m_spare after writing and are taken back here, so blocks reuse
        // buffers instead of allocating each time.
        if (!m_spare.empty()) {
            piece.out.swap(m_spare.back());
            m_spare.pop_back();
        }
        // The lock is dropped while reading and coding, so other coders and the writer proceed.
        lock.unlock();
        bool shortRead = false;
        // Only the block with the file's last index is planned as last; a short read makes its own
        // block final inside the coder.
        const uint8_t code = coder.Run(index, index + 1 == blocks, piece, shortRead);
        lock.lock();
        if (code != R::RESULT_SUCCESS) {
            if (!error) error = code;
        } else {
            // A file that ends sooner than it did when it was measured ends
            // the entry with the block it ended in.
            if (shortRead && index + 1 < endBlock) endBlock = index + 1;
            // A block past a lowered endBlock is dropped with its piece, because the stream
            // already ended before it.
            if (index < endBlock) ready.emplace(index, std::move(piece));
        }
        // Wakes the writer, which may be waiting for exactly this index.
        coded.notify_all();
        return true;
    };
    auto coderThread = [&] {
        BlockCoder coder(m_api, in, size, m_entry.level, block);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // A coder waits while it is a full window ahead of the writer, which bounds the pieces
            // held in memory.
            written.wait(lock, [&] { return error || done || nextTake >= endBlock || nextTake < nextWrite + window; });
            if (!codeOne(coder, lock)) break;
        }
    };

    std::vector<std::thread> helpers;
    for (unsigned i = 0; i < coders; ++i) {
        try {
            helpers.emplace_back(coderThread);
        } catch (const std::exception&) {
            break;  // fewer threads do the same work
        }
    }
    {
        // Constructing it is cheap: its streams and buffers are made only when it codes.
        BlockCoder own(m_api, in, size, m_entry.level, block);  // codes itself when no helper runs
        std::unique_lock<std::mutex> lock(mutex);
        while (!error && nextWrite < endBlock) {
            auto it = ready.find(nextWrite);
            if (it == ready.end()) {
                // Without helpers the writer codes the missing block itself; otherwise it sleeps
                // until a coder reports a block.
                if (helpers.empty()) {
                    codeOne(own, lock);
                } else {
                    coded.wait(lock);
                }
                continue;
            }
            Piece next = std::move(it->second);
            ready.erase(it);
            lock.unlock();
            // Written without the lock, so coders keep taking and storing blocks during the file
            // write.
            const bool ok = Put(next.out.data(), next.used);
            lock.lock();
            m_spare.push_back(std::move(next.out));
            if (!ok) {
                error = R::RESULT_ENTRY_WRITE;
                break;
            }
            // The entry's CRC is built by chaining block CRCs; crc32_combine needs the next
            // block's length to shift the running CRC over it.
            m_crc = nextWrite == 0 ? next.crc
                                   : static_cast<uint32_t>(m_api.crc32_combine(m_crc, next.crc,
                                                                               static_cast<long>(next.length)));
            m_uncompressed += next.length;
            ++nextWrite;
            // Moving nextWrite opens the window for waiting coders.
            written.notify_all();
        }
        // Set on every exit, success or error, so each waiting coder wakes and leaves its loop
        // before the joins.
        done = true;
        written.notify_all();
    }
    for (std::thread& t : helpers) t.join();
    // Pieces coded but never written give their buffers back to m_spare.
    for (auto& left : ready) m_spare.push_back(std::move(left.second.out));
    // Pieces written so far end at a block boundary; a final empty block
    // keeps the entry's stream whole.
    if (error && nextWrite > 0) {
        // A final stored block of length 0: final bit, LEN 0, NLEN 0xFFFF.
        static const unsigned char final[5] = {1, 0, 0, 0xFF, 0xFF};
        Put(final, sizeof final);
    }
    return error;
}

// Streams data into one zlib stream for the entry; unlike WriteFile it may be called repeatedly,
// and End finishes the stream.
uint8_t ZipWriter::Write(const void* data, size_t length) {
    if (!m_entryOpen || m_entry.directory) return R::RESULT_WRONG_STATE;
    if (!m_stream) {
        m_stream.reset(new Stream);
        if (StreamInit(m_api, m_stream->z, m_entry.level) != Z_OK) return R::RESULT_NO_MEMORY;
        m_stream->ready = true;
        m_stream->out.resize(kStreamBuffer);
    }
    Stream& s = *m_stream;
    // CRC and size follow the caller's bytes, not the compressed output.
    m_crc = m_api.Crc(m_crc, data, length);
    m_uncompressed += length;
    s.z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    s.z.avail_in = static_cast<uInt>(length);
    // Z_NO_FLUSH lets zlib hold input back; the loop drains output until a call leaves the buffer
    // not full, meaning zlib took all input it could use.
    do {
        s.z.next_out = s.out.data();
        s.z.avail_out = static_cast<uInt>(s.out.size());
        if (m_api.deflate(&s.z, Z_NO_FLUSH) == Z_STREAM_ERROR) return R::RESULT_ENTRY_WRITE;
        const size_t produced = s.out.size() - s.z.avail_out;
        if (produced && !Put(s.out.data(), produced)) return R::RESULT_ENTRY_WRITE;
    } while (s.z.avail_out == 0);
    return R::RESULT_SUCCESS;
}

// Ends the Write stream with Z_FINISH, draining output until Z_STREAM_END, then frees the stream;
// a failed Put is remembered while draining goes on.
uint8_t ZipWriter::FinishStream() {
    if (!m_stream) {
        // Nothing was written: the empty stream of one final stored block.
        static const unsigned char empty[5] = {1, 0, 0, 0xFF, 0xFF};
        return Put(empty, sizeof empty) ? R::RESULT_SUCCESS : R::RESULT_ENTRY_WRITE;
    }
    Stream& s = *m_stream;
    uint8_t code = R::RESULT_SUCCESS;
    // No new input: only buffered data and the final block remain.
    s.z.avail_in = 0;
    for (;;) {
        s.z.next_out = s.out.data();
        s.z.avail_out = static_cast<uInt>(s.out.size());
        const int rc = m_api.deflate(&s.z, Z_FINISH);
        const size_t produced = s.out.size() - s.z.avail_out;
        if (produced && !Put(s.out.data(), produced)) code = R::RESULT_ENTRY_WRITE;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            code = R::RESULT_ENTRY_WRITE;
            break;
        }
    }
    // The stream is ended and released on every path, so a later entry starts a new one.
    m_api.deflateEnd(&s.z);
    m_stream.reset();
    return code;
}

// Closes the open entry: finishes its data stream, writes back the local header's fields and
// appends the central record; the entry counts as closed even when this fails.
uint8_t ZipWriter::End() {
    if (!m_entryOpen) return R::RESULT_ENTRY_CLOSE_WRITE;
    m_entryOpen = false;
    // A file entry with no data bytes written gets its stream here, either finishing a Write
    // stream that produced nothing yet or writing the empty stored block.
    if (!m_entry.directory && m_position == m_dataStart) {
        if (FinishStream() != R::RESULT_SUCCESS) return R::RESULT_ENTRY_CLOSE_WRITE;
    } else if (m_stream && FinishStream() != R::RESULT_SUCCESS) {
        return R::RESULT_ENTRY_CLOSE_WRITE;
    }
    // Any failed Put since Begin fails the entry, those inside WriteFile included.
    if (m_failed) return R::RESULT_ENTRY_CLOSE_WRITE;
    // Everything between the header's end and now, that is the stream bytes.
    const uint64_t compressed = m_position - m_dataStart;

    // The local header's CRC and sizes.
    std::string fix;
    Put32(fix, m_crc);
    if (m_entry.zip64) {
        // Offset 14 is the CRC field: signature 4, version 2, flags 2, method 2, then time and
        // date 4 bytes.
        if (!m_file.WriteAt(m_localOffset + 14, fix.data(), fix.size())) return R::RESULT_ENTRY_CLOSE_WRITE;
        fix.clear();
        Put64(fix, m_uncompressed);
        Put64(fix, compressed);
        // The extra field begins after the 30-byte fixed header and the name; 4 skips its id and
        // length to reach the 64-bit sizes.
        if (!m_file.WriteAt(m_localOffset + 30 + m_entry.name.size() + 4, fix.data(), fix.size()))
            return R::RESULT_ENTRY_CLOSE_WRITE;
    } else {
        // Without the Zip64 field from Begin, sizes must stay below 0xFFFFFFFF, which would mark a
        // Zip64 value.
        if (compressed >= k32 || m_uncompressed >= k32) return R::RESULT_ENTRY_CLOSE_WRITE;
        Put32(fix, static_cast<uint32_t>(compressed));
        // Compressed size precedes uncompressed here, the reverse of the order in the Zip64 extra
        // field.
        Put32(fix, static_cast<uint32_t>(m_uncompressed));
        if (!m_file.WriteAt(m_localOffset + 14, fix.data(), fix.size())) return R::RESULT_ENTRY_CLOSE_WRITE;
    }

    // Its central directory record, with Zip64 fields for what does not fit.
    std::string extra;
    // Only overflowing values go into the extra field, in this fixed order: a 5 GiB file at offset
    // 0 stores its uncompressed size, and its compressed size too only if that also passes 4 GiB.
    if (m_uncompressed >= k32) Put64(extra, m_uncompressed);
    if (compressed >= k32) Put64(extra, compressed);
    if (m_localOffset >= k32) Put64(extra, m_localOffset);
    const bool wide = !extra.empty();
    // m_central collects every central record in memory until Close writes them after the last
    // entry.
    std::string& c = m_central;
    Put32(c, 0x02014b50);
    Put16(c, wide ? 45 : 0);   // made by
    Put16(c, wide ? 45 : 20);  // needed to extract
    Put16(c, m_entry.flags);
    Put16(c, m_entry.directory ? 0 : Z_DEFLATED);
    Put32(c, m_entry.dosTime);
    Put32(c, m_crc);
    Put32(c, compressed >= k32 ? 0xFFFFFFFF : static_cast<uint32_t>(compressed));
    Put32(c, m_uncompressed >= k32 ? 0xFFFFFFFF : static_cast<uint32_t>(m_uncompressed));
    Put16(c, static_cast<uint32_t>(m_entry.name.size()));
    // The extra field's length counts its 4-byte id and size header.
    Put16(c, wide ? static_cast<uint32_t>(extra.size() + 4) : 0);
    Put16(c, 0);  // comment
    Put16(c, 0);  // disk
    Put16(c, 0);  // internal attributes
    Put32(c, m_entry.externalAttributes);
    Put32(c, m_localOffset >= k32 ? 0xFFFFFFFF : static_cast<uint32_t>(m_localOffset));
    c += m_entry.name;
    if (wide) {
        Put16(c, 1);
        Put16(c, static_cast<uint32_t>(extra.size()));
        c += extra;
    }
    // Counts entries for the end records.
    ++m_entries;
    return R::RESULT_SUCCESS;
}

uint8_t ZipWriter::Close() {
    uint8_t code = R::RESULT_SUCCESS;
    // An entry still open is ended first; its failure makes Close return RESULT_ENTRY_CLOSE_WRITE
    // while the directory is still written.
    if (m_entryOpen && End() != R::RESULT_SUCCESS) code = R::RESULT_ENTRY_CLOSE_WRITE;
    // Cleared so a failure in the last entry does not carry over; Close checks Put's result
    // instead.
    m_failed = false;
    // The central directory starts at the current end of data.
    const uint64_t start = m_position;
    const uint64_t size = m_central.size();
    std::string end;
    // Zip64 records are added when the directory's offset or size reaches 4 GiB or there are 65535
    // entries or more; the classic record below still follows, holding 0xFFFF or 0xFFFFFFFF in
    // those fields.
    if (start >= k32 || m_entries >= 0xFFFF || size >= k32) {
        // Zip64 end of central directory record and its locator.
        const uint64_t record = start + size;
        Put32(end, 0x06064b50);
        Put64(end, 44);
        Put16(end, 45);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, m_entries);
        Put64(end, m_entries);
        Put64(end, size);
        Put64(end, start);
        Put32(end, 0x07064b50);
        Put32(end, 0);
        Put64(end, record);
        Put32(end, 1);
    }
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, m_entries >= 0xFFFF ? 0xFFFF : static_cast<uint32_t>(m_entries));
    Put16(end, m_entries >= 0xFFFF ? 0xFFFF : static_cast<uint32_t>(m_entries));
    Put32(end, size >= k32 ? 0xFFFFFFFF : static_cast<uint32_t>(size));
    Put32(end, start >= k32 ? 0xFFFFFFFF : static_cast<uint32_t>(start));
    Put16(end, 0);  // comment
    m_central += end;
    bool ok = Put(m_central.data(), m_central.size());
    m_central.clear();
    // Nothing may follow the end record (a stored entry cut short leaves
    // blocks written past its end).
    const long long length = m_file.Size();
    // Only a file longer than what was written is cut, and only after a successful write.
    if (ok && length > 0 && static_cast<uint64_t>(length) > m_position) ok = m_file.Truncate(m_position);
    m_file.Close();
    // A failure to write or trim is reported only if no entry error came first.
    if (!ok && code == R::RESULT_SUCCESS) code = R::RESULT_ARCHIVE_CLOSE;
    return code;
}

} // namespace detail
} // namespace Arcvo
