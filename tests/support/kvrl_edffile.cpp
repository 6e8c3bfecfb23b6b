/*
 * Reads an exported EDF+ or BDF+ file back through EDFlib into plain vectors, keeping the raw
 * bytes for header texts, and computes the values and times a test expects to find there.
 */
#include "kvrl_edffile.h"

#include "kvrl_testsupport.h"

namespace kvrl::test
{

// The header stores each field for all signals in turn after the first 256 bytes. With two
// signals, the maximum of signal 1 is at 256 + 208 + 16 + 8 = 488.
QByteArray tEdfFile::physicalText(int k, bool maximum) const
{
    const int count = bytes.mid(252, 4).trimmed().toInt();
    const int offset = 256 + count * (16 + 80 + 8) + (maximum ? count * 8 : 0) + k * 8;
    return bytes.mid(offset, 8).trimmed();
}

tEdfFile readEdf(const QString& path)
{
    tEdfFile file;
    edf_hdr_struct& header = *file.header;
    file.opened =
        edfopen_file_readonly(path.toLocal8Bit().constData(), &header, EDFLIB_READ_ALL_ANNOTATIONS) == 0;
    if (!file.opened)
        return file;
    for (int k = 0; k < header.edfsignals; ++k)
    {
        const long long samples = header.signalparam[k].smp_in_file;
        file.digital.emplace_back(size_t(samples));
        file.physical.emplace_back(size_t(samples));
        edfread_digital_samples(header.handle, k, int(samples), file.digital.back().data());
        // Both reads move the same position of the signal, so the second needs it back at the
        // start.
        edfrewind(header.handle, k);
        edfread_physical_samples(header.handle, k, int(samples), file.physical.back().data());
    }
    for (int i = 0; i < header.annotations_in_file; ++i)
    {
        edf_annotation_struct annotation = {};
        edf_get_annotation(header.handle, i, &annotation);
        file.annotations.push_back({annotation.onset, annotation.duration_l, annotation.annotation});
    }
    edfclose_file(header.handle);
    file.bytes = readFile(path);
    return file;
}

// The volts per count start from the float 2.4f, which differs slightly from the double 2.4.
double scaledValue(double counts, const tExpectedChannel& channel)
{
    return channel.scal * (counts * double(2.4f / 8388608.0f) / channel.gain) + channel.intercept;
}

// Rounds to whole 100 us, halves upwards, then converts to 100 ns: one sample at 4000 Hz gives
// 24000 / 8000 = 3, so 3000.
long long edfTime(long long samples, long long rate)
{
    return (samples * 20000 + rate) / (2 * rate) * 1000;
}

tToolRun exportTo(const QString& format, const QString& input, const QString& output, const QStringList& more)
{
    return runZdf(QStringList{QStringLiteral("export"), QStringLiteral("--format"), format,
                              QStringLiteral("-o"), output} +
                  more + QStringList{input});
}

} // namespace kvrl::test
