#include "lzw_encoder.h"

#include "gif_exception.h"
#include "gif_writer.h"
#include "core/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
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

    codes_ = std::make_unique_for_overwrite<std::uint16_t[]>(kCodesPerChunk);
    codeCount_ = 0;

    TGIFWriter writer(stream);
    writer_ = &writer;
    try {
        if (rows.top && width > 0 && height > 0) Compress();
    } catch (const GIFException&) {
        PackCodes(false);
        writer.ReleaseCompleteBlocks();
        throw;
    }
    Output(endCode_);
    PackCodes(true);
    writer.Release();
    writer_ = nullptr;
    codes_.reset();

    const std::uint8_t blockTerminator = 0;
    stream.WriteBuffer(&blockTerminator, 1);
}

namespace {

void PutWord(std::uint8_t* at, std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &word, 4);
    } else {
        for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(word >> (8 * i));
    }
}

}  // namespace

void TGIFEncoder::PackCodes(bool last) {
    // At most 12 bits a code, and room for the bucket's last word.
    std::uint8_t bytes[kCodesPerChunk * 12 / 8 + 8];
    std::uint8_t* out = bytes;
    // Locals: the byte stores below may alias any member, and would make it be reloaded.
    const std::uint16_t* const codes = codes_.get();
    const int count = codeCount_;
    // Bits above the fill count are always 0 (the bucket only shifts right once filled).
    std::uint64_t bucket = bitBucket_;
    int fill = bucketFill_;
    for (int i = 0; i < count; ++i) {
        bucket |= std::uint64_t(codes[i] & 0xFFF) << fill;
        fill += codes[i] >> kWidthShift;
        if (fill >= 32) {
            PutWord(out, std::uint32_t(bucket));
            out += 4;
            bucket >>= 32;
            fill -= 32;
        }
    }
    for (; fill >= 8 || (last && fill > 0); fill -= 8) {
        *out++ = std::uint8_t(bucket);
        bucket >>= 8;
    }
    bitBucket_ = std::uint32_t(bucket);
    bucketFill_ = std::max(fill, 0);
    codeCount_ = 0;
    writer_->Write(bytes, std::size_t(out - bytes));
}

void TGIFEncoder::ColorNotInTable() { throw GIFException("Color not in color table"); }

// A single code outside the matching loop goes through the loop's own steps.
void TLZWEncoder::Output(int code) {
    CodeState state = LoadCodeState();
    Put(state, code);
    StoreAndPackWhenFull(state);
}

void TLZWEncoder::Clear() {
    CodeState state = LoadCodeState();
    PutClear(state);
    StoreAndPackWhenFull(state);
}

void TLZWEncoder::StoreAndPackWhenFull(const CodeState& state) {
    StoreCodeState(state);
    if (state.next >= state.packAt) PackCodes(false);
}

void TLZWEncoder::ResetDictionary() {
    dictionary_->Clear();
    lastExtension_->fill(0);
    pairExtension_->fill(0);
    runs_->Reset(clearCode_);
}

void TLZWEncoder::StoreCodeState(const CodeState& state) {
    codeCount_ = int(state.next - codes_.get());
    codeSize_ = state.codeSize;
    largestCode_ = state.largestCode;
    nextFreeCode_ = state.nextFreeCode;
}

// One code at the current width, on the copy of the state. A chunk has room for the two codes
// one pixel may give; it is packed when less is left. The width changes after the code that
// was written at the old one: a decoder widens once the next free code no longer fits.
[[gnu::always_inline]] inline void TLZWEncoder::Put(CodeState& state, int code) {
    *state.next++ = CodeWithWidth(code, state.codeSize);
    if (state.nextFreeCode > state.largestCode) state.largestCode = LargestCodeOf(++state.codeSize);
}

// The clear code goes out at the width in force before it; then the codes start narrow again
// and the dictionary holds only the roots.
void TLZWEncoder::PutClear(CodeState& state) {
    *state.next++ = CodeWithWidth(clearCode_, state.codeSize);
    state.codeSize = initialCodeSize_;
    state.largestCode = LargestCodeOf(state.codeSize);
    ResetDictionary();
    state.nextFreeCode = clearCode_ + 2;
}

void TLZWEncoder::Compress() {
    dictionary_ = std::make_unique<THashTable>();
    lastExtension_ = std::make_unique<LastExtensions>();
    pairExtension_ = std::make_unique<ExtensionTable>();
    runs_ = std::make_unique<TLZWRuns>();
    Clear();
    // A table of 256 colours has an entry for every byte: no index needs checking then.
    if (colorCount_ >= 256)
        CompressPixels<false>(*dictionary_);
    else
        CompressPixels<true>(*dictionary_);
    dictionary_.reset();
    lastExtension_.reset();
    pairExtension_.reset();
    runs_.reset();
}

template <bool CheckIndices>
[[gnu::always_inline]] inline bool TLZWEncoder::Step(int& prefix, int index, THashTable& dictionary,
                                                     std::uint64_t* lastExtension, TLZWRuns& runs,
                                                     CodeState& state) {
    if (CheckIndices && index >= colorCount_) {
        StoreCodeState(state);
        ColorNotInTable();
    }
    const std::uint64_t known = lastExtension[prefix];
    const std::uint32_t wanted = kExtensionFlag | std::uint32_t(index);
    if ((std::uint32_t(known) & kExtensionTag) == wanted) {
        prefix = int(std::uint32_t(known) >> kExtensionCodeShift);
        return true;
    }
    if ((std::uint32_t(known >> 32) & kExtensionTag) == wanted) {
        prefix = int(std::uint32_t(known >> 32) >> kExtensionCodeShift);
        return true;
    }
    const std::uint32_t key = std::uint32_t(prefix) << 8 | std::uint32_t(index);
    const int slot = dictionary.FindSlotFrom(THashTable::Hash(prefix, index), key);
    if (dictionary.Holds(slot, key)) {
        const int code = dictionary.CodeAt(slot);
        lastExtension[prefix] = known << 32 | Extension(code, index);
        prefix = code;
        return true;
    }
    Put(state, prefix);
    // The free slot that the look-up ended on is where inserting the key would put it.
    if (state.nextFreeCode <= LastCode) {
        lastExtension[prefix] = known << 32 | Extension(state.nextFreeCode, index);
        runs.Added(state.nextFreeCode, prefix, index);
        dictionary.Store(slot, key, state.nextFreeCode++);
    } else {
        PutClear(state);
    }
    if (state.next >= state.packAt) [[unlikely]] {
        StoreCodeState(state);
        PackCodes(false);
        state.next = codes_.get();
    }
    prefix = index;
    return false;
}

template <bool CheckIndices>
void TLZWEncoder::CompressPixels(THashTable& dictionary) {
    // Locals, so the compiler keeps them in registers: the tables' stores might alias members.
    const std::size_t width = std::size_t(width_);
    const TIndexRows rows = rows_;
    std::uint64_t* const lastExtension = lastExtension_->data();
    std::uint32_t* const pairExtension = pairExtension_->data();
    TLZWRuns& runs = *runs_;
    CodeState state = LoadCodeState();
    std::int32_t finishedRows = rows.ready ? rows.ready->WaitFor(1) : height_;
    int prefix = *rows.Row(0);
    if (CheckIndices && prefix >= colorCount_) ColorNotInTable();
    for (std::int32_t y = 0; y < height_; ++y) {
        if (y >= finishedRows) finishedRows = rows.ready->WaitFor(y + 1);
        const std::uint8_t* pixel = rows.Row(y) + (y == 0 ? 1 : 0);
        const std::uint8_t* const end = rows.Row(y) + width;
        while (end - pixel >= 2) {
            // Both indices were checked when their pair or their run was noted.
            const std::uint32_t indices = std::uint32_t(pixel[0]) | std::uint32_t(pixel[1]) << 8;
            if (runs.Follow(prefix, pixel, end, indices)) continue;
            const std::uint32_t known = pairExtension[prefix];
            if ((known & kPairTag) == (kPairFlag | indices)) {
                prefix = int(known >> kPairCodeShift) & 0xFFF;
                pixel += 2;
                continue;
            }
            const int from = prefix;
            const bool firstKnown = Step<CheckIndices>(prefix, pixel[0], dictionary, lastExtension, runs, state);
            const bool secondKnown = Step<CheckIndices>(prefix, pixel[1], dictionary, lastExtension, runs, state);
            if (firstKnown && secondKnown) pairExtension[from] = PairExtension(prefix, indices);
            pixel += 2;
        }
        if (pixel != end) Step<CheckIndices>(prefix, *pixel, dictionary, lastExtension, runs, state);
    }
    StoreCodeState(state);
    Output(prefix);
}
