#pragma once

#include <QMainWindow>

class Dialogs;
class QPlainTextEdit;
class QTimer;

// The exercise book: one page on which a learner writes a dictation or
// notes. It opens with the text of last time and keeps what is typed without
// being asked: at every pause in typing and when the window closes.
class NoteWindow : public QMainWindow {
    Q_OBJECT
public:
    // How long typing must rest before the text is saved.
    static constexpr int PauseMs = 700;

    NoteWindow(const QString& file, Dialogs& dialogs, QWidget* parent = nullptr);

    // Saves now if anything changed since the last save. A failure is told
    // once, until a save succeeds again; the text stays in the window.
    bool SaveNote();

    QPlainTextEdit* page;
    QTimer* PauseTimer;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void PauseTimer_Timer();
    bool saveChanges(QString* error);

    QString m_file;
    Dialogs& m_dialogs;
    bool m_changed = false;
    bool m_failureShown = false;
};
