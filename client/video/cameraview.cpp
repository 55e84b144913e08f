/*
 * Lays out and draws one camera tile: a picture scaled into a framed area with an expired or
 * no-image notice, a caption, and up to four parameter lines. CameraViewLayout computes where
 * everything goes. DrawCameraView draws a whole tile, while RedrawCameraView compares the new
 * layout with the one last drawn and repaints only what changed, using kept glyphs for the texts.
 * CCameraView keeps the last layout in m_drawn and the shown picture in m_shown, so ReadShown can
 * pass on which picture is already on screen.
 */
#include "video/cameraview.h"

#include <cstring>
#include <string>

#include "video/picturepaint.h"
#include "widgets/text.h"

namespace {
const wxColour kFill(221, 221, 221);
} // namespace

// The places form two rows 15 pixels apart in two columns: the left column at x 20, the right at
// the middle plus 50. Any k beyond 2 falls to the lower right place.
wxPoint ParameterLinePosition(int k, int w, int h) {
    switch (k) {
    case 0: return wxPoint(20, h - 50);
    case 1: return wxPoint(20, h - 35);
    case 2: return wxPoint(w / 2 + 50, h - 50);
    default: return wxPoint(w / 2 + 50, h - 35);
    }
}

std::string ParameterLineText(const CameraFrame& f, int k) {
    // Returns empty on a missing sample or catalogue, an index outside the references, or a
    // reference not in the catalogue. An empty text means no line is drawn.
    if (!f.sample || !f.catalogue || k < 0 || k >= static_cast<int>(f.references.size())) return std::string();
    const std::string& ref = f.references[static_cast<size_t>(k)];
    const ParamRecord* r = FindCatalogueEntry(*f.catalogue, ref.c_str());
    if (!r) return std::string();
    // The ProgID is the reference after its first blank.
    const size_t blank = ref.find(' ');
    // A reference without a blank is used whole as the ProgID.
    const std::string progId = blank == std::string::npos ? ref : ref.substr(blank + 1);
    const SampleSection& third = f.sample->section[2];
    std::string value;
    // Without decoded data, the section's text field is used up to its first NUL, or its full size
    // when it has none.
    if (third.data) {
        std::string format;
        DecodedValue v = ValueByName(third, progId.c_str(), &format);
        value = FormatValue(v, format.c_str());
    } else {
        value.assign(third.text, strnlen(third.text, sizeof third.text));
    }
    return std::string(r->label) + " = " + value;
}

CameraLayout CameraViewLayout(const CameraFrame& f, int w, int h) {
    CameraLayout l;
    l.w = w;
    l.h = h;
    // Without a sample the status counts as current, yet no lines follow, since they need a
    // sample.
    const uint16_t status = f.sample ? StatusWord(*f.sample) : kCurrentSample;
    // The stored size, when given, sets the shape, so a picture decoded smaller takes the same
    // place.
    const int fw = f.fullWidth > 0 ? f.fullWidth : f.width, fh = f.fullHeight > 0 ? f.fullHeight : f.height;
    if ((f.picture || f.pictureKept) && fw > 0 && fh > 0) {
        const int ph = CameraPictureHeight(h);
        const int pw = FitWidth(fw, fh, ph);
        // The picture is centred inside the frame: for w = 200 and pw = 100, x = (180 - 100 - 4) /
        // 2 + 12 = 50.
        l.picture = wxRect(((w - 20) - pw - 4) / 2 + 12, 12, pw, ph);
        l.hasPicture = true;
        l.pictureIntact = f.picture || f.pictureKept;
        // The expired box appears only for a sample whose status word is 0.
        l.expiredBox = f.sample && status == 0;
    }
    // Parameter lines appear only for a current sample, and at most four of them.
    if (f.sample && IsCurrent(status))
        for (int k = 0; k < static_cast<int>(f.references.size()) && k < 4; ++k)
            l.lines[static_cast<size_t>(k)] = ParameterLineText(f, k);
    return l;
}

namespace {

const wxColour kFrameColour(0, 128, 0);
const wxColour kLineColour(34, 68, 34);

// Draws the tile's texts, all over the tile's fill colour.
class TileTexts {
public:
    virtual ~TileTexts() = default;
    virtual void Draw(const std::string& text, const wxColour& colour, int x, int y) = 0;
};

// Straight through a device context.
class ContextTexts : public TileTexts {
public:
    explicit ContextTexts(wxDC& dc) : m_dc(dc) {}
    void Draw(const std::string& text, const wxColour& colour, int x, int y) override {
        m_dc.SetTextForeground(colour);
        DrawTextFast(m_dc, ToUi(text), x, y);
    }

private:
    wxDC& m_dc;
};

// From kept glyphs: the same pixels, without laying the texts out again.
class KeptGlyphTexts : public TileTexts {
public:
    KeptGlyphTexts(wxDC& dc, GlyphTexts& glyphs) : m_dc(dc), m_glyphs(glyphs) {}
    void Draw(const std::string& text, const wxColour& colour, int x, int y) override {
        m_dc.SetTextForeground(colour);
        m_glyphs.Draw(m_dc, text, x, y);
    }

private:
    wxDC& m_dc;
    GlyphTexts& m_glyphs;
};

void DrawPicturePart(wxDC& dc, TileTexts& texts, const CameraLayout& l, const CameraFrame& f, PicturePixels& scratch) {
    const int w = l.w, h = l.h;
    if (l.hasPicture) {
        if (f.picture)
            DrawScaledPicture(dc, f.picture, f.width, f.height, l.picture.x, l.picture.y, l.picture.width,
                              l.picture.height, scratch);
        else if (!f.pictureKept)
            FillPixels(dc, l.picture, kFill);  // no pixels at hand
        // The box is drawn after the picture so it stays on top of it.
        if (l.expiredBox) {
            DrawBox(dc, wxRect(w / 2 - 60, (h - 80) / 2 - 5, 145, 25), kFrameColour, &kFill);
            texts.Draw("Image has expired", *wxBLACK, w / 2 - 50, (h - 80) / 2);
        }
    } else {
        texts.Draw("No image", *wxBLACK, w / 2 - 20, (h - 80) / 2);
    }
}

// The caption and the parameter lines, all below the picture frame.
void DrawTextPart(TileTexts& texts, const CameraLayout& l, int camera) {
    // Cameras are numbered from 1 in the caption.
    texts.Draw("Camera " + std::to_string(camera + 1), *wxBLACK, l.w / 2 - 20, l.h - 20);
    for (int k = 0; k < 4; ++k) {
        const std::string& line = l.lines[static_cast<size_t>(k)];
        if (line.empty()) continue;
        const wxPoint at = ParameterLinePosition(k, l.w, l.h);
        texts.Draw(line, kLineColour, at.x, at.y);
    }
}

// Below the picture frame, where the texts go.
wxRect TextBand(int w, int h) { return wxRect(0, h - 70, w, 70); }

void DrawWhole(wxDC& dc, TileTexts& texts, const CameraLayout& l, const CameraFrame& f, PicturePixels& scratch) {
    // The background and the picture frame's outline; the pixels under the
    // picture are left to the picture.
    FillAround(dc, wxRect(0, 0, l.w, l.h), l.picture, kFill);
    // The frame outline stops 80 pixels above the bottom, leaving a band for the caption and the
    // lines.
    DrawBox(dc, wxRect(10, 10, l.w - 20, l.h - 80), kFrameColour, nullptr);
    // Texts are drawn without a background box.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawPicturePart(dc, texts, l, f, scratch);
    DrawTextPart(texts, l, f.camera);
}

} // namespace

void DrawCameraView(wxDC& dc, int w, int h, const CameraFrame& f, PicturePixels& scratch) {
    ContextTexts texts(dc);
    DrawWhole(dc, texts, CameraViewLayout(f, w, h), f, scratch);
}

void RedrawCameraView(wxDC& dc, GlyphTexts& glyphs, const CameraLayout& drawn, const CameraFrame& f, int w, int h,
                      PicturePixels& scratch, CameraLayout& now) {
    now = CameraViewLayout(f, w, h);
    KeptGlyphTexts texts(dc, glyphs);
    // Only a picture of the same place, under the same box or none, leaves
    // the rest of the tile as it was.
    const bool samePlace = drawn.w == w && drawn.h == h && drawn.hasPicture && now.hasPicture &&
                           drawn.picture == now.picture && drawn.expiredBox == now.expiredBox;
    // Any change of size, picture place or box, or a tile without a picture, is drawn whole.
    if (!samePlace) {
        if (!f.pictureKept) {
            DrawWhole(dc, texts, now, f, scratch);
        } else {
            // A kept picture elsewhere: its place is left empty.
            CameraFrame empty = f;
            empty.pictureKept = false;
            DrawWhole(dc, texts, now, empty, scratch);
            // The tile then shows no intact picture, so the next read does not offer it as already
            // shown.
            now.pictureIntact = false;
        }
        return;
    }
    // In the same place, new pixels go over the old ones, along with the expired box when there is
    // one. A kept picture is left alone.
    if (!f.pictureKept) {
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        DrawPicturePart(dc, texts, now, f, scratch);
    }
    // The text band is repainted only when a line's text changed. FillAround fills the band except
    // where it meets the picture's rectangle.
    if (drawn.lines == now.lines) return;
    FillAround(dc, TextBand(w, h), now.picture, kFill);
    DrawTextPart(texts, now, f.camera);
}

CCameraView::CCameraView(wxWindow* parent, const wxPoint& pos, const wxSize& size, int camera)
    : COffscreenWindow(parent, pos, size, wxBORDER_RAISED), m_camera(camera) {
    // A new tile starts with no sample and no picture, so it draws "No image" and the caption.
    ShowSample(nullptr, nullptr, 0, 0, {}, nullptr);
}

void CCameraView::ShowSample(const SampleBuffer* sample, const uint8_t* picture, int width, int height,
                             const std::vector<std::string>& references, const ParamCatalogue* catalogue) {
    CameraFrame f;
    f.sample = sample;
    f.picture = picture;
    f.width = width;
    f.height = height;
    f.camera = m_camera;
    f.references = references;
    f.catalogue = catalogue;
    Show(f, nullptr);
}

void CCameraView::ShowSample(const SampleBuffer* sample, const TilePicture& picture,
                             const std::vector<std::string>& references, const ParamCatalogue* catalogue) {
    CameraFrame f;
    f.sample = sample;
    // Without a picture the frame holds no pixels and no kept flag, so it lays out as "No image".
    if (picture.HasPicture()) {
        f.picture = picture.rgb;
        f.width = picture.width;
        f.height = picture.height;
        f.fullWidth = picture.fullWidth;
        f.fullHeight = picture.fullHeight;
        f.pictureKept = picture.kept;
    }
    f.camera = m_camera;
    f.references = references;
    f.catalogue = catalogue;
    Show(f, &picture);
}

TilePicture CCameraView::ReadShown(const DataSession& session, int database, const Instant& at,
                                   SampleBuffer& buffer) const {
    return ReadShown(session, database, EpochMsOf(at, session.Gmt()), buffer);
}

TilePicture CCameraView::ReadShown(const DataSession& session, int database, int64_t epochMs,
                                   SampleBuffer& buffer) const {
    const wxSize s = DrawSize();
    // The picture shown stays as it is only in a tile of the same size.
    const bool intact = m_drawn.pictureIntact && m_drawn.w == s.x && m_drawn.h == s.y;
    TilePicture p;
    // m_shown names the picture already on screen. It is passed only when intact, so only then may
    // the reader leave that picture undecoded.
    ReadTilePicture(session, database, epochMs, buffer, PictureHeight(), intact ? &m_shown : nullptr, p);
    // The expired box coming or going over a kept picture: drawn again whole.
    if (p.kept && (StatusWord(buffer) == 0) != m_drawn.expiredBox) DecodeTilePicture(PictureHeight(), p);
    return p;
}

void CCameraView::Show(const CameraFrame& f, const TilePicture* picture) {
    const wxSize s = DrawSize();
    // An empty drawing area skips the drawing, but the window is still refreshed.
    if (s.x > 0 && s.y > 0) {
        CameraLayout now;
        RedrawCameraView(OffscreenDC(), m_texts, m_drawn, f, s.x, s.y, m_scratch, now);
        m_drawn = now;
        // The picture the tile now shows in its place, named without its
        // pixels.
        m_shown = TilePicture();
        // Only a picture left intact is recorded. Otherwise m_shown stays empty, and the next
        // ReadShown decodes afresh.
        if (picture && m_drawn.pictureIntact) {
            m_shown = *picture;
            m_shown.rgb = nullptr;
            m_shown.kept = false;
        }
    }
    Refresh(false);
}
