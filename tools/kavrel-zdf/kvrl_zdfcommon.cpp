/*
 * Does the small jobs the kavrel-zdf commands share: option lookup, error lines, opening the
 * input, and the text of numbers and times. Times pass from startSeconds, which takes only a plain
 * number within range, to isoTime, which prints them. For sample values, usableGain is the check
 * to make before voltScale or physicalScale divides by the gain, and scaleDecimals then picks the
 * decimals for the resulting tScale. No state is kept between calls.
 */
#include "kvrl_zdfcommon.h"

#include "kvrl_configuration.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace kvrl::zdf
{

std::string tArguments::value(const std::string& option, const std::string& fallback) const
{
    const auto found = options.find(option);
    return found == options.end() ? fallback : found->second;
}

void printError(const std::string& text)
{
    std::fprintf(stderr, "kavrel-zdf: %s\n", text.c_str());
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool openInput(RawFileReader& reader, const std::string& path)
{
    if (reader.open(path))
        return true;
    printError(path + ": " + reader.errorText());
    return false;
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    // With the error argument a missing file gives false instead of an exception.
    return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), error) &&
           !error;
}

bool startSeconds(const RawHeader& header, int64_t& seconds)
{
    const std::string& text = header.timestamp;
    const size_t begin = text.find_first_not_of(' ');
    const size_t end = text.find_last_not_of(" \r");
    if (begin == std::string::npos)
        return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    int64_t value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Requiring the parse to end at last refuses "1709644029x"; seconds is set only on success.
    if (result.ec != std::errc() || result.ptr != last || value < 0 || value > maxUnixSeconds)
        return false;
    seconds = value;
    return true;
}

std::string isoTime(int64_t seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
}

std::string isoTime(int64_t seconds, uint32_t microseconds)
{
    char fraction[16];
    // The modulo keeps six digits, so the caller must carry whole seconds: 1000250 gives .000250.
    std::snprintf(fraction, sizeof fraction, ".%06u", static_cast<unsigned>(microseconds % 1000000));
    std::string text = isoTime(seconds);
    text.insert(text.size() - 1, fraction);
    return text;
}

std::string floatText(float value)
{
    char text[32];
    // to_chars writes no terminating zero; its end pointer sets the length.
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool usableGain(float gain)
{
    return std::isfinite(gain) && gain > 0.0f;
}

tScale voltScale(const RawHeader::tChannel& channel)
{
    tScale scale;
    scale.slope = static_cast<double>(voltsPerCount) / channel.gain;
    return scale;
}

tScale physicalScale(const RawHeader::tChannel& channel)
{
    tScale scale;
    scale.slope = static_cast<double>(channel.scal) * voltsPerCount / channel.gain;
    scale.offset = channel.intercept;
    return scale;
}

int scaleDecimals(const tScale& scale)
{
    const double step = std::fabs(scale.slope);
    if (!std::isfinite(step) || step == 0.0)
        return 6;
    // One count at gain 1 is about 2.86e-7 V: -log10 gives 6.54, rounded up 7, plus one 8.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step))) + 1, 0, 12);
}

} // namespace kvrl::zdf
