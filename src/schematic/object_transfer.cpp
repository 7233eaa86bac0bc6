/*
 * Copies, moves and deletes drawing elements between the document, the clipboard and the current
 * undo step, and exchanges a whole-document snapshot with the document for undo and redo.
 * TransferObjects picks a source and a target list from its flags, then walks the objects and
 * after them the grid texts. BeginEditUndo calls it to fill the snapshot, so the new step must
 * already be the current one. RestoreEditState swaps that snapshot with the document, which leaves
 * the replaced state in the step for the way back. During a walk the document's own lists stand
 * empty, and code called from there has to allow for that.
 */
#include "schematic/object_transfer.h"

#include "circuit/node_numbering.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "schematic/attribute_layout.h"
#include "schematic/page_tab_bar.h"
#include "schematic/part_naming.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <unordered_set>

namespace ob7 {

namespace {

// Internal attributes of a copied coupling and of its copied inductors.
const char* const kUpdateCore = " _UPDATE_CORE_ ";
const char* const kOriginalInductor = " _ORG_IND_ ";

// Gives -1 for wires, graphic objects and parts without a definition, so callers can compare with
// a type without testing def first.
int ComponentTypeOf(const CircuitObject& o) { return o.kind == OK_COMPONENT && o.def ? o.def->type : -1; }

// The reference points into the part's attribute, or to a shared empty string when there is none,
// so copy it before changing the attribute.
const std::string& PartName(const CircuitObject& o)
{
    static const std::string none;
    const AttrNode* a = o.FindAttr(ATTR_PART);
    return a ? a->value : none;
}

void RemoveAttrByName(CircuitObject& o, const char* name)
{
    // Only attributes with id 0 are compared by name; those with another id stay even if their
    // userName matches.
    std::erase_if(o.attrs, [name](const AttrNode& a) { return a.id == 0 && a.userName.str() == name; });
}

bool IsNameSeparator(char c) { return c == ' ' || c == ','; }

// The names of a coupling's inductors list, split at blanks and commas.
std::vector<std::string> InductorNames(CircuitObject& coupling)
{
    std::vector<std::string> names;
    const AttrNode* list = coupling.FindAttr(ATTR_INDUCTORS);
    if (!list)
        return names;
    std::string word;
    // The added blank closes the last word. Empty words are dropped, so "L1, L2" gives L1 and L2
    // although two separators stand between them.
    for (char c : list->value + " ") {
        if (IsNameSeparator(c)) {
            if (!word.empty())
                names.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return names;
}

// Replaces the first whole-name occurrence of `from` in a coupling's list by `to`.
void ReplaceInductorName(std::string& list, const std::string& from, const std::string& to)
{
    // A hit inside a longer name is passed over: looking for L1 in "L10 L1", the hit at 0 is
    // followed by '0' and rejected, and the one at 4 is replaced. An empty name ends the loop at
    // once.
    for (size_t at = list.find(from); at != std::string::npos && !from.empty(); at = list.find(from, at + 1)) {
        const bool starts = at == 0 || IsNameSeparator(list[at - 1]);
        const size_t end = at + from.size();
        const bool ends = end == list.size() || IsNameSeparator(list[end]);
        if (starts && ends) {
            list.replace(at, from.size(), to);
            return;
        }
    }
}

// The couplings of the source whose every inductor is among the qualifying inductors
// are marked for repair; true when one is.
template <class Qualifies>
bool MarkCouplings(std::vector<std::unique_ptr<CircuitObject>>& source, Qualifies qualifies)
{
    // The inductors are gathered in a pass of their own because a coupling may stand before its
    // inductors in the list.
    std::unordered_set<std::string> inductors;
    for (const auto& o : source)
        if (ComponentTypeOf(*o) == CT_INDUCTOR && qualifies(*o))
            inductors.insert(PartName(*o));
    bool any = false;
    for (auto& o : source) {
        if (ComponentTypeOf(*o) != CT_CORE || !qualifies(*o))
            continue;
        const std::vector<std::string> names = InductorNames(*o);
        // An empty list must be ruled out separately, as all_of is true for it. A coupling with
        // even one inductor outside the selection stays unmarked and keeps its old names.
        if (names.empty() || !std::all_of(names.begin(), names.end(), [&](const std::string& n) { return inductors.count(n); }))
            continue;
        // The mark goes on the source element so that the copy made later carries it;
        // TransferObjects takes it off the source again after copying.
        o->SetAttrByName(kUpdateCore, "TRUE");
        any = true;
    }
    return any;
}

// The copied couplings name the copied inductors by their new names.
void RepairCouplings(std::vector<std::unique_ptr<CircuitObject>>& list)
{
    // Each copied inductor holds its former name in an attribute and its new one as part name.
    // With L1 now L3 and L2 now L4, a marked coupling's "L1 L2" becomes "L3 L2" and then "L3 L4".
    // Unmarked couplings are not touched.
    for (auto& inductor : list) {
        AttrNode* old = inductor->FindAttrByName(kOriginalInductor);
        if (!old)
            continue;
        const std::string from = old->value, to = PartName(*inductor);
        for (auto& coupling : list)
            if (AttrNode* list_ = coupling->FindAttr(ATTR_INDUCTORS); list_ && coupling->FindAttrByName(kUpdateCore))
                ReplaceInductorName(list_->value, from, to);
        RemoveAttrByName(*inductor, kOriginalInductor);
    }
    // The marks come off only now, since every inductor in the loop above needs them to find the
    // couplings.
    for (auto& o : list)
        RemoveAttrByName(*o, kUpdateCore);
}

// A part is moved by its first point alone; other kinds have a second point that must move along,
// or the element would be stretched.
void MoveObject(CircuitObject& o, int dx, int dy)
{
    o.coords[0] += dx;
    o.coords[1] += dy;
    if (o.kind != OK_COMPONENT) {
        o.coords[2] += dx;
        o.coords[3] += dy;
    }
}

// Copies that cannot be made end the walk with the memory message.
template <class T>
std::unique_ptr<T> CopyRecord(const T& source)
{
    try {
        return std::make_unique<T>(source);
    } catch (const std::bad_alloc&) {
        ReportMessage("E", kMsgInsufficientMemory);
        return nullptr;
    }
}

}  // namespace

ObjectLists& EditClipboard()
{
    // One clipboard serves every view: it is built at the first call and lives until the program
    // ends.
    static ObjectLists clipboard;
    return clipboard;
}

int SchematicUndoDepth(size_t objectCount)
{
    // The depth is 100000 / (count + 1), held between 10 and 200: 499 objects or fewer give 200,
    // 999 give 100, and from 9999 on it stays at 10. The added 1 avoids a division by zero for an
    // empty drawing.
    const double depth = 1000.0 / static_cast<double>(objectCount + 1) * 100.0;
    return depth >= 200 ? 200 : std::max(10, static_cast<int>(depth));
}

int CCirDraw::UndoDepth() const
{
    return SchematicUndoDepth(document ? document->objects.size() : 0);
}

int CCirDraw::ActivePage() const
{
    // Without an active pane, page 0 is taken.
    const int pane = GetActivePane();
    return pane >= 0 ? panePage[pane] : 0;
}

std::unique_ptr<UndoEntry> CCirDraw::NewUndoEntry()
{
    return std::make_unique<SchematicUndoEntry>();
}

UndoEntry* CCirDraw::BeginEditUndo(const std::string& label)
{
    // The image is kept only while the document is unmodified, so steps begun after a change leave
    // the earlier image alone.
    if (document && !IsModified())
        cleanImage_ = ComposedImage();
    UndoEntry* entry = CCTDraw::BeginEditUndo(label);
    auto* step = dynamic_cast<SchematicUndoEntry*>(entry);
    if (!step || !document)
        return entry;
    // The target is found through CurrentUndo, so this has to follow the base class's call. The
    // flags take every element of every page without removing or renaming, and such a copy does
    // not count as a change of the document.
    TransferObjects(0, 0, 0, kTransferSnapshot, 0);
    step->hasSnapshot = true;
    step->pages = document->pages;
    step->conditionOffsets.clear();
    // The copies in the snapshot have other addresses than the document's parts, so each offset is
    // kept with its part's index. This relies on the snapshot having the document's order.
    for (const ConditionOffset& c : document->conditionOffsets)
        for (size_t i = 0; i < document->objects.size(); ++i)
            if (document->objects[i].get() == c.part)
                step->conditionOffsets.push_back({i, c});
    step->splitX = splitX;
    step->splitY = splitY;
    step->settings = document->schematic;
    step->pageExtents = KnownPageExtents();
    for (int pane = 0; pane < 4; ++pane) {
        step->panePage[pane] = panePage[pane];
        step->firstTab[pane] = paneFirstTab[pane];
        step->tabWidth[pane] = paneTabWidth[pane];
    }
    return entry;
}

void CCirDraw::RestoreEditState()
{
    auto* step = dynamic_cast<SchematicUndoEntry*>(CurrentUndo());
    // Without a snapshot, or while an analysis kind is set that is not dynamic DC, only the base
    // class's share of the step is restored.
    if (!document || !step || !step->hasSnapshot || (Shell.analysisKind != -1 && !Shell.dynamicDC)) {
        CCTDraw::RestoreEditState();
        return;
    }
    CircuitDocument& doc = *document;
    // Fetched before the exchange, while they still describe the drawing being left; at the end
    // they go into the step.
    std::vector<std::optional<PageExtents>> extents = KnownPageExtents();
    // What refers to parts by address follows them by place.
    std::vector<KeptConditionOffset> offsets;
    for (const ConditionOffset& c : doc.conditionOffsets)
        for (size_t i = 0; i < doc.objects.size(); ++i)
            if (doc.objects[i].get() == c.part)
                offsets.push_back({i, c});
    // Swapping instead of copying makes undo and redo the same operation: after it the step holds
    // the state that was just replaced.
    std::swap(doc.objects, step->snapshot.objects);
    std::swap(doc.gridTexts, step->snapshot.gridTexts);
    std::swap(doc.pages, step->pages);
    doc.conditionOffsets.clear();
    for (KeptConditionOffset& k : step->conditionOffsets)
        if (k.part < doc.objects.size()) {
            // The stored pointer belongs to a record that may be gone, so it is set anew from the
            // part's place in the list now in the document.
            k.offset.part = doc.objects[k.part].get();
            doc.conditionOffsets.push_back(k.offset);
        }
    step->conditionOffsets = std::move(offsets);
    // It may point to a record that has just moved into the step.
    doc.unresolvedPart = nullptr;
    doc.needsNumbering = true;
    std::swap(splitX, step->splitX);
    std::swap(splitY, step->splitY);
    std::swap(doc.schematic, step->settings);
    for (int pane = 0; pane < 4; ++pane) {
        std::swap(panePage[pane], step->panePage[pane]);
        std::swap(paneFirstTab[pane], step->firstTab[pane]);
        std::swap(paneTabWidth[pane], step->tabWidth[pane]);
    }
    RecountPartNames();
    // The text area's state, the selection box, the changed mark and a repaint.
    CCTDraw::RestoreEditState();
    NumberSchematicNodes(doc, false);
    // Measuring every text of a large page again would cost more than the step itself.
    AdoptPageExtents(std::move(step->pageExtents));
    step->pageExtents = std::move(extents);
    UpdateAllPaneScrollBars();
    LayoutPaneWindows(false);
    for (const auto& bar : tabBars)
        if (bar)
            bar->Invalidate();
    Invalidate();
    if (IsCreated())
        SetFocus();
}

// Works on the elements that match page and mask and returns their number. With one list as source
// and target they are moved in place, with kTransferDuplicate copied; between two lists they are
// copied. kTransferRemove then drops the originals, so kTransferDelete, one list and no duplicate,
// simply loses them.
int CCirDraw::TransferObjects(int dx, int dy, int rotate, int flags, int mask)
{
    if (!document)
        return 0;
    CircuitDocument& doc = *document;
    auto* step = dynamic_cast<SchematicUndoEntry*>(CurrentUndo());
    ObjectLists& clipboard = EditClipboard();
    ObjectLists* undoLists = step ? &step->snapshot : nullptr;

    // From here until the swap at the end the drawing exists only in this local variable. A return
    // in between would lose it, which is why failed copies break out of the loops instead.
    ObjectLists documentLists;  // stands for the document's two lists while they are walked
    documentLists.objects.swap(doc.objects);
    documentLists.gridTexts.swap(doc.gridTexts);
    // If several flags of one direction are given, the clipboard goes before the document and the
    // document before the undo step. Without a schematic step the undo list is null and nothing is
    // transferred.
    auto pick = [&](int fromClipboard, int fromDocument, int fromUndo) -> ObjectLists* {
        if (flags & fromClipboard)
            return &clipboard;
        if (flags & fromDocument)
            return &documentLists;
        if (flags & fromUndo)
            return undoLists;
        return nullptr;
    };
    ObjectLists* source = pick(kTransferFromClipboard, kTransferFromDocument, kTransferFromUndo);
    ObjectLists* target = pick(kTransferToClipboard, kTransferToDocument, kTransferToUndo);
    int count = 0;
    if (source && target) {
        if (flags & kTransferEmptyTarget) {
            target->objects.clear();
            target->gridTexts.clear();
        }
        const bool same = source == target;
        const bool copies = !same || (flags & kTransferDuplicate);
        const bool toDocument = target == &documentLists;
        const int activePage = ActivePage();
        // Elements coming back from an undo step keep their names, since they restore a state and
        // do not add to it.
        const bool rename = (flags & (kTransferFromClipboard | kTransferFromDocument)) && toDocument &&
                            !(flags & kTransferNoRename);
        // Only pasted or duplicated elements land on the active page; copies going to the
        // clipboard or the undo step keep the page they came from.
        const bool keepPages = !toDocument || (flags & kTransferFromUndo) || (flags & kTransferKeepPages);
        // The active page limits only a walk over the document. Elements with a negative page
        // never qualify.
        auto onPage = [&](int page) {
            return page >= 0 && (source != &documentLists || (flags & kTransferAllPages) || page == activePage);
        };
        auto objectQualifies = [&](const CircuitObject& o) {
            return onPage(o.page) && ((flags & kTransferEvery) || (o.state & mask));
        };
        // Only the low eight bits of the mask select texts: a mask of 0x100 can pick objects but
        // no texts.
        auto textQualifies = [&](const GridText& t) {
            return onPage(t.page) && ((flags & kTransferEvery) || (t.state & mask & 0xff));
        };
        // Done before the walk so that the copies inherit the marks.
        const bool repair = rename && copies && MarkCouplings(source->objects, objectQualifies);

        // Names of the document's parts, for pasted parts whose name is taken.
        std::unordered_set<std::string> names;
        if (rename)
            for (const auto& o : target->objects)
                if (o->kind == OK_COMPONENT)
                    names.insert(GetAttrTextUpper(*o, ATTR_PART));

        auto& objects = source->objects;
        // Duplicates are appended to the very list being walked; the fixed count keeps them from
        // being copied in turn.
        const size_t walked = objects.size();
        std::vector<std::unique_ptr<CircuitObject>> kept;
        const bool removing = flags & kTransferRemove;
        for (size_t i = 0; i < walked; ++i) {
            // The reference stays valid when the list grows, because the list holds pointers and
            // the records themselves do not move.
            CircuitObject& o = *objects[i];
            if (!objectQualifies(o)) {
                if (removing)
                    kept.push_back(std::move(objects[i]));
                continue;
            }
            ++count;
            if (copies) {
                std::unique_ptr<CircuitObject> copy = CopyRecord(o);
                if (!copy) {
                    // The failed element and those after it stay in the source, so a cut that runs
                    // out of memory loses none of them.
                    --count;
                    for (size_t j = i; removing && j < walked; ++j)
                        kept.push_back(std::move(objects[j]));
                    break;
                }
                // The copy was made before this, so it keeps the bit while the original loses it:
                // the selection passes to the duplicates.
                if (same)
                    o.state &= ~1;
                MoveObject(*copy, dx, dy);
                if (!keepPages)
                    copy->page = static_cast<int16_t>(activePage);
                if (rename && copy->kind == OK_COMPONENT) {
                    if (repair) {
                        RemoveAttrByName(o, kUpdateCore);
                        // The former name has to be noted before the part is renamed below.
                        if (ComponentTypeOf(*copy) == CT_INDUCTOR)
                            copy->SetAttrByName(kOriginalInductor, PartName(*copy));
                    }
                    // Parts of type CT_TIE keep their names even when these are taken.
                    if (ComponentTypeOf(*copy) != CT_TIE) {
                        if (names.count(GetAttrTextUpper(*copy, ATTR_PART)) && copy->def)
                            copy->SetAttr(ATTR_PART, NextPartName(copy->def->type));
                        else
                            NotePartName(*copy);
                        // Later copies are tested against this name too: if a copy was just named
                        // R2 and another R2 follows in the source, that one is renamed as well.
                        names.insert(GetAttrTextUpper(*copy, ATTR_PART));
                    }
                }
                target->objects.push_back(std::move(copy));
                if (!removing)
                    continue;
            } else if (!removing) {
                // In place: moved, and turned by quarter turns through the mirrored forms.
                MoveObject(o, dx, dy);
                if (rotate && o.kind == OK_COMPONENT) {
                    // Eight forms wrap around: rotation 6 turned by 3 gives 9 % 8 = 1. The
                    // attribute texts are laid out afterwards, as they depend on the new form.
                    o.rotation = static_cast<int16_t>((o.rotation + rotate) % 8);
                    LayoutAttrTexts(o);
                    // The next placement of this component starts turned the same way.
                    if (o.def)
                        RememberPlacementRotation(*o.def, o.rotation);
                }
                continue;
            }
            // Removed from the source (moved, or deleted when copying within one list).
            if (source == &documentLists) {
                const CircuitObject* gone = objects[i].get();
                // The record is destroyed when the kept list replaces this one, so pointers to it
                // in the document must go first.
                std::erase_if(doc.conditionOffsets, [gone](const ConditionOffset& c) { return c.part == gone; });
                if (doc.unresolvedPart == gone)
                    doc.unresolvedPart = nullptr;
            }
        }
        if (removing) {
            // Duplicates appended during the walk lie beyond the walked range and are carried over
            // too.
            for (size_t i = walked; i < objects.size(); ++i)
                kept.push_back(std::move(objects[i]));
            objects = std::move(kept);
        }
        // Only after the walk do all copied inductors have their new names, wherever they stand in
        // the list.
        if (repair)
            RepairCouplings(target->objects);

        auto& texts = source->gridTexts;
        const size_t textsWalked = texts.size();
        std::vector<std::unique_ptr<GridText>> keptTexts;
        for (size_t i = 0; i < textsWalked; ++i) {
            GridText& t = *texts[i];
            if (!textQualifies(t)) {
                if (removing)
                    keptTexts.push_back(std::move(texts[i]));
                continue;
            }
            ++count;
            if (copies) {
                std::unique_ptr<GridText> copy = CopyRecord(t);
                if (!copy) {
                    --count;
                    for (size_t j = i; removing && j < textsWalked; ++j)
                        keptTexts.push_back(std::move(texts[j]));
                    break;
                }
                if (same)
                    t.state &= ~1;
                copy->x += dx;
                copy->y += dy;
                if (!keepPages)
                    copy->page = static_cast<int16_t>(activePage);
                // The plain pointer outlives the move of its owner into the target list.
                GridText* added = copy.get();
                target->gridTexts.push_back(std::move(copy));
                if (rename && (added->textFlags & (GT_FLAG | GT_NODE_NAME))) {
                    // The name test looks at the document's texts, which are walked here.
                    documentLists.gridTexts.swap(doc.gridTexts);
                    if (GridTextNameTaken(*added))
                        MakeUniqueTextName(*added);
                    // Swapped back at once, because the walk goes on in documentLists.
                    documentLists.gridTexts.swap(doc.gridTexts);
                }
                if (!removing)
                    continue;
            } else if (!removing) {
                t.x += dx;
                t.y += dy;
                continue;
            }
        }
        if (removing) {
            for (size_t i = textsWalked; i < texts.size(); ++i)
                keptTexts.push_back(std::move(texts[i]));
            texts = std::move(keptTexts);
        }
    }
    // The lists go back before the document is marked as changed, also when nothing was
    // transferred.
    doc.objects.swap(documentLists.objects);
    doc.gridTexts.swap(documentLists.gridTexts);
    if (count && ((flags & kTransferToDocument) || ((flags & kTransferFromDocument) && (flags & kTransferRemove)))) {
        doc.needsNumbering = true;
        ++doc.changeCount;
    }
    return count;
}

}  // namespace ob7
