/*
 * Makes the recordings that review window tests open and checks the message box driver after each
 * test function. Each kind starts from the same 20000 generated frames; makeFile then drops words
 * before recording, copies the file early or appends bytes.
 */
#include "kvrl_reviewfixture.h"

#include "kvrl_guitestenv.h"
#include "kvrl_reviewwindow.h"
#include "kvrl_zdffixtures.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QtTest>

namespace kvrl::test
{

namespace
{

bool appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

} // namespace

uint32_t activeChannels(const tRecordingSetup& setup)
{
    uint32_t n = 0;
    for (const Configuration::tChannel& c : setup.channels)
        n += c.active ? 1 : 0;
    return n;
}

QString makeFile(tKind kind, uint32_t& frames)
{
    const tRecordingSetup setup = kind == Download ? zdfDownloadSetup() : zdfRecorderSetup();
    const uint32_t channels = activeChannels(setup);
    std::vector<int32_t> words = makeFrames(channels, 1, 20000);
    frames = 20000;
    if (kind == Gap)
    {
        // Frames 5000 to 5299 lost.
        words.erase(words.begin() + 5000 * (channels + 1), words.begin() + 5300 * (channels + 1));
        // Positions count from zero while frame indices start at 1, so the indices missing from
        // the file are 5001 to 5300.
        frames -= 300;
    }
    const QString path = workFile(QStringLiteral("kind%1.zdf").arg(kind));
    QFile::remove(path);
    // A partial frame begins as a complete recording. The seven bytes appended below are fewer
    // than one index word and one sample word, so they cannot form a frame.
    const bool made = kind == CutShort ? recordCutShort(path, setup, words) : record(path, setup, words);
    if (!made || (kind == PartialFrame && !appendBytes(path, QByteArray(7, '\x11'))))
        return QString();
    return path;
}

void waitChecked(ReviewWindow* window)
{
    // On a timeout the macro returns from this helper only, so the calling test function goes on.
    QTRY_VERIFY_WITH_TIMEOUT(window->fileState() != ReviewWindow::FileChecking, builtTimeout);
}

void ReviewWindowTest::init()
{
    _driver.reset();
}

void ReviewWindowTest::cleanup()
{
    QCOMPARE(_driver.unexpected(), 0);
    QCOMPARE(_driver.pending(), 0);
    // Guarded pointers, because deleting one window may take another with it.
    QList<QPointer<ReviewWindow>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (auto* window = qobject_cast<ReviewWindow*>(widget))
            windows.append(window);
    }
    for (const QPointer<ReviewWindow>& window : windows)
        delete window.data();
    // Windows closed by the test delete themselves later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kvrl::test
