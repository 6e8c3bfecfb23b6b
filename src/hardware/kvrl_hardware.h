#pragma once

#include "kvrl_configuration.h"
#include "kvrl_datastorage.h"
#include "kvrl_portinfo.h"
#include "kvrl_smartptr.h"
#include "kvrl_streamdecoder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace kvrl
{

class DownloadJob;
class SerialCom;
struct RawHeader;

// The connected acquisition device. Finds its serial port, opens it through a
// SerialCom, identifies the device, checks whether it logs or holds logged
// data, sends it a measurement configuration and starts and stops live
// streaming. Lives and works in the GUI thread; outcomes arrive as signals.
// Its files follow its responsibilities: the connection, the identification,
// sampling, the logger operations and the download.
class Hardware : public QObject
{
    Q_OBJECT

public:
    enum tDeviceType
    {
        DeviceNone = 0,
        DeviceBasic = 1,
        DeviceLogger = 2
    };
    Q_ENUM(tDeviceType)

    enum tState
    {
        Initial = 0,
        Opening = 1,
        NotAvailable = 2,
        WrongDevice = 3,
        Identifying = 4,
        CheckingDevice = 5,
        PortOpenFailed = 6,
        Ready = 7,
        Sampling = 8,
        StartingLogging = 9,
        Logging = 10,
        QueryingLogging = 11,
        Storing = 12,
        AbortingStore = 13,
        ConnectionLost = 14
    };
    Q_ENUM(tState)

    // Environment variable naming one more candidate port, for devices that the
    // system does not list as a known USB serial converter.
    static const char* const portVariable;

    // Picks one of several candidate ports and returns its index in the list. The window gives one that
    // asks the user; without one the first candidate is taken.
    using tPortChooser = std::function<int(const QList<tPortInfo>& candidates)>;

    explicit Hardware(QObject* parent = nullptr);
    ~Hardware() override;

    void setPortChooser(tPortChooser chooser);

    bool open();
    void reset();
    void checkConnection();
    bool configure(SmartPtr<Configuration> config);
    bool startSampling();
    bool stopSampling();

    // One live sample frame: the device's sample index and, at the position
    // of each active channel's number, its raw converter word (values holds
    // eight; the others are left alone). False outside Sampling or when no
    // complete, checked frame is waiting.
    bool takeSample(uint32_t& index, int32_t* values);
    size_t bytesInRing() const { return _decoder.bytesInRing(); }
    uint32_t wordsPerFrame() const { return _decoder.wordsPerFrame(); }
    // Frames lost in the stream since sampling last started.
    uint64_t framesLost() const { return _decoder.framesLost(); }
    const StreamDecoder& decoder() const { return _decoder; }

    bool isSampling() const { return _state == Sampling; }
    bool isLogging() const { return _state == Logging; }
    tState state() const { return _state; }
    tDeviceType deviceType() const { return _deviceType; }
    QString deviceTypeString() const;
    QString statusText() const { return _statusText; }
    QString deviceIdentification() const { return _deviceIdentification; }
    QString startTimestamp() const { return _startTimestamp; }
    bool hasLoggedData() const { return _hasLoggedData; }
    bool isMultiDevice() const { return _multiDevice; }
    int lastPortIndex() const { return _lastPortIndex; }
    // open() runs: its port chooser may run an event loop meanwhile.
    bool isOpening() const { return _opening; }
    SmartPtr<Configuration> deviceConfiguration() const { return _deviceConfiguration; }
    SmartPtr<Configuration> samplingConfiguration() const { return _samplingConfiguration; }
    QByteArray devicePreamble() const { return _devicePreamble; }
    // What the device contributes to a raw data file of its current stream: the start time of its
    // sampling, its "*IDN?" answer and, for a download, the header stored with the logged data.
    DataStorage::tDeviceInfo deviceInfo() const;

    // Decodes a logger's answer to "wav:preamble?" (with its line end): the
    // header text of its '#' block into preamble, the set-up the header
    // describes into config (eight channels, those named in ascending order
    // active) and the number of its channel lines into channelLines. False,
    // with all three cleared, for an answer that holds no valid header. Pure.
    static bool decodePreamble(const QByteArray& answer, QByteArray& preamble,
                               SmartPtr<Configuration>& config, uint32_t& channelLines);

    // The USB serial converters the device is built with, plus the port named
    // by portVariable when that names an existing path.
    static QList<tPortInfo> availablePorts();

    // Logger devices: logging into the device's own storage, download of the
    // logged frames into a raw data file, erasure.
    bool startLogging(SmartPtr<Configuration> config, bool onDeviceButton);
    bool stopLogging();
    void queryLogging();
    bool storeData(const QString& path);
    bool abortStoreData();
    bool eraseData();

signals:
    void onHardwareConnectionResult(bool success);
    void onHardwareDeviceResults(bool success, bool logging, Hardware::tDeviceType deviceType,
                                 QString deviceTypeString);
    void onHardwareAlive(bool alive);
    void onDataErasureResults(bool success);
    void onDataStoreResults(bool success, bool finish, uint progress);
    void onDataLoggingResults(bool success);
    void onIsLoggingResult(bool logging);

public slots:
    void onOpenResults(bool success);
    void onResponseReady(bool success, QByteArray command, QByteArray response);
    void onDataReady(QByteArray data);
    void onDataTimeout();

protected:
    // The candidate ports of one open attempt, in the order offered.
    virtual QList<tPortInfo> enumeratePorts() const;

private:
    // Connection (kvrl_hardware.cpp).
    int choosePort(const QList<tPortInfo>& candidates);
    void deleteSerialCom();
    void send(const QByteArray& command, bool expectResponse = false, bool startStreaming = false);
    void enterState(tState state);

    // Identification (kvrl_hardware_identify.cpp). The other operations change
    // what is known of the device through learnStoredSetup() and the forget
    // methods.
    void identify(bool success, const QByteArray& response);
    void checkDevice(bool success, const QByteArray& command, const QByteArray& response);
    void reportDevice(bool success, bool logging);
    bool decodeConfiguration(const QByteArray& answer, QByteArray& preamble);
    bool learnStoredSetup(const QByteArray& answer);
    void forgetDevice();
    void forgetLoggedData();
    void forgetPreamble();
    void forgetDeviceConfiguration();

    // Sampling (kvrl_hardware_sampling.cpp); the decoder as the other
    // operations need it.
    void resetSampling();
    void restartDecoder(uint32_t wordsPerFrame);
    void finishDecoding();
    void storeDecodedFrames(DownloadJob& job);

    // Logger operations (kvrl_hardware_logger.cpp): their answers, and the
    // preamble they write.
    void onLoggerResponse(bool success, const QByteArray& command, const QByteArray& response);
    void startingLoggingAnswer(bool success, const QByteArray& command, const QByteArray& response);
    void queryingLoggingAnswer(bool success, const QByteArray& command, const QByteArray& response);
    static void buildPreambleHeader(const Configuration& config, RawHeader& header);

    // Download (kvrl_hardware_download.cpp).
    void storingAnswer(bool success, const QByteArray& command, const QByteArray& response);
    void startDownload(const QByteArray& response);
    void storeReceivedFrames(bool reportProgress);
    void failStore();
    void completeStore();
    void deleteDownload();

    // Each group of members is written in its own file only.

    // Connection (kvrl_hardware.cpp): the link, the port and the state.
    SerialCom* _p_serialCom = nullptr;
    tState _state = Initial;
    // The port the user chose, kept for the session: its place in the list
    // of the last open, and its name.
    int _lastPortIndex = -1;
    QString _lastPortName;
    tPortChooser _portChooser;
    bool _opening = false;
    QString _statusText;

    // Identification (kvrl_hardware_identify.cpp): what the device is and
    // what it holds.
    QString _deviceIdentification;
    tDeviceType _deviceType = DeviceNone;
    bool _multiDevice = false;
    bool _hasLoggedData = false;
    SmartPtr<Configuration> _deviceConfiguration;
    QByteArray _devicePreamble;
    // Channel lines of the preamble decoded last; a download needs one active
    // channel for each.
    uint32_t _devicePreambleChannels = 0;

    // Sampling (kvrl_hardware_sampling.cpp): the set-up sent, the start time
    // and the decoder of the stream, a download's too.
    SmartPtr<Configuration> _samplingConfiguration;
    QString _startTimestamp;
    StreamDecoder _decoder;

    // Download (kvrl_hardware_download.cpp).
    DownloadJob* _p_download = nullptr; // the running download, owned
};

} // namespace kvrl
