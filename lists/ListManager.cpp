#include "ListManager.h"

#include "Dialogs.h"
#include "GbLineFile.h"
#include "ListFile.h"
#include "PathIni.h"
#include "Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

namespace {

const QString kListFilter = QStringLiteral("语音文件(*.lst)|*.lst");
const QString kRecordingFilter =
    QStringLiteral("语音文件(*.wav;*.mp3;*.ra;*.rm;*.ram)|*.wav;*.mp3;*.ra;*.rm;*.ram");
const QString kUnnamed = QStringLiteral("未命名.lst");
// The most entries "增加" lets the learner build.
constexpr int kMaxEntries = 12;

} // namespace

ListManager::ListManager(const QString& appPath, Dialogs& dialogs, QWidget* mainWindow)
    : SecondaryWindow(mainWindow, QStringLiteral("管理列表管理"), twips(0, 0, 4320, 4425).size()),
      PathIniFile(QDir(appPath).filePath(QStringLiteral("path.ini"))), m_dialogs(dialogs)
{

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
    pathBar->setGeometry(twips(0, 4155, 4320, 270));
    pathBar->setSizeGripEnabled(false);
    panelOne = new QLabel(pathBar);
    panelOne->setObjectName(QStringLiteral("one"));
    panelTwo = new QLabel(pathBar);
    panelTwo->setObjectName(QStringLiteral("two"));
    panelTwo->setMinimumWidth(twips(0, 0, 960, 0).width());
    pathBar->addPermanentWidget(panelOne, 1);
    pathBar->addPermanentWidget(panelTwo);

    setTabOrder(entryList, openButton);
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
    if (!AskToSave())
        return;
    const QString chosen = m_dialogs.openFileName(PathIni::folder(PathIniFile), kListFilter);
    if (chosen.isEmpty())
        return;
    rememberFolder(chosen);
    // Read before anything changes: a list that cannot be read leaves the one shown.
    const GbLineFile::LineFileContent content = ReadListLines(chosen);
    if (content.status != GbLineFile::LineFileContent::Ok) {
        tell(QStringLiteral("无法打开列表文件 %1\n%2").arg(QDir::toNativeSeparators(chosen), content.error));
        return;
    }
    setListPath(chosen);
    entryList->clear();
    entryList->addItems(content.lines);
    ListChanged = 0;
    enableEditing();
    limitAdding();
    if (entryList->count() > 0)
        select(0);
}

void ListManager::NewList()
{
    if (!AskToSave())
        return;
    // Changes the learner chose not to save still count: the question comes again.
    setListPath(kUnnamed);
    entryList->clear();
    enableEditing();
}

void ListManager::SaveList()
{
    saveTo(ListPath);
}

void ListManager::AddEntry()
{
    const QString chosen = m_dialogs.openFileName(PathIni::folder(PathIniFile), kRecordingFilter);
    if (!chosen.isEmpty()) {
        rememberFolder(chosen);
        entryList->addItem(chosen);
        ListChanged = 1;
    }
    limitAdding();
    select(entryList->count() - 1);
}

void ListManager::DeleteEntry()
{
    const int noted = selectedIndex();
    if (noted < 0) {
        tell(QStringLiteral("请选择想删除的语音文件！"));
    } else {
        delete entryList->takeItem(noted);
        ListChanged = 1;
    }
    if (entryList->count() < kMaxEntries)
        addButton->setEnabled(true);
    // The entry that followed the removed one, or the new last entry.
    if (entryList->count() > noted)
        select(noted);
    else if (entryList->count() > 0)
        select(noted - 1);
}

void ListManager::SaveListAs()
{
    SaveResult refusal;
    if (!mayWrite(refusal))
        return;
    const QString chosen = m_dialogs.saveFileName(PathIni::folder(PathIniFile), kListFilter);
    if (chosen.isEmpty())
        return;
    rememberFolder(chosen);
    if (!write(chosen))
        return;
    setListPath(chosen);
    ListChanged = 0;
}

void ListManager::CloseManager()
{
    if (!AskToSave())
        return;
    m_unloading = true;
    close();
}

// ---- Saving -------------------------------------------------------------------

bool ListManager::AskToSave()
{
    if (ListChanged != 1)
        return true;
    const Dialogs::Answer answer = m_dialogs.notice(QStringLiteral("文件已改变,是否保存?"),
                                                    Dialogs::Icon::Information, Dialogs::Buttons::YesNoCancel);
    if (answer == Dialogs::Answer::Cancel)
        return false;
    if (answer == Dialogs::Answer::Yes) {
        // A list the learner asked to keep and that could not be written is
        // not thrown away: the command stops. An empty list loses nothing.
        const SaveResult saved = saveTo(ListPath);
        if (saved == SaveResult::MixedTypes || saved == SaveResult::NotWritten)
            return false;
    }
    return true;
}

ListManager::SaveResult ListManager::saveTo(const QString& path)
{
    SaveResult refusal;
    if (!mayWrite(refusal))
        return refusal;
    if (!write(path))
        return SaveResult::NotWritten;
    ListChanged = 0;
    return SaveResult::Saved;
}

bool ListManager::mayWrite(SaveResult& refusal)
{
    const QStringList list = entries();
    if (list.isEmpty()) {
        tell(QStringLiteral("列表无内容!"));
        refusal = SaveResult::Empty;
        return false;
    }
    if (!HasUniformType(list)) {
        tell(QStringLiteral("操作失败,列表中必须为同类型的文件!"));
        refusal = SaveResult::MixedTypes;
        return false;
    }
    return true;
}

bool ListManager::write(const QString& path)
{
    QString error;
    if (WriteListLines(path, entries(), &error))
        return true;
    tell(QStringLiteral("无法保存列表文件 %1\n%2")
             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), error));
    return false;
}

// ---- Helpers ------------------------------------------------------------------

QStringList ListManager::entries() const
{
    QStringList list;
    for (int i = 0; i < entryList->count(); ++i)
        list << entryList->item(i)->text();
    return list;
}

int ListManager::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = entryList->selectedItems();
    return selected.isEmpty() ? -1 : entryList->row(selected.constFirst());
}

void ListManager::select(int index)
{
    if (index < 0) {
        entryList->setCurrentRow(-1);
        entryList->clearSelection();
        return;
    }
    entryList->setCurrentRow(index);
}

// Every file dialog starts in the folder of the file last chosen in any of them.
void ListManager::rememberFolder(const QString& chosen)
{
    QString error;
    if (!PathIni::remember(PathIniFile, chosen, &error))
        tell(QStringLiteral("无法记住文件夹 (path.ini): %1").arg(error));
}

void ListManager::setListPath(const QString& path)
{
    ListPath = path;
    panelOne->setText(path);
}

void ListManager::enableEditing()
{
    for (QPushButton* b : {saveButton, addButton, deleteButton, saveAsButton})
        b->setEnabled(true);
}

// A hand-made list may hold more than twelve entries: it shows whole, and adding waits until it is shorter.
void ListManager::limitAdding()
{
    if (entryList->count() >= kMaxEntries)
        addButton->setEnabled(false);
}

void ListManager::tell(const QString& text)
{
    m_dialogs.notice(text, Dialogs::Icon::Information);
}

// ---- Loading and unloading ----------------------------------------------------

void ListManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_unloading = false;
    entryList->setFocus(Qt::OtherFocusReason);
}

// The close box asks about unsaved changes just as "退出" does.
bool ListManager::mayClose()
{
    return m_unloading || AskToSave();
}
