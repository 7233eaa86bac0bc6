#include "app/document_openers.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/batch_circuit_host.h"
#include "app/display_fonts.h"
#include "app/grid_text_values.h"
#include "app/main_frame.h"
#include "app/digital_path_compile.h"
#include "app/part_info.h"
#include "circuit/views/circuit_window.h"
#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/time_stamp.h"
#include "libraries/models/model_library_window.h"
#include "libraries/models/parameter_limits.h"
#include "schematic/schematic_view.h"
#include "analysis/curve_rows.h"
#include "app/settings_profile.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/title_block.h"

namespace ob7 {

namespace {

constexpr int kMsgNotText = 14095;
constexpr int kMsgModelDataUnavailable = 14097;
constexpr int kCmdCheckModelLibrary = 17313, kCmdParameterLimitsEditor = 20600;

// A circuit or text file: a schematic circuit opens in a schematic window, a deck in a
// text window whatever its extension.
CMDIFrame* OpenCircuitOrText(const std::string& path) {
    switch (ClassifyDocumentFile(path)) {
    case FileContent::Missing:
        SetPendingMessageText(path.c_str());
        ReportMessage("PE", MainFrame, kMsgFileNotFound);
        return nullptr;
    case FileContent::NotText: ReportMessage("PE", MainFrame, kMsgNotText, path.c_str()); return nullptr;
    case FileContent::SchematicCircuit: {
        // A new schematic window takes the top window's placement (maximised).
        int code = 0;
        CCTFrame* frame = OpenCircuitFile(path, kDrawSchematic, 0x40, code);
        if (auto* schematic = frame ? dynamic_cast<CCirDraw*>(frame->View()) : nullptr) EvalTextDefinitions(*schematic);
        return frame;
    }
    case FileContent::Text: break;
    }
    // A newly read deck takes the text windows' placement (maximised in the client area);
    // a window that already shows the file keeps its own.
    constexpr int kPlaceWhenLoaded = 0x400;
    int code = 0;
    return OpenTextWindow(path, kPlaceWhenLoaded, code);
}

// The looks a new schematic takes from the program-wide display items.
const FontRecord& DisplayItem(const char* name) {
    for (int i = 0; i < kDisplayFontCount; ++i)
        if (std::strcmp(kDisplayFontNames[i], name) == 0) return DisplayFontTable[static_cast<size_t>(i)];
    static const FontRecord none;
    return none;
}

}  // namespace

void TakeNewCircuitLooks(CircuitAppearance& a) {
    a.background = DisplayItem("Circuit Background").color;
    a.objectDefault = DisplayItem("Circuit Object");
    a.selectColour = DisplayItem("Select").color;
    a.componentColour = DisplayItem("Component").color;
    a.wireColour = DisplayItem("Wire").color;
    a.pinConnection = DisplayItem("Pin");
    a.gridText = DisplayItem("Grid Text");
    a.attributeText = DisplayItem("Attribute Text");
    a.nodeNumber = DisplayItem("Node Number");
    a.current = DisplayItem("CIR Current");
    a.powerCondition = DisplayItem("CIR Power");
    a.titleBlock = DisplayItem("Title Block");
}

namespace {

// The text area's font and colours of new schematics, and of every text window (whose file
// keeps none), from the program-wide display items.
void TakeNewTextLooks(CircuitDocument& doc, bool schematic) {
    doc.textFont = DisplayItem(schematic ? "Circuit Text Area" : "Text Text");
    doc.commentColour = DisplayItem(schematic ? "Circuit Text Area Comment" : "Text Comment").color;
    doc.backgroundColour = DisplayItem(schematic ? "Circuit Text Area Background" : "Text Background").color;
}

// File/New and the start-up's untitled schematic: an empty schematic window.
CMDIFrame* CreateEmptySchematic(const std::string& name) {
    CCirFrame* frame = CreateCircuitWindow(name);
    if (!frame) return nullptr;
    if (CircuitDocument* doc = frame->view.document.get()) {
        TakeNewCircuitLooks(doc->appearance);
        TakeNewTextLooks(*doc, true);
        frame->view.SetTextAreaFont(nullptr, false);
        // The title block, border and title switches set for new circuits.
        const TitleBlockSettings& title = PrinterSettings.title;
        for (int i = 0; i < 5; ++i) doc->titleBlock.fields[i] = title.fields[static_cast<size_t>(i)];
        doc->titleBlock.oneTitle = title.oneTitle;
        doc->titleBlock.border = title.border;
        doc->titleBlock.show = title.titleBlock;
        doc->optimizer.format = Preferences.optimizeFormat;
        // A new schematic has one page, "Page 1".
        doc->pages.assign(1, PageRecord{});
        doc->pages[0].name = "Page 1";
        SetNewCircuitCurveRows(doc->analyses);
        frame->view.OnDocumentShown();
    }
    return frame;
}

}  // namespace

FileContent ClassifyDocumentFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return FileContent::Missing;
    if (!std::filesystem::is_regular_file(path, error)) return FileContent::NotText;
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileContent::Missing;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // A protected circuit file begins with its binary header.
    if (head.compare(0, 4, std::string("CRP\0", 4)) == 0) return FileContent::SchematicCircuit;
    // A text never holds a NUL byte.
    if (head.find('\0') != std::string::npos) return FileContent::NotText;
    return IsSchematicCircuitText(head) ? FileContent::SchematicCircuit : FileContent::Text;
}

CCTFrame* OpenDocumentForError(const std::string& path) {
    int code = 0;
    switch (ClassifyDocumentFile(path)) {
    case FileContent::SchematicCircuit: return OpenCircuitFile(path, kDrawSchematic, 0x40, code);
    case FileContent::Text: return OpenCircuitFile(path, kDrawText, 0x40, code);
    default: return nullptr;
    }
}

void InstallDocumentOpeners() {
    InstallSchematicView();
    InstallPartInfo();
    InstallDigitalPathCompile();
    CCirDraw::textDefinitions = [](CCirDraw& view) { EvalTextDefinitions(view); };
    CTxtDraw::newTextLooks = [](CircuitDocument& doc) { TakeNewTextLooks(doc, false); };
    Shell.operationalOptions = &Preferences.operationalOptions;
    Shell.tagFormat = &Preferences.tagFormat;
    Shell.componentCursor = &Preferences.componentCursor;
    DocumentOpeners& o = Openers();
    o.openCircuit = OpenCircuitOrText;
    o.openText = OpenCircuitOrText;
    o.createCircuit = CreateEmptySchematic;
    o.openLibrary = [](const std::string& path) -> CMDIFrame* { return OpenLibraryWindow(path); };
    o.createLibrary = [](const std::string& name) -> CMDIFrame* { return CreateLibraryFrame(name); };
    SetLibraryTextHeader([](std::string& user, std::string& company, int& stampBits) {
        user = ProfileFile.userName;
        company = ProfileFile.companyName;
        stampBits = Preferences.operationalOptions & (kStampDate | kStampTime);
    });
    // The model parameter limits and the library check against them.
    LoadAllParameterLimits();
    if (MainFrame) {
        MainFrame->SetHandler(kCmdCheckModelLibrary, [](int) { CheckModelLibraryParameters(); });
        MainFrame->SetHandler(kCmdParameterLimitsEditor, [](int) { RunParameterLimitsEditor(); });
    }
    o.openModelData = [](const std::string& path) -> CMDIFrame* {
        ReportMessage("PE", MainFrame, kMsgModelDataUnavailable, path.c_str());
        return nullptr;
    };
}

}  // namespace ob7
