#include "decoded_shot.h"

#include "unit/gif_decode.h"
#include "unit/jpeg_file_check.h"
#include "unit/test_files.h"

#include <QImage>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::uint32_t PackRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
}

DecodedShot FromBmp(const std::string& path) {
    DecodedShot shot;
    const QImage image(QString::fromStdString(path), "BMP");
    if (image.isNull()) {
        shot.error = "Qt's reader does not take it as a BMP file";
        return shot;
    }
    shot.width = image.width();
    shot.height = image.height();
    const bool indexed = image.format() == QImage::Format_Indexed8;
    if (indexed)
        for (QRgb c : image.colorTable()) shot.palette.push_back({std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)),
                                                                   std::uint8_t(qBlue(c))});
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            shot.rgb.push_back(image.pixel(x, y) & 0xFFFFFFu);
            if (indexed) shot.indices.push_back(std::uint8_t(image.pixelIndex(x, y)));
        }
    return shot;
}

DecodedShot FromGif(const std::string& path) {
    DecodedShot shot;
    DecodedGif gif;
    try {
        gif = DecodeGif(ReadFileBytes(path));
    } catch (const std::exception& e) {
        shot.error = e.what();
        return shot;
    }
    if (gif.frames.size() != 1) {
        shot.error = "the file holds " + std::to_string(gif.frames.size()) + " frames, not one";
        return shot;
    }
    const DecodedFrame& frame = gif.frames[0];
    shot.width = frame.width;
    shot.height = frame.height;
    for (const DecodedColor& c : frame.colors) shot.palette.push_back({c.red, c.green, c.blue});
    shot.indices = frame.indices;
    for (std::uint8_t i : frame.indices) {
        const PaletteEntry c = i < shot.palette.size() ? shot.palette[i] : PaletteEntry{0, 0, 0};
        shot.rgb.push_back(PackRgb(c.red, c.green, c.blue));
    }
    return shot;
}

DecodedShot FromJpeg(const std::string& path) {
    DecodedShot shot;
    const DecodedJpeg jpeg = DecodeJpeg(ReadFileBytes(path));
    if (!jpeg.ok) {
        shot.error = jpeg.error;
        return shot;
    }
    shot.width = jpeg.width;
    shot.height = jpeg.height;
    shot.progressive = jpeg.progressive;
    for (int y = 0; y < jpeg.height; ++y)
        for (int x = 0; x < jpeg.width; ++x) shot.rgb.push_back(jpeg.Pixel(x, y));
    return shot;
}

}  // namespace

DecodedShot DecodeShotFile(const std::string& path) {
    if (EndsWith(path, ".BMP")) return FromBmp(path);
    if (EndsWith(path, ".GIF")) return FromGif(path);
    if (EndsWith(path, ".JPG")) return FromJpeg(path);
    DecodedShot shot;
    shot.error = "not a shot file name: " + path;
    return shot;
}
