#pragma once

#include "Dialogs.h"

#include <QStringList>

// Dialogs for a benchmark of the whole window: the open-file dialog answers
// with a preset recording at once, and message boxes are noted, not shown, so
// that nothing modal ever stops the clock.
class PresetDialogs : public Dialogs {
public:
    explicit PresetDialogs(const QString& recording) : m_recording(recording) {}

    // What the message boxes said, oldest first.
    const QStringList& messages() const { return m_messages; }

    QString openFileName(const QString&, const QString&) override { return m_recording; }
    QString saveFileName(const QString&, const QString&) override { return {}; }
    Answer message(const QString& text, const QString&, Icon, Buttons) override
    {
        m_messages << text;
        return Answer::Ok;
    }

private:
    QString m_recording;
    QStringList m_messages;
};
