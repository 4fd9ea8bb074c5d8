// The nearest halftone entry of every pixel of a screen row, by the fastest kernel the
// processor runs.
#include "nearest_halftone.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using Table = NearestHalftoneTable;

// A pixel's blue, green and red bytes as one number, blue lowest; the unused byte left out.
std::uint32_t ColourAt(const std::uint8_t* bgrx) {
    return std::uint32_t(bgrx[0]) | std::uint32_t(bgrx[1]) << 8 | std::uint32_t(bgrx[2]) << 16;
}

// No colour: colours have 24 bits.
constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

// Screens are mostly runs of one colour, so the last answer is kept before asking the table.
void MapPortable(const Table& table, const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t count) {
    std::uint32_t lastColour = kNoColour;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < count; ++i, bgrx += 4) {
        const std::uint32_t colour = ColourAt(bgrx);
        if (colour != lastColour) {
            lastColour = colour;
            lastIndex = table.Nearest(bgrx[2], bgrx[1], bgrx[0]);
        }
        indices[i] = lastIndex;
    }
}

#if defined(__x86_64__)
// What the vector kernels keep from the pixels they looked up, so that most blocks of
// pixels take their answers without a look-up: screens are mostly flat areas, smooth
// gradients and text in two colours.
//  - A box of colours that all have one answer, around the last pixel looked up: its cube
//    levels' box or its cell when they have one answer, else that colour alone. Gradients
//    stay in one cell for dozens of pixels.
//  - The last pixel looked up and the last one of another colour before it: a face and its
//    ink.
struct RecentAnswers {
    // Blue, green, red and unused bytes of the box's least and greatest colours; empty at
    // first.
    std::uint32_t boxLow = 0x00FFFFFF, boxHigh = 0;
    std::uint8_t boxAnswer = 0;
    std::uint32_t last = kNoColour, other = kNoColour;
    std::uint8_t lastAnswer = 0, otherAnswer = 0;

    // After a block of `lanes` pixels was looked up; bit n of `others` is set where pixel n
    // differs from the block's last one, bit n of `changes` where it differs from pixel n + 1.
    // A block whose colour changes at more than half of its pixels is noise, like a detailed
    // photo: what it leaves rarely covers the next block, and keeping it would make the next
    // block wait for this block's answers.
    [[gnu::always_inline]]
    void Learn(const Table& table, const std::uint8_t* bgrx, const std::uint8_t* answers, int lanes, unsigned others,
               unsigned changes) {
        if (__builtin_popcount(changes) * 2 > lanes) return;
        const std::uint32_t colour = ColourAt(bgrx + 4 * (lanes - 1));
        if (others) {
            const int k = 31 - __builtin_clz(others);
            other = ColourAt(bgrx + 4 * k);
            otherAnswer = answers[k];
        } else if (colour != last) {
            other = last;
            otherAnswer = lastAnswer;
        }
        last = colour;
        lastAnswer = answers[lanes - 1];
        BoxAround(table, colour, lastAnswer);
    }

private:
    // Taken from the table alone, not from the answer, so that the next block need not
    // wait for this block's gathers to know which way to go. Inlined into the kernels, so
    // that the box stays in registers: a call would leave it in memory, where each block
    // would load it back.
    [[gnu::always_inline]]
    void BoxAround(const Table& table, std::uint32_t colour, std::uint8_t answer) {
        const int red = int(colour >> 16), green = int(colour >> 8) & 255, blue = int(colour & 255);
        const int lr = Table::LevelOf(red), lg = Table::LevelOf(green), lb = Table::LevelOf(blue);
        const std::uint8_t levelAnswer = table.LevelAnswer(lr, lg, lb);
        if (levelAnswer != Table::kListed) {
            boxAnswer = levelAnswer;
            boxLow = Bytes(Table::LevelFirst(lr), Table::LevelFirst(lg), Table::LevelFirst(lb));
            boxHigh = Bytes(Table::LevelLast(lr), Table::LevelLast(lg), Table::LevelLast(lb));
            return;
        }
        const int r = Table::CellOf(red), g = Table::CellOf(green), b = Table::CellOf(blue);
        const std::uint16_t cellEntry = table.Cells()[Table::CellIndex(red, green, blue)];
        if (cellEntry < Table::kListed) {
            boxAnswer = std::uint8_t(cellEntry);
            boxLow = Bytes(Table::FirstOf(r), Table::FirstOf(g), Table::FirstOf(b));
            boxHigh = Bytes(Table::LastOf(r), Table::LastOf(g), Table::LastOf(b));
            return;
        }
        boxAnswer = answer;
        boxLow = boxHigh = colour;
    }
    static std::uint32_t Bytes(int red, int green, int blue) {
        return std::uint32_t(blue) | std::uint32_t(green) << 8 | std::uint32_t(red) << 16;
    }
};

// The pixels n of a block, for each bit n of `lanes`, whose cells keep a byte per colour.
// Up to a quarter of a block's pixels are looked up so, one by one, sooner than by a
// gather (on AVX2).
bool FewListed(unsigned lanes, int blockPixels) { return __builtin_popcount(lanes) * 4 <= blockPixels; }
void MapListedPixels(const Table& table, const std::uint8_t* bgrx, std::uint8_t* indices, unsigned lanes) {
    for (; lanes; lanes &= lanes - 1) {
        const int k = __builtin_ctz(lanes);
        const std::uint8_t* p = bgrx + 4 * k;
        indices[k] = table.Nearest(p[2], p[1], p[0]);
    }
}

// CellOf for eight values: v * 241 fits in 16 bits, and the upper half of each 32-bit lane
// stays 0.
__attribute__((target("avx2"))) inline __m256i CellsOf(__m256i values) {
    return _mm256_srli_epi32(_mm256_mullo_epi16(values, _mm256_set1_epi32(241)), 11);
}

// The low byte of each of eight 32-bit lanes, in the low 8 bytes.
__attribute__((target("avx2"))) inline __m128i LowBytes(__m256i lanes) {
    const __m256i firstBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, firstBytes), joinHalves));
}

// OffsetInCell for eight values of the given cells.
__attribute__((target("avx2"))) inline __m256i OffsetsInCells(__m256i values, __m256i cells) {
    const __m256i first = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(cells, _mm256_set1_epi32(17)), _mm256_set1_epi32(1)), 1);
    return _mm256_sub_epi32(values, first);
}

// The answers of the listed pixels among eight (`lanes` all ones), as for sixteen below.
__attribute__((target("avx2"))) inline __m256i ListedAnswers(const Table& table, __m256i lanes, __m256i entry,
                                                            const __m256i (&values)[3], const __m256i (&cells)[3]) {
    const __m256i nine = _mm256_set1_epi32(9);
    const __m256i colour = _mm256_add_epi32(
        _mm256_mullo_epi16(_mm256_add_epi32(_mm256_mullo_epi16(OffsetsInCells(values[0], cells[0]), nine),
                                            OffsetsInCells(values[1], cells[1])),
                           nine),
        OffsetsInCells(values[2], cells[2]));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i start = _mm256_mullo_epi32(_mm256_sub_epi32(entry, _mm256_set1_epi32(Table::kListed)),
                                             _mm256_set1_epi32(int(Table::kListedCellBytes)));
    const __m256i bytes = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(table.ListedColours()),
                                                      _mm256_add_epi32(start, colour), lanes, 1);
    return _mm256_and_si256(bytes, _mm256_set1_epi32(0xFF));
}

// The entries of eight cells, by eight loads: on AMD's Zen 3 a gather of eight takes longer
// than eight loads and the store of the cells' numbers before them (measured on one thread:
// the conversion of a busy screen or of a desktop 7 % faster).
__attribute__((target("avx2"))) inline __m256i CellEntries(const Table& table, __m256i cells) {
    alignas(32) std::uint32_t cell[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(cell), cells);
    const std::uint16_t* entries = table.Cells();
    return _mm256_setr_epi32(entries[cell[0]], entries[cell[1]], entries[cell[2]], entries[cell[3]], entries[cell[4]],
                             entries[cell[5]], entries[cell[6]], entries[cell[7]]);
}

// Whether every byte of `values` lies between the bytes of low and high.
__attribute__((target("avx2"))) inline bool AllBetween(__m256i values, __m256i low, __m256i high) {
    const __m256i aboveLow = _mm256_cmpeq_epi8(_mm256_max_epu8(values, low), values);
    const __m256i belowHigh = _mm256_cmpeq_epi8(_mm256_min_epu8(values, high), values);
    return _mm256_movemask_epi8(_mm256_and_si256(aboveLow, belowHigh)) == -1;
}

// Eight pixels at a time: from the recent answers when they cover the eight, otherwise the
// cell numbers come from vector arithmetic and the cells' entries from the table. Pixels of
// listed cells, rare except near the greys, take their colours' bytes by a gather, or one by
// one when few.
__attribute__((target("avx2"))) void MapAvx2(const Table& table, const std::uint8_t* bgrx, std::uint8_t* indices,
                                            std::size_t count) {
    constexpr int n = Table::kCellsPerChannel;
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i colourBytes = _mm256_set1_epi32(0xFFFFFF);
    const __m256i redScale = _mm256_set1_epi32(n * n), greenScale = _mm256_set1_epi32(n);
    const __m256i lastAnswer = _mm256_set1_epi32(Table::kListed - 1);
    RecentAnswers recent;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i colours =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgrx + 4 * i)), colourBytes);
        if (AllBetween(colours, _mm256_set1_epi32(int(recent.boxLow)), _mm256_set1_epi32(int(recent.boxHigh)))) {
            const std::uint64_t run = recent.boxAnswer * 0x0101010101010101u;
            std::memcpy(indices + i, &run, 8);
            continue;
        }
        const __m256i isLast = _mm256_cmpeq_epi32(colours, _mm256_set1_epi32(int(recent.last)));
        const __m256i isOther = _mm256_cmpeq_epi32(colours, _mm256_set1_epi32(int(recent.other)));
        if (_mm256_movemask_epi8(_mm256_or_si256(isLast, isOther)) == -1) {
            const __m256i answers = _mm256_blendv_epi8(_mm256_set1_epi32(recent.otherAnswer),
                                                       _mm256_set1_epi32(recent.lastAnswer), isLast);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + i), LowBytes(answers));
            continue;
        }
        const __m256i values[3] = {_mm256_srli_epi32(colours, 16), _mm256_and_si256(_mm256_srli_epi32(colours, 8), lowByte),
                                   _mm256_and_si256(colours, lowByte)};
        const __m256i channelCells[3] = {CellsOf(values[0]), CellsOf(values[1]), CellsOf(values[2])};
        const __m256i cell = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi16(channelCells[0], redScale),
                                                               _mm256_mullo_epi16(channelCells[1], greenScale)),
                                              channelCells[2]);
        __m256i answer = CellEntries(table, cell);
        const __m256i inListedCells = _mm256_cmpgt_epi32(answer, lastAnswer);
        const auto listedLanes = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(inListedCells)));
        const bool fewListed = FewListed(listedLanes, 8);
        if (!fewListed)
            answer = _mm256_blendv_epi8(answer, ListedAnswers(table, inListedCells, answer, values, channelCells), inListedCells);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + i), LowBytes(answer));
        if (fewListed) MapListedPixels(table, bgrx + 4 * i, indices + i, listedLanes);
        const __m256i lastColour = _mm256_permutevar8x32_epi32(colours, _mm256_set1_epi32(7));
        const __m256i nextColours = _mm256_permutevar8x32_epi32(colours, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
        const unsigned others = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(colours, lastColour)))) & 0xFF;
        const unsigned changes = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(colours, nextColours)))) & 0xFF;
        recent.Learn(table, bgrx + 4 * i, indices + i, 8, others, changes);
    }
    MapPortable(table, bgrx + 4 * i, indices + i, count - i);
}

// GCC 12's AVX-512 headers start some intrinsics from an undefined vector and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) inline __m512i CellsOf(__m512i values) {
    return _mm512_srli_epi32(_mm512_mullo_epi16(values, _mm512_set1_epi32(241)), 11);
}

// OffsetInCell for sixteen values of the given cells.
__attribute__((target("avx512f,avx512bw"))) inline __m512i OffsetsInCells(__m512i values, __m512i cells) {
    const __m512i first = _mm512_srli_epi32(_mm512_add_epi32(_mm512_mullo_epi16(cells, _mm512_set1_epi32(17)), _mm512_set1_epi32(1)), 1);
    return _mm512_sub_epi32(values, first);
}

// The answers of the listed pixels among sixteen, by their cells' entries: their colours'
// bytes by one gather for all of them.
__attribute__((target("avx512f,avx512bw"))) inline __m512i ListedAnswers(const Table& table, __mmask16 lanes, __m512i entry,
                                                                        const __m512i (&values)[3], const __m512i (&cells)[3]) {
    const __m512i nine = _mm512_set1_epi32(9);
    const __m512i colour = _mm512_add_epi32(
        _mm512_mullo_epi16(_mm512_add_epi32(_mm512_mullo_epi16(OffsetsInCells(values[0], cells[0]), nine),
                                            OffsetsInCells(values[1], cells[1])),
                           nine),
        OffsetsInCells(values[2], cells[2]));
    const __m512i zero = _mm512_setzero_si512();
    const __m512i start = _mm512_mullo_epi32(_mm512_sub_epi32(entry, _mm512_set1_epi32(Table::kListed)),
                                             _mm512_set1_epi32(int(Table::kListedCellBytes)));
    const __m512i bytes =
        _mm512_mask_i32gather_epi32(zero, lanes, _mm512_add_epi32(start, colour), table.ListedColours(), 1);
    return _mm512_and_si512(bytes, _mm512_set1_epi32(0xFF));
}

// The same for sixteen pixels at a time, packed by one narrowing store.
__attribute__((target("avx512f,avx512bw"))) void MapAvx512(const Table& table, const std::uint8_t* bgrx,
                                                          std::uint8_t* indices, std::size_t count) {
    constexpr int n = Table::kCellsPerChannel;
    const auto* cells = reinterpret_cast<const int*>(table.Cells());
    const __m512i lowByte = _mm512_set1_epi32(0xFF), lowHalf = _mm512_set1_epi32(0xFFFF);
    const __m512i colourBytes = _mm512_set1_epi32(0xFFFFFF);
    const __m512i redScale = _mm512_set1_epi32(n * n), greenScale = _mm512_set1_epi32(n);
    const __m512i listed = _mm512_set1_epi32(Table::kListed);
    const __m512i lastLane = _mm512_set1_epi32(15);
    RecentAnswers recent;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i colours = _mm512_and_si512(_mm512_loadu_si512(bgrx + 4 * i), colourBytes);
        if ((_mm512_cmpge_epu8_mask(colours, _mm512_set1_epi32(int(recent.boxLow))) &
             _mm512_cmple_epu8_mask(colours, _mm512_set1_epi32(int(recent.boxHigh)))) == ~__mmask64(0)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm_set1_epi8(char(recent.boxAnswer)));
            continue;
        }
        const __mmask16 isLast = _mm512_cmpeq_epi32_mask(colours, _mm512_set1_epi32(int(recent.last)));
        const __mmask16 isOther = _mm512_cmpeq_epi32_mask(colours, _mm512_set1_epi32(int(recent.other)));
        if (__mmask16(isLast | isOther) == 0xFFFF) {
            const __m512i answers = _mm512_mask_blend_epi32(isLast, _mm512_set1_epi32(recent.otherAnswer),
                                                            _mm512_set1_epi32(recent.lastAnswer));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm512_cvtepi32_epi8(answers));
            continue;
        }
        const __m512i values[3] = {_mm512_srli_epi32(colours, 16), _mm512_and_si512(_mm512_srli_epi32(colours, 8), lowByte),
                                   _mm512_and_si512(colours, lowByte)};
        const __m512i channelCells[3] = {CellsOf(values[0]), CellsOf(values[1]), CellsOf(values[2])};
        const __m512i cell = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi16(channelCells[0], redScale),
                                                               _mm512_mullo_epi16(channelCells[1], greenScale)),
                                              channelCells[2]);
        __m512i answer = _mm512_and_si512(_mm512_i32gather_epi32(cell, cells, 2), lowHalf);
        const __mmask16 inListedCells = _mm512_cmpge_epi32_mask(answer, listed);
        if (inListedCells)
            answer = _mm512_mask_mov_epi32(answer, inListedCells, ListedAnswers(table, inListedCells, answer, values, channelCells));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm512_cvtepi32_epi8(answer));
        const __mmask16 others = _mm512_cmpneq_epi32_mask(colours, _mm512_permutexvar_epi32(lastLane, colours));
        const __mmask16 changes = _mm512_cmpneq_epi32_mask(colours, _mm512_alignr_epi32(colours, colours, 1)) & 0x7FFF;
        recent.Learn(table, bgrx + 4 * i, indices + i, 16, others, changes);
    }
    MapPortable(table, bgrx + 4 * i, indices + i, count - i);
}
#pragma GCC diagnostic pop
#endif

}  // namespace

std::vector<HalftoneKernel> NearestHalftoneTable::SupportedKernels() {
    std::vector<HalftoneKernel> kernels{HalftoneKernel::Portable};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) kernels.push_back(HalftoneKernel::Avx2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) kernels.push_back(HalftoneKernel::Avx512);
#endif
    return kernels;
}

void NearestHalftoneTable::MapScreenPixels(const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t count) const {
    static const HalftoneKernel fastest = SupportedKernels().back();
    MapScreenPixels(bgrx, indices, count, fastest);
}

void NearestHalftoneTable::MapScreenPixels(const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t count,
                                           HalftoneKernel kernel) const {
    switch (kernel) {
#if defined(__x86_64__)
    case HalftoneKernel::Avx512:
        return MapAvx512(*this, bgrx, indices, count);
    case HalftoneKernel::Avx2:
        return MapAvx2(*this, bgrx, indices, count);
#endif
    default:
        return MapPortable(*this, bgrx, indices, count);
    }
}
