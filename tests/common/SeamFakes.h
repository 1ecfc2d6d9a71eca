#pragma once

#include "Clock.h"
#include "Dialogs.h"
#include "Launcher.h"

#include <QList>
#include <QStringList>

// Message boxes and file dialogs answered from a script.
struct ScriptedDialogs : Dialogs {
    struct Shown {
        QString text, title;
        Icon icon;
        Buttons buttons;
    };
    QList<Shown> messages;
    QList<Answer> answers;    // taken in order, one a message box; Ok when none is left
    QStringList openAnswers;  // taken in order; empty when cancelled
    QStringList saveAnswers;  // the same for save dialogs
    QStringList openedIn;     // the folder each open or save dialog started in
    QStringList filters;

    QString openFileName(const QString& folder, const QString& filter) override
    {
        openedIn << folder;
        filters << filter;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString saveFileName(const QString& folder, const QString& filter) override
    {
        openedIn << folder;
        filters << filter;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        messages.append({text, title, icon, buttons});
        return answers.isEmpty() ? Answer::Ok : answers.takeFirst();
    }
};

// A clock that stands where the test puts it.
struct FixedClock : Clock {
    QDateTime at = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0));
    QDateTime now() const override { return at; }
};

// Records every program started; the programs in `failing` will not start.
struct RecordedLauncher : Launcher {
    struct Started {
        QString program;
        QStringList arguments;
    };
    QList<Started> started;
    QStringList failing;

    bool start(const QString& program, const QStringList& arguments, QString* error) override
    {
        if (failing.contains(program)) {
            if (error)
                *error = QStringLiteral("找不到程序");
            return false;
        }
        started.append({program, arguments});
        return true;
    }
};
