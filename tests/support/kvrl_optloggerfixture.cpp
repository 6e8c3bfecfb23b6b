/*
 * Operates the logger's data dialog from the event loop and examines the files it saves. The
 * dialog runs modally, so clicks are posted as events beforehand and take effect once a loop is
 * running, while file choosers take their answers from a list. The bench supplies an opened
 * virtual logger with stored frames, and the file helpers read a saved file back through the raw
 * file reader.
 */
#include "kvrl_optloggerfixture.h"

#include "kvrl_dialogprogress.h"
#include "kvrl_guitestenv.h"
#include "kvrl_rawfilecheck.h"
#include "kvrl_rawfilereader.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTimer>

namespace kvrl
{
namespace test
{

const QString storeFailedText =
    QStringLiteral("Die Daten konnten nicht gesichert werden!\nWiederholen Sie den Vorgang erneut.");
const QString saveFirstText = QStringLiteral("Möchten Sie die Daten sichern, bevor sie gelöscht werden?");
const QString eraseQuestionText =
    QStringLiteral("Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?");
const QString erasedText = QStringLiteral("Die Daten auf dem Gerät wurden erfolgreich gelöscht.");

QPushButton* TestOptLogger::button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

bool TestOptLogger::operationsEnabled() const
{
    return button("pushButtonSave")->isEnabled() && button("pushButtonErase")->isEnabled() &&
           button("pushButtonConfig")->isEnabled();
}

// Not the negation of operationsEnabled(): when only some of the three buttons are enabled, both
// return false.
bool TestOptLogger::operationsDisabled() const
{
    return !button("pushButtonSave")->isEnabled() && !button("pushButtonErase")->isEnabled() &&
           !button("pushButtonConfig")->isEnabled();
}

void TestOptLogger::clickLater(const char* name)
{
    QTimer::singleShot(0, button(name), &QPushButton::click);
}

int TestOptLogger::run()
{
    QTimer::singleShot(30000, this,
                       [this]()
                       {
                           // Windows opened by the dialog run their own loops inside its exec(),
                           // so they are closed first; the dialog's exec() can return only after
                           // those have ended. The result -2 tells this apart from an ordinary
                           // accept or reject.
                           for (QDialog* window : findChildren<QDialog*>())
                               window->done(-2);
                           done(-2);
                       });
    return exec();
}

QString TestOptLogger::askSaveFileName(const QString& title, const QString& proposal, const QString& filter)
{
    titles.append(title);
    proposals.append(proposal);
    filters.append(filter);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

std::unique_ptr<LoggerBench> loggerWithData(uint64_t frames)
{
    std::unique_ptr<LoggerBench> bench(new LoggerBench());
    // The data must be in storage before open(), whose device check reads it; the configuration
    // tested next comes from there.
    bench->storeLoggedData(loggerConfiguration(), frames);
    if (!bench->open() || !bench->hardware.deviceConfiguration().valid())
        return nullptr;
    return bench;
}

void clickProgressLater(DialogProgress* progress, const std::function<void()>& before)
{
    QPushButton* button = progress->findChild<QPushButton*>(QStringLiteral("pushButtonOk"));
    // The button is the timer's context object, so the click is dropped if the progress window is
    // destroyed first.
    QTimer::singleShot(0, button,
                       [button, before]()
                       {
                           if (before)
                               before();
                           button->click();
                       });
}

bool progressReads(TestOptLogger& dialog, const QString& buttonText)
{
    // False while no progress window exists, so it can serve as a waiting condition before the
    // window opens. progressValue() has no such check and needs an open window.
    return dialog.progressWindow() && dialog.progressWindow()->buttonText() == buttonText;
}

int progressValue(TestOptLogger& dialog)
{
    return dialog.progressWindow()->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value();
}

QByteArray fileBody(const QString& path)
{
    RawFileReader reader;
    // The text makes a comparison fail even where the expected body is empty, which an empty array
    // would match.
    if (!reader.open(path.toStdString()))
        return QByteArray("not a raw data file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().mid(static_cast<int>(reader.bodyOffset()));
}

bool fileIsWhole(const QString& path, uint64_t frames)
{
    RawFileReader reader;
    if (!reader.open(path.toStdString()))
        return false;
    const RawFileCheck check = checkRawFile(reader);
    // Wholeness alone does not tell how much was saved, so the header's count is compared with the
    // expected frames as well.
    return check.whole() && check.headerCount == frames;
}

} // namespace test
} // namespace kvrl
