// Edit/Change/Font and Color of a schematic, and Move Text (Ctrl+B). With the text area as
// the input target they act on it; otherwise Font and Color act on the selected grid
// texts and on every attribute of the selected objects, and Move Text moves the selected
// grid texts into the text area.

#include "schematic/schematic_view.h"

#include "platform/clipboard.h"
#include "schematic/grid_text_clipboard.h"
#include "schematic/object_transfer.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

#include <algorithm>

namespace ob7 {

namespace {

// The rotation bits of a font's style byte.
constexpr uint8_t kRotationBits = 0x10 | 0x20 | 0x40;

const GridText* LastSelectedText(const CircuitDocument& doc)
{
    const GridText* last = nullptr;
    for (const auto& t : doc.gridTexts)
        if (t->state & 1)
            last = t.get();
    return last;
}

const CircuitObject* LastSelectedObject(const CircuitDocument& doc)
{
    const CircuitObject* last = nullptr;
    for (const auto& o : doc.objects)
        if (o->state & 1)
            last = o.get();
    return last;
}

}  // namespace

void CCirDraw::ChangeFont()
{
    if (!document)
        return;
    CircuitDocument& doc = *document;
    if (TextEditor() && IsTextFocus()) {
        if (RunFontDialogOnRecord(this, doc.textFont)) {
            SetTextAreaFont(nullptr, true);
            OnDocumentChanged();
        }
        textArea.SetFocus();
        return;
    }
    const GridText* text = LastSelectedText(doc);
    const CircuitObject* object = LastSelectedObject(doc);
    if (!text && !object)
        return;
    FontRecord font = doc.appearance.attributeText;
    if (text)
        font = ToFontRecord(text->font);
    else if (!object->attrs.empty())
        font = ToFontRecord(object->attrs.front().font);
    font.style &= static_cast<uint8_t>(~kRotationBits);
    if (!RunFontDialogOnRecord(this, font))
        return;
    BeginEditUndo("Font Change");
    const FontRef chosen = ToFontRef(font);
    for (auto& o : doc.objects)
        if (o->state & 1)
            for (AttrNode& a : o->attrs)
                a.font = chosen;
    for (auto& t : doc.gridTexts)
        if (t->state & 1) {
            const uint8_t rotation = t->font.style & kRotationBits;
            t->font = chosen;
            t->font.style = static_cast<uint8_t>((chosen.style & ~kRotationBits) | rotation);
        }
    OnDocumentChanged();
    Invalidate();
}

void CCirDraw::ChangeColour()
{
    if (!document)
        return;
    CircuitDocument& doc = *document;
    if (TextEditor() && IsTextFocus()) {
        OnTextColor();
        return;
    }
    const GridText* text = LastSelectedText(doc);
    const CircuitObject* object = LastSelectedObject(doc);
    if (!text && !object)
        return;
    BeginEditUndo("Color Change");
    uint8_t colour = text ? text->font.colour : object->style.colour;
    if (!RunColourSheet(this, colour))
        return;
    for (auto& o : doc.objects)
        if (o->state & 1) {
            for (AttrNode& a : o->attrs)
                a.font.colour = colour;
            o->style.colour = colour;
            if (o->style.fillColour != kNoColor)
                o->style.fillColour = colour;
        }
    for (auto& t : doc.gridTexts)
        if (t->state & 1)
            t->font.colour = colour;
    OnDocumentChanged();
    Invalidate();
}

void CCirDraw::MoveText()
{
    CommitInPlaceEdit();
    const int pane = GetActivePane();
    PageRecord* record = PanePageRecord(pane);
    if (!document || !record || !EditingAllowed())
        return;
    CircuitDocument& doc = *document;
    int start = 0, end = 0;
    if (textArea.IsCreated())
        textArea.GetSel(start, end);
    if (TextEditor() && IsTextFocus() && end > start) {
        // The selected lines become grid texts at the page's last-used grid point.
        BeginEditUndo("Move Text");
        // The step keeps the text area too: its own edits here are no steps of their own.
        ++undoLock;
        textArea.Cut();
        --undoLock;
        TextAreaToEditClipboard();
        // The first text stands at the point.
        int32_t top = 0;
        if (!EditClipboard().gridTexts.empty())
            top = EditClipboard().gridTexts.front()->y;
        InsertClipboardAt(std::max(1, record->gridX), std::max(0, std::max(1, record->gridY) - top), 0);
        platform::clipboard::Clear();
        EditClipboard() = {};
        // The drawing takes the pane the text area had.
        if (!(textPane & kNoTextPane) && (textPane & 0xfff) == GetActivePane())
            SetActivePane(textPane & 0xfff, true);
        SetFocus();
        return;
    }
    BeginEditUndo("Move Text");
    if (const GridText* text = LastSelectedText(doc); text && text->page == ActivePage()) {
        record->gridX = text->x;
        record->gridY = text->y;
    }
    // The selected grid texts go, one a line, to the end of the text area, selected there.
    SetSelection(1, 0);
    if (CountSelected(2)) {
        // Each text on a line of its own, the first on a fresh line of the text area.
        std::string lines = GridTextsToText(doc.gridTexts);
        const int length = textArea.GetTextLength();
        SyncTextToDocument();
        if ((doc.text.empty() || doc.text.back() == '\n') && lines.rfind("\r\n", 0) == 0)
            lines.erase(0, 2);
        platform::clipboard::Clear();
        platform::clipboard::SetText(lines);
        DeleteSelection(1);
        ++undoLock;
        textArea.SetSel(length, length);
        textArea.Paste();
        textArea.SetSel(length, textArea.GetTextLength());
        --undoLock;
        OnDocumentChanged();
        Invalidate();
    }
    platform::clipboard::Clear();
    EditClipboard() = {};
    if (textPane & kNoTextPane)
        SetActivePane(textPane & 0xfff, true);
    textArea.SetFocus();
}

void CCirDraw::InstallTextStyleCommands()
{
    OnCommand(kCmdTextFont, [this](int) { ChangeFont(); });
    OnCommand(kCmdTextColour, [this](int) { ChangeColour(); });
    for (int id : {kCmdTextFont, kCmdTextColour})
        OnUpdate(id, [this](platform::CommandUI& ui) {
            const bool notWire = document && std::any_of(document->objects.begin(), document->objects.end(), [](const auto& o) {
                return (o->state & 1) && o->kind != OK_WIRE;
            });
            ui.Enable((TextEditor() && IsTextFocus()) || CountSelected(2) > 0 || notWire);
        });
    OnCommand(kCmdMoveText, [this](int) { MoveText(); });
    OnUpdate(kCmdMoveText, [](platform::CommandUI& ui) { ui.Enable(); });
    OnCommand(kCmdResetNodePositions, [this](int) { ResetNodePositions(); });
    OnUpdate(kCmdResetNodePositions, [this](platform::CommandUI& ui) {
        ui.Enable(document && EditingAllowed() && !Shell.digitalPathDialogOpen);
    });
}

}  // namespace ob7
