// Camera video: MJPEG AVI files under video/, one per recording hour,
// named "Arh1_<YYYYMMDD>_<NN>_<HHMMSS>.avi" after the UTC instant of their
// first picture and the ring number NN of its month, each with an index
// "<name>.idx" of 24-byte entries:
//   int64 instant (epoch ms, UTC), uint64 offset of the JPEG bytes in the
//   AVI, uint32 size, uint32 checksum of the first 20 bytes.
// The recorder writes a picture's bytes before its index entry, so a reader
// that finds a complete entry finds the complete picture. A completed AVI
// also carries the same entries in a "dvix" chunk after its idx1, so a copy
// of the AVI alone (from an archive zip) still has its pictures' instants.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posfile.h"

namespace dvrdb {

struct VideoFileName {
    int64_t startEpochMs = 0;  // whole second
    int ringNumber = 0;
};

std::string FormatVideoFileName(int64_t startEpochMs, int ringNumber);
bool ParseVideoFileName(const std::string& name, VideoFileName& out);

struct IndexEntry {
    int64_t instant;
    uint64_t offset;
    uint32_t size;
};

constexpr int kIndexEntrySize = 24;
void EncodeIndexEntry(const IndexEntry& e, uint8_t* out);
bool DecodeIndexEntry(const uint8_t* in, IndexEntry& e);

// Writes one MJPEG AVI that ordinary players open; the header sizes and
// the idx1 index are completed by Finish.
class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    bool Create(const std::string& path, int width, int height, double fps);
    // Appends one JPEG picture of the instant; offset receives the position
    // of its bytes.
    bool AddFrame(int64_t instant, const uint8_t* jpeg, size_t size, uint64_t& offset);
    bool Finish();
    bool IsOpen() const { return m_file.IsOpen(); }
    uint32_t Frames() const { return static_cast<uint32_t>(m_frames.size()); }

private:
    bool WriteHeaders(uint32_t frames, uint32_t moviSize, uint32_t riffSize);

    platform::PositionedFile m_file;
    int m_width = 0, m_height = 0;
    double m_fps = 1;
    uint32_t m_maxFrame = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_frames;  // offset from "movi", size
    std::vector<IndexEntry> m_entries;
};

// Where a picture lies: its AVI file (name within the video folder) and
// its index entry.
struct PictureRef {
    std::string file;
    IndexEntry entry{};
};

// The name of a video file as a picture's name carries it: a 64-bit FNV-1a
// hash.
uint64_t VideoFileHash(const std::string& name);

// An index entry is usable when it lies in the hour of the file that
// starts at fileStart and keeps the time order of the entries before it.
bool UsableEntry(const IndexEntry& e, int64_t fileStart, const std::vector<IndexEntry>& before);

// Pictures of one database folder, found through the file names and the
// indexes; safe for concurrent readers. Files that are not regular files
// are never opened.
class VideoLibrary {
public:
    explicit VideoLibrary(std::string videoFolder) : m_folder(std::move(videoFolder)) {}

    // The newest picture at or before instant, looking back at most lookBackMs.
    // Fills jpeg with its bytes; false when there is none.
    bool FindPicture(int64_t instant, int64_t lookBackMs, int64_t& pictureInstant, std::vector<uint8_t>& jpeg);
    // The same in two steps: where the picture lies, then its bytes.
    bool LocatePicture(int64_t instant, int64_t lookBackMs, PictureRef& ref);
    bool ReadPicture(const PictureRef& ref, std::vector<uint8_t>& jpeg);
    // Where the picture of a name LocatePicture handed out lies (its
    // instant, the hash of its file's name, its place), found in the
    // indexes read since without looking at the folder again; false when
    // they no longer hold it, and the picture is then to be located again.
    bool FindLocated(int64_t instant, uint64_t fileHash, uint64_t offset, uint32_t size, PictureRef& ref);
    // The instant of the first picture after instant (direction > 0) or of
    // the last one before it (direction < 0), however far; false when there
    // is none.
    bool NeighbourPicture(int64_t instant, int direction, int64_t& pictureInstant);

private:
    struct IndexCache {
        std::string name;
        uint64_t nameHash = 0;           // VideoFileHash(name)
        int64_t start = 0;               // the file's first second, from its name
        std::vector<IndexEntry> entries;
        uint64_t bytesRead = 0;          // bytes of the .idx file taken into entries
        long long sizeSeen = -1;         // the .idx file's size at the last read
        bool fromEmbedded = false;       // entries taken from the AVI itself
        bool embeddedTried = false;
    };
    struct Listing {
        std::vector<std::pair<int64_t, std::string>> files;  // by start instant
        int64_t listedAt = -1;
    };

    void Relist(int64_t nowMono);
    std::shared_ptr<IndexCache> IndexOf(const std::string& name, int64_t start);
    void Refresh(IndexCache& cache);

    std::string m_folder;
    std::mutex m_mutex;
    Listing m_listing;
    std::vector<std::shared_ptr<IndexCache>> m_indexes;  // most recent first
};

// The usable entries of a completed AVI's "dvix" chunk (the AVI starting at
// fileStart); empty when it has none.
std::vector<IndexEntry> ReadEmbeddedIndex(const std::string& aviPath, int64_t fileStart);

// JPEG through libjpeg-turbo.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>& out);
// Decodes to RGB; false for data that is not a JPEG of at most 4096 x 4096.
bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& rgb, int& width, int& height);
// The size decoded at for at least minWidth x minHeight: the smallest n/8
// of width x height (rounded up, n = 1, 2, 4: the reductions the decoder
// does faster than the full size) that holds it, else the full
// size; a bound of 0 or less bounds nothing that way, and with both so the
// full size is decoded.
void ReducedSize(int width, int height, int minWidth, int minHeight, int& scaledWidth, int& scaledHeight);
// DecodeJpeg at ReducedSize of the picture's size; fullWidth x fullHeight
// receive the stored size.
bool DecodeJpegReduced(const uint8_t* data, size_t size, int minWidth, int minHeight, std::vector<uint8_t>& rgb,
                       int& width, int& height, int& fullWidth, int& fullHeight);

} // namespace dvrdb
