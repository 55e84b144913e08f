#include "trends/bandpaint.h"

#include <algorithm>
#include <utility>

#include "widgets/fonts.h"
#include "widgets/text.h"

namespace {

const wxColour kBlack(0, 0, 0);
const wxColour kBlue(0, 0, 255);
const wxColour kUnits(177, 78, 29);
const wxColour kStrip(238, 238, 238);  // the scale strip: kPanelPixel
constexpr uint32_t kAxisPixel = Pack(0, 128, 0);

wxColour Colour(const Rgb& c) { return wxColour(c.r, c.g, c.b); }

void Text(wxDC& dc, const std::string& text, int x, int y, const wxColour& colour) {
    dc.SetTextForeground(colour);
    dc.DrawText(ToUi(text), x, y);
}

} // namespace

void DrawScaleStrip(Canvas& image, TextSprites& texts, const BandLayout& l, const BandModel& m) {
    const int h = l.height;
    {
        BandPixels px(image);
        px->Fill(l.scaleStrip.x, 0, l.scaleStrip.width, h, kPanelPixel);
        px->Outline(l.scaleStrip.x, 0, l.scaleStrip.width, h, kBlackPixel);
        for (const BandScale& s : m.scaleList) {
            const int n = s.column.axisX;
            px->Fill(n, 2, 1, h - 5, kAxisPixel);
            for (int y : s.column.tickRows) px->Fill(n, y - 1, 4, 2, kAxisPixel);
        }
    }
    // Each font made once for the strip's texts.
    const wxFont f7 = UiFont(7), f8 = UiFont(8), f10 = UiFont(10);
    auto text = [&](const wxFont& font, const std::string& t, int x, int y, const wxColour& colour,
                    TextSprites::Style style = TextSprites::Style::Plain, const wxRect* clip = nullptr) {
        texts.Draw(image, font, colour, kStrip, t, x, y, style, clip);
    };
    if (m.scales == 0) {
        if (m.entries.empty()) return;
        text(f7, "on", 133, 5, kBlack);
        text(f7, "off", 133, h - 18, kBlack);
        text(f7, "DC", 5, h / 2, kBlue);
        return;
    }
    wxDC& dc = image.Dc();
    for (size_t k = 0; k < m.scaleList.size(); ++k) {
        const BandScale& s = m.scaleList[k];
        const std::string units = s.units.empty() ? std::string() : "[" + s.units + "]";
        if (m.scales == 1) {
            for (const ScaleLabel& label : s.column.labels) text(f7, label.text, label.x, label.y, kBlack);
            if (!units.empty()) text(f10, units, s.column.unitsX, s.column.unitsY, kUnits);
            text(f8, s.name, s.column.nameX, s.column.nameY, kBlue);
            continue;
        }
        // With several scales the name and the units stand upright beside
        // the labels. The labels come last: where a narrow column leaves no
        // room, a label is drawn on the strip's grey over the upright text.
        const UprightPlaces at = PlaceUprightTexts(dc, s, static_cast<int>(k), m.scales);
        // Where a text written upwards from (x, y) lies: the letters stand
        // on their left side, to the right of x.
        auto uprightBox = [&](const wxFont& font, const std::string& t, int x, int y) {
            const wxSize size = texts.Extent(font, t);
            return wxRect(x, y - size.x, size.y, size.x);
        };
        std::vector<wxRect> upright;
        if (!units.empty()) {
            text(f10, units, at.unitsX, s.column.unitsY, kUnits, TextSprites::Style::Upright);
            upright.push_back(uprightBox(f10, units, at.unitsX, s.column.unitsY));
        }
        text(f8, s.name, at.nameX, s.column.nameY, kBlue, TextSprites::Style::Upright);
        upright.push_back(uprightBox(f8, s.name, at.nameX, s.column.nameY));
        // Inside the strip's outline.
        const wxRect inside(l.scaleStrip.x + 1, 1, l.scaleStrip.width - 2, h - 2);
        for (const ScaleLabel& label : s.column.labels) {
            const wxRect box(wxPoint(label.x, label.y), texts.Extent(f7, label.text));
            bool covers = false;
            for (const wxRect& r : upright) covers = covers || r.Intersects(box);
            text(f7, label.text, label.x, label.y, kBlack,
                 covers ? TextSprites::Style::Solid : TextSprites::Style::Plain, &inside);
        }
    }
}

UprightPlaces PlaceUprightTexts(wxDC& dc, const BandScale& s, int index, int scales) {
    UprightPlaces at{s.column.nameX, s.column.unitsX};
    if (s.column.labels.empty()) return at;
    int labelsLeft = s.column.labels.front().x;
    for (const ScaleLabel& label : s.column.labels) labelsLeft = std::min(labelsLeft, label.x);
    const int columnLeft = ScaleColumnLeft(index, scales);
    dc.SetFont(UiFont(8));
    at.nameX = UprightTextX(s.column.nameX, dc.GetTextExtent(ToUi(s.name)).y, labelsLeft, columnLeft);
    if (!s.units.empty()) {
        dc.SetFont(UiFont(10));
        at.unitsX = UprightTextX(s.column.unitsX, dc.GetTextExtent(ToUi("[" + s.units + "]")).y, labelsLeft, columnLeft);
    }
    return at;
}

namespace {

// The readout's font: one object, so that the sprites know it at once.
const wxFont& ReadoutFont() {
    static const wxFont font = UiFont(7, true);
    return font;
}

// The lines [top, bottom) a row's text may ink: the text's height and
// the sprites' margin.
int InkHeight(TextSprites& texts) { return texts.Extent(ReadoutFont(), "0").y + 2 * TextSprites::kInkMargin; }
std::pair<int, int> RowLines(const ReadoutRow& r, int inkHeight) {
    return {r.y - TextSprites::kInkMargin, r.y - TextSprites::kInkMargin + inkHeight};
}

// The panel and the rows inside clip (in the image's pixels), as a whole
// drawing gives them there.
void DrawReadoutPart(Canvas& image, TextSprites& texts, const BandLayout& l, const std::vector<ReadoutRow>& rows,
                     const wxRect& clip) {
    {
        BandPixels px(image);
        const wxRect c = clip.Intersect(wxRect(0, 0, px->width, px->height));
        if (c.IsEmpty()) return;
        // The panel's fill and outline seen through the clip.
        PixelTarget part{px->pixels + static_cast<ptrdiff_t>(c.y) * px->stride + c.x, px->stride, c.width, c.height};
        part.Fill(l.readout.x - c.x, -c.y, l.readout.width, l.height, kPanelPixel);
        part.Outline(l.readout.x - c.x, -c.y, l.readout.width, l.height, kBlackPixel);
    }
    // The values change with every live step: their digits come from the
    // sprites of single characters.
    const int inkHeight = InkHeight(texts);
    for (const ReadoutRow& r : rows) {
        const std::pair<int, int> lines = RowLines(r, inkHeight);
        if (lines.second <= clip.y || lines.first >= clip.GetBottom() + 1) continue;
        texts.DrawChanging(image, ReadoutFont(), Colour(r.colour), kStrip, r.text, l.ReadoutX(), r.y, &clip);
    }
}

bool SameRow(const ReadoutRow& a, const ReadoutRow& b) {
    return a.y == b.y && a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b &&
           a.text == b.text;
}

} // namespace

void DrawReadoutPanel(Canvas& image, TextSprites& texts, const BandLayout& l, const std::vector<ReadoutRow>& rows,
                      ReadoutDrawn* drawn) {
    DrawReadoutPart(image, texts, l, rows, wxRect(0, 0, image.Width(), image.Height()));
    if (!drawn) return;
    drawn->rows = rows;
    drawn->valid = true;
}

void RedrawReadoutPanel(Canvas& image, TextSprites& texts, const BandLayout& l, const std::vector<ReadoutRow>& rows,
                        ReadoutDrawn& drawn) {
    bool inPlace = drawn.valid && drawn.rows.size() == rows.size();
    for (size_t i = 0; inPlace && i < rows.size(); ++i) inPlace = drawn.rows[i].y == rows[i].y;
    if (!inPlace) {
        DrawReadoutPanel(image, texts, l, rows, &drawn);
        return;
    }
    // The lines of the rows that changed, in runs of lines that touch:
    // each run drawn again as a whole drawing gives it, over the panel's
    // columns (a text reaches no further: it starts inside the panel and
    // the image ends at its right edge).
    const int inkHeight = InkHeight(texts);
    std::vector<std::pair<int, int>> lines;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!SameRow(drawn.rows[i], rows[i])) lines.push_back(RowLines(rows[i], inkHeight));
    std::sort(lines.begin(), lines.end());
    const wxRect columns(l.readout.x, 0, image.Width() - l.readout.x, l.height);
    for (size_t i = 0; i < lines.size();) {
        const int top = lines[i].first;
        int bottom = lines[i].second;
        for (++i; i < lines.size() && lines[i].first <= bottom; ++i) bottom = std::max(bottom, lines[i].second);
        const wxRect clip = wxRect(columns.x, top, columns.width, bottom - top).Intersect(columns);
        if (!clip.IsEmpty()) DrawReadoutPart(image, texts, l, rows, clip);
    }
    drawn.rows = rows;
}

void DrawMarkerLine(Canvas& image, const BandLayout& l, int column, const std::vector<ReadoutRow>& rows) {
    const int x = kPlotLeft + column;
    {
        BandPixels px(image);
        px->Fill(x, 1, 1, l.height - 1, kBlackPixel);
    }
    wxDC& dc = image.Dc();
    dc.SetFont(UiFont(7, true));
    for (const ReadoutRow& r : rows) Text(dc, r.text, x + 3, r.y, Colour(r.colour));
}

void DrawBandOverlay(wxDC& dc, const BandLayout& l, const BandOverlay& o) {
    if (o.selectedX >= 0) {
        dc.SetPen(wxPen(wxColour(254, 0, 0)));
        dc.DrawLine(o.selectedX, 1, o.selectedX, l.height - 2);
    }
    if (o.cursorX >= 0) {
        dc.SetPen(wxPen(wxColour(0, 0, 254)));
        dc.DrawLine(o.cursorX, 1, o.cursorX, l.height - 2);
    }
    if (!o.progress.empty()) {
        dc.SetFont(UiFont(7, true));
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextBackground(*wxWHITE);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(ToUi(o.progress), kProgressX, kProgressY);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
}
