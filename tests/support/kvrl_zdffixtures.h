#pragma once

#include "kvrl_recording.h"

#include <QString>
#include <QVector>

// Recordings that the tests of the raw data file reader and tool share.
namespace kvrl::test
{

// "1709644029": 2024-03-05T13:07:09Z.
extern const char* const zdfStartTimestamp;

// A live recording at 4000 Hz of channels 0, 3 and 6 (1 inactive) with
// gains 1, 8 and 2 and scalings of slope 20 and intercept 5, slope 0.5 and
// intercept -1.25, and the identity; a quote in one name and UTF-8 in
// another; measurement "Export", device "ZQ,ADC8,42,1.0".
tRecordingSetup zdfRecorderSetup();

// What the header of zdfRecorderSetup() says of each recorded channel.
struct tExpectedChannel
{
    QString name;
    QString unit;
    double gain;
    double scal;
    double intercept;
};
QVector<tExpectedChannel> zdfRecorderChannels();

// The golden channels (0, 2 and 5) at 2000 Hz, downloaded from a logger
// ("ZQ,LOG8,7,2.1") under the preamble it keeps; measurement "logged".
tRecordingSetup zdfDownloadSetup();

} // namespace kvrl::test
