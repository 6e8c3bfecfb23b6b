#pragma once

#include "kvrl_configuration.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

// What a user session expects of a measurement set-up, as a plain value: the session keeps its own copy of
// every project and compares the window's configuration with it.
namespace kvrl::test
{

struct tSetUp
{
    std::string name;
    std::string dir = "Traces";
    uint32_t rate = 1000;
    float timeLine = 10.0f;
    std::vector<Configuration::tChannel> channels; // eight, numbered 0 to 7 in order

    // The set-up of a new project.
    static tSetUp defaults();
    static tSetUp of(const Configuration& configuration);
    SmartPtr<Configuration> toConfiguration() const;

    Configuration::tChannel& channel(unsigned number) { return channels.at(number); }
    const Configuration::tChannel& channel(unsigned number) const { return channels.at(number); }
    std::vector<unsigned> activeNumbers() const;
    // "2000 Hz, channels 2 5 7, gains 1 4 12"
    QString describe() const;
};

// One line per field in which actual differs from expected; empty when they agree. With asSaved the numbers
// are compared as a project file writes them (six significant digits).
QStringList differences(const tSetUp& expected, const tSetUp& actual, bool asSaved = false);

// A project file the session starts with.
struct tPreparedProject
{
    QString key; // short name for the step log
    QString path;
    tSetUp setUp; // what reading the file must give
};

// Writes the session's starting projects into directory: one channel at 500 Hz with a calibration, the
// default four channels at 1000 Hz, three scattered channels at 2000 Hz, all eight at 4000 Hz recording
// into an absolute directory, and one saved by an earlier version on a German desktop, with decimal commas.
// Empty when one could not be written.
QList<tPreparedProject> writePreparedProjects(const QString& directory);

} // namespace kvrl::test
