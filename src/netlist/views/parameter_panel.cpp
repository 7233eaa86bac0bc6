/*
 * Shows the parameters of a model as a scrolling grid of name and edit cells and writes edits back
 * into the caller's store. ShowValues or ShowTexts binds that store by pointer, so it has to stay
 * alive while shown, and SetType then leads to Layout, which settles columns, visible rows and
 * scroll range. A cell has no parameter of its own: its index is scroll_ * columns_ plus the cell
 * number, so pending text must be committed before the scroll position or the store changes.
 * filling_ is set while the panel writes to its own controls, so that the notifications this
 * causes are not taken for user input.
 */
#include "netlist/views/parameter_panel.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/numbers.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "netlist/model_text.h"

namespace ob7 {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

namespace {

constexpr int kEditLimit = 30;
constexpr int kScrollWidth = 16;

// Rounds up, so 7 items in rows of 3 need 3 rows. A divisor of 0 gives 0, which covers a grid that
// has no columns yet.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

bool IsUndefined(const std::string& text) { return strcasecmp(Trimmed(text).c_str(), "undefined") == 0; }

}  // namespace

ModelParameterPanel::ModelParameterPanel() : Dialog(platform::DialogTemplate{}) {
    platform::DialogTemplate& t = MutableTemplate();
    t.controls.push_back({ControlKind::GroupBox, kGroupBox, "Parameters", {0, 0, 10, 10}});
    // The full set of cells is created once and hidden; later steps just move, fill and show them.
    // Label and edit of a cell share the offset c from their first ids.
    for (int c = 0; c < kCells; ++c) {
        // Labels are right-aligned against their edits: the text is padded on show.
        t.controls.push_back({ControlKind::Static, kFirstLabel + c, "", {0, 0, 1, 1}, platform::kCtlHidden});
        t.controls.push_back({ControlKind::Edit, kFirstEdit + c, "", {0, 0, 1, 1}, platform::kCtlHidden});
    }
    t.controls.push_back({ControlKind::ScrollBar, kScrollBar, "", {0, 0, 4, 20},
                          platform::kCtlVertical | platform::kCtlHidden});
    // The keys of a cell scroll the grid.
    OnCommand(kCmdUp, [this](int) { Navigate(FocusedItem(), kCmdUp); });
    OnCommand(kCmdDown, [this](int) { Navigate(FocusedItem(), kCmdDown); });
    OnCommand(kCmdPageUp, [this](int) { Navigate(FocusedItem(), kCmdPageUp); });
    OnCommand(kCmdPageDown, [this](int) { Navigate(FocusedItem(), kCmdPageDown); });
}

bool ModelParameterPanel::CreateIn(platform::Window& host, const Rect& where) {
    return CreateAsChild(host, where);
}

bool ModelParameterPanel::OnInitDialog() {
    // Four by eight dialog units are one average character. If that maps to 8 by 16 pixels,
    // charWidth_ becomes 12, lineHeight_ 16 and editHeight_ 24.
    const Rect cell = MapDialogRect(Rect{0, 0, 4, 8});
    // Widths are counted in wide characters, so that names and values fit.
    charWidth_ = std::max(1, cell.Width() * 3 / 2);
    lineHeight_ = std::max(1, cell.Height());
    editHeight_ = lineHeight_ * 3 / 2;
    for (int c = 0; c < kCells; ++c) SetEditLimit(kFirstEdit + c, kEditLimit);
    ShowItem(kGroupBox, false);
    Layout();
    return false;
}

void ModelParameterPanel::Place(const Rect& where) {
    if (IsCreated()) Move(where);
}

void ModelParameterPanel::OnSize(int, int) {
    if (IsCreated()) Layout();
}

void ModelParameterPanel::ShowValues(int modelType, ModelValueSlot* values) {
    // Must come before the pointers change, or text still being typed would be stored in the new
    // model.
    CommitFocused();
    // Another model of the type shown: only the values change, the cells stay.
    const bool sameCells = IsCreated() && columns_ > 0 && !texts_ && values_ && values && modelType == modelType_;
    texts_ = nullptr;
    values_ = values;
    if (sameCells) {
        // The scroll position, the names and the enabling stay as they are, so a user who steps
        // through models keeps looking at the same parameters.
        FillRows(false);
        return;
    }
    SetType(modelType);
}

void ModelParameterPanel::ShowTexts(int modelType, std::vector<std::string>* texts) {
    CommitFocused();
    values_ = nullptr;
    texts_ = texts;
    SetType(modelType);
}

void ModelParameterPanel::SetType(int modelType) {
    modelType_ = modelType;
    // A type outside the table gets no parameters, which also keeps the later loops from reading
    // its row.
    paramCount_ = modelType >= 0 && modelType < ModelTypeCount ? ModelTypeRow(modelType).paramCount : 0;
    // DisplayText and CommitCell index the caller's vector up to paramCount_, so the count may not
    // exceed its size; the vector must not shrink while it is shown.
    if (texts_) paramCount_ = std::min<int>(paramCount_, static_cast<int>(texts_->size()));
    scroll_ = 0;
    // Before the window exists only the state is kept; OnInitDialog runs Layout on it later.
    if (!IsCreated()) return;
    // Drawing is held back while the cells move, then done once.
    SetRedraw(false);
    Layout();
    ShowItem(kGroupBox, Fill());
    SetRedraw(true);
    Invalidate();
}

// Cells fill row by row in as many columns (1 to 4) as the width holds, or in the fixed
// number of columns spread over the width; as many rows as the height holds. The scroll
// bar stands right of the last column.
void ModelParameterPanel::Layout() {
    const Rect client = ClientRect();
    const int cw = charWidth_, e = editHeight_;
    const int top = lineHeight_ + lineHeight_ / 2;
    const int lx = 8;
    // The name column holds the type's longest name; capitals run about 5/6 of a wide
    // character.
    size_t longest = 0;
    if (modelType_ >= 0 && modelType_ < ModelTypeCount)
        for (int i = 0; i < paramCount_; ++i)
            longest = std::max(longest, std::strlen(ModelTypeRow(modelType_).params[i].name));
    // With cw 12 and a longest name of 6 letters the minimum wins: max(114, 60 + 8) gives 114, so
    // the edits start at 122.
    const int ex = lx + std::max(cw * 19 / 2, static_cast<int>(longest) * cw * 5 / 6 + 8);
    int ew = 7 * cw;
    const int labelWidth = std::max(0, ex - lx - 8);
    int pitch = 2 * cw + (ex - lx) + ew;
    const int w = client.Width();
    int columns = 1;
    // Tries 4 columns first, then 3, then 2. With ex 122, ew 84 and pitch 222, k + 1 columns need
    // 230 + 222 * k pixels: a width of 700 fails at 896, passes at 674 and gets 3 columns.
    for (int k = 3; k >= 1; --k)
        if (ex + k * pitch + ew + kScrollWidth + 8 <= w) {
            columns = k + 1;
            break;
        }
    if (fixedColumns_ > 0) {
        // The room the width leaves goes to the edits, up to twice their width; the pairs
        // keep their spacing.
        columns = fixedColumns_;
        const int gap = pitch - ew;
        // Example with 3 fixed columns in a width of 1000: gap is 138 and spread (1000 - 122 + 138
        // - 24) / 3 = 330. The edits could grow to 192 but stop at 168, which makes the pitch 306.
        // When spread does not exceed the normal pitch, the normal sizes stay.
        const int spread = (w - ex + gap - kScrollWidth - 8) / columns;
        if (spread > pitch) {
            ew = std::min(spread - gap, 14 * cw);
            pitch = ew + gap;
        }
    }
    columns_ = columns;
    for (int c = 0; c < kCells; ++c) {
        const int y = top + (c / columns) * (e + 4);
        const int x = (c % columns) * pitch;
        MoveItem(kFirstLabel + c, Rect{lx + x, y + 3, lx + x + labelWidth, y + 3 + e});
        MoveItem(kFirstEdit + c, Rect{ex + x, y, ex + x + ew, y + e});
    }
    const int rowsFit = std::max(1, static_cast<int>((client.Height() + 1 - top) / (1.5 * lineHeight_ + 4)));
    // Counted in whole rows, so visible_ may exceed the number of parameters: 16 parameters in 3
    // columns with room for 6 rows give 18 cells. Code that walks the visible cells therefore also
    // checks paramCount_.
    const int wanted = std::min(rowsFit * columns, paramCount_);
    visible_ = std::min(kCells, columns * CeilDiv(wanted, columns));
    const int rows = CeilDiv(visible_, columns);
    const int barX = ex + (columns - 1) * pitch + ew + 4;
    MoveItem(kScrollBar, Rect{barX, top, barX + kScrollWidth, top + std::max(rows * (e + 4) - 4, e)});
    usedHeight_ = top + std::max(rows, 1) * (e + 4);
    MoveItem(kGroupBox, Rect{0, 0, barX + kScrollWidth + 4, usedHeight_});
    // A larger panel shows more rows and so scrolls less far. MaxScroll uses columns_ and
    // visible_, which have to be set by now, and the calls below depend on the corrected scroll_.
    scroll_ = std::min(scroll_, MaxScroll());
    UpdateScrollBar();
    ShowRows();
    FillRows(true);
    ApplyEnabling();
}

void ModelParameterPanel::SetColumns(int columns) {
    // 0 returns the choice of columns to the width; 1 to 4 fix it.
    fixedColumns_ = std::clamp(columns, 0, 4);
    if (IsCreated()) Layout();
}

int ModelParameterPanel::MaxScroll() const {
    // The unit is rows. With 40 parameters, 18 visible and 3 columns it is 22 / 3 rounded up, 8:
    // the first cell then shows index 24, and the last parameter is in view.
    return columns_ > 0 ? std::max(0, CeilDiv(paramCount_ - visible_, columns_)) : 0;
}

void ModelParameterPanel::UpdateScrollBar() {
    // Setting the position may come back as a Changed notification, which OnControlNotify would
    // otherwise answer with another scroll.
    filling_ = true;
    SetRange(kScrollBar, 0, std::max(0, MaxScroll()));
    SetPageStep(kScrollBar, std::max(1, CeilDiv(visible_, std::max(1, columns_))));
    SetPos(kScrollBar, scroll_);
    filling_ = false;
    ShowItem(kScrollBar, Fill() && visible_ < paramCount_);
}

void ModelParameterPanel::ShowRows() {
    // The last rows may be partly empty: at scroll 8 with 3 columns and 40 parameters, 16 of 18
    // cells are shown.
    const int shown = Fill() ? std::min(visible_, paramCount_ - scroll_ * columns_) : 0;
    for (int c = 0; c < kCells; ++c) {
        ShowItem(kFirstLabel + c, c < shown);
        ShowItem(kFirstEdit + c, c < shown);
    }
}

std::string ModelParameterPanel::DisplayText(int index) const {
    if (index < 0 || index >= paramCount_) return {};
    if (texts_) return (*texts_)[index];
    if (!values_) return {};
    const ModelParamInfo& p = ModelTypeRow(modelType_).params[index];
    const ModelValueSlot& v = values_[index];
    switch (p.kind) {
    // A state is a single character, and a zero stands for none and shows as a blank cell.
    case kParamState: return v.state[0] ? std::string(1, v.state[0]) : std::string();
    case kParamText: return v.text ? v.text : "";
    default: return FormatModelValue(v.real);
    }
}

void ModelParameterPanel::FillRows(bool withNames) {
    if (!Fill()) return;
    filling_ = true;
    const ModelParamInfo* params = ModelTypeRow(modelType_).params;
    const int first = scroll_ * columns_;
    for (int c = 0; c < kCells && first + c < paramCount_; ++c) {
        if (withNames) SetItemText(kFirstLabel + c, params[first + c].name);
        SetItemText(kFirstEdit + c, DisplayText(first + c));
    }
    filling_ = false;
}

int ModelParameterPanel::EditIdOfParameter(int index) const {
    const int cell = index - scroll_ * columns_;
    // The reverse of the index rule; 0 means that the parameter is not in view.
    return cell >= 0 && cell < visible_ && index < paramCount_ ? kFirstEdit + cell : 0;
}

void ModelParameterPanel::EnableCells(bool enabled) {
    enabled_ = enabled;
    ApplyEnabling();
}

void ModelParameterPanel::ApplyEnabling() {
    if (!IsCreated()) return;
    for (int c = 0; c < kCells; ++c) {
        const int index = ParameterIndexFromId(kFirstEdit + c);
        EnableItem(kFirstLabel + c, enabled_);
        // The editable callback is optional and is asked only about indexes below the parameter
        // count. Its answer belongs to the parameter and not to the cell, so this has to run again
        // after a scroll.
        EnableItem(kFirstEdit + c, enabled_ && (!editable || (index < paramCount_ && editable(index))));
    }
    EnableItem(kScrollBar, enabled_);
}

void ModelParameterPanel::CommitFocused() {
    // Needed where the focus stays in the cell, since no KillFocus then brings the text in.
    if (!IsCreated()) return;
    const int id = FocusedItem();
    if (id >= kFirstEdit && id < kFirstEdit + kCells) CommitCell(id);
}

void ModelParameterPanel::CommitCell(int id) {
    if (filling_ || !Fill() || id < kFirstEdit || id >= kFirstEdit + kCells) return;
    const int index = ParameterIndexFromId(id);
    if (index < 0 || index >= paramCount_) return;
    const std::string text = ItemText(id).substr(0, 259);
    const ModelParamInfo& p = ModelTypeRow(modelType_).params[index];
    bool changed = false;
    if (texts_) {
        // A blank cell and "undefined" both mean no value.
        const std::string typed = Trimmed(text);
        const bool none = typed.empty() || IsUndefined(typed);
        std::string& stored = (*texts_)[index];
        if (none && (stored.empty() || IsUndefined(stored))) {
            // No value replaced by no value is not a change: a typed "undefined" is stored in its
            // standard spelling, and a blank leaves the stored text alone.
            if (!typed.empty()) stored = kUndefined;
        } else if (typed != stored &&
                   (none || CheckModelParamText(modelType_, index, typed, substituteDefines) == 0)) {
            // Reached for a text that differs and is either empty of value or accepted by the
            // check: clearing a cell that held 5 stores kUndefined, while a refused text leaves
            // the 5.
            stored = none ? std::string(kUndefined) : typed;
            changed = true;
        }
    } else if (p.kind == kParamState) {
        // Just the first character counts, in upper case, so "on" is stored as O; an empty cell
        // stores zero.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text.empty() ? 0 : text[0])));
        changed = values_[index].state[0] != c;
        values_[index].state[0] = c;
    } else if (p.kind == kParamReal) {
        // The new number is checked in a slot of its own, so a refused one does not reach the
        // model.
        ModelValueSlot slot{};
        // The word "undefined" is taken as such only for a parameter whose default is also not
        // given; for others the text is evaluated like any expression.
        slot.real = p.defaultValue.real == ParamNotGiven && IsUndefined(text)
                        ? ParamNotGiven
                        : EvalNumberOrExpressionNoErr(text.c_str());
        const std::string header = std::string(p.name) + "=" + Trimmed(text);
        if (CheckModelParamValue(true, -1, index, modelType_, &slot, header.c_str(), false) == 0) {
            const double old = values_[index].real;
            // The cell holds a formatted number, and reading it back may differ in digits it does
            // not show. Comparing the formatted texts keeps merely leaving a cell from counting as
            // a change.
            changed = old != slot.real && FormatModelValue(old) != FormatModelValue(slot.real);
            values_[index].real = slot.real;
        }
    }
    // The cell shows what is stored: a rejected text goes back to the old value.
    filling_ = true;
    SetItemText(id, DisplayText(index));
    filling_ = false;
    // Comes last, so that the listener finds the store and the cell already up to date.
    if (changed && onModified) onModified();
}

void ModelParameterPanel::OnControlNotify(int id, Notify code) {
    if (filling_) return;
    if (id == kScrollBar && code == Notify::Changed) {
        Scroll(platform::ScrollCode::Position, Pos(kScrollBar));
        return;
    }
    if (code == Notify::KillFocus) CommitCell(id);
}

bool ModelParameterPanel::OnControlKey(int id, const platform::KeyEvent& event) {
    // Keys with a modifier are left to the edit control.
    if (id < kFirstEdit || id >= kFirstEdit + kCells || event.modifiers) return false;
    namespace key = platform::key;
    switch (event.key) {
    case key::kUp: Navigate(id, kCmdUp); return true;
    case key::kDown: Navigate(id, kCmdDown); return true;
    case key::kPrior: Navigate(id, kCmdPageUp); return true;
    case key::kNext: Navigate(id, kCmdPageDown); return true;
    case key::kReturn:
        // Without a listener, Return is passed on as not handled.
        if (!onEnter) return false;
        // Return does not move the focus, so the text is stored by hand before the listener reads
        // the model.
        CommitCell(id);
        onEnter();
        return true;
    default: return false;
    }
}

void ModelParameterPanel::OnControlHover(int id) {
    if (!onPrompt) return;
    const int index = id >= kFirstEdit && id < kFirstEdit + kCells ? ParameterIndexFromId(id) : -1;
    if (!Fill() || index < 0 || index >= paramCount_) {
        // Away from a cell that holds a parameter, the empty prompt clears the last one.
        onPrompt({});
        return;
    }
    const ModelTypeInfo& row = ModelTypeRow(modelType_);
    std::string prompt = row.params[index].name;
    // Short names are padded to 12 characters so that the colons line up.
    prompt.resize(std::max<size_t>(prompt.size(), 12), ' ');
    prompt += ":";
    // Help strings are numbered in parameter order from firstHelpId; 0 means that the type has
    // none.
    if (const char* help = row.firstHelpId ? FindResString(row.firstHelpId + index) : nullptr) prompt += help;
    onPrompt(prompt);
}

void ModelParameterPanel::Scroll(platform::ScrollCode code, int position) {
    using platform::ScrollCode;
    const int page = columns_ > 0 ? visible_ / columns_ : 1;
    int next = scroll_;
    switch (code) {
    case ScrollCode::LineUp: next = scroll_ - 1; break;
    case ScrollCode::LineDown: next = scroll_ + 1; break;
    case ScrollCode::PageUp: next = scroll_ - page; break;
    case ScrollCode::PageDown: next = scroll_ + page; break;
    case ScrollCode::Track:
    case ScrollCode::Position: next = position; break;
    default: return;
    }
    next = std::clamp(next, 0, MaxScroll());
    // At either end of the range a further step does nothing, not even a commit.
    if (next == scroll_) return;
    // Has to run while scroll_ is still the old one, because CommitCell finds the parameter
    // through it.
    CommitFocused();
    const int focused = FocusedItem();
    scroll_ = next;
    filling_ = true;
    SetPos(kScrollBar, scroll_);
    filling_ = false;
    ShowRows();
    FillRows(true);
    ApplyEnabling();
    // A focused cell left without a parameter hands the focus one row up.
    if (focused >= kFirstEdit && focused < kFirstEdit + kCells && ParameterIndexFromId(focused) >= paramCount_) {
        // Goes up in the same column until a cell holds a parameter: at scroll 8 with 3 columns
        // and 40 parameters, cell 17 would be index 41, so the focus goes to cell 14, index 38.
        int cell = focused - kFirstEdit;
        while (cell >= 0 && ParameterIndexFromId(kFirstEdit + cell) >= paramCount_) cell -= columns_;
        if (cell >= 0) FocusCell(cell);
    }
}

void ModelParameterPanel::FocusCell(int cell) {
    const int id = kFirstEdit + cell;
    FocusItem(id);
    // The range 0 to -1 selects the whole text, so typing replaces the value.
    SetEditSel(id, 0, -1);
}

void ModelParameterPanel::Navigate(int id, int command) {
    if (id < kFirstEdit || id >= kFirstEdit + kCells || columns_ <= 0) return;
    const int cell = id - kFirstEdit;
    // True for a cell that is in view and has a parameter behind it.
    const auto holds = [this](int c) { return c >= 0 && c < visible_ && ParameterIndexFromId(kFirstEdit + c) < paramCount_; };
    switch (command) {
    case kCmdUp:
        if (cell < columns_) {
            // In the top row the focus stays in its cell while the grid moves under it; the text
            // is new, so it is selected again.
            Scroll(platform::ScrollCode::LineUp);
            SetEditSel(id, 0, -1);
        } else if (holds(cell - columns_)) {
            FocusCell(cell - columns_);
        }
        break;
    case kCmdDown:
        if (cell < visible_ - columns_) {
            if (holds(cell + columns_)) FocusCell(cell + columns_);
        } else {
            Scroll(platform::ScrollCode::LineDown);
            // When the new row ends before this column, Scroll has already moved the focus up, and
            // it must not be taken back.
            if (holds(cell)) FocusCell(cell);
        }
        break;
    case kCmdPageUp: Scroll(platform::ScrollCode::PageUp); break;
    case kCmdPageDown: Scroll(platform::ScrollCode::PageDown); break;
    default: break;
    }
}

bool ModelParameterPanel::GoToParameter(const std::string& text) {
    std::string wanted = Trimmed(text);
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (wanted.empty() || !Fill()) return false;
    // An exact name comes first, so that it is not lost to an earlier, longer name with the same
    // beginning. The search covers the whole type, hence the check against the count shown.
    int index = FindModelParam(modelType_, wanted.c_str());
    if (index >= paramCount_) index = -1;
    const ModelParamInfo* params = ModelTypeRow(modelType_).params;
    for (int i = 0; index < 0 && i < paramCount_; ++i)
        if (std::strncmp(params[i].name, wanted.c_str(), wanted.size()) == 0) index = i;
    if (index < 0) return false;
    const int row = index / columns_;
    const int rows = visible_ / columns_;
    // A row out of view is brought to the top, or as near as the range allows: row 10 with a
    // maximum of 8 appears as the third row.
    if (row < scroll_ || row >= scroll_ + rows) Scroll(platform::ScrollCode::Position, std::min(row, MaxScroll()));
    if (const int id = EditIdOfParameter(index)) FocusCell(id - kFirstEdit);
    return true;
}

}  // namespace ob7
