#include "MainWindow.h"

#include "Dialogs.h"
#include "Engine.h"
#include "ListFile.h"

// Files handed over by the desktop ("Open with", a double click, the
// command line, a second start of the program).

void MainWindow::OpenGivenFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (paths.size() == 1) {
        const QString& path = paths.constFirst();
        if (path.endsWith(QLatin1String(".lst"), Qt::CaseInsensitive))
            PlayListFile(path);
        else
            PlayRecording(path);
        return;
    }
    // Several recordings make a voice list, held to the rules of a saved
    // one: no more entries than the player holds, and all of one type.
    const QStringList entries = paths.mid(0, kMaxPlayListEntries);
    if (!HasUniformType(entries)) {
        m_dialogs.notice(QStringLiteral("操作失败,列表中必须为同类型的文件!"), Dialogs::Icon::Information);
        m_engine->RestoreFocus();
        return;
    }
    m_engine->SelectPlayList(entries);
    RememberFolderOf(entries.constFirst());
    m_engine->PlaySelected();
}
