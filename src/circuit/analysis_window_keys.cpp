#include "circuit/analysis_window_keys.h"

#include <iterator>

#include "libraries/library_text.h"

namespace ob7 {

namespace {

// The [Analysis] keys in the order they are written.
const char* const kAnalysisWindowKeys[] = {
    "Window Placement", "Window Placement in Probe", "Num Out Header Left", "Num Out Header Center",
    "Num Out Header Right", "Num Out Delimiter", "Title", "AutoTitle", "Analysis Text", "Analysis Grid Color",
    "Analysis Graph Background", "Object Default", "Analysis Window Background", "NumOut", "ScaleColor",
    "Select Color", "Select Box Color", "Cursor Select Color Primary", "Cursor Select Color Secondary",
    "Tracker Intercept", "Tracker Mouse", "Tracker Cursor", "Tracker Foreground", "Tracker Background",
    "Baseline color", "Data Point Labels Color Fore", "Data Point Labels Color Back", "AnimateWait",
    "AnimateWaitTime", "Same Y Scales", "ThumbNail", "T.Save_For_Future", "A.Save_For_Future",
    "D.Save_For_Future", "T.Reduce_Display", "T.Reduce_Save", "A.Reduce_Display", "A.Reduce_Save",
    "D.Reduce_Display", "D.Reduce_Save", "T.PrintPreview", "A.PrintPreview", "D.PrintPreview"};

}  // namespace

int AnalysisWindowKeyOrder(const std::string& key)
{
    for (size_t i = 0; i < std::size(kAnalysisWindowKeys); ++i)
        if (EqualNoCase(key, kAnalysisWindowKeys[i]))
            return static_cast<int>(i);
    return -1;
}

}  // namespace ob7
