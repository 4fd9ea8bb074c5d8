// The one place that calls libjpeg's compressor. libjpeg reports errors by leaving through
// longjmp, which must never jump over a C++ object with a destructor, so this section is
// written in plain C style: it takes plain data, holds nothing that needs destroying, and
// hands the encoded bytes to a callback that must not throw.
#pragma once

#include <cstddef>
#include <cstdint>

// Told, after each row handed to the library, how many rows from the top it has taken: it
// has its own copy of them and reads them no more. It must not throw.
using JpegRowsTaken = void (*)(void* context, std::uint32_t rows) noexcept;

// The picture to compress: three bytes per pixel in the order blue, green, red.
struct JpegPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* topRow = nullptr;  // the picture's top row
    std::ptrdiff_t rowStep = 0;            // bytes from a row to the row below it (negative for bottom-up storage)
    JpegRowsTaken rowsTaken = nullptr;     // none: nobody is told
    void* rowsTakenContext = nullptr;
};

struct JpegSettings {
    int quality = 90;  // 1 to 100
    bool progressive = false;
    bool greyOnly = false;
};

// Receives the encoded bytes in order, in pieces of at most 4096 bytes. Returns false when it
// cannot keep them (out of memory); it must not throw.
using JpegAppend = bool (*)(void* context, const std::uint8_t* bytes, std::size_t count) noexcept;

enum class JpegOutcome {
    Done,               // every byte of the file went to the callback
    LibraryError,       // libjpeg stopped with messageCode
    LibraryOutOfMemory, // libjpeg could not get memory for its work areas
    OutputOutOfMemory,  // the callback could not keep the encoded bytes
};

struct JpegResult {
    JpegOutcome outcome = JpegOutcome::Done;
    int messageCode = 0;  // libjpeg's message code when the outcome is not Done
};

// Compresses `picture` into a JFIF file. A picture of width or height 0 gives no bytes.
// The compression object lives only for this call, whatever the outcome.
JpegResult CompressJpeg(const JpegPicture& picture, const JpegSettings& settings, JpegAppend append,
                        void* context) noexcept;
