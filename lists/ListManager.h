#pragma once

#include "EditableList.h"
#include "PathLabel.h"
#include "SecondaryWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class Dialogs;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

// The list manager, "管理列表管理": open, start, edit and save voice lists of
// up to twelve recordings of one kind. While it is open the main window is
// disabled, and playback, with a list moving on to its next entry, goes on
// behind it.
class ListManager : public SecondaryWindow {
    Q_OBJECT
public:
    // `appPath` is the program folder (path.ini lives there); `mainWindow` is
    // disabled while this window is open.
    ListManager(const QString& appPath, Dialogs& dialogs, QWidget* mainWindow);
    ~ListManager() override;

    // True while the list has changes that were not saved.
    bool hasUnsavedChanges() const { return m_list->hasUnsavedChanges(); }
    // The file "保存" writes: the list opened or last saved under a name, or
    // "未命名.lst" after "新建". Empty until a list is opened or started.
    QString ListPath;
    QString PathIniFile;

    // Controls.
    QPushButton* openButton; // 打开
    QPushButton* newButton; // 新建
    QPushButton* saveButton; // 保存
    QPushButton* addButton; // 增加
    QPushButton* deleteButton; // 删除
    QPushButton* saveAsButton; // 另存
    QPushButton* exitButton; // 退出
    QListWidget* entryList;
    QStatusBar* pathBar;
    PathLabel* listPathPanel; // the status bar's panel "one": ListPath; a long one shows its end
    QLabel* sparePanel; // panel "two", never written

    // The commands.
    void OpenList();
    void NewList();
    void SaveList();
    void AddEntry();
    void DeleteEntry();
    void SaveListAs();
    void CloseManager();

    // The list as shown, in order.
    QStringList entries() const;
    // The selected entry's index, -1 when none is selected.
    int selectedIndex() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool mayClose() override;

private:
    using SaveOutcome = EditableList::SaveOutcome;

    // Asks about unsaved changes; false when the calling command should stop.
    bool settleUnsavedChanges();
    SaveOutcome saveTo(const QString& path);
    // Refuses an empty or mixed list with its message; true when it may be written.
    bool mayWrite(SaveOutcome* refusal);
    bool writeList(const QString& path);
    void rememberFolder(const QString& chosen);
    void setListPath(const QString& path);
    void enableEditing();
    void tell(const QString& text);

    Dialogs& m_dialogs;
    // Made once entryList and addButton exist.
    std::optional<EditableList> m_list;
    // Set by "退出" once the question is settled, so that the close it makes
    // does not ask again.
    bool m_leaveSettled = false;
};
