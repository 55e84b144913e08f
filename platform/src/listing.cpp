// Masks and the order of folder listings, the same on every system.
#include "platform/dirsearch.h"
#include "listing.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Iterative glob match with backtracking to the last '*': linear in
// practice, never exponential.
bool Glob(const char* m, const char* n) {
    const char* starM = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*m == '*') {
            starM = m++;
            starN = n;
        } else if (*m == '?' || (*m && Lower(*m) == Lower(*n))) {
            ++m;
            ++n;
        } else if (starM) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (*m == '*') ++m;
    return *m == '\0';
}

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool MatchMask(const char* mask, const char* name) {
    if (!mask || !name) return false;
    if (std::strcmp(mask, "*.*") == 0) return true;
    return Glob(mask, name);
}

DirSearch::~DirSearch() { Close(); }

void DirSearch::Close() {
    m_entries.clear();
    m_next = 0;
}

bool DirSearch::Next(DirEntry& entry) {
    if (m_next >= m_entries.size()) return false;
    entry = m_entries[m_next++];
    return true;
}

namespace detail {

// Name order: letters without case first, then bytes.
void SortByName(std::vector<DirEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        int c = CompareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
}

} // namespace detail

} // namespace platform
