// The frame table and Frames.ini.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "catalogue_fixture.h"
#include "faults.h"
#include "frames/model/framedraft.h"
#include "frames/model/frametable.h"
#include "platform/files.h"
#include "tempdir.h"

namespace {

// Builds a trend frame in which band i holds list i and bandCount is the number of lists. For
// example, {{"A","B"},{"C"}} gives bandCount 2, bands[0] = {A, B} and bands[1] = {C}. Time range
// and source keep the record's defaults.
FrameRecord Trend(const std::string& name, std::vector<std::vector<std::string>> bands) {
    FrameRecord r;
    r.name = name;
    r.kind = FRAME_TREND;
    r.bandCount = static_cast<int>(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) r.bands[i].params = bands[i];
    return r;
}

// Builds a table frame holding the given parameters in order; time range and source keep the
// record's defaults.
FrameRecord Table(const std::string& name, std::vector<std::string> params) {
    FrameRecord r;
    r.name = name;
    r.kind = FRAME_TABLE;
    r.tableParams = std::move(params);
    return r;
}

// Reads into a fresh table, so each case starts with no records and no repaired flag left over.
FrameTable Parse(const std::string& text) {
    FrameTable t;
    ParseFrames(text, t);
    return t;
}

} // namespace

// The writer numbers headers from 1 by position, ends every line with CR LF and writes
// helper-built records as FRAME_CURRENT and DVR. A table's parameters share one line indented by
// one blank. Each trend band gets its own line indented by three blanks, and the bands end with "
// <-->".
TEST(FramesFile, BoilerExampleByteForByte) {
    FrameTable t;
    t.records.push_back(Table("Other", {}));
    t.records.push_back(Trend("Boiler", {{"N1: TE101", "N1: TE102"}, {"N2: PT7"}}));
    const std::string text = FramesText(t);
    const std::string boiler =
        "[Frame 2]\r\n <Boiler>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n"
        "   {<N1: TE101><N1: TE102>}\r\n   {<N2: PT7>}\r\n <-->\r\n";
    // A table frame with no parameters still writes its parameter line, as " {}".
    EXPECT_EQ(text, "[Frame 1]\r\n <Other>\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n {}\r\n" + boiler);
    // Turned into a table, the trend's two bands merge into one line in band order.
    t.records[1].kind = FRAME_TABLE;
    t.records[1].tableParams = {"N1: TE101", "N1: TE102", "N2: PT7"};
    EXPECT_NE(FramesText(t).find(" <DVR>\r\n {<N1: TE101><N1: TE102><N2: PT7>}\r\n"), std::string::npos);

    // Reading the writer's own text gives back the same frames, bands and source.
    FrameTable back = Parse(text);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.records[1].name, "Boiler");
    EXPECT_EQ(back.records[1].bandCount, 2);
    EXPECT_EQ(back.records[1].bands[0].params, (std::vector<std::string>{"N1: TE101", "N1: TE102"}));
    EXPECT_EQ(back.records[1].bands[1].params, (std::vector<std::string>{"N2: PT7"}));
    EXPECT_EQ(back.records[1].source, FRAME_SOURCE_DVR);
    EXPECT_TRUE(back.records[0].tableParams.empty());
}

// Each case gives the text read, the number of frames the reader must find, and an optional check
// on them.
TEST(FramesFile, CasesOfTheReader) {
    struct Case {
        const char* what;
        std::string text;
        int frames;
        std::function<void(const FrameTable&)> check;
    };
    // A whole table frame without its header, so each case can put any header line before it.
    const std::string frame = " <A>\r\n <FRAME_TABLE>\r\n <FRAME_DAY>\r\n <DVR>\r\n {<N1: X>}\r\n";
    const Case cases[] = {
        {"headers say anything", "[Frame 9]\r\n" + frame + "garbage\r\n" + frame, 2,
         [](const FrameTable& t) { EXPECT_EQ(t.records[1].timeRange, FRAME_DAY); }},
        {"name with '>' is cut, '<' and blanks stay", "[F]\r\n <a <b> c>\r\n <FRAME_TABLE>\r\n <FRAME_LONG>\r\n <X>\r\n {}\r\n", 1,
         [](const FrameTable& t) {
             // The first '<' is dropped and the value ends at the first '>', so "<a <b> c>" reads
             // as "a <b".
             EXPECT_EQ(t.records[0].name, "a <b");
             // A source other than DVR reads as FRAME_SOURCE_OTHER.
             EXPECT_EQ(t.records[0].source, FRAME_SOURCE_OTHER);
             EXPECT_EQ(t.records[0].timeRange, FRAME_LONG);
         }},
        {"zero bands", "[F]\r\n <Z>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n <-->\r\n", 1,
         [](const FrameTable& t) { EXPECT_EQ(t.records[0].bandCount, 0); }},
        {"empty band and table lines", "[F]\r\n <T>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n   {}\r\n <-->\r\n[F]\r\n" +
                                           std::string(" <U>\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n {}\r\n"), 2,
         [](const FrameTable& t) {
             // A band line "{}" counts as one empty band; no band lines at all give zero bands.
             EXPECT_EQ(t.records[0].bandCount, 1);
             EXPECT_TRUE(t.records[0].bands[0].params.empty());
             EXPECT_TRUE(t.records[1].tableParams.empty());
         }},
        {"trend without <-->", "[F]\r\n <T>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n   {<N1: A>}\r\n   {<N1: B>}\r\n", 1,
         [](const FrameTable& t) { EXPECT_EQ(t.records[0].bandCount, 2); }},
        {"ends inside a frame", "[F]\r\n" + frame + "[F]\r\n <B>\r\n <FRAME_TREND>\r\n", 1, nullptr},
        {"value line without '>'", "[F]\r\n <endless\r\n <FRAME_TABLE\r\n <FRAME_DAY\r\n <DVR\r\n {<N1: X\r\n", 1,
         [](const FrameTable& t) {
             // A value with no closing '>' runs to the end of its line.
             EXPECT_EQ(t.records[0].name, "endless");
             EXPECT_EQ(t.records[0].timeRange, FRAME_DAY);
             EXPECT_EQ(t.records[0].tableParams, (std::vector<std::string>{"N1: X"}));
         }},
        {"unknown keywords", "[F]\r\n <K>\r\n <FRAME_PIE>\r\n <FRAME_WEEK>\r\n <DVR>\r\n {<N1: X>}\r\n", 1,
         [](const FrameTable& t) {
             // An unknown kind reads as a table, and an unknown time range reads as current.
             EXPECT_EQ(t.records[0].kind, FRAME_TABLE);
             EXPECT_EQ(t.records[0].timeRange, FRAME_CURRENT);
         }},
        {"LF only", "[F]\n <L>\n <FRAME_TABLE>\n <FRAME_CURRENT>\n <DVR>\n {<N1: X>}\n", 1,
         [](const FrameTable& t) { EXPECT_EQ(t.records[0].name, "L"); }},
        {"empty file", "", 0, nullptr},
    };
    // The count is asserted first, so a check never reaches a record the reader did not make;
    // cases without a check pass nullptr.
    for (const Case& c : cases) {
        FrameTable t = Parse(c.text);
        ASSERT_EQ(t.Count(), c.frames) << c.what;
        if (c.check) c.check(t);
    }
}

// Every hand-edited variant must still give both frames with the same content. repaired is set
// only where the text differs from what the writer would give. Line ends of LF alone do not count
// as a difference.
TEST(FramesFile, HandEditedBandEndsAndHeaders) {
    const std::string boiler = "[Frame 1]\r\n <Boiler>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n"
                               "   {<N1: TE101><N1: TE102>}\r\n   {<N2: PT7>}\r\n";
    const std::string table1 = "[Frame 2]\r\n <Table1>\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n {<N1: A>}\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool repaired;
    };
    // In "the band end missing", the next frame's header ends the bands instead of " <-->".
    const Case cases[] = {
        {"as written", boiler + " <-->\r\n" + table1, false},
        {"LF only", boiler + " <-->\n" + table1, false},
        {"a blank after the band end", boiler + " <--> \r\n" + table1, true},
        {"a tab and blanks after it", boiler + " <-->\t  \r\n" + table1, true},
        {"two CRs", boiler + " <-->\r\r\n" + table1, true},
        {"no blank before it", boiler + "<-->\r\n" + table1, true},
        {"blanks after a band line", "[F]\r\n <Boiler>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n"
                                     "   {<N1: TE101><N1: TE102>} \r\n   {<N2: PT7>}\t\r\n <-->\r\n" + table1, true},
        {"the band end missing", boiler + table1, true},
    };
    for (const Case& c : cases) {
        FrameTable t = Parse(c.text);
        ASSERT_EQ(t.Count(), 2) << c.what;
        EXPECT_EQ(t.records[0].bandCount, 2) << c.what;
        EXPECT_EQ(t.records[0].bands[0].params, (std::vector<std::string>{"N1: TE101", "N1: TE102"})) << c.what;
        EXPECT_EQ(t.records[0].bands[1].params, (std::vector<std::string>{"N2: PT7"})) << c.what;
        EXPECT_EQ(t.records[1].name, "Table1") << c.what;
        EXPECT_EQ(t.records[1].tableParams, (std::vector<std::string>{"N1: A"})) << c.what;
        EXPECT_EQ(t.repaired, c.repaired) << c.what;
    }
    // A table frame whose parameter line is missing keeps the next frame.
    FrameTable t = Parse("[F]\r\n <T>\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n" + table1);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_TRUE(t.records[0].tableParams.empty());
    EXPECT_EQ(t.records[1].name, "Table1");
    EXPECT_TRUE(t.repaired);
}

// The file is a repaired one, but a save with no change still leaves it byte for byte as it was.
TEST(FramesFile, ARepairedFileIsSavedOnlyAfterAChangeAndKeptOnce) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    // The blank after " <-->" is what makes this file count as repaired.
    const std::string original = "[Frame 1]\r\n <Boiler>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n"
                                 "   {<N1: TE101>}\r\n <--> \r\n[Frame 2]\r\n <Table1>\r\n <FRAME_TABLE>\r\n"
                                 " <FRAME_CURRENT>\r\n <DVR>\r\n {<N1: A>}\r\n";
    dir.Write("Frames.ini", original);
    FrameTable t;
    LoadFrames(folder, t);
    ASSERT_EQ(t.Count(), 2);
    // Saved unchanged: the file stays as the user left it.
    ASSERT_TRUE(SaveFrames(folder, t));
    EXPECT_EQ(testsupport::ReadFile(folder + "Frames.ini"), original);
    // Nothing was written, so no copy is kept either.
    EXPECT_FALSE(platform::StatPath((folder + "Frames.ini.bak").c_str()).exists);
    // Changed: written whole, the old file kept beside it.
    t.records[0].bands[0].params.push_back("N1: TE102");
    ASSERT_TRUE(SaveFrames(folder, t));
    // The kept copy holds the user's text, not a reformatted one.
    EXPECT_EQ(testsupport::ReadFile(folder + "Frames.ini.bak"), original);
    FrameTable back;
    LoadFrames(folder, back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.records[1].name, "Table1");
    // The rewritten file is now in the writer's form, so reading it sets no repaired flag.
    EXPECT_FALSE(back.repaired);
    // Only the first time: the next save leaves the kept file alone.
    t.records.pop_back();
    ASSERT_TRUE(SaveFrames(folder, t));
    // The save changed the file again, yet Frames.ini.bak still holds the first original.
    EXPECT_EQ(testsupport::ReadFile(folder + "Frames.ini.bak"), original);
    LoadFrames(folder, back);
    EXPECT_EQ(back.Count(), 1);
}

// What a rewrite would not give back is kept once as Frames.ini.bak before
// the file is first rewritten; line ends of LF alone are no such content.
TEST(FramesFile, ContentThatARewriteDropsIsKeptOnce) {
    const std::string tail = " <FRAME_CURRENT>\r\n <DVR>\r\n {<N1: X>}\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool kept;
    };
    // Each text below holds something the writer cannot reproduce: a '>' in a name, an unknown
    // keyword, a source other than DVR, or a header not of the writer's form. The last two cases
    // are the writer's own form, the second one with LF line ends and no final line end.
    const Case cases[] = {
        {"a name with '>'", "[Frame 1]\r\n <a>b>\r\n <FRAME_TABLE>\r\n" + tail, true},
        {"an unknown kind", "[Frame 1]\r\n <K>\r\n <FRAME_PIE>\r\n" + tail, true},
        {"an unknown time range", "[Frame 1]\r\n <K>\r\n <FRAME_TABLE>\r\n <FRAME_WEEK>\r\n <DVR>\r\n {}\r\n", true},
        {"another source", "[Frame 1]\r\n <K>\r\n <FRAME_TABLE>\r\n <FRAME_DAY>\r\n <Other>\r\n {}\r\n", true},
        {"a header of its own", "[Boilers of hall 2]\r\n <K>\r\n <FRAME_TABLE>\r\n" + tail, true},
        {"as written", "[Frame 1]\r\n <K>\r\n <FRAME_TABLE>\r\n" + tail, false},
        {"LF only, no last line end", "[Frame 1]\n <K>\n <FRAME_TABLE>\n <FRAME_CURRENT>\n <DVR>\n {<N1: X>}", false},
    };
    // Each case gets its own folder, so a copy kept by one case cannot satisfy the next.
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string folder = dir.path() + "/";
        dir.Write("Frames.ini", c.text);
        FrameTable t;
        LoadFrames(folder, t);
        ASSERT_EQ(t.Count(), 1) << c.what;
        EXPECT_EQ(t.repaired, c.kept) << c.what;
        // Adding a copy named "Copy" makes the table differ from the file, so the save must
        // rewrite it.
        t.records.push_back(t.records[0]);
        t.records.back().name = "Copy";
        ASSERT_TRUE(SaveFrames(folder, t)) << c.what;
        const std::string bak = folder + "Frames.ini.bak";
        if (!c.kept) {
            // A file that read back whole leaves no copy behind, even when it is rewritten.
            EXPECT_FALSE(platform::LstatPath(bak.c_str()).exists) << c.what;
            continue;
        }
        // The kept copy is the exact text read, with its own header and keywords.
        EXPECT_EQ(testsupport::ReadFile(bak), c.text) << c.what;
        // Once: a later save keeps the user's file, not the one written.
        t.records.pop_back();
        ASSERT_TRUE(SaveFrames(folder, t)) << c.what;
        EXPECT_EQ(testsupport::ReadFile(bak), c.text) << c.what;
    }
}

// Frames.ini in a FIFO's or a folder's place reads as a missing file, at
// once; saving puts a regular file there.
TEST(FramesFile, WhatIsNoRegularFileReadsAsMissing) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    // Opening a FIFO to read can wait for a writer. The load and save therefore run in a child
    // with a 5000 limit, so a wait shows as a failed end rather than a stalled test run.
    ASSERT_EQ(mkfifo((folder + "Frames.ini").c_str(), 0644), 0);
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
        FrameTable t;
        // The three records placed beforehand must be cleared by the load, so a missing file
        // leaves an empty table.
        t.records.resize(3);
        LoadFrames(folder, t);
        if (t.Count() != 0) return 1;
        t.records.resize(1);
        t.records[0].name = "Saved";
        // The exit codes 1 and 2 tell which of the two steps failed.
        return SaveFrames(folder, t) ? 0 : 2;
    }, 5000);
    // Describe tells how the child ended when it did not exit normally.
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.code, 0);
    // The parent reads a regular file back, so the save replaced the FIFO.
    FrameTable back;
    LoadFrames(folder, back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.records[0].name, "Saved");
}

TEST(FramesFile, CapacitiesAndNames) {
    std::string text;
    // 520 frames are offered. The reader keeps kMaxFrames of them from the start, and the last one
    // kept is F511.
    for (int i = 0; i < 520; ++i) text += "[F]\r\n <F" + std::to_string(i) + ">\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n {}\r\n";
    FrameTable t = Parse(text);
    EXPECT_EQ(t.Count(), kMaxFrames);
    EXPECT_EQ(t.records.back().name, "F511");

    std::string bands = "[F]\r\n <Many>\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n";
    // There are twenty one-parameter bands, more than kMaxBands; bands[14] still holding P14 shows
    // the earliest bands are the ones kept.
    for (int b = 0; b < 20; ++b) bands += "   {<N1: P" + std::to_string(b) + ">}\r\n";
    bands += " <-->\r\n[F]\r\n <many>\r\n <FRAME_TABLE>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n {}\r\n";
    t = Parse(bands);
    ASSERT_EQ(t.Count(), 2);  // the frame after the long one is still read
    EXPECT_EQ(t.records[0].bandCount, kMaxBands);
    EXPECT_EQ(t.records[0].bands[14].params[0], "N1: P14");
    EXPECT_EQ(t.Find("Many"), 0);  // names differing in case are different frames
    EXPECT_EQ(t.Find("many"), 1);
    EXPECT_EQ(t.Find("MANY"), -1);
}

TEST(FramesFile, SaveReplacesTheFileInOneStep) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    FrameTable t;
    t.records.push_back(Trend("Boiler", {{"N1: TE101"}}));
    ASSERT_TRUE(SaveFrames(folder, t));
    FrameTable back;
    LoadFrames(folder, back);
    ASSERT_EQ(back.Count(), 1);
    // Removing the only frame leaves an empty file that loads as an empty table.
    t.records.clear();
    ASSERT_TRUE(SaveFrames(folder, t));
    // An empty table writes a file of zero bytes rather than deleting it.
    EXPECT_EQ(platform::StatPath((folder + "Frames.ini").c_str()).size, 0u);
    LoadFrames(folder, back);
    EXPECT_EQ(back.Count(), 0);
    // A folder that cannot take the file: the write fails, nothing is left.
    EXPECT_FALSE(SaveFrames(dir.path() + "/missing/", t));
    LoadFrames(dir.path() + "/missing/", back);
    EXPECT_EQ(back.Count(), 0);
}

// Two clients on one program folder: each reads Frames.ini anew before it
// rewrites it when the other has saved since, so neither drops the
// other's frames; an unchanged or unreadable file leaves the table alone.
TEST(FramesFile, TwoClientsKeepEachOthersFrames) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    FrameTable start;
    start.records.push_back(Trend("Boiler", {{"N1: TE101"}}));
    ASSERT_TRUE(SaveFrames(folder, start));
    FrameTable a, b;
    LoadFrames(folder, a);
    LoadFrames(folder, b);
    // Nothing has been saved since the load, so there is nothing to read again.
    EXPECT_FALSE(ReloadFramesIfChanged(folder, a));

    a.records.push_back(Table("From A", {"N1: TE101"}));
    ASSERT_TRUE(SaveFrames(folder, a));
    EXPECT_FALSE(ReloadFramesIfChanged(folder, a));  // its own save
    // B picks up A's save, including "From A", before it changes its own table.
    ASSERT_TRUE(ReloadFramesIfChanged(folder, b));
    // B works on the table it just reread, so A's frame survives B's save.
    b.records.erase(b.records.begin());  // B removes "Boiler"
    b.records.push_back(Trend("From B", {{"N2: PT7"}}));
    ASSERT_TRUE(SaveFrames(folder, b));
    // A reads B's file as it stands: "Boiler" is gone and the remaining frames keep the file's
    // order.
    ASSERT_TRUE(ReloadFramesIfChanged(folder, a));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.records[0].name, "From A");
    EXPECT_EQ(a.records[1].name, "From B");

    // A file that cannot be read now keeps the table as it is.
    ASSERT_EQ(::unlink((folder + "Frames.ini").c_str()), 0);
    // A folder now stands where the file was, so the reload fails and a keeps both frames.
    ASSERT_EQ(::mkdir((folder + "Frames.ini").c_str(), 0755), 0);
    EXPECT_FALSE(ReloadFramesIfChanged(folder, a));
    EXPECT_EQ(a.Count(), 2);
}

// A frame whose save failed lives in the table only; when another client
// saves meanwhile, reading its file keeps that frame (and its change of a
// frame) and its removal of a frame the other client left as it was, and
// the next save writes them with the other client's frames.
TEST(FramesFile, AFrameAFailedSaveLeftOutSurvivesAnotherClientsSave) {
    testsupport::TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string path = folder + "Frames.ini";
    FrameTable start;
    start.records.push_back(Trend("Boiler", {{"N1: TE101"}}));
    start.records.push_back(Table("Pumps", {"N1: TE101"}));
    start.records.push_back(Table("Tanks", {"N1: TE101"}));
    start.records.push_back(Table("Valves", {"N1: TE101"}));
    ASSERT_TRUE(SaveFrames(folder, start));
    FrameTable a, b;
    LoadFrames(folder, a);
    LoadFrames(folder, b);

    // A's save fails: a directory stands where the file is renamed to.
    ASSERT_EQ(::rename(path.c_str(), (path + ".away").c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    // A adds "From A", changes Boiler's band, and removes records 2 and 3, which are "Tanks" and
    // "Valves".
    a.records.push_back(Table("From A", {"N1: TE101"}));
    a.records[0] = Trend("Boiler", {{"N2: PT7"}});
    a.records.erase(a.records.begin() + 2, a.records.begin() + 4);  // A removes "Tanks" and "Valves"
    EXPECT_FALSE(SaveFrames(folder, a));
    // The failed save leaves two frames unsaved (the new "From A" and the changed "Boiler") and
    // two removals not yet written.
    ASSERT_EQ(a.unsaved.size(), 2u);
    ASSERT_EQ(a.unsavedRemovals.size(), 2u);
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    ASSERT_EQ(::rename((path + ".away").c_str(), path.c_str()), 0);

    // After B's save the file holds Boiler, Tanks, Valves (with N2) and From B.
    b.records.erase(b.records.begin() + 1);       // B removes "Pumps",
    b.records[2] = Table("Valves", {"N2: PT7"});  // changes "Valves"
    b.records.push_back(Trend("From B", {{"N2: PT7"}}));  // and adds its own
    ASSERT_TRUE(SaveFrames(folder, b));

    // A's reread applies its unsaved work to B's file. Boiler takes A's change and Tanks stays
    // removed. Valves, which B changed, returns as B left it, and From A is added after the file's
    // frames.
    ASSERT_TRUE(ReloadFramesIfChanged(folder, a));
    std::vector<std::string> names;
    for (const FrameRecord& r : a.records) names.push_back(r.name);
    // "Tanks" stays removed; "Valves", which B changed, comes back as B left it.
    EXPECT_EQ(names, (std::vector<std::string>{"Boiler", "Valves", "From B", "From A"}));
    EXPECT_EQ(a.records[0].bands[0].params, std::vector<std::string>{"N2: PT7"});  // A's change
    EXPECT_EQ(a.records[1].tableParams, std::vector<std::string>{"N2: PT7"});      // B's change
    // A successful save clears both lists of pending work.
    ASSERT_TRUE(SaveFrames(folder, a));
    EXPECT_TRUE(a.unsaved.empty());
    EXPECT_TRUE(a.unsavedRemovals.empty());
    FrameTable after;
    LoadFrames(folder, after);
    // The file now holds Boiler, Valves, From B and From A.
    ASSERT_EQ(after.Count(), 4);
    EXPECT_EQ(after.records[3].name, "From A");
    EXPECT_LT(after.Find("Tanks"), 0);
}

TEST(FramesFile, ParameterLabels) {
    auto cat = std::make_unique<ParamCatalogue>();
    // Every field of every record is zeroed first, so only the first record carries text.
    std::memset(cat->records, 0, sizeof cat->records);
    std::strcpy(cat->records[0].progId, "TE101");
    std::strcpy(cat->records[0].label, "Temperature");
    cat->count = 1;
    // The part up to ": " stays, and the id after it is replaced by the record's label.
    EXPECT_EQ(FormatParameterLabel(*cat, "N3: TE101"), "N3: Temperature");
    EXPECT_EQ(FormatParameterLabel(*cat, "N3: TE 101"), "");  // blanks are not removed here
    // Without the blank after the colon the text is not matched, and the result is an empty
    // string.
    EXPECT_EQ(FormatParameterLabel(*cat, "N3:TE101"), "");
    // An id that is not in the catalogue also gives an empty string.
    EXPECT_EQ(FormatParameterLabel(*cat, "N1: GONE"), "");
}

namespace {
using testsupport::Ref;
// Built the same way as Trend above, for the draft tests.
FrameRecord TrendRecord(const std::string& name, std::vector<std::vector<std::string>> bands) {
    FrameRecord r;
    r.name = name;
    r.kind = FRAME_TREND;
    r.bandCount = static_cast<int>(bands.size());
    for (size_t b = 0; b < bands.size(); ++b) r.bands[b].params = bands[b];
    return r;
}
} // namespace

TEST(FrameDraft, AddCodesPrecedenceAndPosition) {
    auto cat = testsupport::FrameTestCatalogue();
    FrameDraft d;
    // A trend draft has no band until AddBand, so its first Add is refused.
    EXPECT_EQ(d.Add(*cat, Ref("S0")), AddResult::NoBand);
    EXPECT_TRUE(d.AddBand());
    // A band takes ten parameters; the eleventh is refused.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(d.Add(*cat, Ref("S" + std::to_string(i))), AddResult::Added);
    EXPECT_EQ(d.Add(*cat, Ref("S10")), AddResult::TooManyParameters);
    EXPECT_EQ(d.Add(*cat, Ref("S3")), AddResult::AlreadyInFrame);  // wins over too many
    d.AddBand();
    EXPECT_EQ(d.Add(*cat, Ref("S3")), AddResult::AlreadyInFrame);  // in another band
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Add(*cat, Ref("U" + std::to_string(i))), AddResult::Added);
    // With four U parameters already in the band, the fifth U is refused because of scales.
    EXPECT_EQ(d.Add(*cat, Ref("U4")), AddResult::TooManyScales);
    EXPECT_EQ(d.Add(*cat, Ref("B0")), AddResult::Added);  // no scale
    // Band 1 holds U0 to U3 and B0; S3 was refused there.
    EXPECT_EQ(d.bands[1].size(), 5u);
    d.selectedEntry = 0;
    // With entry 0 selected, the new parameter goes in at index 1 instead of at the end.
    EXPECT_EQ(d.Add(*cat, Ref("V0")), AddResult::Added);  // after the selected entry
    EXPECT_EQ(d.bands[1][1], Ref("V0"));
    // The successful Adds marked the draft as changed.
    EXPECT_TRUE(d.changed);
    // Fifteen bands and no more.
    while (d.AddBand()) {
    }
    // AddBand returns false once fifteen bands exist, and currentBand follows the newest band.
    EXPECT_EQ(d.bands.size(), 15u);
    EXPECT_EQ(d.currentBand, 14);
    // A table: only duplicates are refused, and there is no count limit.
    FrameDraft t;
    t.kind = FRAME_TABLE;
    // A table draft has no bands, and 25 entries go in without a limit.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(t.Add(*cat, Ref("S" + std::to_string(i))), AddResult::Added);
    EXPECT_EQ(t.Add(*cat, Ref("S0")), AddResult::AlreadyInFrame);
}

TEST(FrameDraft, SaveChecksInBandOrder) {
    auto cat = testsupport::FrameTestCatalogue();
    FrameTable frames;
    // CheckName refuses an empty name before looking at the table.
    EXPECT_EQ(FrameDraft::CheckName("", frames), SaveCheck::NoName);
    FrameDraft d;
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::NoBands);
    // Band 1 with five scales comes before the empty band 3.
    d.Load(TrendRecord("B", {{Ref("U0"), Ref("U1"), Ref("U2"), Ref("U3"), Ref("U9")}, {Ref("S0")}, {}}));
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::TooManyScales);
    d.bands[0].pop_back();
    // With band 1 down to four entries, the empty band 3 is the fault reported next.
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::EmptyBand);
    d.bands[2] = {Ref("S1")};
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::Ok);
    // Twenty parameters from a file save; twenty-one do not.
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(Ref("S" + std::to_string(i)));
    // Load accepts twenty parameters in one band, more than Add allows, and the check lets them
    // save.
    d.Load(TrendRecord("Long", {twenty}));
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::Ok);
    d.bands[0].push_back(Ref("S21"));
    EXPECT_EQ(d.CheckContent(*cat), SaveCheck::TooManyInBand);
    EXPECT_STREQ(SaveCheckMessage(SaveCheck::TooManyInBand), "Parameters count is more then 20");
    FrameDraft t;
    t.kind = FRAME_TABLE;
    // A table draft with no entries is refused with its own code.
    EXPECT_EQ(t.CheckContent(*cat), SaveCheck::NoParameters);
}

TEST(FrameDraft, StoreReplacesInPlaceAndLimitsTheTable) {
    auto cat = testsupport::FrameTestCatalogue();
    FrameTable frames;
    FrameRecord old = TrendRecord("Boiler", {{Ref("S0")}});
    old.timeRange = FRAME_LONG;
    old.source = FRAME_SOURCE_DVR;
    frames.records = {TrendRecord("First", {{Ref("S0")}}), old};
    FrameDraft d;
    d.kind = FRAME_TABLE;
    d.table = {Ref("S1"), Ref("S2")};
    d.changed = true;
    EXPECT_EQ(d.Store("Boiler", frames), 1);  // a trend replaced by a table keeps index, range and source
    // Storing the draft clears its changed flag.
    EXPECT_FALSE(d.changed);
    EXPECT_EQ(frames.records[1].kind, FRAME_TABLE);
    EXPECT_EQ(frames.records[1].timeRange, FRAME_LONG);
    EXPECT_EQ(frames.records[1].source, FRAME_SOURCE_DVR);
    EXPECT_EQ(frames.records[1].tableParams.size(), 2u);
    // A new name is appended at the end, with FRAME_CURRENT and FRAME_SOURCE_NEW.
    EXPECT_EQ(d.Store("New", frames), 2);
    EXPECT_EQ(frames.records[2].timeRange, FRAME_CURRENT);
    EXPECT_EQ(frames.records[2].source, FRAME_SOURCE_NEW);
    while (frames.Count() < 512) frames.records.push_back(frames.records[0]);
    EXPECT_EQ(FrameDraft::CheckName("Boiler", frames), SaveCheck::TooManyFrames);  // even a replacement
    frames.records.pop_back();
    EXPECT_EQ(FrameDraft::CheckName("Boiler", frames), SaveCheck::Ok);
}

TEST(FrameDraft, BandsAndRemovals) {
    auto cat = testsupport::FrameTestCatalogue();
    FrameDraft d;
    d.Load(TrendRecord("A", {{Ref("S0"), Ref("S1")}, {Ref("S2")}}));
    EXPECT_EQ(d.currentBand, 1);  // the last band is shown
    // Removing band 0 moves the remaining band down to index 0.
    d.RemoveBand(0);
    ASSERT_EQ(d.bands.size(), 1u);
    EXPECT_EQ(d.bands[0], std::vector<std::string>{Ref("S2")});
    // RemoveParameter returns true when it removed an entry, and false once the shown list is
    // empty.
    EXPECT_TRUE(d.RemoveParameter(0));
    EXPECT_FALSE(d.RemoveParameter(0));
    d.Add(*cat, Ref("S5"));
    // RemoveAll empties the band but keeps it.
    d.RemoveAll();
    EXPECT_TRUE(d.bands[0].empty());
    // With no band selected nothing is shown, so nothing can be removed.
    d.SelectBand(-1);
    EXPECT_TRUE(d.ShownList().empty());
    EXPECT_FALSE(d.RemoveParameter(0));
}
