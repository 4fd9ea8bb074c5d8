/*
 * Takes a JPEG apart in two independent ways, so a test can check both its layout and its picture.
 * One walk steps over the raw bytes from marker to marker without decoding anything. The other
 * drives libjpeg, whose fatal errors jump back into RunDecoder and come out as a failed result
 * with a message. The decoder state lives in DecodeJpeg's frame, outside the function that calls
 * setjmp, so it is still valid after the jump and is released on both paths.
 */
#include "jpeg_file_check.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

std::vector<JpegSegment> ReadJpegSegments(const std::vector<std::uint8_t>& file) {
    std::vector<JpegSegment> segments;
    std::size_t at = 0;
    while (at + 1 < file.size() && file[at] == 0xFF) {
        JpegSegment segment;
        segment.marker = file[at + 1];
        at += 2;
        const bool standalone = segment.marker == 0xD8 || segment.marker == 0xD9 ||
                                (segment.marker >= 0xD0 && segment.marker <= 0xD7);
        if (!standalone) {
            if (at + 2 > file.size()) break;
            // Big-endian, and it counts its own two bytes: 00 10 is 16, which leaves 14 payload
            // bytes. A length below 2 or past the end drops the segment and ends the walk with
            // marker 0.
            const std::size_t length = std::size_t(file[at]) << 8 | file[at + 1];
            if (length < 2 || at + length > file.size()) break;
            segment.payload.assign(file.begin() + std::ptrdiff_t(at + 2), file.begin() + std::ptrdiff_t(at + length));
            at += length;
        }
        // Restart markers count too, because the scan's coded data goes on after them.
        const bool entropyData = segment.marker == 0xDA || (segment.marker >= 0xD0 && segment.marker <= 0xD7);
        segments.push_back(std::move(segment));
        if (segments.back().marker == 0xD9) return segments;
        if (entropyData) {
            // FF 00 is a stuffed data byte; any other FF xx starts the next marker.
            while (at + 1 < file.size() && !(file[at] == 0xFF && file[at + 1] != 0x00)) ++at;
        }
    }
    segments.push_back({});  // no marker where one should be
    return segments;
}

std::uint32_t DecodedJpeg::Pixel(int x, int y) const {
    // Rows have no padding: in a picture 10 wide, (2, 1) starts at byte (10 + 2) * 3 = 36. The
    // coordinates are not checked.
    const std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

namespace {

struct DecodeErrorExit {
    jpeg_error_mgr manager;  // first member: the library sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct Decompression {
    jpeg_decompress_struct cinfo;
    DecodeErrorExit error;
};

[[noreturn]] void LeaveDecodeOnError(j_common_ptr cinfo) {
    // Valid because cinfo->err points at the manager, which shares its address with the enclosing
    // struct.
    auto* error = reinterpret_cast<DecodeErrorExit*>(cinfo->err);
    error->manager.format_message(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// No object with a destructor lives in this frame, so the longjmp skips nothing.
bool RunDecoder(Decompression* d, const std::vector<std::uint8_t>* file, DecodedJpeg* out) {
    if (setjmp(d->error.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    jpeg_mem_src(&d->cinfo, file->data(), static_cast<unsigned long>(file->size()));
    jpeg_read_header(&d->cinfo, TRUE);
    // Must stand between reading the header, which picks a default, and the start. Grey files then
    // also give three bytes per pixel, as the buffer expects.
    d->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d->cinfo);
    out->width = int(d->cinfo.output_width);
    out->height = int(d->cinfo.output_height);
    out->components = d->cinfo.num_components;
    out->progressive = d->cinfo.progressive_mode != 0;
    out->rgb.resize(std::size_t(out->width) * std::size_t(out->height) * 3);
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        // Worked out afresh each round, since the read advances output_scanline.
        JSAMPROW row = out->rgb.data() + std::size_t(d->cinfo.output_scanline) * std::size_t(out->width) * 3;
        jpeg_read_scanlines(&d->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

}  // namespace

DecodedJpeg DecodeJpeg(const std::vector<std::uint8_t>& file) {
    DecodedJpeg out;
    Decompression d{};
    d.cinfo.err = jpeg_std_error(&d.error.manager);
    // Set after jpeg_std_error, which fills in every handler; the default one would end the
    // process.
    d.error.manager.error_exit = LeaveDecodeOnError;
    out.ok = RunDecoder(&d, &file, &out);
    if (!out.ok) {
        out.error = d.error.message;
    } else if (d.error.manager.num_warnings > 0) {
        out.ok = false;  // the decoder had to guess past damaged data
        out.error = "decoded with warnings";
    }
    jpeg_destroy_decompress(&d.cinfo);
    return out;
}
