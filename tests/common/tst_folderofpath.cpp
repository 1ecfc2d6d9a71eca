/*
 * Checks FolderOfPath, which keeps a path up to and including its last separator. Either a slash
 * or a backslash counts, whichever comes last. Outer spaces are trimmed but inner ones are kept,
 * and a path with no separator gives an empty string.
 */
#include "FolderOfPath.h"

#include <QTest>

class TestFolderOfPath : public QObject {
    Q_OBJECT
private slots:
    void folderOfPath_data();
    void folderOfPath();
};

void TestFolderOfPath::folderOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");

    // The result keeps the trailing separator rather than cutting it off.
    QTest::newRow("windows path") << QStringLiteral("C:\\课文\\unit1.wav") << QStringLiteral("C:\\课文\\");
    QTest::newRow("name only") << QStringLiteral("unit1.wav") << QString();
    QTest::newRow("drive root") << QStringLiteral("C:\\") << QStringLiteral("C:\\");
    QTest::newRow("empty") << QString() << QString();
    // Blank input behaves as empty once it is trimmed.
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
    QTest::newRow("unix path") << QStringLiteral("/home/a/b.mp3") << QStringLiteral("/home/a/");
    QTest::newRow("unix root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("surrounding spaces") << QStringLiteral("  D:\\lessons\\unit1.wav  ") << QStringLiteral("D:\\lessons\\");
    QTest::newRow("inner spaces kept") << QStringLiteral("D:\\my lessons\\a b.wav") << QStringLiteral("D:\\my lessons\\");
    // The last separator wins, whatever its kind.
    QTest::newRow("slash after backslash") << QStringLiteral("C:\\课文/unit1.wav") << QStringLiteral("C:\\课文/");
    QTest::newRow("backslash after slash") << QStringLiteral("/mnt/c/课文\\unit1.wav") << QStringLiteral("/mnt/c/课文\\");
    QTest::newRow("network share") << QStringLiteral("\\\\server\\share\\a.ra") << QStringLiteral("\\\\server\\share\\");
    // A path that already ends in a separator comes back whole.
    QTest::newRow("ends with separator") << QStringLiteral("C:\\lessons\\") << QStringLiteral("C:\\lessons\\");
}

void TestFolderOfPath::folderOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(FolderOfPath(path), folder);
}

QTEST_APPLESS_MAIN(TestFolderOfPath)
#include "tst_folderofpath.moc"
