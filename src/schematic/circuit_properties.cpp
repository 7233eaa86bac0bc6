// Edit/Change/Properties (F10) of a schematic: the "Properties" sheet with the colours and
// fonts of everything the view draws ("Color/Font"), the title block and the window's
// tool bar. The colour/font page edits copies and writes them on OK; Cancel leaves the
// circuit as it was.

#include "schematic/circuit_properties.h"

#include <memory>

#include "schematic/schematic_view.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/title_block.h"

namespace ob7 {

void CCirDraw::Properties() { RunCirPropSheet(*this); }

void RunCirPropSheet(CCirDraw& view)
{
    if (!view.document)
        return;
    CircuitDocument& doc = *view.document;
    static RememberedPosition position;
    CPropertySheet2 sheet("Properties", &position, nullptr, &view);
    CColorFontPage colours(doc);
    sheet.AddPage(colours);
    TitleBlockSettings title;
    for (int i = 0; i < 5; ++i)
        title.fields[static_cast<size_t>(i)] = doc.titleBlock.fields[i];
    title.oneTitle = doc.titleBlock.oneTitle;
    title.border = doc.titleBlock.border;
    title.titleBlock = doc.titleBlock.show;
    TitleBlockPage titlePage(title);
    if (doc.kind == DOC_SCHEMATIC)
        sheet.AddPage(titlePage);
    std::unique_ptr<CPropertyPage2> toolBar = MakeWindowToolBarPage(view);
    if (toolBar)
        sheet.AddPage(*toolBar);
    if (sheet.DoModal() == 1) {
        for (int i = 0; i < 5; ++i)
            doc.titleBlock.fields[i] = title.fields[static_cast<size_t>(i)];
        doc.titleBlock.oneTitle = title.oneTitle;
        doc.titleBlock.border = title.border;
        doc.titleBlock.show = title.titleBlock;
        view.SetTextAreaFont(nullptr, true);
        doc.modified = true;
        view.SetModified(1);
    }
    view.InvalidateAll();
}

}  // namespace ob7
