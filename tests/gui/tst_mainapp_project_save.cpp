// The main window's project saving: the file names proposed and the extension added, writing back an
// opened project, and a save that fails.

// The tables below are written with plain literals; the program itself keeps every conversion explicit.
#undef QT_NO_CAST_FROM_ASCII

#include "kvrl_fileio.h"
#include "kvrl_filesizelimit.h"
#include "kvrl_guitestenv.h"
#include "kvrl_mainappfixture.h"
#include "kvrl_modaldriver.h"
#include "kvrl_testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

using namespace kvrl::test;

class TestMainAppProjectSave : public MainWindowTest
{
    Q_OBJECT

private:
    kvrl::test::MainAppSteps _steps{_driver};

private slots:
    void initTestCase();

    void saveProposals();
    void saveExtension_data();
    void saveExtension();
    void saveAfterOpenWritesBackWithoutDialog();
    void failedSaveKeepsTheOldFileAndSaysWhy();
};

void TestMainAppProjectSave::initTestCase()
{
    _steps.writeFixtures();
}

void TestMainAppProjectSave::saveProposals()
{
    TestMainApp window;
    // Every proposal lies in an existing folder: the documents folder, or the home folder on a machine
    // without one (a missing folder once came up as the proposed file name "Documents").
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QVERIFY(QFileInfo(folder).isDir());
    const QString generated = QDir(folder).filePath(QStringLiteral("unbekannt.kvrl"));

    _steps.run(window, QStringLiteral("save>"));
    _steps.run(window, QStringLiteral("new"));
    _steps.run(window, QStringLiteral("save>"));
    _steps.run(window, QStringLiteral("open>$P1"));
    _steps.run(window, QStringLiteral("saveas>"));
    QCOMPARE(window.saveProposals, (QStringList{generated, generated, folder}));
    QCOMPARE(window.saveCaptions, (QStringList{"Datei speichern", "Datei speichern", "Datei speichern"}));
    QCOMPARE(window.openCaptions, QStringList{QStringLiteral("Datei öffnen")});
    QCOMPARE(window.filters.first(), QStringLiteral("Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)"));
}

void TestMainAppProjectSave::saveExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("no dot anywhere gets the extension") << "$DIR/test"
                                                        << "$DIR/test.kvrl";
    // Regression: a dot anywhere in the path kept the extension off ("test" in /home/jan.doe), and the
    // open dialog's filter then hid the file.
    QTest::newRow("a dot in a directory does not count") << "$DIR/my.data/test"
                                                         << "$DIR/my.data/test.kvrl";
    QTest::newRow("a dot in the file name keeps it") << "$DIR/my.data/test.v2"
                                                     << "$DIR/my.data/test.v2";
    QTest::newRow("own extension kept") << "$DIR/test.txt"
                                        << "$DIR/test.txt";
    QTest::newRow("upper-case extension kept") << "$DIR/TEST.KVRL"
                                               << "$DIR/TEST.KVRL";
}

void TestMainAppProjectSave::saveExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir().mkpath(_steps.expand(QStringLiteral("$DIR/my.data"))));
    QFile::remove(_steps.expand(written));

    TestMainApp window;
    _steps.run(window, QStringLiteral("new"));
    _steps.run(window, QStringLiteral("save>") + chosen);

    QCOMPARE(window.projectFileName(), _steps.expand(written));
    QVERIFY(QFileInfo::exists(_steps.expand(written)));
    QCOMPARE(window.recentFiles().value(0), _steps.expand(written));
}

// Regression: with every write failing the status bar said the file was saved, the project was marked
// saved, and the file on disk was empty.
void TestMainAppProjectSave::failedSaveKeepsTheOldFileAndSaysWhy()
{
    const QString path = writeProject(QStringLiteral("keep-on-failure.kvrl"));
    const QByteArray old = readFile(path);
    TestMainApp window;
    _steps.run(window, QStringLiteral("open>") + path);
    _steps.makeModified(window);
    window.configuration()->measurementName = "changed";
    QVERIFY(window.windowTitle().endsWith(QLatin1Char('*')));

    _driver.answer(QMessageBox::Ok);
    {
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        window.onActionSave();
    }
    QCOMPARE(_driver.boxes().size(), 1);
    const ModalDriver::tMessageBox box = _driver.boxes().at(0);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.startsWith(QStringLiteral("Datei konnte nicht gespeichert werden.")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(path), qPrintable(box.text));
    // The reason the system gave follows the name.
    QVERIFY2(box.text.section(path, 1).trimmed().size() > 0, qPrintable(box.text));

    QCOMPARE(readFile(path), old);
    QVERIFY(window.isModified());
    QVERIFY(window.windowTitle().endsWith(QLatin1Char('*')));
    QVERIFY(window.statusBar()->currentMessage() != QStringLiteral("Datei wurde erfolgreich gespeichert."));

    // Once writing works again the same save goes through.
    window.onActionSave();
    QVERIFY(!window.isModified());
    QVERIFY(readFile(path).contains("@MeasurementName@ changed\n"));
}

void TestMainAppProjectSave::saveAfterOpenWritesBackWithoutDialog()
{
    const QString path = writeProject(QStringLiteral("writeback.kvrl"));
    TestMainApp window;
    _steps.run(window, QStringLiteral("open>") + path);

    _driver.onNext(
        [](QWidget* modal)
        {
            QWidget* measure = modal->findChild<QWidget*>(QStringLiteral("measure"));
            measure->findChild<QLineEdit*>(QStringLiteral("lineEditName"))
                ->setText(QStringLiteral("Changed"));
            modal->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
        });
    window.onActionSettings();
    QVERIFY(window.isModified());

    _steps.run(window, QStringLiteral("save"));
    QVERIFY(window.saveCaptions.isEmpty());
    QVERIFY(!window.isModified());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Datei wurde erfolgreich gespeichert."));

    kvrl::SmartPtr<kvrl::Configuration> reread(new kvrl::Configuration());
    QVERIFY(kvrl::FileIO().read(path, reread));
    QCOMPARE(QString::fromStdString(reread->measurementName), QStringLiteral("Changed"));
}

KVRL_GUITEST_MAIN(TestMainAppProjectSave)
#include "tst_mainapp_project_save.moc"
