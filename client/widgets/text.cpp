/*
 * ToUi walks the bytes with ValidSequence, handing each stretch of valid UTF-8 to the toolkit in
 * one call and turning each byte that starts no valid sequence into the marker pair. FromUi undoes
 * this: it encodes plain text as UTF-8 and puts each marked byte back raw. Only bytes 0x80..0xFF
 * can be marked, since ASCII always counts as valid.
 */
#include "widgets/text.h"

namespace {

constexpr wxUniChar::value_type kReplacement = 0xFFFD;
// Variation selectors 17 to 144, one for each byte 0x80..0xFF (the bytes
// below 0x80 are always valid UTF-8).
constexpr wxUniChar::value_type kFirstSelector = 0xE0100;

// The length of the valid UTF-8 sequence at p (at most n bytes left), or 0.
size_t ValidSequence(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    // C0 and C1 would start over-long forms, and cont fails past n, so a cut-off sequence yields
    // 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
    if (c >= 0xE1 && c <= 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    // F4 allows only 80..8F next, which keeps code points at or below U+10FFFF; F5..FF and lone
    // continuation bytes fall through to 0.
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

} // namespace

wxString ToUi(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    wxString out;
    size_t run = 0;  // start of the valid bytes not yet converted
    for (size_t i = 0; i < n;) {
        const size_t len = ValidSequence(p + i, n - i);
        if (len > 0) {
            i += len;
            continue;
        }
        out += wxString::FromUTF8(bytes.data() + run, i - run);
        out += wxUniChar(kReplacement);
        // For "a\xFCb", "a" is flushed, then U+FFFD and U+E017C (0xFC - 0x80 = 0x7C) are added,
        // and run moves past the byte.
        out += wxUniChar(kFirstSelector + (p[i] - 0x80u));
        run = ++i;
    }
    out += wxString::FromUTF8(bytes.data() + run, n - run);
    return out;
}

std::string FromUi(const wxString& text) {
    if (text.find(wxUniChar(kReplacement)) == wxString::npos) return text.utf8_string();
    std::string out;
    wxString plain;
    for (auto it = text.begin(); it != text.end(); ++it) {
        const wxUniChar::value_type c = static_cast<wxUniChar::value_type>(*it);
        auto next = it + 1;
        // A U+FFFD not followed by a selector in range, such as one the user typed or one at the
        // very end, stays as text.
        if (c == kReplacement && next != text.end()) {
            const wxUniChar::value_type s = static_cast<wxUniChar::value_type>(*next);
            if (s >= kFirstSelector && s < kFirstSelector + 0x80) {
                // Pending plain text goes first so the raw byte keeps its place, and the selector
                // is then skipped.
                out += plain.utf8_string();
                plain.clear();
                out += static_cast<char>(0x80 + (s - kFirstSelector));
                it = next;
                continue;
            }
        }
        plain += *it;
    }
    return out + plain.utf8_string();
}
