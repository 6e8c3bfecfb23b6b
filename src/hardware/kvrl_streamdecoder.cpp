#include "kvrl_streamdecoder.h"

namespace kvrl
{

StreamDecoder::StreamDecoder() : _framer(_ring, _marks), _aligner(_ring, _marks, _framer) {}

void StreamDecoder::reset()
{
    _ring.clear();
    _marks.clear();
    _framer.reset();
    _aligner.reset();
}

void StreamDecoder::decode(const char* data, size_t size)
{
    if (size == 0)
        return;
    _aligner.finish(false);
    _framer.decode(reinterpret_cast<const uint8_t*>(data), size);
}

void StreamDecoder::finish()
{
    _framer.finish();
    _aligner.finish(true);
}

bool StreamDecoder::takeFrame(uint32_t* words)
{
    return validWords() && _aligner.takeFrame(words, _wordsPerFrame);
}

size_t StreamDecoder::takeFrames(uint32_t* words, size_t maxFrames)
{
    return validWords() ? _aligner.takeFrames(words, maxFrames, _wordsPerFrame) : 0;
}

} // namespace kvrl
