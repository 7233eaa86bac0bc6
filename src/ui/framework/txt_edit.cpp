/*
 * Implements a text editor control over one flat string whose lines end in CR LF, with one extra
 * CR LF pair kept behind the last character; length_ leaves that pair out, so a search for a
 * line's end finds a CR even on the last line. Keys, mouse, scroll bars and commands either move
 * caret_ and anchor_ or call the insert and delete primitives, which record undo items with the
 * owner, restore the line-end rule and tell the owner of the change. top_ and firstLine_ hold the
 * first visible line as a text position and as a line number and have to change together.
 * Painting, caret placement and hit testing share CellsOf and CellEdges, so they agree on where a
 * character stands.
 */
#include "ui/framework/txt_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "platform/accelerator.h"
#include "platform/clipboard.h"
#include "platform/draw_context.h"
#include "platform/scroll_bar.h"
#include "platform/system_services.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"

namespace ob7 {

// Empty until set. OnMouse calls it last on a left press, when the caret already stands at the
// clicked cell, and only if the owner's drawType is kDrawText.
std::function<void(CTxtEdit&, int)> CTxtEdit::probeClick;

using platform::Point;
using platform::Rect;

namespace {

// One flag for all editors: ApplyUndoItem sets it around its calls to the editing primitives,
// which would otherwise record the replay as new edits.
bool replaying = false;  // an undo item is being replayed: record nothing
constexpr int kLeftMargin = 4;  // pixels between the border and the first column

// Runs for each editor constructed; the FindAccelerators tests keep the shared tables from being
// registered twice. PreTranslateKey looks keys up in both, this one first.
void RegisterEditorAccelerators() {
    using namespace platform;
    if (!FindAccelerators(kEditKeysTable))
        RegisterAccelerators(AcceleratorTable(kEditKeysTable, {
            {'X', kCtrlDown, 57635}, {key::kDelete, kShiftDown, 57635},
            {'C', kCtrlDown, 57634}, {key::kInsert, kCtrlDown, 57634},
            {'V', kCtrlDown, 57637}, {key::kInsert, kShiftDown, 57637},
            {key::kDelete, 0, 57632},
            {'Z', kCtrlDown, 57643}, {key::kBack, kAltDown, 57643},
            {'Y', kCtrlDown, 57644},
        }));
    if (!FindAccelerators(kEditCommandsTable))
        RegisterAccelerators(AcceleratorTable(kEditCommandsTable, {
            {'A', kCtrlDown, 57642}, {'U', kCtrlDown, kCmdUpperCase}, {'L', kCtrlDown, kCmdLowerCase},
            {'D', kCtrlDown, kCmdDeleteToLineEnd}, {0xDD, kCtrlDown, kCmdMatchBracket},
        }));
}

bool IsIdent(char c) { return HasClass(c, kCcIdentChar); }

// Text from files and the clipboard of this desktop ends its lines with LF alone: each
// such LF becomes a CR LF pair, so the line survives the editor's line-end rule.
std::string WithCrLf(const std::string& text) {
    // Counting first lets text without a lone LF return unchanged and makes the reserve exact.
    // "a\nb\r\nc" has one lone LF and grows from 6 to 7 characters; the existing pair is kept as
    // it is.
    size_t lone = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++lone;
    if (!lone) return text;
    std::string out;
    out.reserve(text.size() + lone);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}
// White space within a line. CR and LF are left out, so a word search does not take a line end for
// a blank.
bool IsBlank(char c) { return HasClass(c, kCcWhite) && c != '\r' && c != '\n'; }

// A record whose height is not positive counts as unset: the font is then Monospace at height -13
// even if the record names a face. Weight and slant still come from the record.
platform::Font EditorFont(const FontRecord& record) {
    platform::Font f;
    f.face = "Monospace";
    f.height = record.height > 0 ? PointsToLogicalHeight(record.height) : -13;
    if (record.height > 0 && *FaceName(record.face)) f.face = FaceName(record.face);
    f.weight = (record.style & kFontBold) ? 700 : 400;
    f.italic = (record.style & kFontItalic) != 0;
    return f;
}

// A function-local static is built on first use, so an evaluator can be set even while other
// static objects are still being initialised.
WatchEvaluator& TheWatchEvaluator() {
    static WatchEvaluator evaluator;
    return evaluator;
}

}  // namespace

// Serves all editors. Passing an empty function turns the expansion off, since ExpandWatchComment
// then returns false.
void SetWatchEvaluator(WatchEvaluator evaluator) { TheWatchEvaluator() = std::move(evaluator); }

// Splits a comment into plain pieces and "expression=value" pieces. If the evaluator yields 5, ";
// v watch(x+1) end" becomes "; v ", "x+1=5" and " end". One "watch" without a bracketed
// expression, or one failed evaluation, makes the whole call return false; pieces may then be
// partly filled, so use it only on true.
bool ExpandWatchComment(const std::string& comment, std::vector<WatchPiece>& pieces) {
    pieces.clear();
    const WatchEvaluator& evaluate = TheWatchEvaluator();
    if (!evaluate) return false;
    // The search runs in a lower-case copy of equal length, so its positions hold in the original,
    // from which the pieces are cut with their case kept.
    std::string lower = comment;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t pos = 0, plain = 0;
    bool any = false;
    while ((pos = lower.find("watch", pos)) != std::string::npos) {
        size_t open = pos + 5;
        while (open < comment.size() && (comment[open] == ' ' || comment[open] == '\t')) ++open;
        if (open >= comment.size() || comment[open] != '(') return false;
        // Counting the depth lets an expression hold brackets of its own: "watch(f(a))" gives
        // "f(a)", not "f(a". Running off the end means unbalanced brackets and ends the call.
        int depth = 0;
        size_t close = open;
        for (; close < comment.size(); ++close) {
            if (comment[close] == '(') ++depth;
            else if (comment[close] == ')' && --depth == 0) break;
        }
        if (close >= comment.size()) return false;
        std::string expression = comment.substr(open + 1, close - open - 1);
        std::string value;
        // An expression of more than 100 characters reaches the evaluator as empty text, while its
        // piece still shows it in full; a value is cut to 80 characters.
        if (!evaluate(expression.size() > 100 ? std::string() : expression, value)) return false;
        if (value.size() > 80) value.resize(80);
        if (pos > plain) pieces.push_back({comment.substr(plain, pos - plain), false});
        pieces.push_back({expression + "=" + value, true});
        any = true;
        // Both go behind the closing bracket, so the next plain piece starts there and two
        // adjoining watches leave no empty piece between them.
        pos = plain = close + 1;
    }
    if (!any) return false;
    if (plain < comment.size()) pieces.push_back({comment.substr(plain), false});
    return true;
}

CTxtEdit::CTxtEdit() {
    RegisterEditorAccelerators();
    // An empty document already holds the closing CR LF pair, while length_ leaves it out.
    // capacity_ is the editor's own count, kept by FinishLoad and EnsureCapacity, and not the
    // string's.
    text_ = "\r\n";
    capacity_ = 4096;
    // The clipboard, clear, Ctrl+Z and Ctrl+Y commands go through the owner; the rest act on this
    // editor directly. On a read-only editor they all do nothing, copying and selecting included,
    // except bracket matching, which changes no text.
    OnCommand(57635, [this](int) { if (!IsReadOnly() && owner_) owner_->Cut(1); });
    OnCommand(57634, [this](int) { if (!IsReadOnly() && owner_) owner_->Copy(); });
    OnCommand(57637, [this](int) { if (!IsReadOnly() && owner_) owner_->Paste(); });
    OnCommand(57632, [this](int) { if (!IsReadOnly() && owner_) owner_->Clear(); });
    OnCommand(57643, [this](int) { if (!IsReadOnly() && owner_) owner_->ExecuteCommand(57643); });
    OnCommand(57644, [this](int) { if (!IsReadOnly() && owner_) owner_->ExecuteCommand(57644); });
    OnCommand(57642, [this](int) { if (!IsReadOnly()) SelectAll(); });
    OnCommand(kCmdUpperCase, [this](int) { if (!IsReadOnly()) ToUpperCase(); });
    OnCommand(kCmdLowerCase, [this](int) { if (!IsReadOnly()) ToLowerCase(); });
    OnCommand(kCmdDeleteToLineEnd, [this](int) { if (!IsReadOnly()) DeleteToLineEnd(); });
    OnCommand(kCmdMatchBracket, [this](int) { MatchBracket(); });
    // Update handlers ask the owner.
    OnUpdateRange(57632, 57644, [this](platform::CommandUI& ui) {
        if (owner_) owner_->RouteUpdate(ui);
    });
}

// Destroys the window while this class's members still exist, so a handler run on the way would
// find them intact.
CTxtEdit::~CTxtEdit() { Destroy(); }

// An owner that has no window yet gives an empty area; Measure keeps rows_ and columns_ at 1 or
// more even then. Without ownScrollBars, bars can be supplied through UseScrollBars.
bool CTxtEdit::Create(CDraw* owner, int id, bool ownScrollBars) {
    owner_ = owner;
    Rect area = owner && owner->IsCreated() ? owner->ClientRect() : Rect{};
    int style = platform::kVisible | (ownScrollBars ? platform::kHScroll | platform::kVScroll : 0);
    return Window::Create(owner, area, style, id);
}

// Either pointer may be null, which leaves that direction to the window's own bar. The callbacks
// hold this editor's address, so a bar must not scroll after the editor is gone.
void CTxtEdit::UseScrollBars(platform::ScrollBarWindow* horizontal, platform::ScrollBarWindow* vertical) {
    bars_[0] = horizontal;
    bars_[1] = vertical;
    for (int i = 0; i < 2; ++i)
        if (bars_[i]) {
            auto kind = i == 0 ? platform::ScrollBarKind::Horizontal : platform::ScrollBarKind::Vertical;
            bars_[i]->onScroll = [this, kind](platform::ScrollCode code, int position) { OnScroll(kind, code, position); };
        }
    UpdateScrollBars();
}

// Sends the range to the external bar if one is set, else to the window's own. The callers check
// IsCreated first, as they do for BarPos.
void CTxtEdit::BarRange(platform::ScrollBarKind kind, int minimum, int maximum, int page) {
    platform::ScrollBarWindow* bar = bars_[kind == platform::ScrollBarKind::Horizontal ? 0 : 1];
    if (bar) bar->SetRange(minimum, maximum, page);
    else SetScrollRange(kind, minimum, maximum, page);
}

void CTxtEdit::BarPos(platform::ScrollBarKind kind, int position) {
    platform::ScrollBarWindow* bar = bars_[kind == platform::ScrollBarKind::Horizontal ? 0 : 1];
    if (bar) bar->SetPos(position);
    else SetScrollPos(kind, position);
}

// Measure comes first because the bars take their page sizes from rows_ and columns_.
void CTxtEdit::OnCreate() {
    SetCursor(platform::Cursor::IBeam);
    Measure();
    UpdateScrollBars();
}

// Derives the character grid from the font and the client area. With a 640 by 400 client area,
// 16-pixel lines and an 8-pixel "M", it gives 25 rows and (640 - 4) / 8 = 79 columns. Part of a
// row or column is not counted. The lower bounds of 1 matter because the cell sizes are used as
// divisors.
void CTxtEdit::Measure() {
    if (!IsCreated()) return;
    auto dc = GetDC();
    if (dc) {
        dc->SetFont(EditorFont(font_));
        platform::TextMetrics tm = dc->GetTextMetrics();
        lineHeight_ = std::max(1, (tm.height + tm.externalLeading) & 0xFFFF);
        charWidth_ = std::max(1, dc->TextExtent("M").cx & 0xFFFF);
    }
    Rect r = ClientRect();
    rows_ = std::max(1, r.Height() / lineHeight_);
    columns_ = std::max(1, (r.Width() - kLeftMargin) / charWidth_);
}

// The caret's height is fixed when it is created, so a focused editor needs a new one for the new
// line height. With restore false, the caller has to update the scroll bars and repaint.
void CTxtEdit::SetFont(const FontRecord& font, bool restore) {
    font_ = font;
    Measure();
    if (HasFocus()) {
        DestroyCaret();
        CreateCaret(platform::Size{2, lineHeight_});
        PlaceCaret();
        ShowCaret(true);
    }
    if (restore) {
        UpdateScrollBars();
        Repaint();
    }
}

// --- Reading ------------------------------------------------------------------------

std::string CTxtEdit::GetSelText() const {
    if (!selShown_) return {};
    int s, e;
    GetSel(s, e);
    return text_.substr(s, e - s);
}


// Counts the line feeds of the document without the closing pair: empty text has one line, and
// "a\r\n" has two, the second empty.
int CTxtEdit::GetLineCount() const {
    return static_cast<int>(std::count(text_.begin(), text_.begin() + length_, '\n')) + 1;
}

// Gives a line number counted from 0. A negative position asks for the line where the selection
// starts, or the caret's line if none is shown; a position past the end counts as the end.
int CTxtEdit::LineFromChar(int pos) const {
    if (pos < 0) {
        int s, e;
        GetSel(s, e);
        pos = std::max(0, s);
    }
    pos = std::min(pos, length_);
    return static_cast<int>(std::count(text_.begin(), text_.begin() + pos, '\n'));
}

int CTxtEdit::LineIndex(int line) const {
    if (line == -1) line = LineFromChar(-1);
    if (line < 0) return -1;
    int pos = 0;
    for (int i = 0; i < line; ++i) {
        const void* lf = std::memchr(text_.data() + pos, '\n', length_ - pos);
        if (!lf) return -1;
        pos = static_cast<int>(static_cast<const char*>(lf) - text_.data()) + 1;
    }
    return pos;
}

// Counts from pos to the end of the line, so it is the whole line's length only if pos is a line
// start: position 2 of "hello" gives 3.
int CTxtEdit::LineLength(int pos) const {
    if (pos < 0) return 0;
    pos = std::min(pos, length_);
    return LineEnd(pos) - pos;
}

// The buffer must have room for size bytes: at most size - 1 characters are copied and a NUL is
// added. The result is the number of characters without the NUL, 0 for a missing line. A caller
// reading many lines can pass the count to save recounting, with 0 meaning count here.
int CTxtEdit::GetLine(int line, char* buffer, int size, int lineCount) const {
    if (size < 1) return 0;
    if (lineCount == 0) lineCount = GetLineCount();
    int start = line < lineCount ? LineIndex(line) : -1;
    if (start < 0) {
        buffer[0] = '\0';
        return 0;
    }
    int n = std::min(LineLength(start), size - 1);
    std::memcpy(buffer, text_.data() + start, n);
    buffer[n] = '\0';
    return n;
}

std::string CTxtEdit::GetLine(int line) const {
    int start = LineIndex(line);
    return start < 0 ? std::string() : text_.substr(start, LineLength(start));
}

// The anchor lies behind the caret after selecting backwards, so the ends are put in order here.
// With no selection shown, both ends are the caret, whatever anchor_ holds.
void CTxtEdit::GetSel(int& start, int& end) const {
    if (!selShown_) {
        start = end = caret_;
        return;
    }
    start = std::min(anchor_, caret_);
    end = std::max(anchor_, caret_);
}

// Cuts a position to the document and keeps it from falling between CR and LF, where an edit would
// split the pair: in "a\r\nb", 2 becomes 1.
int CTxtEdit::SnapPosition(int pos) const {
    pos = std::clamp(pos, 0, length_);
    if (pos > 0 && pos < length_ && text_[pos] == '\n' && text_[pos - 1] == '\r') --pos;
    return pos;
}

// Restores the line-end rule after a one-character edit by checking just pos - 2 to pos + 1,
// instead of the whole text as NormalizeLineEnds does. A stray CR or LF is overwritten by a space,
// so no position shifts.
void CTxtEdit::NormalizeAround(int pos) {
    for (int i = std::max(0, pos - 2); i < std::min(length_, pos + 2); ++i) {
        if (text_[i] == '\r' && text_[i + 1] != '\n') text_[i] = ' ';
        else if (text_[i] == '\n' && (i == 0 || text_[i - 1] != '\r')) text_[i] = ' ';
    }
}

// Steps back to just behind the previous LF, or to 0. A line's own CR is a valid start, which
// callers use to reach the previous line: LineStart(start - 2).
int CTxtEdit::LineStart(int pos) const {
    while (pos > 0 && text_[pos - 1] != '\n') --pos;
    return pos;
}

// The search covers the closing pair too, so the last line ends at length_ and needs no special
// case.
int CTxtEdit::LineEnd(int pos) const {
    const void* cr = std::memchr(text_.data() + pos, '\r', text_.size() - pos);
    return cr ? static_cast<int>(static_cast<const char*>(cr) - text_.data()) : length_;
}

// Steps over the CR LF. On the last line this gives length_ + 2, so callers have to test the
// result against length_ before using it.
int CTxtEdit::NextLineStart(int pos) const { return LineEnd(pos) + 2; }

// Turns a text position into a display column, counted from the line start and before horizontal
// scrolling. A tab leads to the next multiple of kTabWidth: with a width of 8, a tab at column 3
// leads to 8 and one at column 8 to 16.
int CTxtEdit::ColumnOf(int pos) const {
    int col = 0;
    for (int i = LineStart(pos); i < pos; ++i) {
        char c = text_[i];
        if (c == '\t') col = (col / kTabWidth + 1) * kTabWidth;
        else if (c == '\r') col += 2;
        else if (c != '\0') ++col;
    }
    return col;
}

// --- Loading ------------------------------------------------------------------------

void CTxtEdit::ResetForLoad() {
    // The open undo entry holds positions in the old text; closing it keeps later edits from
    // joining it.
    CloseUndoEntry();
    firstLine_ = hoffset_ = top_ = caret_ = anchor_ = length_ = 0;
    selShown_ = false;
}

// Replaces the whole document without an undo item and without telling the owner of a change. If
// memory runs out, it reports this and goes on with empty text, so the editor stays usable. While
// kLoading is set, OnSize does nothing; FinishLoad clears it.
void CTxtEdit::SetText(const std::string& text) {
    ResetForLoad();
    flags_ |= kLoading;
    try {
        text_ = WithCrLf(text.c_str());  // the text ends at its first NUL
    } catch (const std::bad_alloc&) {
        ReportMessage("E", kMsgInsufficientMemory);
        text_.clear();
    }
    FinishLoad();
}

// Expects text_ without the closing pair, which it adds; length_ is therefore taken before the
// pair goes on.
void CTxtEdit::FinishLoad() {
    length_ = static_cast<int>(text_.size());
    text_ += "\r\n";
    capacity_ = std::max(4096, length_ + 7);
    RecountLongestLine();
    flags_ &= ~kLoading;
    CloseUndoEntry();
    // Needs length_ and the closing pair in place. A lone CR, which WithCrLf leaves alone, becomes
    // a space here.
    NormalizeLineEnds();
    if (IsCreated()) {
        UpdateScrollBars();
        Repaint();
    }
}

// Checks the whole document for a CR without its LF or an LF without its CR and overwrites each by
// a space: "a\rb" becomes "a b". Reading text_[i + 1] at the last character is valid because the
// closing pair follows.
void CTxtEdit::NormalizeLineEnds() {
    bool changed = false;
    for (int i = 0; i < length_; ++i) {
        char c = text_[i];
        if (c == '\r' && text_[i + 1] != '\n') {
            text_[i] = ' ';
            changed = true;
        } else if (c == '\n' && (i == 0 || text_[i - 1] != '\r')) {
            text_[i] = ' ';
            changed = true;
        }
    }
    if (changed) Repaint();
}

// Finds the longest line in characters, a tab counting as one, and stores it plus 2 as the
// horizontal range. The loop includes pos == length_, so an empty last line is visited too. The
// bar is touched only if the value changed.
void CTxtEdit::RecountLongestLine() {
    int longest = 0;
    int pos = 0;
    while (pos <= length_) {
        int end = LineEnd(pos);
        longest = std::max(longest, end - pos);
        pos = end + 2;
    }
    if (longest + 2 != longest_) {
        longest_ = longest + 2;
        if (IsCreated()) BarRange(platform::ScrollBarKind::Horizontal, 0, longest_, columns_);
    }
}

// Makes room for n more characters and the closing pair, growing by 4096 or more so that typing
// seldom reallocates. With 4090 characters, a capacity of 4096 and n = 4, the shortfall is 0, and
// capacity_ becomes 8192. On false nothing has changed, and the insert primitives return without
// touching the text.
bool CTxtEdit::EnsureCapacity(int n) {
    int shortfall = n + length_ - capacity_ + 2;
    if (shortfall < 0) return true;
    try {
        text_.reserve(static_cast<size_t>(capacity_) + std::max(shortfall, 4096) + 1);
    } catch (const std::bad_alloc&) {
        ReportMessage("E", kMsgInsufficientMemory);
        return false;
    }
    capacity_ += std::max(shortfall, 4096);
    if (IsCreated()) UpdateScrollBars();
    return true;
}

// --- Editing primitives -------------------------------------------------------------

void CTxtEdit::InsertChar(char c) {
    if (!EnsureCapacity(1)) return;
    text_.insert(text_.begin() + caret_, c);
    ++length_;
    // Recorded before the caret moves on, because the item takes caret_ as the place where the
    // character went in.
    RecordUndo(1, c, {});
    ++caret_;
    // A CR waits for its LF (Enter inserts both); anything else may not split a pair.
    if (c != '\r') NormalizeAround(caret_ - 1);
    if (owner_) owner_->OnDocumentChanged();
}

// Inserts at the caret and leaves a selection alone; ReplaceSel and Paste delete it first. Line
// ends should already be CR LF, since NormalizeLineEnds turns single ones into spaces.
void CTxtEdit::InsertText(const std::string& t) {
    if (t.empty() || !EnsureCapacity(static_cast<int>(t.size()) + 1)) return;
    text_.insert(caret_, t);
    length_ += static_cast<int>(t.size());
    RecordUndo(2, 0, t);
    caret_ += static_cast<int>(t.size());
    RecountLongestLine();
    UpdateScrollBars();
    NormalizeLineEnds();
    if (owner_) owner_->OnDocumentChanged();
}

// Deletes one byte at the caret and returns it, or 0 at the end of the document, which also
// protects the closing pair. On a CR it leaves half a pair behind, so DeleteCharAtCaret is the one
// to call for user edits.
int CTxtEdit::DeleteOneChar() {
    if (caret_ >= length_) return 0;
    char c = text_[caret_];
    text_.erase(caret_, 1);
    --length_;
    RecordUndo(3, c, {});
    if (c != '\r') NormalizeAround(caret_);  // a CR's LF goes next
    RecountLongestLine();
    if (owner_) owner_->OnDocumentChanged();
    return static_cast<unsigned char>(c);
}

int CTxtEdit::DeleteCharAtCaret() {
    if (caret_ < length_ && text_[caret_] == '\r') {
        DeleteOneChar();
        return DeleteOneChar();
    }
    return DeleteOneChar();
}

// Removes the shown selection and leaves the caret at its start. PlaceCaret and Repaint are left
// to the callers.
void CTxtEdit::DeleteSelection() {
    if (!selShown_) return;
    int s, e;
    GetSel(s, e);
    caret_ = s;
    selShown_ = false;
    if (e > s) {
        // The text is copied before it is erased because the undo item needs it; caret_ already
        // holds the start, which becomes the item's position.
        std::string removed = text_.substr(s, e - s);
        RecordUndo(4, 0, removed);
        text_.erase(s, e - s);
        length_ -= e - s;
        RecountLongestLine();
        UpdateScrollBars();
        NormalizeLineEnds();
        if (owner_) owner_->OnDocumentChanged();
    }
    anchor_ = caret_;
    ScrollCharIntoView(caret_);
}

// The insertion starts where the deletion ended, so RecordUndo puts both into one entry and a
// single undo takes back both. The read-only flag is not tested here.
void CTxtEdit::ReplaceSel(const std::string& text) {
    DeleteSelection();
    InsertText(text);
    selShown_ = false;
    anchor_ = caret_;
    PlaceCaret();
    Repaint();
}

// Returns the previous state as 1 or 0, so a caller can lift the flag for a while and put it back.
int CTxtEdit::SetReadOnly(bool on) {
    int previous = IsReadOnly() ? 1 : 0;
    if (on) flags_ |= kReadOnly;
    else flags_ &= ~kReadOnly;
    return previous;
}

// --- Typing ---------------------------------------------------------------------------

void CTxtEdit::TypeChar(int c) {
    // Besides real characters, code 1 means delete forward, as sent by Cut and the Delete key, and
    // 8 means delete backward. Code 27 is dropped without the beep that other unusable codes get.
    if (IsReadOnly() || c == 27) return;
    if (selShown_) {
        bool wasSelection = true;
        DeleteSelection();
        // With a selection, deleting it was the whole job; going on would take one more character.
        if (wasSelection && (c == 8 || c == 1)) {
            PlaceCaret();
            Repaint();
            return;
        }
    }
    if (c == 1) {
        DeleteCharAtCaret();
    } else if (c == 8) {
        if (caret_ > 0) {
            --caret_;
            // Behind a line end the caret has to go back two places to the CR, so that the pair is
            // deleted as a whole: in "a\r\nb" it goes from 3 to 1, and "ab" remains.
            if (text_[caret_] == '\n') --caret_;  // join with the previous line
            DeleteCharAtCaret();
        }
    } else if (c == '\r' || c == '\n') {
        // InsertChar skips its line-end check for the CR, as its LF is not there yet. RecordUndo
        // keeps the CR and ignores the LF, so the pair is one undo item.
        InsertChar('\r');
        InsertChar('\n');
        if (hoffset_) ScrollLeft(hoffset_);
        RecountLongestLine();
        UpdateScrollBars();
    } else if (c == '\t' || HasClass(static_cast<char>(c), kCcPrintable)) {
        InsertChar(static_cast<char>(c));
        // An inserted character can lengthen only this line, so comparing it with longest_ saves
        // scanning the whole text at each key.
        int lineChars = LineEnd(caret_) - LineStart(caret_) + 1;
        if (lineChars + 2 > longest_) {
            longest_ = lineChars + 2;
            UpdateScrollBars();
        }
    } else {
        platform::Services().Beep(0);
        return;
    }
    anchor_ = caret_;
    PlaceCaret();
    Repaint();
}

void CTxtEdit::OnChar(char32_t ch) {
    // The text holds single bytes, so characters above 0xFF cannot be stored and are dropped.
    if (ch > 0xFF || ch == 127) return;
    // Control characters of accelerator keys arrive as commands.
    if (ch < 32 && ch != 8 && ch != 9 && ch != 13 && ch != 10) return;
    TypeChar(static_cast<int>(ch));
}

// The text is copied first, since TypeChar(1) then deletes the selection, records the undo item
// and repaints.
void CTxtEdit::Cut() {
    if (IsReadOnly()) return;
    platform::clipboard::Clear();
    platform::clipboard::SetText(GetSelText());
    TypeChar(1);
}

void CTxtEdit::Copy() {
    if (IsReadOnly()) return;
    platform::clipboard::Clear();
    platform::clipboard::SetText(GetSelText());
}

void CTxtEdit::Paste() {
    if (IsReadOnly()) return;
    DeleteSelection();
    // WithCrLf has to run first: InsertText would turn each lone LF of the clipboard text into a
    // space and join the lines.
    if (platform::clipboard::HasText()) InsertText(WithCrLf(platform::clipboard::Text()));
    selShown_ = false;
    anchor_ = caret_;
    PlaceCaret();
    Repaint();
}

// Writes the letters in place, so the length, the selection and the positions stay as they were.
void CTxtEdit::ChangeCase(bool upper) {
    if (IsReadOnly() || !selShown_) return;
    int s, e;
    GetSel(s, e);
    if (s == e) return;
    if (owner_) {
        // The loop below bypasses the primitives and so leaves no undo items; the owner's
        // whole-text undo has to be opened before the first letter changes.
        owner_->BeginWholeTextUndo(upper ? "Upper case" : "Lower case");
        ++owner_->undoLock;
    }
    for (int i = s; i < e; ++i) text_[i] = upper ? ToUpperMap(text_[i]) : ToLowerMap(text_[i]);
    if (owner_) {
        --owner_->undoLock;
        owner_->OnDocumentChanged();
    }
    // In a proportional face the changed letters are narrower or wider: the caret moves along.
    PlaceCaret();
    Repaint();
}

// Makes a temporary selection from the caret to the line's end and deletes it, so undo works as
// for any deletion. The line break stays; at the end of a line no text is removed.
void CTxtEdit::DeleteToLineEnd() {
    if (IsReadOnly()) return;
    ClearHighlight();
    int end = LineEnd(caret_);
    if (end > caret_) {
        anchor_ = end;
        selShown_ = true;
        DeleteSelection();
    }
    PlaceCaret();
    Repaint();
}

// Moves the caret to the partner of the bracket at the caret, or leaves it if there is none. Only
// brackets of the same kind are counted. In "(a(b)c)" from position 0, the level goes 1, 2, 1, 0
// and the caret lands on 6.
void CTxtEdit::MatchBracket() {
    if (selShown_ || caret_ >= length_) return;
    static constexpr char kPairs[] = "()[]{}";
    char c = text_[caret_];
    const char* at = std::strchr(kPairs, c);
    // strchr also finds the terminator of kPairs, so a NUL in the text has to be ruled out
    // separately.
    if (!at || c == '\0') return;
    int index = static_cast<int>(at - kPairs);
    // In kPairs an opening bracket has an even index with its partner right behind it; a closing
    // one looks one place back and the scan runs backward.
    bool opening = index % 2 == 0;
    char partner = kPairs[opening ? index + 1 : index - 1];
    int level = 0;
    for (int i = caret_; i >= 0 && i < length_; i += opening ? 1 : -1) {
        if (text_[i] == c) ++level;
        else if (text_[i] == partner && --level == 0) {
            SetSel(i, i);
            return;
        }
    }
}

// --- Undo records ---------------------------------------------------------------------

void CTxtEdit::RecordUndo(int type, char ch, const std::string& text) {
    if (!owner_ || owner_->undoLock || replaying) return;
    // A line end is one item: the CR stands for it when inserted, the LF when deleted.
    // ApplyUndoItem puts back the whole pair for either.
    if ((type == 1 && ch == '\n') || (type == 3 && ch == '\r')) return;
    UndoEntry* entry = owner_->CurrentUndo();
    TextEditUndoRecord* record = entry && entry->kind == kUndoTextChange ? entry->textRecord.get() : nullptr;
    // An edit joins the current entry if it starts where the last one ended and is not a deletion
    // after an insertion. Typing at 10 and 11 makes one entry with the continuation at 12; typing
    // at 5 then opens a new one. After Enter the caret is one place beyond the continuation, as
    // the LF is not recorded, so the next character opens a new entry too.
    bool append = record && !record->items.empty() && !record->closed;
    if (append && record->count > 0) {
        if (caret_ != undoContinuation_) append = false;
        if (append && (type == 3 || type == 4))
            for (int i = 0; i < record->count; ++i)
                if (record->items[i].type == 1 || record->items[i].type == 2) append = false;
    }
    if (!append) {
        entry = owner_->BeginUndo(kUndoTextChange, "Text change");
        // If no entry can be had, or its items cannot be allocated, the edit itself still stands
        // and just cannot be undone.
        if (!entry) return;
        try {
            entry->textRecord = std::make_unique<TextEditUndoRecord>();
            entry->textRecord->items.resize(TextEditUndoRecord::kCapacity);
        } catch (const std::bad_alloc&) {
            entry->textRecord.reset();
            return;
        }
        record = entry->textRecord.get();
    }
    if (record->count >= TextEditUndoRecord::kCapacity - 1) {
        // Keep the newest three quarters.
        constexpr int kQuarter = TextEditUndoRecord::kCapacity / 4;
        std::move(record->items.begin() + kQuarter, record->items.end(), record->items.begin());
        for (int i = TextEditUndoRecord::kCapacity - kQuarter; i < TextEditUndoRecord::kCapacity; ++i)
            record->items[i] = TextEditUndoItem{};
        // Both counters move with the items. If kCapacity were 400, a record of 399 items would
        // drop its oldest 100 and go on with 299.
        record->count -= kQuarter;
        record->mark = std::max(0, record->mark - kQuarter);
    }
    // Items from count up to mark were undone and could be redone; a new edit invalidates them, so
    // they are emptied.
    for (int i = record->count; i < record->mark; ++i) record->items[i] = TextEditUndoItem{};
    TextEditUndoItem& item = record->items[record->count];
    item.type = type;
    item.position = caret_;
    item.ch = ch;
    item.text = text;
    item.editor = this;
    ++record->count;
    record->mark = record->count;
    // The place where the next edit must start to join this entry: behind inserted text, or at the
    // unmoved caret after a deletion.
    if (type == 1) undoContinuation_ = caret_ + 1;
    else if (type == 2) undoContinuation_ = caret_ + static_cast<int>(text.size());
    else undoContinuation_ = caret_;
}

// Makes the next edit open a new entry. Does nothing while bit 2 of the owner's flags is set.
void CTxtEdit::CloseUndoEntry() {
    if (!owner_ || (owner_->flags & 2)) return;
    UndoEntry* entry = owner_->CurrentUndo();
    if (entry && entry->textRecord) entry->textRecord->closed = 1;
}

int CTxtEdit::UndoOrBeep() {
    UndoEntry* entry = owner_ ? owner_->CurrentUndo() : nullptr;
    if (!entry || !ApplyUndoEntry(*entry)) {
        platform::Services().Beep(0);
        return 0;
    }
    return 1;
}

// Works as a switch between undo and redo. A fresh record of three items has count and mark at 3:
// the first call undoes them and sets count to 0, the next redoes them and sets it back to 3.
// Returns 0 if there is nothing to apply.
int CTxtEdit::ApplyUndoEntry(UndoEntry& entry) {
    TextEditUndoRecord* record = entry.textRecord.get();
    if (!record) return 0;
    int result = 0;
    if (record->count > 0) {
        // Newest first, because each position refers to the text as it stood when that item was
        // recorded. Redo runs in the original order for the same reason.
        for (int i = record->count - 1; i >= 0; --i) ApplyUndoItem(record->items[i], true);
        record->count = 0;
        result = 1;
    } else if (record->count < record->mark) {
        for (int i = record->count; i < record->mark; ++i) ApplyUndoItem(record->items[i], false);
        record->count = record->mark;
        result = 1;
    }
    if (result) {
        anchor_ = caret_;
        PlaceCaret();
        Repaint();
        if (IsCreated()) Update();
    }
    return result;
}

// Takes back or repeats one item through the normal primitives, so line ends, scroll bars and the
// owner's change notice are handled as for typing. Types 1 and 2 are an inserted character and
// text, 3 and 4 a deleted character and text, and 5 an overwritten character.
void CTxtEdit::ApplyUndoItem(TextEditUndoItem& item, bool undo) {
    selShown_ = false;
    replaying = true;
    caret_ = SnapPosition(item.position);
    auto insertChar = [this](char c) {
        if (c == '\n') {
            InsertChar('\r');
            InsertChar('\n');
        } else if (c == '\r') {
            InsertChar('\r');
            InsertChar('\n');
        } else {
            InsertChar(c);
        }
        caret_ = std::clamp(caret_, 0, length_);
        RecountLongestLine();
    };
    // Only the length of the recorded text is used: that many characters from the caret are
    // selected and deleted.
    auto deleteText = [this](const std::string& t) {
        anchor_ = caret_ + static_cast<int>(t.size());
        selShown_ = true;
        DeleteSelection();
    };
    int position = caret_;
    switch (item.type) {
    case 1: if (undo) DeleteCharAtCaret(); else insertChar(item.ch); break;
    case 2: if (undo) deleteText(item.text); else InsertText(item.text); break;
    case 3: if (undo) insertChar(item.ch); else DeleteCharAtCaret(); break;
    case 4: if (undo) InsertText(item.text); else deleteText(item.text); break;
    case 5:
        // Exchanging the two characters makes the same step serve undo and redo.
        if (caret_ < length_) {
            char present = text_[caret_];
            text_[caret_] = item.ch;
            item.ch = present;
        }
        break;
    default: break;
    }
    // Undoing an insertion leaves the caret where the change was made.
    if (undo && (item.type == 1 || item.type == 2)) caret_ = position;
    replaying = false;
    NormalizeLineEnds();
}

// --- Selection and scrolling ----------------------------------------------------------------

int CTxtEdit::SetSel(int start, int end, int flag) {
    // The pair 0 and -1 means the whole text. The flag is handed back unused.
    if (start == 0 && end == -1) {
        SelectAll();
        return flag;
    }
    ClearHighlight();
    // The caret moves forward from start over |end - start| characters of the buffer,
    // CR and LF each counted, so that a selection read with GetSel is set again as it was.
    anchor_ = SnapPosition(start);
    // The sum is taken in 64 bits so that extreme arguments cannot overflow before the cut to
    // length_. Since the distance is absolute, start 10 and end 4 select 10 to 16, not 4 to 10.
    long long stop = static_cast<long long>(std::clamp(start, 0, length_)) +
                     std::llabs(static_cast<long long>(end) - start);
    caret_ = SnapPosition(static_cast<int>(std::min<long long>(stop, length_)));
    ScrollCharIntoView(caret_);
    selShown_ = caret_ != anchor_;
    PlaceCaret();
    Repaint();
    return flag;
}

// The caret goes to the start and the anchor to the end, so the view can show the top of the text
// with the caret in it. Empty text gets no selection.
void CTxtEdit::SelectAll() {
    anchor_ = length_;
    caret_ = 0;
    top_ = firstLine_ = hoffset_ = 0;
    selShown_ = length_ > 0;
    UpdateScrollBars();
    Repaint();
}

void CTxtEdit::ClearHighlight() {
    if (selShown_) {
        selShown_ = false;
        Repaint();
    }
    anchor_ = caret_;
}

void CTxtEdit::ScrollUp(int lines) {
    if (top_ == 0 || lines <= 0) return;
    int moved = 0;
    while (moved < lines && top_ > 0) {
        // top_ - 2 is the CR that ends the previous line, from which LineStart finds that line's
        // beginning. With "ab\r\ncd" and top_ at 4, it looks from 2 and gets 0.
        top_ = LineStart(top_ - 2);
        ++moved;
    }
    firstLine_ = std::max(0, firstLine_ - moved);
    if (IsCreated()) BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
    Repaint();
}

// Moves by the full distance or not at all, while ScrollUp goes as far as it can: with five lines
// left below the top line, a request for 25 leaves the view as it is.
void CTxtEdit::ScrollDown(int lines) {
    if (top_ >= length_ || lines <= 0) return;
    int pos = top_;
    for (int i = 0; i < lines; ++i) {
        pos = NextLineStart(pos);
        if (pos > length_) return;  // the view never scrolls part of the way
    }
    top_ = pos;
    firstLine_ += lines;
    if (IsCreated()) BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
    Repaint();
}

void CTxtEdit::ScrollLeft(int columns) {
    columns = std::min(columns, hoffset_);
    if (columns <= 0) return;
    hoffset_ -= columns;
    if (IsCreated()) BarPos(platform::ScrollBarKind::Horizontal, hoffset_);
    Repaint();
}

void CTxtEdit::ScrollRight(int columns) {
    // The limit keeps the right edge within longest_: with a longest line of 120, 79 columns and
    // an offset of 30, 11 more columns are allowed.
    columns = std::min(columns, std::max(0, longest_ - columns_ - hoffset_));
    if (columns <= 0) return;
    hoffset_ += columns;
    if (IsCreated()) BarPos(platform::ScrollBarKind::Horizontal, hoffset_);
    Repaint();
}

// Moves the caret as well as the view but leaves anchor_; the key and scroll handlers settle the
// selection afterwards.
void CTxtEdit::GoToTop() {
    firstLine_ = top_ = caret_ = hoffset_ = 0;
    UpdateScrollBars();
    Repaint();
}

void CTxtEdit::ScrollToLine(int line) {
    line = std::max(0, line);
    if (line < firstLine_) ScrollUp(firstLine_ - line);
    else if (line > firstLine_) ScrollDown(line - firstLine_);
    // Sets the bar even if the view did not move, so a dragged thumb returns to the line that is
    // really on top.
    if (IsCreated()) BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
}

void CTxtEdit::ScrollCharIntoView(int pos) {
    int line = LineFromChar(std::max(0, pos));
    if (line >= firstLine_ && line < GetLastVisibleLine()) return;
    int target = std::max(0, line - rows_ / 3);
    // Jump: the top becomes the target line's start.
    int start = LineIndex(target);
    if (start < 0) return;
    top_ = start;
    firstLine_ = target;
    if (IsCreated()) BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
    Repaint();
}

// Keeps the vertical range within 32767 by giving each bar unit several lines: 70000 lines give a
// vscale_ of 3 and a range of 23333. vscale_ is set even without a window because other methods
// divide by it.
void CTxtEdit::UpdateScrollBars() {
    int lines = std::max(1, GetLineCount());
    vscale_ = lines / 32767 + 1;
    if (!IsCreated()) return;
    BarRange(platform::ScrollBarKind::Vertical, 0, lines / vscale_, rows_);
    BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
    BarRange(platform::ScrollBarKind::Horizontal, 0, longest_, columns_);
    BarPos(platform::ScrollBarKind::Horizontal, hoffset_);
}

// A row below the last line gives the last line's start, so a click under the text lands on that
// line.
int CTxtEdit::RowStart(int row) const {
    int pos = top_;
    for (int i = 0; i < row && pos < length_; ++i) {
        int next = NextLineStart(pos);
        if (next > length_) break;
        pos = next;
    }
    return pos;
}

// Expands a line, from its start at pos, to one character per display column, with tabs as spaces.
// source receives the text position behind each cell: with a tab width of 8, "a\tb" gives 9 cells
// whose positions are 0, seven times 1, and 2.
std::string CTxtEdit::CellsOf(int pos, std::vector<int>* source) const {
    std::string cells;
    int end = LineEnd(pos);
    for (int i = pos; i < end; ++i) {
        if (text_[i] == '\t') {
            size_t next = (cells.size() / kTabWidth + 1) * kTabWidth;
            while (cells.size() < next) {
                cells += ' ';
                if (source) source->push_back(i);
            }
        } else {
            cells += text_[i];
            if (source) source->push_back(i);
        }
    }
    return cells;
}

// Index 0 belongs to the first cell not scrolled off, so callers subtract hoffset_ from a column.
// The std::min keeps substr in range if the line is shorter than the offset.
std::vector<int> CTxtEdit::CellEdges(const platform::DrawContext& dc, const std::string& cells) const {
    return dc.TextPositions(cells.substr(std::min(static_cast<size_t>(hoffset_), cells.size())));
}

// Puts the caret at a visible cell, stopping at the line's end. A cell inside a tab gives the
// place before it: with a tab width of 8, column 5 of "a\tb" lands on position 1, since the tab
// fills columns 1 to 7.
void CTxtEdit::CaretFromCell(int row, int column) {
    int pos = RowStart(row);
    int target = column + hoffset_;
    int col = 0;
    while (pos < length_ && text_[pos] != '\r') {
        int width = text_[pos] == '\t' ? (col / kTabWidth + 1) * kTabWidth - col : 1;
        if (col + width > target) break;
        col += width;
        ++pos;
    }
    caret_ = pos;
}

// Scrolls as needed to show the caret, then sets the window's caret if the editor has the focus.
// Near the right edge it scrolls further than needed, so that typing does not scroll at every key:
// with 79 columns, a caret in column 75 asks for 6 more and ends in column 69, if longest_ allows
// it.
void CTxtEdit::PlaceCaret() {
    int column = ColumnOf(caret_) - hoffset_;
    if (column < 0) ScrollLeft(-column);
    else if (column >= columns_ - 5 && columns_ > 10) ScrollRight(column - columns_ + 10);
    else if (column >= columns_) ScrollRight(column - columns_ + 1);
    int row = caret_ >= top_ ? static_cast<int>(std::count(text_.begin() + top_, text_.begin() + caret_, '\n'))
                             : -static_cast<int>(std::count(text_.begin() + caret_, text_.begin() + top_, '\n'));
    if (row < 0) ScrollUp(-row);
    else if (row >= rows_) ScrollDown(row - rows_ + 1);
    if (IsCreated() && HasFocus()) {
        // Counted again, because the scrolling above may have moved top_.
        int r = caret_ >= top_ ? static_cast<int>(std::count(text_.begin() + top_, text_.begin() + caret_, '\n')) : 0;
        // The caret stands at the left edge of its cell as the face sets the line.
        int x = kLeftMargin + (ColumnOf(caret_) - hoffset_) * charWidth_;
        if (auto dc = GetDC()) {
            dc->SetFont(EditorFont(font_));
            std::vector<int> edges = CellEdges(*dc, CellsOf(LineStart(caret_), nullptr));
            int column = ColumnOf(caret_) - hoffset_;
            if (column >= 0 && column < static_cast<int>(edges.size())) x = kLeftMargin + edges[column];
        }
        SetCaretPos(Point{x, r * lineHeight_});
    }
}

// --- Keys and mouse ---------------------------------------------------------------------

int CTxtEdit::WordRight(int pos) const {
    // Passes the rest of the word and any punctuation and blanks behind it, but stops at
    // punctuation that follows a blank. In "foo + bar" the stops from 0 are 4 and then 6. The
    // line's end is the limit.
    int end = LineEnd(pos);
    while (pos < end && IsIdent(text_[pos])) ++pos;
    bool blank = false;
    while (pos < end) {
        char c = text_[pos];
        if (IsIdent(c)) break;
        if (IsBlank(c)) blank = true;
        else if (blank) break;
        ++pos;
    }
    return pos;
}

// Mirrors WordRight within the line: blanks first, then back to the start of the word. In "foo +
// bar" the stops from 9 are 6 and then 4. Punctuation right behind a word is passed together with
// it.
int CTxtEdit::WordLeft(int pos) const {
    int start = LineStart(pos);
    while (pos > start && IsBlank(text_[pos - 1])) --pos;
    bool ident = false;
    while (pos > start) {
        char c = text_[pos - 1];
        if (IsBlank(c)) break;
        if (IsIdent(c)) ident = true;
        else if (ident) break;
        --pos;
    }
    return pos;
}

// Ends a caret move: with Shift the anchor stays and the text up to it is selected, without it the
// selection collapses at the caret. OnKeyDown must have set the anchor before moving.
void CTxtEdit::ExtendSelection(bool shift, bool wasShown) {
    if (shift) {
        selShown_ = caret_ != anchor_ || wasShown;
    } else {
        selShown_ = false;
        anchor_ = caret_;
    }
    PlaceCaret();
    Repaint();
}

void CTxtEdit::OnKeyDown(const platform::KeyEvent& event) {
    using namespace platform::key;
    bool shift = (event.modifiers & platform::kShiftDown) != 0;
    bool ctrl = (event.modifiers & platform::kCtrlDown) != 0;
    bool wasShown = selShown_;
    // The first Shift move starts a selection, so the anchor has to take the caret's old place
    // before the switch below changes it.
    if (shift && !selShown_) anchor_ = caret_;
    switch (event.key) {
    case kPrior:
    case kNext: {
        // The caret's row and column on the screen are noted before paging and applied afterwards,
        // so the caret keeps its place in the window while the text moves.
        int row = static_cast<int>(std::count(text_.begin() + top_, text_.begin() + std::max(top_, caret_), '\n'));
        int col = ColumnOf(caret_) - hoffset_;
        selShown_ = false;
        if (event.key == kPrior) ScrollUp(rows_);
        else ScrollDown(rows_);
        CaretFromCell(row, col);
        break;
    }
    case kEnd: caret_ = ctrl ? length_ : LineEnd(caret_); break;
    case kHome:
        if (ctrl) {
            if (shift) ScrollUp(rows_);
            GoToTop();
        } else {
            caret_ = LineStart(caret_);
        }
        break;
    case kLeft:
        if (caret_ == 0) break;
        // A line end counts as one step: from a line's start the caret goes to the CR before it,
        // never between CR and LF.
        if (text_[caret_ - 1] == '\n') caret_ -= 2;
        else --caret_;
        if (ctrl) caret_ = WordLeft(caret_);
        break;
    case kRight:
        if (caret_ >= length_) break;
        if (ctrl && text_[caret_] != '\r') caret_ = WordRight(caret_);
        else caret_ += text_[caret_] == '\r' ? 2 : 1;
        break;
    case kUp:
    case kDown: {
        if (ctrl) {
            if (event.key == kUp) {
                int pos = LineStart(caret_);
                while (pos > 0) {
                    pos = LineStart(pos - 2);
                    // A CR at a line's start marks an empty line. Ctrl+Up and Ctrl+Down go to the
                    // next empty line in their direction, or to the start or end of the text.
                    if (text_[pos] == '\r') break;
                }
                caret_ = pos;
            } else {
                int pos = caret_;
                for (;;) {
                    pos = NextLineStart(pos);
                    if (pos >= length_) {
                        pos = length_;
                        break;
                    }
                    if (text_[pos] == '\r') break;
                }
                caret_ = pos;
            }
            break;
        }
        int start = LineStart(caret_);
        int col = ColumnOf(caret_);
        int target;
        if (event.key == kUp) {
            if (start == 0) break;
            target = LineStart(start - 2);
        } else {
            target = NextLineStart(caret_);
            if (target > length_) break;
        }
        // Walks the target line until the old column is reached; a shorter line leaves the caret
        // at its end. The column is not remembered, so the next move starts from where the caret
        // then stands.
        int pos = target, c = 0;
        while (pos < length_ && text_[pos] != '\r') {
            int width = text_[pos] == '\t' ? (c / kTabWidth + 1) * kTabWidth - c : 1;
            if (c + width > col) break;
            c += width;
            ++pos;
        }
        caret_ = pos;
        break;
    }
    case kDelete:
        if (!IsReadOnly()) TypeChar(1);
        // TypeChar has already placed the caret and cleared the selection, so ExtendSelection is
        // skipped.
        return;
    default:
        return;
    }
    ExtendSelection(shift, wasShown);
}

// A key found in a table runs its command and goes no further; the first table that has it wins.
bool CTxtEdit::PreTranslateKey(const platform::KeyEvent& event) {
    for (int table : {kEditKeysTable, kEditCommandsTable}) {
        const platform::AcceleratorTable* t = platform::FindAccelerators(table);
        int command = t ? t->Translate(event) : 0;
        if (command) {
            RouteCommand(command);
            return true;
        }
    }
    return Window::PreTranslateKey(event);
}

// Finds the cell under a point, with the column counted from hoffset_. A point right of a
// character's middle belongs to the next edge: with edges 0, 8 and 20, x = 3 gives column 0 and x
// = 5 gives column 1. The estimate from charWidth_ stands only if there is no drawing context.
Point CTxtEdit::CellAt(Point p) {
    int row = std::clamp(p.y / lineHeight_, 0, rows_ - 1);
    int col = std::clamp((p.x - kLeftMargin + charWidth_ / 2) / charWidth_, 0, columns_ - 1);
    if (auto dc = GetDC()) {
        dc->SetFont(EditorFont(font_));
        std::vector<int> edges = CellEdges(*dc, CellsOf(RowStart(row), nullptr));
        int x = p.x - kLeftMargin;
        col = 0;
        while (col + 1 < static_cast<int>(edges.size()) && x >= (edges[col] + edges[col + 1]) / 2) ++col;
    }
    return Point{col, row};
}

// Empty until set. It is asked first on a double click; returning true takes the click, and no
// word is selected.
std::function<bool(CTxtEdit& editor, int line)> CTxtEdit::infoDoubleClick;

void CTxtEdit::OnMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    switch (event.action) {
    case MouseAction::LeftDown: {
        SetFocus();
        selShown_ = false;
        mouseCell_ = CellAt(event.point);
        CaretFromCell(mouseCell_.y, mouseCell_.x);
        anchor_ = caret_;
        // Capture keeps the moves coming when the pointer leaves the window, and the timer goes on
        // scrolling while it rests there; LeftUp ends both.
        SetCapture();
        dragging_ = true;
        SetTimer(kAutoScrollTimer, 500);
        PlaceCaret();
        Repaint();
        if (probeClick && owner_ && owner_->drawType == kDrawText) probeClick(*this, event.flags);
        break;
    }
    case MouseAction::Move: {
        if (!dragging_ || !(event.flags & (platform::kLeftButton | platform::kRightButton))) break;
        lastMouse_ = event.point;
        Rect client = ClientRect();
        if (event.point.y < 0) ScrollUp(1);
        else if (event.point.y >= client.bottom) ScrollDown(1);
        if (event.point.x < 0) ScrollLeft(1);
        else if (event.point.x >= client.right) ScrollRight(1);
        Point cell = CellAt(event.point);
        CaretFromCell(cell.y, cell.x);
        // A move within the same cell leaves the selection as it is, so a slight tremor during a
        // click selects nothing.
        if (!(cell == mouseCell_)) selShown_ = caret_ != anchor_;
        mouseCell_ = cell;
        PlaceCaret();
        Repaint();
        break;
    }
    case MouseAction::LeftUp:
        KillTimer(kAutoScrollTimer);
        dragging_ = false;
        ReleaseCapture();
        break;
    case MouseAction::LeftDouble:
        if (infoDoubleClick && infoDoubleClick(*this, LineFromChar(caret_))) break;
        if (!selShown_) {
            // Grows from the caret in both directions over identifier characters. If there are
            // none on either side, nothing is selected.
            int s = caret_, e = caret_;
            int ls = LineStart(caret_);
            while (s > ls && IsIdent(text_[s - 1])) --s;
            while (e < length_ && IsIdent(text_[e])) ++e;
            if (e > s) {
                anchor_ = s;
                caret_ = e;
                selShown_ = true;
            }
        }
        PlaceCaret();
        Repaint();
        break;
    case MouseAction::RightDown: SetFocus(); break;
    case MouseAction::Wheel:
        // With Ctrl the owner zooms the text (away from the user: Zoom-Out); else one
        // line a notch, down for a wheel turned toward the user.
        if ((event.flags & platform::kMouseCtrl) && owner_)
            owner_->ExecuteCommand(event.wheelDelta > 0 ? kCmdZoomOut : kCmdZoomIn);
        else if (event.wheelDelta <= 0)
            ScrollDown(1);
        else
            ScrollUp(1);
        break;
    default: break;
    }
}

void CTxtEdit::OnTimer(int id) {
    // A tick still pending after the button was released is ignored.
    if (id != kAutoScrollTimer || !dragging_) return;
    // The pointer rests outside the window: each tick scrolls on as a move there would.
    OnMouse(platform::MouseEvent{platform::MouseAction::Move, lastMouse_, platform::kLeftButton, 0});
}

void CTxtEdit::OnScroll(platform::ScrollBarKind bar, platform::ScrollCode code, int position) {
    using platform::ScrollCode;
    // As with paging keys, the caret's cell is noted first and restored after scrolling, so the
    // caret stays in the window and moves to other text. The selection is dropped.
    int row = static_cast<int>(std::count(text_.begin() + top_, text_.begin() + std::max(top_, caret_), '\n'));
    int col = ColumnOf(caret_) - hoffset_;
    if (bar == platform::ScrollBarKind::Vertical) {
        switch (code) {
        case ScrollCode::LineUp: ScrollUp(1); break;
        case ScrollCode::LineDown: ScrollDown(1); break;
        case ScrollCode::PageUp: selShown_ = false; ScrollUp(rows_); break;
        case ScrollCode::PageDown: selShown_ = false; ScrollDown(rows_); break;
        case ScrollCode::Top: GoToTop(); row = col = 0; break;
        case ScrollCode::Track:
        case ScrollCode::Bottom: {
            // Multiplying by vscale_ undoes the division made in UpdateScrollBars; the clamp then
            // keeps the line valid, so LineIndex below cannot give -1.
            int line = code == ScrollCode::Bottom ? GetLineCount() - 1 : position * vscale_;
            line = std::clamp(line, 0, GetLineCount() - 1);
            // A short way goes line by line through ScrollToLine; a longer one sets top_ and
            // firstLine_ directly and puts the caret at the new top.
            if (std::abs(line - firstLine_) < rows_) {
                ScrollToLine(line);
            } else {
                top_ = LineIndex(line);
                firstLine_ = line;
                caret_ = top_;
                row = 0;
                if (IsCreated()) BarPos(platform::ScrollBarKind::Vertical, firstLine_ / vscale_);
                Repaint();
            }
            break;
        }
        // Other codes leave before the caret and selection are touched.
        default: return;
        }
    } else {
        switch (code) {
        case ScrollCode::LineUp: ScrollLeft(1); break;
        case ScrollCode::LineDown: ScrollRight(1); break;
        case ScrollCode::PageUp: ScrollLeft(columns_); break;
        case ScrollCode::PageDown: ScrollRight(columns_); break;
        case ScrollCode::Track:
            if (position > hoffset_) ScrollRight(position - hoffset_);
            else ScrollLeft(hoffset_ - position);
            break;
        default: return;
        }
    }
    CaretFromCell(std::clamp(row, 0, rows_ - 1), std::max(0, col));
    selShown_ = false;
    anchor_ = caret_;
    PlaceCaret();
}

// The caret exists only while the editor has the focus, and it must be created before PlaceCaret
// can position it.
void CTxtEdit::OnSetFocus() {
    CreateCaret(platform::Size{2, lineHeight_});
    PlaceCaret();
    ShowCaret(true);
}

void CTxtEdit::OnKillFocus() { DestroyCaret(); }

// Setting kLoading makes OnSize ignore size changes that come while the window closes.
void CTxtEdit::OnClose() { flags_ |= kLoading; }

void CTxtEdit::OnSize(int width, int height) {
    if (flags_ & kLoading) return;
    Measure();
    // The new width may need no offset at all, so it starts again from 0; PlaceCaret at the end
    // scrolls right again if the caret requires it.
    if (hoffset_) hoffset_ = 0;
    UpdateScrollBars();
    Repaint();
    PlaceCaret();
}

void CTxtEdit::Repaint() {
    if (IsCreated()) Invalidate();
}

// --- Painting ----------------------------------------------------------------------------

void CTxtEdit::RedrawNow() {
    if (!IsCreated()) return;
    watchOnly_ = true;
    Invalidate();
    // Paints at once, while watchOnly_ is still set; an ordinary delayed paint would find it
    // cleared and draw everything.
    Update();
    watchOnly_ = false;
}

void CTxtEdit::OnEraseBackground(platform::DrawContext& dc) {
    if (watchOnly_) return;  // the watch values go over the text as it stands
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    int background = owner_ ? owner_->EditorBackgroundColour() : 15;
    Rect r = ClientRect();
    dc.FillRect(Rect{r.left, r.top, r.right + 1, r.bottom + 1}, SlotBrush(context, background));
}

// Draws the visible lines in layers: highlight, text and comment, then the selected text again on
// top. With watchOnly_ set, only the watch values are drawn.
void CTxtEdit::OnPaint(platform::DrawContext& dc) {
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    int background = owner_ ? owner_->EditorBackgroundColour() : 15;
    int textColour = owner_ ? owner_->EditorTextColour() : 0;
    int commentColour = owner_ ? owner_->EditorCommentColour() : 2;
    if (Slot(textColour).colour == Slot(background).colour) {
        // Text the colour of the background would vanish: take the opposite slot.
        textColour ^= 15;
        if (owner_) owner_->SetEditorTextColour(textColour);
    }
    dc.SetFont(EditorFont(font_));
    dc.SetBkOpaque(false);
    Rect clip = dc.ClipBox();
    Rect client = ClientRect();
    int selStart, selEnd;
    GetSel(selStart, selEnd);
    platform::Color highlight = platform::Rgb(51, 102, 204);
    int pos = top_;
    // One row more than rows_ covers the partly visible line at the bottom. Rows outside the clip
    // box are not drawn, but pos still has to pass them.
    for (int row = 0; row < rows_ + 1 && pos <= length_; ++row) {
        int y = row * lineHeight_;
        int end = LineEnd(pos);
        if (y + lineHeight_ >= clip.top && y < clip.bottom) {
            std::vector<int> source;  // text position of each cell
            std::string cells = CellsOf(pos, &source);
            int first = std::min(hoffset_, static_cast<int>(cells.size()));
            // The line is set as the face sets it; the caret and clicks use the same edges.
            std::vector<int> edges = CellEdges(dc, cells);
            // Counts the cells that begin left of the window's right edge, so a character cut by
            // the edge is still drawn.
            int shown = 0;
            while (shown + 1 < static_cast<int>(edges.size()) && kLeftMargin + edges[shown] < client.right) ++shown;
            int last = first + shown;
            std::string visible = cells.substr(first, last - first);
            size_t semicolon = visible.find(';');
            auto drawRun = [&](size_t from, const std::string& run) {
                dc.TextOut(Point{kLeftMargin + edges[from], y}, run);
            };
            // Selected cells.
            int a = -1, b = -1;
            // a and b enclose the selected cells, counted from the line's start; edges starts at
            // the first visible cell, hence the "- first" further down. A selected tab covers all
            // its cells, as they share one text position.
            if (!watchOnly_ && selShown_ && selEnd > pos && selStart <= end)
                for (int c = first; c < last; ++c)
                    if (source[c] >= selStart && source[c] < selEnd) {
                        if (a < 0) a = c;
                        b = c + 1;
                    }
            if (a >= 0)
                dc.FillRect(Rect{kLeftMargin + edges[a - first], y, kLeftMargin + edges[b - first], y + lineHeight_},
                            platform::Brush::Solid(highlight));
            auto drawPart = [&](size_t from, size_t to, int slot) {
                if (to <= from) return;
                dc.SetTextColor(GetColourFromSlot(context, slot));
                drawRun(from, visible.substr(from, to - from));
            };
            std::vector<WatchPiece> pieces;
            bool watches = semicolon != std::string::npos && ExpandWatchComment(visible.substr(semicolon), pieces);
            if (watches) {
                // The watch painter draws the comment itself, values in red; a watch-only
                // repaint draws nothing else.
                int x = kLeftMargin + edges[semicolon];
                for (const WatchPiece& piece : pieces) {
                    dc.SetTextColor(GetColourFromSlot(context, piece.value ? 9 : commentColour));
                    // A watch-only repaint does not erase the background, so the value is drawn
                    // opaque to cover the previous one.
                    if (watchOnly_ && piece.value) {
                        dc.SetBkOpaque(true);
                        dc.SetBkColor(GetColourFromSlot(context, background));
                    }
                    if (!watchOnly_ || piece.value) dc.TextOut(Point{x, y}, piece.text);
                    dc.SetBkOpaque(false);
                    // A value changes the comment's length, so from here on the pieces are placed
                    // by their measured widths and not by edges.
                    x += dc.TextExtent(piece.text).cx;
                }
                if (!watchOnly_) drawPart(0, semicolon, textColour);
            } else if (!watchOnly_) {
                if (semicolon == std::string::npos) {
                    drawPart(0, visible.size(), textColour);
                } else {
                    drawPart(0, semicolon, textColour);
                    drawPart(semicolon, visible.size(), commentColour);
                }
            }
            if (a >= 0) {
                // Selected text in the highlight text colour over the highlight.
                dc.SetTextColor(platform::Rgb(255, 255, 255));
                drawRun(static_cast<size_t>(a - first), cells.substr(a, b - a));
            }
        }
        // The last line ends at length_; what follows is the closing pair, which is not a line of
        // the document.
        if (end >= length_) break;
        pos = end + 2;
    }
}

}  // namespace ob7
