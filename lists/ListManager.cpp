/*
 * Builds the list manager's window at twip places and connects each button to a command. The
 * commands drive the EditableList in m_list, which holds the entries, the selection and the
 * unsaved-changes state. Opening, starting a new list and closing all first pass through
 * settleUnsavedChanges, whose save callback is saveTo, so a refused or failed save stops the
 * command. Every write passes mayWrite (not empty, one type) before writeList. Each file dialog
 * starts in the folder that path.ini remembers. m_leaveSettled lets the close made by 退出 skip a
 * second question, and a non-spontaneous showEvent clears it.
 */
#include "ListManager.h"

#include "Dialogs.h"
#include "GbLineFile.h"
#include "ListFile.h"
#include "PathIni.h"
#include "PathLabel.h"
#include "Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

#include <algorithm>

namespace {

const QString kListFilter = QStringLiteral("语音文件(*.lst)|*.lst");
const QString kRecordingFilter =
    QStringLiteral("语音文件(*.wav;*.mp3;*.ra;*.rm;*.ram)|*.wav;*.mp3;*.ra;*.rm;*.ram");
const QString kUnnamed = QStringLiteral("未命名.lst");

} // namespace

ListManager::ListManager(const QString& appPath, Dialogs& dialogs, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("管理列表管理"), twips(0, 0, 4320, 4425).size()),
      PathIniFile(QDir(appPath).filePath(QStringLiteral("path.ini"))), m_dialogs(dialogs)
{
    // Each button is 735 by 255 twips, and autoDefault is off so that no button becomes the
    // default one just by taking focus.
    auto button = [this](const char* caption, int left, int top) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setGeometry(twips(left, top, 735, 255));
        b->setAutoDefault(false);
        return b;
    };
    entryList = new QListWidget(this);
    entryList->setGeometry(twips(120, 600, 4095, 3120));
    entryList->setSelectionMode(QAbstractItemView::SingleSelection);
    openButton = button("打开", 120, 120);
    newButton = button("新建", 1240, 120);
    saveButton = button("保存", 2360, 120);
    saveAsButton = button("另存", 3480, 120);
    addButton = button("增加", 120, 3840);
    deleteButton = button("删除", 1800, 3840);
    exitButton = button("退出", 3480, 3840);

    pathBar = new QStatusBar(this);
    // The bar is as tall as its text needs, the window growing with it: a
    // CJK font's line is taller than the 18 pixels of the design.
    QRect barPlace = twips(0, 4155, 4320, 270);
    // With the design's 18-pixel bar and a font 16 pixels high, 16 + 6 − 18 gives 4 more pixels
    // for both the bar and the window. A shorter font leaves both as designed, because grow never
    // goes below zero.
    const int grow = std::max(0, fontMetrics().height() + 6 - barPlace.height());
    barPlace.setHeight(barPlace.height() + grow);
    setFixedHeight(height() + grow);
    pathBar->setGeometry(barPlace);
    pathBar->setSizeGripEnabled(false);
    listPathPanel = new PathLabel(QString(), pathBar);
    listPathPanel->setObjectName(QStringLiteral("one"));
    sparePanel = new QLabel(pathBar);
    sparePanel->setObjectName(QStringLiteral("two"));
    sparePanel->setMinimumWidth(twips(0, 0, 960, 0).width());
    pathBar->addPermanentWidget(listPathPanel, 1);
    pathBar->addPermanentWidget(sparePanel);
    // m_list can only be made now, since EditableList takes entryList and addButton, which must
    // already exist. The commands all reach through m_list.
    m_list.emplace(entryList, addButton, m_dialogs);

    setTabOrder(entryList, openButton);
    // Tab goes from the list through the buttons in this order, which is not their order on
    // screen: 增加 and 删除 come before 另存.
    QPushButton* const order[] = {openButton, newButton, saveButton, addButton, deleteButton, saveAsButton, exitButton};
    for (int i = 0; i + 1 < 7; ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(openButton, &QPushButton::clicked, this, &ListManager::OpenList);
    connect(newButton, &QPushButton::clicked, this, &ListManager::NewList);
    connect(saveButton, &QPushButton::clicked, this, &ListManager::SaveList);
    connect(addButton, &QPushButton::clicked, this, &ListManager::AddEntry);
    connect(deleteButton, &QPushButton::clicked, this, &ListManager::DeleteEntry);
    connect(saveAsButton, &QPushButton::clicked, this, &ListManager::SaveListAs);
    connect(exitButton, &QPushButton::clicked, this, &ListManager::CloseManager);

    // Saving, adding and deleting wait for a list to be opened or started.
    for (QPushButton* b : {saveButton, addButton, deleteButton, saveAsButton})
        b->setEnabled(false);
}

ListManager::~ListManager() = default;

// ---- The commands -------------------------------------------------------------

void ListManager::OpenList()
{
    if (!settleUnsavedChanges())
        return;
    const QString chosen = m_dialogs.openFileName(PathIni::folder(PathIniFile), kListFilter);
    if (chosen.isEmpty())
        return;
    // The folder is remembered even when the chosen list then fails to read.
    rememberFolder(chosen);
    // Read before anything changes: a list that cannot be read leaves the one shown.
    const GbLineFile::LineFileContent content = ReadListLines(chosen);
    if (content.status != GbLineFile::LineFileContent::Ok) {
        tell(QStringLiteral("无法打开列表文件 %1\n%2").arg(QDir::toNativeSeparators(chosen), content.error));
        return;
    }
    setListPath(chosen);
    enableEditing();
    m_list->show(content.lines);
}

void ListManager::NewList()
{
    if (!settleUnsavedChanges())
        return;
    // Changes the learner chose not to save still count: the question comes again.
    setListPath(kUnnamed);
    m_list->clear();
    enableEditing();
}

void ListManager::SaveList()
{
    // The button is enabled only after 打开 or 新建 has set ListPath. After 新建, ListPath is the bare
    // name 未命名.lst.
    saveTo(ListPath);
}

void ListManager::AddEntry()
{
    const QString chosen = m_dialogs.openFileName(PathIni::folder(PathIniFile), kRecordingFilter);
    // A cancelled choice adds nothing, but it still moves the selection to the last entry.
    if (chosen.isEmpty()) {
        m_list->selectLast();
        return;
    }
    rememberFolder(chosen);
    m_list->add(chosen);
}

void ListManager::DeleteEntry()
{
    m_list->deleteSelected(QStringLiteral("请选择想删除的语音文件！"));
}

void ListManager::SaveListAs()
{
    // The list is checked before the dialog opens, so an empty or mixed list is refused without
    // asking for a name. The kind of refusal is not needed here, hence the null pointer.
    if (!mayWrite(nullptr))
        return;
    QString chosen = m_dialogs.saveFileName(PathIni::folder(PathIniFile), kListFilter);
    if (chosen.isEmpty())
        return;
    // A name typed without a suffix becomes a list the list dialogs show again.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".lst");
    // For example, "report" becomes "report.lst" while "report.txt" stays as typed. The folder is
    // remembered before the write, so it is kept even when writing fails.
    rememberFolder(chosen);
    if (!writeList(chosen))
        return;
    // ListPath and the saved mark change only after a successful write, so a failed 另存 leaves 保存
    // pointing at the old file.
    setListPath(chosen);
    m_list->markSaved();
}

void ListManager::CloseManager()
{
    if (!settleUnsavedChanges())
        return;
    // Set before close() so that mayClose, reached through that close, returns true without asking
    // again.
    m_leaveSettled = true;
    close();
}

// ---- Saving -------------------------------------------------------------------

// A list the learner asked to keep and that could not be written is not
// thrown away: the command stops. An empty list loses nothing.
bool ListManager::settleUnsavedChanges()
{
    // The SaveOutcome returned by the callback lets EditableList tell an empty list (Empty,
    // nothing lost) from a write that failed or was refused (Failed).
    return m_list->settleUnsavedChanges([this] { return saveTo(ListPath); });
}

ListManager::SaveOutcome ListManager::saveTo(const QString& path)
{
    // mayWrite overwrites this with Empty or Failed whenever it refuses.
    SaveOutcome refusal = SaveOutcome::Failed;
    if (!mayWrite(&refusal))
        return refusal;
    if (!writeList(path))
        return SaveOutcome::Failed;
    // Only a file actually written clears the unsaved-changes mark.
    m_list->markSaved();
    return SaveOutcome::Saved;
}

bool ListManager::mayWrite(SaveOutcome* refusal)
{
    const QStringList list = entries();
    // Emptiness must be tested first, because HasUniformType returns true for an empty list.
    if (list.isEmpty()) {
        tell(QStringLiteral("列表无内容!"));
        if (refusal)
            *refusal = SaveOutcome::Empty;
        return false;
    }
    if (!HasUniformType(list)) {
        tell(QStringLiteral("操作失败,列表中必须为同类型的文件!"));
        if (refusal)
            *refusal = SaveOutcome::Failed;
        return false;
    }
    return true;
}

bool ListManager::writeList(const QString& path)
{
    QString error;
    if (WriteListLines(path, entries(), &error))
        return true;
    // The path in the message is made absolute and native, so a bare 未命名.lst shows the full place
    // it was meant to go.
    tell(QStringLiteral("无法保存列表文件 %1\n%2")
             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), error));
    return false;
}

// ---- Helpers ------------------------------------------------------------------

QStringList ListManager::entries() const
{
    return m_list->entries();
}

int ListManager::selectedIndex() const
{
    return m_list->selectedRow();
}

// Every file dialog starts in the folder of the file last chosen in any of them.
void ListManager::rememberFolder(const QString& chosen)
{
    QString error;
    // A path.ini that cannot be written is only reported; the command that chose the file carries
    // on.
    if (!PathIni::remember(PathIniFile, chosen, &error))
        tell(QStringLiteral("无法记住文件夹 (path.ini): %1").arg(error));
}

void ListManager::setListPath(const QString& path)
{
    // The field and the status bar's panel are set together, so the panel shows the file 保存
    // writes.
    ListPath = path;
    listPathPanel->setPath(path);
}

void ListManager::enableEditing()
{
    for (QPushButton* b : {saveButton, addButton, deleteButton, saveAsButton})
        b->setEnabled(true);
}

void ListManager::tell(const QString& text)
{
    m_dialogs.notice(text, Dialogs::Icon::Information);
}

// ---- Loading and unloading ----------------------------------------------------

void ListManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show, such as one coming from the window system, keeps the flag and focus. A
    // show the program makes starts a fresh session: the flag is cleared and focus goes to the
    // list.
    if (event->spontaneous())
        return;
    m_leaveSettled = false;
    entryList->setFocus(Qt::OtherFocusReason);
}

// The close box asks about unsaved changes just as "退出" does.
bool ListManager::mayClose()
{
    // Once 退出 has settled the question, the close passes at once. Otherwise the question is asked,
    // and a refused or failed save keeps the window open.
    return m_leaveSettled || settleUnsavedChanges();
}
