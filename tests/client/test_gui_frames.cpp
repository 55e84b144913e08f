// The frame editor's rules, through its handlers; questions are answered
// through the modal dialog hook.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <wx/statbox.h>

#include "frames/createframe.h"
#include "frames/model/frametable.h"
#include "catalogue_fixture.h"
#include "data/session.h"
#include "gui_support.h"
#include "tempdir.h"

using guitest::AnswerDialogs;

namespace {

using testsupport::Ref;


// Each test gets its own temporary folder, frame table, catalogue and session.
class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        // Ends with a slash, because file names such as Frames.ini are appended to it.
        folder = dir.path() + "/";
    }
    std::unique_ptr<CCreateFrame> Open(const std::string& name = "") {
        WindowContext context = guitest::Context(session, open, folder);
        // The editor works on the fixture's table, so tests read its edits there directly.
        context.frames = &table;
        // Published before construction, so the catalogue is in place when the editor is built.
        session.PublishCatalogue(catalogue);
        return std::make_unique<CCreateFrame>(nullptr, context, name);
    }
    // Reads Frames.ini back from the folder, so a test can compare the file on disk with the
    // in-memory table.
    FrameTable Stored() {
        FrameTable t;
        LoadFrames(folder, t);
        return t;
    }
    testsupport::TempDir dir;
    std::string folder;
    FrameTable table;
    std::shared_ptr<ParamCatalogue> catalogue = testsupport::FrameTestCatalogue();
    // Counts open editors: 1 once Open returns, back to 0 after CloseFrame.
    std::atomic<int> open{0};
    DataSession session;
};

} // namespace

TEST_F(Editor, BandsAndTheSixteenthBand) {
    auto ed = Open();
    EXPECT_EQ(open, 1);
    EXPECT_EQ(ed->GetTitle(), "Create frame");
    AnswerDialogs answers(wxID_OK);
    // Fifteen bands are added with no message; the sixteenth raises the error and is not added.
    for (int i = 0; i < 15; ++i) ed->AddBand();
    EXPECT_EQ(ed->Bands()->GetCount(), 15u);
    EXPECT_TRUE(answers.messages.empty());
    ed->AddBand();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Number of band's must be less then 15");
    EXPECT_EQ(answers.captions[0], "Error create frame");
    EXPECT_TRUE(ed->Changed());
    // Zero-based, so 14 is the last of the fifteen bands.
    EXPECT_EQ(ed->CurrentBand(), 14);
}

TEST_F(Editor, AddParameterMirrorsTheDraft) {
    auto ed = Open();
    // AddResult::NoBand comes before any band exists.
    EXPECT_EQ(ed->AddParameter("x", Ref("S0")), AddResult::NoBand);  // no band yet
    ed->AddBand();
    // Ten parameters fit in a band; the eleventh is refused.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ed->AddParameter("x", Ref("S" + std::to_string(i))), AddResult::Added);
    EXPECT_EQ(ed->AddParameter("x", Ref("S10")), AddResult::TooManyParameters);
    ed->AddBand();
    for (int i = 0; i < 4; ++i) ed->AddParameter("x", Ref("U" + std::to_string(i)));
    // Four U references fill the band's scales, and a fifth is refused.
    EXPECT_EQ(ed->AddParameter("x", Ref("U4")), AddResult::TooManyScales);
    EXPECT_EQ(ed->Draft().bands[1].size(), 4u);
    // Insertion after the selected entry, in the model and in the list.
    ed->Params()->SetSelection(0);
    EXPECT_EQ(ed->AddParameter("x", Ref("V0")), AddResult::Added);
    EXPECT_EQ(ed->Draft().bands[1][1], Ref("V0"));
    EXPECT_EQ(ed->Params()->GetString(1), "N1: LV0");
    EXPECT_EQ(ed->Params()->GetCount(), 5u);
}

TEST_F(Editor, SaveMessagesInBandOrder) {
    // Band 1 holds five scales (possible only in a file), band 3 is empty.
    FrameRecord r;
    r.name = "Boiler";
    r.kind = FRAME_TREND;
    r.bandCount = 3;
    // The fifth reference gives five scales, which the editor would not let a user build.
    r.bands[0].params = {Ref("U0"), Ref("U1"), Ref("U2"), Ref("U3"), Ref("U9")};
    r.bands[1].params = {Ref("S0")};
    table.records.push_back(r);
    auto ed = Open("Boiler");
    AnswerDialogs answers(wxID_YES);
    // Saved under a new name, so no "replace" question comes before the checks.
    ed->Name()->SetValue("Other");
    // Band 1's scales are reported before band 3's emptiness: the checks go in band order and stop
    // at the first error.
    EXPECT_FALSE(ed->SaveFrame(false));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Scales count is more then 4");
    EXPECT_EQ(answers.captions[0], "Error create frame");
    EXPECT_EQ(table.Count(), 1);  // nothing stored by a failed save
    ed->Bands()->SetSelection(0);
    // ShowBand loads the selected band into the list before its fifth entry is removed.
    ed->ShowBand();
    ed->RemoveParameter(4);
    EXPECT_FALSE(ed->SaveFrame(false));
    EXPECT_EQ(answers.messages.back(), "No parameters in band");
    ed->Bands()->SetSelection(2);
    ed->ShowBand();
    ed->AddParameter("x", Ref("S1"));
    EXPECT_TRUE(ed->SaveFrame(false));
    EXPECT_FALSE(ed->Changed());
    ASSERT_EQ(Stored().Count(), 2);
    // records[1] is the frame saved as "Other", stored after "Boiler".
    EXPECT_EQ(Stored().records[1].bandCount, 3);
    EXPECT_EQ(Stored().records[1].bands[0].params.size(), 4u);
    ed->Name()->SetValue("");
    EXPECT_FALSE(ed->SaveFrame(false));
    EXPECT_EQ(answers.messages.back(), "Enter frame name");
}

TEST_F(Editor, TwentyOneFromTheFileAreRefused) {
    FrameRecord r;
    r.name = "Long";
    r.kind = FRAME_TREND;
    r.bandCount = 1;
    for (int i = 0; i < 21; ++i) r.bands[0].params.push_back(Ref("S" + std::to_string(i)));
    table.records.push_back(r);
    auto ed = Open("Long");
    // A frame loaded from the table keeps all 21 parameters; only saving checks the limit of 20.
    EXPECT_EQ(ed->Draft().bands[0].size(), 21u);
    guitest::ExpectMessages expect({{"Frame already exist. Replace?", wxID_YES, "Create frame"},
                                    {"Parameters count is more then 20", wxID_OK, "Error create frame"}});
    EXPECT_FALSE(ed->SaveFrame(false));
}

TEST_F(Editor, FrameLimitAndReplacementAt512) {
    // Fills the table to 512 frames, the limit.
    for (int i = 0; i < 512; ++i) {
        FrameRecord r;
        r.name = "T" + std::to_string(i);
        r.kind = FRAME_TABLE;
        r.tableParams = {Ref("S0")};
        table.records.push_back(r);
    }
    auto ed = Open("T5");
    EXPECT_FALSE(ed->View()->IsItemEnabled(0));  // a table frame: no "Trend"
    AnswerDialogs answers(wxID_YES);
    // At 512, even replacing an existing frame is refused.
    EXPECT_FALSE(ed->SaveFrame(false));  // even the replacement
    EXPECT_EQ(answers.messages[0], "Frames count is too money");
    EXPECT_EQ(table.Count(), 512);
    // With 511 frames left, a new frame can be saved as the 512th.
    table.records.pop_back();
    ed->Name()->SetValue("New one");
    EXPECT_TRUE(ed->SaveFrame(false));  // the 512th
    EXPECT_EQ(table.Count(), 512);
    ed->Name()->SetValue("Another");
    EXPECT_FALSE(ed->SaveFrame(false));  // the 513th
}

TEST_F(Editor, CloseWithYesReplacesWithoutAsking) {
    FrameRecord r;
    r.name = "Boiler";
    r.kind = FRAME_TREND;
    r.timeRange = FRAME_LONG;
    r.bandCount = 1;
    r.bands[0].params = {Ref("S0")};
    table.records.push_back(r);
    auto ed = Open("Boiler");
    EXPECT_TRUE(ed->View()->IsItemEnabled(0));
    ed->AddParameter("x", Ref("S1"));
    AnswerDialogs answers(wxID_YES);
    // Answering Yes saves over the frame of the same name with no "replace" question, so there is
    // only one message.
    EXPECT_TRUE(ed->CloseFrame());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Frame has been changed. Do you want to save changes?");
    EXPECT_EQ(table.records[0].bands[0].params.size(), 2u);
    EXPECT_EQ(table.records[0].timeRange, FRAME_LONG);  // a replaced frame keeps it
    EXPECT_EQ(open, 0);
}

TEST_F(Editor, LoadingAnotherFrameKeepsTheChangedFlag) {
    for (const char* n : {"A", "B"}) {
        FrameRecord r;
        r.name = n;
        r.kind = FRAME_TREND;
        r.bandCount = 1;
        r.bands[0].params = {Ref("S0")};
        table.records.push_back(r);
    }
    auto ed = Open("A");
    ed->AddParameter("x", Ref("S1"));
    // Picks the second frame in the name combo; LoadFrame shows B's one parameter while the flag
    // set by the edit to A stays on.
    ed->Name()->SetSelection(1);
    ed->LoadFrame();
    EXPECT_TRUE(ed->Changed());
    EXPECT_EQ(ed->Draft().bands[0].size(), 1u);
    // Close with "No" ends without saving.
    AnswerDialogs no(wxID_NO);
    EXPECT_TRUE(ed->CloseFrame());
    EXPECT_EQ(table.records[0].bands[0].params.size(), 1u);
}

TEST_F(Editor, DoubleClicksAndRemoveAll) {
    auto ed = Open();
    ed->AddBand();
    ed->AddParameter("x", Ref("S0"));
    ed->AddParameter("x", Ref("S1"));
    ed->AddBand();
    ed->AddParameter("x", Ref("S2"));
    {
        AnswerDialogs yes(wxID_YES);
        ed->Bands()->SetSelection(0);
        ed->RemoveBand();  // as a double click on the band does
        ASSERT_EQ(yes.messages.size(), 1u);
        // Bands are numbered from 1 in the question, and the remaining band is renamed "Band 1".
        EXPECT_EQ(yes.messages[0], "Remove band #1 ?");
    }
    EXPECT_EQ(ed->Bands()->GetCount(), 1u);
    EXPECT_EQ(ed->Bands()->GetString(0), "Band 1");
    EXPECT_EQ(ed->Draft().bands[0], std::vector<std::string>{Ref("S2")});
    // A parameter double click removes at once, without a question.
    AnswerDialogs none(wxID_NO);
    ed->RemoveParameter(0);
    EXPECT_TRUE(none.messages.empty());
    EXPECT_TRUE(ed->Draft().bands[0].empty());
    ed->AddParameter("x", Ref("S5"));
    ed->RemoveAll();  // "No"
    EXPECT_EQ(none.messages.back(), "Are you ure to remove all parameters?");
    EXPECT_EQ(ed->Draft().bands[0].size(), 1u);
}

TEST_F(Editor, RemoveFrameByTypedNameOfTheOtherKind) {
    FrameRecord trend;
    trend.name = "Boiler";
    trend.kind = FRAME_TREND;
    trend.bandCount = 1;
    trend.bands[0].params = {Ref("S0")};
    FrameRecord tab;
    tab.name = "Levels";
    tab.kind = FRAME_TABLE;
    tab.tableParams = {Ref("S1")};
    table.records = {trend, tab};
    // Lists trend frames, yet a typed table-frame name is still removed.
    auto ed = Open();  // lists trend frames
    AnswerDialogs answers(wxID_YES);
    ed->Name()->SetValue("Levels");
    ed->RemoveFrame();
    EXPECT_EQ(answers.messages.back(), "Are you sure to remove selected frame?");
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.records[0].name, "Boiler");
    EXPECT_EQ(Stored().Count(), 1);
    // A name no frame bears removes nothing.
    ed->Name()->SetValue("Nothing");
    ed->RemoveFrame();
    EXPECT_EQ(table.Count(), 1);
    // An empty name gives a message instead of a removal.
    ed->Name()->SetValue("");
    ed->RemoveFrame();
    EXPECT_EQ(answers.messages.back(), "No frames selected");
    // The kind switch lists the other kind's frames.
    ed->SelectKind(FRAME_TABLE);
    // The table frame was removed, so the table kind lists nothing, and the band group is hidden
    // for tables.
    EXPECT_EQ(ed->Name()->GetCount(), 0u);
    EXPECT_FALSE(ed->BandsGroup()->GetStaticBox()->IsShown());
}

// Frames.ini as people leave it: a Latin-1 frame name, a band end line with
// a trailing blank. The editor loads, saves and removes such frames and
// the file keeps every other frame byte for byte.
TEST_F(Editor, Latin1NamesAndHandEditedFilesKeepEveryFrame) {
    // 0xE4 on its own is not valid UTF-8, so the name cannot be shown as written.
    const std::string kessel = "Kessel_\xE4";  // "Kesselä" in Latin-1
    // CRLF line ends, and " <--> " with a trailing blank ends the band.
    const std::string original = "[Frame 1]\r\n <" + kessel + ">\r\n <FRAME_TREND>\r\n <FRAME_CURRENT>\r\n <DVR>\r\n"
                                 "   {<" + Ref("S0") + ">}\r\n <--> \r\n[Frame 2]\r\n <Table1>\r\n <FRAME_TABLE>\r\n"
                                 " <FRAME_CURRENT>\r\n <DVR>\r\n {<" + Ref("S1") + ">}\r\n";
    dir.Write("Frames.ini", original);
    LoadFrames(folder, table);
    ASSERT_EQ(table.Count(), 2);
    auto ed = Open(kessel);
    // Shown legibly, the byte as a replacement character; loaded whole.
    const wxString shown = ed->Name()->GetValue();
    EXPECT_EQ(shown.substr(0, 7), "Kessel_");
    // Position 7 is the Latin-1 byte, shown as U+FFFD.
    EXPECT_EQ(shown[7], wxUniChar(0xFFFD));
    ASSERT_EQ(ed->Draft().bands.size(), 1u);
    EXPECT_EQ(ed->Draft().bands[0], std::vector<std::string>{Ref("S0")});
    // Saved with a change: the name keeps its byte, Table1 stays, the
    // repaired file is kept beside.
    ed->AddParameter("x", Ref("S2"));
    AnswerDialogs yes(wxID_YES);
    ASSERT_TRUE(ed->SaveFrame(false));
    EXPECT_EQ(yes.messages, std::vector<std::string>{"Frame already exist. Replace?"});
    FrameTable stored = Stored();
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored.records[0].name, kessel);
    EXPECT_EQ(stored.records[0].bands[0].params.size(), 2u);
    EXPECT_EQ(stored.records[1].name, "Table1");
    // The backup holds the file exactly as it was before the save.
    EXPECT_EQ(testsupport::ReadFile(folder + "Frames.ini.bak"), original);
    // Removed by the name the combo shows.
    ed->RemoveFrame();
    stored = Stored();
    ASSERT_EQ(stored.Count(), 1);
    EXPECT_EQ(stored.records[0].name, "Table1");
}
