// A run's files go beside its deck: an untitled deck lives in the user's documents
// folder, a deck named on the command line relative to the working folder is taken
// there; nothing goes into the program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/circuit_analysis.h"
#include "app/command_line.h"
#include "app/document_openers.h"
#include "app/file_new_dialog.h"
#include "app/main_app.h"
#include "circuit/views/text_window.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace files_beside_deck {

// Both tests run this deck through the frame's transient analysis, one typed into an untitled
// window and one opened from disk, then look for the .TNO file by folder. With 1k and 1u the time
// constant is 1 ms, so the 5 ms pulse lasts five of them and the 10 ms run covers one period.
constexpr const char* kDeck =
    "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n"
    ".TRAN 10u 10m\r\n.END\r\n";

struct FilesBesideDeck : TextCircuitFrame {
    void SetUp() override {
        // Kept before the variable is overwritten; unset and empty both leave the string empty,
        // and TearDown then unsets the variable.
        if (const char* saved = std::getenv("XDG_DOCUMENTS_DIR")) savedDocuments = saved;
        OpenFrame("ob7untitled", platform::Rect{0, 0, 1000, 700});
        documents = folder / "documents";
        fs::create_directories(documents);
        ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
        SetDefaultFolders();
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        // The analysis ends while the frame it was started from still exists.
        EndCircuitAnalysis();
        CloseFrame();
        if (savedDocuments.empty())
            ::unsetenv("XDG_DOCUMENTS_DIR");
        else
            ::setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
    }
    fs::path documents;
    std::string savedDocuments;
};


TEST_F(FilesBesideDeck, RunWritesItsNumericOutputBesideTheDeckInTheDocumentsFolder) {
    auto* window = dynamic_cast<CTxtFrame*>(CreateUntitledDocument(2));
    ASSERT_NE(window, nullptr);
    const fs::path deck = window->view.document->path;
    EXPECT_EQ(deck.parent_path(), documents);
    window->view.textArea.InsertText(kDeck);
    ASSERT_TRUE(StartCircuitAnalysis(0)) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_EQ(RunActiveAnalysis(), 0) << (reports.texts.empty() ? "" : reports.texts.front());
    // The streamed front() is evaluated only when the check fails, so the list is not empty then;
    // the start and run checks can fail without a report and need the guard.
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    // The counter is not reset here, so the expected name follows the deck's: circuit1.ckt would
    // give circuit1.TNO.
    EXPECT_TRUE(fs::exists(documents / (deck.stem().string() + ".TNO")));
    EXPECT_FALSE(fs::exists(folder / "data"));
}

TEST_F(FilesBesideDeck, BareCommandLineNameIsTakenInTheWorkingFolder) {
    InstallDocumentOpeners();
    const fs::path work = folder / "work";
    fs::create_directories(work);
    std::ofstream(work / "rc.ckt", std::ios::binary) << kDeck;
    const fs::path started = fs::current_path();
    fs::current_path(work);
    OpenCommandLineFiles(ParseCommandLine("rc.ckt"), "");
    // The working folder is put back before the run, so the output reaches work only if opening
    // stored the full path.
    fs::current_path(started);
    auto* window = dynamic_cast<CTxtFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_EQ(window->view.document->path, (work / "rc.ckt").string());
    ASSERT_TRUE(StartCircuitAnalysis(0)) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_EQ(RunActiveAnalysis(), 0) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_TRUE(fs::exists(work / "rc.TNO"));
    EXPECT_FALSE(fs::exists(documents / "rc.TNO"));
}

}  // namespace files_beside_deck
