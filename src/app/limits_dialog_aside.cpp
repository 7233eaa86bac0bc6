#include "app/limits_dialog_aside.h"

#include "analysis_ui/analysis_limits_dialog.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "ui/framework/draw_window.h"

#include <algorithm>

namespace ob7 {

void MoveLimitsDialogAside(CMDIFrame& plot) {
    CAnalysisLimitsDlg* dialog = AnalysisLimitsDialog;
    platform::FrameWindow* main = plot.MainFrame();
    if (!dialog || !dialog->IsVisible() || !main || !plot.IsCreated()) return;
    const platform::Rect d = dialog->WindowRect(), p = plot.ScreenRect();
    if (!(d.left < p.right && p.left < d.right && d.top < p.bottom && p.top < d.bottom)) return;
    const platform::Rect work = platform::desktop::WorkArea();
    const int top = std::max(work.top, work.bottom - d.Height());
    const int left = std::clamp(d.left, work.left, std::max(work.left, work.right - d.Width()));
    dialog->Move({left, top, left + d.Width(), top + d.Height()});
    // The plot above the dialog, unless that would leave it less than half the client area:
    // then the dialog only stands as low as it can.
    const platform::Rect client = main->MdiClientRect();
    const int bottom = top - main->MdiClientOrigin().y;
    if (bottom >= client.top + client.Height() / 2 && bottom < client.bottom)
        plot.SetPlacement({platform::ShowState::Normal, {client.left, client.top, client.right, bottom}});
}

}  // namespace ob7
