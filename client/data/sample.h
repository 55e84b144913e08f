// Reading one sample of a database and looking values up in it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "data/catalogue.h"
#include "data/databases.h"
#include "dvrdb.h"
#include "data/instant.h"
#include "data/session.h"

using SampleSection = DbSampleSection;
using SampleBuffer = DbSampleBuffer;

// The status word of a sample recorded at the asked instant; any other
// word is a gap.
constexpr uint16_t kCurrentSample = DB_STATUS_CURRENT;
inline bool IsCurrent(uint16_t status) { return status == kCurrentSample; }

void InitBuffer(SampleBuffer& buffer);
void FreeBuffer(SampleBuffer& buffer);

// One SampleBuffer per database, empty at first; it frees what its reads
// allocated when it goes.
struct Slice {
    SampleBuffer buffers[kDatabases];

    Slice();
    ~Slice();
    Slice(const Slice&) = delete;
    Slice& operator=(const Slice&) = delete;
    // A move hands the blocks over: each is owned by one slice at a time.
    Slice(Slice&& other) noexcept;
    Slice& operator=(Slice&& other) noexcept;
};
// Empties a slice; FreeSlice gives its memory back at once.
void InitSlice(Slice& slice);
void FreeSlice(Slice& slice);

// Makes the three sections fit the database's descriptor; allocates only
// when the record size changed.
void PrepareBuffer(DbHandle handle, SampleBuffer& buffer);
void ReadSample(const DataSession& session, DbHandle handle, const Instant& at, SampleBuffer& buffer,
                int32_t* width = nullptr, int32_t* height = nullptr, uint8_t** data = nullptr);
// ReadSample of a UTC instant, whatever the session's clock.
void ReadSampleUtc(DbHandle handle, const Instant& utcAt, SampleBuffer& buffer, int32_t* width = nullptr,
                   int32_t* height = nullptr, uint8_t** data = nullptr);
// ReadSample that names the picture it would give instead of decoding it;
// false (picture all zero) when there is none.
bool ReadSampleAndPictureId(const DataSession& session, DbHandle handle, const Instant& at, SampleBuffer& buffer,
                            DbPictureId& picture);
// The same of a UTC instant, whatever the session's clock.
bool ReadSampleAndPictureIdUtc(DbHandle handle, const Instant& utcAt, SampleBuffer& buffer, DbPictureId& picture);
void ReadSlice(const DataSession& session, const Instant& at, int database, Slice& slice);
// ReadSample without picture of count buffers (null ones skipped) at the
// instants start + i x period, in one call of the library: the series of a
// load, read at the cost of the records themselves. Buffers that fit the
// database's descriptor already (prepared) are not prepared again.
// sections: which of the three are filled (DB_SECTION_*); a reader of
// statuses and values asks for kStatusAndValues, which leaves the second
// (the record one period earlier) as it was and neither checks nor copies
// that record.
// A reader that takes the status from the values' own section
// (SectionStatus) asks for kValuesOnly: one section filled a sample.
constexpr int kAllSections = DB_SECTION_ALL;
constexpr int kStatusAndValues = DB_SECTION_FIRST | DB_SECTION_THIRD;
constexpr int kValuesOnly = DB_SECTION_THIRD;
void ReadSeries(const DataSession& session, DbHandle handle, const Instant& start, int64_t period, int count,
                SampleBuffer* const* buffers, bool prepared = false, int sections = kAllSections);

// ReadSeries from a UTC instant, whatever the session's clock: a series
// resumed in the middle names its elapsed instant exactly, where a local
// instant cannot tell the two passes of an hour the clock repeats.
void ReadSeriesUtc(DbHandle handle, const Instant& utcStart, int64_t period, int count, SampleBuffer* const* buffers,
                   bool prepared = false, int sections = kAllSections);

uint16_t StatusWord(const SampleBuffer& buffer);
// The status word a section was filled with (the first section's is the
// sample's, and the third carries the same); 0 for one never filled.
uint16_t SectionStatus(const SampleSection& section);

struct DecodedValue {
    int type = 0;  // 0 = no value
    uint8_t bytes[8] = {};
};

DecodedValue ValueByName(const SampleSection& section, const char* progId, std::string* format);
// The value printed with the format; conversions that do not fit the value
// are printed as the value's type needs, and a format with a conversion
// that is not a single numeric one falls back to a plain one, so no format
// can read an argument that is not there. No value or an empty format give
// an empty text; a format without a conversion gives the format's text.
std::string FormatValue(const DecodedValue& value, const char* format);
double NumericValue(const DecodedValue& value);

// A parameter looked up once in a database's descriptor. Decoding and
// formatting it in many samples read from that database gives what
// ValueByName and FormatValue give, without asking the resolver or parsing
// the format each time; plain "%d", "%u" and "%.Nf" formats print without
// printf.
class PreparedValue {
public:
    PreparedValue() = default;
    PreparedValue(const SampleSection& section, const char* progId);
    // The section must carry the descriptor the value was prepared with.
    DecodedValue Decode(const SampleSection& section) const;
    // FormatValue of a decoded value with the parameter's format.
    void Format(const DecodedValue& value, std::string& out) const;
    const std::string& FormatText() const { return m_format; }

private:
    enum class Fast { Printf, Int, Unsigned, Fixed };  // Printf: through FormatValue
    int m_type = 0;  // 0: the resolver does not know the parameter
    bool m_hasFormat = false;
    long m_offset = -1;  // of the value; for a bit, of its byte
    unsigned m_bit = 0;
    std::string m_format;
    Fast m_fast = Fast::Printf;
    int m_precision = 6;
};

uint16_t ReadValue(Slice& slice, const char* progId, int database, std::string* text, float* number);
// ReadValue's number of one parameter over many samples read into one
// buffer, for walks that need only the number: the parameter is looked up
// again only when a sample carries another descriptor than the one it was
// looked up in.
class NumberReader {
public:
    explicit NumberReader(std::string progId) : m_progId(std::move(progId)) {}
    uint16_t Read(const SampleBuffer& buffer, float* number);

private:
    std::string m_progId;
    PreparedValue m_value;
    bool m_prepared = false;
    uint8_t m_descriptor[sizeof(DbDescriptor)] = {};
};
std::string ReadValueText(const ParamCatalogue& catalogue, const char* reference, Slice& slice, int database,
                          float* number, int* valid, uint16_t* status);
