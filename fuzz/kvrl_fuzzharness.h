#pragma once

#include <cstddef>
#include <cstdint>

// The program's readers of outside input, each driven by one byte string the
// way the program meets that input. The fuzz targets call them with what
// libFuzzer makes up; the tests call them with the inputs that once broke
// them. Every function checks what must hold whatever the input and stops the
// program through the assertion macro when it does not.
namespace kvrl::fuzz
{

// A header block as a raw data file or the logger's preamble holds it, given
// to parseRawHeader. Returns the parser's verdict.
bool rawHeader(const uint8_t* data, size_t size);

// A stream of '#' blocks fed to the StreamDecoder in chunks, with frames
// taken between the chunks. Byte 0 selects the words per frame (0 to 10, of
// which 1 to 9 are valid), byte 1 seeds the chunk sizes and the consumer's
// pace, byte 2 bounds the chunk size (2^(byte % 13)); the rest is the stream.
// Returns the frames taken.
uint64_t streamDecoder(const uint8_t* data, size_t size);

// A stream of the virtual device's generator through its seeded line faults,
// cut into chunks and taken between them, every frame handed out checked
// against the frame sent at its place (kvrl_streamcheck.h). The first 16
// bytes choose the stream: channels, flags (CR LF, fixed blocks, faults, how
// frames are taken, index pattern), fault seed and spacing, first index,
// chunking, block size, pattern period and rate; each further byte is one
// step of the device: the frames it makes and how many are taken after each
// chunk (0: a stall of 2000 frames that nobody takes). Returns the frames
// handed out.
uint64_t decodedStream(const uint8_t* data, size_t size);

// A logger's "wav:preamble?" answer as the serial worker hands it on (line end
// taken off), decoded into a device configuration. Returns the verdict.
bool deviceConfiguration(const uint8_t* data, size_t size);

// A project file read by FileIO. Returns the reader's verdict.
bool projectFile(const uint8_t* data, size_t size);

// What the port delivers after a command, in chunks: byte 0 seeds the chunk
// sizes; the rest is the bytes. Each time the collected bytes make a whole
// answer, the next answer begins. Returns the number of whole answers.
uint32_t transportResponses(const uint8_t* data, size_t size);

// A raw data file, opened and read to its end by RawFileReader, then shown,
// verified, exported and checked for repair by kavrel-zdf's commands.
// Returns the exit status of "kavrel-zdf verify".
int zdfFile(const uint8_t* data, size_t size);

// A raw data file exported to BDF+ and EDF+ with EDFlib, each of which must
// read back as written whenever it is written (up to a small size). Returns
// the number of files written.
int zdfExport(const uint8_t* data, size_t size);

// A recording's marker file read by MarkerFile: every marker it yields is
// written and read back unchanged, and its annotation text fits EDF+.
// Returns the number of markers.
uint32_t markerFile(const uint8_t* data, size_t size);

} // namespace kvrl::fuzz
