#pragma once

#include "kvrl_rawfilecheck.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

// A recording of the virtual device's stream, read back and held against the signal the device sends.
namespace kvrl::test
{

struct tDeviceRecording
{
    bool opened = false;
    std::string error; // why the file could not be read as a recording
    RawFileCheck check;
    uint32_t channels = 0;    // channels in the header
    uint64_t wrongFrames = 0; // frames with a word that is not the device's
    uint64_t firstWrong = 0;  // position of the first of them
    std::string countText;    // "numSamples=" as it stands in the header

    // Whole, with the count matching, and from index 1 on every frame the device's, none missing.
    bool complete() const
    {
        return opened && check.whole() && wrongFrames == 0 &&
               (check.frames == 0 || (check.firstIndex == 1 && uint64_t(check.lastIndex) == check.frames));
    }
    std::string describe() const;
};

// Reads the recording of channels 0 .. gains.size() - 1 at rate Hz with these gains (the virtual
// device's sine signal) and checks every frame word for word.
tDeviceRecording readDeviceRecording(const QString& path, uint32_t rate, const QList<float>& gains);

} // namespace kvrl::test
