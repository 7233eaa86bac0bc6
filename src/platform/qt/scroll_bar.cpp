// Scroll-bar child windows over QScrollBar.

#include <QScrollBar>

#include "platform/qt/native.h"
#include "platform/scroll_bar.h"

namespace platform {

namespace {
// Null before creation and after destruction, which turns the methods below into no-ops.
QScrollBar* ScrollBarOf(const Window& w) { return w.Peer() ? qobject_cast<QScrollBar*>(w.Peer()->widget.data()) : nullptr; }
}  // namespace

bool ScrollBarWindow::CreateBar(Window* parent, const Rect& rect, ScrollBarKind kind, int id) {
    if (IsCreated()) return false;
    kind_ = kind;
    auto* peer = new WindowPeer;
    QWidget* parentWidget = parent && parent->Peer() ? parent->Peer()->ChildParent() : nullptr;
    auto* bar = new QScrollBar(kind == ScrollBarKind::Horizontal ? Qt::Horizontal : Qt::Vertical, parentWidget);
    bar->setFocusPolicy(Qt::NoFocus);
    // Qt emits actionTriggered once the slider position is adjusted but before value() follows,
    // hence sliderPosition() in the handler.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar](int action) {
        ScrollCode code = ScrollCode::Position;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
        case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
        case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
        case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
        case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
        case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
        case QAbstractSlider::SliderMove: code = ScrollCode::Track; break;
        default: break;
        }
        // An onScroll callback takes the notice for itself; the parent hears of it only when none
        // is set.
        if (onScroll) onScroll(code, bar->sliderPosition());
        else if (Parent()) Parent()->OnScroll(kind_, code, bar->sliderPosition());
    });
    peer->widget = bar;
    bar->setGeometry(ToQRect(rect));
    bar->show();
    // The peer is attached before OnCreate, so a handler there can already set the range and
    // position.
    AttachPeer(peer, parent, id);
    OnCreate();
    return true;
}

void ScrollBarWindow::SetRange(int minimum, int maximum, int page) {
    if (QScrollBar* b = ScrollBarOf(*this)) {
        page = std::max(page, 0);
        // The last position is the one where the final page is in view: 0 to 99 with a page of 10
        // ends at 90. A page larger than the range leaves just the minimum: 0 to 5 with 10 gives
        // -4, raised to 0.
        b->setRange(minimum, std::max(minimum, page > 0 ? maximum - page + 1 : maximum));
        b->setPageStep(std::max(page, 1));
    }
}

void ScrollBarWindow::SetPos(int position) {
    // setValue clamps to the range and does not emit actionTriggered, so no scroll notice comes
    // back to the caller.
    if (QScrollBar* b = ScrollBarOf(*this)) b->setValue(position);
}

int ScrollBarWindow::Pos() const {
    QScrollBar* b = ScrollBarOf(*this);
    return b ? b->value() : 0;
}

}  // namespace platform
