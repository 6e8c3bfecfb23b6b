// The device selection dialog: one radio button per port, the first checked,
// the index of the checked one, and its texts in both catalogues.

#include "kvrl_devdialog.h"
#include "kvrl_hardware.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

using namespace kvrl;

// Checks the port selection dialog without a user: one test reads and changes the radio buttons
// directly, another runs the dialog modally and presses its button from a timer, and a third
// compares its texts with and without a catalogue. The index returned by selectedIndex() is the
// link to the caller, since it refers to the position in the list of labels passed in. The
// translation test also covers the message that Hardware sets when it finds no port.
class TestDevDialog : public QObject
{
    Q_OBJECT

private slots:
    void radioButtonsAndSelection();
    void okAcceptsTheModalDialog();
    void translations_data();
    void translations();
};

void TestDevDialog::radioButtonsAndSelection()
{
    const QStringList labels = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
    devdialog dialog(labels);
    const QList<QRadioButton*> buttons = dialog.findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 3);
    // The buttons have to appear in the order of the labels, because the selected index is
    // meaningful only as a position in that list.
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(buttons.at(i)->text(), labels.at(i));
    QVERIFY(buttons.at(0)->isChecked());
    QCOMPARE(dialog.selectedIndex(), 0);

    buttons.at(2)->setChecked(true);
    // Checking one button must release the other, otherwise two ports would be selected at once.
    QVERIFY(!buttons.at(0)->isChecked());
    QCOMPARE(dialog.selectedIndex(), 2);

    devdialog empty({});
    // An empty list also yields 0, so the index alone does not tell whether there was a port to
    // choose.
    QCOMPARE(empty.selectedIndex(), 0);
}

void TestDevDialog::okAcceptsTheModalDialog()
{
    devdialog dialog({QStringLiteral("a"), QStringLiteral("b")});
    QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    QVERIFY(ok);
    QVERIFY(ok->isDefault());
    QDialogButtonBox* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QCOMPARE(box->orientation(), Qt::Vertical);
    // A button with ActionRole makes the button box emit neither accepted() nor rejected(). The
    // dialog closes only if the button's own click is handled.
    QCOMPARE(box->buttonRole(ok), QDialogButtonBox::ActionRole);

    // exec() blocks, so the click has to be queued before it; the timer fires once the dialog's
    // event loop runs. Passing the dialog as context drops the call if the dialog is gone by then.
    QTimer::singleShot(0, &dialog,
                       [&dialog, ok]
                       {
                           dialog.findChildren<QRadioButton*>().at(1)->setChecked(true);
                           ok->click();
                       });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedIndex(), 1);
}

void TestDevDialog::translations_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("notFound");

    // Without a catalogue the source texts appear, and these are partly English and partly German.
    QTest::newRow("none") << QString() << QStringLiteral("zelquarin") << QStringLiteral("Select Device")
                          << QStringLiteral("&ok")
                          << QStringLiteral(
                                 "Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.");
    QTest::newRow("german") << QStringLiteral(":/lang/lang_de.qm") << QStringLiteral("Hardware-Auswahl")
                            << QStringLiteral("Gerät auswählen") << QStringLiteral("Ok")
                            << QStringLiteral(
                                   "Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.");
    QTest::newRow("english") << QStringLiteral(":/lang/lang_en.qm") << QStringLiteral("Choose Hardware")
                             << QStringLiteral("Select Device") << QStringLiteral("Ok")
                             << QStringLiteral(
                                    "No Zelquarin Hardware was found. Please, check the connection.");
}

void TestDevDialog::translations()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, title);
    QFETCH(QString, group);
    QFETCH(QString, ok);
    QFETCH(QString, notFound);

    QTranslator translator;
    if (!catalogue.isEmpty())
    {
        QVERIFY(translator.load(catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Has to follow the installation of the translator, because the title, group and button are
    // expected in the chosen language without a further call.
    devdialog dialog({QStringLiteral("port")});
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), group);
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->text(), ok);

    // The status text is translated when it is set.
    qunsetenv(Hardware::portVariable);
    // Reports no ports whatever is plugged into the machine, so open() is bound to fail and to set
    // the message under test.
    class NoPorts : public Hardware
    {
    protected:
        QList<tPortInfo> enumeratePorts() const override { return {}; }
    } hardware;
    QVERIFY(!hardware.open());
    QCOMPARE(hardware.statusText(), notFound);
    // Stays installed until here, since the status text is looked up while open() runs.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestDevDialog)
#include "tst_devdialog.moc"
