// What one trend band shows, without a window: its parameter references
// resolved in a catalogue snapshot, their colours, bounds, scales and
// discrete lanes, the values of a plot column read straight from the
// loaded samples, the readout rows and the density unit rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/sample.h"
#include "data/session.h"
#include "trends/model/pointtable.h"
#include "trends/model/trendlayout.h"
#include "trends/model/trendmodel.h"
#include "trends/model/valuescale.h"

struct BandEntry {
    std::string reference;
    int number = 0;                     // the reference's database number as written (1..4)
    int database = -1;                  // number - 1: the slice buffer the values come from
    const ParamRecord* record = nullptr;  // none: the entry is skipped by every drawing step
    bool discrete = false;              // a bit parameter, drawn as an on/off lane
    int curveColour = 0;                // counts the entries found in the catalogue
    int lane = -1;                      // of a discrete entry
    double low = 0, high = 0;           // the bounds its values are mapped with
};

struct BandScale {
    int entry = 0;        // the entry that brought the scale
    ScaleColumn column;   // axis, ticks, labels, places of units and name
    std::string units;    // empty: no "[units]"
    std::string name;
};

struct BandModel {
    std::shared_ptr<const ParamCatalogue> catalogue;
    std::vector<BandEntry> entries;
    int scales = 0;  // L: distinct scale keys of the analog entries
    std::vector<BandScale> scaleList;
    DiscreteLanes lanes;
};

// The bounds of a band with exactly one scale: the Range of its first
// analog entry found in the catalogue, as 32-bit floats. False when the
// band has no such entry.
bool OneScaleBounds(const ParamCatalogue& catalogue, const std::vector<std::string>& references, float& low,
                    float& high);
// Resolves the references of a band of height h; viewLow/viewHigh are the
// bounds used when the band has exactly one scale.
BandModel BuildBandModel(std::shared_ptr<const ParamCatalogue> catalogue, const std::vector<std::string>& references,
                         float viewLow, float viewHigh, int height);

// The value of one parameter of one database in the slices, as ReadValue
// gives it (status word and number as a 32-bit float), with the parameter
// looked up once per database descriptor instead of once per column.
// What the readers need of one database's buffer in a slice, taken once
// for all the parameters read from it.
struct BufferView {
    bool read = false;                 // the buffer was read
    uint16_t status = 0;
    const SampleSection* third = nullptr;  // null: no record block
    const uint8_t* record = nullptr;
    int capacity = 0;                  // bytes of the record
    uint32_t key = 0;
    DbResolver resolver = nullptr;
};
inline BufferView ViewOf(const Slice& slice, int database) {
    BufferView v;
    if (database < 0 || database > 3) return v;
    const SampleBuffer& b = slice.buffers[database];
    const SampleSection& first = b.section[0];
    if (!first.current) return v;
    v.read = true;
    if (first.capacity >= 2) std::memcpy(&v.status, first.current, sizeof v.status);
    const SampleSection& third = b.section[2];
    if (third.data) {
        v.third = &third;
        v.record = third.data + 16;
        v.capacity = third.capacity > 16 ? third.capacity - 16 : 0;
        std::memcpy(&v.key, third.descriptor + offsetof(DbDescriptor, keyWithHeader), sizeof v.key);
        std::memcpy(&v.resolver, third.descriptor + offsetof(DbDescriptor, resolver), sizeof v.resolver);
    }
    return v;
}

class ColumnReader {
public:
    ColumnReader(const char* progId, int database);
    int Database() const { return m_database; }
    // The status word; 0 and the number untouched for a buffer that was
    // never read.
    uint16_t Read(const Slice& slice, float& number) const { return Read(ViewOf(slice, m_database), number); }
    uint16_t Read(const BufferView& view, float& number) const {
        if (!view.read) return 0;
        if (!view.third) {
            number = 0;
        } else {
            if (view.key != m_key || view.resolver != m_resolver) Resolve(*view.third);
            number = m_type != 0 && m_offset + m_size <= view.capacity ? Decode(view.record + m_offset) : 0.0f;
        }
        return view.status;
    }

private:
    void Resolve(const SampleSection& section) const;
    // The value at `at` as NumericValue reads it, as a 32-bit float.
    float Decode(const uint8_t* at) const {
        auto get = [at](auto v) {
            std::memcpy(&v, at, sizeof v);
            return static_cast<float>(static_cast<double>(v));
        };
        switch (m_type) {
        case 1: case 11: return get(uint8_t());
        case 2: return get(int8_t());
        case 3: case 12: return get(uint16_t());
        case 4: return get(int16_t());
        case 5: case 13: return get(uint32_t());
        case 6: return get(int32_t());
        case 8: return get(int64_t());
        case 9: { float f; std::memcpy(&f, at, 4); return f; }
        case 10: return get(double());
        case 15: return static_cast<float>((at[0] >> m_bit) & 1);
        default: return 0.0f;  // 7 and 14 have no numeric reading
        }
    }

    std::string m_progId;
    int m_database;
    mutable uint32_t m_key = 0;
    mutable DbResolver m_resolver = nullptr;
    mutable int m_type = 0;       // 0: no value
    mutable int32_t m_offset = 0;
    mutable int m_size = 0;
    mutable int m_bit = 0;
};

// The density unit rule: for a record whose Units is "kg/m3" or "g/kg",
// the units that the ConfigUPO word of the same database in the slice
// asks for ("kg/m3" when its bit 0x20 is set, else "g/kg"). Empty when
// the rule does not apply, and also when the slice holds no current
// ConfigUPO value there (a gap says nothing about the units).
std::string DensityUnits(const ParamCatalogue& catalogue, const ParamRecord& record, Slice& slice, int database);
// Applies the density unit rule to the records of these references with
// the values of one slice. Published catalogues are never changed: new
// units go into a copy that the session publishes, which every window
// reads from then on, while workers keep the snapshot they took. True
// when any units changed.
bool ApplyDensityUnits(DataSession& session, const std::vector<std::string>& references, Slice& slice);

// One readout row: "N%d: %s= %s" of an entry found in the catalogue.
struct ReadoutRow {
    int entry = 0;
    int y = 0;
    Rgb colour{};
    std::string text;
};
// The rows of the readout for a plot column; the value is empty where the
// status is not current and for a column outside 0..1919.
std::vector<ReadoutRow> ReadoutRows(const BandModel& model, const BandLayout& layout, Slice* slice);

// The texts of a marker at a column: "n/d" where the status is not
// current; y = i x R for entry i.
std::vector<ReadoutRow> MarkerRows(const BandModel& model, const BandLayout& layout, Slice* slice);

// The envelope of the band's entries is shown by the window's choice for
// columns of columnMs: for at least one entry whose database records more
// often than a column.
bool BandEnvelopeShown(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session);
// Adds the entries whose envelope is shown to what the load reads.
void AddEnvelopeParameters(const BandModel& m, EnvelopeChoice choice, int64_t columnMs, const DataSession& session,
                           LoadRequest& request);
