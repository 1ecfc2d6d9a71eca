#include "MainWindow.h"

#include "Dialogs.h"
#include "Engine.h"
#include "ListFile.h"
#include "ListManager.h"

// The File menu's two list entries: playing a list, and the list manager.

void MainWindow::OpenVoiceList()
{
    const QString chosen = ChooseFileToOpen(QStringLiteral("语音列表文件(*.lst)|*.lst"));
    if (chosen.isEmpty()) {
        m_engine->RestoreFocus();
        return;
    }
    PlayListFile(chosen);
}

void MainWindow::PlayListFile(const QString& chosen)
{
    // Read aside first: a list that cannot be read, or holds no line, leaves
    // the player, the recording and the list playing as they were.
    QStringList entries;
    QString error;
    if (!LoadPlayList(chosen, &entries, &error)) {
        m_dialogs.notice(QStringLiteral("无法播放列表文件 %1\n%2").arg(chosen, error), Dialogs::Icon::Information);
        m_engine->RestoreFocus();
        return;
    }
    // The first entry chooses the player for the whole list, as opening one recording does.
    RememberLesson();
    m_playListFile = chosen;
    m_engine->SelectPlayList(entries);
    RememberFolderOf(chosen);
    m_engine->PlaySelected();
}

// A new manager each time: it starts empty, with nothing to save. One still
// open is brought forward instead, its list kept.
void MainWindow::ShowListManager()
{
    if (m_listManager && m_listManager->isVisible()) {
        m_listManager->raise();
        m_listManager->activateWindow();
        return;
    }
    // The closed one goes before the new one disables this window.
    m_listManager.reset();
    m_listManager = std::make_unique<ListManager>(SettingsDir, m_dialogs, this);
    m_listManager->show();
}
