/*
 * Gives the samples read from the four databases a buffer per database and turns named parameters
 * in them into numbers and text. FitSections sizes the three sections of a buffer to the
 * descriptor before each read, and the library then fills them. PreparedValue resolves a parameter
 * name once into a type, offset and format, then decodes it from each section's record (the bytes
 * after a 16-byte header). FormatValue prints it with its format without letting printf read more
 * arguments than it is given; ReadValue and NumberReader combine these over the third section and
 * return the first section's status word.
 */
#include "data/sample.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The size of a section's text field, which also bounds every text Printed and LiteralText return.
constexpr size_t kTextSize = sizeof(SampleSection{}.text);

int TypeSize(int type) {
    // Byte width of each value type code; 0 marks codes that have no fixed-width record value (0,
    // 15 and anything out of range).
    static const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1, 2, 4, 8, 0};
    return type >= 0 && type <= 15 ? sizes[type] : 0;
}

DbDescriptor DescriptorOf(const SampleSection& s) {
    DbDescriptor d;
    std::memcpy(&d, s.descriptor, sizeof d);
    return d;
}

// The record's usable bytes: capacity holds the 16-byte header plus the record, so a section of
// capacity 16 or less has none.
int RecordCapacity(const SampleSection& s) { return s.capacity > 16 ? s.capacity - 16 : 0; }

// One printf conversion, split out of a format.
struct Conversion {
    // before and after keep "%%" doubled, so rebuilding a format from them and passing it to
    // printf still prints "%".
    std::string before, spec, after;  // spec: flags, width and precision
    char conv = 0;
};

// Finds the single conversion of a format; false when there is none, more
// than one, or one that is not numeric.
bool SingleNumericConversion(const char* format, Conversion& out) {
    // Literal text collected since the last conversion; it becomes before at the conversion and
    // after at the end.
    std::string lit;
    int found = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            lit += *p;
            continue;
        }
        // A doubled "%" is literal text, not a conversion, and is kept doubled in lit.
        if (p[1] == '%') {
            lit += "%%";
            ++p;
            continue;
        }
        ++p;
        // spec gathers flags, then width, then an optional precision, e.g. "%5.2f V" gives spec
        // "5.2", conv 'f' and after " V".
        std::string spec;
        while (*p && std::strchr("-+ #0'", *p)) spec += *p++;
        while (*p >= '0' && *p <= '9') spec += *p++;
        if (*p == '.') {
            spec += *p++;
            while (*p >= '0' && *p <= '9') spec += *p++;
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;  // length modifiers are chosen by the value
        // A format ending after the flags, or a conversion such as s, c or p, is refused, so no
        // caller passes a number where printf expects a pointer.
        if (!*p || !std::strchr("diouxXfFeEgGaA", *p)) return false;
        // A second conversion is refused because callers supply one argument only.
        if (++found > 1) return false;
        out.before = lit;
        lit.clear();
        out.spec = spec;
        out.conv = *p;
    }
    if (found != 1) return false;
    out.after = lit;
    return true;
}

bool FloatConversion(char c) { return std::strchr("fFeEgGaA", c) != nullptr; }

bool SignedType(int type) { return type == 2 || type == 4 || type == 6 || type == 8; }

// Widens the stored bytes to int64 by their type code; types 7 and 8 are both read as signed
// 64-bit, and callers that want type 7 unsigned cast the result back to uint64.
int64_t IntegerOf(const DecodedValue& v) {
    const uint8_t* b = v.bytes;
    switch (v.type) {
    case 1: case 11: case 15: return b[0];
    case 2: return static_cast<int8_t>(b[0]);
    case 3: case 12: { uint16_t x; std::memcpy(&x, b, 2); return x; }
    case 4: { int16_t x; std::memcpy(&x, b, 2); return x; }
    case 5: case 13: { uint32_t x; std::memcpy(&x, b, 4); return x; }
    case 6: { int32_t x; std::memcpy(&x, b, 4); return x; }
    case 7: case 8: { int64_t x; std::memcpy(&x, b, 8); return x; }
    default: return 0;
    }
}

// Only types 9 (float) and 10 (double) hold floating values; every other code reads as 0.
double FloatOf(const DecodedValue& v) {
    if (v.type == 9) {
        float f;
        std::memcpy(&f, v.bytes, 4);
        return f;
    }
    if (v.type == 10) {
        double d;
        std::memcpy(&d, v.bytes, 8);
        return d;
    }
    return 0;
}

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
    // vsnprintf truncates longer output to kTextSize - 1 characters and always terminates it.
    char buf[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// True when the format holds a conversion (a '%' not doubled).
bool HasConversion(const char* format) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // A lone trailing "%" also counts, since the following character is the terminator, not
        // "%".
        if (p[1] != '%') return true;
        ++p;
    }
    return false;
}

// The opaque type's text: the format itself, "%%" read as "%" and any
// conversion left out (there is no argument for it).
std::string LiteralText(const char* format) {
    std::string out;
    // Output stops at kTextSize - 1 characters so it fits a section's text field; e.g. "50%% load"
    // gives "50% load".
    for (const char* p = format; *p && out.size() < kTextSize - 1; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Skips a conversion's flags, width and length up to its conversion character; a format
        // ending inside a conversion ends the text there.
        ++p;
        while (*p && !std::strchr("diouxXfFeEgGaAcspnm", *p)) ++p;
        if (!*p) break;
    }
    return out;
}

} // namespace

// Zeroing leaves every section with null data and capacity 0, the state FitSections allocates
// from.
void InitBuffer(SampleBuffer& b) { std::memset(&b, 0, sizeof b); }

void FreeBuffer(SampleBuffer& b) {
    // Reinitialising after the delete leaves null pointers, so a second FreeBuffer deletes
    // nothing.
    for (SampleSection& s : b.section) delete[] s.data;
    InitBuffer(b);
}

Slice::Slice() { InitSlice(*this); }

Slice::~Slice() { FreeSlice(*this); }

Slice::Slice(Slice&& other) noexcept {
    // The moved-from slice receives empty buffers, so its destructor frees nothing and each block
    // has one owner.
    InitSlice(*this);
    std::swap(buffers, other.buffers);
}

Slice& Slice::operator=(Slice&& other) noexcept {
    // The old blocks of this slice go to other and are freed when other is destroyed.
    std::swap(buffers, other.buffers);
    return *this;
}

void InitSlice(Slice& slice) {
    for (SampleBuffer& b : slice.buffers) InitBuffer(b);
}

void FreeSlice(Slice& slice) {
    for (SampleBuffer& b : slice.buffers) FreeBuffer(b);
}

namespace {

// Makes the sections fit the descriptor. A read fills every byte of them
// (header and record, or the header of a sample not recorded), so a
// buffer prepared for a read is not cleared first.
void FitSections(const DbDescriptor& d, SampleBuffer& buffer, bool clear) {
    // Each section holds the 16-byte header and a record of the descriptor's size.
    const int32_t size = static_cast<int32_t>(d.recordSize) + 16;
    for (SampleSection& s : buffer.section) {
        std::memcpy(s.descriptor, &d, sizeof d);
        // A size change drops the block; a matching block is reused without reallocating.
        if (s.capacity != size) {
            delete[] s.data;
            s.data = nullptr;
            s.capacity = 0;
        }
        if (!s.data) {
            s.data = new uint8_t[static_cast<size_t>(size)];
            s.capacity = size;
            // A new block is always zeroed; as clear is the parameter itself, it stays set for the
            // remaining sections of this buffer.
            clear = true;
        }
        // current is the pointer SectionStatus and ReadValue test to tell a filled section; it is
        // reset to the block's start here.
        s.current = s.data;
        if (clear) std::memset(s.data, 0, static_cast<size_t>(size));
    }
}

} // namespace

// Clears the sections, unlike the read functions, which leave clearing to the library's fill.
void PrepareBuffer(DbHandle handle, SampleBuffer& buffer) { FitSections(dbGetDBDsr(handle), buffer, true); }

void ReadSample(const DataSession& session, DbHandle handle, const Instant& at, SampleBuffer& buffer, int32_t* width,
                int32_t* height, uint8_t** data) {
    FitSections(dbGetDBDsr(handle), buffer, false);
    // In a GMT session the instant is taken as UTC, otherwise as local time.
    if (session.Gmt())
        dbNativeGetDataBySysTime(handle, at.day, at.time, &buffer, width, height, data, 0);
    else
        dbNativeGetData(handle, at.day, at.time, &buffer, width, height, data, 0);
}

void ReadSampleUtc(DbHandle handle, const Instant& utcAt, SampleBuffer& buffer, int32_t* width, int32_t* height,
                   uint8_t** data) {
    FitSections(dbGetDBDsr(handle), buffer, false);
    dbNativeGetDataBySysTime(handle, utcAt.day, utcAt.time, &buffer, width, height, data, 0);
}

bool ReadSampleAndPictureId(const DataSession& session, DbHandle handle, const Instant& at, SampleBuffer& buffer,
                            DbPictureId& picture) {
    FitSections(dbGetDBDsr(handle), buffer, false);
    // The library's third argument selects UTC (1) or local time (0) for the instant.
    return dbGetSampleAndPicture(handle, at.day, at.time, session.Gmt() ? 1 : 0, &buffer, &picture) != 0;
}

bool ReadSampleAndPictureIdUtc(DbHandle handle, const Instant& utcAt, SampleBuffer& buffer, DbPictureId& picture) {
    FitSections(dbGetDBDsr(handle), buffer, false);
    return dbGetSampleAndPicture(handle, utcAt.day, utcAt.time, 1, &buffer, &picture) != 0;
}

void ReadSlice(const DataSession& session, const Instant& at, int database, Slice& slice) {
    // Databases outside 0..3 are ignored and the slice keeps what it held.
    if (database < 0 || database > 3) return;
    ReadSample(session, session.Handle(database), at, slice.buffers[database]);
}

namespace {

void Series(DbHandle handle, const Instant& start, int64_t period, int count, bool utc, SampleBuffer* const* buffers,
            bool prepared, int sections) {
    // Nothing is fitted or read for a count of zero or less.
    if (count <= 0) return;
    // Buffers the caller prepared for this descriptor skip the fit; null entries are skipped
    // either way.
    if (!prepared) {
        const DbDescriptor d = dbGetDBDsr(handle);
        for (int i = 0; i < count; ++i)
            if (buffers[i]) FitSections(d, *buffers[i], false);
    }
    dbReadSeriesSections(handle, start.day, start.time, period, count, utc ? 1 : 0, sections, buffers);
}

} // namespace

void ReadSeries(const DataSession& session, DbHandle handle, const Instant& start, int64_t period, int count,
                SampleBuffer* const* buffers, bool prepared, int sections) {
    Series(handle, start, period, count, session.Gmt(), buffers, prepared, sections);
}

void ReadSeriesUtc(DbHandle handle, const Instant& utcStart, int64_t period, int count, SampleBuffer* const* buffers,
                   bool prepared, int sections) {
    Series(handle, utcStart, period, count, true, buffers, prepared, sections);
}

uint16_t StatusWord(const SampleBuffer& buffer) { return SectionStatus(buffer.section[0]); }

uint16_t SectionStatus(const SampleSection& s) {
    // A section never filled has a null current pointer, so its status reads as 0, which IsCurrent
    // rejects.
    if (!s.current || s.capacity < 2) return 0;
    uint16_t w;
    std::memcpy(&w, s.current, 2);
    return w;
}

// Without a progId, resolver or entry, m_type stays 0 and Decode returns no value.
PreparedValue::PreparedValue(const SampleSection& section, const char* progId) {
    if (!progId) return;
    const DbDescriptor d = DescriptorOf(section);
    if (!d.resolver) return;
    const char* name = progId;
    const DbValueInfo* info = d.resolver(d.keyWithHeader, &name);
    if (!info) return;
    m_hasFormat = info->format != nullptr;
    if (m_hasFormat) m_format = info->format;
    // Type 15 is a bit: its format holds "base|bit", e.g. "Flags|10" gives the offset of Flags
    // plus 1 and bit 2.
    if (info->type == 15) {
        const char* text = info->format;
        const char* bar = text ? std::strchr(text, '|') : nullptr;
        // The text before "|" must be non-empty and a digit must follow it; otherwise the bit is
        // left unresolved.
        if (!bar || bar == text || bar[1] < '0' || bar[1] > '9') return;
        char* end = nullptr;
        unsigned long b = std::strtoul(bar + 1, &end, 10);
        // Trailing text after the number or a bit index above 65535 leaves the bit unresolved.
        if (*end != '\0' || b > 0xFFFF) return;
        std::string base(text, static_cast<size_t>(bar - text));
        const char* baseName = base.c_str();
        const DbValueInfo* baseInfo = d.resolver(d.keyWithHeader, &baseName);
        if (!baseInfo || baseInfo->offset < 0) return;
        m_type = 15;
        m_offset = baseInfo->offset + static_cast<long>(b / 8);
        m_bit = static_cast<unsigned>(b % 8);
        return;
    }
    // Value types must be 1..14 with a known size and a non-negative offset.
    if (info->type < 1 || info->type > 14 || TypeSize(info->type) == 0 || info->offset < 0) return;
    m_type = info->type;
    m_offset = info->offset;
    // Formats that print without printf: one plain conversion and nothing else.
    Conversion c;
    // m_type and m_offset are already set, so a format that fails here still decodes and only
    // prints through FormatValue.
    if (!m_hasFormat || !SingleNumericConversion(m_format.c_str(), c) || !c.before.empty() || !c.after.empty()) return;
    const bool isFloat = m_type == 9 || m_type == 10;
    // Integers print without printf only for a bare "%d", "%i" or "%u"; type 14 never does, since
    // FormatValue prints it as literal text.
    if (!isFloat && m_type != 14 && c.spec.empty()) {
        if (c.conv == 'd' || c.conv == 'i') m_fast = Fast::Int;
        else if (c.conv == 'u') m_fast = Fast::Unsigned;
    } else if (isFloat && c.conv == 'f' && (c.spec.empty() || (c.spec.size() <= 3 && c.spec[0] == '.'))) {
        const std::string digits = c.spec.empty() ? "6" : c.spec.substr(1);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return;
        // "%.f" leaves digits empty and means precision 0, as in printf; "%f" gives 6.
        m_precision = digits.empty() ? 0 : std::atoi(digits.c_str());
        m_fast = Fast::Fixed;
    }
}

DecodedValue PreparedValue::Decode(const SampleSection& section) const {
    DecodedValue v;
    if (!section.data || m_type == 0) return v;
    // Values lie after the 16-byte header; offsets past the record's capacity yield no value
    // rather than reading outside the block.
    const uint8_t* record = section.data + 16;
    const int capacity = RecordCapacity(section);
    if (m_type == 15) {
        if (m_offset >= capacity) return v;
        v.type = 15;
        v.bytes[0] = static_cast<uint8_t>((record[m_offset] >> m_bit) & 1);
        return v;
    }
    const int size = TypeSize(m_type);
    if (m_offset + size > capacity) return v;
    v.type = m_type;
    std::memcpy(v.bytes, record + m_offset, static_cast<size_t>(size));
    return v;
}

void PreparedValue::Format(const DecodedValue& v, std::string& out) const {
    char buf[64];
    std::to_chars_result r{buf, std::errc()};
    // A value of another type than the prepared one, or no fast path, goes through FormatValue, so
    // both routes give the same text.
    if (v.type != m_type || v.type == 0 || m_fast == Fast::Printf) {
        out = FormatValue(v, m_hasFormat ? m_format.c_str() : nullptr);
        return;
    }
    const bool wide = v.type == 7 || v.type == 8;
    if (m_fast == Fast::Int) {
        // As printf reads the argument FormatValue passes: 64-bit values as
        // long long, the others as int.
        if (wide) r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(IntegerOf(v)));
        else r = std::to_chars(buf, buf + sizeof buf, static_cast<int32_t>(static_cast<uint32_t>(IntegerOf(v))));
    } else if (m_fast == Fast::Unsigned) {
        if (wide) r = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned long long>(IntegerOf(v)));
        else r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(IntegerOf(v)));
    } else {
        const double x = FloatOf(v);
        // Infinities and NaN are left to printf, which spells them in its own way.
        if (!std::isfinite(x)) {
            out = FormatValue(v, m_format.c_str());
            return;
        }
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, m_precision);
        // A value too long for the 64-byte buffer also falls back to printf.
        if (r.ec != std::errc()) {
            out = FormatValue(v, m_format.c_str());
            return;
        }
    }
    out.assign(buf, r.ptr);
}

DecodedValue ValueByName(const SampleSection& section, const char* progId, std::string* format) {
    // The format is cleared first, so a failed lookup returns an empty format with the empty
    // value.
    if (format) format->clear();
    if (!section.data || !progId) return DecodedValue();
    const PreparedValue prepared(section, progId);
    if (format) *format = prepared.FormatText();
    return prepared.Decode(section);
}

std::string FormatValue(const DecodedValue& v, const char* format) {
    if (v.type == 0 || !format || !*format) return std::string();
    // A bit prints as 0 or 1 whatever its format says.
    if (v.type == 15) return Printed("%o", static_cast<unsigned>(v.bytes[0]));
    // A format without a conversion prints as itself, as printf would.
    if (v.type == 14 || !HasConversion(format)) return LiteralText(format);
    if (v.type > 15) return std::string();
    const bool isFloat = v.type == 9 || v.type == 10;
    Conversion c;
    // Type codes 11..13 reach here too; only 16 and above were refused.
    if (!SingleNumericConversion(format, c)) {
        // Not a format printf can be given one number with (a text or
        // pointer conversion, several conversions): show the value plainly.
        if (isFloat) return Printed("%g", FloatOf(v));
        // Signed types and types 5 and 13 print as signed 64-bit; the others as unsigned.
        return SignedType(v.type) || v.type == 5 || v.type == 13 ? Printed("%lld", static_cast<long long>(IntegerOf(v)))
                                                                 : Printed("%llu", static_cast<unsigned long long>(IntegerOf(v)));
    }
    const std::string head = c.before + "%" + c.spec;
    if (FloatConversion(c.conv)) {
        // Integer values meet a floating conversion as doubles; type 7 is converted as unsigned
        // 64-bit.
        const double x = isFloat ? FloatOf(v) : static_cast<double>(v.type == 7 ? static_cast<double>(static_cast<uint64_t>(IntegerOf(v))) : IntegerOf(v));
        const std::string f = head + c.conv + c.after;
        return Printed(f.c_str(), x);
    }
    if (isFloat) {
        double x = FloatOf(v);
        // An integer conversion of a float: NaN becomes 0 and values are clamped below 2^63 so the
        // cast to long long stays in range.
        if (!(x == x)) x = 0;
        if (x > 9.2e18) x = 9.2e18;
        if (x < -9.2e18) x = -9.2e18;
        // The length modifier dropped by the parser is replaced by "ll" to match the long long
        // argument.
        const std::string f = head + "ll" + c.conv + c.after;
        return Printed(f.c_str(), static_cast<long long>(x));
    }
    if (v.type == 7 || v.type == 8) {
        const std::string f = head + "ll" + c.conv + c.after;
        return Printed(f.c_str(), static_cast<long long>(IntegerOf(v)));
    }
    // 8-, 16- and 32-bit values go in as an int, as printf expects them.
    const std::string f = head + c.conv + c.after;
    return Printed(f.c_str(), static_cast<int>(static_cast<uint32_t>(IntegerOf(v))));
}

double NumericValue(const DecodedValue& v) {
    switch (v.type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 11: case 12: case 13: case 15:
        return static_cast<double>(IntegerOf(v));
    case 9: case 10:
        return FloatOf(v);
    default:
        return 0;  // types 7, 14 and unknown codes have no numeric reading
    }
}

uint16_t ReadValue(Slice& slice, const char* progId, int database, std::string* text, float* number) {
    if (database < 0 || database > 3) return 0;
    SampleBuffer& b = slice.buffers[database];
    // An empty first section means no read has filled this buffer, so status and outputs stay
    // untouched.
    if (!b.section[0].current) return 0;
    SampleSection& third = b.section[2];
    DecodedValue v;
    if (third.data) {
        // Formatted as FormatValue formats it, without printf where the
        // parameter's format allows.
        const PreparedValue prepared(third, progId);
        v = prepared.Decode(third);
        std::string s;
        prepared.Format(v, s);
        // The text is stored in the section, truncated to leave room for a terminator, so a later
        // call without data returns it again.
        std::memset(third.text, 0, sizeof third.text);
        std::memcpy(third.text, s.data(), s.size() < sizeof third.text ? s.size() : sizeof third.text - 1);
    }
    if (text) text->assign(third.text, strnlen(third.text, sizeof third.text));
    // Without value data the number is 0 and the text is whatever third.text last held.
    if (number) *number = third.data ? static_cast<float>(NumericValue(v)) : 0.0f;
    return StatusWord(b);
}

uint16_t NumberReader::Read(const SampleBuffer& b, float* number) {
    if (!b.section[0].current) return 0;
    const SampleSection& third = b.section[2];
    // Comparing the raw descriptor bytes re-resolves the parameter only when the database's
    // descriptor changes.
    if (third.data && (!m_prepared || std::memcmp(m_descriptor, third.descriptor, sizeof m_descriptor) != 0)) {
        m_value = PreparedValue(third, m_progId.c_str());
        std::memcpy(m_descriptor, third.descriptor, sizeof m_descriptor);
        m_prepared = true;
    }
    if (number) *number = third.data ? static_cast<float>(NumericValue(m_value.Decode(third))) : 0.0f;
    return StatusWord(b);
}

std::string ReadValueText(const ParamCatalogue& catalogue, const char* reference, Slice& slice, int database,
                          float* number, int* valid, uint16_t* status) {
    const ParamRecord* r = FindCatalogueEntry(catalogue, reference);
    // An unknown reference returns empty text and leaves number, valid and status unchanged.
    if (!r) return std::string();
    std::string text;
    float n = 0;
    const uint16_t s = ReadValue(slice, r->progId, database, &text, &n);
    if (number) *number = n;
    if (status) *status = s;
    // valid is set whenever the reference is in the catalogue, whatever the read gave.
    if (valid) *valid = 1;
    return text;
}
