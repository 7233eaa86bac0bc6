/*
 * Searches a schematic by flattening a category of parts, texts or nodes into a list of values,
 * comparing them in order and selecting the hit on its page. Each category keeps a cursor to the
 * element after its last hit, so a repeated search goes on from there; a restart or another
 * document resets the cursors. The dialog, its list of entries and the repeat commands all end in
 * FindNextObject, which runs one category with wrapping or cycles through all five. The file-level
 * Search state carries text, category and exactness from one dialog to the next and to the repeat
 * commands.
 */
#include "schematic/schematic_find.h"

#include <strings.h>

#include <algorithm>
#include <set>
#include <vector>

#include "libraries/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "circuit/text_find.h"
#include "circuit/views/find_dialog.h"
#include "foundation/messages.h"
#include "foundation/recent_list.h"
#include "libraries/component_def.h"
#include "schematic/schematic_view.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

constexpr int kMsgNoItemsFound = 15049;
enum FindDialogId : int {
    kFindTemplate = 17213, kIdSearchText = 10, kIdEntries = 1247, kIdExact = 5706, kIdSearch = 1249, kIdClose = 8,
};

// One thing a category can find: a part (with the attribute's place for Attribute
// Text), a grid text, or a node-table entry.
struct FindItem {
    const CircuitObject* part = nullptr;
    int attr = 0;
    const GridText* text = nullptr;
    int node = 0;  // entry of the node table; with text, the node the text names
    std::string value;
};

// Where the next search of a category begins: the element after the last hit. A cursor
// whose element left the circuit starts its category again.
struct FindCursor {
    // Null in three cases: a fresh cursor, one past the last item, and one on a node-table entry,
    // which has no object to point to. sub and node tell these apart.
    const void* element = nullptr;
    // The attribute index in Attribute Text, 0 in the other categories, and -1 once the cursor is
    // past the last item.
    int sub = 0;
    // A position in the item list, not a node number; read only for Node Name while element is
    // null.
    int node = 0;
};

struct SearchState {
    std::string text;
    int chosen = 0;      // the category the user chose; 0 none yet
    // The category an All search was last in, where the next one resumes. A search of a single
    // category sets it too.
    int searching = kFindComponentType;
    bool exact = false;
    // Only compared by address, to notice that the view now holds another document.
    const CircuitDocument* document = nullptr;
    // kFindAll has no cursor of its own and must not be used as an index here.
    FindCursor cursors[5];  // by category - 5700
};
SearchState Search;
// Each entry pairs a search text with its category letter, from which the dialog restores the
// radio button.
CRecentList RecentSearches(10, "SEARCH_", "TYPE_");

// Ignores case in both modes. Exact compares the whole value, otherwise the text may stand
// anywhere in it: "cc" matches "VCC1" only when exact is off.
bool Matches(const std::string& value, const std::string& text, bool exact)
{
    if (exact)
        return strcasecmp(value.c_str(), text.c_str()) == 0;
    if (text.size() > value.size())
        return false;
    // The casts to unsigned char are needed because tolower is undefined for negative char values
    // other than EOF.
    return std::search(value.begin(), value.end(), text.begin(), text.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           }) != value.end();
}

// The test for def lets ItemsOf read the component's name without checking again.
bool IsPart(const CircuitObject& o) { return o.kind == OK_COMPONENT && o.def; }

// Everything of a category, in the order a search walks it.
std::vector<FindItem> ItemsOf(CircuitDocument& doc, int category)
{
    // The items point into the document, so a list holds only until objects or texts are removed;
    // SearchCategory builds a new one for each call.
    std::vector<FindItem> items;
    switch (category) {
    case kFindAttributeText:
        for (const auto& o : doc.objects)
            if (IsPart(*o))
                for (size_t a = 0; a < o->attrs.size(); ++a)
                    items.push_back({o.get(), static_cast<int>(a), nullptr, 0, o->attrs[a].value});
        break;
    // Parts without this attribute yield no item.
    case kFindPartName:
        for (const auto& o : doc.objects)
            if (IsPart(*o))
                if (const AttrNode* name = o->FindAttr(ATTR_PART))
                    items.push_back({o.get(), 0, nullptr, 0, name->value});
        break;
    case kFindComponentType:
        for (const auto& o : doc.objects)
            if (IsPart(*o))
                items.push_back({o.get(), 0, nullptr, 0, o->def->name});
        break;
    case kFindNodeName:
        // Nodes are numbered anew only while Shell.analysisKind is -1; otherwise the table is read
        // as it stands.
        if (Shell.analysisKind == -1)
            NumberSchematicNodes(doc, false);
        // Entry 0 is skipped, which leaves node 0 free to mean "no table entry" in a FindItem. The
        // second bound keeps the loop inside the table if nodeCount is larger.
        for (int n = 1; n <= doc.nodeCount && n < static_cast<int>(doc.nodeTable.size()); ++n)
            items.push_back({nullptr, 0, nullptr, n, FormatNodeName(doc.nodeTable[static_cast<size_t>(n)], 1)});
        // Texts that name nodes follow the table entries, so a node can be found by its entry and
        // again by its text.
        for (const auto& t : doc.gridTexts)
            if (t->textFlags & GT_NODE_NAME)
                items.push_back({nullptr, 0, t.get(), 0, t->text});
        break;
    case kFindGridText:
        for (const auto& t : doc.gridTexts)
            items.push_back({nullptr, 0, t.get(), 0, t->text});
        break;
    default:
        break;
    }
    return items;
}

// Where the cursor points in the list: the index of its element (the list's end when
// it points past the last), 0 when it no longer points into the circuit.
size_t CursorIndex(const FindCursor& cursor, const std::vector<FindItem>& items, int category)
{
    // The list may have shrunk since the cursor was set, so the position is clamped to 0 up to the
    // list's size.
    if (category == kFindNodeName && !cursor.element)
        return std::min<size_t>(static_cast<size_t>(std::max(cursor.node, 0)), items.size());
    // A negative sub means past the last item; a fresh cursor gives the first.
    if (!cursor.element)
        return cursor.sub < 0 ? items.size() : 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const void* element = items[i].part ? static_cast<const void*>(items[i].part) : items[i].text;
        // Attribute Text has one item per attribute of a part, so the pointer alone would stop at
        // the part's first attribute each time.
        if (element == cursor.element && items[i].attr == cursor.sub)
            return i;
    }
    return 0;
}

// The cursor that stands after the item at index i.
FindCursor CursorAfter(const std::vector<FindItem>& items, size_t i, int category)
{
    FindCursor c;
    // With three items, a hit at index 2 gives sub -1 and node 3. Both are set because CursorIndex
    // reads node for Node Name and sub for the other categories.
    if (i + 1 >= items.size()) {
        c.sub = -1;  // at the end
        c.node = static_cast<int>(items.size());
        return c;
    }
    const FindItem& next = items[i + 1];
    // A table entry is remembered by its position: a hit at index 4 followed by another entry
    // stores 5. A text after the entries is remembered by its pointer.
    if (category == kFindNodeName && next.node) {
        c.node = static_cast<int>(i + 1);
        return c;
    }
    c.element = next.part ? static_cast<const void*>(next.part) : next.text;
    c.sub = next.attr;
    return c;
}

// Bit 0 of state marks a selected object. Nothing is redrawn here, so callers invalidate the view
// afterwards.
void ClearSelection(CCirDraw& view)
{
    for (const auto& o : view.document->objects)
        o->state &= ~1;
    for (const auto& t : view.document->gridTexts)
        t->state &= ~1;
}

// The hit on its page in the active pane, selected alone; a node by its wires. A pane
// that shows the text area gives it up for the drawing (ShowTab): with split panes the
// main pane may be hidden, and a hit shown there would not be seen.
void ShowHit(CCirDraw& view, const FindItem& hit)
{
    CircuitDocument& doc = *view.document;
    ClearSelection(view);
    // A negative answer means no pane is active, and the main pane is used.
    int pane = view.GetActivePane();
    if (pane < 0)
        pane = CCirDraw::kMainPane;
    int page = 0;
    int32_t x = 0, y = 0;
    int node = 0;
    if (hit.part) {
        // Items hold const pointers, but the objects belong to the view's modifiable document, so
        // the cast only lifts the const added by FindItem.
        const_cast<CircuitObject*>(hit.part)->state |= 1;
        page = hit.part->page;
        x = hit.part->coords[0];
        y = hit.part->coords[1];
    } else if (hit.text) {
        const_cast<GridText*>(hit.text)->state |= 1;
        page = hit.text->page;
        x = hit.text->x;
        y = hit.text->y;
        // Carries the text's node to the wire loop below, so a text that belongs to a node also
        // selects its wires on that page.
        node = hit.text->node;
    } else {
        const NodeTableEntry& e = doc.nodeTable[static_cast<size_t>(hit.node)];
        page = e.page;
        x = e.x;
        y = e.y;
        node = e.node;
    }
    // A node shows as its wires, selected.
    if (node > 0)
        for (const auto& o : doc.objects)
            if (o->kind == OK_WIRE && o->page == page && !o->pinNodes.empty() && o->pinNodes[0] == node)
                o->state |= 1;
    view.activePane = pane;
    view.ShowTab(pane, page);
    view.SyncPanesOnPage(page, {x, y});
    view.InvalidateAll();
}

// One category from its cursor to the end (and round to where it began unless wrap is
// off); true on a hit, shown.
bool SearchCategory(CCirDraw& view, int category, const std::string& text, bool exact, bool wrap)
{
    const std::vector<FindItem> items = ItemsOf(*view.document, category);
    // category must be one of the five real ones; FindNextObject resolves All before calling.
    FindCursor& cursor = Search.cursors[category - kFindPartName];
    const size_t start = CursorIndex(cursor, items, category);
    // With ten items and the cursor at 7, wrapping looks at all ten, the last hit among the last
    // of them, while no wrapping looks at 7, 8 and 9. An empty list gives 0, so the modulo below
    // is never taken by zero.
    const size_t count = wrap ? items.size() : items.size() - std::min(start, items.size());
    for (size_t k = 0; k < count; ++k) {
        const size_t i = (start + k) % items.size();
        if (!Matches(items[i].value, text, exact))
            continue;
        // Moved before the hit is shown, and only on a hit: a wrapped search that finds nothing
        // leaves the cursor where it was.
        cursor = CursorAfter(items, i, category);
        ShowHit(view, items[i]);
        return true;
    }
    if (!wrap)
        cursor = FindCursor{};  // All goes on from the start next time round
    return false;
}

}  // namespace

// The letter goes into the recent list beside the text. It must stay the inverse of
// FindCategoryOfLetter, or a stored search comes back in another category.
char FindCategoryLetter(int category)
{
    switch (category) {
    case kFindPartName: return 'P';
    case kFindNodeName: return 'N';
    case kFindAttributeText: return 'A';
    case kFindComponentType: return 'C';
    case kFindGridText: return 'G';
    default: return 'a';
    }
}

// Any other letter, including the 'a' of All, gives All.
int FindCategoryOfLetter(char letter)
{
    switch (letter) {
    case 'P': return kFindPartName;
    case 'N': return kFindNodeName;
    case 'A': return kFindAttributeText;
    case 'C': return kFindComponentType;
    case 'G': return kFindGridText;
    default: return kFindAll;
    }
}

bool FindNextObject(CCirDraw& view, const std::string& text, int category, bool restart, bool quiet, bool exact)
{
    if (!view.document)
        return false;
    // Done before the test for empty text, so a restart resets the cursors even when there is
    // nothing to search for.
    if (restart || Search.document != view.document.get()) {
        for (FindCursor& c : Search.cursors)
            c = FindCursor{};
        Search.document = view.document.get();
    }
    if (text.empty())
        return false;
    if (category != kFindAll)
        Search.searching = category;
    bool found = false;
    if (category != kFindAll) {
        found = SearchCategory(view, category, text, exact, true);
    } else {
        static constexpr int kOrder[] = {kFindAttributeText, kFindPartName, kFindNodeName, kFindGridText,
                                         kFindComponentType};
        // If searching is not in kOrder, find gives 5 and the modulo turns it into 0. With Node
        // Name, at index 2, the rounds visit 2, 3, 4, 0, 1 and 2 again.
        const int first = static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), Search.searching) -
                                           std::begin(kOrder)) % 5;
        // One full cycle: each category from its cursor to its end, the first once more
        // from its start.
        for (int k = 0; k <= 5 && !found; ++k) {
            const int c = kOrder[(first + k) % 5];
            // Recorded before the search, so that after a hit the next All search resumes in this
            // category.
            Search.searching = c;
            found = SearchCategory(view, c, text, exact, false);
        }
    }
    if (!found) {
        // A miss drops the selection even when quiet; quiet only suppresses the message.
        ClearSelection(view);
        view.InvalidateAll();
        if (!quiet)
            ReportMessage("AE", kMsgNoItemsFound);
    }
    return found;
}

int SerializeSchematicSearchHistory(Profile& profile) { return RecentSearches.Serialize(profile); }

namespace {

// The radio buttons must cover the ids from kFindPartName to kFindAll, since the dialog loops over
// that range and passes the ids on as categories.
platform::DialogTemplate FindTemplate()
{
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{kFindTemplate, "Find", {262, 170}, {
        {ControlKind::GroupBox, 100, "Search On", Rect{7, 4, 97, 100}},
        {ControlKind::RadioButton, kFindPartName, "Part Name", Rect{13, 16, 93, 26}, platform::kCtlGroup},
        {ControlKind::RadioButton, kFindNodeName, "Node Name", Rect{13, 30, 93, 40}},
        {ControlKind::RadioButton, kFindAttributeText, "Attribute Text", Rect{13, 44, 93, 54}},
        {ControlKind::RadioButton, kFindComponentType, "Component Type", Rect{13, 58, 93, 68}},
        {ControlKind::RadioButton, kFindGridText, "Grid Text", Rect{13, 72, 93, 82}},
        {ControlKind::RadioButton, kFindAll, "All", Rect{13, 86, 93, 96}},
        {ControlKind::CheckBox, kIdExact, "Exact Match", Rect{13, 106, 93, 116}},
        {ControlKind::GroupBox, 101, "Previous", Rect{103, 4, 255, 30}},
        {ControlKind::ComboDropDown, kIdSearchText, "", Rect{109, 14, 249, 26}},
        {ControlKind::GroupBox, 102, "Current", Rect{103, 34, 255, 144}},
        {ControlKind::ListBox, kIdEntries, "", Rect{109, 44, 249, 140}},
        {ControlKind::DefPushButton, kIdSearch, "Search", Rect{103, 150, 153, 164}},
        {ControlKind::PushButton, kIdClose, "Close", Rect{157, 150, 207, 164}},
        {ControlKind::PushButton, kIdHelp, "&Help...", Rect{211, 150, 255, 164}},
    }};
}

// The Find dialog, which stays open while searches move the selection in the view behind it. Its
// list offers the distinct values of the chosen category; picking one searches for it at once.
class CSchematicFindDlg : public CDialog2 {
public:
    explicit CSchematicFindDlg(CCirDraw& view) : CDialog2(FindTemplate(), nullptr, &view), view_(view)
    {
        OnCommand(kIdSearch, [this](int) { SearchNow(); });
        OnCommand(kIdClose, [this](int) { EndDialogSavePos(kIdClose); });
        for (int id = kFindPartName; id <= kFindAll; ++id)
            OnCommand(id, [this](int category) { FillList(category); });
    }

    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        CheckButton(kIdExact, Search.exact ? 1 : 0);
        FillCombo();
        SetItemText(kIdSearchText, Search.text);
        SetEditSel(kIdSearchText, 0, -1);
        // The last chosen category is the default, but if the text equals the newest recent
        // search, the category stored with that one wins.
        int category = Search.chosen ? Search.chosen : kFindComponentType;
        if (RecentSearches.Count() > 0 && !Search.text.empty() &&
            strcasecmp(RecentSearches.Name(0).c_str(), Search.text.c_str()) == 0)
            category = FindCategoryOfLetter(LetterOf(0));
        CheckRadioButton(kFindPartName, kFindAll, category);
        FillList(category);
        FocusItem(kIdSearchText);
        return false;
    }

    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kIdSearchText && code == platform::Notify::SelChange) {
            // A recent search: its category, then at once its search.
            const int i = CurSel(kIdSearchText);
            if (i < 0 || i >= RecentSearches.Count())
                return;
            const int category = FindCategoryOfLetter(LetterOf(i));
            CheckRadioButton(kFindPartName, kFindAll, category);
            FillList(category);
            // Runs from the current cursor without touching Search.text or Search.chosen, so a
            // later repeat command still uses the last text entered through SearchNow.
            FindNextObject(view_, RecentSearches.Name(i), category, false, true, IsButtonChecked(kIdExact) != 0);
        } else if (id == kIdEntries && code == platform::Notify::SelChange) {
            BrowseEntry();
        }
    }

    bool OnControlKey(int id, const platform::KeyEvent& event) override
    {
        if (id != kIdEntries || (event.key != platform::key::kLeft && event.key != platform::key::kRight))
            return false;
        // The selected row is searched again without a restart, so each Left or Right goes on to
        // the next object with the same value.
        BrowseEntry();
        return true;
    }

    // Searches without ending the dialog, so several hits can be visited in turn.
    void OnOK() override { SearchNow(); }

private:
    // An entry stored without a letter counts as All.
    static char LetterOf(int i)
    {
        const std::string& second = RecentSearches.Second(i);
        return second.empty() ? 'a' : second[0];
    }
    int Chosen() const
    {
        for (int id = kFindPartName; id <= kFindAll; ++id)
            if (IsButtonChecked(id))
                return id;
        return kFindComponentType;
    }
    void FillCombo()
    {
        ResetContent(kIdSearchText);
        for (int i = 0; i < RecentSearches.Count(); ++i)
            AddString(kIdSearchText, RecentSearches.Name(i));
    }
    // The entries of the category in this circuit, each once.
    void FillList(int category)
    {
        // Spares the refill when the category is already listed, as when its radio button is
        // clicked again.
        if (category == shown_)
            return;
        shown_ = category;
        ResetContent(kIdEntries);
        CircuitDocument& doc = *view_.document;
        std::set<std::string> seen;
        auto add = [&](int listed, const std::string& value) {
            // The key joins category and value, so under All a value found both as a grid text and
            // as a component type gets two rows, one for each.
            if (value.empty() || !seen.insert(std::to_string(listed) + value).second)
                return;
            const int row = AddString(kIdEntries, value);
            // The row keeps its own category, because under All the radio button does not tell
            // BrowseEntry where to search.
            SetItemData(kIdEntries, row, listed);
        };
        const bool all = category == kFindAll;
        if (category == kFindComponentType || all)
            for (const FindItem& item : ItemsOf(doc, kFindComponentType))
                add(kFindComponentType, item.value);
        // These rows are marked as Attribute Text, so browsing a part name looks through all
        // attributes of the parts.
        if (category == kFindPartName)
            for (const FindItem& item : ItemsOf(doc, kFindPartName))
                add(kFindAttributeText, item.value);
        if (category == kFindAttributeText || all)
            for (const FindItem& item : ItemsOf(doc, kFindAttributeText))
                add(kFindAttributeText, item.value);
        if (category == kFindGridText || all)
            for (const FindItem& item : ItemsOf(doc, kFindGridText))
                add(kFindGridText, item.value);
        // Under All, texts that name nodes are left out, since the grid texts above already
        // include them.
        if (category == kFindNodeName || all)
            for (const FindItem& item : ItemsOf(doc, kFindNodeName))
                if (!all || !item.text)
                    add(kFindNodeName, item.value);
    }
    // The list's entry into the search text, searched exactly in its category, quietly.
    void BrowseEntry()
    {
        const int row = CurSel(kIdEntries);
        if (row < 0)
            return;
        const std::string text = ItemString(kIdEntries, row);
        SetItemText(kIdSearchText, text);
        FindNextObject(view_, text, static_cast<int>(ItemData(kIdEntries, row)), false, true, true);
        // Gives the focus back to the list, where the arrow keys continue browsing.
        FocusItem(kIdEntries);
    }
    void SearchNow()
    {
        const int category = Chosen();
        // The three settings are stored before the test for empty text, so searching for nothing
        // clears the remembered text and the next repeat opens the dialog.
        Search.chosen = category;
        Search.exact = IsButtonChecked(kIdExact) != 0;
        Search.text = ItemText(kIdSearchText);
        if (Search.text.empty())
            return;
        const char letter[2] = {FindCategoryLetter(category), '\0'};
        RecentSearches.AddToTop(Search.text.c_str(), 0, letter);
        // The refill shows the new entry at the top; the text is set again afterwards because the
        // combo's content was reset.
        FillCombo();
        SetItemText(kIdSearchText, Search.text);
        FindNextObject(view_, Search.text, category, false, false, Search.exact);
        FocusItem(kIdSearchText);
    }

    CCirDraw& view_;
    // The category now listed; 0 is none of them, so the first FillList always fills.
    int shown_ = 0;
};

}  // namespace

void FindWithDialog(CCirDraw& view, bool showDialog)
{
    if (!view.document)
        return;
    bool restart = false;
    // A repeat with no remembered text has nothing to search for and opens the dialog instead.
    if (showDialog || Search.text.empty()) {
        CSchematicFindDlg dialog(view);
        if (dialog.DoModal() != 1)
            return;
        restart = true;
    }
    if (!Search.chosen)
        Search.chosen = kFindComponentType;
    FindNextObject(view, Search.text, Search.chosen, restart, false, Search.exact);
}

void InstallSchematicFindCommands(CCirDraw& view)
{
    // The text area keeps its own Find while it has the focus.
    auto drawing = [&view] { return !(view.textArea.IsCreated() && view.textArea.HasFocus()); };
    view.OnCommand(kCmdFind, [&view, drawing](int) {
        if (drawing())
            FindWithDialog(view, true);
        else
            FindInText(view, true);
    });
    view.OnCommand(kCmdRepeatFind, [&view, drawing](int) {
        if (drawing())
            FindWithDialog(view, false);
        else
            FindInText(view, false);
    });
    // Unlike the command above, the key does nothing unless Shell.analysisKind is -1, whichever
    // area has the focus.
    view.OnCommand(kCmdRepeatFindKey, [&view, drawing](int) {
        if (Shell.analysisKind != -1)
            return;
        if (drawing())
            FindWithDialog(view, false);
        else
            FindInText(view, false);
    });
}

}  // namespace ob7
