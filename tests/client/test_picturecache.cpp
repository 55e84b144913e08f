// The pictures shown in the windows' slots: decoded once, kept within a
// bound, decoded again when the picture shown changes, and decoded at a
// reduced size that looks like the full one scaled down.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/sample.h"
#include "data/session.h"
#include "scene.h"
#include "signals.h"
#include "tempdir.h"
#include "video.h"
#include "video/model/picturecache.h"
#include "writer.h"

namespace {

PictureKey Key(int64_t instant, uint64_t offset, int width = 10, int height = 10) {
    PictureKey k;
    k.handle = 1;
    k.id.instant = instant;
    k.id.file = 7;
    k.id.offset = offset;
    k.id.size = 100;
    k.width = width;
    k.height = height;
    return k;
}

ShownPicture Picture(int width, int height, uint32_t pixel) {
    ShownPicture p;
    p.fullWidth = width;
    p.fullHeight = height;
    p.pixels.width = width;
    p.pixels.height = height;
    p.pixels.pixels.assign(static_cast<size_t>(width) * height, pixel);
    return p;
}

} // namespace

TEST(PictureCache, HitsMissesAndEvictionAtItsBound) {
    // Room for three pictures of 10 x 10.
    PictureCache cache(3 * 100 * sizeof(uint32_t));
    EXPECT_EQ(cache.Find(Key(1000, 0)), nullptr);
    for (int i = 0; i < 3; ++i) cache.Put(Key(1000 + i, 100u * i), Picture(10, 10, PackPixel(i, 0, 0)));
    EXPECT_EQ(cache.Count(), 3u);
    // The same picture at another size, or another picture, is not kept.
    EXPECT_EQ(cache.Find(Key(1000, 0, 20, 10)), nullptr);
    EXPECT_EQ(cache.Find(Key(1000, 100)), nullptr);
    // Picture 0 used again, so picture 1 is the least recently used.
    std::shared_ptr<const ShownPicture> p0 = cache.Find(Key(1000, 0));
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(p0->pixels.At(3, 3), PackPixel(0, 0, 0));
    cache.Put(Key(1003, 300), Picture(10, 10, PackPixel(3, 0, 0)));
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Bytes(), 3 * 100 * sizeof(uint32_t));
    EXPECT_EQ(cache.Find(Key(1001, 100)), nullptr);
    EXPECT_NE(cache.Find(Key(1000, 0)), nullptr);
    EXPECT_NE(cache.Find(Key(1002, 200)), nullptr);
    ASSERT_NE(cache.Find(Key(1003, 300)), nullptr);
    // A picture larger than the bound stays alone; one dropped stays valid
    // for whoever still holds it.
    const std::shared_ptr<const ShownPicture> held = cache.Find(Key(1002, 200));
    cache.Put(Key(2000, 0), Picture(40, 40, PackPixel(9, 9, 9)));
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(held->pixels.At(9, 9), PackPixel(2, 0, 0));
    // The storage of a dropped picture nobody holds is handed on once (the
    // last one dropped, picture 3 or 0); a held one keeps its own.
    const std::vector<uint32_t> storage = cache.TakeStorage();
    EXPECT_EQ(storage.size(), 100u);
    EXPECT_NE(storage[0], PackPixel(2, 0, 0));
    EXPECT_TRUE(cache.TakeStorage().empty());
    EXPECT_NE(cache.Find(Key(2000, 0)), nullptr);
    // Putting a key again replaces its picture.
    cache.Put(Key(2000, 0), Picture(10, 10, PackPixel(1, 1, 1)));
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(cache.Bytes(), 100 * sizeof(uint32_t));
}

namespace {

// A camera written with the recorder's writer: records every 250 ms and a
// picture of the scene at the instants the test chooses.
struct PictureStation {
    testsupport::TempDir dir;
    dvrdb::Writer writer;
    DataSession session;
    int width, height;

    PictureStation(int w, int h) : width(w), height(h) {
        std::string error;
        EXPECT_TRUE(writer.Create(Folder(), station::MakeConfig(1, 250, 12, w, h, 1), &error)) << error;
    }
    std::string Folder() const { return dir.path() + "/cam1"; }
    void Record(int64_t epochMs, bool picture) {
        std::vector<uint8_t> record(static_cast<size_t>(writer.Config().recordSize), 0);
        EXPECT_TRUE(writer.WriteRecord(epochMs, record.data()));
        if (!picture) return;
        std::vector<uint8_t> rgb, jpeg;
        station::RenderScene(1, epochMs, width, height, rgb);
        ASSERT_TRUE(dvrdb::EncodeJpeg(rgb.data(), width, height, 80, jpeg));
        EXPECT_TRUE(writer.WritePicture(epochMs, jpeg.data(), jpeg.size()));
    }
    void Connect() {
        const std::string f = Folder();
        const char* paths[4] = {f.c_str(), "", "", ""};
        session.Reconnect(paths);
        session.SetGmt(true);
    }
};

Instant UtcInstant(int64_t epochMs) {
    Instant at;
    dvrdb::EpochMsToUtcInstant(epochMs, at.day, at.time);
    return at;
}

} // namespace

TEST(PictureCache, DecodesOnlyWhenThePictureShownChanges) {
    PictureStation st(64, 48);
    const int64_t t0 = dvrdb::UtcInstantToEpochMs(dvrdb::DayNumberOf(2024, 3, 5), 36000000);
    for (int k = 0; k < 8; ++k) st.Record(t0 + 250 * k, k == 0);
    st.Connect();
    SampleBuffer buffer;
    InitBuffer(buffer);
    PictureCache cache;
    const Instant at = UtcInstant(t0 + 1000);
    std::shared_ptr<const ShownPicture> p = ReadShownPicture(st.session, 0, at, buffer, 32, 24, cache);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fullWidth, 64);
    EXPECT_EQ(p->pixels.width, 32);
    EXPECT_EQ(StatusWord(buffer), kCurrentSample);
    // The same instant, and another instant that shows the same picture.
    EXPECT_NE(ReadShownPicture(st.session, 0, at, buffer, 32, 24, cache), nullptr);
    EXPECT_NE(ReadShownPicture(st.session, 0, UtcInstant(t0 + 1500), buffer, 32, 24, cache), nullptr);
    EXPECT_EQ(cache.Decodes(), 1u);
    EXPECT_EQ(cache.Hits(), 2u);
    // A newer picture recorded before the instant changes what it shows.
    st.Record(t0 + 500, true);
    std::shared_ptr<const ShownPicture> changed = ReadShownPicture(st.session, 0, at, buffer, 32, 24, cache);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(cache.Decodes(), 2u);
    // The own shape at a height: the stored picture's width to height.
    std::shared_ptr<const ShownPicture> shaped = ReadShownPicture(st.session, 0, at, buffer, 0, 30, cache);
    ASSERT_NE(shaped, nullptr);
    EXPECT_EQ(shaped->pixels.width, 40);
    EXPECT_EQ(shaped->pixels.height, 30);
    // Long after the picture: expired, as a read with the picture says.
    ReadShownPicture(st.session, 0, UtcInstant(t0 + 1750 + 60000), buffer, 32, 24, cache);
    SampleBuffer plain;
    InitBuffer(plain);
    int32_t w = 0, h = 0;
    uint8_t* rgb = nullptr;
    ReadSample(st.session, st.session.Handle(0), UtcInstant(t0 + 1750 + 60000), plain, &w, &h, &rgb);
    EXPECT_EQ(StatusWord(buffer), StatusWord(plain));
    // No database: no picture.
    EXPECT_EQ(ReadShownPicture(st.session, 2, at, buffer, 32, 24, cache), nullptr);
    FreeBuffer(plain);
    FreeBuffer(buffer);
    st.writer.Close();
    st.session.CloseAllDatabases();
}

// A camera tile's picture: decoded when the tile shows none or another,
// kept (not decoded, its stored size carried on) while the tile shows it.
TEST(PictureCache, TilePictureDecodedOnlyWhenTheTileShowsAnother) {
    PictureStation st(64, 48);
    const int64_t t0 = dvrdb::UtcInstantToEpochMs(dvrdb::DayNumberOf(2024, 3, 5), 36000000);
    for (int k = 0; k < 8; ++k) st.Record(t0 + 250 * k, k == 0);
    st.Connect();
    SampleBuffer buffer;
    InitBuffer(buffer);
    TilePicture first, again, later;
    ASSERT_TRUE(ReadTilePicture(st.session, 0, UtcInstant(t0 + 1000), buffer, 24, nullptr, first));
    EXPECT_FALSE(first.kept);
    ASSERT_NE(first.rgb, nullptr);
    EXPECT_EQ(first.width, 32);  // the half size still covers 24 rows
    EXPECT_EQ(first.fullWidth, 64);
    // Another instant showing the same picture, in a tile that shows it.
    ASSERT_TRUE(ReadTilePicture(st.session, 0, UtcInstant(t0 + 1500), buffer, 24, &first, again));
    EXPECT_TRUE(again.kept);
    EXPECT_EQ(again.rgb, nullptr);
    EXPECT_EQ(again.fullWidth, 64);
    EXPECT_EQ(again.fullHeight, 48);
    EXPECT_EQ(StatusWord(buffer), kCurrentSample);
    // A newer picture, or a tile that shows none: decoded.
    st.Record(t0 + 500, true);
    ASSERT_TRUE(ReadTilePicture(st.session, 0, UtcInstant(t0 + 1000), buffer, 24, &first, later));
    EXPECT_FALSE(later.kept);
    EXPECT_NE(later.rgb, nullptr);
    ASSERT_TRUE(ReadTilePicture(st.session, 0, UtcInstant(t0 + 1500), buffer, 24, nullptr, again));
    EXPECT_FALSE(again.kept);
    // The same name from another opening of the database is not kept.
    TilePicture reopened;
    st.Connect();
    ASSERT_TRUE(ReadTilePicture(st.session, 0, UtcInstant(t0 + 1500), buffer, 24, &later, reopened));
    EXPECT_FALSE(reopened.kept);
    // No database: no picture.
    EXPECT_FALSE(ReadTilePicture(st.session, 2, UtcInstant(t0 + 1500), buffer, 24, nullptr, again));
    EXPECT_FALSE(again.HasPicture());
    FreeBuffer(buffer);
    st.writer.Close();
    st.session.CloseAllDatabases();
}

TEST(PictureCache, ReducedDecodeLooksLikeTheFullOneScaledDown) {
    struct Case {
        int slotWidth, slotHeight, decodedWidth;
    } cases[] = {{198, 132, 320}, {160, 120, 160}, {300, 240, 320}, {640, 480, 640}, {0, 396, 640}, {80, 60, 80}};
    PictureStation st(640, 480);
    const int64_t t0 = dvrdb::UtcInstantToEpochMs(dvrdb::DayNumberOf(2024, 3, 5), 36000000);
    st.Record(t0, true);
    st.Connect();
    SampleBuffer buffer;
    InitBuffer(buffer);
    DbPictureId id{};
    ASSERT_TRUE(ReadSampleAndPictureId(st.session, st.session.Handle(0), UtcInstant(t0), buffer, id));
    for (const Case& c : cases) {
        int32_t w = 0, h = 0, fw = 0, fh = 0;
        uint8_t* rgb = nullptr;
        ASSERT_TRUE(dbDecodePicture(st.session.Handle(0), &id, 0, 0, &w, &h, &fw, &fh, &rgb));
        ASSERT_EQ(w, 640);
        const std::vector<uint8_t> full(rgb, rgb + static_cast<size_t>(w) * h * 3);
        ASSERT_TRUE(dbDecodePicture(st.session.Handle(0), &id, c.slotWidth, c.slotHeight, &w, &h, &fw, &fh, &rgb));
        EXPECT_EQ(w, c.decodedWidth);
        EXPECT_EQ(fw, 640);
        const int dw = c.slotWidth > 0 ? c.slotWidth : FitWidth(640, 480, c.slotHeight);
        PicturePixels a, b;
        ASSERT_TRUE(ScalePicture(full.data(), 640, 480, dw, c.slotHeight, a));
        ASSERT_TRUE(ScalePicture(rgb, w, h, dw, c.slotHeight, b));
        // The mean difference of a channel stays small; the scene's edges
        // may move by a pixel.
        double sum = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const uint32_t p = a.pixels[i], q = b.pixels[i];
            sum += std::abs(PixelRed(p) - PixelRed(q)) + std::abs(PixelGreen(p) - PixelGreen(q)) +
                   std::abs(PixelBlue(p) - PixelBlue(q));
        }
        const double mean = sum / (3.0 * a.pixels.size());
        EXPECT_LT(mean, 6.0) << c.slotWidth << "x" << c.slotHeight;
        std::printf("slot %dx%d decoded %dx%d mean difference %.2f\n", dw, c.slotHeight, w, h, mean);
    }
    // A name that no longer matches what is stored decodes nothing.
    DbPictureId stale = id;
    stale.offset += 1;
    int32_t w = 0, h = 0, fw = 0, fh = 0;
    uint8_t* rgb = nullptr;
    EXPECT_EQ(dbDecodePicture(st.session.Handle(0), &stale, 0, 0, &w, &h, &fw, &fh, &rgb), 0);
    EXPECT_EQ(rgb, nullptr);
    FreeBuffer(buffer);
    st.writer.Close();
    st.session.CloseAllDatabases();
}
