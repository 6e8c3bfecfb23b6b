#pragma once

#include "kvrl_markerfile.h"
#include "kvrl_zdfcommon.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

// A recording, or a stretch of it, as CSV: the export command's output, and
// the review window's export of the visible range or the whole recording.
namespace kvrl::zdf
{

struct tCsvOptions
{
    tValues values = Physical;
    // A column of the absolute time, from the header's start.
    bool utc = false;
    int64_t startSeconds = 0;
    // The frames [firstFrame, endFrame) of the body, and the sample clock's
    // tick of the first of them (its time from the recording's start).
    uint64_t firstFrame = 0;
    uint64_t endFrame = std::numeric_limits<uint64_t>::max();
    int64_t firstTick = 0;
    // With markers, a last column holds the text of each at its frame.
    const std::vector<Marker>* p_markers = nullptr;
};

struct tCsvResult
{
    uint64_t rows = 0;
    // Markers whose sample index no exported frame had, and the first of
    // those indices.
    size_t markersLeft = 0;
    uint32_t firstLeftIndex = 0;
};

// Writes the CSV (header row, one row per frame, "\r\n" line ends, numbers
// with a point) to out. False with error when writing or reading failed or
// the progress stopped it ("cancelled").
bool writeCsv(RawFileReader& reader, const tCsvOptions& options, std::FILE* out, const tProgress& progress,
              tCsvResult& result, std::string& error);

} // namespace kvrl::zdf
