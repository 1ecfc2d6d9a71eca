/*
 * Tests GbLineFile's reading and writing of line lists stored as GB-family bytes with CR LF line
 * ends. Each test gets a fresh temporary folder from init. writeBytes and fileBytes put exact
 * bytes in and take them out, so the stored form is compared byte for byte. The read tests cover
 * every line-end style and the Missing, Ok and Failed statuses. The write tests cover round trips
 * beyond GBK, the readsBackAs prediction, and failed saves that must keep the old file and leave
 * no temporary beside it. The last test captures one logging category through a message handler.
 */
#include "FileBytes.h"
#include "GbLineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using GbLineFile::LineFileContent;
using GbLineFile::readGbLines;
using GbLineFile::writeGbLines;

namespace {

// QVERIFY2 and QCOMPARE return only from this helper, not from the calling test. A failed write is
// recorded as a failure, but the caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}


} // namespace

class TestGbLineFile : public QObject {
    Q_OBJECT
private slots:
    void init();

    void readsLines_data();
    void readsLines();
    void writesGbkBytes();
    void roundTripsCharactersOutsideGbk();
    void readsBackAs_data();
    void readsBackAs();
    void missingEmptyAndUnreadable();
    void unwritablePathReportsError_data();
    void unwritablePathReportsError();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void failedSaveIsLoggedWhenAskedFor();

private:
    // Held by pointer so that init can replace it for every test function. Resetting it deletes
    // the previous folder together with its files.
    std::unique_ptr<QTemporaryDir> dir;
    QString filePath() const { return dir->filePath(QStringLiteral("list.lst")); }
};

void TestGbLineFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestGbLineFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << ab;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << ab;
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << ab;
    QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nd\r\n")
                           << QStringList{"a", "b", "c", "d"};
    QTest::newRow("no final terminator") << QByteArray("a\r\nb") << ab;
    // A terminator ends a line rather than starting one. A final CR LF therefore adds nothing,
    // while a second one makes an empty last line.
    QTest::newRow("final CR LF adds no line") << QByteArray("a\r\n") << QStringList{"a"};
    QTest::newRow("empty last line kept") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("only a terminator") << QByteArray("\r\n") << QStringList{""};
    // An empty file gives no lines at all, not one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("blank lines in the middle") << QByteArray("a\r\n\r\n\r\nb\r\n")
                                               << QStringList{"a", "", "", "b"};
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("spaces kept") << QByteArray(" a \r\n") << QStringList{" a "};
    // 淺 is 9C 5C: its second byte is '\' and must not cut the character.
    QTest::newRow("GBK second byte 5C") << QByteArray("C:\\\x9c\x5c\\a.wav\r\nb\r\n")
                                        << QStringList{QStringLiteral("C:\\淺\\a.wav"), "b"};
}

void TestGbLineFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    writeBytes(filePath(), bytes);

    const LineFileContent content = readGbLines(filePath());
    QCOMPARE(content.status, LineFileContent::Ok);
    QCOMPARE(content.lines, lines);
}

void TestGbLineFile::writesGbkBytes()
{
    // Replacing a longer file also shows nothing of the old content survives.
    writeBytes(filePath(), QByteArray(200, 'x'));

    const QStringList lines{QStringLiteral("C:\\课文\\unit1.wav"), QString(), QStringLiteral("淺")};
    QString error;
    QVERIFY2(writeGbLines(filePath(), lines, &error), qPrintable(error));
    QCOMPARE(fileBytes(filePath()), QByteArray("C:\\\xbf\xce\xce\xc4\\unit1.wav\r\n"
                                               "\r\n"
                                               "\x9c\x5c\r\n"));
    QCOMPARE(readGbLines(filePath()).lines, lines);

    // An empty list writes an empty file, with no lone terminator.
    QVERIFY2(writeGbLines(filePath(), {}, &error), qPrintable(error));
    QCOMPARE(fileBytes(filePath()), QByteArray());
}

void TestGbLineFile::roundTripsCharactersOutsideGbk()
{
    // Characters outside GBK must still round trip, so the saved bytes may contain neither of the
    // substitute bytes checked below.
    const QStringList lines{QStringLiteral("D:\\\U0001F600\\\U00020000.mp3"), QStringLiteral("€ ß ḿ")};
    QString error;
    QVERIFY2(writeGbLines(filePath(), lines, &error), qPrintable(error));
    const QByteArray bytes = fileBytes(filePath());
    QVERIFY(!bytes.contains('?'));
    QVERIFY(!bytes.contains('\x1a'));

    const LineFileContent content = readGbLines(filePath());
    QCOMPARE(content.status, LineFileContent::Ok);
    QCOMPARE(content.lines, lines);
}

// readsBackAs says beforehand what a save and a read give: the same lines,
// or other ones, or none.
void TestGbLineFile::readsBackAs_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("same");
    QTest::newRow("none") << QStringList() << true;
    QTest::newRow("GBK and beyond") << QStringList{QStringLiteral("C:\\淺\\课文.wav"), "", QStringLiteral("\U0001F600 €")} << true;
    // Read from UTF-16 or UTF-8; saved, it is a zero byte.
    QTest::newRow("a NUL") << QStringList{"speed=1", QStringLiteral("a") + QChar(0)} << false;
    // The GBK reading of the UTF-8 for 你好世界: saved, its bytes are that UTF-8 again.
    QTest::newRow("GB18030 bytes that are UTF-8") << QStringList{QStringLiteral("浣犲ソ涓栫晫")} << false;
    // Each 'a' is one byte and the line end two more, so the saved file is kMaxFileBytes + 1
    // bytes. That is past the limit, so the line does not read back.
    QTest::newRow("past the size limit") << QStringList{QString(GbLineFile::kMaxFileBytes - 1, u'a')} << false;
}

void TestGbLineFile::readsBackAs()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, same);
    // The prediction is checked against an actual write and read, so readsBackAs cannot drift from
    // what writeGbLines and readGbLines do.
    QCOMPARE(GbLineFile::readsBackAs(lines), same);
    QString error;
    QVERIFY2(writeGbLines(filePath(), lines, &error), qPrintable(error));
    QCOMPARE(readGbLines(filePath()).lines == lines, same);
}

void TestGbLineFile::missingEmptyAndUnreadable()
{
    // A missing file has a status of its own, separate from Failed, and gives no lines.
    const LineFileContent missing = readGbLines(dir->filePath(QStringLiteral("none.ini")));
    QCOMPARE(missing.status, LineFileContent::Missing);
    QVERIFY(missing.lines.isEmpty());

    writeBytes(filePath(), QByteArray());
    const LineFileContent empty = readGbLines(filePath());
    QCOMPARE(empty.status, LineFileContent::Ok);
    QVERIFY(empty.lines.isEmpty());
    // An empty file is Ok and carries no error text.
    QVERIFY(empty.error.isEmpty());

    // A folder exists but cannot be read as a file, even by root.
    const LineFileContent folder = readGbLines(dir->path());
    QCOMPARE(folder.status, LineFileContent::Failed);
    QVERIFY(!folder.error.isEmpty());
}

void TestGbLineFile::unwritablePathReportsError_data()
{
    QTest::addColumn<QString>("name");
    // Each of these fails for root as well.
    QTest::newRow("folder does not exist") << QStringLiteral("no-such-folder/list.lst");
    // Each name is relative to the temporary folder. The test creates 'plain.txt' and 'folder'
    // before it tries the write.
    QTest::newRow("parent is a file") << QStringLiteral("plain.txt/list.lst");
    QTest::newRow("target is a folder") << QStringLiteral("folder");
}

void TestGbLineFile::unwritablePathReportsError()
{
    QFETCH(QString, name);
    writeBytes(dir->filePath(QStringLiteral("plain.txt")), "old\r\n");
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));

    QString error;
    QVERIFY(!writeGbLines(dir->filePath(name), {QStringLiteral("a")}, &error));
    QVERIFY(!error.isEmpty());
    // The failed write must leave the neighbouring file's bytes and the folder exactly as they
    // were.
    QCOMPARE(fileBytes(dir->filePath(QStringLiteral("plain.txt"))), QByteArray("old\r\n"));
    QVERIFY(QFileInfo(dir->filePath(QStringLiteral("folder"))).isDir());
}

void TestGbLineFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("limitFileSize");

    // A line holding CR or LF would read back as more lines, and an unpaired surrogate has no
    // encoding. Each of these must fail the whole save.
    QTest::newRow("line with LF") << QStringList{"a", "b\nc"} << false;
    QTest::newRow("line with CR") << QStringList{"b\rc"} << false;
    QTest::newRow("unpaired surrogate") << QStringList{QString(QChar(0xD800))} << false;
#ifdef Q_OS_UNIX
    // The write itself fails part way: the file size limit stops it after 4 KiB.
    // The small content fits in a write buffer, the large one does not.
    QTest::newRow("write stops part way, 8 KB") << QStringList(80, QString(100, u'x')) << true;
    QTest::newRow("write stops part way, 200 KB") << QStringList(2000, QString(100, u'x')) << true;
#endif
}

void TestGbLineFile::failedSaveKeepsOldFile()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, limitFileSize);

    // The old content is written first, so each failure can be checked to leave it byte for byte.
    const QByteArray old("C:\\\xbf\xce\xce\xc4\\unit1.wav\r\nD:\\b.mp3\r\n");
    writeBytes(filePath(), old);

    QString error;
    bool written = false;
    {
#ifdef Q_OS_UNIX
        rlimit saved{};
        void (*savedHandler)(int) = SIG_DFL;
        if (limitFileSize) {
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            // The soft limit becomes 4096 bytes, but never more than the hard limit, which a
            // process without privilege cannot raise.
            small.rlim_cur = std::min<rlim_t>(4096, saved.rlim_max);
            // SIGXFSZ would end the process when a write passes the limit. Once it is ignored, the
            // write fails with an error instead.
            savedHandler = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &small);
        }
        // The guard restores the old limit and handler when the block ends, so the limit applies
        // to this one save only.
        const auto restore = qScopeGuard([&] {
            if (limitFileSize) {
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, savedHandler);
            }
        });
#endif
        written = writeGbLines(filePath(), lines, &error);
    }

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileBytes(filePath()), old);
    // No temporary file is left beside it either.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.lst")});
}

namespace {

// Filled by the handler and cleared by the test before use. It has to be a global because a
// QtMessageHandler is a plain function pointer and cannot capture.
QStringList filesLogMessages;

void collectFilesLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Messages of any other category are dropped, so Qt's own output cannot disturb the
    // comparison.
    if (context.category && QByteArray(context.category) == "vorel.files")
        filesLogMessages << message;
}

} // namespace

// The diagnostic log stays silent by default; turned on, a failed save names
// the path, the system's reason and the sentence the learner was shown.
void TestGbLineFile::failedSaveIsLoggedWhenAskedFor()
{
    // A path under a plain file fails for root too: the system says "Not a directory".
    writeBytes(dir->filePath(QStringLiteral("plain.txt")), "old\r\n");
    const QString path = dir->filePath(QStringLiteral("plain.txt/list.lst"));
    filesLogMessages.clear();
    // The handler is installed before the first save, so that a message logged by default would be
    // caught too.
    const QtMessageHandler previous = qInstallMessageHandler(collectFilesLog);
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        // Clearing the rules puts the category back at its default for any later test.
        QLoggingCategory::setFilterRules(QString());
    });

    QString error;
    QVERIFY(!writeGbLines(path, {QStringLiteral("a")}, &error));
    QCOMPARE(filesLogMessages, QStringList());

    // Warnings of the category are turned on only for the second, identical save.
    QLoggingCategory::setFilterRules(QStringLiteral("vorel.files.warning=true"));
    QVERIFY(!writeGbLines(path, {QStringLiteral("a")}, &error));
    // qt_error_string gives the system's own words for ENOTDIR, which the log must contain.
    const QString systemWords = qt_error_string(ENOTDIR);
    const QString all = filesLogMessages.join(u'\n');
    // All messages are joined, so the path, the reason and the error may arrive in one message or
    // in several.
    QVERIFY2(all.contains(path) && all.contains(systemWords) && all.contains(error), qPrintable(all));
}

QTEST_APPLESS_MAIN(TestGbLineFile)
#include "tst_gblinefile.moc"
