#pragma once
// Moving and copying drawing elements of a schematic: every Cut, Copy, Paste, Clear,
// drag and whole-document undo snapshot goes through CCirDraw::TransferObjects, which
// moves or copies parts, wires, graphic objects and grid texts between the document, the
// internal clipboard and the current undo step, renames pasted parts and keeps copied
// couplings naming the copied inductors.

#include "circuit/circuit_objects.h"
#include "circuit/views/cct_draw.h"
#include "schematic/object_bounds.h"

#include <memory>
#include <optional>
#include <vector>

namespace ob7 {

// TransferObjects flags.
enum TransferFlag : int {
    kTransferEvery = 0x1,          // every element, whatever the mask
    kTransferRemove = 0x2,         // take the elements out of the source (move or delete)
    kTransferEmptyTarget = 0x4,    // empty the target lists first
    kTransferNoRename = 0x8,       // no renaming and no coupling repair
    kTransferFromClipboard = 0x10,
    kTransferFromDocument = 0x20,  // only elements on the active pane's page...
    kTransferFromUndo = 0x40,
    kTransferAllPages = 0x80,      // ...unless this is given
    kTransferToClipboard = 0x100,
    kTransferToDocument = 0x200,
    kTransferToUndo = 0x400,
    kTransferDuplicate = 0x800,    // copy within one list, up to the element last when the walk began
    kTransferKeepPages = 0x4000,
};

// Transfers of the editor.
constexpr int kTransferSnapshot = 0x4A5;      // the whole document into the undo step
constexpr int kTransferMoveInPlace = 0x220;   // move or rotate the selection
constexpr int kTransferDuplicateDrag = 0xA20; // copies of the selection, selected, in place
constexpr int kTransferDelete = 0x222;

// A set of drawing elements outside the document.
struct ObjectLists {
    std::vector<std::unique_ptr<CircuitObject>> objects;
    std::vector<std::unique_ptr<GridText>> gridTexts;
};

// The program's internal clipboard of drawing elements.
ObjectLists& EditClipboard();

// A kept text offset of a part, by the part's place in the object list.
struct KeptConditionOffset {
    size_t part = 0;
    ConditionOffset offset;
};

// An undo step of a schematic. A whole-document step (kind 12) keeps a copy of every
// element, the pages and the pane layout; undo and redo exchange it with the document.
struct SchematicUndoEntry : CircuitUndoEntry {
    ObjectLists snapshot;
    bool hasSnapshot = false;
    std::vector<PageRecord> pages;
    std::vector<KeptConditionOffset> conditionOffsets;
    int splitX = 0, splitY = 0;
    int panePage[4] = {}, firstTab[4] = {}, tabWidth[4] = {};
    SchematicSettings settings;  // the pane layout as the file keeps it
    // The view's page extents of the state kept here, exchanged with it (empty: not known).
    std::vector<std::optional<PageExtents>> pageExtents;
    // A one-object step keeps a copy of the object or grid text it changes.
    std::unique_ptr<CircuitObject> objectCopy;
    // Its place in its list: a snapshot step exchanged in between replaces the records.
    size_t objectIndex = 0;
    std::unique_ptr<GridText> textCopy;
};

// The undo depth of a schematic of that many objects: 10 to 200 steps, fewer for larger
// circuits.
int SchematicUndoDepth(size_t objectCount);

}  // namespace ob7
