// One-object undo steps of a schematic: before one part, wire, graphic object or grid
// text changes, a copy of it goes into the step; undo and redo exchange the copy with the
// element in its place in the list. The place, not the record, names the element: undoing
// a whole-document step in between puts copies of the records back.

#include "schematic/schematic_view.h"

#include "schematic/object_transfer.h"
#include "ui/framework/shell_state.h"

#include <utility>

namespace ob7 {

namespace {

template <class T>
int IndexOf(const std::vector<std::unique_ptr<T>>& list, const void* element)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == element)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

void CCirDraw::BeginObjectUndo(void* object, const std::string& label)
{
    if (!document || !object)
        return;
    const int asObject = IndexOf(document->objects, object);
    const int asText = asObject < 0 ? IndexOf(document->gridTexts, object) : -1;
    if (asObject < 0 && asText < 0)
        return;
    auto* step = dynamic_cast<SchematicUndoEntry*>(BeginUndo(kUndoOneObject, label));
    if (!step)
        return;
    step->object = object;
    if (asObject >= 0) {
        step->objectIndex = static_cast<size_t>(asObject);
        step->objectCopy = std::make_unique<CircuitObject>(*static_cast<CircuitObject*>(object));
    } else {
        step->objectIndex = static_cast<size_t>(asText);
        step->textCopy = std::make_unique<GridText>(*static_cast<GridText*>(object));
    }
}

void CCirDraw::SwapObjectWithUndo(void*)
{
    auto* step = dynamic_cast<SchematicUndoEntry*>(CurrentUndo());
    if (!document || !step || (Shell.analysisKind != -1 && !Shell.dynamicDC))
        return;
    const size_t i = step->objectIndex;
    if (step->objectCopy && i < document->objects.size()) {
        std::swap(*document->objects[i], *step->objectCopy);
        step->object = document->objects[i].get();
    } else if (step->textCopy && i < document->gridTexts.size()) {
        std::swap(*document->gridTexts[i], *step->textCopy);
        step->object = document->gridTexts[i].get();
    } else {
        return;
    }
    ++document->changeCount;
    document->needsNumbering = true;
    OnDocumentChanged();
    RecountPartNames();
    Invalidate();
}

}  // namespace ob7
