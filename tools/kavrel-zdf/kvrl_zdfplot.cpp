// The plot command: one chart per channel in physical units, drawn offscreen.
// Each channel is reduced to the minimum and maximum of every pixel column,
// so a recording of any length is drawn from a fixed number of points.

#include "kvrl_zdfcommon.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

namespace kvrl::zdf
{

namespace
{

// Sets the size of the read buffer: with 9 words per frame it holds 147456 words, or 589824 bytes,
// however long the recording is.
const size_t framesPerRead = 16384;
const int minPixels = 100;
const int maxPixels = 16000;

// Minimum and maximum of one channel in each time bucket.
struct tEnvelope
{
    // Both vectors have one entry per bucket. A bucket no sample fell into keeps +infinity as
    // minimum and -infinity as maximum, so minimum > maximum is the mark of an empty one.
    std::vector<double> minimum;
    std::vector<double> maximum;
};

// The number must fill the whole text: "5s" stops before the end and an empty text does not parse.
// from_chars does accept "inf" and "nan", which isfinite() then refuses. On false, value may
// already have been changed, so callers must not go on with it.
bool parseNumber(const std::string& text, double& value)
{
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// Prints its own error, so the caller just returns. The fallback is taken as it is, without the
// range check, and must therefore already lie between minPixels and maxPixels.
bool parsePixels(const tArguments& arguments, const std::string& option, int fallback, int& pixels)
{
    if (!arguments.has(option))
    {
        pixels = fallback;
        return true;
    }
    const std::string text = arguments.value(option);
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), last, pixels);
    // The range is tested last, after the text is known to be a number with nothing behind it;
    // "1200px" fails at result.ptr.
    if (result.ec == std::errc() && result.ptr == last && pixels >= minPixels && pixels <= maxPixels)
        return true;
    printError(option + " takes a number of pixels from " + std::to_string(minPixels) + " to " +
               std::to_string(maxPixels) + ", not " + text);
    return false;
}

// First and last time of the recording in ticks of the sample clock.
bool tickRange(RawFileReader& reader, int64_t& first, int64_t& last)
{
    const uint32_t frameWords = reader.frameWords();
    std::vector<int32_t> words(framesPerRead * frameWords);
    // A new clock fed from frame 0 in file order, just as runPlot() does later, so that both
    // passes give a frame the same ticks.
    FrameClock clock;
    // The limits start the wrong way round, so the first frame replaces both. With no frames they
    // stay that way and the result is false.
    first = std::numeric_limits<int64_t>::max();
    last = std::numeric_limits<int64_t>::min();
    reader.seekFrame(0);
    while (const size_t frames = reader.readFrames(words.data(), framesPerRead))
    {
        for (size_t f = 0; f < frames; ++f)
        {
            const int64_t ticks = clock.ticks(static_cast<uint32_t>(words[f * frameWords]));
            first = std::min(first, ticks);
            last = std::max(last, ticks);
        }
    }
    // False means either an empty body or a failed read; the caller asks readFailed() to tell them
    // apart.
    return first <= last && !reader.readFailed();
}

QString channelLabel(const RawHeader::tChannel& channel)
{
    QString label = QString::fromUtf8(channel.name.c_str());
    if (!channel.unit.empty())
        label += QStringLiteral(" [") + QString::fromUtf8(channel.unit.c_str()) + QStringLiteral("]");
    return label;
}

// Turns each filled bucket into a vertical stroke: two points with the same key, minimum and
// maximum, which the graph joins to the next bucket. A bucket with a single value gets one point.
void addEnvelope(QCPGraph* graph, const tEnvelope& envelope, const std::vector<char>& breakBefore,
                 double from, double bucketWidth)
{
    QVector<double> keys;
    QVector<double> values;
    const size_t buckets = envelope.minimum.size();
    // Room for two points per bucket; the NaN points at gaps come on top and may make the vectors
    // grow.
    keys.reserve(static_cast<int>(2 * buckets));
    values.reserve(static_cast<int>(2 * buckets));
    for (size_t b = 0; b < buckets; ++b)
    {
        if (envelope.minimum[b] > envelope.maximum[b])
            continue; // no sample in this column
        // The middle of the bucket: from 0 with a width of 0.5, bucket 3 lies at 1.75 s.
        const double key = from + (b + 0.5) * bucketWidth;
        // Frames are missing here: a NaN ends the line instead of bridging
        // the gap.
        if (breakBefore[b])
        {
            keys.append(key);
            values.append(std::numeric_limits<double>::quiet_NaN());
        }
        keys.append(key);
        values.append(envelope.minimum[b]);
        if (envelope.maximum[b] != envelope.minimum[b])
        {
            keys.append(key);
            values.append(envelope.maximum[b]);
        }
    }
    // The last argument promises QCustomPlot that the keys are already in ascending order, so it
    // does not sort them. Walking the buckets upwards keeps that promise, and a NaN shares the key
    // of the points after it.
    graph->setData(keys, values, true);
}

void setValueRange(QCPAxis* axis, const tEnvelope& envelope)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (size_t b = 0; b < envelope.minimum.size(); ++b)
    {
        if (envelope.minimum[b] > envelope.maximum[b])
            continue;
        low = std::min(low, envelope.minimum[b]);
        high = std::max(high, envelope.maximum[b]);
    }
    // Without a finite value there is nothing to scale to, so the axis gets a fixed range instead
    // of an infinite one.
    if (!std::isfinite(low) || !std::isfinite(high))
    {
        axis->setRange(-1.0, 1.0);
        return;
    }
    // Five percent on either side: values from 2 to 4 give an axis from 1.9 to 4.1. A flat line
    // has no height to take a share of, so its own size is used: 10 gives 9.5 to 10.5, and 0 falls
    // back to 1e-6 each way. The range thus never has zero height.
    const double margin = high > low ? 0.05 * (high - low) : std::max(1e-6, 0.05 * std::fabs(low));
    axis->setRange(low - margin, high + margin);
}

} // namespace

// Checks the options that need no file, opens the recording and reads it up to twice: once for its
// time range, unless both ends are given, and once to fill the envelopes. Drawing then works from
// the envelopes alone, so the samples are never held in memory as a whole.
int runPlot(const tArguments& arguments)
{
    const std::string output = arguments.value("--output");
    if (output.empty())
    {
        printError("plot needs -o OUT.png");
        return ExitFailure;
    }
    double from = 0.0;
    double to = 0.0;
    const bool hasFrom = arguments.has("--from");
    const bool hasTo = arguments.has("--to");
    if ((hasFrom && !parseNumber(arguments.value("--from"), from)) ||
        (hasTo && !parseNumber(arguments.value("--to"), to)))
    {
        printError("--from and --to take a time in seconds");
        return ExitFailure;
    }
    // Can be decided here only when both ends are given; otherwise the same test follows once
    // tickRange() has supplied the missing one.
    if (hasFrom && hasTo && to <= from)
    {
        printError("--to must lie after --from");
        return ExitFailure;
    }

    RawFileReader reader;
    if (!openInput(reader, arguments.file))
        return ExitUnreadable;
    const RawHeader& header = reader.header();
    const size_t count = header.channels.size();
    if (header.sampleRate == 0)
    {
        printError(arguments.file + ": the header gives no sample rate (sampleRate=0)");
        return ExitUnreadable;
    }
    // Each gain is tested before any frame is read, so that physicalScale() further down is built
    // from usable ones.
    for (size_t k = 0; k < count; ++k)
    {
        if (!usableGain(header.channels[k].gain))
        {
            printError(arguments.file + ": channel " + std::to_string(k) + " has the gain " +
                       floatText(header.channels[k].gain) + ", which cannot convert its words to volts");
            return ExitUnreadable;
        }
    }
    int width = 0;
    int height = 0;
    // The default height grows by 180 pixels per channel: 3 channels give 600. From 89 channels on
    // the sum would pass maxPixels, so it is capped there.
    if (!parsePixels(arguments, "--width", 1200, width) ||
        !parsePixels(arguments, "--height", std::min(maxPixels, 60 + 180 * static_cast<int>(count)), height))
        return ExitFailure;
    // Tested before anything is written, because savePng() at the end would replace the recording
    // with the picture.
    if (sameFile(output, arguments.file))
    {
        printError("the output would overwrite the input file " + arguments.file);
        return ExitFailure;
    }

    const double rate = header.sampleRate;
    if (!hasFrom || !hasTo)
    {
        int64_t first = 0;
        int64_t last = 0;
        if (!tickRange(reader, first, last))
        {
            printError(arguments.file +
                       (reader.readFailed() ? ": reading the body failed" : ": no frames to plot"));
            return reader.readFailed() ? ExitUnreadable : ExitFailure;
        }
        from = hasFrom ? from : first / rate;
        // The end lies at least one sample after the start, so a recording with a single frame
        // still has a window: a frame at tick 500 and 1000 Hz gives 0.5 to 0.501 s. A zero width
        // would make bucketWidth 0 and the division by it below meaningless.
        to = hasTo ? to : std::max(last / rate, from + 1.0 / rate);
        // With --to alone, from is now the time of the earliest frame, so the order can be
        // checked.
        if (to <= from)
        {
            printError("--to must lie after --from and the recording ends at " + std::to_string(last / rate) +
                       " s");
            return ExitFailure;
        }
    }

    // One bucket per pixel column, or per sample when there are fewer.
    const double samples = (to - from) * rate + 1.0;
    // Clamped as a double before the cast, so a huge window cannot overflow size_t. At 1000 Hz and
    // 1200 pixels, 10 s hold 10001 samples and get 1200 buckets, while 0.5 s get 501.
    const size_t buckets = static_cast<size_t>(std::clamp(samples, 1.0, static_cast<double>(width)));
    const double bucketWidth = (to - from) / buckets;
    std::vector<tEnvelope> envelopes(count);
    for (tEnvelope& envelope : envelopes)
    {
        envelope.minimum.assign(buckets, std::numeric_limits<double>::infinity());
        envelope.maximum.assign(buckets, -std::numeric_limits<double>::infinity());
    }
    // One list for all channels, since a missing frame is missing in each of them.
    std::vector<char> breakBefore(buckets, 0);

    std::vector<tScale> scales;
    for (const RawHeader::tChannel& channel : header.channels)
        scales.push_back(physicalScale(channel));
    const uint32_t frameWords = reader.frameWords();
    std::vector<int32_t> words(framesPerRead * frameWords);
    FrameClock clock;
    int64_t previousTicks = 0;
    bool previousInWindow = false;
    uint64_t plotted = 0;
    // tickRange() may have left the reader at the end of the body.
    reader.seekFrame(0);
    while (const size_t frames = reader.readFrames(words.data(), framesPerRead))
    {
        for (size_t f = 0; f < frames; ++f)
        {
            const int32_t* frame = words.data() + f * frameWords;
            // Frames outside the window go through the clock too, so it sees the same sequence as
            // in tickRange().
            const int64_t ticks = clock.ticks(static_cast<uint32_t>(frame[0]));
            const double time = ticks / rate;
            // Both ends belong to the window, which is why samples above adds 1.
            const bool inWindow = time >= from && time <= to;
            if (inWindow)
            {
                // A frame exactly at the end of the window computes to index buckets, one past the
                // last, and is put into the last one.
                const size_t b = std::min(buckets - 1, static_cast<size_t>((time - from) / bucketWidth));
                // A step other than one tick, such as 100 to 105, is a break. It is noted for the
                // bucket of the frame after the gap, and the line is interrupted in front of that
                // whole bucket. The first frame in the window has no neighbour there and marks
                // nothing.
                if (previousInWindow && ticks != previousTicks + 1)
                    breakBefore[b] = 1;
                for (size_t k = 0; k < count; ++k)
                {
                    // Word 0 of a frame is its index, so channel k is found at k + 1.
                    const double value = scales[k](frame[k + 1]);
                    envelopes[k].minimum[b] = std::min(envelopes[k].minimum[b], value);
                    envelopes[k].maximum[b] = std::max(envelopes[k].maximum[b], value);
                }
                ++plotted;
            }
            previousInWindow = inWindow;
            previousTicks = ticks;
        }
    }
    // The loop also ends when a read fails, so this comes before the test for an empty window;
    // otherwise a read error could be reported as missing frames.
    if (reader.readFailed())
    {
        printError(arguments.file + ": reading the body failed");
        return ExitUnreadable;
    }
    if (plotted == 0)
    {
        printError(arguments.file + ": no frames between " + floatText(static_cast<float>(from)) + " and " +
                   floatText(static_cast<float>(to)) + " s");
        return ExitFailure;
    }

    // Drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and keeps using argv while it lives, so both need
    // storage that lasts at least as long; static provides it.
    static int argc = 1;
    static char name[] = "kavrel-zdf";
    static char* argv[] = {name, nullptr};
    // Must come after the platform variable is set, since the constructor reads it, and before the
    // QCustomPlot, which is a widget and needs an application.
    QApplication application(argc, argv);

    QCustomPlot plot;
    // The axes write numbers as the tool's other output does, whatever the
    // desktop's language.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    plot.setLocale(numbers);
    plot.resize(width, height);
    // QCustomPlot starts with an axis rect of its own. Removing it frees row 0 for the title and
    // the rows from 1 for the channels.
    plot.plotLayout()->clear();
    QString title = QString::fromUtf8(std::filesystem::u8path(arguments.file).filename().u8string().c_str());
    if (!header.name.empty())
        title += QStringLiteral(" - ") + QString::fromUtf8(header.name.c_str());
    int64_t start = 0;
    if (startSeconds(header, start))
        title += QStringLiteral(" - ") + QString::fromStdString(isoTime(start));
    // The layout takes ownership of the elements added to it, so neither the title nor the axis
    // rects are deleted here.
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title));

    // Value labels differ in width from chart to chart; the shared group gives the rects equal
    // left and right margins, so their time axes line up.
    auto* margins = new QCPMarginGroup(&plot);
    for (size_t k = 0; k < count; ++k)
    {
        auto* rect = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(static_cast<int>(k) + 1, 0, rect);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        QCPAxis* timeAxis = rect->axis(QCPAxis::atBottom);
        QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
        QCPGraph* graph = plot.addGraph(timeAxis, valueAxis);
        graph->setPen(QPen(QColor(0, 80, 160)));
        addEnvelope(graph, envelopes[k], breakBefore, from, bucketWidth);
        // The requested window and not the extent of the data, so the charts share one time scale
        // and a stretch without frames stays visible.
        timeAxis->setRange(from, to);
        valueAxis->setLabel(channelLabel(header.channels[k]));
        setValueRange(valueAxis, envelopes[k]);
        // The charts are stacked over the same time range, so one label under the lowest is
        // enough.
        if (k + 1 == count)
            timeAxis->setLabel(QStringLiteral("time [s]"));
    }

    if (!plot.savePng(QString::fromUtf8(output.c_str()), width, height))
    {
        printError("cannot write " + output);
        return ExitFailure;
    }
    std::printf("%s: %d x %d pixels, %zu charts, %s .. %s s, %llu frames\n", output.c_str(), width, height,
                count, floatText(static_cast<float>(from)).c_str(), floatText(static_cast<float>(to)).c_str(),
                static_cast<unsigned long long>(plotted));
    return ExitOk;
}

} // namespace kvrl::zdf
