// The virtual device's logger commands: the preamble, logging and the
// read-out of the stored frames. The storage itself is the VirtualLogger.

#include "kvrl_virtualdevice.h"

namespace kvrl
{

namespace
{

// On failure value keeps what the caller put there.
bool parseUnsigned(const QByteArray& text, uint32_t& value)
{
    bool ok = false;
    const uint32_t parsed = text.trimmed().toUInt(&ok);
    if (ok)
        value = parsed;
    return ok;
}

} // namespace

void VirtualDevice::addLoggerCommands()
{
    // This query and the command below share their node; the query flag keeps them as two entries
    // instead of one replacing the other.
    addCommand("DIGitize?", [this](const QByteArray&) { answer(_logger.isLogging() ? "1" : "0"); });
    addCommand("DIGitize", [this](const QByteArray&) { _logger.digitize(_stream, _nowMs); });
    addCommand("CONFigure:TRIGger:SOUrce",
               [this](const QByteArray& argument)
               {
                   uint32_t source = 0;
                   if (parseUnsigned(argument, source))
                       _logger.setTriggerSource(source);
               });
    // The block with the preamble follows the command directly.
    addCommand("DIGitize:PREamble:WR",
               [this](const QByteArray& argument)
               {
                   uint32_t length = 0;
                   // The result is not checked: without a readable number the length stays 0 and
                   // the announcement is made all the same.
                   parseUnsigned(argument, length);
                   _logger.announcePreamble(length);
               });
    // Counts the preamble's bytes alone, without the block header that WAVeform:PREamble? puts in
    // front.
    addCommand("WAVeform:PREamble:COUNt?",
               [this](const QByteArray&) { answer(QByteArray::number(_logger.preamble().size())); });
    addCommand("WAVeform:PREamble?",
               [this](const QByteArray&)
               {
                   const QByteArray& preamble = _logger.preamble();
                   if (preamble.isEmpty())
                   {
                       // Built the general way, an empty preamble would come out as #10, a
                       // one-digit length of zero.
                       answer("#0");
                       return;
                   }
                   const QByteArray length = QByteArray::number(preamble.size());
                   // For 120 bytes the length text is 120, three digits long, so the answer starts
                   // with #3120. answer() adds the line end after the payload.
                   answer('#' + QByteArray::number(length.size()) + length + preamble);
               });
    addCommand("WAVeform:DATA:COUNt?", [this](const QByteArray&)
               { answer(QByteArray::number(static_cast<qulonglong>(_logger.frameCount(_nowMs)))); });
    // Only starts the read-out; the data is produced later, piece by piece, by the calls to
    // takeOutput().
    addCommand("WAVeform:DATA?", [this](const QByteArray&) { _logger.startReadout(_nowMs); });
    addCommand("WAVeform:DATA:DELete", [this](const QByteArray&) { _logger.erase(); });
}

} // namespace kvrl
