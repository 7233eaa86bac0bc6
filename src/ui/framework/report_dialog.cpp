/*
 * Builds and runs the message box that shows a ReportDelivery. LayoutOf turns the report into a
 * dialog template: the text, a list of labels and values, a check box and the buttons its style
 * bits ask for. CReportDlg is constructed from that template, places itself on the screen, draws
 * the icon and unfolds the extended help on demand. It keeps a reference to the report and writes
 * the check box state into it on closing, so the report must outlive the dialog; the button
 * pressed comes back as the result of DoModal.
 */
#include "ui/framework/report_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "foundation/owned_strings.h"
#include "foundation/messages.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "platform/image.h"

namespace ob7 {

using platform::ControlKind;
using platform::ControlSpec;
using platform::DialogTemplate;
using platform::Rect;

namespace {

HelpTopicHandler& TopicHandler() {
    // Being local to the function, the handler is constructed at first use, so it can be set
    // during static initialisation in any order. It starts empty, and callers test it before
    // calling.
    static HelpTopicHandler handler;
    return handler;
}

// The help and syntax buttons have ids outside those that close the dialog (1 to 7, 32 and 33).
enum : int { kText = 101, kLines = 109, kHelpText = 10, kCheck = 112, kHelpButton = 21, kSyntaxButton = 34,
             kIcon = 120 };
constexpr int kIconUnits = 20;  // the icon's side in dialog units

struct ButtonDef {
    int id;
    const char* text;
};

std::vector<ButtonDef> ButtonsOfStyle(int style) {
    // The low four bits select the row. Values 0 to 5 and the ids 1 to 7 are those of the Windows
    // message box; 6 is a row of its own with the two "to All" buttons. Other values give no
    // buttons.
    switch (style & 0xF) {
    case 0: return {{1, "&OK"}};
    case 1: return {{1, "&OK"}, {2, "&Cancel"}};
    case 2: return {{3, "&Abort"}, {4, "&Retry"}, {5, "&Ignore"}};
    case 3: return {{6, "&Yes"}, {7, "&No"}, {2, "&Cancel"}};
    case 4: return {{6, "&Yes"}, {7, "&No"}};
    case 5: return {{4, "&Retry"}, {2, "&Cancel"}};
    case 6: return {{6, "&Yes"}, {32, "Yes to &All"}, {7, "&No"}, {33, "No to All"}, {2, "&Cancel"}};
    default: return {};
    }
}

// LayoutOf also requires the button to be the first of the row, so Abort/Retry/Ignore has no
// default button although Retry is listed here.
bool IsDefaultButton(int id) { return id == 1 || id == 4 || id == 6 || id == 32; }

// Lines of a text wrapped at a column count (dialog units are about 4 per character).
std::vector<std::string> Wrap(const std::string& text, size_t columns) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string paragraph;
    while (std::getline(in, paragraph)) {
        while (paragraph.size() > columns) {
            // The search includes the position at the limit itself, so a line can fill all
            // columns: with 10 columns "hello wide world" becomes "hello wide" and "world". The
            // space at the cut is dropped.
            size_t cut = paragraph.rfind(' ', columns);
            // A word longer than the line is cut hard. A space at the very start is no place to
            // cut either, as it would add an empty line.
            if (cut == std::string::npos || cut == 0) cut = columns;
            out.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, paragraph[cut] == ' ' ? cut + 1 : cut);
        }
        out.push_back(paragraph);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    // An empty text still takes one line, so the text control keeps a height.
    if (out.empty()) out.push_back("");
    return out;
}

// The layout in dialog units: text, list of labelled lines, check box, a row of buttons.
DialogTemplate LayoutOf(const ReportDelivery& report) {
    constexpr int M = 7, BW = 42, BH = 14, G = 4, kLine = 9;
    platform::Size screen = platform::desktop::ScreenSize();
    // Two thirds of the screen, in dialog units (about 2 pixels a unit across, 2 down).
    size_t maxColumns = std::max<size_t>(30, static_cast<size_t>(screen.cx * 2 / 3 / 6));
    // These lines serve to measure; the control receives the unwrapped text below. The limit lies
    // between 30 and 70 columns: a screen 600 wide gives 400 / 6 = 66, wider ones soon reach 70.
    std::vector<std::string> lines = Wrap(report.text, std::min<size_t>(maxColumns, 70));
    size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    // Three lines with a widest of 40 characters need 40 * 4 + 5 = 165 by 3 * 9 + 4 = 31 units.
    int textW = static_cast<int>(widest) * 4 + 5, textH = static_cast<int>(lines.size()) * kLine + 4;
    int listW = 0, listH = 0;
    size_t label = 0, value = 0;
    for (const ReportLine& l : report.lines) {
        label = std::max(label, l.label.size());
        value = std::max(value, std::min<size_t>(l.value.size(), 99));
    }
    if (!report.lines.empty()) {
        // The 16 units are the gap that OnInitDialog leaves between the widest label and the tab
        // stop; the two must agree for the values to fit.
        listW = static_cast<int>(label + value) * 4 + 16;
        listH = static_cast<int>(report.lines.size()) * kLine + 6;
    }
    std::vector<ButtonDef> buttons = ButtonsOfStyle(report.style);
    // Extended help is looked up by the report's id, so a report with id 0 gets no button for it.
    if (report.id != 0 && report.hasHelp) buttons.push_back({kHelpButton, "&Help..."});
    if (report.syntaxTopic && TopicHandler()) buttons.push_back({kSyntaxButton, "&Syntax..."});
    bool icon = (report.style & 0xF0) != 0;
    int textLeft = icon ? M + kIconUnits + 2 * G : M;
    int width = std::max(textW, listW) + textLeft + M + 20;
    if (report.hasHelp) width = std::max(width, 240);
    width = std::max(width, static_cast<int>(buttons.size()) * (BW + G) + G + 2 * M);
    width = std::max(width, 160);

    // The height is unknown yet; it is filled in at the end, once y has passed all visible
    // controls.
    DialogTemplate t{1023, report.caption, {width, 0}, {}};
    int y = M;
    std::string text = report.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (icon)
        t.controls.push_back({ControlKind::OwnerDrawButton, kIcon, "", Rect{M, M, M + kIconUnits, M + kIconUnits},
                              platform::kCtlDisabled});
    t.controls.push_back({ControlKind::Static, kText, text, Rect{textLeft, y, width - M, y + textH}});
    y += std::max(textH, icon ? kIconUnits : 0) + G;
    if (!report.lines.empty()) {
        std::string list;
        for (const ReportLine& l : report.lines) {
            std::string row = l.label + "\t" + l.value;
            // Label, tab and value together are limited to 99 characters, so a long label shortens
            // the value.
            if (row.size() > 99) row.resize(99);
            list += (list.empty() ? "" : "\r\n") + row;
        }
        t.controls.push_back({ControlKind::MultiLineEdit, kLines, list, Rect{M, y, width - M, y + listH},
                              platform::kCtlReadOnly});
        y += listH + G;
    }
    if (report.checkBox) {
        t.controls.push_back({ControlKind::CheckBox, kCheck, "Don't warn me anymore.",
                              Rect{textLeft, y, width - M, y + 12}});
        y += 12 + G;
    }
    y += G;
    // Buttons in one row with equal gaps.
    int n = static_cast<int>(buttons.size());
    // The gap also stands before the first and after the last button. With a width of 240 and
    // three buttons it is (240 - 126) / 4 = 28, and they start at 28, 98 and 168.
    int gap = n ? (width - n * BW) / (n + 1) : 0;
    for (int i = 0; i < n; ++i) {
        int x = BW * i + (i + 1) * gap;
        t.controls.push_back({IsDefaultButton(buttons[i].id) && i == 0 ? ControlKind::DefPushButton
                                                                        : ControlKind::PushButton,
                              buttons[i].id, buttons[i].text, Rect{x, y, x + BW, y + BH}});
    }
    if (n) y += BH;
    y += M;
    // Lies below the height set next and is hidden as well, so the box opens without it;
    // ToggleHelp shows it and enlarges the window.
    t.controls.push_back({ControlKind::MultiLineEdit, kHelpText, "", Rect{M, y, width - M, y + 80},
                          platform::kCtlReadOnly | platform::kCtlHidden});
    t.size.cy = y;
    return t;
}

}  // namespace

// An empty handler switches topics off: later reports get no Syntax button and ShowHelpTopic does
// nothing.
void SetHelpTopicHandler(HelpTopicHandler handler) { TopicHandler() = std::move(handler); }

void ShowHelpTopic(int topic) {
    if (TopicHandler()) TopicHandler()(topic);
}

CReportDlg::CReportDlg(ReportDelivery& report) : CDialog2(LayoutOf(report)), report_(report) {
    helpId = 0;
    // Registered for the ids of all styles; those without a button in this report have nothing to
    // trigger them.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 32, 33}) OnCommand(id, [this](int b) { End(b); });
    OnCommand(kHelpButton, [this](int) { ToggleHelp(); });
    OnCommand(kSyntaxButton, [this](int) {
        if (TopicHandler()) TopicHandler()(report_.syntaxTopic);
    });
}

bool CReportDlg::OnInitDialog() {
    CurrentDialog = this;
    // At the screen centre, shifted by the offsets, and kept wholly on the screen.
    platform::Size screen = platform::desktop::ScreenSize();
    Rect r = WindowRect();
    // The offsets are percentages of half the screen. On a width of 1920, a box of 400 with offset
    // 50 starts at 960 + 480 - 200 = 1240.
    int x = screen.cx / 2 + report_.offsetX * screen.cx / 200 - r.Width() / 2;
    int y = screen.cy / 2 + report_.offsetY * screen.cy / 200 - r.Height() / 2;
    // The inner maximum keeps the upper bound from falling below 0, which std::clamp does not
    // allow; a box larger than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, screen.cx - r.Width()));
    y = std::clamp(y, 0, std::max(0, screen.cy - r.Height()));
    Move(Rect{x, y, x + r.Width(), y + r.Height()});
    // Read after the move, since ToggleHelp derives both of its sizes from this rectangle.
    normal_ = WindowRect();
    // One tab stop after the widest label of the list.
    size_t label = 0;
    for (const ReportLine& l : report_.lines) label = std::max(label, l.label.size());
    if (!report_.lines.empty()) SetTabStops(kLines, {static_cast<int>(label) * 4 + 16});
    for (const auto& spec : Template().controls)
        if (spec.kind == ControlKind::PushButton || spec.kind == ControlKind::DefPushButton) {
            FocusItem(spec.id);
            break;
        }
    return false;
}

void CReportDlg::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId != kIcon) return;
    using platform::desktop::MessageIcon;
    // Bits 4 to 7 choose the icon as in a Windows message box; values other than the three tested
    // show the asterisk.
    int bits = report_.style & 0xF0;
    MessageIcon which = bits == 0x10 ? MessageIcon::Hand : bits == 0x20 ? MessageIcon::Question
                        : bits == 0x30 ? MessageIcon::Exclamation : MessageIcon::Asterisk;
    int side = std::min(item.rect.Width(), item.rect.Height());
    platform::Image icon = platform::desktop::StandardIcon(which, side);
    dc.FillRect(item.rect, platform::Brush::Solid(platform::desktop::GetSystemColor(
                               platform::desktop::SystemColor::ButtonFace)));
    dc.BitBlt(platform::Point{0, 0}, icon, Rect{0, 0, side, side});
}

void CReportDlg::End(int button) {
    // The box must be read while the dialog still exists. A report without a check box keeps its
    // checkBoxTicked unchanged.
    if (report_.checkBox) report_.checkBoxTicked = IsButtonChecked(kCheck) != 0;
    EndDialogSavePos(button);
}

void CReportDlg::ToggleHelp() {
    if (!helpShown) {
        // The text belongs to this method and is freed once the control has been given it. If none
        // is found, the box unfolds empty.
        char* text = LoadExtendedHelp(report_.id, nullptr);
        SetItemText(kHelpText, text ? text : "");
        if (text) StrFree(&text);
        ShowItem(kHelpText, true);
        // 88 dialog units are the 80 of the help control and a margin of 8, converted to pixels.
        // The height is added to normal_, not to the current window, so repeated toggling does not
        // accumulate.
        Rect extra = MapDialogRect(Rect{0, 0, 0, 88});
        Move(Rect{normal_.left, normal_.top, normal_.right, normal_.bottom + extra.Height()});
    } else {
        ShowItem(kHelpText, false);
        Move(normal_);
    }
    helpShown = !helpShown;
}

int DialogReportContext::ShowReportDialog(ReportDelivery& report) {
    CReportDlg dialog(report);
    return dialog.DoModal();
}

}  // namespace ob7
