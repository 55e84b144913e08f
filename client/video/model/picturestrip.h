// The picture strip's slots without a window: up to 20 still pictures
// across a time span, each with its instant, status word and place in the
// strip. The trend and table windows fill them; CVideoDiagram
// (video/videodiagram.h) draws them and plays a slot's instant on a double
// click.
//
// Filling a strip:
//   PictureStrip& s = diagram->Strip();
//   for (int i = 0; i < n; ++i) {
//       s.Place(i, left, width);                       // where slot i goes
//       s.Fill(i, at, status, rgb, w, h, 198, 132);    // its picture (rgb null: none)
//   }
//   s.EndAt(n);                                        // the strip ends after slot n-1
//   diagram->RedrawStrip();
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "data/instant.h"
#include "video/model/picture.h"

// One picture of a strip.
struct PictureSlot {
    int hasPicture = 0;     // 0: no picture at this instant
    uint16_t status = 0;    // status word of the sample (0: expired picture)
    // The picture, already scaled, ready to draw; shared with the cache it
    // came from. Bitmap() is empty without a picture.
    std::shared_ptr<const PicturePixels> picture;
    const PicturePixels& Bitmap() const;
    uint16_t day = 0;       // instant of the picture
    int32_t time = 0;
    int left = -1;          // x of the slot's left edge; -1: not used (ends the strip)
    int width = 0;          // width of the slot in pixels
};

constexpr int kStripSlots = 20;

// The time stamp under a picture: "dd.mm.yyyy  hh:mm:ss.mmm".
std::string TimeStampText(const Instant& at);

class PictureStrip {
public:
    // Slot i, 0..19 (an index outside is taken as the nearest slot).
    PictureSlot& Slot(int i) { return m_slots[Index(i)]; }
    const PictureSlot& Slot(int i) const { return m_slots[Index(i)]; }

    // Puts slot i at x = left, width pixels wide. Place and Fill do nothing
    // for an index outside 0..19.
    void Place(int i, int left, int width);
    // Stores the picture of an instant in slot i, scaled straight into the
    // slot's pixels at pictureWidth x pictureHeight. A null picture (or one
    // without a size) leaves the slot without a picture; the instant and
    // status are stored either way.
    void Fill(int i, const Instant& at, uint16_t status, const uint8_t* rgb, int width, int height, int pictureWidth,
              int pictureHeight);
    // Stores a picture ready to draw in slot i (null: none), as Fill does,
    // without copying it.
    void Show(int i, const Instant& at, uint16_t status, std::shared_ptr<const PicturePixels> picture);
    // Slots from count on are not used: the strip ends there.
    void EndAt(int count);

    // How many slots a strip w pixels wide draws: up to the first slot not
    // used or starting beyond w.
    int ShownSlots(int w) const;
    // The slot a double click at x plays in a strip w pixels wide: x divided
    // by the width of slot 0, or -1 when that falls beside the shown slots
    // or slot 0 has no width.
    int SlotAt(int x, int w) const;
    // The shown slot of a strip w pixels wide whose instant lies nearest
    // `at` (the earlier of two as near); -1 when no slot is shown.
    int NearestSlot(const Instant& at, int w) const;

    // The slot drawn with a frame around it (the one nearest the window's
    // cursor); -1 for none. An index outside 0..19 marks none.
    int Marked() const { return m_marked; }
    void Mark(int i) { m_marked = InRange(i) ? i : -1; }

private:
    static size_t Index(int i) { return static_cast<size_t>(i < 0 ? 0 : i >= kStripSlots ? kStripSlots - 1 : i); }
    static bool InRange(int i) { return i >= 0 && i < kStripSlots; }

    std::array<PictureSlot, kStripSlots> m_slots;
    int m_marked = -1;
};
