#include "QtDialogs.h"

#include "ChineseFileColumns.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// "语音文件(*.mp3;*.wav)|*.mp3;*.wav" becomes Qt's "语音文件(*.mp3;*.wav) (*.mp3 *.wav)";
// the dialog hides the part in the last parentheses, so the description reads as written.
QString qtFilter(const QString& filter)
{
    const int bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(u';', u' ');
    return filter.left(bar) + QStringLiteral(" (") + patterns + u')';
}

// "语音文件(*.lst)|*.lst" gives "lst"; empty when the first pattern names no suffix.
QString defaultSuffix(const QString& filter)
{
    const QString first = filter.mid(filter.indexOf(u'|') + 1).section(u';', 0, 0);
    return first.startsWith(QLatin1String("*.")) && first.indexOf(u'*', 1) < 0 ? first.mid(2) : QString();
}

QString run(QWidget* parent, QFileDialog::AcceptMode mode, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, QString(), folder, qtFilter(filter));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setProxyModel(new ChineseFileColumns(&dialog));
    // A name typed without a suffix is saved with the filter's first one
    // ("第一课" as "第一课.lst"), and the question before replacing a file
    // asks about that name.
    if (mode == QFileDialog::AcceptSave)
        dialog.setDefaultSuffix(defaultSuffix(filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString QtDialogs::openFileName(const QString& folder, const QString& filter)
{
    return run(m_parent, QFileDialog::AcceptOpen, folder, filter);
}

QString QtDialogs::saveFileName(const QString& folder, const QString& filter)
{
    return run(m_parent, QFileDialog::AcceptSave, folder, filter);
}

Dialogs::Answer QtDialogs::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}
