// Hardware: the logger device's operations. Logging into the device's own
// storage with the set-up written as its preamble, asking whether it logs,
// reading the preamble back and erasing the device. The download is in
// kvrl_hardware_download.cpp.

#include "kvrl_hardware.h"

#include "kvrl_blockformat.h"
#include "kvrl_log.h"
#include "kvrl_rawheader.h"
#include "kvrl_serialcom.h"
#include "kvrl_text.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <string>

namespace kvrl
{

namespace
{

const unsigned long erasePauseMs = 2000;
// The preamble block states its length in at most five digits.
const int maxPreambleBlockLength = 99999;
// The preamble is scanned as the stream decoder would take it into its ring,
// which refuses a chunk that would leave it less than its reserve of room.
const int preambleLimit = static_cast<int>(SampleRing::capacity - StreamDecoder::ringReserve);

// The '#' block that carries a header text of n bytes: '#', the number of
// digits of n, n, the text and a line feed. A text too long for five digits
// cannot be framed; only the '#' goes out then.
QByteArray preambleBlock(const std::string& text)
{
    const int n = static_cast<int>(text.size());
    if (n > maxPreambleBlockLength)
        return QByteArray("#");
    const QByteArray length = QByteArray::number(n);
    QByteArray block;
    block.reserve(n + length.size() + 3);
    block += '#';
    block += QByteArray::number(length.size());
    block += length;
    block.append(text.data(), n);
    block += '\n';
    return block;
}

// What a scan of '#' blocks found: the payload bytes in order, and how many
// of them belong to blocks whose line end was seen.
struct tBlockScan
{
    QByteArray payload;
    int counted = 0;
    bool failed = false;
};

// The stream's block grammar applied to one answer: '#', a digit d, d length
// digits, the payload, CR or LF. Bytes between blocks are skipped; a broken
// header or a missing line end ends the scan as failed.
tBlockScan scanBlocks(const QByteArray& answer)
{
    tBlockScan scan;
    if (answer.isEmpty() || answer.size() > preambleLimit)
        return scan;

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(answer.constData());
    const size_t size = static_cast<size_t>(answer.size());
    BlockReader reader;
    size_t pos = 0;
    while (pos < size)
    {
        const BlockReader::tStep step = reader.next(bytes + pos, size - pos);
        switch (step.event)
        {
        case BlockReader::EventStart:
            if (reader.seen() > 2)
                // Kept exactly as the device protocol's log expects it.
                qDebug() << "scpiDecoder() warning in state 1: cnt = " << reader.seen();
            break;
        case BlockReader::EventPayload:
            scan.payload.append(answer.constData() + pos, static_cast<int>(step.used));
            break;
        case BlockReader::EventLineEnd:
            scan.counted += static_cast<int>(reader.length());
            break;
        case BlockReader::EventError:
            // Kept exactly as the device protocol's log expects it.
            qDebug() << "scpiDecoder() fatal error at state " << reader.failedState();
            scan.failed = true;
            break;
        case BlockReader::EventHeader:
        case BlockReader::EventNone:
            break;
        }
        pos += step.used;
    }
    // An error found at the last byte is reported at the next one, which never
    // comes; the scan has failed all the same.
    scan.failed = scan.failed || reader.state() == BlockReader::HeaderError ||
                  reader.state() == BlockReader::LineEndError;
    return scan;
}

} // namespace

void Hardware::buildPreambleHeader(const Configuration& config, RawHeader& header)
{
    header = RawHeader();
    header.numSamples = 0;
    header.nAverage = 1;
    header.sampleRate = config.sampleRate;
    header.name = config.measurementName;
    header.comment.clear();
    for (const Configuration::tChannel& channel : config.channels())
    {
        if (channel.active)
            header.channels.push_back(rawHeaderChannel(channel));
    }
}

bool Hardware::startLogging(SmartPtr<Configuration> config, bool onDeviceButton)
{
    if (_state != Ready)
    {
        appLog.select(Log::Warning) << "cannot start logging, device is not ready" << std::endl;
        return false;
    }
    if (!config.valid())
    {
        appLog.select(Log::Error) << "cannot start logging without a configuration" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "start logging" << std::endl;
    enterState(StartingLogging);
    resetSampling();
    forgetPreamble();

    send("*RST");
    send("*cls");
    configure(config);
    send(QByteArray("CONFigure:TRIGger:SOUrce ") + (onDeviceButton ? "2" : "0"));

    RawHeader header;
    buildPreambleHeader(*config, header);
    for (const RawHeader::tChannel& channel : header.channels)
        appLog.select(Log::Debug) << "Channel " << channel.unit << "   physical " << channel.physicalChannel
                                  << std::endl;

    const std::string timestamp = std::to_string(QDateTime::currentMSecsSinceEpoch() / 1000);
    std::string text;
    buildRawHeader(header, text, timestamp, rawHeaderCreator(), toStd(_deviceIdentification.toUtf8()), 1);
    const QByteArray block = preambleBlock(text);
    // One log line per line of the text; the zero byte stays out of the log.
    appLog.select(Log::Debug) << text.substr(0, text.size() - 2) << std::endl;

    send("digitize:preamble:wr " + QByteArray::number(static_cast<qulonglong>(text.size())));
    if (_p_serialCom)
        _p_serialCom->sendBinaryBlock(block);
    send("wav:preamble:count?", true);
    return true;
}

bool Hardware::stopLogging()
{
    if (_state != Logging)
    {
        appLog.select(Log::Warning) << "cannot stop logging, it was not started before" << std::endl;
        return false;
    }
    appLog.select(Log::Debug) << "stop logging" << std::endl;
    send("abort");
    send("*RST");
    // The device check reads back what the device now holds.
    enterState(CheckingDevice);
    send("digitize?", true);
    return true;
}

void Hardware::queryLogging()
{
    if (_state == Logging)
    {
        emit onIsLoggingResult(true);
        return;
    }
    if (!_p_serialCom)
    {
        emit onIsLoggingResult(false);
        return;
    }
    enterState(QueryingLogging);
    send("digitize?", true);
}

void Hardware::onLoggerResponse(bool success, const QByteArray& command, const QByteArray& response)
{
    switch (_state)
    {
    case StartingLogging:
        startingLoggingAnswer(success, command, response);
        break;
    case QueryingLogging:
        queryingLoggingAnswer(success, command, response);
        break;
    case Storing:
        storingAnswer(success, command, response);
        break;
    case AbortingStore:
        // The "*OPC?" after "*RST" has come back, or was given up: the device
        // has stopped sending either way.
        if (command == "*OPC?")
        {
            appLog.select(Log::Debug) << "storing data was successfully aborted" << std::endl;
            enterState(Ready);
            emit onDataStoreResults(true, true, 100);
        }
        break;
    default:
        break;
    }
}

void Hardware::startingLoggingAnswer(bool success, const QByteArray& command, const QByteArray& response)
{
    if (command != "wav:preamble:count?")
        return;
    const uint32_t count = success ? unsignedAnswer(response) : 0;
    if (count != 0)
    {
        enterState(Logging);
        send("digitize");
        emit onDataLoggingResults(true);
        appLog.select(Log::Debug) << "starting the logging process" << std::endl;
        return;
    }
    enterState(Ready);
    emit onDataLoggingResults(false);
    appLog.select(Log::Warning) << "could not start logging, invalid header size" << std::endl;
}

void Hardware::queryingLoggingAnswer(bool success, const QByteArray& command, const QByteArray& response)
{
    if (command != "digitize?")
        return;
    const uint32_t value = success ? unsignedAnswer(response) : 0;
    appLog.select(Log::Debug) << "logging state: " << value << std::endl;
    enterState(value != 0 ? Logging : Ready);
    emit onIsLoggingResult(value != 0);
}

bool Hardware::decodePreamble(const QByteArray& answer, QByteArray& preamble,
                              SmartPtr<Configuration>& deviceConfig, uint32_t& channelLines)
{
    appLog.select(Log::Debug) << "decoding device configuration" << std::endl;
    deviceConfig = SmartPtr<Configuration>();
    channelLines = 0;
    preamble.clear();

    const tBlockScan scan = scanBlocks(answer);
    if (scan.counted == 0)
    {
        appLog.select(Log::Warning) << "invalid device configuration length detected" << std::endl;
        return false;
    }
    if (scan.failed || scan.counted > scan.payload.size())
    {
        appLog.select(Log::Warning) << "error occurred while parsing the device configuration" << std::endl;
        return false;
    }

    const QByteArray bytes = scan.payload.left(scan.counted);
    RawHeader header;
    if (!parseRawHeader(bytes.constData(), static_cast<uint32_t>(bytes.size()), header))
    {
        appLog.select(Log::Warning) << "received invalid configuration format" << std::endl;
        return false;
    }

    SmartPtr<Configuration> config(new Configuration());
    config->sampleRate = header.sampleRate;
    config->measurementName = header.name;
    // Entries are taken in ascending channel order; one out of order or above
    // channel 7 is passed over and its channel stays inactive.
    size_t cursor = 0;
    for (uint32_t j = 0; j < Configuration::maxChannels; ++j)
    {
        Configuration::tChannel channel;
        channel.number = j;
        channel.active = false;
        channel.gain = 1.0f;
        channel.ref1 = 1.0f;
        channel.ref2 = -1.0f;
        channel.ref1Value = 1.0f;
        channel.ref2Value = -1.0f;
        if (cursor < header.channels.size() && header.channels[cursor].physicalChannel == j)
        {
            const RawHeader::tChannel& entry = header.channels[cursor];
            appLog.select(Log::Debug) << "ID = " << j << " " << entry.name << std::endl;
            channel.active = true;
            channel.name = entry.name;
            channel.unit = entry.unit;
            channel.gain = entry.gain;
            channel.ref1 = entry.ref1;
            channel.ref2 = entry.ref2;
            Configuration::tChannel::referenceValues(entry.scal, entry.intercept, entry.ref1, entry.ref2,
                                                     channel.ref1Value, channel.ref2Value);
            // A gain of 0 (a missing field) or beyond the float range would
            // make every sample infinite.
            for (const std::string& replaced : channel.replaceUnusableNumbers())
                appLog.select(Log::Warning)
                    << "device configuration, channel " << j << ": " << replaced << std::endl;
            ++cursor;
        }
        config->addChannel(channel);
    }
    deviceConfig = config;
    channelLines = static_cast<uint32_t>(header.channels.size());
    preamble = bytes;
    return true;
}

bool Hardware::eraseData()
{
    if (_state != Ready)
    {
        appLog.select(Log::Error) << "cannot erase device, it must be in ready state!" << std::endl;
        return false;
    }
    send("*RST");
    send("*cls");
    send("wav:data:delete");
    forgetDeviceConfiguration();
    // The worker sends the three commands meanwhile, and the device erases.
    QThread::msleep(erasePauseMs);
    emit onDataErasureResults(true);
    return true;
}

} // namespace kvrl
