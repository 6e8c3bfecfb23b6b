#pragma once

#include <cstdint>

namespace kvrl
{

// Something that wants every live sample frame, such as a dialog that
// measures the signal. Registered with the main window, which calls onSample
// in the GUI thread once per frame, after the frame went to the scope views
// and the recorder.
class CallbackSampleReceiver
{
public:
    virtual ~CallbackSampleReceiver() = default;

    // index is the device's sample index; values points to eight input
    // voltages, one per channel number, 0 for channels without a view.
    virtual void onSample(uint32_t index, const float* values)
    {
        (void)index;
        (void)values;
    }
};

} // namespace kvrl
