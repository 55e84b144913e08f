/*
 * Keeps the strip's twenty slots and answers where they lie. Fill scales raw RGB into new pixels,
 * while Show shares pixels scaled elsewhere; both store the instant and status even without a
 * picture. Place and EndAt set the layout that ShownSlots, SlotAt and NearestSlot read back for a
 * given strip width.
 */
#include "video/model/picturestrip.h"

#include <cstdio>

std::string TimeStampText(const Instant& at) {
    const DateParts p = Decompose(at);
    char text[48];
    // Zero padding keeps each field at a fixed width.
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d  %.2d:%.2d:%.2d.%.3d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second, p.ms);
    return text;
}

void PictureStrip::Place(int i, int left, int width) {
    if (!InRange(i)) return;
    PictureSlot& s = Slot(i);
    s.left = left;
    s.width = width;
}

void PictureStrip::Fill(int i, const Instant& at, uint16_t status, const uint8_t* rgb, int width, int height,
                        int pictureWidth, int pictureHeight) {
    if (!InRange(i)) return;
    PictureSlot& s = Slot(i);
    s.day = at.day;
    s.time = at.time;
    s.status = status;
    // New pixels each time: the slot's previous picture may still be shared with its holders, so
    // it is not written over.
    auto pixels = std::make_shared<PicturePixels>();
    s.hasPicture = ScalePicture(rgb, width, height, pictureWidth, pictureHeight, *pixels) ? 1 : 0;
    s.picture = s.hasPicture ? std::move(pixels) : nullptr;
}

const PicturePixels& PictureSlot::Bitmap() const {
    static const PicturePixels none;
    return picture ? *picture : none;
}

void PictureStrip::Show(int i, const Instant& at, uint16_t status, std::shared_ptr<const PicturePixels> picture) {
    if (!InRange(i)) return;
    PictureSlot& s = Slot(i);
    s.day = at.day;
    s.time = at.time;
    s.status = status;
    s.hasPicture = picture && !picture->Empty() ? 1 : 0;
    s.picture = s.hasPicture ? std::move(picture) : nullptr;
}

void PictureStrip::EndAt(int count) {
    for (int i = count < 0 ? 0 : count; i < kStripSlots; ++i) Slot(i).left = -1;
}

int PictureStrip::ShownSlots(int w) const {
    int n = 0;
    // Counting stops at the first unused slot or the first one starting past w, even when later
    // slots lie inside.
    while (n < kStripSlots && m_slots[static_cast<size_t>(n)].left != -1 && m_slots[static_cast<size_t>(n)].left <= w)
        ++n;
    return n;
}

int PictureStrip::SlotAt(int x, int w) const {
    const int width = m_slots[0].width;
    if (x < 0 || width <= 0) return -1;
    // Assumes every slot is as wide as slot 0: x = 450 with width 198 gives slot 2.
    const int i = x / width;
    return i < ShownSlots(w) ? i : -1;
}

int PictureStrip::NearestSlot(const Instant& at, int w) const {
    const int shown = ShownSlots(w);
    int best = -1;
    int64_t bestGap = 0;
    for (int i = 0; i < shown; ++i) {
        const PictureSlot& s = m_slots[static_cast<size_t>(i)];
        const int64_t d = ToMs(Instant{s.day, s.time}) - ToMs(at);
        const int64_t gap = d < 0 ? -d : d;
        // Only a strictly smaller gap replaces best, so the lower index wins a tie.
        if (best < 0 || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}
