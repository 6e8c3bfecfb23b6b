#pragma once

#include <qcustomplot.h>

#include <cstdint>

namespace kvrl
{

// The time axis of a review: seconds from the recording's start, or the
// clock time of day from the header's start time. Labels carry as many
// decimals as the tick step needs, down to the microseconds of single
// samples; clock steps are those of a clock (seconds, minutes, hours).
class ReviewTimeTicker : public QCPAxisTicker
{
public:
    // Clock time: seconds since 1970 (UTC) of the first sample, shown in the
    // computer's time zone.
    void setClock(bool on, int64_t startSeconds);
    bool clock() const { return _clock; }

    // The label of a time in seconds from the start with the given step.
    QString label(double seconds, double step) const;

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    bool _clock = false;
    int64_t _start = 0;
    double _step = 1.0;
};

} // namespace kvrl
