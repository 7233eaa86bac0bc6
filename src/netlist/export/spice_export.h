#pragma once
// Export of a schematic as a SPICE text netlist for another simulator, in one of three
// dialects: the expanded circuit's element cards, models, subcircuits, parameters and
// analysis statements, sorted and wrapped at the WIDTH option.

#include <functional>
#include <string>

namespace ob7 {

struct CircuitDocument;
class TextFile;

// Shows a file an export has just written (a text window of it); it closes the stream.
// Without a viewer the file is only closed.
using ExportFileViewer = std::function<void(TextFile& written)>;
void SetExportFileViewer(ExportFileViewer viewer);
// Closes a written export file through the viewer. 0 or the close's code.
int CloseExportFile(TextFile& written);

// The dialects, by the ids of their radio buttons.
enum SpiceDialectId : int { kDialectSpice2G = 19601, kDialectPSpice = 19602, kDialectSpice3 = 19603 };

// The analyses whose statements the export writes.
enum ExportAnalysisBits : int {
    kExportTransient = 1, kExportAc = 2, kExportDc = 4, kExportTransfer = 8, kExportSensitivity = 16,
};

// The dialog's choices, kept for the program's run.
struct SpiceExportSettings {
    int dialect = kDialectPSpice;
    bool expandSubckt = true;
    int analysisBits = kExportTransient;
    bool report = true;        // the parts count
    bool writeOptions = true;  // the .OPTIONS line
};
SpiceExportSettings& ExportSettings();

// What the heads of exported files say of who made them: the names of the program's
// framework profile, the stamp bits of the preferences and the program's version. The shell sets the source once.
struct ExportHeaderInfo {
    std::string companyName, userName;
    int stampBits = 0;
    std::string programVersion;
};
using ExportHeaderSource = ExportHeaderInfo (*)();
void SetExportHeaderSource(ExportHeaderSource source);
ExportHeaderInfo CurrentExportHeader();

// Exports a schematic: the circuit is read and expanded (models resolved, macros and
// subcircuits opened) and the netlist written to `path` with `title` (the window's
// title) in its first line. 0, or the code of a reported failure (15055 once shown).
// With `text`, the written file's text is put there as well.
int ExportSchematicToSpice(CircuitDocument& doc, const std::string& title, const std::string& path,
                           const SpiceExportSettings& settings, std::string* text = nullptr);

}  // namespace ob7
