#include "jpeg_image.h"

#include "core/errors.h"
#include "jpeg_compress.h"
#include "core/stream.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace {

bool AppendEncoded(void* context, const std::uint8_t* bytes, std::size_t count) noexcept {
    auto& encoded = *static_cast<std::vector<std::uint8_t>*>(context);
    try {
        encoded.insert(encoded.end(), bytes, bytes + count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The encoded bytes on their way into a stream, gathered into pieces much larger than the
// library's, so that a file of megabytes takes a few writes.
class StreamSink {
public:
    explicit StreamSink(TStream& stream) : stream_(stream) { piece_.reserve(kPieceBytes); }

    static bool Append(void* context, const std::uint8_t* bytes, std::size_t count) noexcept {
        auto& sink = *static_cast<StreamSink*>(context);
        try {
            if (sink.piece_.size() + count > kPieceBytes) sink.Flush();
            sink.piece_.insert(sink.piece_.end(), bytes, bytes + count);
            return true;
        } catch (...) {
            sink.failure_ = std::current_exception();
            return false;
        }
    }

    void Flush() {
        stream_.WriteBuffer(piece_.data(), piece_.size());
        piece_.clear();
    }

    // The stream's error that ended the compression, if it was one.
    std::exception_ptr Failure() const { return failure_; }

private:
    static constexpr std::size_t kPieceBytes = std::size_t(256) << 10;

    TStream& stream_;
    std::vector<std::uint8_t> piece_;
    std::exception_ptr failure_;
};

// Gives the rows the library has taken back to the system, a large page at a time.
struct RowGiveBack {
    TBitmap* bitmap;
    std::uint32_t givenBack = 0;

    static void Taken(void* context, std::uint32_t rows) noexcept {
        auto& giveBack = *static_cast<RowGiveBack*>(context);
        // A large page holds dozens of rows of a large screen: no need to ask after each row.
        if (rows - giveBack.givenBack < kRowsPerAsk && rows < std::uint32_t(giveBack.bitmap->Height())) return;
        giveBack.bitmap->GiveBackTopRows(std::int32_t(rows));
        giveBack.givenBack = rows;
    }

    static constexpr std::uint32_t kRowsPerAsk = 32;
};

[[noreturn]] void RaiseFailure(const JpegResult& result) {
    switch (result.outcome) {
    case JpegOutcome::LibraryOutOfMemory:
        throw std::runtime_error("Out of memory");
    case JpegOutcome::OutputOutOfMemory:
        throw std::runtime_error("Out of memory while expanding memory stream");
    case JpegOutcome::LibraryError:
    case JpegOutcome::Done:
        break;
    }
    throw JPEGError(result.messageCode);
}

// The library reads the rows top first; the bitmap stores them bottom first, so each next
// row lies one stride before the previous one.
JpegPicture PictureOf(const TBitmap& bitmap) {
    JpegPicture picture;
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return picture;
    picture.width = std::uint32_t(bitmap.Width());
    picture.height = std::uint32_t(bitmap.Height());
    picture.topRow = bitmap.ScanLine(0);
    picture.rowStep = -std::ptrdiff_t(bitmap.Stride());
    return picture;
}

}  // namespace

bool RowsGoBackWhileCompressed(const TBitmap& bitmap) {
    constexpr std::size_t kFromBytes = std::size_t(16) << 20;
    return bitmap.StorageSize() >= kFromBytes;
}

TJPEGImage::TJPEGImage(int screenBitsPerPixel)
    : displayFormat_(screenBitsPerPixel <= 8 ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit) {}

void TJPEGImage::Changed() {
    if (OnChange) OnChange();
}

void TJPEGImage::SetDisplayFormat(TJPEGPixelFormat format) {
    if (format == displayFormat_) return;
    bitmap_.reset();
    displayFormat_ = format;
    Changed();
}

void TJPEGImage::SetDisplaySpeed(TJPEGPerformance speed) {
    if (speed == displaySpeed_) return;
    bitmap_.reset();
    displaySpeed_ = speed;
    Changed();
}

void TJPEGImage::Assign(const TBitmap& bitmap) {
    encoded_.reset();
    bitmap_ = bitmap;
}

JpegResult TJPEGImage::Encode(JpegAppend append, void* context, bool giveBackRows) const {
    // A private 24-bit form of the held bitmap; for a 24-bit bitmap this shares the storage.
    TBitmap source = bitmap_ ? *bitmap_ : TBitmap();
    source.SetPixelFormat(TPixelFormat::Bits24);
    const TBitmap& rows = source;  // read-only: reading must not unshare the storage
    JpegPicture picture = PictureOf(rows);
    RowGiveBack giveBack{&source};
    if (giveBackRows) {
        picture.rowsTaken = RowGiveBack::Taken;
        picture.rowsTakenContext = &giveBack;
    }
    return CompressJpeg(picture, JpegSettings{quality_, progressive_, greyOnly_}, append, context);
}

void TJPEGImage::Compress() {
    encoded_.reset();
    std::vector<std::uint8_t> encoded;
    const JpegResult result = Encode(AppendEncoded, &encoded, false);
    if (result.outcome != JpegOutcome::Done) RaiseFailure(result);
    encoded_ = std::move(encoded);
}

void TJPEGImage::CompressToStream(TStream& stream, bool giveBackRows) {
    encoded_.reset();
    StreamSink sink(stream);
    const JpegResult result = Encode(StreamSink::Append, &sink, giveBackRows);
    if (sink.Failure()) std::rethrow_exception(sink.Failure());
    if (result.outcome != JpegOutcome::Done) RaiseFailure(result);
    sink.Flush();
}

void TJPEGImage::SaveToStream(TStream& stream) {
    if (!encoded_) Compress();
    stream.WriteBuffer(encoded_->data(), encoded_->size());
}

void TJPEGImage::SaveToFile(const std::string& path) {
    if (!encoded_) Compress();
    TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
    SaveToStream(file);
}
