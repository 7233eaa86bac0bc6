/*
 * Runs ReportMessage and the functions around it against recorders instead of a screen, and checks
 * what a user or a log would receive. The letters in ReportMessage's first argument decide which
 * arguments follow and in what order. A report normally reaches FakeContext, which keeps a copy
 * and passes it to its base class, and ends as a box in FakeServices; a batch or parameter check
 * sink takes it instead. The pending message, sinks, context and help file name outlive a single
 * call, so the fixture sets them up and clears them around each test. The later tests compare help
 * files byte by byte.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/help_file_writer.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/owned_strings.h"
#include "foundation/report_sink.h"
#include "foundation/report_capture.h"
#include "platform/system_services.h"

using namespace ob7;

namespace {

struct Box {
    std::string text, caption;
    int style;
};

class FakeServices : public platform::SystemServices {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, int style) override {
        boxes.push_back({text, caption, style});
        // A test sets button beforehand to play the user's answer, which ReportMessage then
        // returns.
        return button;
    }
    void Beep(int type) override { beeps.push_back(type); }
    int PollKey() override { return 0; }
    std::vector<Box> boxes;
    std::vector<int> beeps;
    int button = kButtonOk;
};

// The context gets a part as an untyped pointer and casts it back to this type, so whatever a test
// passes for the letter N has to be a Part.
struct Part {
    const char* name;
    int source;
};

class FakeContext : public ReportContext {
public:
    // A null name plays a part that cannot be named: the result is false and both outputs stay
    // untouched.
    bool PartName(const void* part, std::string* name, int* sourceIndex) override {
        auto* p = static_cast<const Part*>(part);
        if (!p->name)
            return false;
        *name = p->name;
        *sourceIndex = p->source;
        return true;
    }
    // Index 1 is the single known source, so a part R1 with source 1 is reported as X1.R1 in
    // sub.cir, while source -1 adds neither prefix nor file.
    bool SourceEntry(int index, std::string* prefix, std::string* file) override {
        if (index != 1)
            return false;
        *prefix = "X1";
        *file = "sub.cir";
        return true;
    }
    bool AnalysisLogNames(std::string* first, std::string* second) override {
        if (!withCircuit)
            return false;
        *first = "amp";
        *second = "Sensitivity";
        return true;
    }
    void MarkErrorSource(const void* part, const void* gridText) override { marked.push_back(part); }
    bool SoundEnabled() override { return sound; }
    // The copy is taken before the tick is set, so a recorded delivery shows what was asked for
    // and not the answer. The tick goes into the caller's own report, and the base class then
    // shows the box through FakeServices, whose button becomes the result.
    int ShowReportDialog(ReportDelivery& report) override {
        dialogs.push_back(report);
        report.checkBoxTicked = tick;
        return ReportContext::ShowReportDialog(report);
    }
    std::vector<const void*> marked;
    std::vector<ReportDelivery> dialogs;
    bool sound = false;
    bool withCircuit = false;
    bool tick = false;
};

class ReportTest : public ::testing::Test {
protected:
    // The services must be in place before a report is made, or the box would not reach the
    // recorder. Clearing the pending message keeps text left by another test out of this one.
    void SetUp() override {
        platform::InstallServices(&services);
        SetReportContext(&context);
        ClearPendingMessage();
    }
    // The installed pointers refer to members of this fixture, which is destroyed right after
    // TearDown, so they are withdrawn here. Without that the next test in the process could call
    // into dead objects.
    void TearDown() override {
        SetBatchLogSink(nullptr);
        SetParameterCheckSink(nullptr);
        SetAnalysisLogSink(nullptr);
        SetReportContext(nullptr);
        platform::InstallServices(nullptr);
        SetExtendedHelpFile("");
        ClearPendingMessage();
    }
    // Needs at least one report that reached the dialog, because back() on an empty vector is
    // undefined. The next report may move the vector's storage, so the reference should not be
    // held across one.
    const ReportDelivery& Last() { return context.dialogs.back(); }
    FakeServices services;
    FakeContext context;
};

}  // namespace

TEST_F(ReportTest, SilentCodesShowNothing) {
    // These codes count as nothing to report: the result is 0 and neither the dialog nor the box
    // is reached.
    for (int code : {0, 15055, 15056, 15057})
        EXPECT_EQ(ReportMessage("E", code), 0) << code;
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(context.dialogs.empty());
}

TEST_F(ReportTest, ErrorsGetTheErrorCaptionHandIconAndBeep) {
    context.sound = true;
    EXPECT_EQ(ReportMessage("E", kMsgInsufficientMemory), kButtonOk);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, "OB7 Error");
    EXPECT_EQ(services.boxes[0].text, "Insufficient memory.\n");
    EXPECT_EQ(services.boxes[0].style, 16);
    EXPECT_EQ(services.beeps, std::vector<int>{16});

    context.sound = false;
    // The letter s takes the severity character and F a printf format with its own arguments, so F
    // stands last here. The doubled percent sign prints as one, giving 93% full.
    ReportMessage("sF", 'W', "Disk %s is %d%% full", "C", 93);
    EXPECT_EQ(Last().caption, "OB7 Warning");
    EXPECT_EQ(Last().text, "Disk C is 93% full\n");
    EXPECT_EQ(Last().style, 4144);
    EXPECT_EQ(services.beeps.size(), 1u);  // no sound preference, no beep

    // Without a severity: the program's name and no beep; S and B replace style and caption.
    ReportMessage("F", "Plain notice");
    EXPECT_EQ(Last().caption, "Ombrelic");
    EXPECT_EQ(Last().beepType, 0);
    services.button = kButtonNo;
    // Arguments follow the letters: S takes the style, B the caption, E the code. The caption is
    // cut to 29 characters, which ends it in the middle of "twenty". The yes/no and question bits
    // make up the 0x24 checked below.
    EXPECT_EQ(ReportMessage("SBE", kStyleYesNo | kIconQuestion, "A caption much longer than twenty-nine", 15002),
              kButtonNo);
    EXPECT_EQ(Last().caption, "A caption much longer than tw");
    EXPECT_EQ(Last().style, 0x24);
    EXPECT_EQ(Last().beepType, 16);  // the beep keeps the severity's type
}

TEST_F(ReportTest, PendingMessagesCarryTheirTextAndId) {
    SetPendingMessage(kMsgInsufficientMemory);
    // kMsgPending stands for whatever was stored before. The delivery carries the stored id, not
    // kMsgPending, and reporting empties the pending message so that it cannot show up a second
    // time.
    ReportMessage("E", kMsgPending);
    EXPECT_EQ(Last().id, kMsgInsufficientMemory);
    EXPECT_EQ(Last().caption, "OB7 Error");
    EXPECT_EQ(PendingMessage.id, 0);
    EXPECT_STREQ(PendingMessage.text1, "");

    // A leading %W or %E in a pending text sets the severity and is removed from the text. It wins
    // over the letter E in the call, hence the warning caption.
    SetPendingMessageText("%WDisk almost full");
    ReportMessage("E", kMsgPending);
    EXPECT_EQ(Last().caption, "OB7 Warning");
    EXPECT_EQ(Last().text, "Disk almost full\n");

    // A pending text is complete: a % in it is never taken as a format.
    SetPendingMessageText("%EFile 100%s%n.cir");
    ReportMessage("E", kMsgPending);
    EXPECT_EQ(Last().text, "File 100%s%n.cir\n");
}

TEST_F(ReportTest, RuntimeAndFileCodesUseThePendingFileName) {
    // One pending name serves the next three reports: runtime error texts read it without clearing
    // it, unlike kMsgLoadError further down, which uses it up.
    SetPendingMessageText("/no/such/file.cir");
    ReportMessage("E", kMsgErrnoBase + ENOENT);
    EXPECT_EQ(Last().caption, "OB7 Error");
    EXPECT_EQ(Last().text, std::string(std::strerror(ENOENT)) + " /no/such/file.cir\n");

    // A full disk (or a size limit, a read-only disk, a name too long) says which file.
    ReportMessage("E", kMsgWriteFailed);
    EXPECT_EQ(Last().text, std::string(std::strerror(28)) + " '/no/such/file.cir'\n");
    ReportMessage("E", kMsgErrnoBase + EFBIG);
    EXPECT_EQ(Last().text, std::string(std::strerror(EFBIG)) + " '/no/such/file.cir'\n");

    // The name contains %d on purpose: it has to come out unchanged and not be read as a format
    // when it is put into the message.
    SetPendingMessageText("a%d.cir");
    ReportMessage("E", kMsgLoadError);
    EXPECT_EQ(Last().text, "Error in loading file a%d.cir.\n");
    EXPECT_STREQ(PendingMessage.text1, "");  // consumed

    // No pending name is left at this point, and the code has no text either, so just the closing
    // newline remains.
    ReportMessage("E", kMsgErrnoBase + 9999);  // outside the runtime's texts
    EXPECT_EQ(Last().text, "\n");
    char buffer[8];
    int code = kMsgInsufficientMemory;
    // The severity word is the return value and the text goes into the buffer. Eight bytes hold
    // seven characters and the terminator, hence "Insuffi".
    EXPECT_STREQ(GetMessageText(buffer, sizeof buffer, &code), "Error");
    EXPECT_STREQ(buffer, "Insuffi");  // bounded by the buffer
}

TEST_F(ReportTest, LabelledLinesAreListedOrWrittenIntoTheText) {
    const std::string value61(61, 'v');
    // Each M takes a label and a value. Without n the pairs stay in the lines list with their
    // values uncut, and the text holds the message alone.
    ReportMessage("EMMMM", 15002, "A", "1", "B", "2", "C", "3", "D", value61.c_str());
    EXPECT_EQ(Last().text, "Insufficient memory.\n");
    ASSERT_EQ(Last().lines.size(), 4u);
    EXPECT_EQ(Last().lines[3].value, value61);

    // With n the pairs are written into the text as label, tab and value, each after a newline. A
    // value of 61 characters exceeds the limit of 60, so 60 are kept and "..." is added.
    ReportMessage("EMMn", 15002, "A", "1", "Value", value61.c_str());
    EXPECT_EQ(Last().text, "Insufficient memory.\n\nA\t1\nValue\t" + std::string(60, 'v') + "...");
    EXPECT_TRUE(Last().lines.empty());

    // An 11th line is dropped but its arguments are still taken.
    ReportMessage("MMMMMMMMMMMnF", "1", "a", "2", "a", "3", "a", "4", "a", "5", "a", "6", "a", "7", "a", "8", "a",
                  "9", "a", "10", "a", "11", "a", "x=%d", 7);
    // If the eleventh pair were skipped without taking its arguments, F would pick up "11" as its
    // format. Getting x=7 shows that the argument list stayed in step.
    EXPECT_EQ(Last().text.substr(0, 4), "x=7\n");
    EXPECT_EQ(Last().text.find("11\t"), std::string::npos);
    EXPECT_NE(Last().text.find("10\ta"), std::string::npos);
}

TEST_F(ReportTest, TheTextStaysBoundedWithLongFormatsAndLines) {
    const std::string longText(5000, 'x');
    const std::string longValue(500, 'y');
    ReportMessage("nMMMMMMMMMMF", "L", longValue.c_str(), "L", longValue.c_str(), "L", longValue.c_str(), "L",
                  longValue.c_str(), "L", longValue.c_str(), "L", longValue.c_str(), "L", longValue.c_str(), "L",
                  longValue.c_str(), "L", longValue.c_str(), "L", longValue.c_str(), "%s", longText.c_str());
    // The message is cut to 1370 characters and followed by a newline. Each of the ten lines adds
    // a newline, the label, a tab, 60 characters and three dots, 66 in all, so the total is 1370 +
    // 1 + 660 = 2031.
    EXPECT_EQ(Last().text.size(), 1370u + 1 + 10 * (1 + 1 + 1 + 60 + 3));
}

TEST_F(ReportTest, PartsTextsAndFilesNameThePlace) {
    Part part{"R1", 1};
    // The part supplies its name and source 1, and the source supplies the prefix and the file. An
    // error also marks the part as the place of the fault.
    ReportMessage("NE", &part, 15002);
    EXPECT_EQ(Last().text, "Insufficient memory.\nPart:\tX1.R1\nFile:\tsub.cir");
    ASSERT_EQ(context.marked.size(), 1u);
    EXPECT_EQ(context.marked[0], &part);

    // L names source 1, whose file is sub.cir, and the M line gives SUB.CIR. File names are
    // compared without regard to case, so one File: line remains beside the Text: line.
    ReportMessage("tLME", "V(OUT)>=2", 1, "File:", "SUB.CIR", 15002);  // the same file once
    EXPECT_EQ(Last().lines.size(), 2u);
    EXPECT_EQ(Last().lines[0].label, "File:");
    EXPECT_EQ(Last().lines[1].label, "Text:");

    Part unnamed{nullptr, -1};
    ReportMessage("NsF", &unnamed, 'W', "Check");
    EXPECT_EQ(context.marked.size(), 1u);  // warnings mark no error place
}

TEST_F(ReportTest, BatchAndParameterCheckLogsTakeTheMessage) {
    auto batch = std::make_unique<ReportCapture>();
    auto& sink = *batch;
    Part part{"R1", -1};
    // With a batch sink in place nobody is there to answer: the result is 0, no box opens and no
    // part is marked. The labelled line and the part are written into the text, since a log has no
    // separate list.
    EXPECT_EQ(ReportMessage("NME", &part, "Step", "2", 15002), 0);
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].caption, "OB7 Error");
    EXPECT_EQ(sink.reports[0].text, "Insufficient memory.\nStep\t2\nPart:\tR1");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(context.marked.empty());
    // The reference sink points into this object and must not be used after the reset.
    batch.reset();

    ReportCapture check(SetParameterCheckSink);
    EXPECT_EQ(ReportMessage("S", kStyleYesNo, "E", 15002), 0);  // questions never block
    EXPECT_EQ(check.reports.size(), 1u);
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ReportTest, AnAnalysisLogGetsOneLineAndTheBoxStillShows) {
    ReportCapture sink(SetAnalysisLogSink);
    SetPendingMessageText("x.cir");
    ReportMessage("ME", "File:", "x.cir", kMsgLoadError);
    ASSERT_EQ(sink.reports.size(), 1u);
    // The log line joins caption and message with a comma and leaves out the File: line. The box
    // text has no File: line either, as the message already names x.cir.
    EXPECT_EQ(sink.reports[0].logLine, "OB7 Error, Error in loading file x.cir.\n");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Error in loading file x.cir.");

    context.withCircuit = true;
    // When the context can name the circuit and the analysis, both go in front of the log line. A
    // message without a severity uses the program's name as its caption.
    ReportMessage("F", "Note");
    EXPECT_EQ(sink.reports[1].logLine, "amp.Sensitivity: Ombrelic, Note\n");
}

TEST_F(ReportTest, DontWarnAgainBox) {
    // The starting value 7 is neither result, so the test sees that the flag is really written: 1
    // when the box is left unticked, 0 when it is ticked.
    int flag = 7;
    ReportMessage("CE", &flag, 15002);
    EXPECT_TRUE(Last().checkBox);
    EXPECT_EQ(flag, 1);
    context.tick = true;
    ReportMessage("CE", &flag, 15002);
    EXPECT_EQ(flag, 0);
    ReportMessage("OE", 10, -20, 15002);
    EXPECT_EQ(Last().offsetX, 10);
    EXPECT_EQ(Last().offsetY, -20);
}

namespace {

// Writes the lowest byte first, whatever the byte order of the machine. The cast to unsigned keeps
// the shifts well defined for negative values.
void PutInt(std::string& data, int32_t v) {
    for (int i = 0; i < 4; ++i)
        data += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

}  // namespace

// The writer lays the file out as the reader expects: count, (offset, id) pairs, then each
// text as a length and its bytes; every entry reads back, an empty text too.
TEST_F(ReportTest, ExtendedHelpFileIsWrittenInTheLayoutItIsReadIn) {
    const std::string path = ::testing::TempDir() + "written_help.ob7";
    ASSERT_EQ(WriteExtendedHelpFile(path.c_str(), {{15002, "Free some memory."}, {10859, ""}, {14093, "Print\r\nto PDF"}}), 0);
    std::string expected;
    PutInt(expected, 3);
    // The count and three pairs take 4 + 3 * 8 = 28 bytes, so the first text starts there. It uses
    // 4 + 17 bytes, which puts the second at 49; that one is empty and uses 4, so the third starts
    // at 53.
    PutInt(expected, 28);
    PutInt(expected, 15002);
    PutInt(expected, 28 + 4 + 17);
    PutInt(expected, 10859);
    PutInt(expected, 28 + 4 + 17 + 4);
    PutInt(expected, 14093);
    PutInt(expected, 17);
    expected += "Free some memory.";
    PutInt(expected, 0);
    PutInt(expected, 13);
    expected += "Print\r\nto PDF";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The file should be 70 bytes long. Reading up to 200 makes surplus bytes at the end show up
    // as a difference.
    std::string bytes(200, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    EXPECT_EQ(bytes, expected);
    SetExtendedHelpFile(path.c_str());
    for (auto [id, text] : {std::pair{15002, "Free some memory."}, {10859, ""}, {14093, "Print\r\nto PDF"}}) {
        // With a null second argument the text itself is returned, and the caller owns it and has
        // to release it with StrFree.
        char* read = LoadExtendedHelp(id, nullptr);
        ASSERT_NE(read, nullptr) << id;
        EXPECT_STREQ(read, text);
        StrFree(&read);
    }
    EXPECT_EQ(ExtendedHelpIds(), (std::vector<int>{15002, 10859, 14093}));
    SetExtendedHelpFile("");
    EXPECT_TRUE(ExtendedHelpIds().empty());
    std::remove(path.c_str());
    // A folder that does not exist: the write error with the file's name.
    EXPECT_EQ(WriteExtendedHelpFile("/nonexistent/folder/help.ob7", {}), 15008);
}

TEST_F(ReportTest, ExtendedHelpIsReadWithCheckedOffsets) {
    // Three entries: a good one, one whose offset lies past the end, one whose length does.
    std::string data;
    PutInt(data, 3);
    const int32_t textAt = 4 + 3 * 8;
    PutInt(data, textAt);
    PutInt(data, 15002);
    PutInt(data, 100000);
    PutInt(data, 15003);
    // The third entry starts behind the first text, at 28 + 4 + 5 = 37. Its length of 1000000 is
    // followed by two bytes, so the offset is valid and the length is not.
    PutInt(data, textAt + 4 + 5);
    PutInt(data, 15007);
    PutInt(data, 5);
    data += "Help!";
    PutInt(data, 1000000);
    data += "ab";
    const std::string path = ::testing::TempDir() + "help.ob7";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    SetExtendedHelpFile(path.c_str());

    int exists = 0;
    // Given a pointer, the call just answers whether the text exists and returns null, so there is
    // nothing to free.
    EXPECT_EQ(LoadExtendedHelp(15002, &exists), nullptr);
    EXPECT_EQ(exists, 1);
    char* text = LoadExtendedHelp(15002, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Help!");
    StrFree(&text);
    // 15003 has the bad offset, 15007 the bad length, and 15008 is not in the table at all; all
    // three are treated as having no help.
    for (int id : {15003, 15007, 15008}) {
        EXPECT_EQ(LoadExtendedHelp(id, &exists), nullptr);
        EXPECT_EQ(exists, 0) << id;
    }
    ReportMessage("E", 15002);
    EXPECT_TRUE(Last().hasHelp);
    // A listed id is not enough for hasHelp: the entry must also be readable.
    ReportMessage("E", 15007);
    EXPECT_FALSE(Last().hasHelp);

    // A count larger than the file can hold is refused as a whole.
    std::string bad;
    // The file holds these four bytes alone, while the count calls for more than two thousand
    // million pairs.
    PutInt(bad, 0x7fffffff);
    f = std::fopen(path.c_str(), "wb");
    std::fwrite(bad.data(), 1, bad.size(), f);
    std::fclose(f);
    EXPECT_EQ(LoadExtendedHelp(15002, &exists), nullptr);
    EXPECT_EQ(exists, 0);
    std::remove(path.c_str());

    EXPECT_EQ(SyntaxTopicOf(13258), 6124);
    EXPECT_EQ(SyntaxTopicOf(15002), 0);
}
