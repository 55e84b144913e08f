#include "video/cameraview.h"

#include <cstring>
#include <vector>

#include "video/picturepaint.h"
#include "widgets/text.h"

namespace {
const wxColour kFill(221, 221, 221);
} // namespace

wxPoint ParameterLinePosition(int k, int w, int h) {
    switch (k) {
    case 0: return wxPoint(20, h - 50);
    case 1: return wxPoint(20, h - 35);
    case 2: return wxPoint(w / 2 + 50, h - 50);
    default: return wxPoint(w / 2 + 50, h - 35);
    }
}

std::string ParameterLineText(const CameraFrame& f, int k) {
    if (!f.sample || !f.catalogue || k < 0 || k >= static_cast<int>(f.references.size())) return std::string();
    const std::string& ref = f.references[static_cast<size_t>(k)];
    const ParamRecord* r = FindCatalogueEntry(*f.catalogue, ref.c_str());
    if (!r) return std::string();
    // The ProgID is the reference after its first blank.
    const size_t blank = ref.find(' ');
    const std::string progId = blank == std::string::npos ? ref : ref.substr(blank + 1);
    const SampleSection& third = f.sample->section[2];
    std::string value;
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
    const uint16_t status = f.sample ? StatusWord(*f.sample) : kCurrentSample;
    if ((f.picture || f.scaled) && f.width > 0 && f.height > 0) {
        const int ph = CameraPictureHeight(h);
        const int pw = FitWidth(f.width, f.height, ph);
        l.picture = wxRect(((w - 20) - pw - 4) / 2 + 12, 12, pw, ph);
        l.hasPicture = true;
        l.expiredBox = f.sample && status == 0;
    }
    if (f.sample && IsCurrent(status))
        for (int k = 0; k < static_cast<int>(f.references.size()) && k < 4; ++k)
            l.lines[static_cast<size_t>(k)] = ParameterLineText(f, k);
    return l;
}

namespace {

const wxColour kFrameColour(0, 128, 0);

void DrawPicturePart(wxDC& dc, const CameraLayout& l, const CameraFrame& f, PicturePixels& scratch) {
    const int w = l.w, h = l.h;
    if (l.hasPicture) {
        if (f.scaled && f.scaled->width == l.picture.width && f.scaled->height == l.picture.height)
            DrawPicturePixels(dc, *f.scaled, l.picture.x, l.picture.y);
        else if (f.picture)
            DrawScaledPicture(dc, f.picture, f.width, f.height, l.picture.x, l.picture.y, l.picture.width,
                              l.picture.height, scratch);
        else
            FillPixels(dc, l.picture, kFill);  // scaled for another size: shown at the next refresh
        if (l.expiredBox) {
            DrawBox(dc, wxRect(w / 2 - 60, (h - 80) / 2 - 5, 145, 25), kFrameColour, &kFill);
            dc.SetTextForeground(*wxBLACK);
            DrawTextFast(dc, "Image has expired", w / 2 - 50, (h - 80) / 2);
        }
    } else {
        dc.SetTextForeground(*wxBLACK);
        DrawTextFast(dc, "No image", w / 2 - 20, (h - 80) / 2);
    }
}

const wxColour kLineColour(34, 68, 34);

// Parameter line k in the line colour; l receives where its pixels went.
void DrawParameterLine(wxDC& dc, CameraLayout& l, int k) {
    const size_t i = static_cast<size_t>(k);
    l.lineInks[i] = wxRect();
    if (l.lines[i].empty()) return;
    const wxPoint at = ParameterLinePosition(k, l.w, l.h);
    DrawTextFast(dc, ToUi(l.lines[i]), at.x, at.y, &l.lineInks[i]);
}

// The caption and the parameter lines, all below the picture frame; l
// receives where they put their pixels.
void DrawTextPart(wxDC& dc, CameraLayout& l, int camera) {
    dc.SetTextForeground(*wxBLACK);
    DrawTextFast(dc, wxString::Format("Camera %d", camera + 1), l.w / 2 - 20, l.h - 20, &l.captionInk);
    dc.SetTextForeground(kLineColour);
    for (int k = 0; k < 4; ++k) DrawParameterLine(dc, l, k);
}

// Below the picture frame, where the texts go.
wxRect TextBand(int w, int h) { return wxRect(0, h - 70, w, 70); }

void DrawWhole(wxDC& dc, CameraLayout& l, const CameraFrame& f, PicturePixels& scratch) {
    // The background and the picture frame's outline; the pixels under the
    // picture are left to the picture.
    FillAround(dc, wxRect(0, 0, l.w, l.h), l.picture, kFill);
    DrawBox(dc, wxRect(10, 10, l.w - 20, l.h - 80), kFrameColour, nullptr);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawPicturePart(dc, l, f, scratch);
    DrawTextPart(dc, l, f.camera);
}

bool Touches(const wxRect& a, const wxRect& b) { return !a.IsEmpty() && !b.IsEmpty() && a.Intersects(b); }

// Redraws the parameter lines whose text changed from drawn to now, each
// over its own erased rectangle; false (with the band as it was or partly
// redrawn) where an old or new line's pixels touch another text's or leave
// the band, so that only a redrawing of the whole band gives what a whole
// drawing gives.
bool RedrawChangedLines(wxDC& dc, const CameraLayout& drawn, CameraLayout& now, const wxRect& band) {
    std::array<bool, 4> changed{};
    for (size_t i = 0; i < 4; ++i) changed[i] = drawn.lines[i] != now.lines[i];
    // The texts left as they are.
    std::vector<wxRect> kept{drawn.captionInk};
    for (size_t i = 0; i < 4; ++i)
        if (!changed[i]) kept.push_back(drawn.lineInks[i]);
    auto clear = [&](const wxRect& r) {
        if (r.IsEmpty()) return true;
        if (!band.Contains(r)) return false;
        for (const wxRect& k : kept)
            if (Touches(r, k)) return false;
        return true;
    };
    for (size_t i = 0; i < 4; ++i)
        if (changed[i] && !clear(drawn.lineInks[i])) return false;
    for (size_t i = 0; i < 4; ++i)
        if (changed[i] && !drawn.lineInks[i].IsEmpty()) FillPixels(dc, drawn.lineInks[i], kFill);
    dc.SetTextForeground(kLineColour);
    // The new lines in the whole drawing's order, over erased pixels.
    for (int k = 0; k < 4; ++k) {
        const size_t i = static_cast<size_t>(k);
        if (!changed[i]) continue;
        DrawParameterLine(dc, now, k);
        if (!clear(now.lineInks[i])) return false;
    }
    return true;
}

} // namespace

void DrawCameraView(wxDC& dc, int w, int h, const CameraFrame& f, PicturePixels& scratch) {
    CameraLayout l = CameraViewLayout(f, w, h);
    DrawWhole(dc, l, f, scratch);
}

void RedrawCameraView(wxDC& dc, const CameraLayout& drawn, const CameraFrame& f, int w, int h,
                      PicturePixels& scratch, CameraLayout& now) {
    now = CameraViewLayout(f, w, h);
    // Only a picture of the same place, without the box, over a picture
    // leaves the rest of the tile as it was.
    const bool samePlace = drawn.w == w && drawn.h == h && drawn.hasPicture && now.hasPicture &&
                           drawn.picture == now.picture && !drawn.expiredBox && !now.expiredBox;
    if (!samePlace) {
        DrawWhole(dc, now, f, scratch);
        return;
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawPicturePart(dc, now, f, scratch);
    now.captionInk = drawn.captionInk;
    now.lineInks = drawn.lineInks;
    if (drawn.lines == now.lines) return;
    const wxRect band = TextBand(w, h);
    if (!RedrawChangedLines(dc, drawn, now, band)) {
        FillAround(dc, band, now.picture, kFill);
        DrawTextPart(dc, now, f.camera);
    }
}

CCameraView::CCameraView(wxWindow* parent, const wxPoint& pos, const wxSize& size, int camera)
    : COffscreenWindow(parent, pos, size, wxBORDER_RAISED), m_camera(camera) {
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
    Show(f);
}

void CCameraView::ShowSample(const SampleBuffer* sample, const ShownPicture* picture,
                             const std::vector<std::string>& references, const ParamCatalogue* catalogue) {
    CameraFrame f;
    f.sample = sample;
    if (picture) {
        f.scaled = &picture->pixels;
        f.width = picture->fullWidth;
        f.height = picture->fullHeight;
    }
    f.camera = m_camera;
    f.references = references;
    f.catalogue = catalogue;
    Show(f);
}

void CCameraView::Show(const CameraFrame& f) {
    const wxSize s = DrawSize();
    if (s.x > 0 && s.y > 0) {
        CameraLayout now;
        RedrawCameraView(OffscreenDC(), m_drawn, f, s.x, s.y, m_scratch, now);
        m_drawn = now;
    }
    Refresh(false);
}
