#pragma once

#include <QString>

// File dialogs and message boxes. The windows show Qt's dialogs; tests
// script the answers, so that no test ever waits on a modal dialog.
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Dialogs() = default;
    // The chosen file's full path, or an empty string when cancelled.
    virtual QString openFileName(const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& folder, const QString& filter) = 0;
    virtual Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // A message box under the title every notice of the program's windows has.
    Answer notice(const QString& text, Icon icon, Buttons buttons = Buttons::Ok)
    {
        return message(text, QStringLiteral("提示窗口"), icon, buttons);
    }
};
