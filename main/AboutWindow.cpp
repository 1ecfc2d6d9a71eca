#include "AboutWindow.h"

#include "AuthorAddress.h"
#include "Twips.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

AboutWindow::AboutWindow(QWidget& mainWindow) : InfoWindow(mainWindow, QStringLiteral(" "), QSize(3450, 2565))
{
    Image1 = new QLabel(this);
    Image1->setGeometry(twips(120, 75, 480, 480));
    Image1->setPixmap(QIcon(QStringLiteral(":/pictures/icon.svg")).pixmap(Image1->size()));

    Label1 = new QLabel(QStringLiteral("Vorel复读机"), this);
    Label1->setGeometry(twips(840, 240, 1455, 255));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(14); // 10.5 points
    Label1->setFont(bold);

    for (int top : {600, 1800}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(0, twips(0, top, 0, 0).top() - 1, width(), 2);
    }

    Text1 = textBox(this,
                    QStringLiteral("    这是一款支持MP3、RA、RM、RAM、WAV等多种语音文件播放的英语学习软件, "
                                   "能够帮助学习者进行英语复读、听力训练、听写练习, "
                                   "使英语学习者通过听写、读背快速突破英语听力 ."),
                    twips(120, 720, 3135, 975));
    Text1->setFrameShape(QFrame::StyledPanel);
    Text1->document()->setDocumentMargin(2); // clear of its border

    Command1 = new QPushButton(QStringLiteral("关闭"), this);
    Command1->setGeometry(twips(2640, 1920, 735, 375));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    const QColor blue(0, 0, 255);
    Label3 = label(QStringLiteral("Email:"), 0, 2040);
    Label4 = label(QString::fromUtf8(AuthorMailAddress), 480, 2040, blue);
    Label5 = label(QStringLiteral("网 址:"), 0, 2325);
    Label6 = label(QString::fromUtf8(AuthorWebAddress), 600, 2325, blue);
    Command1->setFocus();
}
