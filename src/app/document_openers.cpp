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
#include "library_editors/models/model_library_window.h"
#include "library_editors/models/parameter_limits.h"
#include "netlist/parameter_limit_warnings.h"
#include "schematic/schematic_view.h"
#include "analysis/curve_rows.h"
#include "app/settings_profile.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/title_block.h"

namespace ob7 {

namespace {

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
        CCTFrame* frame = OpenCircuit(path, 0x40, nullptr);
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

// The program-wide display item of that name.
FontRecord& DisplayItem(const char* name) {
    for (int i = 0; i < kDisplayFontCount; ++i)
        if (std::strcmp(kDisplayFontNames[i], name) == 0) return DisplayFontTable[static_cast<size_t>(i)];
    static FontRecord none;
    none = FontRecord{};
    return none;
}

// Every look of a new document with the display item it comes from: fonts whole (with
// their colour), colours alone as slots or bytes. One list serves both ways, new documents
// taking the items and the default properties storing them.
template <class Visit>
void VisitAppearanceLooks(CircuitAppearance& a, Visit&& visit) {
    visit("Circuit Background", a.background);
    visit("Circuit Object", a.objectDefault);
    visit("Select", a.selectColour);
    visit("Block Select", a.blockSelectColour);
    visit("Select Box", a.selectBoxColour);
    visit("Component", a.componentColour);
    visit("Wire", a.wireColour);
    visit("Node Number", a.nodeNumber);
    visit("Pin", a.pinConnection);
    visit("Node Voltage", a.nodeVoltageColour);
    visit("Grid Text", a.gridText);
    visit("Digital Path", a.digitalPathColour);
    visit("Attribute Text", a.attributeText);
    visit("Title Block", a.titleBlock);
    visit("CIR Current", a.current);
    visit("CIR Power", a.powerCondition);
    const char* const digital[6] = {"Digital 0", "Digital R", "Digital F", "Digital 1", "Digital X", "Digital Z"};
    for (int i = 0; i < 6; ++i) visit(digital[i], a.digitalColours[i]);
}

// A text window's file keeps no font, and a schematic's text area has its own items.
template <class Visit>
void VisitDocumentLooks(CircuitDocument& doc, Visit&& visit) {
    const bool schematic = doc.kind == DOC_SCHEMATIC;
    if (schematic) VisitAppearanceLooks(doc.appearance, visit);
    visit(schematic ? "Circuit Text Area" : "Text Text", doc.textFont);
    visit(schematic ? "Circuit Text Area Comment" : "Text Comment", doc.commentColour);
    visit(schematic ? "Circuit Text Area Background" : "Text Background", doc.backgroundColour);
}

struct TakeLook {
    void operator()(const char* item, FontRecord& font) const { font = DisplayItem(item); }
    void operator()(const char* item, int32_t& slot) const { slot = DisplayItem(item).color; }
    void operator()(const char* item, uint8_t& colour) const { colour = DisplayItem(item).color; }
};

struct StoreLook {
    void operator()(const char* item, const FontRecord& font) const { DisplayItem(item) = font; }
    void operator()(const char* item, const int32_t& slot) const {
        DisplayItem(item).color = static_cast<uint8_t>(slot);
    }
    void operator()(const char* item, const uint8_t& colour) const { DisplayItem(item).color = colour; }
};

}  // namespace

void TakeNewDocumentLooks(CircuitDocument& doc) { VisitDocumentLooks(doc, TakeLook{}); }

void StoreNewDocumentLooks(CircuitDocument& doc) { VisitDocumentLooks(doc, StoreLook{}); }

namespace {

// File/New and the start-up's untitled schematic: an empty schematic window.
CMDIFrame* CreateEmptySchematic(const std::string& name) {
    CCirFrame* frame = CreateCircuitWindow(name);
    if (!frame) return nullptr;
    if (CircuitDocument* doc = frame->view.document.get()) {
        TakeNewDocumentLooks(*doc);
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
        // Auto: a drawing prints whole on one sheet rather than cut across two.
        doc->schematic.printerScale = -1.0;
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
    if (IsSchematicCircuitText(head)) return FileContent::SchematicCircuit;
    // Nor further on: a text window's text ends at a NUL, so the rest of the file would be
    // out of sight and gone with the next save.
    while (in) {
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        if (std::memchr(head.data(), '\0', static_cast<size_t>(in.gcount()))) return FileContent::NotText;
    }
    return FileContent::Text;
}

CCTFrame* OpenDocumentForError(const std::string& path) {
    int code = 0;
    switch (ClassifyDocumentFile(path)) {
    case FileContent::SchematicCircuit: return OpenCircuit(path, 0x40, &code);
    case FileContent::Text: return OpenCircuitFile(path, kDrawText, 0x40, code);
    default: return nullptr;
    }
}

void InstallModelParameterLimits() {
    ModelParameterBounds = [](int type, int param) {
        const std::vector<ParameterLimit>& limits = ParameterLimitsOf(type);
        if (param < 0 || param >= static_cast<int>(limits.size())) return ParameterBounds{};
        const ParameterLimit& l = limits[param];
        return ParameterBounds{l.noMin, l.noMax, l.min, l.max};
    };
}

void InstallDocumentOpeners() {
    InstallSchematicView();
    InstallPartInfo();
    InstallDigitalPathCompile();
    CCirDraw::textDefinitions = [](CCirDraw& view) { EvalTextDefinitions(view); };
    CTxtDraw::newTextLooks = [](CircuitDocument& doc) { TakeNewDocumentLooks(doc); };
    Shell.operationalOptions = &Preferences.operationalOptions;
    Shell.tagFormat = &Preferences.tagFormat;
    Shell.componentCursor = &Preferences.componentCursor;
    Shell.blockSelect = &Preferences.blockSelect;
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
    InstallModelParameterLimits();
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
