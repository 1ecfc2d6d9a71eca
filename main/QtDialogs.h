#pragma once

#include "Dialogs.h"

class QWidget;

// The real dialogs: Qt's own file dialog (so that it reads Chinese with Qt's
// translations on any desktop) and message boxes.
class QtDialogs : public Dialogs {
public:
    void setParentWidget(QWidget* parent) { m_parent = parent; }

    // `filter` is "description|pattern;pattern": the description is shown as it stands.
    QString openFileName(const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& folder, const QString& filter) override;
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;

private:
    QWidget* m_parent = nullptr;
};
