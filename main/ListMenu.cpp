#include "MainWindow.h"

#include "Dialogs.h"
#include "Engine.h"
#include "ListManager.h"
#include "ListFile.h"

// The File menu's two list entries: playing a list, and the list manager.

void MainWindow::OpenVoiceList()
{
    const QString chosen = ChooseFileToOpen(QStringLiteral("语音列表文件(*.lst)|*.lst"));
    if (chosen.isEmpty()) {
        RefocusPlayer();
        return;
    }
    Engine& e = *m_engine;
    // Loaded aside first: a list that cannot be read, or holds no line, leaves
    // the player, the recording and the list playing as they were.
    PlayListSlots loaded = e.PlayList;
    QString error;
    if (!LoadPlayList(chosen, loaded, &error)) {
        m_dialogs.notice(QStringLiteral("无法播放列表文件 %1\n%2").arg(chosen, error), Dialogs::Icon::Information);
        RefocusPlayer();
        return;
    }
    e.PlayList = loaded;
    e.PlayListNext = 2;
    setCurrentFile(e.PlayList[1]);
    setButtonEnabled(4, true);
    RememberFolderOf(chosen);
    e.StopTimers();
    // The first entry chooses the player for the whole list, as opening one recording does.
    PlayCurrentFile();
}

// A new manager each time: it starts empty, with nothing to save.
void MainWindow::ShowListManager()
{
    m_listManager = std::make_unique<ListManager>(AppPath, m_dialogs, this);
    m_listManager->show();
}
