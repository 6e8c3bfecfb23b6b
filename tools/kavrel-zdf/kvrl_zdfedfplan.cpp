// How a recording becomes an EDF+/BDF+ file: signals, records, the breaks in
// the sample index and the annotations.

#include "kvrl_zdfedf.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace kvrl::zdf
{

namespace
{

// Works out a recording's EDF+/BDF+ layout as a tEdfPlan before any of it is written. planEdf runs
// the steps: channel scaling and labels, start time, record size, then one pass over the body. In
// that pass scanBody hands the frames in order to IndexScan, which puts samples, missing stretches
// and markers on one gapless count of positions. Padding, annotation onsets and the number of
// annotation signals need the total from that pass, so they come last. A failure returns false
// with its text in error; milder findings go to plan.notes.
const int bdfDigitalMin = -8388608;
const int bdfDigitalMax = 8388607;
const int edfDigitalMin = -32768;
const int edfDigitalMax = 32767;
// An EDF+ digital value stands for 256 converter counts; its physical value
// is that of the middle of them.
const double edfCountsPerStep = 256.0;
const double edfStepMiddle = 127.5;
const size_t labelSize = 16;
const size_t dimensionSize = 8;
// The EDF+ recording field holds 80 characters, of which "Startdate
// dd-MMM-yyyy X X " takes 26.
const size_t equipmentSize = 24;
// With the 26 fixed characters, 24 for the equipment and a space between the two, 28 more make 79
// of the 80.
const size_t recordingAdditionalSize = 28;
// A header line whose physical range misses the channel's scaling by more
// than this many converter counts would mislead every reader.
const double maxHeaderDeviationCounts = 256.0;
// Also sets how often scanBody reports progress and can be cancelled: once per block read.
const size_t framesPerRead = 16384;
const int recordDuration100ms = 10000; // EDFlib's units of 10 us
const int recordDuration1s = 100000;

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string channelName(size_t index, const RawHeader::tChannel& channel)
{
    return "channel " + std::to_string(index) + " " + quoted(channel.name);
}

// The header's physical minimum and maximum for the channel's scaling, and
// how far the line through them strays from it.
bool planScaling(size_t index, const RawHeader::tChannel& channel, tValues values, bool bdf,
                 tEdfSignal& signal, std::string& error)
{
    signal.scale = values == Volts      ? voltScale(channel)
                   : values == Physical ? physicalScale(channel)
                                        : tScale();
    signal.digitalMin = bdf ? bdfDigitalMin : edfDigitalMin;
    signal.digitalMax = bdf ? bdfDigitalMax : edfDigitalMax;
    const tScale& scale = signal.scale;
    // Must come before the range is computed: the deviation below divides by the slope, and a
    // slope of 0 would give every digital value the same physical value.
    if (!std::isfinite(scale.slope) || !std::isfinite(scale.offset) || scale.slope == 0.0)
    {
        error = channelName(index, channel) + ": its scaling (" + floatText(channel.scal) + " * V + " +
                floatText(channel.intercept) + ") gives no physical values; --values volts or raw exports it";
        return false;
    }
    // The converter count that a digital value stands for.
    const auto counts = [bdf](int digital)
    { return bdf ? static_cast<double>(digital) : digital * edfCountsPerStep + edfStepMiddle; };
    // With slope 1 and offset 0 the EDF range runs from -32768 * 256 + 127.5 = -8388480.5 to 32767
    // * 256 + 127.5 = 8388479.5; BDF uses the digital limits as they are.
    const double trueMin = counts(signal.digitalMin) * scale.slope + scale.offset;
    const double trueMax = counts(signal.digitalMax) * scale.slope + scale.offset;
    if (!edfNumberText(trueMin, signal.physicalMinText) || !edfNumberText(trueMax, signal.physicalMaxText))
    {
        error = channelName(index, channel) + ": its range in physical values (" + std::to_string(trueMin) +
                " to " + std::to_string(trueMax) +
                ") does not fit the format's 8-character fields; --values volts or raw exports it";
        return false;
    }
    // The rounded texts are read back, so physicalMin and physicalMax are the numbers the
    // 8-character fields can hold and the deviation below measures what that rounding costs.
    std::from_chars(signal.physicalMinText.data(),
                    signal.physicalMinText.data() + signal.physicalMinText.size(), signal.physicalMin);
    std::from_chars(signal.physicalMaxText.data(),
                    signal.physicalMaxText.data() + signal.physicalMaxText.size(), signal.physicalMax);
    // The larger error of the two ends, turned from physical units into converter counts: with a
    // slope of 0.5, an end that is off by 1 unit is off by 2 counts. fabs keeps this valid for a
    // negative slope.
    signal.headerDeviationCounts =
        std::max(std::fabs(signal.physicalMin - trueMin), std::fabs(signal.physicalMax - trueMax)) /
        std::fabs(scale.slope);
    // Equal texts leave no range to scale by, whatever the deviation is.
    if (signal.physicalMinText == signal.physicalMaxText ||
        signal.headerDeviationCounts > maxHeaderDeviationCounts)
    {
        error = channelName(index, channel) + ": its range in physical values (" + signal.physicalMinText +
                " to " + signal.physicalMaxText +
                ") is too narrow for the format's 8-character fields; --values volts or raw exports it";
        return false;
    }
    return true;
}

// Labels from the channel names: printable ASCII within 16 characters. A
// label that an earlier channel already has, or that EDF+ keeps for its
// annotation signals, gets "~" and the channel's position at its end.
void planLabels(const RawHeader& header, std::vector<tEdfSignal>& channels)
{
    // The labels given so far, in their final form, so a later channel is compared with what is
    // really used.
    std::vector<std::string> taken;
    for (size_t k = 0; k < channels.size(); ++k)
    {
        const RawHeader::tChannel& channel = header.channels[k];
        std::string label = edfAscii(channel.name, labelSize);
        if (label.empty())
            label = "ch " + std::to_string(channel.physicalChannel);
        const bool reserved = label == "EDF Annotations" || label == "BDF Annotations";
        if (reserved || std::find(taken.begin(), taken.end(), label) != taken.end())
        {
            // The name is cut to make room for the suffix, keeping the label within 16 characters:
            // "ABCDEFGHIJKLMNOP" at position 12 becomes "ABCDEFGHIJKLM~12".
            const std::string suffix = "~" + std::to_string(k);
            label = label.substr(0, labelSize - suffix.size());
            // The cut can end on a space; it is dropped so that "~" follows the name directly.
            label.erase(label.find_last_not_of(' ') + 1);
            label += suffix;
        }
        taken.push_back(label);
        channels[k].label = label;
    }
}

// An unusable start time does not stop the export: startKnown is then not set and a note tells the
// user which date the file gets.
void planStart(const RawFileReader& reader, tEdfPlan& plan)
{
    int64_t seconds = 0;
    const bool valid = startSeconds(reader.header(), seconds);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // valid is tested first, because seconds may still be the 0 set above, which would stand for
    // 1970 and not for the recording.
    if (valid && start.date().year() >= 1985 && start.date().year() <= 2084)
    {
        plan.startKnown = true;
        plan.year = start.date().year();
        plan.month = start.date().month();
        plan.day = start.date().day();
        plan.hour = start.time().hour();
        plan.minute = start.time().minute();
        plan.second = start.time().second();
        return;
    }
    plan.notes.push_back(
        "the header's timestamp (\"" + reader.header().timestamp + "\") " +
        (valid ? "lies outside the years 1985 to 2084 that EDF+ can hold" : "gives no start time") +
        "; the file starts at 1985-01-01 00:00:00, EDF+'s date for an unknown start");
}

// Turns a count of samples into annotation time units. Adding half the divisor before the integer
// division does the rounding: at 3 Hz and 10000 units a second, 1 sample gives 20003 / 6 = 3333
// and 2 samples give 40003 / 6 = 6667.
int64_t annotationUnits(uint64_t samples, uint32_t rate)
{
    // Rounded to the nearest 100 us; exact for rates that divide 10000 Hz.
    return static_cast<int64_t>((samples * 2 * edfAnnotationUnitsPerSecond + rate) / (2 * uint64_t(rate)));
}

// Walks the body once: the breaks in the sample index, the position of every
// marker on the file's time axis, and the number of samples.
class IndexScan
{
public:
    // The fills may add up to an hour of samples, or as many as the
    // recording has frames if that is more: the file at most doubles.
    IndexScan(const std::vector<Marker>& markers, uint32_t rate, uint64_t frames)
        : _rate(rate), _maxFilled(std::max<uint64_t>(frames, static_cast<uint64_t>(edfMaxFillSeconds) * rate))
    {
        // Keyed by sample index for the lookup at each frame; the value is the marker's place in
        // the caller's list, by which markerPosition answers. A multimap, since several markers
        // may share one index.
        for (size_t m = 0; m < markers.size(); ++m)
            _unplaced.emplace(markers[m].sampleIndex, m);
        _positions.assign(markers.size(), 0);
    }

    // Takes the next frame; f must count up from 0 without holes. _previous and _position still
    // describe the frame before while fill and backwards run, and move on only afterwards. False
    // means that error is set and the scan must stop.
    bool frame(uint64_t f, uint32_t index, std::vector<tEdfAnnotation>& annotations,
               std::vector<tFill>& fills, std::string& error)
    {
        if (f == 0)
        {
            _first = index;
            _position = 0;
        }
        else
        {
            // The signed 32-bit difference lets the index wrap: 0 after 4294967295 is a step of 1,
            // not a break. 105 after 100 is a step of 5 with 4 samples missing; 90 after 100 is
            // -10.
            const int64_t step = static_cast<int32_t>(index - _previous);
            if (step > 1 && !fill(f, index, step, annotations, fills, error))
                return false;
            if (step <= 0 && !backwards(index, annotations, error))
                return false;
            // A jump forward moves on by the whole step, so the filled samples have positions of
            // their own. A repeated or falling index moves on by 1, since its frame still takes up
            // a sample in the file.
            _position += step > 1 ? static_cast<uint64_t>(step) : 1;
        }
        _previous = index;
        // A marker goes to the first frame with its index and is then removed, so the same index
        // coming again after a step back does not move it.
        if (!_unplaced.empty())
            place(index, _position, _position);
        return true;
    }

    // Markers on no sample of the file go to the nearest end; says which.
    void finish(std::vector<std::string>& notes)
    {
        uint64_t before = 0;
        uint64_t after = 0;
        for (const auto& [index, m] : _unplaced)
        {
            // Signed distance again, so it holds across the wrap: with _first = 10, a marker at
            // 4294967290 is 16 samples early. The rest, including indices that were passed over by
            // a step back, go to the last sample.
            const bool early = static_cast<int32_t>(index - _first) < 0;
            _positions[m] = early ? 0 : _position;
            ++(early ? before : after);
        }
        if (before != 0)
            notes.push_back(std::to_string(before) + " marker(s) lie before the first sample (index " +
                            std::to_string(_first) + ") and are put on it");
        if (after != 0)
            notes.push_back(std::to_string(after) + " marker(s) lie after the last sample (index " +
                            std::to_string(_previous) + ") and are put on it");
        _unplaced.clear();
    }

    // Real frames and filled samples together. Positions count from 0, hence the + 1; it holds
    // once a first frame has been taken.
    uint64_t samples() const { return _position + 1; }
    uint64_t markerPosition(size_t m) const { return _positions[m]; }

private:
    // Records a forward jump as a fill, a gap annotation and places for the markers inside it. It
    // leaves _position alone; frame moves it past the gap afterwards.
    bool fill(uint64_t f, uint32_t index, int64_t step, std::vector<tEdfAnnotation>& annotations,
              std::vector<tFill>& fills, std::string& error)
    {
        const uint64_t missing = static_cast<uint64_t>(step - 1);
        // Limits a single jump; the check on _filled below limits the sum, so many small jumps
        // cannot make the file grow without bound either.
        if (missing > static_cast<uint64_t>(edfMaxFillSeconds) * _rate)
        {
            error = "the sample index jumps from " + std::to_string(_previous) + " to " +
                    std::to_string(index) + " at frame " + std::to_string(f) + ": " +
                    std::to_string(missing) + " samples missing, more than " +
                    std::to_string(edfMaxFillSeconds) +
                    " s; EDF+/BDF+ need a continuous time axis (the CSV export keeps such jumps)";
            return false;
        }
        _filled += missing;
        if (_filled > _maxFilled)
        {
            error = "the breaks in the sample index up to frame " + std::to_string(f) + " miss " +
                    std::to_string(_filled) + " samples, more than the recording's frames or " +
                    std::to_string(edfMaxFillSeconds) +
                    " s; the index is damaged (see kavrel-zdf verify; the CSV export keeps such jumps)";
            return false;
        }
        if (!counted(error))
            return false;
        // The missing samples belong directly before frame f. Fills are added in rising frame
        // order.
        fills.push_back({f, missing});
        tEdfAnnotation gap;
        gap.kind = tEdfAnnotation::Gap;
        // The first missing sample, one after the frame before: with _position 100 and 4 missing,
        // the gap covers 101 to 104 and the new frame lands on 105.
        gap.position = _position + 1;
        gap.duration = annotationUnits(missing, _rate);
        gap.text = "BAD gap: " + std::to_string(missing) + " samples missing";
        annotations.push_back(gap);
        // Markers on the missing samples keep their place.
        if (!_unplaced.empty())
            place(_previous + 1, _position + 1, _position + missing);
        return true;
    }

    // A repeated or falling index is noted but nothing is filled in. The annotation sits on the
    // frame that carries the odd index, and the time axis simply runs on.
    bool backwards(uint32_t index, std::vector<tEdfAnnotation>& annotations, std::string& error)
    {
        if (!counted(error))
            return false;
        tEdfAnnotation back;
        back.kind = tEdfAnnotation::IndexBack;
        back.position = _position + 1;
        back.text = "BAD index " + std::to_string(index) + " after " + std::to_string(_previous);
        annotations.push_back(back);
        return true;
    }

    // One count for jumps and steps back together. It is called before the annotation is added, so
    // a damaged index cannot pile up annotations past the limit.
    bool counted(std::string& error)
    {
        if (++_breaks <= edfMaxBreaks)
            return true;
        error = "more than " + std::to_string(edfMaxBreaks) +
                " breaks in the sample index: the index is damaged (see kavrel-zdf verify)";
        return false;
    }

    // The markers whose index runs from `index` over the positions first to
    // last (consecutive indices, counted modulo 2^32).
    void place(uint32_t index, uint64_t first, uint64_t last)
    {
        // The case of each ordinary frame: one hash lookup, so the cost of a frame does not grow
        // with the number of markers.
        if (first == last)
        {
            const auto range = _unplaced.equal_range(index);
            for (auto it = range.first; it != range.second; ++it)
                _positions[it->second] = first;
            _unplaced.erase(range.first, range.second);
            return;
        }
        // A gap may be an hour long, so this goes through the markers left and not through the
        // missing samples.
        for (auto it = _unplaced.begin(); it != _unplaced.end();)
        {
            // The unsigned difference carries over the wrap: from index 4294967294, a marker at 1
            // has offset 3. A marker before the range gets a huge offset and fails the test below.
            const uint64_t offset = static_cast<uint32_t>(it->first - index);
            if (offset <= last - first)
            {
                _positions[it->second] = first + offset;
                it = _unplaced.erase(it);
            }
            else
                ++it;
        }
    }

    const uint32_t _rate;
    std::unordered_multimap<uint32_t, size_t> _unplaced;
    std::vector<uint64_t> _positions;
    uint32_t _first = 0;
    uint32_t _previous = 0;
    uint64_t _position = 0;
    size_t _breaks = 0;
    const uint64_t _maxFilled;
    uint64_t _filled = 0;
};

// Fills in plan.fills, plan.annotations, plan.notes and plan.samples; sampleRate and frames must
// be set in the plan beforehand, since IndexScan takes its limits from them.
bool scanBody(RawFileReader& reader, const std::vector<Marker>& markers, const tProgress& progress,
              tEdfPlan& plan, std::string& error)
{
    IndexScan scan(markers, plan.sampleRate, plan.frames);
    const uint32_t frameWords = reader.frameWords();
    std::vector<int32_t> words(framesPerRead * frameWords);
    reader.seekFrame(0);
    uint64_t f = 0;
    while (const size_t frames = reader.readFrames(words.data(), framesPerRead))
    {
        for (size_t i = 0; i < frames; ++i, ++f)
        {
            // The first word of a frame is its sample index, read as unsigned for the modulo
            // arithmetic.
            if (!scan.frame(f, static_cast<uint32_t>(words[i * frameWords]), plan.annotations, plan.fills,
                            error))
                return false;
        }
        // progress may be empty. Returning false from it cancels the scan, which reaches the
        // caller as an ordinary error.
        if (progress && !progress(f * reader.frameBytes(), reader.bodyBytes()))
        {
            error = "cancelled";
            return false;
        }
    }
    // The loop ends on 0 frames both at the end of the body and on a read error; without this
    // check a failed read would pass for a shorter recording.
    if (reader.readFailed())
    {
        error = "reading the body failed";
        return false;
    }
    // Has to run before markerPosition is asked: until then, markers that met no sample still have
    // the position 0 they started with.
    scan.finish(plan.notes);
    plan.samples = scan.samples();

    size_t shortened = 0;
    for (size_t m = 0; m < markers.size(); ++m)
    {
        tEdfAnnotation marker;
        // Only the position is set here; planEdf works out the onsets of markers, breaks and
        // padding together.
        marker.position = scan.markerPosition(m);
        marker.text = edfAnnotationText(markers[m].text);
        shortened += marker.text.size() < markers[m].text.size() ? 1 : 0;
        plan.annotations.push_back(marker);
    }
    if (shortened != 0)
        plan.notes.push_back(
            std::to_string(shortened) + " marker text(s) are longer than the " +
            std::to_string(edfMaxAnnotationBytes) +
            " bytes an annotation holds and end in \"...\"; the marker file keeps them whole");
    return true;
}

} // namespace

bool planEdf(RawFileReader& reader, tValues values, bool bdf, const std::vector<Marker>& markers,
             const tProgress& progress, tEdfPlan& plan, std::string& error)
{
    const RawHeader& header = reader.header();
    // Starts from an empty plan, so nothing from an earlier call remains. After a failure the plan
    // is only partly filled and must not be used.
    plan = tEdfPlan();
    plan.bdf = bdf;
    plan.sampleRate = header.sampleRate;
    // The rate sizes the records: without one there is nothing to cut them by.
    if (plan.sampleRate == 0)
    {
        error = "the header gives no sample rate (sampleRate=0)";
        return false;
    }
    plan.frames = reader.frameCount();
    if (plan.frames == 0)
    {
        error = "the recording holds no whole frame";
        return false;
    }
    plan.channels.resize(header.channels.size());
    for (size_t k = 0; k < header.channels.size(); ++k)
    {
        // Checked for each channel before scanBody, so a scaling that cannot be written is
        // reported without reading the whole body first.
        if (!planScaling(k, header.channels[k], values, bdf, plan.channels[k], error))
            return false;
        plan.channels[k].dimension = values == Volts      ? std::string("V")
                                     : values == RawWords ? std::string()
                                                          : edfAscii(header.channels[k].unit, dimensionSize);
    }
    planLabels(header, plan.channels);
    planStart(reader, plan);
    plan.equipment = edfAscii(reader.identification(), equipmentSize);
    plan.recordingAdditional = edfAscii(header.name, recordingAdditionalSize);

    // Records of 0.1 s where the rate allows it (all of 500 to 4000 Hz): at
    // most 0.1 s of padding at the end, and ten times the room for
    // annotations of 1 s records. Other rates get records of 1 s.
    const bool tenths = plan.sampleRate % 10 == 0;
    // 2500 Hz gives 250 samples in 0.1 s; 512 Hz is not divisible by 10 and gives 512 samples in 1
    // s. Either way a record holds a whole number of samples.
    plan.recordDuration = tenths ? recordDuration100ms : recordDuration1s;
    plan.samplesPerRecord = tenths ? plan.sampleRate / 10 : plan.sampleRate;

    if (!scanBody(reader, markers, progress, plan, error))
        return false;
    // Rounded up to whole records: 1001 samples at 250 per record give 5 records, and 249 samples
    // of padding.
    plan.records = (plan.samples + plan.samplesPerRecord - 1) / plan.samplesPerRecord;
    plan.padding = static_cast<uint32_t>(plan.records * plan.samplesPerRecord - plan.samples);
    if (plan.padding != 0)
    {
        tEdfAnnotation padding;
        padding.kind = tEdfAnnotation::Padding;
        // Positions count from 0, so this is the first sample after the recording.
        padding.position = plan.samples;
        padding.duration = annotationUnits(plan.padding, plan.sampleRate);
        padding.text = "BAD padding: " + std::to_string(plan.padding) + " samples after the end";
        if (padding.text.size() > edfMaxAnnotationBytes)
            padding.text = "BAD padding: " + std::to_string(plan.padding);
        plan.annotations.push_back(padding);
    }
    // Done once here, after the last annotation is added, because the sort below goes by onset.
    for (tEdfAnnotation& annotation : plan.annotations)
        annotation.onset = annotationUnits(annotation.position, plan.sampleRate);
    // Stable, so annotations with the same onset keep the order in which they were added: breaks,
    // then markers, then padding.
    std::stable_sort(plan.annotations.begin(), plan.annotations.end(),
                     [](const tEdfAnnotation& a, const tEdfAnnotation& b) { return a.onset < b.onset; });

    // Each annotation signal holds one annotation per record.
    const uint64_t needed = (plan.annotations.size() + plan.records - 1) / plan.records;
    // Compared in 64 bits, before needed is narrowed to int. 25 annotations in 10 records need (25
    // + 9) / 10 = 3 signals.
    if (needed > static_cast<uint64_t>(edfMaxAnnotationSignals))
    {
        error = std::to_string(plan.annotations.size()) +
                " annotations (markers, breaks in the index, padding), " + "but the file's " +
                std::to_string(plan.records) + " records hold at most " +
                std::to_string(plan.records * edfMaxAnnotationSignals);
        return false;
    }
    // At least one signal even without annotations, since EDF+ keeps the time of each record in an
    // annotation signal.
    plan.annotationSignals = std::max<int>(1, static_cast<int>(needed));
    return true;
}

} // namespace kvrl::zdf
