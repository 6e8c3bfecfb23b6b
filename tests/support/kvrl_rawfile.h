#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Reading a recorded raw data file back, independently of the recorder.
namespace kvrl::test
{

// Offset of the body: the byte after the zero that ends the header; -1
// without a terminator.
int bodyOffset(const QByteArray& file);

// The body as little-endian 32-bit words.
std::vector<int32_t> bodyWords(const QByteArray& file);

// The value after the first "numSamples=", up to its line feed.
QByteArray countField(const QByteArray& file);

} // namespace kvrl::test
