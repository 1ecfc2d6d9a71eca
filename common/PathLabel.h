#pragma once

#include <QLabel>

// A label for a file's path. A path too long for the label loses its start,
// not its end: the file's name, the part a learner looks for, stays in view,
// after "…", and the whole path is the label's tooltip. text() is always the
// whole path.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setPath(const QString& path);
    // The text as drawn at the label's present width and font.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();
};
