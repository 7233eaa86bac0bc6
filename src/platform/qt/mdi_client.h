#pragma once
// The MDI client of a main frame. While no child window is open it can show a text in
// its middle, telling the user how to start.

#include <QMdiArea>
#include <QString>

namespace platform {

class MdiClient final : public QMdiArea {
public:
    explicit MdiClient(QWidget* parent) : QMdiArea(parent) {}
    void SetEmptyText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    bool HasOpenChild() const;
    QString emptyText_;
};

}  // namespace platform
