// A GIF image held in memory (logical screen, global colour table, frames) and its file:
// an 8-bit indexed shot bitmap goes in unchanged and comes out as a GIF87a file.
#pragma once

#include "gif_header.h"
#include "gif_item.h"
#include "gif_sub_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class RowProgress;
class TBitmap;
class TStream;

// How a picture that is not indexed would be brought to 256 colours, and how its colour
// errors would be spread. Only indexed bitmaps are accepted, so these are the settings the
// shot pipeline asks for and nothing else.
enum class TGIFPaletteReduction : std::uint8_t { Halftone256 };
enum class TGIFDithering : std::uint8_t { NearestColour };
// Which encoder writes frame data.
enum class TGIFFrameCoding : std::uint8_t { Lzw };

class TGIFImage {
public:
    using WarningListener = std::function<void(TGIFSeverity, const std::string&)>;

    TGIFImage();
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    TGIFPaletteReduction PaletteReduction() const { return paletteReduction_; }
    void SetPaletteReduction(TGIFPaletteReduction value) { paletteReduction_ = value; }
    TGIFDithering Dithering() const { return dithering_; }
    void SetDithering(TGIFDithering value) { dithering_ = value; }
    TGIFFrameCoding FrameCoding() const { return frameCoding_; }
    void SetFrameCoding(TGIFFrameCoding value) { frameCoding_ = value; }

    // Replaces everything with one frame imported from the bitmap (nullptr: just clears).
    // If the import fails the error propagates and the image is left cleared. `ready`: see
    // TGIFSubImage::AssignFrom.
    void AssignFrom(const TBitmap* source, const RowProgress* ready = nullptr);
    // No frames, empty global colour table, logical screen 0 x 0.
    void Clear();
    void Add(std::unique_ptr<TGIFSubImage> frame);

    // True when the image has no frame.
    bool Empty() const { return images_.Empty(); }
    // The logical screen. The setters raise GIFException when a frame would stick out.
    std::uint16_t Width() const { return header_.Width(); }
    std::uint16_t Height() const { return header_.Height(); }
    void SetWidth(std::uint16_t width);
    void SetHeight(std::uint16_t height);

    TGIFHeader& Header() { return header_; }
    const TGIFHeader& Header() const { return header_; }
    TGIFImageList& Images() { return images_; }
    const TGIFImageList& Images() const { return images_; }

    // The highest version any frame needs (looking no further once one needs 89a); 0 when
    // there is no frame.
    int Version() const;
    // The largest bit depth of the global and local colour tables.
    int BitsPerPixel() const;
    // That depth less one; -1 when there is no colour table at all.
    int ColorResolution() const;

    // Header, every frame, trailer. Raises GIFException ("Unsupported GIF version" for an
    // image without frames, "Color not in color table") or StreamWriteError; what was
    // written before the error stays in the stream.
    void SaveToStream(TStream& stream) const;
    // Creates the file (replacing one of that name) and saves into it. Raises
    // FileCreateError "Cannot create file "<path>". <reason>" when it cannot be created.
    void SaveToNamedFile(const std::string& path) const;

    // Display-side warnings (frames that outgrow the logical screen); none by default.
    void SetWarningListener(WarningListener listener) { warningListener_ = std::move(listener); }
    void Warning(TGIFSeverity severity, const std::string& message) const;

private:
    TGIFHeader header_{*this};
    TGIFImageList images_;
    TGIFPaletteReduction paletteReduction_ = TGIFPaletteReduction::Halftone256;
    TGIFDithering dithering_ = TGIFDithering::NearestColour;
    TGIFFrameCoding frameCoding_ = TGIFFrameCoding::Lzw;
    WarningListener warningListener_;
};
