/*
 * Runs the work on a second thread and holds the caller until it has ended: first by sleeping in
 * short steps, then, if the work takes longer, inside a dialog's exec() that a timer feeds.
 * Progress and the end travel to the window through atomics, the cancel request the other way. The
 * result and the reason are plain variables, read only after join().
 */
#include "kvrl_reviewexportjob.h"

#include "kvrl_dialogprogress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace kvrl
{

bool ReviewExportJob::run(QWidget* parent, const QString& text, const tWork& work, bool& cancelled,
                          std::string& error)
{
    // Written by the worker: its progress and its end; by the window: the cancel.
    std::atomic<int> permille{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> cancel{false};
    bool result = false;
    std::string reason;
    std::thread worker(
        [&]()
        {
            const tReport report = [&](uint64_t done, uint64_t total)
            {
                // An empty total counts as complete, which also avoids dividing by zero. 250 of
                // 1000 bytes store 250, which the dialog gets as 25.
                permille.store(total == 0 ? 1000
                                          : static_cast<int>(1000.0 * static_cast<double>(done) / total));
                // A cancel takes effect only when the work next reports and heeds the false.
                return !cancel.load();
            };
            result = work(report, reason);
            // Stored last, so that the result is already written when the window sees the end.
            finished.store(true);
        });

    QElapsedTimer waited;
    waited.start();
    while (!finished.load() && waited.elapsed() < quietMilliseconds)
        QThread::msleep(5);
    if (!finished.load())
    {
        QPointer<DialogProgress> dialog = new DialogProgress(parent);
        dialog->setObjectName(QStringLiteral("reviewExportProgress"));
        dialog->setWindowTitle(tr("Export"));
        dialog->setText(text);
        dialog->setButtonText(tr("Abbrechen"));
        QObject::connect(dialog, &DialogProgress::onButtonClicked, dialog,
                         [&cancel, dialog]()
                         {
                             cancel.store(true);
                             dialog->setText(tr("Der Export wird abgebrochen..."));
                         });
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, dialog,
                         [&]()
                         {
                             if (!dialog)
                                 return;
                             dialog->setProgress(permille.load() / 10);
                             // Destroying the window ends its exec().
                             if (finished.load())
                                 dialog->deleteLater();
                         });
        poll.start();
        dialog->exec();
        poll.stop();
        // Null already if the timer's deleteLater() has destroyed the dialog; deleting null does
        // nothing.
        delete dialog.data();
    }
    // If exec() returned before the work was through, this waits for it.
    worker.join();
    // A cancel that came too late to stop a successful export is not reported as one.
    cancelled = cancel.load() && !result;
    error = reason;
    return result;
}

} // namespace kvrl
