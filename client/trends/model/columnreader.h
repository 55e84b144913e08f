// Reading one parameter's number straight from the loaded sample buffers,
// with the parameter looked up once per database descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/sample.h"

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

// The value of one parameter of one database in the slices, as ReadValue
// gives it (status word and number as a 32-bit float), with the parameter
// looked up once per database descriptor instead of once per column.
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
