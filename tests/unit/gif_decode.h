// Decodes a GIF file held in memory with giflib, an encoder-independent reader, into the
// plain facts the tests compare: logical screen, frames, colour tables and indices.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

struct DecodedColor {
    std::uint8_t red, green, blue;
    bool operator==(const DecodedColor&) const = default;
};

struct DecodedFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<DecodedColor> colors;  // the local table as stored, filler entries included
    std::vector<std::uint8_t> indices;
};

struct DecodedGif {
    int width = 0, height = 0;
    int colorResolution = 0;
    bool hasGlobalTable = false;
    std::vector<DecodedFrame> frames;
};

namespace gif_decode_detail {

struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t offset;
};

inline int Read(GifFileType* gif, GifByteType* to, int count) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t left = source->bytes->size() - source->offset;
    const std::size_t n = std::min(left, std::size_t(count));
    std::memcpy(to, source->bytes->data() + source->offset, n);
    source->offset += n;
    return int(n);
}

}  // namespace gif_decode_detail

// Raises std::runtime_error with giflib's reason when the file does not decode.
inline DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes) {
    gif_decode_detail::Source source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gif_decode_detail::Read, &error);
    if (!gif) throw std::runtime_error(std::string("DGifOpen: ") + GifErrorString(error));
    if (DGifSlurp(gif) != GIF_OK) {
        const std::string reason = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        throw std::runtime_error("DGifSlurp: " + reason);
    }
    DecodedGif out;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.colorResolution = gif->SColorResolution;
    out.hasGlobalTable = gif->SColorMap != nullptr;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        DecodedFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.interlaced = image.ImageDesc.Interlace;
        if (const ColorMapObject* map = image.ImageDesc.ColorMap)
            for (int c = 0; c < map->ColorCount; ++c)
                frame.colors.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
        frame.indices.assign(image.RasterBits, image.RasterBits + std::size_t(frame.width) * frame.height);
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return out;
}
