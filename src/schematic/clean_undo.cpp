// A drawing that Undo or Redo brings back to the state of its file is unmodified again:
// quitting then asks nothing. The state is kept as the file text the first edit after
// opening or saving would have saved.

#include "circuit/circuit_file.h"
#include "schematic/schematic_view.h"

namespace ob7 {

std::string CCirDraw::ComposedImage()
{
    std::string text;
    if (!document)
        return text;
    SyncTextToDocument();
    CircuitFile stream;
    stream.Compose(*document, kCircuitVersion70, text);
    return text;
}

int CCirDraw::SaveToFile(const std::string& path)
{
    const int code = CCTDraw::SaveToFile(path);
    if (code == 0)
        cleanImage_.clear();  // the next edit keeps the saved state
    return code;
}

void CCirDraw::MarkUnmodifiedWhenClean()
{
    if (IsModified() && document && !cleanImage_.empty() && ComposedImage() == cleanImage_) {
        SetModified(0);
        document->modified = false;
    }
}

void CCirDraw::UndoStep()
{
    CCTDraw::UndoStep();
    MarkUnmodifiedWhenClean();
}

void CCirDraw::RedoStep()
{
    CCTDraw::RedoStep();
    MarkUnmodifiedWhenClean();
}

}  // namespace ob7
