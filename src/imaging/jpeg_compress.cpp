#include "jpeg_compress.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The library fills this much before handing bytes on.
constexpr std::size_t kStagingSize = 4096;

struct ErrorExit {
    jpeg_error_mgr manager;  // first member: the library only sees this part
    std::jmp_buf jump;
};

struct MemoryDestination {
    jpeg_destination_mgr manager;  // first member: the library only sees this part
    JpegAppend append;
    void* context;
    bool appendFailed;
    JOCTET staging[kStagingSize];
};

// Everything one compression needs. It lives in the frame of CompressJpeg, not in the frame
// that calls setjmp, so every field keeps its value across the longjmp.
struct Compression {
    jpeg_compress_struct cinfo;
    ErrorExit error;
    MemoryDestination destination;
};

[[noreturn]] void LeaveOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1);
}

// Warnings and traces go nowhere: the program keeps no log.
void DiscardMessage(j_common_ptr) {}

MemoryDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<MemoryDestination*>(cinfo->dest);
}

void StartStaging(j_compress_ptr cinfo) {
    MemoryDestination& dest = DestinationOf(cinfo);
    dest.manager.next_output_byte = dest.staging;
    dest.manager.free_in_buffer = kStagingSize;
}

// Hands the first `count` staged bytes on. Bytes that cannot be kept end the compression
// the way a library error does.
void PassOn(j_compress_ptr cinfo, std::size_t count) {
    MemoryDestination& dest = DestinationOf(cinfo);
    if (dest.append(dest.context, dest.staging, count)) return;
    dest.appendFailed = true;
    cinfo->err->msg_code = JERR_OUT_OF_MEMORY;
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

boolean PassOnFullStaging(j_compress_ptr cinfo) {
    PassOn(cinfo, kStagingSize);
    StartStaging(cinfo);
    return TRUE;
}

void PassOnRest(j_compress_ptr cinfo) { PassOn(cinfo, kStagingSize - cinfo->dest->free_in_buffer); }

void SetParameters(j_compress_ptr cinfo, const JpegPicture& picture, const JpegSettings& settings) {
    cinfo->image_width = picture.width;
    cinfo->image_height = picture.height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_BGR;  // the bitmap's own byte order: no swap per pixel
    jpeg_set_defaults(cinfo);
    // libjpeg-turbo's default is the integer DCT; the float one is what our files were
    // always made with.
    cinfo->dct_method = JDCT_FLOAT;
    // The JFIF header's bytes are part of the file's fixed start: pinned here rather than
    // left to whatever a library build picks as its defaults.
    cinfo->write_JFIF_header = TRUE;
    cinfo->JFIF_major_version = 1;
    cinfo->JFIF_minor_version = 1;
    cinfo->density_unit = 0;
    cinfo->X_density = 1;
    cinfo->Y_density = 1;
    cinfo->write_Adobe_marker = FALSE;
    cinfo->restart_interval = 0;
    cinfo->restart_in_rows = 0;
    jpeg_set_quality(cinfo, settings.quality, TRUE);
    if (settings.greyOnly) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
    if (settings.progressive) {
        jpeg_simple_progression(cinfo);
        cinfo->optimize_coding = TRUE;  // default Huffman tables do not fit progressive scans
    }
}

void WriteRows(j_compress_ptr cinfo, const JpegPicture& picture) {
    while (cinfo->next_scanline < cinfo->image_height) {
        const std::uint8_t* row = picture.topRow + std::ptrdiff_t(cinfo->next_scanline) * picture.rowStep;
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};  // the library only reads input rows
        jpeg_write_scanlines(cinfo, rows, 1);
        // The library converts each row into its own buffers as it takes it.
        if (picture.rowsTaken) picture.rowsTaken(picture.rowsTakenContext, cinfo->next_scanline);
    }
}

// The library calls in their fixed order. Returns false when the library left through
// LeaveOnError. Nothing in this frame needs destroying, so the longjmp skips nothing.
bool RunLibrary(Compression* c, const JpegPicture* picture, const JpegSettings* settings) {
    if (setjmp(c->error.jump)) return false;
    jpeg_create_compress(&c->cinfo);
    c->cinfo.dest = &c->destination.manager;
    if (picture->width == 0 || picture->height == 0) return true;
    SetParameters(&c->cinfo, *picture, *settings);
    jpeg_start_compress(&c->cinfo, TRUE);
    WriteRows(&c->cinfo, *picture);
    jpeg_finish_compress(&c->cinfo);
    return true;
}

JpegResult FailureOf(const Compression& c) {
    const int code = c.error.manager.msg_code;
    if (c.destination.appendFailed) return {JpegOutcome::OutputOutOfMemory, code};
    if (code == JERR_OUT_OF_MEMORY) return {JpegOutcome::LibraryOutOfMemory, code};
    return {JpegOutcome::LibraryError, code};
}

}  // namespace

JpegResult CompressJpeg(const JpegPicture& picture, const JpegSettings& settings, JpegAppend append,
                        void* context) noexcept {
    Compression c{};  // zeroed: jpeg_destroy_compress is safe even if creation fails early
    c.cinfo.err = jpeg_std_error(&c.error.manager);
    c.error.manager.error_exit = LeaveOnError;
    c.error.manager.output_message = DiscardMessage;
    c.destination.manager.init_destination = StartStaging;
    c.destination.manager.empty_output_buffer = PassOnFullStaging;
    c.destination.manager.term_destination = PassOnRest;
    c.destination.append = append;
    c.destination.context = context;

    const bool done = RunLibrary(&c, &picture, &settings);
    jpeg_destroy_compress(&c.cinfo);
    return done ? JpegResult{} : FailureOf(c);
}
