// kvrl-fuzz-seeds DIR: writes the fuzz targets' seed inputs into DIR/<target>/,
// made by the program's own writers and the virtual device: recorder headers
// and device preambles, recorded streams and the choices of checked ones,
// preamble answers, project files,
// serial answers and raw data files. Each input stays within a few KiB.

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"
#include "kvrl_fileio.h"
#include "kvrl_markerwriter.h"
#include "kvrl_rawheader.h"
#include "kvrl_serialcomworker.h"
#include "virtualdevice/kvrl_virtualdevice.h"
#include "virtualdevice/kvrl_virtualstream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

using namespace kvrl;

namespace
{

// Set once in main() before the first seed function runs; every path written below starts from it.
QString outputDir;

// Creates the target's folder on demand and replaces a seed of the same name. A failed open or a
// short write ends the program with status 1, so an incomplete set of seeds cannot pass for a
// finished run.
void writeSeed(const char* target, const char* name, const QByteArray& bytes)
{
    QDir().mkpath(outputDir + QLatin1Char('/') + QLatin1String(target));
    QFile file(outputDir + QLatin1Char('/') + QLatin1String(target) + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// The length comes from the string's size, not from a terminator, so zero bytes inside the text
// are kept.
QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// A file that cannot be opened reads as an empty array, just as an empty file does.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Channels 0 to count-1 active, with gains, names and a calibration.
std::list<Configuration::tChannel> channelList(unsigned count)
{
    std::list<Configuration::tChannel> channels;
    // One gain for each channel number; the loop indexes it up to maxChannels - 1, so maxChannels
    // must not exceed these eight entries.
    const float gains[] = {1, 2, 4, 8, 16, 32, 64, 1};
    for (unsigned n = 0; n < Configuration::maxChannels; ++n)
    {
        Configuration::tChannel c;
        c.number = n;
        // The list holds maxChannels entries whatever the count: with count 3, channels 0 to 2 are
        // active and the others are present but inactive.
        c.active = n < count;
        c.name = "Kanal " + std::to_string(n + 1);
        c.unit = n % 2 == 0 ? "V" : "bar";
        c.gain = gains[n];
        c.ref1 = 1.0f;
        c.ref2 = -1.0f;
        // Even channels map the references 1 and -1 to themselves, odd ones to 20 and 5, so
        // neighbouring channels carry different scales.
        c.ref1Value = n % 2 == 0 ? 1.0f : 20.0f;
        c.ref2Value = n % 2 == 0 ? -1.0f : 5.0f;
        channels.push_back(c);
    }
    return channels;
}

// Only the active channels enter the header, so its channel list is exactly count long for counts
// up to maxChannels.
RawHeader preambleHeader(unsigned count, uint32_t rate, const std::string& name)
{
    RawHeader header;
    header.sampleRate = rate;
    header.name = name;
    for (const Configuration::tChannel& c : channelList(count))
    {
        if (c.active)
            header.channels.push_back(rawHeaderChannel(c));
    }
    return header;
}

std::string preambleText(unsigned count, uint32_t rate, const std::string& name)
{
    std::string text;
    // The start time and the device identification are fixed texts, which keeps these fields the
    // same from one run to the next.
    buildRawHeader(preambleHeader(count, rate, name), text, "1765800000", rawHeaderCreator(),
                   "ZELQUARIN,KX-810,0042,2.1", 1);
    return text;
}

std::string recorderHeader(unsigned count, uint32_t rate, const std::string& name)
{
    const std::string text = rawHeaderRecorderText(channelList(count), rate, name, "1765800000",
                                                   "ZELQUARIN,KX-810,0042,2.1");
    // The tail is computed from the length of the text before it, so the text must be complete
    // before the tail is made.
    return text + rawHeaderRecorderTail(text.size());
}

void headerSeeds()
{
    writeSeed("rawheader", "recorder-1ch", bytesOf(recorderHeader(1, 500, "Test")));
    writeSeed("rawheader", "recorder-8ch", bytesOf(recorderHeader(8, 4000, "Messung 8")));
    writeSeed("rawheader", "preamble-3ch", bytesOf(preambleText(3, 1000, "stored")));
}

// The blocks a streaming device sends: words per frame and the chunking
// bytes first, as the decoder target reads them.
QByteArray streamSeed(const std::vector<unsigned>& channels, uint32_t rate, uint32_t blockBytes, bool crlf,
                      int fault)
{
    VirtualStream stream;
    stream.setRate(rate);
    stream.setChannels(channels);
    stream.setBlockBytes(blockBytes);
    stream.setLineEnd(crlf ? "\r\n" : "\n");
    QByteArray out;
    // A frame is one index word plus one word per channel: four channels give 5, and eight give 9,
    // the largest count the decoder accepts.
    out += char(channels.size() + 1);
    out += char(0x5a);
    // Bounds the chunks at 2^(8 % 13) = 256 bytes.
    out += char(8);
    stream.start(0);
    // The size is tested before each step and counts the three leading bytes, so the last step may
    // carry the seed past 2500 bytes.
    for (int64_t now = 10; out.size() < 2500; now += VirtualStream::blockPeriodMs)
    {
        // A fault is set up only when the clock reads exactly 50. From a start of 10,
        // blockPeriodMs must therefore divide 40, and the steps before must not have filled the
        // seed already. Setting it before produce() lets it act on this step's output, after
        // undisturbed steps.
        if (now == 50 && fault == 1)
            stream.corruptNextHeader();
        if (now == 50 && fault == 2)
            stream.skipIndices(7);
        if (now == 50 && fault == 3)
            stream.setSignal(VirtualStream::SignalHashes);
        stream.produce(now, 0, out);
    }
    return out;
}

void streamSeeds()
{
    writeSeed("decoder", "stream-4ch", streamSeed({0, 1, 2, 3}, 1000, 0, false, 0));
    writeSeed("decoder", "stream-8ch-crlf", streamSeed({0, 1, 2, 3, 4, 5, 6, 7}, 4000, 0, true, 0));
    writeSeed("decoder", "stream-1ch-small-blocks", streamSeed({5}, 500, 44, false, 0));
    writeSeed("decoder", "stream-2ch-corrupt-header", streamSeed({0, 3}, 1000, 0, false, 1));
    writeSeed("decoder", "stream-3ch-index-gap", streamSeed({1, 2, 6}, 2000, 0, false, 2));
    writeSeed("decoder", "stream-2ch-hashes", streamSeed({0, 1}, 1000, 0, false, 3));
}

// The checked stream target's input: the stream's choices in the order the
// target reads them, then one byte per step of the device (frames made, and
// how many are taken: 0xc0 all of them).
QByteArray checkedStream(uint8_t channels, uint8_t flags, uint32_t faultSeed, uint32_t firstIndex,
                         uint8_t maxChunk, uint8_t blockBytes, uint8_t rate, int steps, uint8_t step)
{
    QByteArray out;
    out += char(channels);
    out += char(flags);
    for (int i = 0; i < 4; ++i)
        out += char((faultSeed >> (8 * i)) & 0xff);
    out += char(25); // faults about 10,000 bytes apart
    for (int i = 0; i < 4; ++i)
        out += char((firstIndex >> (8 * i)) & 0xff);
    out += char(0x31); // chunk sizes' seed
    out += char(maxChunk);
    out += char(blockBytes);
    out += char(14); // every 16th
    out += char(rate);
    out += QByteArray(steps, char(step));
    return out;
}

void checkedStreamSeeds()
{
    // Flags: 1 CR LF, 2 fixed blocks, 4 faults, 8 and 16 how frames are
    // taken, the top three bits the index (5 and up: the device's own count).
    const uint8_t device = 0xe0;
    writeSeed("stream", "faults-8ch", checkedStream(8, device | 4, 20261232, 1, 9, 0, 3, 120, 0xc0 | 39));
    writeSeed("stream", "faults-2ch-crlf-fixed-runs",
              checkedStream(2, device | 1 | 2 | 4 | 8, 20263241, 1, 12, 124, 1, 200, 0xc0 | 20));
    writeSeed("stream", "faults-wrap-runs-of-7",
              checkedStream(3, device | 4 | 24, 7, 0xffffff00u, 6, 0, 2, 150, 0x80 | 30));
    writeSeed("stream", "clean-step-two-crlf", checkedStream(4, 0x20 | 1, 0, 1, 10, 0, 3, 60, 0xc0 | 25));
    writeSeed("stream", "clean-zero-every-16-runs", checkedStream(8, 0x40 | 8, 0, 1, 8, 0, 3, 60, 0xc0 | 40));
    writeSeed("stream", "clean-all-zero-index-only",
              checkedStream(0, 0x80 | 2, 0, 0, 5, 50, 0, 80, 0x40 | 33));
}

// Everything the virtual device answers to the given command lines.
QByteArray deviceOutput(VirtualDevice& device, const QByteArray& commands)
{
    // The command arrives at time 0 and the output is then collected at 0, 10, up to 100, eleven
    // times in all. The times are only numbers passed to the device, so nothing waits here.
    device.receive(commands, 0);
    QByteArray out;
    for (int64_t now = 0; now <= 100; now += 10)
        out += device.takeOutput(now);
    return out;
}

// Variant 0 stores 2 channels at rate 500, variant 1 stores 3 at 1000 with CR LF line ends, and
// variant 2 stores 8 at 1500. Each gets a fresh device, so no state carries over.
void deviceSeeds()
{
    for (int variant = 0; variant < 3; ++variant)
    {
        VirtualDevice device;
        device.setIdentity(VirtualDevice::IdentityLogger);
        device.setCrLf(variant == 1);
        const unsigned count = variant == 2 ? 8 : 2 + variant;
        const std::string text = preambleText(count, 500 * (variant + 1), "stored");
        device.logger().store(bytesOf(text), VirtualLogger::tLayout(), 10);

        // The preamble answer as the serial worker hands it on.
        QByteArray answer = deviceOutput(device, "WAV:PRE?\n");
        // Only an answer that the serial worker itself takes as complete becomes a preamble seed;
        // otherwise the run stops.
        if (!SerialComWorker::completeResponse(answer))
        {
            std::fprintf(stderr, "the preamble answer is not complete\n");
            std::exit(1);
        }
        const char* names[] = {"answer-2ch", "answer-3ch-crlf", "answer-8ch"};
        writeSeed("preamble", names[variant], answer);

        // Answers as the port delivers them, the chunking byte first.
        const char* const queries[] = {"*IDN?", "WAV:PRE:COUN?", "WAV:PRE?"};
        const char* const kinds[] = {"identification", "count", "preamble"};
        const char* const lineEnds[] = {"lf", "crlf", "lf-8ch"};
        for (int q = 0; q < 3; ++q)
        {
            // Variant 2 has the same line ends as variant 0, so only its longer preamble is worth
            // another seed. That makes 3 + 3 + 1 = 7 response seeds.
            if (variant == 2 && q != 2)
                continue;
            const QByteArray reply = deviceOutput(device, QByteArray(queries[q]) + '\n');
            const std::string name = std::string(kinds[q]) + "-" + lineEnds[variant];
            // The first byte is 0x11, 0x22 or 0x33, so each variant seeds the chunk sizes
            // differently. The reply itself goes in as the device sent it, without passing through
            // completeResponse().
            writeSeed("response", name.c_str(), char(0x11 * (variant + 1)) + reply);
        }
    }
}

void projectSeeds()
{
    // One scratch file beside the target folders serves all variants: each write is read back at
    // once, and the file is removed after the last.
    const QString path = outputDir + QStringLiteral("/project.tmp");
    for (int variant = 0; variant < 3; ++variant)
    {
        SmartPtr<Configuration> config(new Configuration());
        config->reset();
        // Variant 0 keeps what reset() sets, which gives a seed of the default configuration.
        if (variant > 0)
        {
            config->clear();
            for (const Configuration::tChannel& c : channelList(variant == 1 ? 3 : 8))
                config->addChannel(c);
            // The names bring in a semicolon and a letter outside ASCII, and the folders are one
            // relative and one absolute path.
            config->measurementName = variant == 1 ? "Druck; Stufe 1" : "Messung Ü 8";
            config->storageDir = variant == 1 ? "Traces" : "/tmp/Aufnahmen";
            config->sampleRate = variant == 1 ? 500 : 4000;
            config->timeLine = variant == 1 ? 2.5f : 50.0f;
        }
        FileIO io;
        if (!io.write(path, config))
        {
            std::fprintf(stderr, "cannot write a project file\n");
            std::exit(1);
        }
        const char* names[] = {"default", "three-channels", "eight-channels"};
        writeSeed("project", names[variant], readAll(path));
    }
    QFile::remove(path);
}

// A recording made by the recorder, frames from the virtual device's
// generator; cut is how many bytes of the end are lost.
QByteArray recording(unsigned count, uint32_t rate, uint32_t frames, const DataStorage::tDeviceInfo& device,
                     int cut)
{
    const QString path = outputDir + QStringLiteral("/recording.tmp");
    DataStorage storage;
    std::list<Configuration::tChannel> channels = channelList(count);
    // The file must be set up before recording starts; the short circuit skips start() when
    // setupFile() fails.
    if (!storage.setupFile(path.toStdString()) || !storage.start(channels, static_cast<int>(rate), "Test", device))
    {
        std::fprintf(stderr, "cannot record\n");
        std::exit(1);
    }
    // Frames count from 1. Each is pushed as its index followed by count samples, so 40 frames of
    // 2 channels make 120 words.
    for (uint32_t index = 1; index <= frames; ++index)
    {
        storage.push(static_cast<int32_t>(index));
        for (unsigned k = 0; k < count; ++k)
            storage.push(VirtualStream::sampleWord(index, k, rate, 1));
    }
    // The recording is flushed and stopped before the file is read back, so that the seed holds
    // all of the pushed frames.
    storage.flush();
    storage.stop();
    QByteArray bytes = readAll(path);
    QFile::remove(path);
    // A cut of 0 leaves the recording whole.
    bytes.chop(cut);
    return bytes;
}

void zdfSeeds()
{
    DataStorage::tDeviceInfo live;
    live.startTimestamp = "1765800000";
    live.identification = "ZELQUARIN,KX-810,0042,2.1";
    writeSeed("zdf", "recording-2ch", recording(2, 1000, 40, live, 0));
    writeSeed("zdf", "recording-8ch-cut", recording(8, 4000, 30, live, 13));
    // The download differs from the live recordings by its stored preamble, whose 3 channels and
    // rate of 500 match the recording made with it.
    DataStorage::tDeviceInfo download = live;
    download.preamble = preambleText(3, 500, "stored");
    writeSeed("zdf", "download-3ch", recording(3, 500, 20, download, 0));
    // The exports start from the same recordings.
    writeSeed("export", "recording-2ch", recording(2, 1000, 40, live, 0));
    writeSeed("export", "recording-8ch-cut", recording(8, 4000, 30, live, 13));
    writeSeed("export", "download-3ch", recording(3, 500, 20, download, 0));
}

// Marker files as a recording leaves them: texts that CSV finds hard, and a
// last line cut short by a kill.
void markerSeeds()
{
    const std::string recording = (outputDir + QStringLiteral("/markers-seed.zdf")).toStdString();
    MarkerWriter writer(recording);
    writer.append({4000, 1.0, "stimulus on"});
    // In the first three markers the second number is the first divided by 4000, here 4410 / 4000
    // = 1.1025. The literal is split after \xB6 because the compiler would otherwise read the
    // following "ff" as more digits of the hex escape.
    writer.append({4410, 1.1025,
                   "Ventil \xC3\xB6"
                   "ffnet, \"V2\"\nzweite Zeile\r\n\tC:\\temp"});
    const char controls[] = "nul\0\x1b[31m\x7f\xC2\x85 \xF0\x9D\x84\x9E";
    // The explicit length carries the text past its embedded zero byte; the 1 taken off is the
    // literal's own terminator.
    writer.append({6123, 1.53075, std::string(controls, sizeof controls - 1)});
    // The largest 32-bit index together with an empty text.
    writer.append({4294967295u, 0.0, ""});
    // The writer is still alive here, so this relies on each append() having reached the file by
    // the time it returns.
    const QByteArray whole = readAll(QString::fromStdString(writer.path()));
    QFile::remove(QString::fromStdString(writer.path()));
    writeSeed("markers", "hostile", whole);
    writeSeed("markers", "last-line-cut", whole.left(whole.size() - 7));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kvrl-fuzz-seeds DIR\n");
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    headerSeeds();
    streamSeeds();
    checkedStreamSeeds();
    deviceSeeds();
    projectSeeds();
    zdfSeeds();
    markerSeeds();
    return 0;
}
