#include "gif/gif_exception.h"
#include "gif/hash_table.h"
#include "gif/lzw_encoder.h"
#include "core/stream.h"
#include "imaging/bitmap.h"

#include "gif_test_support.h"
#include "screen_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

Bytes EncodeFrame(int bitsPerPixel, int width, int height, const Bytes& indices, int colorCount) {
    TMemoryStream stream;
    TLZWEncoder encoder;
    encoder.Encode(stream, bitsPerPixel, width, height, indices, colorCount);
    return stream.Bytes();
}

// The sub-blocks after the code size byte: their lengths and their data joined.
struct SubBlocks {
    std::vector<std::size_t> lengths;
    Bytes data;
    bool terminatedAtEnd = false;  // one zero byte, and nothing after it
};

SubBlocks ReadSubBlocks(const Bytes& encoded) {
    SubBlocks out;
    std::size_t at = 1;
    while (at < encoded.size() && encoded[at] != 0) {
        const std::size_t length = encoded[at];
        out.lengths.push_back(length);
        out.data.insert(out.data.end(), encoded.begin() + std::ptrdiff_t(at + 1),
                        encoded.begin() + std::ptrdiff_t(std::min(encoded.size(), at + 1 + length)));
        at += 1 + length;
    }
    out.terminatedAtEnd = at + 1 == encoded.size() && encoded[at] == 0;
    return out;
}

// Reads codes lowest bit first, as a GIF decoder does.
class CodeReader {
public:
    explicit CodeReader(const Bytes& data) : data_(data) {}
    int Read(int width) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit_)
            code |= ((data_.at(bit_ / 8) >> (bit_ % 8)) & 1) << i;
        return code;
    }

private:
    const Bytes& data_;
    std::size_t bit_ = 0;
};

}  // namespace

TEST(LzwEncoder, SmallFramesGiveExactBytes) {
    struct Case {
        const char* name;
        int bitsPerPixel, width, height;
        Bytes indices;
        int colors;
        Bytes expected;
    };
    const Case cases[] = {
        // clear 256, 0, end 257: three 9-bit codes
        {"1x1 of 256 colours", 8, 1, 1, {0}, 256, {0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00}},
        // clear, 0, 0 (the pair is new), end
        {"1x2 of 256 colours", 8, 1, 2, {0, 0}, 256, {0x08, 0x05, 0x00, 0x01, 0x00, 0x08, 0x08, 0x00}},
        // a two-colour table still gets code size 2: clear 4, 1, end 5 at 3 bits each
        {"1x1 of 2 colours", 1, 1, 1, {1}, 2, {0x02, 0x02, 0x4C, 0x01, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeFrame(c.bitsPerPixel, c.width, c.height, c.indices, c.colors), c.expected) << c.name;
}

TEST(LzwEncoder, CodesWidenOnScheduleAndTheDictionaryResetsWhenFull) {
    // Random indices almost never repeat a pair, so the dictionary fills several times.
    const Bytes indices = RandomIndices(20000, 256, 7);
    const Bytes encoded = EncodeFrame(8, 200, 100, indices, 256);
    const SubBlocks blocks = ReadSubBlocks(encoded);
    CodeReader codes(blocks.data);
    ASSERT_EQ(codes.Read(9), 256) << "opening clear code";
    for (int stretch = 0; stretch < 3; ++stretch) {
        for (int k = 1; k <= 3838; ++k) {
            const int width = k < 256 ? 9 : k < 768 ? 10 : k < 1792 ? 11 : 12;
            const int code = codes.Read(width);
            ASSERT_NE(code, 256) << "early clear, stretch " << stretch << " code " << k;
            ASSERT_NE(code, 257) << "early end, stretch " << stretch << " code " << k;
            ASSERT_LT(code, 258 + k - 1) << "code not yet defined, stretch " << stretch << " code " << k;
        }
        // The clear code after the last data code still goes out at 12 bits; the next
        // stretch then reads its first code at 9 bits again.
        ASSERT_EQ(codes.Read(12), 256) << "clear code closing stretch " << stretch;
    }
}

TEST(LzwEncoder, SubBlocksAreFullUpToTheLastAndNeverEmpty) {
    // Run over frame lengths until the data has ended exactly on a 255-byte boundary at
    // least once, checking the block structure of every one.
    bool endedOnBoundary = false;
    const Bytes pool = RandomIndices(4000, 256, 11);
    for (int length = 1; length <= 4000 && !(endedOnBoundary && length > 600); ++length) {
        const Bytes indices(pool.begin(), pool.begin() + length);
        const Bytes encoded = EncodeFrame(8, length, 1, indices, 256);
        const SubBlocks blocks = ReadSubBlocks(encoded);
        ASSERT_TRUE(blocks.terminatedAtEnd) << length;
        ASSERT_FALSE(blocks.lengths.empty()) << length;
        for (std::size_t i = 0; i + 1 < blocks.lengths.size(); ++i) ASSERT_EQ(blocks.lengths[i], 255u) << length;
        ASSERT_GE(blocks.lengths.back(), 1u) << length;
        if (blocks.data.size() % 255 == 0) endedOnBoundary = true;
    }
    EXPECT_TRUE(endedOnBoundary) << "no frame length ended on a sub-block boundary";
}

TEST(LzwEncoder, IndexOutsideTheColourTableStopsWithCompleteBlocksOnly) {
    struct Case {
        const char* name;
        std::size_t badAt;
    };
    for (const Case c : {Case{"first pixel", 0}, Case{"second pixel", 1}, Case{"after several blocks", 3000}}) {
        Bytes indices = RandomIndices(4000, 100, 3);
        indices[c.badAt] = 200;
        TMemoryStream stream;
        TLZWEncoder encoder;
        ExpectError<GIFException>([&] { encoder.Encode(stream, 7, 4000, 1, indices, 100); },
                                  "Color not in color table", c.name);
        // The code size byte, then only whole 255-byte sub-blocks: no partial block, no
        // terminator.
        const Bytes& written = stream.Bytes();
        ASSERT_FALSE(written.empty()) << c.name;
        EXPECT_EQ(written[0], 7) << c.name;
        EXPECT_EQ((written.size() - 1) % 256, 0u) << c.name;
        for (std::size_t at = 1; at < written.size(); at += 256) EXPECT_EQ(written[at], 255) << c.name;
        if (c.badAt > 2000) {
            EXPECT_GT(written.size(), 1u) << c.name;
        }
    }
}

TEST(HashTable, ProbesSpreadOverTheWholeTable) {
    for (std::uint32_t key = 0; key < (1u << 20); ++key) {
        ASSERT_EQ(THashTable::Hash(key), int((key ^ (key >> 4)) % 8009)) << key;
        ASSERT_EQ(THashTable::Hash(int(key >> 8), int(key & 255)), int((key ^ (key >> 4)) % 8009)) << key;
    }
    EXPECT_EQ(THashTable::NextProbe(0), 8008);
    EXPECT_EQ(THashTable::NextProbe(5000), 1991);
    EXPECT_EQ(THashTable::NextProbe(3000), 6000);

    // As full as one dictionary ever gets, with keys shaped like real ones.
    THashTable table;
    std::mt19937 random(5);
    std::vector<std::uint32_t> keys;
    for (int code = 258; code <= 4094; ++code) {
        std::uint32_t key;
        do key = std::uint32_t(random() % 4095) << 8 | std::uint32_t(random() % 256);
        while (table.Lookup(key) != THashTable::Absent);
        table.Insert(key, code);
        keys.push_back(key);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table.Lookup(keys[i]), int(258 + i));
    table.Clear();
    for (std::uint32_t key : keys) ASSERT_EQ(table.Lookup(key), THashTable::Absent);
}

namespace {

// The encoder's rules followed literally, with an ordinary map for the dictionary: what the
// encoder's shortcuts (remembered extensions, pairs of pixels, rows read in place) must
// never change, byte for byte.
Bytes PlainLzw(const Bytes& indices, int bitsPerPixel) {
    const int minimum = std::max(bitsPerPixel, 2), clear = 1 << minimum, end = clear + 1;
    int codeSize = minimum + 1, largest = (1 << codeSize) - 1, next = clear + 2;
    Bytes data;
    std::uint32_t bucket = 0;
    int fill = 0;
    const auto output = [&](int code, bool clearing) {
        bucket |= std::uint32_t(code) << fill;
        for (fill += codeSize; fill >= 8; fill -= 8, bucket >>= 8) data.push_back(std::uint8_t(bucket));
        if (clearing) codeSize = minimum + 1, largest = (1 << codeSize) - 1;
        else if (next > largest) ++codeSize, largest = codeSize == 12 ? 4096 : (1 << codeSize) - 1;
    };
    std::map<std::uint32_t, int> dictionary;
    output(clear, true);
    int prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::uint32_t key = std::uint32_t(prefix) << 8 | indices[i];
        if (const auto found = dictionary.find(key); found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        output(prefix, false);
        prefix = indices[i];
        if (next < 4095) {
            dictionary[key] = next++;
        } else {
            output(clear, true);
            dictionary.clear();
            next = clear + 2;
        }
    }
    output(prefix, false);
    output(end, false);
    if (fill > 0) data.push_back(std::uint8_t(bucket));
    Bytes out{std::uint8_t(minimum)};
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.push_back(std::uint8_t(length));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
    }
    out.push_back(0);
    return out;
}

// Runs of one index, of any length from 1 to longer than a row, with a few scattered
// indices between them: runs that end at a row's end or go on in the next row, runs longer
// than the dictionary's longest string of their colour, and enough codes for resets to come
// while long runs are known.
Bytes RandomRuns(std::size_t count, int colors, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, colors - 1), length(1, 3000), scattered(0, 3);
    Bytes out;
    while (out.size() < count) {
        out.insert(out.end(), std::size_t(length(random)), std::uint8_t(pick(random)));
        for (int i = scattered(random); i > 0; --i) out.push_back(std::uint8_t(pick(random)));
    }
    out.resize(count);
    return out;
}

Bytes ScreenIndices(int width, int height, ScreenKind kind) {
    const TBitmap b = ScreenShot(width, height, kind, TPixelFormat::Bits8);
    Bytes out;
    for (int y = 0; y < height; ++y) out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + width);
    return out;
}

}  // namespace

TEST(LzwEncoder, GivesTheBytesOfThePlainRules) {
    struct Case {
        const char* name;
        int width, height;
        Bytes indices;
        int bitsPerPixel;
    };
    Bytes rowsOfRuns(999 * 37);
    for (std::size_t i = 0; i < rowsOfRuns.size(); ++i) rowsOfRuns[i] = std::uint8_t((i % 999) / 40 * 7 + (i % 999 > 990));
    const Case cases[] = {
        {"desktop picture", 800, 450, ScreenIndices(800, 450, ScreenKind::Desktop), 8},
        {"busy picture", 800, 450, ScreenIndices(800, 450, ScreenKind::Busy), 8},
        {"random, several resets", 613, 401, RandomIndices(613 * 401, 256, 3), 8},
        {"the same runs row after row, odd width", 999, 37, rowsOfRuns, 8},
        {"four colours", 301, 99, RandomIndices(301 * 99, 4, 8), 2},
        {"runs of any length, 256 colours", 1277, 300, RandomRuns(1277 * 300, 256, 5), 8},
        {"runs of any length, 16 colours", 2001, 90, RandomRuns(2001 * 90, 16, 6), 4},
        {"one colour, strings longer than a row", 640, 480, Bytes(640 * 480, 9), 8},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(EncodeFrame(c.bitsPerPixel, c.width, c.height, c.indices, 1 << c.bitsPerPixel) ==
                    PlainLzw(c.indices, c.bitsPerPixel))
            << c.name;
}
