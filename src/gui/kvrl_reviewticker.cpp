#include "kvrl_reviewticker.h"

#include <QDateTime>

#include <cmath>

namespace kvrl
{

namespace
{

// Decimals that tell two ticks of this step apart.
int decimalsFor(double step)
{
    if (!(step > 0.0) || step >= 1.0)
        return 0;
    return std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

void ReviewTimeTicker::setClock(bool on, int64_t startSeconds)
{
    _clock = on;
    _start = startSeconds;
}

double ReviewTimeTicker::getTickStep(const QCPRange& range)
{
    const double wanted = range.size() / static_cast<double>(std::max(1, tickCount()));
    if (_clock && wanted >= 1.0)
    {
        // Steps of a clock face.
        static const double steps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,   600,
                                       900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800};
        for (double step : steps)
        {
            if (step >= wanted * 0.75)
                return _step = step;
        }
        return _step = 86400.0 * std::ceil(wanted / 86400.0);
    }
    return _step = QCPAxisTicker::getTickStep(range);
}

QString ReviewTimeTicker::label(double seconds, double step) const
{
    const int decimals = decimalsFor(step);
    if (!_clock)
    {
        // Never "-0".
        if (std::fabs(seconds) < 0.5 * std::pow(10.0, -decimals))
            seconds = 0.0;
        return QString::number(seconds, 'f', decimals);
    }
    const double whole = std::floor(seconds);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(_start + static_cast<qint64>(whole), Qt::LocalTime);
    QString text = time.toString(QStringLiteral("HH:mm:ss"));
    if (decimals > 0)
    {
        const double fraction = seconds - whole;
        QString digits = QString::number(fraction, 'f', decimals);
        // "1.000" from rounding up would need the next second; the step is far
        // coarser than that error, so keep the last digits instead.
        if (digits.startsWith(QLatin1Char('1')))
            digits = QStringLiteral("0.") + QString(decimals, QLatin1Char('9'));
        text += digits.mid(1);
    }
    return text;
}

QString ReviewTimeTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return label(tick, _step);
}

} // namespace kvrl
