// The source side of the attribute dialog: a SPICE source's DC, AC and transient fields
// that follow its VALUE and write it, and a macro's "Param:" attributes, one for every
// parameter its macro file declares.

#include "schematic/attribute_dialog.h"

#include "circuit/macro_attributes.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/macro_expansion.h"
#include "schematic/attribute_layout.h"
#include "schematic/schematic_view.h"
#include "schematic/source_value_text.h"

#include <cstring>
#include <filesystem>

#include <strings.h>

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The seven labels take ids 3041 to 3047 and the seven boxes 3048 to 3054, so both runs fill
// exactly the gap up to the table's 3055. Raising kFields without moving the ids would make them
// collide.
constexpr int kIdDcLabel = 3031, kIdAcMagnitude = 3032, kIdPhaseLabel = 3033, kIdPhase = 3034;
constexpr int kIdMagnitudeLabel = 3035, kIdDc = 3036, kIdFormatLabel = 3037, kIdFormat = 3038;
constexpr int kIdFirstFieldLabel = 3041, kIdFirstField = 3048, kIdPwlTable = 3055;
constexpr int kFields = 7;
const char* const kParamPrefix = "Param:";

bool IsSource(int type) { return type == CT_VSPICE || type == CT_ISPICE; }

}  // namespace

// Every control starts hidden; ShowSourceControls and SetWaveformLabels decide which ones appear.
// The PWL table and the field rows cover the same area from y 216 down, so only one of the two may
// be shown at a time.
void CAttributeDlg::AddSourceControls(platform::DialogTemplate& t)
{
    const int hidden = platform::kCtlHidden;
    const std::vector<platform::ControlSpec> controls = {
        {ControlKind::Static, kIdDcLabel, "DC", Rect{6, 180, 22, 190}, hidden},
        {ControlKind::Edit, kIdDc, "", Rect{24, 178, 110, 190}, hidden},
        {ControlKind::Static, kIdMagnitudeLabel, " AC magnitude", Rect{116, 180, 172, 190}, hidden},
        {ControlKind::Edit, kIdAcMagnitude, "", Rect{174, 178, 240, 190}, hidden},
        {ControlKind::Static, kIdPhaseLabel, "AC Phase", Rect{248, 180, 284, 190}, hidden},
        {ControlKind::Edit, kIdPhase, "", Rect{286, 178, 350, 190}, hidden},
        {ControlKind::Static, kIdFormatLabel, "Transient format", Rect{6, 198, 70, 208}, hidden},
        {ControlKind::ComboList, kIdFormat, "", Rect{72, 196, 150, 210}, hidden},
        {ControlKind::MultiLineEdit, kIdPwlTable, "", Rect{6, 216, 446, 288}, hidden},
    };
    t.controls.insert(t.controls.end(), controls.begin(), controls.end());
    for (int k = 0; k < kFields; ++k) {
        // Four fields to a row: field 5 lands in column 1 of row 1, at x = 6 + 110 = 116 and y =
        // 216 + 16 = 232.
        const int x = 6 + (k % 4) * 110, y = 216 + (k / 4) * 16;
        t.controls.push_back({ControlKind::Static, kIdFirstFieldLabel + k, "", Rect{x, y + 2, x + 24, y + 12}, hidden});
        t.controls.push_back({ControlKind::Edit, kIdFirstField + k, "", Rect{x + 26, y, x + 104, y + 12}, hidden});
    }
}

// Tells the controls whose contents make up VALUE from the rest of the dialog. Labels are left
// out, and the field range is half open, so 3054 is the last field id accepted.
bool CAttributeDlg::IsWaveformControl(int id)
{
    return id == kIdDc || id == kIdAcMagnitude || id == kIdPhase || id == kIdFormat || id == kIdPwlTable ||
           (id >= kIdFirstField && id < kIdFirstField + kFields);
}

// Shows the fixed source controls by type and leaves the format's own boxes to FillWaveformFields,
// which ends in SetWaveformLabels. For other types it must hide those boxes here, because
// FillWaveformFields returns at once for them.
void CAttributeDlg::ShowSourceControls()
{
    const bool source = IsSource(type_);
    for (int id : {kIdDcLabel, kIdDc, kIdMagnitudeLabel, kIdAcMagnitude, kIdPhaseLabel, kIdPhase, kIdFormatLabel, kIdFormat})
        ShowItem(id, source);
    if (!source) {
        for (int k = 0; k < kFields; ++k) {
            ShowItem(kIdFirstFieldLabel + k, false);
            ShowItem(kIdFirstField + k, false);
        }
        ShowItem(kIdPwlTable, false);
        return;
    }
    // filling_ is a counter raised while the code itself sets controls, so each increment needs
    // its decrement on every path out.
    ++filling_;
    // The combo is filled once and kept. Its entries start at kFormatNone, and the index is read
    // elsewhere as format + 1, which relies on kFormatNone being -1.
    if (ItemCount(kIdFormat) == 0)
        for (int f = kFormatNone; f < kFormatCount; ++f)
            AddString(kIdFormat, SourceFormatName(f));
    // An empty VALUE starts as a pulse.
    if (AttrNode* value = copy_.FindAttr(ATTR_VALUE); value && value->value.empty())
        value->value = "PULSE 0 0";
    --filling_;
    FillWaveformFields();
}

// The reverse of WriteValueFromFields: parses VALUE into the controls. A part without the
// attribute is parsed as an empty text, and nothing is written back to copy_.
void CAttributeDlg::FillWaveformFields()
{
    if (!IsSource(type_))
        return;
    ++filling_;
    const AttrNode* value = copy_.FindAttr(ATTR_VALUE);
    const SourceFields f = ParseSourceValue(value ? value->value : std::string());
    SetItemText(kIdDc, f.dc);
    SetItemText(kIdAcMagnitude, f.acMagnitude);
    SetItemText(kIdPhase, f.acPhase);
    SetCurSel(kIdFormat, f.format + 1);
    // Just the boxes the format uses are written. The others keep their earlier text, which
    // SetWaveformLabels puts out of sight.
    if (f.format == kFormatPwl)
        SetItemText(kIdPwlTable, f.pwl);
    else if (f.format != kFormatNone)
        for (int k = 0; k < kFields; ++k)
            SetItemText(kIdFirstField + k, f.params[static_cast<size_t>(k)]);
    // Must follow the SetCurSel above, since the labels are chosen from the combo's selection and
    // not from the parsed fields.
    SetWaveformLabels();
    --filling_;
}

// Takes the format from the combo and asks for a label for each of the seven boxes. An empty label
// means the format has no such parameter, and the label and its box are hidden together.
void CAttributeDlg::SetWaveformLabels()
{
    const int format = CurSel(kIdFormat) - 1;
    ShowItem(kIdPwlTable, format == kFormatPwl);
    for (int k = 0; k < kFields; ++k) {
        const std::string label = SourceFieldLabel(format, k, type_ == CT_ISPICE);
        SetItemText(kIdFirstFieldLabel + k, label);
        ShowItem(kIdFirstFieldLabel + k, !label.empty());
        ShowItem(kIdFirstField + k, !label.empty());
    }
}

// The fields as the user left them become the VALUE attribute.
void CAttributeDlg::WriteValueFromFields(bool formatChanged)
{
    AttrNode* value = copy_.FindAttr(ATTR_VALUE);
    if (!value)
        return;
    // Hidden boxes are read as well, so f carries both the table and the seven parameters, and
    // f.format goes along to say which format is meant.
    SourceFields f;
    f.dc = ItemText(kIdDc);
    f.acMagnitude = ItemText(kIdAcMagnitude);
    f.acPhase = ItemText(kIdPhase);
    f.format = CurSel(kIdFormat) - 1;
    f.pwl = ItemText(kIdPwlTable);
    for (int k = 0; k < kFields; ++k)
        f.params[static_cast<size_t>(k)] = ItemText(kIdFirstField + k);
    value->value = ComposeSourceValue(f);
    // The changed value can change the curve; RerunPlot clears this mark when it runs the plot
    // again.
    plotStale_ = true;
    if (formatChanged)
        SetWaveformLabels();
    FillAttrList(true);
    ++filling_;
    // When VALUE is the attribute selected in the list, its edit box shows the same text and has
    // to follow. selected_ is negative without a selection, so it is tested before it is used as
    // an index.
    if (selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id == ATTR_VALUE)
        SetItemText(kIdAttrValue, value->value);
    --filling_;
}

// The "Param:" attributes follow the parameters the macro file declares: each declared
// one is kept (or added with its default), every other one goes.
void CAttributeDlg::UpdateMacroParameters()
{
    if (type_ != CT_MACRO)
        return;
    // Mark and sweep: all user attributes (id 0) with the prefix are marked first, the declared
    // ones lose the mark below, and DropHiddenAttrs removes what is still marked. If FILE is
    // missing, empty or not found, no mark is cleared and all of them go.
    for (AttrNode& a : copy_.attrs)
        if (a.id == 0 && a.Name().rfind(kParamPrefix, 0) == 0)
            a.flags |= kAttrTemporary;
    if (const AttrNode* file = copy_.FindAttr(ATTR_FILE); file && !file->value.empty()) {
        const std::string folder =
            view_.document ? std::filesystem::path(view_.document->path).parent_path().string() + "/" : std::string();
        // The file name is used before the loop below adds attributes, because file points into
        // copy_.attrs, which may move when it grows.
        const std::string path = ResolveMacroFileName(file->value, folder);
        macroHelp_ = ReadMacroHelpTexts(path);
        if (path.empty()) {
            ShowSource("Source:Global library located at ", "File not found.");
        } else {
            ShowSource("Source:Global library located at ", path);
            for (const std::string& declared : ReadMacroParameterList(path)) {
                // A declaration "GAIN=10" has eq = 4 and gives the name "Param:GAIN" with the
                // value "10". Without an equals sign the whole text is the name and the value
                // stays empty.
                const size_t eq = declared.find('=');
                const std::string name = kParamPrefix + declared.substr(0, eq);
                if (AttrNode* a = copy_.FindAttrByName(name)) {
                    // Just the mark is taken off: a value the user has set wins over the default
                    // in the macro file.
                    a->flags &= static_cast<uint16_t>(~kAttrTemporary);
                } else {
                    AttrNode node;
                    node.SetName(name);
                    node.value = eq == std::string::npos ? std::string() : declared.substr(eq + 1);
                    if (view_.document)
                        node.font = ToFontRef(view_.document->appearance.attributeText);
                    copy_.attrs.push_back(std::move(node));
                }
            }
        }
    }
    DropHiddenAttrs(copy_);
}

// Builds the help text for one attribute. Macro parameters are looked up in macroHelp_, which
// UpdateMacroParameters loads, so that must have run for the current file; other attributes go by
// id, and unknown ids give an empty text.
std::string CAttributeDlg::AttrHelp(const AttrNode& a) const
{
    const std::string name = a.Name();
    if (type_ == CT_MACRO && a.id == 0 && name.rfind(kParamPrefix, 0) == 0) {
        const std::string parameter = name.substr(std::strlen(kParamPrefix));
        // Case is ignored, so the name in a .HELP line need not be spelled as in the parameter's
        // declaration.
        for (const auto& [helpName, topic] : macroHelp_)
            if (strcasecmp(helpName.c_str(), parameter.c_str()) == 0)
                return topic;
        return "To Add Help for a macro parameter add a .HELP " + parameter +
               " \"text\" line to the macro file.";
    }
    switch (a.id) {
    case ATTR_PART: {
        if (type_ == CT_TIE)
            return "Description: Tie name. Connects to other ties with the same name.\nSyntax: <name>\nExample: VCC";
        if (type_ == CT_BLANK)
            return "Text";
        // A type whose letter is a space or zero has no SPICE prefix to recommend and gets the
        // short text. With the letter R the example reads "R1".
        const char letter = static_cast<char>(ComponentTypeTable[type_].letter);
        if (letter == ' ' || letter == 0)
            return "Part name:";
        return std::string("Description: This is the part name. For SPICE compatibility start name with '") + letter +
               "'\nSyntax: <name>\nExample: " + letter + "1";
    }
    case ATTR_FILE:
        if (type_ == CT_MACRO)
            return "Description: Macro name\nSyntax: " + a.value + "\nExample: CLIP";
        return {};
    case ATTR_PACKAGE:
        return "Description: Package type for PCB netlists. Click on the arrow in the VALUE field for a list of "
               "packages.\nSyntax: [Package Type]\nExample: DIP16";
    case ATTR_GATE: return "<Gate Identifier>";
    case ATTR_COMPNAME: return "<Component Name for Layout>";
    case ATTR_SLIDER_MIN:
        return "Description: Sets the minimum value for the slider in Dynamic DC\nSyntax: [value]\nExample: 10";
    case ATTR_SLIDER_MAX:
        return "Description: Sets the maximum value for the slider in Dynamic DC\nSyntax: [value]\nExample: 10";
    case ATTR_POWER:
        return "Description: Power consumption for Bill of Materials calculation of total circuit power used.\nSyntax: "
               "[value]\nExample: .07";
    case ATTR_COST:
        return "Description: Unit cost for Bill of Materials calculation of total circuit cost.\nSyntax: "
               "[value]\nExample: .07";
    default: return {};
    }
}

namespace {

constexpr int kSourceIdDefinition = 3039;

std::string UpperText(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The first word after a dot keyword at the start of the line (upper case), or empty
// when the line does not start with the keyword.
std::string NameAfter(const std::string& line, const char* keyword)
{
    const size_t p = line.find_first_not_of(" \t");
    const std::string k = keyword;
    // Leading blanks are allowed and case is ignored: ".subckt amp 1 2" gives p = 0, the name
    // starts at 8, and "AMP" is returned.
    if (p == std::string::npos || UpperText(line.substr(p, k.size())) != k)
        return {};
    const size_t b = line.find_first_not_of(" \t", p + k.size());
    // A blank must separate keyword and name, so ".SUBCKTX A" does not pass for ".SUBCKT".
    if (b == std::string::npos || b == p + k.size())
        return {};
    return UpperText(line.substr(b, line.find_first_of(" \t\r\n", b) - b));
}

}  // namespace

// Where the ".SUBCKT name" block of the text lies, from its first line through the line
// of its ".ENDS"; false when the text has none.
bool FindSubcktBlock(const std::string& text, const std::string& name, size_t& begin, size_t& end)
{
    const std::string wanted = UpperText(name);
    // Walks the text line by line, with next just past the newline. In "R1 1 0 1\n.SUBCKT A
    // 1\n.ENDS\n" the block of A begins at 9 and ends at 27.
    for (size_t start = 0; start < text.size();) {
        size_t next = text.find('\n', start);
        next = next == std::string::npos ? text.size() : next + 1;
        // An empty name matches nothing; without that test it would equal the empty result
        // NameAfter gives for ordinary lines.
        if (!wanted.empty() && NameAfter(text.substr(start, next - start), ".SUBCKT") == wanted) {
            begin = start;
            for (size_t p = next; p < text.size();) {
                size_t after = text.find('\n', p);
                after = after == std::string::npos ? text.size() : after + 1;
                const std::string line = text.substr(p, after - p);
                const size_t q = line.find_first_not_of(" \t");
                // The first line starting with .ENDS closes the block, and a name after it is not
                // compared.
                if (q != std::string::npos && UpperText(line.substr(q, 5)) == ".ENDS") {
                    end = after;
                    return true;
                }
                p = after;
            }
            // A block that is never closed still counts as found and runs to the end of the text.
            end = text.size();
            return true;
        }
        start = next;
    }
    return false;
}

// Box 3039 of a subcircuit part: the ".SUBCKT" block of its NAME from the circuit's text
// area, or a block to start from with the component's pins.
void CAttributeDlg::ShowSubcktText()
{
    const bool subckt = type_ == CT_SUBCKT;
    ShowItem(kSourceIdDefinition, subckt);
    // The box gets fresh contents, so edits made for an earlier part no longer count.
    // WriteSubcktText writes only when this flag is set, so a starter block nobody touched stays
    // out of the circuit.
    definitionEdited_ = false;
    if (!subckt)
        return;
    // Brings what was typed in the text area into document->text before it is searched.
    view_.SyncTextToDocument();
    const std::string text = view_.document ? view_.document->text : std::string();
    const AttrNode* nameAttr = copy_.FindAttr(ATTR_NAME);
    const std::string name = nameAttr && !nameAttr->value.empty() ? nameAttr->value : "Name";
    size_t begin = 0, end = 0;
    std::string block;
    if (FindSubcktBlock(text, name, begin, end)) {
        block = text.substr(begin, end - begin);
        while (!block.empty() && (block.back() == '\n' || block.back() == '\r'))
            block.pop_back();
        ShowSource("Source:Local text area of ", view_.GetFrameTitle());
    } else {
        // With an empty NAME and the pins A and B the box starts as ".SUBCKT Name A B" and ".ENDS
        // Name".
        block = ".SUBCKT " + name;
        if (copy_.def)
            for (int pin = 0; pin < copy_.def->PinCount(); ++pin)
                block += " " + GetPinName(*copy_.def, pin);
        block += "\r\n.ENDS " + name;
    }
    ++filling_;
    SetItemText(kSourceIdDefinition, block);
    --filling_;
}

// Typing in the box: the text is now the circuit's own, not a file's.
void CAttributeDlg::DefinitionTyped()
{
    definitionEdited_ = true;
    // A stimulus uses the same box but has its own handling. The flag set above does no harm
    // there, as WriteSubcktText ignores other types.
    if (type_ == CT_STIM) {
        DefineTyped();
        return;
    }
    if (AttrNode* file = copy_.FindAttr(ATTR_FILE); file && !file->value.empty()) {
        file->value.clear();
        FillAttrList(true);
    }
    ShowSource("Source:Local text area of ", view_.GetFrameTitle());
}

// An edited block replaces the part's block in the circuit's text area, or is added
// at its end.
void CAttributeDlg::WriteSubcktText()
{
    if (type_ != CT_SUBCKT || !definitionEdited_ || !view_.document)
        return;
    // Cleared before writing, so a second call without new typing changes nothing.
    definitionEdited_ = false;
    view_.SyncTextToDocument();
    std::string text = view_.document->text;
    // CRLF is used when the text already has one or is empty, otherwise a bare newline.
    const std::string eol = text.find("\r\n") != std::string::npos || text.empty() ? "\r\n" : "\n";
    std::string block = ItemText(kSourceIdDefinition);
    while (!block.empty() && (block.back() == '\n' || block.back() == '\r'))
        block.pop_back();
    // The box's lines end the way the text area's do.
    std::string lines;
    // Dropping each CR and turning each newline into eol gives the same result whichever line ends
    // the box returns.
    for (char c : block) {
        if (c == '\r')
            continue;
        lines += c == '\n' ? eol : std::string(1, c);
    }
    lines += eol;
    const AttrNode* nameAttr = copy_.FindAttr(ATTR_NAME);
    size_t begin = 0, end = 0;
    // The block to replace is found by the NAME attribute, not by the name on the box's own
    // .SUBCKT line.
    if (nameAttr && FindSubcktBlock(text, nameAttr->value, begin, end)) {
        text.replace(begin, end - begin, lines);
    } else {
        // An unfinished last line is closed first; otherwise .SUBCKT would run on from it.
        if (!text.empty() && text.back() != '\n')
            text += eol;
        text += lines;
    }
    view_.document->text = text;
    // The text area must get the new text too, or the next SyncTextToDocument would bring the old
    // one back.
    if (view_.textArea.IsCreated())
        view_.textArea.SetText(text);
    wrote_ = true;
}

}  // namespace ob7
