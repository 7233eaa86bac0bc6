/*
 * Provides the decade rounding used for axis scales and the behaviour of owner-drawn combo boxes
 * that show line styles, fills and arrow ends as pictures. Fill stores a code as each row's item
 * data. GetSelData reads that code back for the selected row, and DrawItem turns it into a
 * drawing, so the code is the only link between the three. The codes offered depend on the kind
 * fixed at construction.
 */
#include "ui/framework/line_styles.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "expression/complex_math.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

namespace ob7 {

double DecadeFloor(double x) {
    // Lifts a value just under a power of ten over it: 999.9999 becomes about 1000.0009 and gives
    // 1000, not 100.
    x *= 1.000001;
    // log10 has no finite value at zero, so zero takes exponent 0. For 0.02 the logarithm is about
    // -1.7, the floor -2 and the result 0.01.
    double exponent = x == 0.0 ? 0.0 : std::floor(std::log10(std::fabs(x)));
    return SafePow(10.0, exponent);
}

}  // namespace ob7

#include "platform/desktop.h"
#include "platform/dialog.h"

namespace ob7 {

void StyleCombo::Fill(int code) {
    dialog_.ResetContent(id_);
    std::vector<int> codes;
    switch (kind_) {
    case StyleComboKind::LineStyle: codes = {0, 1, 2, 3, 4}; break;
    case StyleComboKind::Hatch: codes = {10, 0, 1, 2, 3, 4, 5}; break;
    case StyleComboKind::Arrow: codes = {0, 1, 2}; break;
    }
    for (int c : codes) dialog_.SetItemData(id_, dialog_.AddString(id_, ""), c);
    if (kind_ == StyleComboKind::LineStyle && code < 0) {
        dialog_.SetCurSel(id_, -1);
        return;
    }
    // A code that is not offered leaves index 0. Hatch code 3 sits at index 4, because the solid
    // fill comes first.
    int index = 0;
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) index = static_cast<int>(i);
    dialog_.SetCurSel(id_, index);
}

int StyleCombo::GetSelData() const {
    int sel = dialog_.CurSel(id_);
    return sel < 0 ? -1 : static_cast<int>(dialog_.ItemData(id_, sel));
}

bool StyleCombo::DrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) const {
    if (item.controlId != id_) return false;
    using platform::desktop::SystemColor;
    using platform::desktop::GetSystemColor;
    platform::Rect r = item.rect;
    bool disabled = !dialog_.IsItemEnabled(id_);
    platform::Color background = disabled ? GetSystemColor(SystemColor::ButtonFace)
                                 : item.selected ? GetSystemColor(SystemColor::Highlight)
                                                 : GetSystemColor(SystemColor::Window);
    platform::Color content = disabled ? GetSystemColor(SystemColor::ButtonShadow)
                              : item.selected ? GetSystemColor(SystemColor::HighlightText)
                                              : GetSystemColor(SystemColor::WindowText);
    dc.FillRect(r, platform::Brush::Solid(background));
    // A negative item has no code to draw, so item.data is not read.
    if (item.item < 0) {
        if (item.focused) dc.DrawFocusRect(r);
        return true;
    }
    int code = static_cast<int>(item.data);
    platform::Rect in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    int mid = (in.top + in.bottom) / 2;
    switch (kind_) {
    case StyleComboKind::LineStyle: {
        platform::Pen pen = platform::Pen::Solid(content);
        // Clamping keeps an unexpected code within the five pen styles offered.
        pen.style = static_cast<platform::PenStyle>(std::clamp(code, 0, 4));
        dc.SetPen(pen);
        dc.MoveTo(platform::Point{in.left, mid});
        dc.LineTo(platform::Point{in.right - 1, mid});
        break;
    }
    case StyleComboKind::Hatch: {
        platform::Brush brush = code == 10 ? platform::Brush::Solid(content) : platform::Brush::Hatched(code, content);
        dc.SetBkOpaque(false);
        dc.SetPen(platform::Pen::Null());
        dc.SetBrush(brush);
        dc.Rectangle(in);
        break;
    }
    case StyleComboKind::Arrow: {
        int end = in.right - 1;
        dc.SetPen(platform::Pen::Solid(content));
        dc.MoveTo(platform::Point{in.left, mid});
        dc.LineTo(platform::Point{end, mid});
        constexpr int kHead = 5;
        if (code == 1) {
            dc.SetBrush(platform::Brush::Solid(content));
            // The tip touches the line's end; the base lies 10 pixels back and reaches 5 pixels
            // above and below it.
            dc.Polygon({{end, mid}, {end - 2 * kHead, mid - kHead}, {end - 2 * kHead, mid + kHead}});
        } else if (code == 2) {
            dc.MoveTo(platform::Point{end - 2 * kHead, mid - kHead});
            dc.LineTo(platform::Point{end, mid});
            dc.LineTo(platform::Point{end - 2 * kHead, mid + kHead + 1});
        }
        break;
    }
    }
    if (item.focused && item.item >= 0 && !item.selected) dc.DrawFocusRect(r);
    return true;
}

}  // namespace ob7
