/*
 * Lays out the About window at fixed twip places: the icon, the bold title, two sunken rules, the
 * purpose text, the 关闭 button and two caption and address rows. The window's height then grows if
 * needed to fit the last row, and 关闭 takes focus as the default button.
 */
#include "AboutWindow.h"

#include "AuthorAddress.h"
#include "Twips.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

AboutWindow::AboutWindow(QWidget& mainWindow) : InfoWindow(mainWindow, QStringLiteral(" "), QSize(3450, 2565))
{
    iconImage = new QLabel(this);
    iconImage->setGeometry(twips(120, 75, 480, 480));
    // The SVG is rendered at the label's own pixel size, so it is drawn for that size rather than
    // scaled afterwards.
    iconImage->setPixmap(QIcon(QStringLiteral(":/pictures/icon.svg")).pixmap(iconImage->size()));

    titleLabel = new QLabel(QStringLiteral("Vorel复读机"), this);
    titleLabel->setGeometry(twips(840, 240, 1455, 255));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPixelSize(14); // 10.5 points
    titleLabel->setFont(bold);
    // Done after setFont so that the height used is the bold 14-pixel font's line, not that of the
    // default font.
    titleLabel->setGeometry(grownToHeight(titleLabel->geometry(), titleLabel->fontMetrics().height()));

    for (int top : {600, 1800}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // Each rule spans the full window width and is two pixels high, starting one pixel above
        // the twip position so that the line straddles it.
        line->setGeometry(0, twips(0, top, 0, 0).top() - 1, width(), 2);
    }

    purposeText = textBox(this,
                    QStringLiteral("    这是一款支持MP3、RA、RM、RAM、WAV等多种语音文件播放的英语学习软件, "
                                   "能够帮助学习者进行英语复读、听力训练、听写练习, "
                                   "使英语学习者通过听写、读背快速突破英语听力 ."),
                    twips(120, 720, 3135, 975));
    purposeText->setFrameShape(QFrame::StyledPanel);
    purposeText->document()->setDocumentMargin(2); // clear of its border

    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setGeometry(twips(2640, 1920, 735, 375));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    const QColor blue(0, 0, 255);
    mailCaption = label(QStringLiteral("Email:"), 0, 2040);
    mailLabel = labelAfter(mailCaption, QString::fromUtf8(AuthorMailAddress), blue);
    webCaption = label(QStringLiteral("网 址:"), 0, 2325);
    webLabel = labelAfter(webCaption, QString::fromUtf8(AuthorWebAddress), blue);
    showWhole(purposeText);
    // The last line keeps its descenders clear of the window's edge.
    setFixedHeight(std::max(height(), webLabel->geometry().bottom() + 1 + 3));
    closeButton->setFocus();
}
