/*
 * Builds test data: a new configuration filled with the golden channels, and a header text closed
 * with its count line and padding.
 */
#include "kvrl_testlogger.h"

#include "kvrl_goldenheader.h"

namespace kvrl
{

SmartPtr<Configuration> loggingConfiguration(const std::string& name, uint32_t rate)
{
    SmartPtr<Configuration> config(new Configuration());
    config->sampleRate = rate;
    config->measurementName = name;
    for (const Configuration::tChannel& channel : test::goldenChannels())
        config->addChannel(channel);
    return config;
}

QByteArray terminated(QByteArray text, const QByteArray& count)
{
    text += "numSamples=" + count + QByteArray(16, ' ') + '\n' + QByteArray(15, ' ');
    while (text.size() % 8 != 0)
        text += ' ';
    // These seven characters and the zero byte add eight, so the finished length stays a multiple
    // of 8.
    text += " .data\n";
    text += '\0';
    return text;
}

} // namespace kvrl
