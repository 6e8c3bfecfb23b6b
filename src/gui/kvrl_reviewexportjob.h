#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kvrl
{

// Runs a long export in a thread of its own while the progress window shows
// how far it has come; the window's button cancels it. An export that is
// through within a moment shows no window at all.
//
// The work reports its progress through the function it is given (bytes done
// of all bytes) and learns from its result whether to go on; it must not
// touch widgets. The thread and the window share only atomics.
class ReviewExportJob : public QObject
{
    Q_OBJECT

public:
    using tReport = std::function<bool(uint64_t done, uint64_t total)>;
    using tWork = std::function<bool(const tReport& report, std::string& error)>;

    // How long an export may take before the progress window shows.
    static constexpr int quietMilliseconds = 400;

    // Runs the work and returns its result once it has ended; cancelled tells
    // whether the user stopped it, error is its reason for failing.
    static bool run(QWidget* parent, const QString& text, const tWork& work, bool& cancelled,
                    std::string& error);
};

} // namespace kvrl
