#pragma once

#include <QByteArrayView>
#include <QString>

namespace tunvaro {

// The text of an 8-bit tag field (ID3v1, ISO-8859-1 frames of ID3v2, RIFF
// INFO). Bytes that form valid UTF-8 (plain ASCII among them) are read as
// UTF-8; anything else as Windows-1252, the code page such tags were written
// in on Windows, so "Caf\xE9" reads "Café" and 0x92 is a right quote rather
// than a control character. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, as Windows itself maps them.
QString textFromEightBit(QByteArrayView bytes);

} // namespace tunvaro
