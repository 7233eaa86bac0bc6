#pragma once
// Batch command files ("model @file.cmd"): each line names a data file, which is opened,
// fitted part by part with its percent error report, saved and closed. "GOTO label"
// continues after the line "LABEL label"; ";" starts a comment; lines beginning with "*"
// or ":" are ignored. Every message of the run goes to a log beside the command file
// and to standard error; nothing waits for input.

#include <list>
#include <string>
#include <vector>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// Non-zero while a batch run is active (8: requested on the command line): nothing asks
// questions, recent files are not updated and closing a document saves it.
extern int BatchFlags;
// Set when Esc was pressed during the run.
extern bool StopRequested;

// Takes the first word out of `text` and returns the trimmed rest. A word in double
// quotes runs to the next quote (or the end); a word that begins with "/" is a switch:
// it is passed over and stays in the text; any other word ends at "/" or a blank.
std::string NextCommandWord(const std::string& text, std::string& word);

// The lines of a command file, read one at a time.
class CommandFile {
public:
    // 0, 15038 for an empty name, or 16000 + errno.
    int Open(const std::string& path);
    void SetText(const std::string& text);
    // The next line without its comment and tabs, upper-cased and trimmed; lines that
    // begin with "*" or ":" become empty. 0, or 15007 at the end.
    int ReadCommandLine(std::string& line);
    void Rewind() { next_ = 0; }
    std::size_t LineCount() const { return lines_.size(); }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// What a batch run asks of the program: its documents and the fit.
class BatchHost {
public:
    virtual ~BatchHost() = default;
    // Opens a data file (a missing file gets a new document with one part; a file that
    // does not read is reported and not opened). The document, or null.
    virtual MdlDocument* OpenDataFile(const std::string& path) = 0;
    // Initialize and Optimize All with the percent error report. 0 or a message code.
    virtual int FitDocument(MdlDocument& document) = 0;
    // Closes the document, saving it. 0 or the code of a failed save.
    virtual int CloseDocument(MdlDocument& document) = 0;
    // True when Esc was pressed since the last poll; never waits.
    virtual bool PollEscape() = 0;
};

// The log path of a command file: its extension replaced by "LOG".
std::string BatchLogPath(const std::string& commandFile);

// Runs a command file to its end, an Esc or a missing label. Returns the exit code: 0
// when every line ran, 1 otherwise (also when the command file cannot be opened).
int RunBatch(const std::string& commandFile, BatchHost& host);

}  // namespace ob7::modelfit

namespace ob7::modelfit {

// The batch host without windows: documents live in memory from open to close; data
// files are found along the model library folders. The fit (never null) runs through `fit`.
class FileBatchHost : public BatchHost {
public:
    using Fit = int (*)(MdlDocument& document);
    explicit FileBatchHost(Fit fit) : fit_(fit) {}
    MdlDocument* OpenDataFile(const std::string& path) override;
    int FitDocument(MdlDocument& document) override;
    int CloseDocument(MdlDocument& document) override;
    bool PollEscape() override;
    // The documents open now.
    const std::list<MdlDocument>& Documents() const { return documents_; }

private:
    Fit fit_;
    std::list<MdlDocument> documents_;
};

// The path a data file name of a command line stands for: "MDL" added when it has no
// extension; a relative name is taken beside the command file, unless only the model
// library folders hold it, and a new file goes beside the command file.
std::string DataFilePath(const std::string& name, const std::string& commandFile);

}  // namespace ob7::modelfit
