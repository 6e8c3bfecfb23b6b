#pragma once

#include "kvrl_dialogoptlogger.h"
#include "kvrl_loggerbench.h"

#include <QPushButton>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kvrl
{

class DialogProgress;

namespace test
{

extern const QString storeFailedText;
extern const QString saveFirstText;
extern const QString eraseQuestionText;
extern const QString erasedText;

// The device data dialog with its file chooser answered from a list.
class TestOptLogger : public DialogOptLogger
{
public:
    using DialogOptLogger::DialogOptLogger;

    QStringList fileAnswers;
    QStringList titles;
    QStringList proposals;
    QStringList filters;

    QPushButton* button(const char* name) const;
    bool operationsEnabled() const;
    bool operationsDisabled() const;
    // Clicks from an event of its own, so that a modal window the click opens does not hold up the caller.
    void clickLater(const char* name);
    // Runs the dialog; one that is still open after 30 s is closed, with the windows it opened, so that a
    // broken test fails instead of hanging.
    int run();

protected:
    QString askSaveFileName(const QString& title, const QString& proposal, const QString& filter) override;
};

// A virtual logger holding frames logged with loggerConfiguration(), opened; null when it did not open.
std::unique_ptr<LoggerBench> loggerWithData(uint64_t frames);

// Clicks the progress window's button from the event loop; before, when given, runs right before the
// click in the same turn, so that nothing the device sends comes in between.
void clickProgressLater(DialogProgress* progress, const std::function<void()>& before = {});
bool progressReads(TestOptLogger& dialog, const QString& buttonText);
int progressValue(TestOptLogger& dialog);

// The body of a raw data file, after its header.
QByteArray fileBody(const QString& path);
// The file passes the wholeness check and its header counts the given frames.
bool fileIsWhole(const QString& path, uint64_t frames);

} // namespace test
} // namespace kvrl
