// Camera pictures as the windows show them, decoded once. A slot of a
// picture strip or a camera view asks for the picture of an instant at the
// size it shows it; the picture is read and decoded only when it is not
// kept already at that size, and then decoded straight to the smallest of
// the decoder's reduced sizes that still covers the slot before it is
// scaled the rest of the way. The least recently used pictures go first
// once the pixels kept pass the bound.
//
//   PictureCache cache;                       // one per window
//   auto p = ReadShownPicture(session, camera, at, buffer, 198, 132, cache);
//   if (p) DrawPicturePixels(dc, p->pixels, x, y);
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "video/model/picture.h"

// Whether two ids name the same stored picture.
bool SamePictureId(const DbPictureId& a, const DbPictureId& b);

// A stored picture of an open database at the size it is shown at.
struct PictureKey {
    DbHandle handle = DB_INVALID_HANDLE;
    DbPictureId id{};
    int width = 0;   // 0: the picture's own shape at height
    int height = 0;
};
bool operator==(const PictureKey& a, const PictureKey& b);

struct ShownPicture {
    int fullWidth = 0, fullHeight = 0;  // the stored picture's size
    PicturePixels pixels;               // scaled to the size it is shown at
};

class PictureCache {
public:
    static constexpr size_t kDefaultBytes = size_t{16} << 20;
    explicit PictureCache(size_t maxBytes = kDefaultBytes) : m_maxBytes(maxBytes) {}
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture kept for key, now the most recently used; null when none.
    // A picture handed out stays valid for its holders after it is dropped.
    std::shared_ptr<const ShownPicture> Find(const PictureKey& key);
    // Keeps a picture for key and drops the least recently used others
    // while the pixels kept pass the bound; the new one always stays.
    std::shared_ptr<const ShownPicture> Put(const PictureKey& key, ShownPicture&& picture);
    // Pixel storage of a dropped picture that nobody holds any more, to be
    // filled again (empty when there is none): a new picture then needs no
    // fresh memory, which the system would have to clear page by page.
    std::vector<uint32_t> TakeStorage();

    size_t Bytes() const { return m_bytes; }
    size_t Count() const { return m_order.size(); }
    // Look-ups that found their picture kept, and decodes (misses).
    uint64_t Hits() const { return m_hits; }
    uint64_t Decodes() const { return m_decodes; }
    void CountDecode() { ++m_decodes; }

private:
    struct KeyHash {
        size_t operator()(const PictureKey& k) const;
    };
    struct Entry {
        PictureKey key;
        std::shared_ptr<ShownPicture> picture;  // handed out as const
    };
    static size_t BytesOf(const ShownPicture& p) { return p.pixels.pixels.size() * sizeof(uint32_t); }

    size_t m_maxBytes;
    size_t m_bytes = 0;
    uint64_t m_hits = 0, m_decodes = 0;
    std::list<Entry> m_order;  // most recently used first
    std::vector<uint32_t> m_spare;  // storage of the last picture dropped
    std::unordered_map<PictureKey, std::list<Entry>::iterator, KeyHash> m_index;
};

// Reads the sample of database at `at` into buffer, as ReadSample with a
// picture does (status words included), and the picture shown with it at
// width x height (width 0: the picture's own shape at height) through the
// cache. Null when there is none, it no longer decodes or the size is
// empty.
std::shared_ptr<const ShownPicture> ReadShownPicture(const DataSession& session, int database, const Instant& at,
                                                     SampleBuffer& buffer, int width, int height, PictureCache& cache);
// The same of a UTC instant, whatever the session's clock: the one way to
// name the second pass of an hour the local clock repeats.
std::shared_ptr<const ShownPicture> ReadShownPictureUtc(const DataSession& session, int database,
                                                        const Instant& utcAt, SampleBuffer& buffer, int width,
                                                        int height, PictureCache& cache);

// The picture a camera tile shows with a sample: decoded for the tile's
// height, or kept where the tile shows that very picture already. A tile
// scales it straight into its own pixels, so it is kept nowhere else.
struct TilePicture {
    DbHandle handle = DB_INVALID_HANDLE;
    DbPictureId id{};                   // all zero: none
    int fullWidth = 0, fullHeight = 0;  // the stored picture's size
    // Decoded RGB, width x height x 3; owned by the archive library and
    // valid until its next picture decode on this thread. Null when kept
    // or when there is no picture.
    const uint8_t* rgb = nullptr;
    int width = 0, height = 0;
    bool kept = false;  // the picture shown already

    bool HasPicture() const { return rgb || kept; }
    // The same stored picture of the same opening of its database.
    bool Names(const TilePicture& other) const;
};

// Reads the sample of database at `at` into buffer, as ReadSample with a
// picture does, and the picture shown with it: kept (not decoded) when it
// is the one `shown` names (the picture a tile shows intact, or null),
// else decoded at the smallest of the decoder's
// fast reduced sizes that is at least height high. False when there is no
// picture to show (none, or it no longer decodes).
bool ReadTilePicture(const DataSession& session, int database, const Instant& at, SampleBuffer& buffer, int height,
                     const TilePicture* shown, TilePicture& picture);
// The same at epoch ms, whatever the session's clock: they name either pass
// of an hour the local clock repeats.
bool ReadTilePicture(const DataSession& session, int database, int64_t epochMs, SampleBuffer& buffer, int height,
                     const TilePicture* shown, TilePicture& picture);
// Decodes the picture named by picture (kept or not) for a tile height.
bool DecodeTilePicture(int height, TilePicture& picture);

// The pixels of a picture, sharing its ownership; null for none.
std::shared_ptr<const PicturePixels> PixelsOf(const std::shared_ptr<const ShownPicture>& picture);
