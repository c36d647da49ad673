#pragma once

#include <QImage>
#include <QString>

namespace t6::panel {

// The QR code of `text` in black on white, `moduleSize` pixels a module, with the quiet zone of
// four modules that readers need around it; a null image when the text cannot be encoded.
QImage QrCodeImage(const QString& text, int moduleSize);

}  // namespace t6::panel
