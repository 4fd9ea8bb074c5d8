// Frame data encoders: turn a frame's index buffer into GIF table-based image data (the
// LZW minimum code size, data sub-blocks, a block terminator).
#pragma once

#include "hash_table.h"
#include "lzw_runs.h"
#include "imaging/row_progress.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class TStream;
class TGIFWriter;

// A frame's indices, row by row from the top. The rows lie a fixed distance apart (a bitmap
// keeps its bottom row first, so the distance may be negative) and may still be being made
// while the frame is encoded: then `ready` tells how many rows from the top are finished.
struct TIndexRows {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t step = 0;
    const RowProgress* ready = nullptr;  // nullptr: every row is there

    const std::uint8_t* Row(std::int32_t y) const { return top + std::ptrdiff_t(y) * step; }
    // Rows top first, each width bytes, no gaps between rows.
    static TIndexRows Packed(const std::uint8_t* indices, std::int32_t width) { return {indices, width, nullptr}; }
};

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;

    // Writes the complete image data of one frame of width x height pixels. Raises
    // GIFException "Color not in color table" for an index not below colorCount; what was
    // written before (the code size byte and whole sub-blocks) stays.
    void Encode(TStream& stream, int bitsPerPixel, std::int32_t width, std::int32_t height, const TIndexRows& rows,
                std::int32_t colorCount);
    // The same for indices in rows top first with no gaps, width x height of them at least.
    void Encode(TStream& stream, int bitsPerPixel, std::int32_t width, std::int32_t height,
                std::span<const std::uint8_t> indices, std::int32_t colorCount);

protected:
    // Appends one code to the bit stream and adjusts the code size.
    virtual void Output(int code) = 0;
    // Writes a clear code and resets the dictionary.
    virtual void Clear() = 0;
    // Compresses every pixel of the frame, in buffer order.
    virtual void Compress() = 0;

    // Codes are gathered with their widths and packed many at a time: the packing then keeps
    // its bit bucket in a register, and the matching loop stores only 16-bit words, which
    // cannot alias its own state (a byte store could, so the compiler would keep reloading it).
    static constexpr int kCodesPerChunk = 8192;
    static constexpr int kWidthShift = 12;
    static std::uint16_t CodeWithWidth(int code, int width) { return std::uint16_t(code | width << kWidthShift); }
    // The largest code that fits the code size; 4096 at 12 bits, where the codes stop widening.
    static int LargestCodeOf(int codeSize) { return codeSize == 12 ? 4096 : (1 << codeSize) - 1; }
    // Packs the gathered codes, lowest bit first, and hands the whole bytes to the writer;
    // after the end code (`last`) also the last partly filled byte, its unused high bits 0.
    void PackCodes(bool last);
    // Raises GIFException for an index that the colour table has no entry for.
    [[noreturn]] static void ColorNotInTable();

    std::int32_t colorCount_ = 0;
    int bitsPerPixel_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    TIndexRows rows_;
    int initialCodeSize_ = 0;
    int codeSize_ = 0;
    int largestCode_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    std::uint32_t bitBucket_ = 0;
    std::int32_t bucketFill_ = 0;
    std::unique_ptr<std::uint16_t[]> codes_;  // kCodesPerChunk of them, during Encode
    int codeCount_ = 0;
    TGIFWriter* writer_ = nullptr;  // lives only during Encode
};

// Variable-code-size LZW as GIF decoders expect it: codes widen up to 12 bits, and the
// dictionary is reset only when code 4094 has been given out.
class TLZWEncoder final : public TGIFEncoder {
public:
    static constexpr int LastCode = 4094;

protected:
    void Output(int code) override;
    void Clear() override;
    void Compress() override;

private:
    // The matching loop's copy of the code state, held in registers while the pixels are
    // compressed and written back when it ends or stops.
    struct CodeState {
        std::uint16_t* next;  // where the next code is gathered
        std::uint16_t* packAt;  // a pixel's codes may no longer fit from here on: pack them
        int codeSize;
        int largestCode;
        int nextFreeCode;
    };
    CodeState LoadCodeState() {
        return {codes_.get() + codeCount_, codes_.get() + (kCodesPerChunk - 2), codeSize_, largestCode_, nextFreeCode_};
    }
    void StoreCodeState(const CodeState& state);
    // Output and Clear on that copy (Output and Clear themselves go through these).
    void Put(CodeState& state, int code);
    void PutClear(CodeState& state);
    void StoreAndPackWhenFull(const CodeState& state);
    void ResetDictionary();

    template <bool CheckIndices>
    void CompressPixels(THashTable& dictionary);
    // One pixel: prefix becomes the longer string where the dictionary has it (true), or
    // goes out as a code and the string is added (false).
    template <bool CheckIndices>
    bool Step(int& prefix, int index, THashTable& dictionary, std::uint64_t* lastExtension, TLZWRuns& runs,
              CodeState& state);

    // Per code, the codes its string was last extended to and the indices that extended it,
    // the newest in the low half (each code << 9 | 256 | index; 0 for none). Runs of one
    // colour and repeated patterns extend the same strings by the same indices again and
    // again, and an edge between two areas by one of two; their answer is then one load away,
    // not a hash and a probe. A code keeps its string until the dictionary is cleared, and so
    // does this table.
    using LastExtensions = std::array<std::uint64_t, 4096>;
    using ExtensionTable = std::array<std::uint32_t, 4096>;
    static constexpr std::uint32_t kExtensionFlag = 256, kExtensionTag = 511;
    static constexpr int kExtensionCodeShift = 9;
    static constexpr std::uint32_t Extension(int code, int index) {
        return std::uint32_t(code) << kExtensionCodeShift | kExtensionFlag | std::uint32_t(index);
    }
    // The same for two pixels at once (1 << 28 | code << 16 | second index << 8 | first
    // index): the string two known extensions further on. On flat areas and text, which
    // repeat from row to row, the wait for each look-up's answer is then paid once per two
    // pixels.
    static constexpr std::uint32_t kPairFlag = 1u << 28, kPairTag = kPairFlag | 0xFFFF;
    static constexpr int kPairCodeShift = 16;
    static constexpr std::uint32_t PairExtension(int code, std::uint32_t indices) {
        return kPairFlag | std::uint32_t(code) << kPairCodeShift | indices;
    }

    int nextFreeCode_ = 0;
    std::unique_ptr<THashTable> dictionary_;  // lives only while the body is compressed
    std::unique_ptr<LastExtensions> lastExtension_;  // the same
    std::unique_ptr<ExtensionTable> pairExtension_;  // the same
    std::unique_ptr<TLZWRuns> runs_;  // the same
};
