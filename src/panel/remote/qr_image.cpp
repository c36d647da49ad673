/*
 * Encodes the text as UTF-8 into a QR code at medium error correction and draws it black on white
 * in a mono image. The image has a four-module quiet border and is scaled by moduleSize. A failed
 * encoding gives a null image.
 */
#include "panel/remote/qr_image.h"

#include <qrencode.h>

#include <memory>

namespace t6::panel {

namespace {

constexpr int kQuietModules = 4;

struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QImage QrCodeImage(const QString& text, int moduleSize) {
  const QByteArray bytes = text.toUtf8();
  const std::unique_ptr<QRcode, FreeCode> code(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
  if (!code) return {};
  // A 21-module code gives an image 29 pixels on a side before scaling.
  const int side = code->width + 2 * kQuietModules;
  QImage image(side, side, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  image.fill(0);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The lowest bit of each module says whether it is dark.
      if (code->data[y * code->width + x] & 1) image.setPixel(x + kQuietModules, y + kQuietModules, 1);
    }
  }
  // Fast scaling keeps the modules as sharp squares: with moduleSize 4, the 29-pixel image becomes
  // 116 pixels.
  return image.scaled(side * moduleSize, side * moduleSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

}  // namespace t6::panel
