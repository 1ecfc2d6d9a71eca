#include "Dialogs.h"
#include "NoteWindow.h"
#include "SongFont.h"

#include <QApplication>
#include <QDir>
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
    const QString family = songFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(14);
        QApplication::setFont(font);
    }
    MessageBoxes boxes;
    // The book lives beside the program.
    NoteWindow window(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("note.txt")), boxes);
    boxes.parent = &window;
    window.show();
    return app.exec();
}
