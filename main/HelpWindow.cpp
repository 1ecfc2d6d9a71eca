/*
 * Builds the Help window's fixed layout: a white framed panel holding two wrapped text boxes, the
 * fixed-pitch hot-key table and the formats line, then a close button and the mail address. Every
 * position is given in twips, and each box is then grown to fit its whole text, top to bottom, so
 * that what lies below moves down and the frame and window grow with it.
 */
#include "HelpWindow.h"

#include "AuthorAddress.h"
#include "FixedPitchText.h"
#include "Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// The client area is 6720 × 4395 twips; InfoWindow turns this into pixels.
HelpWindow::HelpWindow(QWidget& mainWindow) : InfoWindow(mainWindow, QStringLiteral("帮助"), QSize(6720, 4395))
{
    introFrame = new QFrame(this);
    introFrame->setGeometry(twips(120, 120, 6495, 3735));
    introFrame->setFrameShape(QFrame::StyledPanel);
    // One white palette serves the panel and the two boxes placed on the window over it, so that
    // they show no seam against it.
    QPalette white = introFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    introFrame->setPalette(white);
    introFrame->setAutoFillBackground(true);

    // These two are children of introFrame, so their places are relative to the frame, 120 twips
    // inside it.
    purposeText = textBox(introFrame,
                    QStringLiteral("    Vorel复读机是一款英语学习软件,能够帮助学习者进行英语复读、听力训练、听写练习, "
                                   "使英语学习者通过听写、读背快速突破英语听力 ."),
                    twips(120, 120, 6135, 735));
    repeatText = textBox(introFrame,
                    QStringLiteral("    该软件使用简单,播放中只需按一下空格键,系统就会反复播放上一次空格键到这一次之间的学习内容,"
                                   "再按一下空格键,系统又会继续播放后面的学习内容.学习者几乎不需要任何帮助,就能够快速掌握其使用方法."),
                    twips(120, 720, 6135, 735));

    // One string; its runs of spaces set it in two columns once the box wraps
    // it at its width of 68 half-width characters.
    hotKeysText = new FixedPitchText(QStringLiteral("    快捷键:       "
                                              "开始播放   <Alt_S>     停止播放   <Alt_X>                           "
                                              "复读       <空 格>     打开文件   <Alt_C>                           "
                                              "暂停       <Alt_Z>     继续       <Alt_Z>                           "
                                              "快进       <Alt_D>     后退       <Alt_A>                           "
                                              "退出       <Alt_Q>                                                  "
                                              "慢速/快速  <[>/<]>     原速       <=>                               "
                                              "复读终点   <,>/<.>     复读起点   <Shift+,/.>"),
                               this);
    // Placed on the window itself: 240 twips is the frame's 120 plus the 120 the boxes inside it
    // keep.
    hotKeysText->setGeometry(twips(240, 1680, 6135, 1680));
    hotKeysText->setPalette(white);

    // The player decodes these formats itself, so nothing has to be installed first.
    formatsText = textBox(this, QStringLiteral("    该软件能够播放WAV、MP3、RA、RM、RAM等多种语音文件."),
                    twips(240, 3600, 6135, 255));
    formatsText->setPalette(white);

    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setGeometry(twips(5400, 3960, 1095, 375));
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    mailCaption = label(QStringLiteral("Email:"), 240, 4080);
    // The address starts a space's width after the caption, on the caption's row.
    mailLabel = labelAfter(mailCaption, QString::fromUtf8(AuthorMailAddress), QColor(0, 0, 255));
    // Top to bottom, each box grown to its text moves the ones below.
    showWhole(purposeText);
    showWhole(repeatText);
    showWhole(hotKeysText);
    showWhole(formatsText);
    // The text boxes take no focus, so Enter or space presses the default close button.
    closeButton->setFocus();
}
