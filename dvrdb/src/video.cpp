/*
 * Writes MJPEG AVI hour files and finds pictures in a folder of such files by instant. Each
 * picture has a 24-byte checksummed index entry. A side ".idx" file, or the "dvix" chunk that
 * AviWriter::Finish appends after the standard idx1 index, holds these entries. VideoLibrary
 * relists the folder at most once a second and keeps the indexes it reads most recently used
 * first. It reads only what was appended to an index since its last read, and a binary search on
 * instant picks the entry. The JPEG helpers wrap TurboJPEG with one compressor and one
 * decompressor handle per thread.
 */
#include "video.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "store.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "platform/thread.h"

namespace dvrdb {
namespace {

// Largest width or height DecodeJpegReduced accepts, checked on the JPEG header before any pixel
// buffer is sized.
constexpr int kMaxDimension = 4096;
// 16 MiB, the bound on one picture's bytes when it is written, when its index entry is decoded and
// when it is decompressed.
constexpr size_t kMaxPictureBytes = 16u << 20;
// Compared with platform::MonotonicMicros, so the unit is microseconds.
constexpr int64_t kRelistEveryUs = 1000000;  // new files show up within a second
// Bound on m_indexes; IndexOf drops the least recently used cache beyond it.
constexpr size_t kCachedIndexes = 8;
// Length of one file's span: UsableEntry rejects instants outside [start, start + kHourMs), and
// LocatePicture widens its search by it.
constexpr int64_t kHourMs = 3600000;
// An hour at the highest frame rate; more entries than that are not an index.
constexpr uint64_t kMaxIndexBytes = 3600ull * 50 * kIndexEntrySize;

// Stores v low byte first, as RIFF sizes and fields are little-endian.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Little-endian 32-bit value, for example 0x10 becomes the bytes 10 00 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters and no terminator.
void PutFcc(std::vector<uint8_t>& b, const char* f) { b.insert(b.end(), f, f + 4); }

// Header layout: everything before the first movi chunk has a fixed size.
constexpr uint32_t kHdrlListSize = 4 + (8 + 56) + (12 + (8 + 56) + (8 + 40));
// "hdrl" (4) + avih chunk (8 + 56) + strl LIST (12 + strh 8 + 56 + strf 8 + 40) = 192, so the movi
// LIST starts at 12 + 8 + 192 = 212, and its first chunk at 224.
constexpr uint32_t kMoviListPos = 12 + 8 + kHdrlListSize;  // "LIST" of movi
constexpr uint32_t kFirstChunkPos = kMoviListPos + 12;

// Owns one TurboJPEG handle and destroys it once; copying is deleted so two owners never free it
// twice.
class TjHandle {
public:
    explicit TjHandle(bool compress) : h(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    // Null when TurboJPEG could not create the handle; every user checks it before use.
    tjhandle h;
};

struct TjCompress : TjHandle {
    TjCompress() : TjHandle(true) {}
};
struct TjDecompress : TjHandle {
    TjDecompress() : TjHandle(false) {}
};

} // namespace

std::string FormatVideoFileName(int64_t startEpochMs, int ringNumber) {
    // Floor division, so an instant before the epoch still gives a time of day in range: -1 ms
    // gives days -1 and ms 86399999, which is 23:59:59 of the day before.
    int64_t days = startEpochMs >= 0 ? startEpochMs / kDayMs : (startEpochMs - kDayMs + 1) / kDayMs;
    int64_t ms = startEpochMs - days * kDayMs;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    char buf[64];
    // The time part is the hour, minute and second of the start, for example ms 3723000 gives
    // "010203".
    std::snprintf(buf, sizeof buf, "Arh1_%04d%02d%02d_%.2d_%02d%02d%02d.avi", y, m, d, ringNumber,
                  static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
    return buf;
}

bool ParseVideoFileName(const std::string& name, VideoFileName& out) {
    // Arh1_YYYYMMDD_NN_HHMMSS.avi
    if (name.size() != 27 || name.compare(0, 5, "Arh1_") != 0 || name.compare(23, 4, ".avi") != 0 || name[13] != '_' ||
        name[16] != '_')
        return false;
    // Reads n decimal digits at pos into v and fails on any non-digit, so signs and spaces are
    // rejected.
    auto digits = [&](size_t pos, size_t n, int& v) {
        v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            v = v * 10 + (name[i] - '0');
        }
        return true;
    };
    int y, mo, d, nn, h, mi, s;
    if (!digits(5, 4, y) || !digits(9, 2, mo) || !digits(11, 2, d) || !digits(14, 2, nn) || !digits(17, 2, h) ||
        !digits(19, 2, mi) || !digits(21, 2, s))
        return false;
    // Day is only checked against 31, not against the month; ring numbers outside 1 to 12 are not
    // file names.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || nn < 1 || nn > 12) return false;
    // Inverse of FormatVideoFileName for whole seconds; milliseconds of the start are not in the
    // name, so they parse back as zero.
    out.startEpochMs = DaysFromCivil(y, mo, d) * kDayMs + ((h * 60 + mi) * 60 + s) * 1000LL;
    out.ringNumber = nn;
    return true;
}

// Bytes 0-7 instant, 8-15 offset, 16-19 size, 20-23 a checksum of bytes 0-19, all in host byte
// order as memcpy writes them.
void EncodeIndexEntry(const IndexEntry& e, uint8_t* out) {
    std::memcpy(out, &e.instant, 8);
    std::memcpy(out + 8, &e.offset, 8);
    std::memcpy(out + 16, &e.size, 4);
    uint32_t sum = Fnv1a(out, 20);
    std::memcpy(out + 20, &sum, 4);
}

// A torn or damaged entry fails the checksum; a matching entry is still rejected if its size is
// zero or above kMaxPictureBytes.
bool DecodeIndexEntry(const uint8_t* in, IndexEntry& e) {
    uint32_t sum;
    std::memcpy(&sum, in + 20, 4);
    if (Fnv1a(in, 20) != sum) return false;
    std::memcpy(&e.instant, in, 8);
    std::memcpy(&e.offset, in + 8, 8);
    std::memcpy(&e.size, in + 16, 4);
    return e.size > 0 && e.size <= kMaxPictureBytes;
}

// 64-bit FNV-1a over the name's bytes, stored as IndexCache::nameHash and matched in FindLocated.
uint64_t VideoFileHash(const std::string& name) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool UsableEntry(const IndexEntry& e, int64_t fileStart, const std::vector<IndexEntry>& before) {
    // The recorder starts a file at its first picture and a new one every
    // hour; an instant outside that is damage, not a picture.
    if (e.instant < fileStart || e.instant >= fileStart + kHourMs) return false;
    // Equal instants are allowed, so an index may hold several entries with one instant; only a
    // step backwards is refused.
    return before.empty() || e.instant >= before.back().instant;
}

namespace {

// Appends the usable entries of buf; a damaged entry or one out of order
// ends what is usable. Returns the bytes taken.
size_t AppendEntries(const uint8_t* buf, size_t size, int64_t fileStart, std::vector<IndexEntry>& to) {
    // Only whole entries are taken; a trailing part entry is left, and the returned count lets the
    // caller resume exactly at the first untaken entry.
    size_t taken = 0;
    for (; taken + kIndexEntrySize <= size; taken += kIndexEntrySize) {
        IndexEntry e;
        if (!DecodeIndexEntry(buf + taken, e) || !UsableEntry(e, fileStart, to)) break;
        to.push_back(e);
    }
    return taken;
}

} // namespace

// ---------------------------------------------------------------- AviWriter

AviWriter::~AviWriter() { Finish(); }

// Builds every byte before the first movi chunk and rewrites them at offset 0, so Create and
// Finish can call it with provisional and final sizes.
bool AviWriter::WriteHeaders(uint32_t frames, uint32_t moviSize, uint32_t riffSize) {
    std::vector<uint8_t> b;
    // For example 25 fps gives 40000 microseconds per frame.
    const uint32_t usPerFrame = static_cast<uint32_t>(1000000.0 / m_fps);
    PutFcc(b, "RIFF");
    Put32(b, riffSize);
    PutFcc(b, "AVI ");
    PutFcc(b, "LIST");
    Put32(b, kHdrlListSize);
    PutFcc(b, "hdrl");
    PutFcc(b, "avih");
    Put32(b, 56);
    Put32(b, usPerFrame);
    // Maximum bytes per second, estimated from the largest frame so far times fps + 1.
    Put32(b, m_maxFrame * static_cast<uint32_t>(m_fps + 1));
    Put32(b, 0);
    Put32(b, 0x10);  // has an index
    Put32(b, frames);
    Put32(b, 0);
    Put32(b, 1);
    Put32(b, m_maxFrame);
    Put32(b, static_cast<uint32_t>(m_width));
    Put32(b, static_cast<uint32_t>(m_height));
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    PutFcc(b, "LIST");
    Put32(b, 4 + (8 + 56) + (8 + 40));
    PutFcc(b, "strl");
    PutFcc(b, "strh");
    Put32(b, 56);
    PutFcc(b, "vids");
    PutFcc(b, "MJPG");
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 1000);                                        // scale
    // With scale 1000, 12.5 fps becomes rate 12500, and 25 fps becomes 25000, which keeps
    // fractional rates.
    Put32(b, static_cast<uint32_t>(m_fps * 1000 + 0.5));   // rate
    Put32(b, 0);
    Put32(b, frames);
    Put32(b, m_maxFrame);
    // Quality -1, which AVI readers take as the default; the rcFrame that follows spans (0, 0,
    // width, height).
    Put32(b, 0xFFFFFFFFu);
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<uint16_t>(m_width));
    Put16(b, static_cast<uint16_t>(m_height));
    PutFcc(b, "strf");
    Put32(b, 40);
    // BITMAPINFOHEADER: size 40, dimensions, one plane, 24 bits, MJPG compression, an RGB image
    // size and four zeroed fields.
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(m_width));
    Put32(b, static_cast<uint32_t>(m_height));
    Put16(b, 1);
    Put16(b, 24);
    PutFcc(b, "MJPG");
    Put32(b, static_cast<uint32_t>(m_width * m_height * 3));
    for (int i = 0; i < 4; ++i) Put32(b, 0);
    PutFcc(b, "LIST");
    Put32(b, moviSize);
    PutFcc(b, "movi");
    // The length check keeps the header exactly kFirstChunkPos bytes, so a layout change that does
    // not match the constants is refused instead of overwriting the first chunk.
    return b.size() == kFirstChunkPos && m_file.WriteAt(0, b.data(), b.size());
}

bool AviWriter::Create(const std::string& path, int width, int height, double fps) {
    // Completes any file still open, so its indexes and sizes are written before the members are
    // reset for the new one.
    Finish();
    if (!m_file.OpenWrite(path) || !m_file.Truncate(0)) return false;
    m_width = width;
    m_height = height;
    // A non-positive rate becomes 1 fps, which keeps the 1000000 / fps division in WriteHeaders
    // finite.
    m_fps = fps > 0 ? fps : 1;
    m_maxFrame = 0;
    m_frames.clear();
    m_entries.clear();
    // Sizes that cover "to the end of the file" until Finish sets them.
    return WriteHeaders(0, 4, 0xFFFFFFF0u);
}

// Appends one "00dc" chunk at the current end of the file and reports where the JPEG bytes start,
// so an index entry can point straight at them.
bool AviWriter::AddFrame(int64_t instant, const uint8_t* jpeg, size_t size, uint64_t& offset) {
    if (!m_file.IsOpen() || size == 0 || size > kMaxPictureBytes) return false;
    long long end = m_file.Size();
    // A file shorter than the header was never set up by Create, so nothing is appended to it.
    if (end < kFirstChunkPos) return false;
    std::vector<uint8_t> chunk;
    chunk.reserve(size + 9);
    PutFcc(chunk, "00dc");
    Put32(chunk, static_cast<uint32_t>(size));
    chunk.insert(chunk.end(), jpeg, jpeg + size);
    // RIFF chunks start on even offsets: a 1001-byte picture is written as 8 + 1001 + 1 = 1010
    // bytes.
    if (size & 1) chunk.push_back(0);
    if (!m_file.WriteAt(static_cast<uint64_t>(end), chunk.data(), chunk.size())) return false;
    // The offset skips the 8-byte chunk header; it is what ReadPicture later reads from.
    offset = static_cast<uint64_t>(end) + 8;
    // idx1 offsets count from the "movi" fourcc at 220, so the first chunk at 224 gets offset 4.
    m_frames.emplace_back(static_cast<uint32_t>(end - (kMoviListPos + 8)), static_cast<uint32_t>(size));
    m_entries.push_back(IndexEntry{instant, offset, static_cast<uint32_t>(size)});
    m_maxFrame = std::max(m_maxFrame, static_cast<uint32_t>(size));
    return true;
}

// Writes idx1 and the dvix chunk after the last frame, then rewrites the headers with the real
// counts and sizes. It closes the file and clears the lists even when a write fails, and returns
// true when no file was open.
bool AviWriter::Finish() {
    if (!m_file.IsOpen()) return true;
    long long end = m_file.Size();
    bool ok = end >= kFirstChunkPos;
    if (ok) {
        std::vector<uint8_t> idx;
        PutFcc(idx, "idx1");
        // Each idx1 entry is 16 bytes: chunk id, flag 0x10 marking a key frame, movi-relative
        // offset and size.
        Put32(idx, static_cast<uint32_t>(m_frames.size() * 16));
        for (const auto& f : m_frames) {
            PutFcc(idx, "00dc");
            Put32(idx, 0x10);
            Put32(idx, f.first);
            Put32(idx, f.second);
        }
        // Holds the same 24-byte entries as an .idx file, so ReadEmbeddedIndex can recover the
        // index from the AVI alone.
        PutFcc(idx, "dvix");
        Put32(idx, static_cast<uint32_t>(m_entries.size() * kIndexEntrySize));
        for (const IndexEntry& e : m_entries) {
            uint8_t b[kIndexEntrySize];
            EncodeIndexEntry(e, b);
            idx.insert(idx.end(), b, b + kIndexEntrySize);
        }
        ok = m_file.WriteAt(static_cast<uint64_t>(end), idx.data(), idx.size());
        // Covers the "movi" fourcc and all frame chunks: a file with no frames gives 224 - 220 =
        // 4.
        const uint32_t moviSize = static_cast<uint32_t>(end - (kMoviListPos + 8));
        // The RIFF size excludes only the 8 bytes of "RIFF" and the size field itself.
        const uint32_t riffSize = static_cast<uint32_t>(end + static_cast<long long>(idx.size()) - 8);
        ok = ok && WriteHeaders(static_cast<uint32_t>(m_frames.size()), moviSize, riffSize);
    }
    m_file.Close();
    m_frames.clear();
    m_entries.clear();
    return ok;
}

// Returns an empty list on any failure, and only the leading usable entries of a dvix chunk found
// in the file's first 16 top-level chunks.
std::vector<IndexEntry> ReadEmbeddedIndex(const std::string& aviPath, int64_t fileStart) {
    std::vector<IndexEntry> out;
    platform::PositionedFile f;
    if (!f.OpenRead(aviPath)) return out;
    const long long size = f.Size();
    uint8_t head[12];
    if (size < 12 || f.ReadAt(0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0)
        return out;
    // Walk the top-level chunks; a file that was never completed has no
    // usable sizes, so the walk gives up after a few chunks.
    uint64_t pos = 12;
    // A completed file has RIFF header, hdrl, movi, idx1 and dvix at top level; an unfinished one
    // has movi size 4, so the walk steps through frame chunks instead and runs out of its 16
    // tries.
    for (int chunks = 0; chunks < 16 && pos + 8 <= static_cast<uint64_t>(size); ++chunks) {
        uint8_t ck[8];
        if (f.ReadAt(pos, ck, 8) != 8) break;
        uint32_t len;
        std::memcpy(&len, ck + 4, 4);
        if (std::memcmp(ck, "dvix", 4) == 0) {
            // The length is checked before the buffer is allocated, so a damaged size field cannot
            // ask for more than kMaxIndexBytes or read past the end.
            if (len % kIndexEntrySize != 0 || len > kMaxIndexBytes || pos + 8 + len > static_cast<uint64_t>(size)) break;
            std::vector<uint8_t> buf(len);
            if (f.ReadAt(pos + 8, buf.data(), len) != static_cast<long long>(len)) break;
            AppendEntries(buf.data(), buf.size(), fileStart, out);
            break;
        }
        // Odd lengths are followed by a pad byte, as AddFrame writes them.
        pos += 8 + static_cast<uint64_t>(len) + (len & 1);
    }
    return out;
}

// ------------------------------------------------------------- VideoLibrary

void VideoLibrary::Relist(int64_t nowMono) {
    // listedAt is set even if the search fails, so a missing folder is retried only after
    // kRelistEveryUs.
    m_listing.files.clear();
    m_listing.listedAt = nowMono;
    platform::DirSearch search;
    platform::DirEntry e;
    for (bool ok = search.First((m_folder + "/Arh1_*.avi").c_str(), e); ok; ok = search.Next(e)) {
        VideoFileName v;
        // Files without the archive attribute, or with names ParseVideoFileName rejects, are left
        // out.
        if ((e.attributes & platform::kAttrArchive) && ParseVideoFileName(e.name, v))
            m_listing.files.emplace_back(v.startEpochMs, e.name);
    }
    // Sorts by start and then by name, so files with the same start but different ring numbers
    // have a fixed order.
    std::sort(m_listing.files.begin(), m_listing.files.end());
}

// Keeps m_indexes ordered from most to least recently used. A hit is moved to the front; a miss
// creates an empty cache that Refresh fills. The shared_ptr keeps a cache alive for the caller
// even after it is dropped from the list.
std::shared_ptr<VideoLibrary::IndexCache> VideoLibrary::IndexOf(const std::string& name, int64_t start) {
    std::shared_ptr<IndexCache> cache;
    for (size_t i = 0; i < m_indexes.size(); ++i) {
        if (m_indexes[i]->name == name) {
            cache = m_indexes[i];
            m_indexes.erase(m_indexes.begin() + static_cast<long>(i));
            break;
        }
    }
    if (!cache) {
        cache = std::make_shared<IndexCache>();
        cache->name = name;
        cache->nameHash = VideoFileHash(name);
        cache->start = start;
    }
    m_indexes.insert(m_indexes.begin(), cache);
    // Dropping the last one evicts the least recently used cache and keeps at most kCachedIndexes.
    if (m_indexes.size() > kCachedIndexes) m_indexes.pop_back();
    // Runs on every lookup, so a file that still grows is read again each time it is used.
    Refresh(*cache);
    return cache;
}

// Takes in what was appended to the index since it was last read. Any hour
// file may still grow: the recorder appends the last pictures of an hour
// while a reader may already list the next hour's file.
void VideoLibrary::Refresh(IndexCache& c) {
    // The index file sits beside the AVI, named as the AVI plus ".idx".
    const std::string avi = m_folder + "/" + c.name;
    const std::string idx = avi + ".idx";
    const platform::PathInfo st = platform::StatPath(idx.c_str());
    if (!st.isRegular) {
        // No index beside it (a copy of the AVI alone), or something that is
        // no index file (a FIFO, a device, a folder): the AVI's own entries.
        if (!c.fromEmbedded) {
            // Leaving an .idx source for the embedded one discards its entries and lets the
            // embedded index be read once.
            c.entries.clear();
            c.bytesRead = 0;
            c.sizeSeen = -1;
            c.embeddedTried = false;
        }
        // The embedded index is read only once per switch to this source, not on every call.
        if (!c.embeddedTried) {
            c.embeddedTried = true;
            c.entries = ReadEmbeddedIndex(avi, c.start);
            c.fromEmbedded = true;
        }
        return;
    }
    // An index now shorter than what was read from it was replaced, so reading resumes from its
    // start.
    if (c.fromEmbedded || st.size < c.bytesRead) {
        // Another source than before, or rewritten: start over.
        c.entries.clear();
        c.bytesRead = 0;
        c.sizeSeen = -1;
        c.fromEmbedded = false;
        c.embeddedTried = false;
    }
    // Only whole entries count, capped at one hour's worth: a 100-byte index with 24-byte entries
    // gives 96.
    const uint64_t whole = std::min<uint64_t>(st.size / kIndexEntrySize * kIndexEntrySize, kMaxIndexBytes);
    if (whole <= c.bytesRead) return;
    // Entries left unread by the last read are damaged; they are tried again
    // when the file has grown since, or when only the last entry is left
    // (it may have been caught in the middle of its write).
    if (static_cast<long long>(st.size) == c.sizeSeen && whole - c.bytesRead > kIndexEntrySize) return;
    // The short-cut above skips a read when the size is unchanged and more than one unread entry
    // is left, since those entries were already found damaged.
    platform::PositionedFile f;
    if (!f.OpenRead(idx)) return;
    std::vector<uint8_t> buf(whole - c.bytesRead);
    const long long n = f.ReadAt(c.bytesRead, buf.data(), buf.size());
    if (n <= 0) return;
    // bytesRead advances only past usable entries, so a damaged entry is read again on a later
    // call.
    c.bytesRead += AppendEntries(buf.data(), static_cast<size_t>(n), c.start, c.entries);
    c.sizeSeen = static_cast<long long>(st.size);
}

// The sorted listing turns the instant into a starting file, and its cached index gives the last
// picture at or before the instant, at most lookBackMs older.
bool VideoLibrary::LocatePicture(int64_t instant, int64_t lookBackMs, PictureRef& ref) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = platform::MonotonicMicros();
    // listedAt below zero marks a library that was never listed.
    if (m_listing.listedAt < 0 || now - m_listing.listedAt >= kRelistEveryUs) Relist(now);
    auto& files = m_listing.files;
    // The last file that starts at or before the instant, then older ones.
    auto it = std::upper_bound(files.begin(), files.end(), std::make_pair(instant, std::string("\x7f")));
    // The bound above uses "\x7f", which sorts after any name starting "Arh1_", so files starting
    // exactly at the instant are included.
    while (it != files.begin()) {
        --it;
        // A file starting before instant - lookBackMs - kHourMs ends too early to hold a picture
        // within lookBackMs, and older files end earlier still.
        if (it->first < instant - lookBackMs - kHourMs) break;
        std::shared_ptr<IndexCache> idx = IndexOf(it->second, it->first);
        auto e = std::upper_bound(idx->entries.begin(), idx->entries.end(), instant,
                                  [](int64_t t, const IndexEntry& x) { return t < x.instant; });
        // When this file has no entry at or before the instant, the search moves on to the next
        // older file.
        if (e != idx->entries.begin()) {
            // For example, instant 5000 with entries at 4000 and 6000 and lookBackMs 500 gives
            // 1000 > 500: no picture, and older files are not tried.
            if (instant - (e - 1)->instant > lookBackMs) return false;
            ref.file = it->second;
            ref.entry = *(e - 1);
            return true;
        }
    }
    return false;
}

// For entries 1000, 2000 and 3000 and instant 2000, a positive direction gives 3000 and any other
// gives 1000, as the comparisons are strict. The search has no time limit and may read and cache
// every index it passes.
bool VideoLibrary::NeighbourPicture(int64_t instant, int direction, int64_t& pictureInstant) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = platform::MonotonicMicros();
    if (m_listing.listedAt < 0 || now - m_listing.listedAt >= kRelistEveryUs) Relist(now);
    const auto& files = m_listing.files;
    // The file that holds the instant's hour, then the next (or earlier)
    // ones, until one of them holds a picture on the asked side.
    const auto first = std::upper_bound(files.begin(), files.end(), std::make_pair(instant, std::string("\x7f")));
    const auto cmp = [](int64_t t, const IndexEntry& x) { return t < x.instant; };
    if (direction > 0) {
        // Starts at the last file that begins at or before the instant, or at the first file if
        // none does.
        for (auto it = first == files.begin() ? first : first - 1; it != files.end(); ++it) {
            std::shared_ptr<IndexCache> idx = IndexOf(it->second, it->first);
            auto e = std::upper_bound(idx->entries.begin(), idx->entries.end(), instant, cmp);
            if (e != idx->entries.end()) {
                pictureInstant = e->instant;
                return true;
            }
        }
        return false;
    }
    // Searches backwards from the last file that starts at or before the instant.
    for (auto it = first; it != files.begin();) {
        --it;
        std::shared_ptr<IndexCache> idx = IndexOf(it->second, it->first);
        // lower_bound finds the first entry at or after the instant, so the one before it is the
        // last strictly earlier.
        auto e = std::lower_bound(idx->entries.begin(), idx->entries.end(), instant,
                                  [](const IndexEntry& x, int64_t t) { return x.instant < t; });
        if (e != idx->entries.begin()) {
            pictureInstant = (e - 1)->instant;
            return true;
        }
    }
    return false;
}

// Checks only indexes already cached, without relisting or refreshing, whether a picture found
// before is still the entry a lookup at its instant gives.
bool VideoLibrary::FindLocated(int64_t instant, uint64_t fileHash, uint64_t offset, uint32_t size, PictureRef& ref) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<IndexCache>& idx : m_indexes) {
        if (idx->nameHash != fileHash) continue;
        // The last entry at the instant, as LocatePicture finds it.
        auto e = std::upper_bound(idx->entries.begin(), idx->entries.end(), instant,
                                  [](int64_t t, const IndexEntry& x) { return t < x.instant; });
        // The first cache whose name hash matches decides the answer; later caches are not tried.
        if (e == idx->entries.begin()) return false;
        --e;
        // All of instant, offset and size must match, so an index that was reread from scratch
        // with other entries does not confirm an old reference.
        if (e->instant != instant || e->offset != offset || e->size != size) return false;
        ref.file = idx->name;
        ref.entry = *e;
        return true;
    }
    return false;
}

// Runs without m_mutex and opens the AVI on each call. A short read, for example of a file cut
// after it was indexed, returns false.
bool VideoLibrary::ReadPicture(const PictureRef& ref, std::vector<uint8_t>& jpeg) {
    platform::PositionedFile avi;
    if (!avi.OpenRead(m_folder + "/" + ref.file)) return false;
    jpeg.resize(ref.entry.size);
    return avi.ReadAt(ref.entry.offset, jpeg.data(), ref.entry.size) == static_cast<long long>(ref.entry.size);
}

bool VideoLibrary::FindPicture(int64_t instant, int64_t lookBackMs, int64_t& pictureInstant,
                               std::vector<uint8_t>& jpeg) {
    // The lock is released between finding and reading, so the file is read outside the library's
    // lock.
    PictureRef ref;
    if (!LocatePicture(instant, lookBackMs, ref) || !ReadPicture(ref, jpeg)) return false;
    pictureInstant = ref.entry.instant;
    return true;
}

// --------------------------------------------------------------------- JPEG

bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>& out) {
    // TurboJPEG handles are not shared between threads, so each thread gets its own compressor.
    thread_local TjCompress* slot = nullptr;  // per thread (platform/thread.h)
    const TjHandle& tj = platform::ThreadOwned(slot);
    if (!tj.h) return false;
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // Pitch 0 means rows of width * 3 bytes; 4:2:0 subsampling and the fast DCT trade some quality
    // for speed.
    if (tjCompress2(tj.h, rgb, width, 0, height, TJPF_RGB, &buf, &size, TJSAMP_420, quality, TJFLAG_FASTDCT) != 0) {
        if (buf) tjFree(buf);
        return false;
    }
    out.assign(buf, buf + size);
    tjFree(buf);
    return true;
}

// Minimum sizes of 0 make ReducedSize keep the full size.
bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb, int& width, int& height) {
    int fullWidth = 0, fullHeight = 0;
    return DecodeJpegReduced(data, size, 0, 0, rgb, width, height, fullWidth, fullHeight);
}

void ReducedSize(int width, int height, int minWidth, int minHeight, int& scaledWidth, int& scaledHeight) {
    // The decoder's reduced sizes are n/8 of each side, rounded up. Only
    // 1/8, 1/4 and 1/2 have fast (SIMD) inverse transforms: the other
    // eighths decode slower than the full size, so they are never chosen.
    for (int n = minWidth > 0 || minHeight > 0 ? 1 : 8; n <= 8; n *= 2) {
        // For 1920x1080 with minimum 320x180: n = 1 gives 240x135, too small; n = 2 gives 480x270,
        // which is chosen.
        const int w = (width * n + 7) / 8, h = (height * n + 7) / 8;
        // n == 8 is the full size, used when no smaller scale reaches both minimums.
        if (n == 8 || (w >= minWidth && h >= minHeight)) {
            scaledWidth = w;
            scaledHeight = h;
            return;
        }
    }
}

bool DecodeJpegReduced(const uint8_t* data, size_t size, int minWidth, int minHeight, std::vector<uint8_t>& rgb,
                       int& width, int& height, int& fullWidth, int& fullHeight) {
    thread_local TjDecompress* slot = nullptr;  // per thread (platform/thread.h)
    const TjHandle& tj = platform::ThreadOwned(slot);
    // Fewer than 4 bytes cannot hold a JPEG header.
    if (!tj.h || !data || size < 4 || size > kMaxPictureBytes) return false;
    int w = 0, h = 0, sub = 0, cs = 0;
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(size), &w, &h, &sub, &cs) != 0) return false;
    // Dimensions are checked before the buffer is sized, so a damaged header cannot ask for an
    // oversized allocation.
    if (w <= 0 || h <= 0 || w > kMaxDimension || h > kMaxDimension) return false;
    int sw = w, sh = h;
    ReducedSize(w, h, minWidth, minHeight, sw, sh);
    // Packed RGB, three bytes per pixel, at the reduced size.
    rgb.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 3);
    // Given the reduced size, the decoder picks the n/8 that makes it.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(size), rgb.data(), sw, 0, sh, TJPF_RGB, TJFLAG_FASTDCT) !=
            0 &&
        tjGetErrorCode(tj.h) != TJERR_WARNING)
        return false;  // a warning still leaves a usable, partly grey picture
    // The outputs are set only on success; on failure width and height keep their old values,
    // though rgb may be resized.
    width = sw;
    height = sh;
    fullWidth = w;
    fullHeight = h;
    return true;
}

} // namespace dvrdb
