#include "lzw_encoder.h"

#include "gif_exception.h"
#include "gif_writer.h"
#include "core/stream.h"

#include <algorithm>
#include <stdexcept>

void TGIFEncoder::Encode(TStream& stream, int bitsPerPixel, std::int32_t width, std::int32_t height,
                         std::span<const std::uint8_t> indices, std::int32_t colorCount) {
    const bool hasPixels = !indices.empty() && width > 0 && height > 0;
    if (hasPixels && indices.size() < std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("GIF frame: index buffer smaller than the frame");
    Encode(stream, bitsPerPixel, width, height, hasPixels ? TIndexRows::Packed(indices.data(), width) : TIndexRows{},
           colorCount);
}

void TGIFEncoder::Encode(TStream& stream, int bitsPerPixel, std::int32_t width, std::int32_t height,
                         const TIndexRows& rows, std::int32_t colorCount) {
    // GIF decoders cannot take a minimum code size of 1, even for a two-colour table.
    bitsPerPixel_ = std::max(bitsPerPixel, 2);
    const auto minimumCodeSize = std::uint8_t(bitsPerPixel_);
    stream.WriteBuffer(&minimumCodeSize, 1);

    colorCount_ = colorCount;
    width_ = width;
    height_ = height;
    rows_ = rows;
    initialCodeSize_ = bitsPerPixel_ + 1;
    codeSize_ = initialCodeSize_;
    largestCode_ = (1 << codeSize_) - 1;
    clearCode_ = 1 << bitsPerPixel_;
    endCode_ = clearCode_ + 1;
    bitBucket_ = 0;
    bucketFill_ = 0;

    TGIFWriter writer(stream);
    writer_ = &writer;
    try {
        if (rows.top && width > 0 && height > 0) Compress();
    } catch (const GIFException&) {
        writer.ReleaseCompleteBlocks();
        throw;
    }
    Output(endCode_);
    writer.Release();
    writer_ = nullptr;

    const std::uint8_t blockTerminator = 0;
    stream.WriteBuffer(&blockTerminator, 1);
}

void TGIFEncoder::PackBits(int code) {
    // Bits above the fill count are always 0 here (the bucket only ever shifts right after
    // it was filled), so the new code can simply be or-ed in above them.
    bitBucket_ |= std::uint32_t(code) << bucketFill_;
    bucketFill_ += codeSize_;
    while (bucketFill_ >= 8) {
        writer_->Write(std::uint8_t(bitBucket_));
        bitBucket_ >>= 8;
        bucketFill_ -= 8;
    }
    if (code == endCode_) {
        while (bucketFill_ > 0) {
            writer_->Write(std::uint8_t(bitBucket_));
            bitBucket_ >>= 8;
            bucketFill_ -= 8;
        }
        bucketFill_ = 0;
    }
}

void TGIFEncoder::ColorNotInTable() { throw GIFException("Color not in color table"); }

void TLZWEncoder::Output(int code) {
    PackBits(code);
    // The width changes after the code that was written at the old one: the clear code goes
    // out at the width in force before it, and a decoder widens once the next free code no
    // longer fits.
    if (clearPending_) {
        codeSize_ = initialCodeSize_;
        largestCode_ = (1 << codeSize_) - 1;
        clearPending_ = false;
    } else if (nextFreeCode_ > largestCode_) {
        ++codeSize_;
        // At 12 bits the codes stop widening; 4096 is above any code ever given out.
        largestCode_ = codeSize_ == 12 ? 4096 : (1 << codeSize_) - 1;
    }
}

void TLZWEncoder::Clear() {
    clearPending_ = true;
    Output(clearCode_);
    dictionary_->Clear();
    lastExtension_->fill(0);
    pairExtension_->fill(0);
    nextFreeCode_ = clearCode_ + 2;
}

void TLZWEncoder::Compress() {
    dictionary_ = std::make_unique<THashTable>();
    lastExtension_ = std::make_unique<ExtensionTable>();
    pairExtension_ = std::make_unique<ExtensionTable>();
    Clear();
    // A table of 256 colours has an entry for every byte: no index needs checking then.
    if (colorCount_ >= 256)
        CompressPixels<false>(*dictionary_);
    else
        CompressPixels<true>(*dictionary_);
    dictionary_.reset();
    lastExtension_.reset();
    pairExtension_.reset();
}

template <bool CheckIndices>
[[gnu::always_inline]] inline bool TLZWEncoder::Step(int& prefix, int index, THashTable& dictionary,
                                                     std::uint32_t* lastExtension) {
    if (CheckIndices && index >= colorCount_) ColorNotInTable();
    const std::uint32_t known = lastExtension[prefix];
    if ((known & kExtensionTag) == (kExtensionFlag | std::uint32_t(index))) {
        prefix = int(known >> kExtensionCodeShift);
        return true;
    }
    const std::uint32_t key = std::uint32_t(prefix) << 8 | std::uint32_t(index);
    const int slot = dictionary.FindSlotFrom(THashTable::Hash(prefix, index), key);
    if (dictionary.Holds(slot, key)) {
        const int code = dictionary.CodeAt(slot);
        lastExtension[prefix] = Extension(code, index);
        prefix = code;
        return true;
    }
    Output(prefix);
    // The free slot that the look-up ended on is where inserting the key would put it.
    if (nextFreeCode_ <= LastCode) {
        lastExtension[prefix] = Extension(nextFreeCode_, index);
        dictionary.Store(slot, key, nextFreeCode_++);
    } else {
        Clear();
    }
    prefix = index;
    return false;
}

template <bool CheckIndices>
void TLZWEncoder::CompressPixels(THashTable& dictionary) {
    // Locals, so the compiler keeps them in registers across the byte writes of Output.
    const std::size_t width = std::size_t(width_);
    const TIndexRows rows = rows_;
    std::uint32_t* const lastExtension = lastExtension_->data();
    std::uint32_t* const pairExtension = pairExtension_->data();
    std::int32_t finishedRows = rows.ready ? rows.ready->WaitFor(1) : height_;
    int prefix = *rows.Row(0);
    if (CheckIndices && prefix >= colorCount_) ColorNotInTable();
    for (std::int32_t y = 0; y < height_; ++y) {
        if (y >= finishedRows) finishedRows = rows.ready->WaitFor(y + 1);
        const std::uint8_t* pixel = rows.Row(y) + (y == 0 ? 1 : 0);
        const std::uint8_t* const end = rows.Row(y) + width;
        for (; end - pixel >= 2; pixel += 2) {
            // Both indices were checked when their pair was noted.
            const std::uint32_t indices = std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8;
            const std::uint32_t known = pairExtension[prefix];
            if ((known & kPairTag) == (kPairFlag | indices)) {
                prefix = int(known >> kPairCodeShift) & 0xFFF;
                continue;
            }
            const int from = prefix;
            const bool firstKnown = Step<CheckIndices>(prefix, pixel[0], dictionary, lastExtension);
            const bool secondKnown = Step<CheckIndices>(prefix, pixel[1], dictionary, lastExtension);
            if (firstKnown && secondKnown) pairExtension[from] = PairExtension(prefix, indices);
        }
        if (pixel != end) Step<CheckIndices>(prefix, *pixel, dictionary, lastExtension);
    }
    Output(prefix);
}
