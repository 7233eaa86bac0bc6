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

#include <filesystem>

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kIdDcLabel = 3031, kIdAcMagnitude = 3032, kIdPhaseLabel = 3033, kIdPhase = 3034;
constexpr int kIdMagnitudeLabel = 3035, kIdDc = 3036, kIdFormatLabel = 3037, kIdFormat = 3038;
constexpr int kIdFirstFieldLabel = 3041, kIdFirstField = 3048, kIdPwlTable = 3055;
constexpr int kFields = 7;
const char* const kParamPrefix = "Param:";

bool IsSource(int type) { return type == CT_VSPICE || type == CT_ISPICE; }

}  // namespace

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
        const int x = 6 + (k % 4) * 110, y = 216 + (k / 4) * 16;
        t.controls.push_back({ControlKind::Static, kIdFirstFieldLabel + k, "", Rect{x, y + 2, x + 24, y + 12}, hidden});
        t.controls.push_back({ControlKind::Edit, kIdFirstField + k, "", Rect{x + 26, y, x + 104, y + 12}, hidden});
    }
}

bool CAttributeDlg::IsWaveformControl(int id)
{
    return id == kIdDc || id == kIdAcMagnitude || id == kIdPhase || id == kIdFormat || id == kIdPwlTable ||
           (id >= kIdFirstField && id < kIdFirstField + kFields);
}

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
    ++filling_;
    if (ItemCount(kIdFormat) == 0)
        for (int f = kFormatNone; f < kFormatCount; ++f)
            AddString(kIdFormat, SourceFormatName(f));
    // An empty VALUE starts as a pulse.
    if (AttrNode* value = copy_.FindAttr(ATTR_VALUE); value && value->value.empty())
        value->value = "PULSE 0 0";
    --filling_;
    FillWaveformFields();
}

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
    if (f.format == kFormatPwl)
        SetItemText(kIdPwlTable, f.pwl);
    else if (f.format != kFormatNone)
        for (int k = 0; k < kFields; ++k)
            SetItemText(kIdFirstField + k, f.params[static_cast<size_t>(k)]);
    SetWaveformLabels();
    --filling_;
}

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
    SourceFields f;
    f.dc = ItemText(kIdDc);
    f.acMagnitude = ItemText(kIdAcMagnitude);
    f.acPhase = ItemText(kIdPhase);
    f.format = CurSel(kIdFormat) - 1;
    f.pwl = ItemText(kIdPwlTable);
    for (int k = 0; k < kFields; ++k)
        f.params[static_cast<size_t>(k)] = ItemText(kIdFirstField + k);
    value->value = ComposeSourceValue(f);
    if (formatChanged)
        SetWaveformLabels();
    FillAttrList(true);
    ++filling_;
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
    for (AttrNode& a : copy_.attrs)
        if (a.id == 0 && a.Name().rfind(kParamPrefix, 0) == 0)
            a.flags |= kAttrTemporary;
    if (const AttrNode* file = copy_.FindAttr(ATTR_FILE); file && !file->value.empty()) {
        const std::string folder =
            view_.document ? std::filesystem::path(view_.document->path).parent_path().string() + "/" : std::string();
        const std::string path = ResolveMacroFileName(file->value, folder);
        if (path.empty()) {
            SetItemText(kIdSource, "Source:Global library located at File not found.");
        } else {
            SetItemText(kIdSource, "Source:Global library located at " + path);
            for (const std::string& declared : ReadMacroParameterList(path)) {
                const size_t eq = declared.find('=');
                const std::string name = kParamPrefix + declared.substr(0, eq);
                if (AttrNode* a = copy_.FindAttrByName(name)) {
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

}  // namespace ob7
