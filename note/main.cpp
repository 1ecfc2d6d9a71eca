#include "Dialogs.h"
#include "NoteWindow.h"
#include "SettingsFolder.h"
#include "SingleInstance.h"
#include "SongFont.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The book asks and tells through message boxes only.
class MessageBoxes : public Dialogs {
public:
    QWidget* parent = nullptr;
    QString openFileName(const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&) override { return {}; }
    Answer message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                           QMessageBox::Critical, QMessageBox::Question};
        QMessageBox box(icons[int(icon)], title, text, QMessageBox::NoButton, parent);
        if (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) {
            box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
            box.exec();
            return box.buttonRole(box.clickedButton()) == QMessageBox::YesRole ? Answer::Yes : Answer::No;
        }
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return Answer::Ok;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // One book: a second start brings the open one to the front, and two
    // windows never save over each other's page.
    SingleInstance instance(QStringLiteral("note"));
    if (!instance.claim({}))
        return 0;
    const QString family = songFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(14);
        QApplication::setFont(font);
    }
    MessageBoxes boxes;
    // The book lives beside the program, or in the user's folder for an installed copy.
    const QString folder = SettingsFolder::forNote(QCoreApplication::applicationDirPath());
    NoteWindow window(SettingsFolder::file(folder, QStringLiteral("note.txt")), boxes);
    boxes.parent = &window;
    QObject::connect(&instance, &SingleInstance::startedAgain, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
