/*
 * Finds where one parameter's value lies in a database's sample record. Resolve looks the name up
 * through the descriptor's resolver and keeps type, offset, size and bit in the reader's mutable
 * fields. Read calls it again only when a buffer's key or resolver differs from the stored pair,
 * and a type of 0 makes Read give 0.
 */
#include "trends/model/columnreader.h"

#include <cstdlib>

namespace {

int TypeSize(int type) {
    static const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1, 2, 4, 8, 0};
    return type >= 0 && type <= 15 ? sizes[type] : 0;
}

} // namespace

ColumnReader::ColumnReader(const char* progId, int database) : m_progId(progId ? progId : ""), m_database(database) {}

void ColumnReader::Resolve(const SampleSection& section) const {
    DbDescriptor d;
    std::memcpy(&d, section.descriptor, sizeof d);
    // Stored before any early return, so a failed lookup is remembered too and is not retried for
    // each column of the same descriptor.
    m_key = d.keyWithHeader;
    m_resolver = d.resolver;
    m_type = 0;
    if (!d.resolver) return;
    const char* name = m_progId.c_str();
    const DbValueInfo* info = d.resolver(d.keyWithHeader, &name);
    if (!info) return;
    if (info->type == 15) {
        // A bit of another parameter: "name|bit", as ValueByName reads it.
        const char* text = info->format;
        const char* bar = text ? std::strchr(text, '|') : nullptr;
        // Rejects a missing bar, an empty base name and a bar not followed by a digit.
        if (!bar || bar == text || bar[1] < '0' || bar[1] > '9') return;
        char* end = nullptr;
        const unsigned long b = std::strtoul(bar + 1, &end, 10);
        if (*end != '\0' || b > 0xFFFF) return;
        const std::string base(text, static_cast<size_t>(bar - text));
        const char* baseName = base.c_str();
        const DbValueInfo* baseInfo = d.resolver(d.keyWithHeader, &baseName);
        if (!baseInfo || baseInfo->offset < 0) return;
        m_type = 15;
        // Bit b lies in byte b / 8 of the base value: "flags|11" reads byte 1 of flags, bit 3.
        m_offset = baseInfo->offset + static_cast<int32_t>(b / 8);
        m_size = 1;
        m_bit = static_cast<int>(b % 8);
        return;
    }
    const int size = TypeSize(info->type);
    if (info->type < 1 || info->type > 14 || size == 0 || info->offset < 0) return;
    m_type = info->type;
    m_offset = info->offset;
    m_size = size;
}
