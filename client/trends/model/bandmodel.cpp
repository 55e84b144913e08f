/*
 * Builds a trend band's model from parameter references and a shared catalogue, then reads a data
 * slice into the texts its readout and markers show. BuildBandModel makes one entry per reference,
 * gives discrete parameters lanes and every distinct scale key one scale column. ReadoutRows and
 * MarkerRows walk those entries in order, and their row entry indices point back into the model.
 * ApplyDensityUnits publishes a changed copy of the catalogue to the session rather than editing
 * the shared one. The envelope functions decide, per entry's database period, whether envelopes
 * are shown and which program ids a load request must fetch.
 */
#include "trends/model/bandmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Text that is not a number reads as 0.
float RangeValue(const char* text) { return static_cast<float>(std::atof(text)); }

// The reference's database number as the readout prints it.
int Number(const std::string& reference) { return ParameterNumber(reference.c_str()) + 1; }

// The value text of an entry in a slice; false where the status is not
// current.
bool ValueText(Slice& slice, const BandEntry& e, std::string& text) {
    float number = 0;
    // Only the status and the text are kept; the number read is dropped.
    const uint16_t status = ReadValue(slice, e.record->progId, e.database, &text, &number);
    return status == DB_STATUS_CURRENT;
}

} // namespace

// The first reference with a catalogue entry and a scale gives the bounds; low and high stay
// untouched when none has one.
bool OneScaleBounds(const ParamCatalogue& catalogue, const std::vector<std::string>& references, float& low,
                    float& high) {
    for (const std::string& ref : references) {
        const ParamRecord* r = FindCatalogueEntry(catalogue, ref.c_str());
        if (!r || HasNoScale(*r)) continue;
        low = RangeValue(r->lowBound);
        high = RangeValue(r->highBound);
        return true;
    }
    return false;
}

BandModel BuildBandModel(std::shared_ptr<const ParamCatalogue> catalogue, const std::vector<std::string>& references,
                         float viewLow, float viewHigh, int height) {
    BandModel m;
    m.catalogue = std::move(catalogue);
    // Without a catalogue the model has no entries and no scales.
    if (!m.catalogue) return m;
    const ParamCatalogue& cat = *m.catalogue;
    m.scales = CountScales(cat, references);
    int found = 0, discrete = 0;
    // Unknown references still get an entry (with a null record), so entry i stays reference i.
    for (const std::string& ref : references) {
        BandEntry e;
        e.reference = ref;
        e.number = Number(ref);
        e.database = e.number - 1;
        e.record = FindCatalogueEntry(cat, ref.c_str());
        if (e.record) {
            // Colours count found entries only: references A (unknown), B, C give B colour 0 and C
            // colour 1.
            e.curveColour = found++;
            e.discrete = HasNoScale(*e.record);
            if (e.discrete) {
                e.lane = discrete++;
            } else if (m.scales == 1) {
                e.low = viewLow;
                e.high = viewHigh;
            } else {
                e.low = RangeValue(e.record->lowBound);
                e.high = RangeValue(e.record->highBound);
            }
        }
        m.entries.push_back(e);
    }
    m.lanes = LayoutLanes(discrete, height);
    std::set<std::string> seen;
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const BandEntry& e = m.entries[i];
        // The first entry of each scale key owns its scale; discrete, unknown and repeated keys
        // add none.
        if (!e.record || e.discrete || !seen.insert(ScaleKey(*e.record)).second) continue;
        BandScale s;
        s.entry = static_cast<int>(i);
        const double low = m.scales == 1 ? viewLow : RangeValue(e.record->lowBound);
        const double high = m.scales == 1 ? viewHigh : RangeValue(e.record->highBound);
        // The scale's index is the number of scales laid out before it.
        s.column = LayoutScale(static_cast<int>(m.scaleList.size()), m.scales, height, low, high, e.record->accuracy);
        s.units = e.record->units;
        s.name = e.record->name;
        m.scaleList.push_back(s);
    }
    return m;
}

std::string DensityUnits(const ParamCatalogue& catalogue, const ParamRecord& record, Slice& slice, int database) {
    if (std::strcmp(record.units, "kg/m3") != 0 && std::strcmp(record.units, "g/kg") != 0) return std::string();
    float word = 0;
    int valid = 0;
    uint16_t status = 0;
    ReadValueText(catalogue, "ConfigUPO", slice, database, &word, &valid, &status);
    if (!valid || status != DB_STATUS_CURRENT) return std::string();
    // Only kg/m3 and g/kg parameters switch: ConfigUPO with bit 0x20 set gives kg/m3, else g/kg;
    // an invalid or stale word keeps the catalogue's units.
    return (static_cast<int>(word) & 0x20) ? "kg/m3" : "g/kg";
}

bool ApplyDensityUnits(DataSession& session, const std::vector<std::string>& references, Slice& slice) {
    std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    if (!cat) return false;
    bool changed = false;
    for (const std::string& ref : references) {
        const ParamRecord* r = FindCatalogueEntry(*cat, ref.c_str());
        if (!r) continue;
        const std::string units = DensityUnits(*cat, *r, slice, ParameterNumber(ref.c_str()));
        if (units.empty() || units == r->units) continue;
        // The shared catalogue is copied, changed and published; cat then points at the copy, so
        // later references build on the earlier changes.
        auto copy = std::make_shared<ParamCatalogue>(*cat);
        // The record's offset in the old records finds the same record in the copy.
        ParamRecord& mine = copy->records[r - cat->records];
        std::memset(mine.units, 0, sizeof mine.units);
        // Cut to fit the field, the zero fill keeping the text terminated.
        std::memcpy(mine.units, units.data(), std::min(units.size(), sizeof mine.units - 1));
        session.PublishCatalogue(copy);
        cat = copy;
        changed = true;
    }
    return changed;
}

std::vector<ReadoutRow> ReadoutRows(const BandModel& m, const BandLayout& layout, Slice* slice) {
    std::vector<ReadoutRow> rows;
    // The pitch counts every entry, but y advances only for entries with a record.
    const int pitch = layout.ReadoutPitch(static_cast<int>(m.entries.size()));
    int y = 5;
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const BandEntry& e = m.entries[i];
        if (!e.record) continue;
        ReadoutRow r;
        r.entry = static_cast<int>(i);
        r.y = y;
        r.colour = TrendColour(static_cast<int>(i));
        std::string value;
        if (!slice || !ValueText(*slice, e, value)) value.clear();
        // For example "N3: Flow= 12.5"; the value is empty without a slice or a current status.
        r.text = "N" + std::to_string(e.number) + ": " + e.record->name + "= " + value;
        rows.push_back(r);
        y += pitch;
    }
    return rows;
}

std::vector<ReadoutRow> MarkerRows(const BandModel& m, const BandLayout& layout, Slice* slice) {
    std::vector<ReadoutRow> rows;
    const int pitch = layout.ReadoutPitch(static_cast<int>(m.entries.size()));
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const BandEntry& e = m.entries[i];
        if (!e.record) continue;
        ReadoutRow r;
        r.entry = static_cast<int>(i);
        // Unlike the readout, y follows the entry index, so an unknown entry leaves a gap; missing
        // values read "n/d".
        r.y = static_cast<int>(i) * pitch;
        r.colour = TrendColour(static_cast<int>(i));
        if (!slice || !ValueText(*slice, e, r.text)) r.text = "n/d";
        rows.push_back(r);
    }
    return rows;
}

namespace {
bool EntryEnvelope(const BandEntry& e, EnvelopeChoice choice, int64_t columnMs, const DataSession& session) {
    // An entry without a record or outside the databases never shows an envelope.
    if (!e.record || !IsDatabase(e.database)) return false;
    return EnvelopeShown(choice, columnMs, dbGetDBDsr(session.Handle(e.database)).periodMs);
}
} // namespace

bool BandEnvelopeShown(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session) {
    for (const BandEntry& e : m.entries)
        if (EntryEnvelope(e, choice, columnMs, session)) return true;
    return false;
}

void AddEnvelopeParameters(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session,
                           LoadRequest& request) {
    for (const BandEntry& e : m.entries) {
        if (!EntryEnvelope(e, choice, columnMs, session)) continue;
        std::vector<std::string>& ids = request.envelope[e.database];
        // Each program id is requested once per database.
        if (std::find(ids.begin(), ids.end(), e.record->progId) == ids.end()) ids.emplace_back(e.record->progId);
    }
}
