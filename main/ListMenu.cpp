#include "Form1.h"

#include "Dialogs.h"
#include "Engine.h"
#include "FolderOfPath.h"
#include "Form5.h"
#include "GbLineFile.h"
#include "ListFile.h"
#include "StreamPlayer.h"
#include "WaveDevice.h"

// The File menu's two list entries: playing a list, and the list manager.

void Form1::OpenVoiceList()
{
    const GbLineFile::LineFileContent ini = GbLineFile::readGbLines(PathIniFile);
    const QString folder = ini.lines.isEmpty() ? QString() : ini.lines.constFirst();
    const QString chosen = m_dialogs.openFileName(folder, QStringLiteral("语音列表文件(*.lst)|*.lst"));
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
        m_dialogs.message(QStringLiteral("无法播放列表文件 %1\n%2").arg(chosen, error), QStringLiteral("提示窗口"),
                          Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        RefocusPlayer();
        return;
    }
    e.PlayList = loaded;
    e.PlayListNext = 2;
    setCurrentFile(e.PlayList[1]);
    setButtonEnabled(4, true);
    if (!GbLineFile::writeGbLines(PathIniFile, {FolderOfPath(chosen)}, &error))
        m_dialogs.message(QStringLiteral("无法记住文件夹 (path.ini): %1").arg(error), QStringLiteral("提示窗口"),
                          Dialogs::Icon::Information, Dialogs::Buttons::Ok);
    e.StopTimers();
    // The first entry chooses the player for the whole list, as opening one recording does.
    if (currentFile().right(3) == QLatin1String("wav")) {
        e.PlayerKind = 1;
        RealAudio1->stop();
    } else {
        e.PlayerKind = 2;
        MMControl1->Command(QStringLiteral("close"));
    }
    MMControl1->setWaveSelected(e.PlayerKind == 1);
    Click(1);
}

// A new manager each time: it starts empty, with nothing to save.
void Form1::ShowListManager()
{
    m_form5 = std::make_unique<Form5>(AppPath, m_dialogs, this);
    m_form5->show();
}
