// The part-list commands of the fitting program, offscreen, through the frame: the
// Parts List dialog and its part clipboard, Find Part, Sort, Merge, Revert, Change
// Polarity and the New File dialog.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_codes.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/part_list.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/find_part_dialog.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/new_file_dialog.h"
#include "modelfit/program/parts_list_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

namespace automation = platform::automation;

// Command ids, sent through ExecuteCommand and Enabled just as the frame's menu sends them. The
// parts list, find and Enter commands work on the Parts List dialog, and kEnter is enabled only
// while that dialog is open.
constexpr int kRevert = 10206, kMerge = 10209, kSort = 10210, kChangePolarity = 10322;
constexpr int kPartsListCommand = 10500, kFindPartCommand = 10501, kEnter = 10512;
constexpr int kCut = 10301, kCopy = 10302, kPaste = 10303, kClear = 10304, kSelectAll = 10305;

// Each test opens its files through the real Open command and then compares two sides: the part
// names held by the document (Names) and the entries of the dialog's list for it (ListNames). A
// command that changed one without the other would fail the comparison.
class PartsListTest : public test::ProgramFrameTest {
protected:
    // A data file of bipolar parts with these names (each with one data row), opened
    // through the Open command.
    DocumentWindow* OpenFile(const std::string& name, std::initializer_list<const char*> names) {
        // The parts are built in memory, turned into file bytes with MdlData and read back by the
        // Open command, so the documents under test come from the reader and not from these
        // objects.
        PartList parts;
        double row = 1;
        for (const char* n : names) {
            ModelDataPart& part = parts.emplace_back(NewPart(kBjt, kNType));
            part.Texts[0] = n;
            part.Texts[2] = std::string("comment of ") + n;
            // The count has to be set before AllocateColumns, which is given nothing but the part,
            // and the columns have to exist before the two writes below.
            part.PointCount[0] = 1;
            AllocateColumns(part);
            // The row value marks each part by its place in the file: for A, B, C it is 1e-3, 2e-3
            // and 3e-3. Tests use it to tell that a part's data moved along with its name.
            part.ColumnX[0][0] = row++ * 1e-3;
            part.ColumnY[0][0] = 0.65;
        }
        test::WriteBytes(folder + "/" + name, MdlData(parts));
        // The answer is queued first because the Open command runs its file dialog before it
        // returns, and takes the answer from the queue.
        automation::QueueFileDialogAnswer({folder + "/" + name});
        // A refused Open gives null, so callers assert the returned window before they use it.
        if (!frame.ExecuteCommand(kCommandOpen)) return nullptr;
        return frame.ActiveDocument();
    }
    // Every document has a list control of its own in the dialog, with the id kPartsListFirstParts
    // plus the window's serial. The entries can therefore be read for a document whose list is
    // hidden at the moment.
    std::vector<std::string> ListNames(DocumentWindow& window) {
        PartsListDialog& list = frame.PartsList();
        std::vector<std::string> names;
        const int id = kPartsListFirstParts + window.Serial();
        for (int i = 0; i < list.ItemCount(id); ++i) names.push_back(list.ItemString(id, i));
        return names;
    }
    // The user picks a document in the dialog's left list.
    static void ChooseDocument(PartsListDialog& list, int item) {
        // The selection is set before the notification goes out, so that the handler finds the new
        // item when it asks which document is chosen.
        list.SetCurSel(kPartsListDocuments, item);
        list.OnControlNotify(kPartsListDocuments, platform::Notify::SelChange);
    }
    // The names as the document holds them, in part order, to set against what ListNames reads
    // from the dialog.
    static std::vector<std::string> Names(const MdlDocument& doc) {
        std::vector<std::string> names;
        for (const ModelDataPart& p : doc.Parts) names.push_back(p.Texts[0]);
        return names;
    }
};

// Follows one dialog from opening to closing: which document's list is visible, a double click
// that changes the current part, and entries that keep up with a renamed and an added part.
TEST_F(PartsListTest, ListShowsEveryDocumentAndPartAndPicksTheChosenPart) {
    DocumentWindow* first = OpenFile("first.MDL", {"2N2222", "BC547", "2N3906"});
    DocumentWindow* second = OpenFile("second.MDL", {"Q1", "Q2"});
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Enabled(kPartsListCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kPartsListCommand));
    PartsListDialog& list = frame.PartsList();
    ASSERT_TRUE(list.IsOpen());
    EXPECT_FALSE(Enabled(kPartsListCommand));  // open already
    EXPECT_EQ(list.Text(), "Parts List");
    ASSERT_EQ(list.ItemCount(kPartsListDocuments), 2);
    EXPECT_EQ(list.ItemString(kPartsListDocuments, 0), "first.MDL");
    EXPECT_EQ(list.ItemString(kPartsListDocuments, 1), "second.MDL");
    EXPECT_EQ(ListNames(*first), (std::vector<std::string>{"2N2222", "BC547", "2N3906"}));
    EXPECT_EQ(ListNames(*second), (std::vector<std::string>{"Q1", "Q2"}));
    // The active document's parts are the ones shown.
    EXPECT_EQ(list.ShownSerial(), frame.FindActiveDocument()->Serial());

    // Choosing the first file shows its parts; a double click on the third shows it.
    ChooseDocument(list, 0);
    EXPECT_EQ(list.ShownSerial(), first->Serial());
    // Both lists exist at the same time and choosing a document only changes which one is visible.
    // That is why each visibility is checked by its own id.
    EXPECT_TRUE(list.IsItemVisible(kPartsListFirstParts + first->Serial()));
    EXPECT_FALSE(list.IsItemVisible(kPartsListFirstParts + second->Serial()));
    SavePicture(list, "model_parts_list.png");
    // List items count from 0, so item 2 is the third part, 2N3906. The double click carries no
    // index; the handler has to take it from the selection set here.
    list.SetCurSel(kPartsListFirstParts + first->Serial(), 2);
    list.OnControlNotify(kPartsListFirstParts + first->Serial(), platform::Notify::DoubleClick);
    EXPECT_EQ(first->Document().CurrentPart->Texts[0], "2N3906");
    // The document's current part and the text in its window are checked separately, since the
    // window could still show the previous part after the pointer has moved.
    EXPECT_EQ(first->View().ItemText(kFirstTextField), "2N3906");

    // A model name typed into the document replaces its entry.
    first->View().SetItemText(kFirstTextField, "2N3906A");
    // The entry is checked after stepping to another part, a command that makes the document take
    // over the text typed in its window.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandPreviousPart));
    EXPECT_EQ(ListNames(*first), (std::vector<std::string>{"2N2222", "BC547", "2N3906A"}));

    // A part added to a document joins its list; Enter closes the dialog.
    first->Activate();
    // Kind 1 adds an NPN transistor, and the list grows from three entries to four while the
    // dialog stays open.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));
    EXPECT_EQ(ListNames(*first).size(), 4u);
    EXPECT_TRUE(Enabled(kEnter));
    ASSERT_TRUE(frame.ExecuteCommand(kEnter));
    EXPECT_FALSE(list.IsOpen());
    EXPECT_FALSE(Enabled(kEnter));
}

// Parts travel through the global PartsClipboard. Copy and Cut fill it, Paste copies from it, and
// the data columns and comments have to come along with the names.
TEST_F(PartsListTest, ClipboardMovesWholePartsBetweenDocuments) {
    DocumentWindow* from = OpenFile("from.MDL", {"A", "B", "C"});
    DocumentWindow* to = OpenFile("to.MDL", {"X"});
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(frame.ExecuteCommand(kPartsListCommand));
    PartsListDialog& list = frame.PartsList();
    ChooseDocument(list, 0);
    const int fromList = kPartsListFirstParts + from->Serial();
    // Without a selection Select All is greyed, and without a clipboard Paste.
    for (int i = 0; i < 3; ++i) list.SetSel(fromList, i, false);
    // Select All depends on an existing selection here, so the loop above has to clear every item
    // before the greyed state can be seen.
    EXPECT_FALSE(Enabled(kSelectAll));
    EXPECT_FALSE(Enabled(kPaste));
    EXPECT_FALSE(Enabled(kCommandUndo));
    list.SetSel(fromList, 0, true);
    list.SetSel(fromList, 2, true);
    // The frame's keys work in the dialog: Ctrl+C copies.
    automation::SendKeyToItem(list, fromList, 'C', platform::kCtrlDown);
    // Items 0 and 2 were selected, so the clipboard holds A and C and leaves out B.
    EXPECT_EQ(PartsClipboard.size(), 2u);
    EXPECT_TRUE(Enabled(kPaste));

    ChooseDocument(list, 1);
    ASSERT_TRUE(frame.ExecuteCommand(kPaste));
    // The pasted parts land behind X in reverse order: A and C were copied, and C, A arrive. The
    // new items 1 and 2 are then selected, and the last of them, A, becomes the current part.
    EXPECT_EQ(Names(to->Document()), (std::vector<std::string>{"X", "C", "A"}));
    EXPECT_EQ(ListNames(*to), Names(to->Document()));
    EXPECT_EQ(list.SelectedItems(kPartsListFirstParts + to->Serial()), (std::vector<int>{1, 2}));
    EXPECT_EQ(to->Document().CurrentPart->Texts[0], "A");
    EXPECT_EQ(to->Document().CurrentPart->Texts[2], "comment of A");
    // 1e-3 is the row value A got as the first part of from.MDL; C would show 3e-3. A paste that
    // mixed up the columns would be caught here.
    EXPECT_EQ(to->Document().CurrentPart->ColumnX[0][0], 1e-3);
    EXPECT_TRUE(to->Document().Modified);

    // Cutting every part leaves one new part of the kind chosen last.
    LastAddPartChoice = 7;
    ChooseDocument(list, 0);
    ASSERT_TRUE(frame.ExecuteCommand(kSelectAll));
    EXPECT_EQ(list.SelectedItems(fromList).size(), 3u);
    ASSERT_TRUE(frame.ExecuteCommand(kCut));
    // A document is never left without a part. After all three are cut, a new one takes their
    // place, its kind taken from LastAddPartChoice: 7 gives an opamp. It has no name yet, so its
    // list entry is the empty string.
    ASSERT_EQ(from->Document().Parts.size(), 1u);
    EXPECT_EQ(from->Document().Parts.front().DeviceType, kOpamp);
    EXPECT_TRUE(from->Document().Modified);
    EXPECT_EQ(ListNames(*from), (std::vector<std::string>{""}));
    // Cut replaces the clipboard instead of adding to it: three parts, not the two copied earlier
    // plus three.
    EXPECT_EQ(PartsClipboard.size(), 3u);

    // Clear removes the selected part of the other document.
    ChooseDocument(list, 1);
    const int toList = kPartsListFirstParts + to->Serial();
    // The paste left items 1 and 2 selected. The loop selects item 0 and clears those two,
    // otherwise Clear would take C and A as well as X.
    for (int i = 0; i < 3; ++i) list.SetSel(toList, i, i == 0);
    ASSERT_TRUE(frame.ExecuteCommand(kClear));
    EXPECT_EQ(Names(to->Document()), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(ListNames(*to), Names(to->Document()));

    // A closed document leaves the list.
    to->Document().Modified = false;
    // Modified is cleared just before, because no answer is queued for a question about saving the
    // changes.
    to->Close();
    frame.Documents();
    ASSERT_EQ(list.ItemCount(kPartsListDocuments), 1);
    // The document on show was the one closed, so the dialog has to fall back to the one that
    // remains.
    EXPECT_EQ(list.ShownSerial(), from->Serial());
}

// Each search runs a modal dialog inside ExecuteCommand, so the script that plays the user has to
// be queued before the command. When one command opens two dialogs, the scripts are used in the
// order they were queued.
TEST_F(PartsListTest, FindPartByNameByWildcardAndNotFound) {
    DocumentWindow* window = OpenFile("find.MDL", {"2N2219", "BC547", "2N2222A", "2N2222B"});
    ASSERT_TRUE(window);
    MdlDocument& doc = window->Document();
    ASSERT_TRUE(frame.ExecuteCommand(kPartsListCommand));
    // The exact name, in any case.
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Find Part");
        // Blanks around the text are dropped and the case is ignored when matching, yet the case
        // typed is what is remembered: FindPartText ends up as "bc547", not "BC547".
        d.SetItemText(kFindPartEdit, "  bc547 ");
        SavePicture(d, "model_find_part.png");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    EXPECT_EQ(doc.CurrentPart->Texts[0], "BC547");
    EXPECT_EQ(FindPartText, "bc547");
    // A part that is found is also selected in the Parts List, where BC547 is item 1.
    EXPECT_EQ(frame.PartsList().SelectedItems(kPartsListFirstParts + window->Serial()), std::vector<int>{1});

    // A pattern: the matching names are offered and the chosen one is found.
    std::vector<std::string> offered;
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kFindPartEdit), "bc547");  // the last text is offered again
        d.SetItemText(kFindPartEdit, "2n222*");
        automation::ClickItem(d, 1);
        return 1;
    });
    // The second dialog, opened by OK in the first, lists the matches. The script fills offered by
    // reference, which is sound because it runs within the ExecuteCommand below, while the vector
    // is still alive.
    automation::QueueModalScript([&offered](platform::Dialog& d) {
        for (int i = 0; i < d.ItemCount(kMultiplePartsList); ++i) offered.push_back(d.ItemString(kMultiplePartsList, i));
        EXPECT_EQ(d.CurSel(kMultiplePartsList), 0);
        SavePicture(d, "model_find_part_multiple.png");
        // Item 1 of the matches is 2N2222B. In the full parts list the same part is item 3, so the
        // index in this dialog must not be taken for an index in the document.
        d.SetCurSel(kMultiplePartsList, 1);
        d.OnControlNotify(kMultiplePartsList, platform::Notify::DoubleClick);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    // 2N2219 is left out because its fifth character is 1 where the pattern "2n222*" needs a 2.
    EXPECT_EQ(offered, (std::vector<std::string>{"2N2222A", "2N2222B"}));
    EXPECT_EQ(doc.CurrentPart->Texts[0], "2N2222B");
    EXPECT_EQ(frame.PartsList().SelectedItems(kPartsListFirstParts + window->Serial()), std::vector<int>{3});

    // Nothing matches: a warning, and the current part stays.
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kFindPartEdit, "BD139");
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    ASSERT_FALSE(automation::MessageBoxTexts().empty());
    EXPECT_NE(automation::MessageBoxTexts().back().find("Couldn't find that part in the current library."),
              std::string::npos);
    EXPECT_EQ(doc.CurrentPart->Texts[0], "2N2222B");
    // Cancel finds nothing and keeps the text.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 2);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    // The text of the search that failed was remembered too, and Cancel leaves it as it was.
    EXPECT_EQ(FindPartText, "BD139");
}

TEST_F(PartsListTest, SortMergeSaveAndReopenGiveTheSameRecords) {
    DocumentWindow* window = OpenFile("sort.MDL", {"Q10", "Q2", "Q1A", "BAT54", "1N4148"});
    ASSERT_TRUE(window);
    MdlDocument& doc = window->Document();
    ASSERT_TRUE(frame.ExecuteCommand(kPartsListCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kSort));
    // Digits within a name compare as numbers: Q2 comes before Q10, where a plain text comparison
    // would put Q10 first. Q1A comes before Q2 because 1 is less than 2.
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"1N4148", "BAT54", "Q1A", "Q2", "Q10"}));
    EXPECT_EQ(ListNames(*window), Names(doc));
    // CurrentPart points into the document's own list, so addresses are compared: after the sort
    // it has to be the element now at the front.
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    EXPECT_EQ(window->View().ItemText(kFirstTextField), "1N4148");
    EXPECT_TRUE(doc.Modified);
    // Each part keeps its own data through the sort (1N4148 was the fifth, row 5 mA).
    EXPECT_EQ(doc.Parts.front().ColumnX[0][0], 5e-3);
    EXPECT_EQ(doc.Parts.front().Texts[2], "comment of 1N4148");

    // Merge: the second file's parts go to the end, a name already there included.
    PartList other;
    // The second character picks the kind: "2N7000" has an N there and becomes a MOSFET, "Q2" has
    // a 2 and becomes a bipolar part.
    for (const char* n : {"Q2", "2N7000"}) other.emplace_back(NewPart(n[1] == 'N' ? kMosfet : kBjt, kNType)).Texts[0] = n;
    test::WriteBytes(folder + "/other.MDL", MdlData(other));
    automation::QueueFileDialogAnswer({folder + "/other.MDL"});
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kMerge));
    // Merge neither sorts nor drops duplicates, so Q2 now stands in the list twice, and the parts
    // already there keep their order.
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"1N4148", "BAT54", "Q1A", "Q2", "Q10", "Q2", "2N7000"}));
    EXPECT_EQ(doc.Parts.back().DeviceType, kMosfet);
    EXPECT_EQ(ListNames(*window), Names(doc));
    ASSERT_FALSE(automation::MessageBoxTexts().empty());
    EXPECT_NE(automation::MessageBoxTexts().back().find(folder + "/other.MDL successfully merged into " + folder +
                                                         "/sort.MDL\nMerged parts placed at the end of the list"),
              std::string::npos);
    // A file that does not read adds nothing.
    test::WriteBytes(folder + "/bad.MDL", {9, 0});
    automation::QueueFileDialogAnswer({folder + "/bad.MDL"});
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kMerge));
    // Still the five sorted parts plus the two merged before; a failed read must not leave a
    // partial result behind.
    EXPECT_EQ(doc.Parts.size(), 7u);

    // Save, close and open again: the same records.
    const std::vector<unsigned char> records = MdlData(doc.Parts);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    // Saving clears Modified, so the Close that follows has nothing to ask and no answer is queued
    // for it.
    EXPECT_FALSE(doc.Modified);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    // The Parts List stays open with no document in it, and takes up the file again once it is
    // reopened.
    EXPECT_EQ(frame.PartsList().ItemCount(kPartsListDocuments), 0);
    automation::QueueFileDialogAnswer({folder + "/sort.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    DocumentWindow* again = frame.ActiveDocument();
    ASSERT_NE(again, nullptr);
    // Comparing the bytes covers order, names, comments and columns at once, the double Q2
    // included. The reopened file is reached through again, as window and doc belong to the
    // document that was closed.
    EXPECT_EQ(MdlData(again->Document().Parts), records);
    EXPECT_EQ(frame.PartsList().ItemCount(kPartsListDocuments), 1);
}

// Revert asks first and then reads the file. Parts, current part and Modified may change only
// after the read has succeeded, which the damaged file at the end checks.
TEST_F(PartsListTest, RevertRestoresTheFileAndKeepsThePartsWhenItNoLongerReads) {
    DocumentWindow* window = OpenFile("revert.MDL", {"Q1", "Q2"});
    ASSERT_TRUE(window);
    MdlDocument& doc = window->Document();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));
    window->View().SetItemText(kFirstTextField, "D9");
    EXPECT_TRUE(Enabled(kRevert));
    // No: nothing changes.
    automation::QueueMessageBoxAnswer(kButtonNo);
    ASSERT_TRUE(frame.ExecuteCommand(kRevert));
    EXPECT_NE(automation::MessageBoxTexts().back().find("Revert to the disk version ?"), std::string::npos);
    // D9 was only typed into the window, yet it is in the document now: the text is taken over
    // even though the answer was No.
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Q1", "Q2", "D9"}));
    // Yes: the file's parts, the first current, nothing to save.
    automation::QueueMessageBoxAnswer(kButtonYes);
    ASSERT_TRUE(frame.ExecuteCommand(kRevert));
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Q1", "Q2"}));
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(window->View().ItemText(kFirstTextField), "Q1");
    EXPECT_EQ(window->View().ItemText(kPartNumberText), "Part  1  ");

    // The file went bad on disk: the error is shown and the parts stay.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));
    test::WriteBytes(folder + "/revert.MDL", {7, 0, 1});
    // Two message boxes come up in turn, so two answers are queued in that order: Yes to the
    // question, then OK to the read error.
    automation::QueueMessageBoxAnswer(kButtonYes);
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kRevert));
    EXPECT_NE(automation::MessageBoxTexts().back().find("Bad format"), std::string::npos);
    // The two parts from the file plus the one just added. The added part also stays current, and
    // Modified stays set since it is still unsaved.
    EXPECT_EQ(doc.Parts.size(), 3u);
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.back());
    EXPECT_TRUE(doc.Modified);
}

TEST_F(PartsListTest, ChangePolarityFlipsTransistorsOnly) {
    DocumentWindow* window = OpenFile("polarity.MDL", {"Q1"});
    ASSERT_TRUE(window);
    struct Case { int addPart; bool enabled; const char* after; };
    // The first number is the offset from kCommandFirstAddPart, the text is the kind shown after
    // the flip. Offset 1 adds an NPN and shows PNP; offset 0 adds a diode, which has no polarity,
    // so its text stays the same.
    const Case cases[] = {{1, true, "PNP"}, {2, true, "NPN"}, {3, true, "PMOS"}, {4, true, "NMOS"},
                          {5, true, "PJFET"}, {6, true, "NJFET"}, {0, false, "DIODE"}, {7, false, "OPAMP"},
                          {8, false, "CORE"}};
    for (const Case& c : cases) {
        // The added part becomes the current one, and that is the part Change Polarity works on.
        // Parts pile up from case to case, which the count further down relies on.
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + c.addPart));
        EXPECT_EQ(Enabled(kChangePolarity), c.enabled) << c.addPart;
        // A greyed command is also refused when executed directly, so the same flag serves for
        // both checks.
        EXPECT_EQ(frame.ExecuteCommand(kChangePolarity), c.enabled) << c.addPart;
        EXPECT_EQ(window->View().ItemText(kPartKindText), c.after) << c.addPart;
    }
    // The flipped polarity is what the file keeps.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    PartList read;
    const std::vector<unsigned char> bytes = test::ReadBytes(folder + "/polarity.MDL");
    ASSERT_EQ(ReadMdlData(bytes.data(), bytes.size(), read, nullptr), 0);
    // Q1 from the opened file plus one part for each of the nine cases. Q1 is at index 0, so the
    // first case is at index 1.
    ASSERT_EQ(read.size(), 10u);
    EXPECT_EQ(std::next(read.begin())->Polarity, kPType);   // NPN made PNP
    EXPECT_EQ(std::next(read.begin(), 2)->Polarity, kNType);  // PNP made NPN
}

// Runs New three times with one file kept open, so that the proposed number, the remembered kind
// and the check for names in use can be followed from one dialog to the next.
TEST_F(PartsListTest, NewFileDialogMakesTheChosenKind) {
    automation::QueueModalScript([this](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "New File");
        EXPECT_EQ(d.ItemText(kNewFileNameEdit), folder + "/NEW1.mdl");
        EXPECT_EQ(d.IsButtonChecked(kNewFileFirstKind), 1);  // DIODE the first time
        d.SetItemText(kNewFileNameEdit, "amplifiers");
        // The radio buttons use the same numbering as the Add Part commands, 0 to 8; number 4 is
        // PMOS.
        d.CheckRadioButton(kNewFileFirstKind, kNewFileFirstKind + 8, kNewFileFirstKind + 4);
        SavePicture(d, "model_new_file.png");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    // A bare name is completed with the folder and the extension .MDL, while the proposed name
    // ends in .mdl.
    EXPECT_EQ(window->Text(), folder + "/amplifiers.MDL");
    ASSERT_EQ(window->Document().Parts.size(), 1u);
    EXPECT_EQ(window->Document().Parts.front().DeviceType, kMosfet);
    EXPECT_EQ(window->Document().Parts.front().Polarity, kPType);
    EXPECT_EQ(window->View().ItemText(kPartKindText), "PMOS");
    // The choice is shared with the Add Part commands and decides which button the next New File
    // dialog has checked.
    EXPECT_EQ(LastAddPartChoice, 4);

    // Cancel makes nothing but uses up its number; the kind chosen last is offered.
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kNewFileFirstKind + 4), 1);
        automation::ClickItem(d, 2);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    EXPECT_EQ(frame.Documents().size(), 1u);
    // An empty name keeps the dialog open; the name of an open file is refused.
    automation::QueueModalScript([](platform::Dialog& d) {
        // NEW1 was proposed for the first file and NEW2 went with the cancelled dialog, so the
        // third one proposes NEW3.
        EXPECT_NE(d.ItemText(kNewFileNameEdit).find("NEW3.mdl"), std::string::npos);
        d.SetItemText(kNewFileNameEdit, "  ");
        automation::ClickItem(d, 1);
        // A name of blanks alone counts as empty: OK leaves the dialog running, and the script can
        // go on in the same one.
        EXPECT_TRUE(d.IsModalRunning());
        // The short name is completed to the same path as the file already open, and that is what
        // makes it a name in use.
        d.SetItemText(kNewFileNameEdit, "amplifiers");
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    EXPECT_NE(automation::MessageBoxTexts().back().find("That file name is already in use."), std::string::npos);
    EXPECT_EQ(frame.Documents().size(), 1u);
}

}  // namespace
}  // namespace ob7::modelfit
