/*
 * Fills a fixed-size catalogue by walking the parameter list of each of the four databases in
 * turn, then answers lookups by the ProgID part of an "N%d: %s" reference. BuildCatalogue must run
 * before FindCatalogueEntry or CountScales, which scan its records in catalogue order.
 */
#include "data/catalogue.h"
#include "data/databases.h"

#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Zeroes the whole field and then copies at most N - 1 characters, so the last byte is always 0; a
// null text leaves an empty field.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (!text) return;
    size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
}

// Writes with six decimals and cuts to N - 1 characters; for example, 0.5 becomes "0.500000".
template <size_t N>
void PrintBound(char (&field)[N], double v) {
    std::snprintf(field, N, "%f", v);
}

} // namespace

std::unique_ptr<ParamCatalogue> BuildCatalogue(const DbHandle handles[4]) {
    auto cat = std::make_unique<ParamCatalogue>();
    cat->count = 0;
    for (int d = 0; d < kDatabases; ++d) {
        dbGoToFirstParameter(handles[d]);
        DbParameterInfo info{};
        info.progId = nullptr;
        while (dbGetNextParameter(handles[d], &info)) {
            if (cat->count >= kMaxCatalogue) continue;  // drain the iteration, keep the first 1,024
            ParamRecord& r = cat->records[cat->count];
            std::memset(&r, 0, sizeof r);
            r.type = info.type;
            CopyField(r.progId, info.progId);
            CopyField(r.name, info.name);
            // The label starts as a copy of the name.
            CopyField(r.label, info.name);
            CopyField(r.units, info.units);
            CopyField(r.accuracy, info.accuracy);
            CopyField(r.description, info.description);
            PrintBound(r.lowBound, info.lowBound);
            PrintBound(r.highBound, info.highBound);
            r.view = info.view;
            r.status = info.status;
            r.database = d;
            ++cat->count;
        }
    }
    return cat;
}

// Blanks are removed before splitting, so "N1: Temp 1" is compared as "Temp1". The database number
// is not compared, so the first record with that ProgID wins.
const ParamRecord* FindCatalogueEntry(const ParamCatalogue& catalogue, const char* reference) {
    if (!reference) return nullptr;
    std::string text;
    for (const char* p = reference; *p; ++p) {
        if (*p != ' ') text += *p;
    }
    const size_t colon = text.find(':');
    const std::string id = colon == std::string::npos ? text : text.substr(colon + 1);
    for (int i = 0; i < catalogue.count; ++i) {
        if (id == catalogue.records[i].progId) return &catalogue.records[i];
    }
    return nullptr;
}

// For "N3: x", the digits "3" give 3, and the result is 2. Digits stop being read once n reaches
// 100000000.
int ParameterNumber(const char* reference) {
    if (!reference || !reference[0]) return -1;
    int n = 0;
    const char* p = reference + 1;
    while (*p >= '0' && *p <= '9' && n < 100000000) n = n * 10 + (*p++ - '0');
    return n - 1;
}

// A record with units "V" and bounds 0 and 10 gives "V: 0.000000-10.000000".
std::string ScaleKey(const ParamRecord& r) {
    return std::string(r.units) + ": " + r.lowBound + "-" + r.highBound;
}

// Unknown references and records without a scale are skipped. References that share units and
// bounds count once.
int CountScales(const ParamCatalogue& catalogue, const std::vector<std::string>& references) {
    std::set<std::string> seen;
    for (const std::string& ref : references) {
        const ParamRecord* r = FindCatalogueEntry(catalogue, ref.c_str());
        if (!r || HasNoScale(*r)) continue;
        seen.insert(ScaleKey(*r));
    }
    return static_cast<int>(seen.size());
}

bool HasNoScale(const ParamRecord& record) { return record.type == 15; }

std::string MakeParameterRef(int database1, const char* progId) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "N%d: %s", database1, progId ? progId : "");
    return buf;
}
