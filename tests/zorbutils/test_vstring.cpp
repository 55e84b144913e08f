/*
 * Tests CVString's static text and path helpers and its owned-string behaviour. Split wraps
 * FindSubstrings and FreeSubstrings so that table cases compare plain string vectors. The cases
 * cover dropping or keeping empty elements, CR/LF handling, null arguments, and output cut to
 * small buffers. They also cover SetString with aliasing input, copies, assignment, and byte-order
 * comparisons in which an empty string sorts first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZorbUtils.h"

using ZorbUtils::CVString;

namespace {

std::vector<std::string> Split(const char* text, const char* seps, bool keepEmpty) {
    // Both outputs start as junk values, so the result can only come from FindSubstrings writing
    // both the array and the count.
    char** arr = reinterpret_cast<char**>(1);
    unsigned int n = 99;
    EXPECT_TRUE(CVString::FindSubstrings(text, seps, &arr, &n, keepEmpty));
    std::vector<std::string> out;
    for (unsigned int i = 0; i < n; ++i) out.emplace_back(arr[i]);
    CVString::FreeSubstrings(arr, n);
    return out;
}

} // namespace

// Without keepEmpty, empty pieces vanish and CR/LF stay as content ("y\r\n"). With keepEmpty,
// CR/LF at the end or straight after a separator are dropped, but kept at the very start or
// between content. An empty text gives one empty element with keepEmpty and none without. Null
// separators return the whole text as one element, even "" with keepEmpty off.
TEST(FindSubstrings, Cases) {
    using V = std::vector<std::string>;
    struct Case { const char* text; const char* seps; bool keep; V expected; };
    const Case cases[] = {
        {"a b  c", " ", false, {"a", "b", "c"}},
        {"a b  c", " ", true, {"a", "b", "", "c"}},
        {"a,,b", ",", false, {"a", "b"}},
        {",a,,b,", ",", true, {"", "a", "", "b", ""}},
        {",a,,b,", ",", false, {"a", "b"}},
        {"x;y\r\n", ";", true, {"x", "y"}},
        {"x;y\r\n", ";", false, {"x", "y\r\n"}},
        {"\r\nx;y", ";", true, {"\r\nx", "y"}},          // CR/LF at the very start stay
        {"x;\r\ny", ";", true, {"x", "y"}},              // CR/LF after a separator dropped
        {"x\r\ny;z", ";", true, {"x\r\ny", "z"}},        // between content they stay
        {"x;\r\n", ";", true, {"x", ""}},                // ends with a separator, then CR/LF
        {"", ";", true, {""}},
        {"", ";", false, {}},
        {";", ";", true, {"", ""}},
        {";;", ";", false, {}},
        {"\r\n", ";", true, {""}},
        {"a\\b/c", "\\/", false, {"a", "b", "c"}},
        {"whole text", nullptr, false, {"whole text"}},
        {"", nullptr, false, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Split(c.text, c.seps, c.keep), c.expected)
            << "text '" << c.text << "' keep " << c.keep;
    }
}

TEST(FindSubstrings, NullArguments) {
    char** arr = nullptr;
    unsigned int n = 5;
    EXPECT_FALSE(CVString::FindSubstrings(nullptr, ",", &arr, &n, false));
    EXPECT_FALSE(CVString::FindSubstrings("a", ",", nullptr, &n, false));
    EXPECT_FALSE(CVString::FindSubstrings("a", ",", &arr, nullptr, false));
    // An empty text without keepEmpty succeeds with a null array and a count of 0, and
    // FreeSubstrings must accept a null array whatever the count.
    EXPECT_TRUE(CVString::FindSubstrings("", ",", &arr, &n, false));
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(n, 0u);
    CVString::FreeSubstrings(nullptr, 3);
}

TEST(PathHelpers, AddLastSlashToPath) {
    struct Case { const char* path; const char* expected; };
    const Case cases[] = {
        {"dir", "dir/"}, {"dir/", "dir/"}, {"C:\\dir\\", "C:\\dir\\"}, {"", ""}, {"/", "/"},
    };
    for (const Case& c : cases) {
        char buf[ZorbUtils::MAX_PATH_LENGTH];
        // The buffer is pre-filled with 'x', so each case proves that a terminator was written.
        std::memset(buf, 'x', sizeof buf);
        CVString::AddLastSlashToPath(c.path, buf, sizeof buf);
        EXPECT_STREQ(buf, c.expected);
    }
    // Cut to the buffer; null arguments and size 0 leave the buffer untouched.
    char small[4] = {'q', 'q', 'q', 'q'};
    // With size 4, "abcdef" is cut to "abc" plus the terminator, and no slash fits after it.
    CVString::AddLastSlashToPath("abcdef", small, sizeof small);
    EXPECT_STREQ(small, "abc");
    char keep[3] = {'k', 'k', '\0'};
    CVString::AddLastSlashToPath(nullptr, keep, sizeof keep);
    CVString::AddLastSlashToPath("a", keep, 0);
    CVString::AddLastSlashToPath("a", nullptr, 10);
    // A null path, a size of 0 and a null buffer each leave the buffer as it was.
    EXPECT_STREQ(keep, "kk");
    std::string longPath(400, 'p');
    char buf[ZorbUtils::MAX_PATH_LENGTH];
    CVString::AddLastSlashToPath(longPath.c_str(), buf, sizeof buf);
    // 400 characters are cut to 259 plus the terminator.
    EXPECT_EQ(std::strlen(buf), 259u);
}

TEST(PathHelpers, DeletePathLastSlashAndFixSlashes) {
    struct Case { const char* in; const char* out; };
    // Only one trailing separator of either kind is removed, so "a//" becomes "a/" and "/" becomes
    // "".
    const Case cases[] = {{"/", ""}, {"a/b/", "a/b"}, {"a\\", "a"}, {"a/b", "a/b"}, {"a//", "a/"}, {"", ""}};
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        CVString::DeletePathLastSlash(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    char p[] = "C:\\a\\b/c";
    CVString::FixPathSlashes(p);
    // Every backslash becomes '/', and existing forward slashes are left alone.
    EXPECT_STREQ(p, "C:/a/b/c");
    char unc[] = "\\\\server\\share\\x\\";  // a UNC path keeps its two leading separators
    CVString::FixPathSlashes(unc);
    EXPECT_STREQ(unc, "//server/share/x/");
    CVString::DeletePathLastSlash(unc);
    EXPECT_STREQ(unc, "//server/share/x");
    CVString::FixPathSlashes(nullptr);
    CVString::DeletePathLastSlash(nullptr);
}

TEST(PathHelpers, PathAndFileNameFromFilePath) {
    struct Case { const char* path; const char* dir; const char* file; };
    // The directory part runs up to and including the last separator of either kind, and the file
    // name is the rest. So "\\\\server\\share" splits after "server\\".
    const Case cases[] = {
        {"C:\\data\\a.txt", "C:\\data\\", "a.txt"},
        {"/srv/dvr/cam1/Arh1_03.pdb", "/srv/dvr/cam1/", "Arh1_03.pdb"},
        {"a.txt", "", "a.txt"},
        {"dir/", "dir/", ""},
        {"mixed\\sep/name.tar.gz", "mixed\\sep/", "name.tar.gz"},
        {"\\\\server\\share\\cam1\\Arh1_03.pdb", "\\\\server\\share\\cam1\\", "Arh1_03.pdb"},  // UNC, as text
        {"\\\\server\\share", "\\\\server\\", "share"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char dir[ZorbUtils::MAX_PATH_LENGTH], file[ZorbUtils::MAX_PATH_LENGTH];
        CVString::PathFromFilePath(c.path, dir, sizeof dir);
        CVString::FileNameFromFilePath(c.path, file, sizeof file);
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(file, c.file) << c.path;
    }
    char tiny[4];
    CVString::FileNameFromFilePath("/x/longname", tiny, sizeof tiny);
    // With size 4, at most the first three characters of the name, "lon", are kept.
    EXPECT_STREQ(tiny, "lon");
    CVString::PathFromFilePath("/abcdef/x", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "/ab");
}

TEST(VString, SetStringAndCopies) {
    // A maximum of 3 keeps "hel"; a maximum of 0 means the whole text.
    CVString s("hello", 3);
    EXPECT_STREQ(s.String(), "hel");
    s.SetString("", 0);
    EXPECT_EQ(s.String(), nullptr);
    s.SetString("world", 0);
    EXPECT_STREQ(s.String(), "world");
    s.SetString("world", 5);
    EXPECT_STREQ(s.String(), "world");
    // Passing its own start pointer leaves the text untouched, even with a maximum that would cut
    // it.
    s.SetString(s.String(), 2);  // its own text: nothing happens
    EXPECT_STREQ(s.String(), "world");
    s.SetString(nullptr);
    EXPECT_EQ(s.String(), nullptr);

    // A pointer into its own text (not its start) is copied before the old
    // text is freed. Long enough that a freed block's bookkeeping would
    // overwrite the part that is read.
    const char* text = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    s.SetString(text);
    // The pointer lies inside the old buffer, so the text must be copied before that buffer is
    // freed.
    s.SetString(s.String() + 2);
    EXPECT_STREQ(s.String(), text + 2);
    // After the previous step the text starts at '2', so offset 20 points at the 'm' of the
    // original text, and a maximum of 5 gives "mnopq".
    s.SetString(s.String() + 20, 5);
    EXPECT_STREQ(s.String(), "mnopq");

    CVString a("abc", 0);
    CVString b(a);
    CVString c(&a);
    CVString d(static_cast<const CVString*>(nullptr));
    EXPECT_STREQ(b.String(), "abc");
    EXPECT_STREQ(c.String(), "abc");
    // The copy owns its own buffer rather than sharing the source's pointer.
    EXPECT_NE(b.String(), a.String());
    EXPECT_EQ(d.String(), nullptr);
    d = a;
    EXPECT_STREQ(d.String(), "abc");
    CVString& self = d;
    // Self-assignment through a reference must keep the text intact.
    d = self;
    EXPECT_STREQ(d.String(), "abc");
}

TEST(VString, Comparisons) {
    // "\xe9" is a byte with the high bit set; it sorts after "b" only under unsigned comparison.
    CVString empty, empty2, a("a", 0), b("b", 0), A("A", 0), hi("\xe9", 0), ab("ab", 0);
    EXPECT_TRUE(empty == empty2);
    // The empty string, whose String() is null, sorts before any text, and a prefix sorts before a
    // longer text ("a" < "ab").
    EXPECT_TRUE(empty < a);
    EXPECT_TRUE(a > empty);
    EXPECT_TRUE(empty != a);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(A < a);   // case-sensitive byte order
    EXPECT_TRUE(b < hi);  // unsigned characters
    EXPECT_TRUE(a < ab);
    EXPECT_FALSE(a == A);
    EXPECT_TRUE(a == CVString("a", 0));
}
