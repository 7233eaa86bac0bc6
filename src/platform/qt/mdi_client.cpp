#include "platform/qt/mdi_client.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QPainter>

namespace platform {

void MdiClient::SetEmptyText(const QString& text) {
    emptyText_ = text;
    viewport()->update();
}

// A closing child is hidden before it goes, so hidden ones do not count.
bool MdiClient::HasOpenChild() const {
    for (QMdiSubWindow* sub : subWindowList())
        if (!sub->isHidden()) return true;
    return false;
}

void MdiClient::paintEvent(QPaintEvent* event) {
    QMdiArea::paintEvent(event);
    if (emptyText_.isEmpty() || HasOpenChild()) return;
    QPainter painter(viewport());
    // Black or white, whichever stands out on the client's background.
    const QColor back = background().color();
    painter.setPen(qGray(back.rgb()) < 128 ? Qt::white : Qt::black);
    painter.setFont(font());
    const int margin = fontMetrics().height();
    painter.drawText(viewport()->rect().adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

// The area watches its children: one shown or hidden changes whether the text shows,
// and the whole client is painted again so that it never shows in part.
bool MdiClient::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !emptyText_.isEmpty() &&
        qobject_cast<QMdiSubWindow*>(watched))
        viewport()->update();
    return QMdiArea::eventFilter(watched, event);
}

bool MdiClient::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ChildRemoved && !emptyText_.isEmpty()) viewport()->update();
    return QMdiArea::viewportEvent(event);
}

}  // namespace platform
