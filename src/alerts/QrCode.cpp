// The QR code part of PhoneAlerts.

#include "alerts/PhoneAlerts.h"

#include <memory>

#include <qrencode.h>

namespace {

constexpr int scale = 8; // pixels per module: sharp when drawn at 150 points

struct FreeCode {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

namespace PhoneAlerts {

std::optional<QImage> qr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const std::unique_ptr<QRcode, FreeCode> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          0, QR_ECLEVEL_M));
    if (!code || code->width <= 0)
        return std::nullopt;

    const int width = code->width;
    QImage modules(width, width, QImage::Format_Grayscale8);
    for (int y = 0; y < width; ++y) {
        uchar* line = modules.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) != 0 ? 0 : 255; // bit 0: dark module
    }
    // Nearest neighbour keeps every module a crisp square.
    return modules.scaled(width * scale, width * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace PhoneAlerts
