#pragma once

#include "kvrl_recording.h"
#include "kvrl_zdffixtures.h"

#include <edflib.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// EDF+ and BDF+ exports read back with EDFlib, for the tests of kavrel-zdf's
// export formats.
namespace kvrl::test
{

// A file as EDFlib reads it: header, every sample (digital and physical) and the annotations.
struct tEdfFile
{
    bool opened = false;
    std::shared_ptr<edf_hdr_struct> header = std::make_shared<edf_hdr_struct>();
    std::vector<std::vector<int>> digital;
    std::vector<std::vector<double>> physical;
    struct tAnnotation
    {
        long long onset;    // 100 ns
        long long duration; // 100 ns, -10000000 for none
        std::string text;
    };
    std::vector<tAnnotation> annotations;
    QByteArray bytes; // the file itself, for the header's text fields

    // The header's 8-character text of signal k's physical minimum or maximum.
    QByteArray physicalText(int k, bool maximum) const;
};

tEdfFile readEdf(const QString& path);

// The converter value of a sample word, and its physical value as the program scales it.
inline int32_t converterValue(int32_t word)
{
    return word >> 8;
}
double scaledValue(double counts, const tExpectedChannel& channel);

// An annotation's onset or duration as EDFlib reads it (100 ns) for a number of samples: EDFlib
// writes them to the nearest 100 us, so at 4000 Hz an odd sample's lies 50 us late.
long long edfTime(long long samples, long long rate);

// kavrel-zdf export --format FORMAT -o OUTPUT [MORE] INPUT.
tToolRun exportTo(const QString& format, const QString& input, const QString& output,
                  const QStringList& more = QStringList());

} // namespace kvrl::test
