/*
 * Runs the schematic window: it measures what is drawn on a page, keeps a zoom and scroll position
 * for each pane in the page's record, and turns commands, keys, mouse events and paint requests
 * into work on them. The constructor ties command ids to handlers, and the key tables translate
 * keys into those same ids. Measurements are cached until the document, its change count, the
 * selected grid texts or the page count differ, and fitting and zooming read that cache.
 * OnDocumentShown must run for a new document before its panes are used, since it supplies a first
 * page, bounds the kept views and fits the panes that have none. A pane marked in fitted_ is
 * fitted again on resize until a scroll or zoom clears the mark.
 */
#include "schematic/schematic_find.h"
#include "schematic/schematic_view.h"

#include "schematic/attribute_dialog.h"

#include "circuit/node_numbering.h"
#include "circuit/views/circuit_window.h"
#include "libraries/component_def.h"
#include "libraries/component_editor_open.h"
#include "libraries/shape_edit.h"
#include "platform/accelerator.h"
#include "platform/draw_context.h"
#include "schematic/drag_tracker.h"
#include "schematic/object_bounds.h"
#include "schematic/page_tab_bar.h"
#include "schematic/part_painting.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ob7 {

namespace {

// Scales in world units per pixel, from the most zoomed-out to the most zoomed-in.
constexpr double kZoomTable[9] = {8.0, 4.0, 8.0 / 3.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 0.25};
// A fitted page is never magnified beyond this entry (two pixels a drawing unit).
constexpr int kFitZoomLimit = 7;
// Pixels kept free around a fitted drawing.
constexpr int kFitMargin = 16;
// One wheel notch or scroll-bar line (world units).

// The entry of a scale in the zoom table, by its hundredths; the entry of 1.0 when none.
int ZoomIndex(double scale)
{
    // Truncating to hundredths lets a thirds scale match even if it was stored with less
    // precision: 8/3 and 2.666 both give 266.
    for (int i = 0; i < 9; ++i)
        if (static_cast<long>(kZoomTable[i] * 100) == static_cast<long>(scale * 100))
            return i;
    // An unlisted scale such as 3.0 therefore steps as if it were 1.0: zooming in gives 2/3,
    // zooming out 4/3.
    return 5;
}

// Grows r to take in one point. The first point replaces whatever r held, so a zeroed rectangle
// does not pull the origin into the result: (80, 40) then (16, 96) gives 16, 40, 80, 96.
void Widen(Rect32& r, bool& any, int32_t x, int32_t y)
{
    if (!any) {
        r = {x, y, x, y};
        any = true;
        return;
    }
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
}

}  // namespace

// Unites the points of everything on the page, in world units, at 8 to a grid step. It returns
// false and leaves extents untouched when the page has nothing on it, so callers must test the
// result before using the rectangle.
bool PageDrawingExtents(const CircuitDocument& doc, int page, Rect32& extents)
{
    bool any = false;
    for (const auto& o : doc.objects) {
        if (o->page != page)
            continue;
        if (o->kind == OK_COMPONENT) {
            const int32_t x = o->coords[0] * 8, y = o->coords[1] * 8;
            Widen(extents, any, x, y);
            // A part without a definition, or with the AutoMacroShape, has no box to add; its
            // anchor still counts, and so do its pins if it has a definition.
            const Shape* shape = o->def ? o->def->shape : nullptr;
            if (shape && shape != AutoMacroShape) {
                const Rect32& b = shape->box;
                // Turning a part can make either corner the lesser one. Widen takes minimum and
                // maximum anew, so the corners may arrive in any order.
                for (Point32 corner : {Point32{b.left, b.top}, Point32{b.right, b.bottom}}) {
                    Point32 p = OrientAndOffsetPoint(o->rotation, corner.x, corner.y, x, y);
                    Widen(extents, any, p.x, p.y);
                }
            }
            for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
                int32_t px = 0, py = 0;
                // Pin positions come back in grid steps, unlike the shape box, which is used in
                // world units as it stands; hence the factor 8 on the next line.
                GetPinPosition(*o, pin, px, py);
                Widen(extents, any, px * 8, py * 8);
            }
        } else {
            // Every other kind of object is measured by its two end points alone, held in coords 0
            // to 3.
            Widen(extents, any, o->coords[0] * 8, o->coords[1] * 8);
            Widen(extents, any, o->coords[2] * 8, o->coords[3] * 8);
        }
    }
    for (const auto& t : doc.gridTexts)
        if (t->page == page) {
            // Room for a line of text right of and below the anchor.
            Widen(extents, any, t->x * 8, t->y * 8);
            // An estimate of 8 units a character and 16 down, without asking the font: four
            // characters at grid 10, 5 reach from 80, 40 to 112, 56.
            Widen(extents, any, t->x * 8 + 8 * static_cast<int32_t>(t->text.size()), t->y * 8 + 16);
        }
    return any;
}

// A selected grid text is measured with room for its frame, and selecting does not
// change the drawing: the extents are those of the grid texts selected as well.
static uint64_t GridTextSelectionStamp(const CircuitDocument& doc)
{
    // The stamp folds the indices of the selected texts in order. Adding 1 to the index keeps a
    // selected first text apart from no selection: none gives 0, the first alone 1, the first two
    // 1000005. Overflow simply wraps, as the type is unsigned.
    uint64_t stamp = 0;
    for (size_t i = 0; i < doc.gridTexts.size(); ++i)
        if (doc.gridTexts[i]->state & 1)
            stamp = stamp * 1000003u + i + 1;
    return stamp;
}

// Measures a page on first request and returns the stored result afterwards. The reference points
// into pageExtents_, so it must not be held across anything that may renew or replace that vector.
// A page out of range yields a shared empty result whose any is expected to be false.
const CCirDraw::PageExtents& CCirDraw::CachedPageExtents(int page)
{
    static const PageExtents kNone;
    if (!document || page < 0 || page >= static_cast<int>(document->pages.size()))
        return kNone;
    const uint64_t selection = GridTextSelectionStamp(*document);
    // The page count is compared as well, which keeps the index below within the vector even if
    // pages were added without a new change count.
    if (extentsDocument_ != document.get() || extentsChangeCount_ != document->changeCount ||
        extentsSelection_ != selection || pageExtents_.size() != document->pages.size()) {
        extentsDocument_ = document.get();
        extentsChangeCount_ = document->changeCount;
        extentsSelection_ = selection;
        // All pages are forgotten together, but each is measured again only when it is asked for.
        pageExtents_.assign(document->pages.size(), std::nullopt);
    }
    std::optional<PageExtents>& e = pageExtents_[static_cast<size_t>(page)];
    if (!e) {
        e.emplace();
        // Both measurements are taken in one go, so an entry that exists holds the drawing extents
        // and the page bounds of the same state.
        e->any = PageDrawingExtents(*document, page, e->drawing);
        PageBounds(*document, page, false, e->bounds, nullptr);
    }
    return *e;
}

// Hands out a copy of the cache if it still describes the document, and an empty vector otherwise.
// It measures nothing itself, so pages not yet asked for are nullopt in the copy.
std::vector<std::optional<CCirDraw::PageExtents>> CCirDraw::KnownPageExtents() const
{
    if (!document || extentsDocument_ != document.get() || extentsChangeCount_ != document->changeCount ||
        extentsSelection_ != GridTextSelectionStamp(*document))
        return {};
    return pageExtents_;
}

// Takes over measurements made elsewhere, such as those from KnownPageExtents, and stamps them as
// current. Only the page count is checked, so the caller must make sure that they describe this
// document in its present state.
void CCirDraw::AdoptPageExtents(std::vector<std::optional<PageExtents>> extents)
{
    if (!document || extents.size() != document->pages.size())
        return;
    pageExtents_ = std::move(extents);
    extentsDocument_ = document.get();
    extentsChangeCount_ = document->changeCount;
    extentsSelection_ = GridTextSelectionStamp(*document);
}

// The keys the drawing shares with its text area.
std::vector<platform::Accelerator> SharedKeys()
{
    using namespace platform;
    // These entries go into both key tables below, so a key added here works with the focus in the
    // drawing and in the text area alike.
    return {
        {key::kPrior, kCtrlDown, kCmdPreviousTab},
        {key::kNext, kCtrlDown, kCmdNextTab},
        {'G', kCtrlDown, kCmdToggleDrawingText},
        {'B', kCtrlDown, kCmdMoveText},
    };
}

// The schematic's own keys, tried after the drawing windows' table.
const platform::AcceleratorTable* SchematicAccelerators()
{
    // The table is built and registered on the first call and found by its number afterwards. The
    // number must differ from the one in TextAreaAccelerators, because both are looked up through
    // the same function.
    constexpr int kTable = 505;
    if (!platform::FindAccelerators(kTable)) {
        using namespace platform;
        std::vector<Accelerator> keys = SharedKeys();
        keys.insert(keys.end(), {
            {key::kHome, kCtrlDown, kCmdScrollHome},
            {key::kEnd, kCtrlDown, kCmdScrollEnd},
            {key::kLeft, kCtrlDown, kCmdScrollLineLeft},
            {key::kRight, kCtrlDown, kCmdScrollLineRight},
            {key::kUp, kCtrlDown, kCmdScrollLineUp},
            {key::kDown, kCtrlDown, kCmdScrollLineDown},
            {key::kPrior, 0, kCmdScrollPageUp},
            {key::kNext, 0, kCmdScrollPageDown},
            {key::kPrior, kAltDown, kCmdScrollPageLeft},
            {key::kNext, kAltDown, kCmdScrollPageRight},
            {'R', kCtrlDown | kShiftDown, kCmdRubberbanding},
            {'R', kCtrlDown, kCmdRotateBox},
            {'M', kCtrlDown, kCmdMakeMacro},
            {'A', kCtrlDown, kCmdSelectAll},
            {key::kDelete, kCtrlDown, kCmdClearCutWire},
            // The clipboard keys of the drawing.
            {'C', kCtrlDown, kCmdCopy}, {key::kInsert, kCtrlDown, kCmdCopy},
            {'V', kCtrlDown, kCmdPaste}, {key::kInsert, kShiftDown, kCmdPaste},
            {'X', kCtrlDown, kCmdCut}, {key::kDelete, kShiftDown, kCmdCut},
            {key::kDelete, 0, kCmdClear},
            {'Z', kCtrlDown, kCmdUndo}, {key::kBack, kAltDown, kCmdUndo},
            {'Y', kCtrlDown, kCmdRedo},
            // The sliders of Dynamic DC.
            {key::kUp, 0, kCmdSliderUp}, {key::kDown, 0, kCmdSliderDown},
        });
        RegisterAccelerators(AcceleratorTable(kTable, std::move(keys)));
    }
    return platform::FindAccelerators(kTable);
}

// While the text area has the focus only the shared keys are the schematic's; the others
// are the editor's own.
const platform::AcceleratorTable* TextAreaAccelerators()
{
    constexpr int kTable = 517;
    if (!platform::FindAccelerators(kTable))
        platform::RegisterAccelerators(platform::AcceleratorTable(kTable, SharedKeys()));
    return platform::FindAccelerators(kTable);
}

CCirDraw::CCirDraw()
{
    drawType = kDrawSchematic;
    flags |= kDrawPreviewable;
    AddAccelerators(SchematicAccelerators());
    auto always = [](platform::CommandUI& ui) { ui.Enable(); };
    for (int command : {kCmdSplitHorizontal, kCmdSplitVertical, kCmdRemoveSplits}) {
        OnCommand(command, [this](int id) { SplitCommand(id); });
        OnUpdate(command, always);
    }
    OnCommand(kCmdToggleDrawingText, [this](int) {
        // textPane can carry the kNoTextPane bit besides the pane itself; the mask removes it, so
        // the command also works while that bit is set.
        SetActivePane(textPane & ~kNoTextPane, true);
        activePane = GetActivePane();
    });
    OnUpdate(kCmdToggleDrawingText, always);
    OnCommand(kCmdPreviousTab, [this](int) { StepTab(false); });
    OnCommand(kCmdNextTab, [this](int) { StepTab(true); });
    // InstallScrollKeys passes over these two ids when it enables its range of commands, so their
    // updates are set here.
    OnUpdate(kCmdPreviousTab, always);
    OnUpdate(kCmdNextTab, always);
    // Space turns what is being dragged; otherwise it goes between Select and the last mode.
    OnCommand(kCmdToggleLastMode, [this](int) {
        if (drag_.active)
            RotateDraggedSelection();
        else
            ToggleLastMode();
    });
    OnCommand(kCmdAddPage, [this](int) {
        // The current page count is the index just past the last page, so the new page goes to the
        // end.
        if (document)
            AddPage(static_cast<int>(document->pages.size()), "");
    });
    OnUpdate(kCmdAddPage, [](platform::CommandUI& ui) { ui.Enable(Shell.analysisKind == -1 && !Shell.digitalPathDialogOpen); });
    InstallViewOptionCommands();
    InstallEditCommands();
    InstallRenameCommands();
    InstallDigitalPathCommands();
    InstallTextStyleCommands();
    InstallAttributeCommands(*this);
    InstallBoxCommands();
    InstallPageCommands();
    InstallFlagCommands();
    InstallScrollKeys();
    InstallSliderKeys();
    InstallSchematicFindCommands(*this);
    OnCommand(kCmdPrintPreview, [this](int) { PrintPreview(); });
    OnUpdate(kCmdPrintPreview, [](platform::CommandUI& ui) {
        // Preview is open with no analysis chosen, with one chosen but not active, or in Dynamic
        // DC, and never while the digital path dialog is open.
        ui.Enable(!Shell.digitalPathDialogOpen && (Shell.analysisKind == -1 || !RunActive() || Shell.dynamicDC));
    });
    // The zoom steps stop at the ends of the table.
    OnUpdate(kCmdZoomIn, [this](platform::CommandUI& ui) {
        const PageRecord* record = PanePageRecord(GetActivePane());
        // 0.25 is the last entry of kZoomTable and exact in binary, so comparing directly is
        // reliable; the same holds for 8.0 below. Without a page record the command stays enabled,
        // and ZoomPane then does nothing.
        ui.Enable(!record || record->zoom[GetActivePane()] != 0.25);
    });
    OnUpdate(kCmdZoomOut, [this](platform::CommandUI& ui) {
        const PageRecord* record = PanePageRecord(GetActivePane());
        ui.Enable(!record || record->zoom[GetActivePane()] != 8.0);
    });
}

CCirDraw::~CCirDraw()
{
    CloseDigitalPaths();
}

// Returns true when the key has been used up as a command. With the focus in the text area the
// short shared table is asked first, then the table from Accelerators(), which may be null; the
// base class's handling is bypassed.
bool CCirDraw::PreTranslateKey(const platform::KeyEvent& event)
{
    if (!textArea.HasFocus())
        return CCTDraw::PreTranslateKey(event);
    int command = TextAreaAccelerators()->Translate(event);
    if (!command && Accelerators())
        command = Accelerators()->Translate(event);
    // Zero means that neither table knows the key; false leaves it to be handled as an ordinary
    // key.
    if (!command)
        return false;
    ExecuteCommand(command);
    return true;
}

void CCirDraw::OnKeyDown(const platform::KeyEvent& event)
{
    // Space on the drawing itself; in the text area it is typed.
    if (event.key == platform::key::kSpace && event.modifiers == 0) {
        ExecuteCommand(kCmdToggleLastMode);
        return;
    }
    CCTDraw::OnKeyDown(event);
}

// Gives the address of the switch behind a command, or null for any other id. The handlers in
// InstallViewOptionCommands dereference the result unchecked, so a command added to their list
// needs a case here too.
bool* CCirDraw::ViewOptionSwitch(int command)
{
    switch (command) {
    case kCmdShowCurrents: return &showCurrents;
    case kCmdShowPower: return &showPower;
    case kCmdShowConditions: return &showConditions;
    default: return nullptr;
    }
}

// Turns off all display of run values and drops the values themselves. Unlike the node voltages
// command, it clears the bit without marking the document modified.
void CCirDraw::EndDynamicDisplay()
{
    showCurrents = showPower = showConditions = false;
    viewOptions &= ~kViewNodeVoltages;
    values.clear();
    Invalidate();
}

// Points into the document's title block, so the result is good only while that document lives. It
// is null without a document, which the callers use to ignore or disable the command.
int32_t* CCirDraw::TitleBlockOption(int command)
{
    if (!document)
        return nullptr;
    if (command == kCmdViewBorder)
        return &document->titleBlock.border;
    if (command == kCmdViewTitle)
        return &document->titleBlock.show;
    return nullptr;
}

void CCirDraw::InstallViewOptionCommands()
{
    // Options/View: each command flips one bit of viewOptions.
    static constexpr std::pair<int, int> kBits[] = {
        {kCmdViewAttributeText, kViewAttributeText}, {kCmdViewGridText, kViewGridText},
        {kCmdViewNodeNumbers, kViewNodeNumbers},     {kCmdViewNodeVoltages, kViewNodeVoltages},
        {kCmdViewPinConnections, kViewPinConnections}, {kCmdCrossHair, kViewCrossHair},
        {kCmdViewGrid, kViewGrid},
    };
    // Node voltages and the operating-point texts have values only while an analysis is on.
    auto valuesPresent = [this] { return RunValuesShown(); };
    for (const auto& [command, bit] : kBits) {
        // The init-capture copies the bit into each handler, since a C++17 lambda cannot capture a
        // structured binding directly.
        OnCommand(command, [this, bit = bit](int) {
            CommitInPlaceEdit();
            viewOptions ^= bit;
            if (bit == kViewCrossHair) {
                // Off, no hold stays behind to hide it once it is on again.
                if (!(viewOptions & kViewCrossHair)) {
                    ReleaseAllCrosshairHolds();
                    DrawCrosshairAtCursor({-1, -1});
                }
            } else {
                // The crosshair needs only its own redraw, handled above; the other options go
                // through renumbering and a repaint of the panes.
                ViewOptionChanged();
            }
            KeepPaneSettings();
            // A view option counts as a change to the circuit, whereas a zoom only calls
            // KeepPaneSettings.
            SetModified(1);
        });
        OnUpdate(command, [this, bit = bit, valuesPresent](platform::CommandUI& ui) {
            ui.Enable(!Shell.digitalPathDialogOpen && (bit != kViewNodeVoltages || valuesPresent()));
            ui.SetCheck((viewOptions & bit) ? 1 : 0);
        });
    }
    // Border and Title belong to the circuit's title block, which the printout draws.
    for (int command : {kCmdViewBorder, kCmdViewTitle}) {
        OnCommand(command, [this](int id) {
            // The option is looked up each time the command runs, because the document may have
            // been replaced since the handler was installed.
            int32_t* option = TitleBlockOption(id);
            if (!option)
                return;
            CommitInPlaceEdit();
            *option = *option ? 0 : 1;
            ViewOptionChanged();
            SetModified(1);
        });
        OnUpdate(command, [this](platform::CommandUI& ui) {
            const int32_t* option = TitleBlockOption(ui.Id());
            ui.Enable(option && !Shell.digitalPathDialogOpen);
            ui.SetCheck(option && *option ? 1 : 0);
        });
    }
    for (int command : {kCmdShowCurrents, kCmdShowPower, kCmdShowConditions}) {
        OnCommand(command, [this](int id) {
            bool* on = ViewOptionSwitch(id);
            *on = !*on;
            Invalidate();
        });
        OnUpdate(command, [this, valuesPresent](platform::CommandUI& ui) {
            ui.Enable(valuesPresent());
            ui.SetCheck(*ViewOptionSwitch(ui.Id()) ? 1 : 0);
        });
    }
}

void CCirDraw::ViewOptionChanged()
{
    // Nodes are numbered before the panes are invalidated, so the repaint that follows finds the
    // numbers up to date.
    if (document)
        NumberSchematicNodes(*document, false);
    for (int pane = 0; pane < 4; ++pane)
        if (IsPaneVisible(pane) && !IsTextPane(pane))
            Invalidate(PaneRect(pane));
}

// Prepares the window for a document just put into it. The steps depend on one another: a page
// must exist and the pane settings must be taken before views are bounded and fitted, and scroll
// bars are set up last, from the final views.
void CCirDraw::OnDocumentShown()
{
    if (!document)
        return;
    if (document->pages.empty()) {
        document->pages.emplace_back();
        document->pages.back().name = "Page 1";
    }
    RecountPartNames();
    TakePaneSettings();
    // A document read again may stand where the last one stood.
    extentsDocument_ = nullptr;
    activePane = GetActivePane() < 0 ? kMainPane : GetActivePane();
    NumberSchematicNodes(*document, true);
    // A kept view stays within the page's scroll range.
    for (int pane = 0; pane < 4; ++pane) {
        // A view kept with the document is not a fitted one, so resizing must leave it alone.
        // Clearing the mark for every pane comes before FitPanesWithoutView, which sets it again
        // for those it fits.
        fitted_[pane] = false;
        if (PageRecord* record = PanePageRecord(pane); record && record->hasView[pane]) {
            const Point32 limit = ScrollLimits(pane);
            record->scrollX[pane] = std::clamp(record->scrollX[pane], 0, limit.x);
            record->scrollY[pane] = std::clamp(record->scrollY[pane], 0, limit.y);
        }
    }
    FitPanesWithoutView();
    LayoutPaneWindows(false);
    UpdateAllPaneScrollBars();
    Invalidate();
}

void CCirDraw::OnSize(int width, int height)
{
    // A window without area, as when minimised, has nothing to fit to; returning here keeps the
    // fitted views as they were.
    if (width <= 0 || height <= 0)
        return;
    for (int pane = 0; pane < 4; ++pane)
        if (fitted_[pane] && IsPaneVisible(pane) && !IsTextPane(pane))
            FitPageToPane(pane);
    LayoutPaneWindows(true);
    UpdateAllPaneScrollBars();
}

// Chooses the largest allowed zoom at which the drawing fits the pane and centres the drawing
// there. It neither repaints nor sets fitted_; callers that want the pane to follow later resizes
// set the mark themselves.
void CCirDraw::FitPageToPane(int pane)
{
    if (!document || pane < 0 || pane > 3)
        return;
    const int page = panePage[pane];
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    PageRecord& record = document->pages[static_cast<size_t>(page)];
    // Set before the return for an empty page, so that page too counts as having a view: scale 1
    // at the origin.
    record.hasView[pane] = true;
    const platform::Rect r = PaneRect(pane);
    // The floor of 1 keeps the room positive in a pane narrower or lower than its two margins.
    const int w = std::max(1, r.right - r.left - 2 * kFitMargin), h = std::max(1, r.bottom - r.top - 2 * kFitMargin);
    const PageExtents& cached = CachedPageExtents(page);
    const Rect32 e = cached.drawing;
    if (!cached.any) {
        record.zoom[pane] = 1.0;
        record.scrollX[pane] = record.scrollY[pane] = 0;
        return;
    }
    // Entry 0, the most zoomed-out, stands when nothing fits; the drawing then runs over the
    // pane's edges.
    int chosen = 0;
    // Searches from the most magnified allowed entry outwards and takes the first that fits. A
    // 1600 by 800 drawing with 800 by 600 pixels of room passes over 0.5 to 4/3 and stops at 2.0,
    // where it needs 800 by 400.
    for (int i = kFitZoomLimit; i >= 0; --i)
        if ((e.right - e.left) / kZoomTable[i] <= w && (e.bottom - e.top) / kZoomTable[i] <= h) {
            chosen = i;
            break;
        }
    const double s = kZoomTable[chosen];
    record.zoom[pane] = s;
    const int32_t cx = e.left + (e.right - e.left) / 2, cy = e.top + (e.bottom - e.top) / 2;
    // Asked only after the new zoom is in the record, so the limits can take it into account.
    const Point32 limit = ScrollLimits(pane);
    // Half the pane's width in world units is taken from the drawing's centre. With the centre at
    // 1600, scale 2 and a pane 832 pixels wide, the left edge comes to 1600 - 832 = 768, if the
    // limit allows.
    record.scrollX[pane] = std::clamp(cx - static_cast<int32_t>(s * 0.5 * (r.right - r.left)), 0, limit.x);
    record.scrollY[pane] = std::clamp(cy - static_cast<int32_t>(s * 0.5 * (r.bottom - r.top)), 0, limit.y);
}

// Brings the drawing into view in a pane, turning a text pane back to its page first. If the whole
// drawing is already in sight, nothing moves.
void CCirDraw::ShowDrawingInPane(int pane)
{
    if (!document || pane < 0 || pane > 3)
        return;
    if (IsTextPane(pane))
        ShowTab(pane, panePage[pane]);
    const PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    const PageExtents& cached = CachedPageExtents(panePage[pane]);
    if (!record || r.right <= r.left || r.bottom <= r.top || !cached.any)
        return;
    const Rect32 e = cached.drawing;
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const int32_t x = record->scrollX[pane], y = record->scrollY[pane];
    // Compared in world units: a pane 400 pixels wide at scale 2, scrolled to 100, shows 100 to
    // 900.
    if (e.left >= x && e.right <= x + s * (r.right - r.left) && e.top >= y && e.bottom <= y + s * (r.bottom - r.top))
        return;
    // A drawing that fits at full size or larger is fitted to the pane, as a new window
    // shows it; a larger one keeps its zoom and shows its top-left corner.
    if (e.right - e.left <= r.right - r.left - 2 * kFitMargin && e.bottom - e.top <= r.bottom - r.top - 2 * kFitMargin) {
        FitPageToPane(pane);
        fitted_[pane] = true;
        UpdatePaneScrollBars(pane);
        Invalidate(r);
    } else if (!ScrollPane(pane, std::max(0, e.left - kFitMargin), std::max(0, e.top - kFitMargin))) {
        // ScrollPane repaints only if the position changed; when it did not, the repaint is asked
        // for here.
        Invalidate(r);
    }
    KeepPaneSettings();
}

void CCirDraw::FitPanesWithoutView()
{
    for (int pane = 0; pane < 4; ++pane) {
        const PageRecord* record = PanePageRecord(pane);
        // hasView is kept for each pane within the page record, so two panes on one page can have
        // separate views.
        if (record && !record->hasView[pane] && IsPaneVisible(pane) && !IsTextPane(pane)) {
            FitPageToPane(pane);
            fitted_[pane] = true;
        }
    }
}

// Gives the record of the page a pane shows, or null for a missing document, a pane such as -1, or
// a page out of range. The pointer goes into document->pages and is lost when that vector grows.
PageRecord* CCirDraw::PanePageRecord(int pane)
{
    if (!document || pane < 0 || pane > 3)
        return nullptr;
    const int page = panePage[pane];
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return nullptr;
    return &document->pages[static_cast<size_t>(page)];
}

// Moves a pane to a position in world units, held within the scroll limits; -1 for h or v leaves
// that direction as it is. Returns true only if the view moved.
bool CCirDraw::ScrollPane(int pane, int32_t h, int32_t v)
{
    PageRecord* record = PanePageRecord(pane);
    if (!record)
        return false;
    const Point32 limit = ScrollLimits(pane);
    if (h == -1)
        h = record->scrollX[pane];
    if (v == -1)
        v = record->scrollY[pane];
    h = std::clamp(h, 0, limit.x);
    v = std::clamp(v, 0, limit.y);
    // Leaving before fitted_ is cleared means that a scroll against the edge does not stop a
    // fitted pane from following the window's size.
    if (h == record->scrollX[pane] && v == record->scrollY[pane])
        return false;
    fitted_[pane] = false;
    record->scrollX[pane] = h;
    record->scrollY[pane] = v;
    UpdatePaneScrollBars(pane, &limit);
    Invalidate(PaneRect(pane));
    return true;
}

void CCirDraw::ZoomStep(int command)
{
    CommitInPlaceEdit();
    // With the text area in focus the zoom is left to the base class; otherwise the active pane's
    // drawing is zoomed about its centre.
    if (IsTextPane(GetActivePane()) && textArea.HasFocus()) {
        CCTDraw::ZoomStep(command);
        return;
    }
    ZoomPane(GetActivePane(), command, std::nullopt);
}

void CCirDraw::ZoomStepAt(int command, platform::Point pixel)
{
    const int pane = PaneFromPoint(pixel);
    // A point outside the drawing panes cannot serve as a fixed point, so the step falls back to
    // the active pane.
    if (pane < 0 || IsTextPane(pane)) {
        ZoomStep(command);
        return;
    }
    CommitInPlaceEdit();
    ZoomPane(pane, command, pixel);
}

// Moves a pane one entry along kZoomTable, keeping either the given pixel or the centre of the
// visible drawing in place. Any command other than kCmdZoomIn zooms out.
void CCirDraw::ZoomPane(int pane, int command, std::optional<platform::Point> pixel)
{
    PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!record || w <= 0 || h <= 0)
        return;
    const double old = record->zoom[pane];
    // The index is held within the table, so a step past either end gives the old scale and the
    // function returns unchanged.
    const int index = std::clamp(ZoomIndex(old) + (command == kCmdZoomIn ? 1 : -1), 0, 8);
    const double scale = kZoomTable[index];
    if (scale == old)
        return;
    // The centre of the part of the drawing the pane shows stays in the centre.
    Rect32 shown{record->scrollX[pane], record->scrollY[pane], record->scrollX[pane] + static_cast<int32_t>(w * old),
                 record->scrollY[pane] + static_cast<int32_t>(h * old)};
    // Cutting the view down to the drawing keeps empty paper from shifting the centre. If the two
    // do not meet, the centre falls between them: a view of 0 to 800 and a drawing of 1000 to 1200
    // give 900.
    if (const PageExtents& cached = CachedPageExtents(panePage[pane]); cached.any) {
        const Rect32& e = cached.drawing;
        shown.left = std::max(shown.left, e.left);
        shown.top = std::max(shown.top, e.top);
        shown.right = std::min(shown.right, e.right);
        shown.bottom = std::min(shown.bottom, e.bottom);
    }
    const int32_t cx = std::max(0, shown.left + (shown.right - shown.left) / 2);
    const int32_t cy = std::max(0, shown.top + (shown.bottom - shown.top) / 2);
    fitted_[pane] = false;
    record->zoom[pane] = scale;
    if (pixel) {
        // The drawing's point under the pixel stays under it.
        const int dx = pixel->x - r.left, dy = pixel->y - r.top;
        // With scroll 200 and a pixel 100 into the pane at scale 1, the point is 300. At scale 2/3
        // those 100 pixels cover 67 units, so the new scroll is 233.
        const int32_t x = record->scrollX[pane] + static_cast<int32_t>(std::lround(dx * old));
        const int32_t y = record->scrollY[pane] + static_cast<int32_t>(std::lround(dy * old));
        record->scrollX[pane] = std::max(0, x - static_cast<int32_t>(std::lround(dx * scale)));
        record->scrollY[pane] = std::max(0, y - static_cast<int32_t>(std::lround(dy * scale)));
    } else {
        record->scrollX[pane] = std::max(0, cx - static_cast<int32_t>(scale * 0.5 * w));
        record->scrollY[pane] = std::max(0, cy - static_cast<int32_t>(scale * 0.5 * h));
    }
    lastZoom = scale;
    // Looking closer changes nothing in the circuit: the zoom is kept with the next save.
    KeepPaneSettings();
    UpdatePaneScrollBars(pane);
    Invalidate(PaneRect(pane));
}

// An optional hook for clicks in probe mode, shared by all schematic windows. Returning true uses
// up the click; it may be unset, so OnMouse tests it before calling.
std::function<bool(CCirDraw&, const platform::MouseEvent&)> CCirDraw::probeClick;

// Offers each event to its possible takers in a fixed order, and the first to accept ends it; only
// events nobody took reach the base class. During a split drag, value texts and sliders are passed
// over and the drag takes everything.
void CCirDraw::OnMouse(const platform::MouseEvent& event)
{
    if (!splitDrag_ && ValueTextMouse(event))
        return;
    if (!splitDrag_ && event.action == platform::MouseAction::LeftDown && ClickSlider(event.point))
        return;
    using platform::MouseAction;
    const platform::Point p = event.point;
    // Dragging the split bars.
    // Dragging the split bars: the tracker draws the guides, the panes follow at release.
    if (splitDrag_) {
        if (event.action == MouseAction::Move) {
            DragTracker::Dispatch(p, kDragMove);
        } else if (event.action == MouseAction::LeftUp) {
            Rect32 to;
            DragTracker::Dispatch(&to, kDragEnd);
            // A bar dragged in one direction changes only that coordinate, and the other keeps its
            // present value; dragging the crossing, kSplitBoth, sets both.
            SetSplitPositions(splitDrag_ != kSplitHorizontal ? to.left : splitX, splitDrag_ != kSplitVertical ? to.top : splitY);
            splitDrag_ = 0;
            UpdateAllPaneScrollBars();
            LayoutPaneWindows(true);
            activePane = GetActivePane();
            KeepPaneSettings();
        }
        // Other events, such as the wheel or the right button, are dropped until the drag ends.
        return;
    }
    switch (event.action) {
    case MouseAction::LeftDown:
        if (Shell.activeViewProbeMode && probeClick && !Shell.runInProgress && probeClick(*this, event))
            return;
        // Zero means that no bar was hit. Bars are tested before panes, so a press on one never
        // starts an edit.
        if (const int bar = SplitHitTest(p)) {
            splitDrag_ = bar;
            const int guides = bar == kSplitBoth ? kTrackGuides : bar == kSplitVertical ? kTrackVerticalGuide : kTrackHorizontalGuide;
            StartTracker({p.x, p.y, p.x, p.y}, kDragBegin | guides | kDragLeft | kDragTop | kDragEdgeWise | kDragPixels,
                         GetActivePane(), 0);
            return;
        }
        // Set before EditMouse, so the edit runs with the clicked pane already active.
        if (const int pane = PaneFromPoint(p); pane >= 0)
            activePane = pane;
        if (EditMouse(event))
            return;
        break;
    case MouseAction::LeftUp:
    case MouseAction::LeftDouble:
        if (EditMouse(event))
            return;
        break;
    case MouseAction::RightDown:
    case MouseAction::RightDouble:
        if (EditMouse(event))
            return;
        if (const int pane = PaneFromPoint(p); pane >= 0) {
            activePane = pane;
            panPoint_ = p;
            // Shift: the pane goes between scale 1 and 4, centred on the clicked point.
            if (PageRecord* record = PanePageRecord(pane); record && (event.flags & platform::kMouseShift) && !IsTextPane(pane)) {
                const platform::Rect r = PaneRect(pane);
                // The grid point is worked out before the zoom changes, since the same pixel would
                // afterwards stand for another point.
                const platform::Point grid = PixelToGrid(pane, {p.x - r.left, p.y - r.top});
                // Any scale other than 1 goes to 1 first, so from 0.5 it takes two clicks to reach
                // 4.
                record->zoom[pane] = record->zoom[pane] == 1.0 ? 4.0 : 1.0;
                fitted_[pane] = false;
                CentreOnPoint(grid, pane);
                Invalidate(r);
                return;
            }
        }
        break;
    case MouseAction::Move:
        if (EditMouse(event))
            return;
        // The right button pans the pane under the mouse; the drawing follows it.
        if ((event.flags & platform::kRightButton) && !(event.flags & platform::kLeftButton)) {
            // The pane is found from panPoint_, which the press sets and the panning moves along,
            // and not from the present mouse position.
            const int pane = PaneFromPoint(panPoint_);
            if (const PageRecord* record = PanePageRecord(pane); record && !IsTextPane(pane)) {
                const double s = record->zoom[pane];
                // Turns a pixel distance into a scroll of whole pixels, negated so that the
                // drawing goes with the mouse. At scale 8/3, 5 pixels give 13 units, cut to 4
                // pixels, and so a step of -10.
                auto step = [s](int d) { return -static_cast<int>(static_cast<int>(static_cast<int>(d * s) / s) * s); };
                const int32_t h0 = record->scrollX[pane], v0 = record->scrollY[pane];
                ScrollPane(pane, h0 + step(p.x - panPoint_.x), v0 + step(p.y - panPoint_.y));
                // panPoint_ advances only by what was really scrolled, and the rest carries over
                // to the next move. A step of -10 at 8/3 advances it 3 of the 5 pixels; at a
                // scroll limit it stays put.
                panPoint_.x -= static_cast<int>((record->scrollX[pane] - h0) / s);
                panPoint_.y -= static_cast<int>((record->scrollY[pane] - v0) / s);
                activePane = pane;
                SetCursor(platform::Cursor::SizeAll);
                return;
            }
        }
        SetCursor(CursorForPoint(p, event.flags));
        DrawCrosshairAtCursor(p);
        break;
    case MouseAction::Wheel: {
        if (event.flags & platform::kMouseCtrl) {
            // Rolling the wheel forward with Ctrl zooms out, and backward zooms in.
            ZoomStepAt(event.wheelDelta >= 0 ? kCmdZoomOut : kCmdZoomIn, p);
            return;
        }
        const int pane = PaneFromPoint(p);
        // Each event scrolls one line whatever the size of its delta. The pane under the mouse is
        // scrolled without becoming the active one, and -1 keeps its horizontal position.
        if (const PageRecord* record = PanePageRecord(pane); record && !IsTextPane(pane))
            ScrollPane(pane, -1, record->scrollY[pane] + (event.wheelDelta > 0 ? -kScrollLine : kScrollLine));
        return;
    }
    default:
        break;
    }
    CCTDraw::OnMouse(event);
}

void CCirDraw::OnPaint(platform::DrawContext& dc)
{
    // The Component Editor changes the definitions the parts are drawn from; it redraws
    // every schematic when it closes.
    if (!document || IsComponentEditorOpen())
        return;
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    for (int pane = 0; pane < 4; ++pane) {
        if (!IsPaneVisible(pane) || IsTextPane(pane))
            continue;
        // Clipping confines each drawing to its own pane. It is lifted again before the next pane,
        // and the frames, crosshair and marks are then painted over all of them.
        dc.ClipToRect(PaneRect(pane));
        PaintPane(context, pane);
        dc.ResetClip();
    }
    PaintPaneFrames(dc);
    PaintCrosshair(dc);
    if (!ignoreObjectFlags)
        PaintSelectionMarks(dc);
    PaintTransientMarks(dc);
}

// Registers how a schematic window is made, so that other code can create one knowing only
// CCTDraw. It has to run before the first window is requested through that maker.
void InstallSchematicView()
{
    SetSchematicViewMaker([]() -> std::unique_ptr<CCTDraw> { return std::make_unique<CCirDraw>(); });
}

}  // namespace ob7
