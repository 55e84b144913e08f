// The client's data access without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "station_clock.h"
#include "tempdir.h"

namespace {

// Builds an Instant from raw fields without normalising them, so a case can pass a time of -1 or
// 86,400,000 ms and check that Decompose carries it into the neighbouring day.
Instant I(uint16_t day, int32_t time) {
    Instant i;
    i.day = day;
    i.time = time;
    return i;
}

// A resolver over a fixed table, for sections made by hand.
std::map<std::string, DbValueInfo>& Table() {
    // Function-local static so that FakeResolver, a plain function pointer with no captured state,
    // can reach it; each test that uses it replaces the whole map before reading.
    static std::map<std::string, DbValueInfo> t;
    return t;
}
// Answers only for key 77, the value FakeSection puts in keyWithHeader; a null name pointer, a
// null name or an unknown name gives nullptr. The returned pointer points into the map and is only
// good until Table() is next assigned.
const DbValueInfo* FakeResolver(uint32_t key, const char** name) {
    if (key != 77 || !name || !*name) return nullptr;
    auto it = Table().find(*name);
    return it == Table().end() ? nullptr : &it->second;
}

// A SampleSection over a 56-byte block owned by the vector: 16 header bytes, whose first two hold
// the status word, then a 40-byte record. Copies of s point into this block, so the FakeSection
// must outlive them.
struct FakeSection {
    FakeSection() {
        // Zeroes every field of the section that is not set below.
        std::memset(&s, 0, sizeof s);
        DbDescriptor d{};
        d.recordSize = 40;
        d.keyWithHeader = 77;
        d.resolver = &FakeResolver;
        // The descriptor is stored in the section as raw bytes, so it is copied in rather than
        // assigned.
        std::memcpy(s.descriptor, &d, sizeof d);
        // 56 bytes is the 16-byte header plus the 40-byte recordSize.
        block.assign(56, 0);
        s.data = block.data();
        s.capacity = 56;
        s.current = s.data;
    }
    // Writes v at the given offset past the header, unaligned through memcpy; the offsets match
    // the third member of the table entries, so Put<int32_t>(10, ...) fills block bytes 26..29,
    // which "S32" at offset 10 reads.
    template <typename T>
    void Put(int offset, T v) { std::memcpy(block.data() + 16 + offset, &v, sizeof v); }
    SampleSection s;
    std::vector<uint8_t> block;
};

// ValueByName also hands back the entry's format, and FormatValue renders the value with it.
std::string Text(FakeSection& f, const char* id) {
    std::string format;
    DecodedValue v = ValueByName(f.s, id, &format);
    return FormatValue(v, format.c_str());
}

double Number(FakeSection& f, const char* id) { return NumericValue(ValueByName(f.s, id, nullptr)); }

// The record is zero-filled first, and strcpy copies into its fixed fields, so every text given
// must fit; the bounds default to a 0..1 scale.
ParamRecord Rec(const char* id, int type, int db, const char* units = "", const char* lo = "0.000000",
                const char* hi = "1.000000") {
    ParamRecord r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.progId, id);
    std::strcpy(r.units, units);
    std::strcpy(r.lowBound, lo);
    std::strcpy(r.highBound, hi);
    r.type = type;
    r.database = db;
    return r;
}

} // namespace

// Day 1 is 1 January 2001: three years of 365 days put 1 January 2004 at 1096, and 31 + 29 more
// days put 1 March 2004 at 1156.
TEST(Calendar, DayNumberAndDecompose) {
    EXPECT_EQ(DayNumber(1, 1, 2001), 1);
    EXPECT_EQ(DayNumber(1, 1, 2004), 1096);
    EXPECT_EQ(DayNumber(1, 3, 2004), 1156);
    EXPECT_EQ(DayNumber(29, 2, 2004), 1155);
    EXPECT_EQ(DayNumber(1, 3, 2003), 790);
    // A year before 2001 names the same date in 2001.
    EXPECT_EQ(DayNumber(5, 6, 1999), DayNumber(5, 6, 2001));
    // A day or month of 0 is raised to 1, and month 13 is lowered to 12.
    EXPECT_EQ(DayNumber(0, 0, 2005), DayNumber(1, 1, 2005));
    EXPECT_EQ(DayNumber(1, 13, 2005), DayNumber(1, 12, 2005));
    EXPECT_EQ(DayNumber(11, 12, 2026), 9476);

    struct Case { Instant at; int y, mo, d, h, mi, s, ms; };
    const Case cases[] = {
        {I(365, 0), 2001, 12, 31, 0, 0, 0, 0},
        {I(1461, 0), 2004, 12, 31, 0, 0, 0, 0},
        {I(1096, 86400000), 2004, 1, 2, 0, 0, 0, 0},
        {I(1096, -1), 2003, 12, 31, 23, 59, 59, 999},
        {I(1, 0), 2001, 1, 1, 0, 0, 0, 0},
        {I(1155, 45296789), 2004, 2, 29, 12, 34, 56, 789},
        {I(1156, 0), 2004, 3, 1, 0, 0, 0, 0},
        {I(790, 0), 2003, 3, 1, 0, 0, 0, 0},
        {I(9476, 49507250), 2026, 12, 11, 13, 45, 7, 250},
    };
    for (const Case& c : cases) {
        DateParts p = Decompose(c.at);
        EXPECT_EQ(p.year, c.y) << c.at.day << " " << c.at.time;
        EXPECT_EQ(p.month, c.mo) << c.at.day;
        EXPECT_EQ(p.day, c.d) << c.at.day;
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.mi);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.ms, c.ms);
    }
    // Every day of 2001..2030 decomposes back to its own day number.
    for (uint16_t day = 1; day < 11000; ++day) {
        DateParts p = Decompose(I(day, 0));
        ASSERT_EQ(DayNumber(p.day, p.month, p.year), day) << day;
    }
    // 01:02:03.004 gives (3600 + 120 + 3) × 1000 + 4 = 3,723,004 ms into day 1156.
    DbSystemTime st{};
    st.wYear = 2004;
    st.wMonth = 3;
    st.wDay = 1;
    st.wHour = 1;
    st.wMinute = 2;
    st.wSecond = 3;
    st.wMilliseconds = 4;
    Instant i = InstantFromLocalTime(st);
    EXPECT_EQ(i.day, 1156);
    EXPECT_EQ(i.time, 3723004);
}

// The time 45,296,789 ms is 12:34:56.789, so the library's millisecond time is compared on every
// day as well.
TEST(Calendar, AgreesWithTheArchiveLibraryOnEveryDay) {
    // Every day number (2001 .. June 2180): date and day number round-trip,
    // and the library gives the same day for the same local date.
    for (uint32_t day = 1; day <= 0xFFFF; ++day) {
        const DateParts p = Decompose(I(static_cast<uint16_t>(day), 45296789));
        ASSERT_EQ(DayNumber(p.day, p.month, p.year), day) << day;
        DbSystemTime st{};
        st.wYear = p.year;
        st.wMonth = p.month;
        st.wDay = p.day;
        st.wHour = p.hour;
        st.wMinute = p.minute;
        st.wSecond = p.second;
        st.wMilliseconds = p.ms;
        uint16_t libDay = 0;
        int32_t libTime = 0;
        // The library's own conversion, the reference that both DayNumber and InstantFromLocalTime
        // must match.
        dbConvertDateTimeToUAPformat(st, &libDay, &libTime);
        ASSERT_EQ(libDay, day);
        ASSERT_EQ(InstantFromLocalTime(st).day, day);
        ASSERT_EQ(InstantFromLocalTime(st).time, libTime);
    }
    // 2100 is no leap year.
    EXPECT_EQ(DayNumber(1, 3, 2100), DayNumber(28, 2, 2100) + 1);
    // Midnight at the end of 28 February 2100 must roll into 1 March, with no 29 February in
    // between.
    const DateParts p = Decompose(I(DayNumber(28, 2, 2100), 86400000));
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 1);
    // Before 2001: the same date in 2001, in the library as well.
    DbSystemTime old{};
    // Only the date is set, so the time stays 0 in both conversions.
    old.wYear = 1999;
    old.wMonth = 6;
    old.wDay = 5;
    uint16_t libDay = 0;
    int32_t libTime = 0;
    dbConvertDateTimeToUAPformat(old, &libDay, &libTime);
    EXPECT_EQ(libDay, DayNumber(5, 6, 2001));
    EXPECT_EQ(InstantFromLocalTime(old).day, libDay);
}

// With the third argument true, the table begins at its fifth entry; an index outside the table in
// use gives back the last argument.
TEST(Calendar, PeriodForScreenEveryIndex) {
    const int64_t archive1000[13] = {2678400, 604800, 86400, 57600, 28800, 3600, 1800, 10000, 5000, 1000, 250, 100, 40};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(PeriodForScreen(i, 1000, false, -1), archive1000[i]) << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(PeriodForScreen(i, 1000, true, -1), archive1000[i + 4]) << i;
    EXPECT_EQ(PeriodForScreen(0, 7000, false, -1), 357120);  // 8 x 44,640
    // 1,800,000 / 7 = 257,142.86; the expected value drops the fraction.
    EXPECT_EQ(PeriodForScreen(6, 7, false, -1), 257142);      // floating point, truncated
    EXPECT_EQ(PeriodForScreen(13, 100, false, 55), 55);
    EXPECT_EQ(PeriodForScreen(9, 100, true, 55), 55);
    EXPECT_EQ(PeriodForScreen(-1, 100, true, 55), 55);
}

// A reference is matched on its text after the ':' with every blank removed, case-sensitive,
// against records in order, so the first match wins whatever the N number says.
TEST(Catalogue, FindNumberAndScales) {
    auto cat = std::make_unique<ParamCatalogue>();
    cat->records[0] = Rec("TP101", 9, 0, "C", "0.000000", "400.000000");
    cat->records[1] = Rec("TP101", 9, 1, "C", "0.000000", "400.000000");  // same ProgID, second database
    cat->records[2] = Rec("PT 102", 10, 0, "MPa");                        // a blank: never found
    cat->records[3] = Rec("FLAG", 15, 0);
    cat->records[4] = Rec("LT104", 4, 2, "C", "0.000000", "400.000000");
    cat->records[5] = Rec("FT103", 6, 2, "t/h");
    cat->count = 6;
    EXPECT_EQ(FindCatalogueEntry(*cat, "N3: TP 101"), &cat->records[0]);
    EXPECT_EQ(FindCatalogueEntry(*cat, "N2: TP101"), &cat->records[0]);  // the lower position wins
    EXPECT_EQ(FindCatalogueEntry(*cat, "TP101"), &cat->records[0]);      // no ':' compares the whole
    EXPECT_EQ(FindCatalogueEntry(*cat, "N1: PT 102"), nullptr);
    EXPECT_EQ(FindCatalogueEntry(*cat, "N1: tp101"), nullptr);
    EXPECT_EQ(FindCatalogueEntry(*cat, "N1:"), nullptr);
    EXPECT_EQ(FindCatalogueEntry(*cat, nullptr), nullptr);
    // Blanks anywhere in the reference, even inside the ProgID, are removed before comparing.
    EXPECT_EQ(FindCatalogueEntry(*cat, " N 1 : F T1 03 "), &cat->records[5]);

    // The digits after 'N' count from one, so "N12" gives index 11; anything else gives -1.
    EXPECT_EQ(ParameterNumber("N12: X"), 11);
    EXPECT_EQ(ParameterNumber("N1: X"), 0);
    EXPECT_EQ(ParameterNumber("N: X"), -1);
    EXPECT_EQ(ParameterNumber("Nx3: X"), -1);
    EXPECT_EQ(ParameterNumber(""), -1);

    EXPECT_EQ(ScaleKey(cat->records[0]), "C: 0.000000-400.000000");
    EXPECT_TRUE(HasNoScale(cat->records[3]));
    // TP101 and LT104 share a scale; FLAG has none; unknown references skip.
    EXPECT_EQ(CountScales(*cat, {"N1: TP101", "N3: LT104", "N1: FLAG", "N9: NONE", "N3: FT103", "N1: TP101"}), 2);
    EXPECT_EQ(CountScales(*cat, {}), 0);
    // The number is written as given, not shifted by one as ParameterNumber's is.
    EXPECT_EQ(MakeParameterRef(3, "TP101"), "N3: TP101");
}

TEST(Values, EveryTypeByName) {
    FakeSection f;
    // Each entry gives a type code, a format and a byte offset into the record.
    Table() = {
        {"U8", {1, "%d", 0}},   {"S8", {2, "%d", 1}},    {"U16", {3, "%d", 2}},   {"S16", {4, "%d", 4}},
        {"U32", {5, "%d", 6}},  {"S32", {6, "%d", 10}},  {"H64", {7, "%llu", 14}}, {"S64", {8, "%lld", 22}},
        {"F32", {9, "%.1f", 30}}, {"U8B", {11, "%x", 0}}, {"U16B", {12, "%u", 2}}, {"U32B", {13, "%u", 6}},
        {"TXT", {14, "OK 100%%", 0}}, {"BIT5", {15, "U16|5", 0}}, {"BIT9", {15, "U16|9", 0}},
        {"NOBAR", {15, "U16", 0}}, {"LEAD", {15, "|3", 0}}, {"FAR", {15, "U16|400", 0}},
        {"F64", {10, "%.2f", 32}}, {"OUT", {6, "%d", 38}}, {"EVIL", {6, "%s%s%n", 10}}, {"INTF", {6, "%.2f", 10}},
        {"FLTD", {9, "%05d", 30}}, {"TWO", {6, "%d %d", 10}}, {"NOFMT", {6, "", 10}},
        {"UNITS", {6, "kg/m3", 10}}, {"PCT", {9, "100%% full", 30}}, {"NULLFMT", {6, nullptr, 10}},
    };
    f.Put<uint8_t>(0, 250);
    f.Put<int8_t>(1, -5);
    // 0x0220 is 544: bits 5 and 9 both set, so BIT5 and BIT9 read 1.
    f.Put<uint16_t>(2, 0x0220);  // bit 5 set, bit 9 set
    f.Put<int16_t>(4, -300);
    // All bits set: "U32" with "%d" prints -1, while its number is 4,294,967,295.
    f.Put<uint32_t>(6, 0xFFFFFFFFu);
    f.Put<int32_t>(10, -123456);
    f.Put<uint64_t>(14, 5000000000ull);
    f.Put<int64_t>(22, -7);
    f.Put<float>(30, 12.25f);
    struct Case { const char* id; const char* text; double number; };
    // OUT's 4 bytes at offset 38 would run past the 40-byte record and give nothing; formats with
    // several conversions fall back to the plain integer; INTF prints an integer through a float
    // format; H64's number is 0.
    const Case cases[] = {
        {"U8", "250", 250},       {"S8", "-5", -5},          {"U16", "544", 544},       {"S16", "-300", -300},
        {"U32", "-1", 4294967295.0}, {"S32", "-123456", -123456}, {"H64", "5000000000", 0}, {"S64", "-7", -7},
        {"U8B", "fa", 250},       {"U16B", "544", 544},      {"U32B", "4294967295", 4294967295.0},
        {"TXT", "OK 100%", 0},    {"BIT5", "1", 1},          {"BIT9", "1", 1},
        {"NOBAR", "", 0},         {"LEAD", "", 0},           {"FAR", "", 0},            {"OUT", "", 0},
        {"MISSING", "", 0},       {"EVIL", "-123456", -123456}, {"INTF", "-123456.00", -123456},
        {"TWO", "-123456", -123456},
        // No format gives nothing; a format without a conversion is its own text.
        {"NOFMT", "", -123456},   {"UNITS", "kg/m3", -123456}, {"PCT", "100% full", 12.25},
        {"NULLFMT", "", -123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(f, c.id), c.text) << c.id;
        EXPECT_DOUBLE_EQ(Number(f, c.id), c.number) << c.id;
    }
    // Floats: "F32" overlaps "F64" here, so read them one at a time.
    EXPECT_EQ(Text(f, "F32"), "12.2");
    EXPECT_FLOAT_EQ(static_cast<float>(Number(f, "F32")), 12.25f);
    // The float 12.25 through "%05d" prints as 00012, the fraction dropped.
    EXPECT_EQ(Text(f, "FLTD"), "00012");
    // The double at offset 32 overwrites the float's last two bytes at 30..33, so F32 is no longer
    // checked after this.
    f.Put<double>(32, -1.5);
    EXPECT_EQ(Text(f, "F64"), "-1.50");
    // Clearing bit 5 turns BIT5 to 0.
    f.Put<uint16_t>(2, 0x0000);
    EXPECT_EQ(Text(f, "BIT5"), "0");
    // A section without a data block has no value.
    SampleSection empty;
    // All zeros leaves data null, and a null data block yields a value of type 0.
    std::memset(&empty, 0, sizeof empty);
    EXPECT_EQ(ValueByName(empty, "U8", nullptr).type, 0);
}

TEST(Values, ReadValueAndReadValueText) {
    FakeSection f;
    Table() = {{"S32", {6, "%d", 10}}};
    f.Put<int32_t>(10, 42);
    uint16_t status = 0xFFFF;
    // The status word at the start of the block is what ReadValue returns for a read buffer.
    std::memcpy(f.block.data(), &status, 2);
    // A fresh slice has buffers that were never read.
    Slice slice;
    // A buffer never read: status 0 and the outputs untouched.
    std::string text = "keep";
    float number = 9;
    EXPECT_EQ(ReadValue(slice, "S32", 1, &text, &number), 0);
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(number, 9);
    // Every section of buffer 1 becomes a copy of the fake, each pointing into f.block.
    for (SampleSection& s : slice.buffers[1].section) s = f.s;
    EXPECT_EQ(ReadValue(slice, "S32", 1, &text, &number), 0xFFFF);
    EXPECT_EQ(text, "42");
    EXPECT_EQ(number, 42);
    // The formatted text is also left in section 2 of the buffer.
    EXPECT_STREQ(slice.buffers[1].section[2].text, "42");
    // An unknown ProgID: empty text, 0, the sample's status.
    EXPECT_EQ(ReadValue(slice, "NONE", 1, &text, &number), 0xFFFF);
    EXPECT_EQ(text, "");
    EXPECT_EQ(number, 0);

    // "N2: S32" selects index 1, matching the record's database 1 and the buffer filled above;
    // valid is set to 1 on success and left as it was for an unknown reference.
    auto cat = std::make_unique<ParamCatalogue>();
    cat->records[0] = Rec("S32", 6, 1);
    cat->count = 1;
    int valid = 0;
    uint16_t st = 0;
    number = 0;
    EXPECT_EQ(ReadValueText(*cat, "N2: S32", slice, 1, &number, &valid, &st), "42");
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(st, 0xFFFF);
    valid = 5;
    EXPECT_EQ(ReadValueText(*cat, "N2: NONE", slice, 1, &number, &valid, &st), "");
    EXPECT_EQ(valid, 5);
    // The sections are the fake's blocks, not the slice's to free.
    InitBuffer(slice.buffers[1]);
}

// Builds a two-camera station with the external station tool, then adds a hand-written third
// database.
TEST(Values, CatalogueAndSamplesFromAStation) {
    testsupport::TempDir t;
    ASSERT_EQ(std::system((std::string(DVRSTATION) + " create '" + t.path() +
                           "/st' --cameras 2 --hours 0.01 --picture 64x48" + testsupport::kStationClock + " > /dev/null").c_str()),
              0);
    // A third database of 1,100 parameters: the catalogue keeps 1,024.
    std::string prm = "DVRDB 1\nrecord=4\n";
    // Each name, units and description is longer than its field, and 1,100 records exceed what the
    // catalogue holds, so both the cut to 63, 15 and 255 characters and the cut at kMaxCatalogue
    // are exercised.
    for (int i = 0; i < 1100; ++i)
        prm += "param\tP" + std::to_string(i) + "\t1\t0\tVery long name " + std::string(80, 'x') + "\t" +
               std::string(40, 'u') + "\t%d\t-1.5\t2\t2\t1\t" + std::string(300, 'd') + "\n";
    t.Write("big/Prm.cfg", prm);
    DataSession session;
    const std::string a = t.path() + "/st/cam1", b = t.path() + "/st/cam2", c = t.path() + "/big";
    // The fourth camera has an empty path.
    const char* paths[4] = {a.c_str(), b.c_str(), c.c_str(), ""};
    session.Reconnect(paths);
    std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    ASSERT_EQ(cat->count, kMaxCatalogue);
    EXPECT_STREQ(cat->records[0].progId, "TP101");
    EXPECT_EQ(cat->records[0].database, 0);
    // Each station database gives 18 records, so database 1 starts at record 18 and the big
    // database at 36.
    EXPECT_STREQ(cat->records[18].progId, "TP101");
    EXPECT_EQ(cat->records[18].database, 1);
    EXPECT_STREQ(cat->records[0].label, cat->records[0].name);
    EXPECT_STREQ(cat->records[0].lowBound, "0.000000");
    const ParamRecord& big = cat->records[36];
    EXPECT_EQ(big.database, 2);
    EXPECT_EQ(std::strlen(big.name), 63u);
    EXPECT_EQ(std::strlen(big.units), 15u);
    EXPECT_EQ(std::strlen(big.description), 255u);
    EXPECT_STREQ(big.lowBound, "-1.500000");

    // A sample of camera 2 a minute ago (local time, then GMT).
    uint16_t day;
    int32_t time;
    // The time of camera 2's latest record; day 1 would mean nothing was recorded.
    dbGetActualRecTime(session.Handle(1), &day, &time);
    ASSERT_NE(day, 1);
    Slice slice;
    Instant at = I(day, time);
    ReadSlice(session, at, 1, slice);
    EXPECT_EQ(StatusWord(slice.buffers[1]), 0xFFFF);
    std::string text;
    float number = 0;
    EXPECT_EQ(ReadValue(slice, "ConfigUPO", 1, &text, &number), 0xFFFF);
    EXPECT_FALSE(text.empty());
    const uint8_t* first = slice.buffers[1].section[0].data;
    // A second read of the same size reuses the data block of the first.
    ReadSlice(session, at, 1, slice);
    EXPECT_EQ(slice.buffers[1].section[0].data, first);  // same size: nothing reallocated
    // Closing resets every handle to DB_INVALID_HANDLE.
    session.CloseAllDatabases();
    EXPECT_EQ(session.Handle(0), DB_INVALID_HANDLE);
}
