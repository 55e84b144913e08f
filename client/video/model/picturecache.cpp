/*
 * Looks up, decodes and keeps the pictures that windows and camera tiles show. ReadShownPicture
 * and ReadShownPictureUtc differ only in how the sample is read. Both pass through ReadShown,
 * which asks the cache by handle, picture id and shown size, and decodes and scales only on a
 * miss. Put evicts the least recently used pictures and saves their freed storage for TakeStorage.
 * Tile pictures bypass the cache: a tile reuses the picture it shows when the ids match, and
 * otherwise decodes one for its height.
 */
#include "video/model/picturecache.h"

#include <functional>

bool SamePictureId(const DbPictureId& a, const DbPictureId& b) {
    return a.instant == b.instant && a.file == b.file && a.offset == b.offset && a.size == b.size;
}

bool operator==(const PictureKey& a, const PictureKey& b) {
    return a.handle == b.handle && SamePictureId(a.id, b.id) && a.width == b.width && a.height == b.height;
}

// Each field that operator== compares feeds the hash, so equal keys hash alike; width and height
// share one word.
size_t PictureCache::KeyHash::operator()(const PictureKey& k) const {
    uint64_t h = static_cast<uint64_t>(k.id.instant) * 0x9E3779B97F4A7C15ull;
    for (const uint64_t v : {k.id.file, k.id.offset, static_cast<uint64_t>(k.id.size), static_cast<uint64_t>(k.handle),
                             static_cast<uint64_t>(static_cast<uint32_t>(k.width)) << 32 |
                                 static_cast<uint32_t>(k.height)})
        h = (h ^ v) * 0x100000001B3ull + (h >> 29);
    return static_cast<size_t>(h);
}

std::shared_ptr<const ShownPicture> PictureCache::Find(const PictureKey& key) {
    const auto it = m_index.find(key);
    if (it == m_index.end()) return nullptr;
    // splice relinks the node in place, so the iterator m_index holds for this entry stays valid.
    m_order.splice(m_order.begin(), m_order, it->second);
    ++m_hits;
    return it->second->picture;
}

std::shared_ptr<const ShownPicture> PictureCache::Put(const PictureKey& key, ShownPicture&& picture) {
    const auto found = m_index.find(key);
    // A key kept already is replaced, its bytes subtracted first, so each key is counted only
    // once.
    if (found != m_index.end()) {
        m_bytes -= BytesOf(*found->second->picture);
        m_order.erase(found->second);
        m_index.erase(found);
    }
    m_order.push_front(Entry{key, std::make_shared<ShownPicture>(std::move(picture))});
    m_index.emplace(key, m_order.begin());
    m_bytes += BytesOf(*m_order.front().picture);
    // One entry always stays: with the 16 MiB default bound, a single 20 MiB picture is kept and
    // returned, and m_bytes then exceeds the bound.
    while (m_bytes > m_maxBytes && m_order.size() > 1) {
        Entry& last = m_order.back();
        m_bytes -= BytesOf(*last.picture);
        // The only holder: nothing can read its pixels any more.
        if (last.picture.use_count() == 1) m_spare = std::move(last.picture->pixels.pixels);
        m_index.erase(last.key);
        m_order.pop_back();
    }
    return m_order.front().picture;
}

std::vector<uint32_t> PictureCache::TakeStorage() { return std::move(m_spare); }

std::shared_ptr<const PicturePixels> PixelsOf(const std::shared_ptr<const ShownPicture>& picture) {
    if (!picture) return nullptr;
    // Aliasing constructor: the pointer aims at the pixels but shares ownership of the whole
    // ShownPicture, which stays alive while the pixels are held.
    return std::shared_ptr<const PicturePixels>(picture, &picture->pixels);
}

namespace {

// read: the sample into the buffer and the picture's id, false for none.
template <typename Read>
std::shared_ptr<const ShownPicture> ReadShown(DbHandle handle, const Read& read, int width, int height,
                                              PictureCache& cache) {
    PictureKey key;
    key.handle = handle;
    key.width = width;
    key.height = height;
    // The sample is read before the size is checked, so the buffer is filled even when no picture
    // comes back; width 0 passes, meaning the picture's own shape.
    if (!read(key.id) || height <= 0 || width < 0) return nullptr;
    if (std::shared_ptr<const ShownPicture> kept = cache.Find(key)) return kept;
    int32_t w = 0, h = 0, fw = 0, fh = 0;
    uint8_t* rgb = nullptr;
    // Counted before decoding, so a decode that fails also counts as a miss.
    cache.CountDecode();
    if (!dbDecodePicture(handle, &key.id, width, height, &w, &h, &fw, &fh, &rgb)) return nullptr;
    ShownPicture p;
    // ScalePicture resizes this vector, so storage reclaimed from a dropped picture serves the new
    // pixels when it is large enough.
    p.pixels.pixels = cache.TakeStorage();
    p.fullWidth = fw;
    p.fullHeight = fh;
    // With width 0, a 1920 x 1080 picture shown 132 high becomes 234 wide (1920 / 1080 x 132 =
    // 234.67, truncated).
    const int dw = width > 0 ? width : FitWidth(fw, fh, height);
    // Failures return before Put, so nothing is kept for the key and the next look-up decodes
    // again.
    if (!ScalePicture(rgb, w, h, dw, height, p.pixels)) return nullptr;
    return cache.Put(key, std::move(p));
}

} // namespace

std::shared_ptr<const ShownPicture> ReadShownPicture(const DataSession& session, int database, const Instant& at,
                                                     SampleBuffer& buffer, int width, int height, PictureCache& cache) {
    const DbHandle handle = session.Handle(database);
    return ReadShown(
        handle, [&](DbPictureId& id) { return ReadSampleAndPictureId(session, handle, at, buffer, id); }, width,
        height, cache);
}

std::shared_ptr<const ShownPicture> ReadShownPictureUtc(const DataSession& session, int database,
                                                        const Instant& utcAt, SampleBuffer& buffer, int width,
                                                        int height, PictureCache& cache) {
    const DbHandle handle = session.Handle(database);
    return ReadShown(
        handle, [&](DbPictureId& id) { return ReadSampleAndPictureIdUtc(handle, utcAt, buffer, id); }, width, height,
        cache);
}

// An invalid handle never matches, so tiles without an open database never count as showing the
// same picture.
bool TilePicture::Names(const TilePicture& o) const {
    return handle == o.handle && handle != DB_INVALID_HANDLE && SamePictureId(id, o.id);
}

namespace {

// The picture of a tile once its sample is read: kept when shown names it,
// else decoded.
bool TilePictureRead(int height, const TilePicture* shown, TilePicture& picture) {
    // For a kept picture only the stored size is copied from shown; rgb stays null from the
    // callers' reset.
    if (shown && picture.Names(*shown)) {
        picture.fullWidth = shown->fullWidth;
        picture.fullHeight = shown->fullHeight;
        picture.kept = true;
        return true;
    }
    return DecodeTilePicture(height, picture);
}

} // namespace

bool ReadTilePicture(const DataSession& session, int database, const Instant& at, SampleBuffer& buffer, int height,
                     const TilePicture* shown, TilePicture& picture) {
    // Reset so that a failed read leaves nothing of an earlier picture behind.
    picture = TilePicture();
    picture.handle = session.Handle(database);
    return ReadSampleAndPictureId(session, picture.handle, at, buffer, picture.id) &&
           TilePictureRead(height, shown, picture);
}

bool ReadTilePicture(const DataSession& session, int database, int64_t epochMs, SampleBuffer& buffer, int height,
                     const TilePicture* shown, TilePicture& picture) {
    picture = TilePicture();
    picture.handle = session.Handle(database);
    return ReadSampleAndPictureIdUtc(picture.handle, InstantOfEpochMs(epochMs, true), buffer, picture.id) &&
           TilePictureRead(height, shown, picture);
}

bool DecodeTilePicture(int height, TilePicture& picture) {
    // Cleared first so that any failure leaves HasPicture false.
    picture.kept = false;
    picture.rgb = nullptr;
    int32_t w = 0, h = 0, fw = 0, fh = 0;
    uint8_t* rgb = nullptr;
    if (height <= 0 || !dbDecodePicture(picture.handle, &picture.id, 0, height, &w, &h, &fw, &fh, &rgb) || w <= 0 ||
        h <= 0)
        return false;
    picture.rgb = rgb;
    picture.width = w;
    picture.height = h;
    picture.fullWidth = fw;
    picture.fullHeight = fh;
    return true;
}
