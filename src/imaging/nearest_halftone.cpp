#include "nearest_halftone.h"

#include "halftone_palette.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int kCubeFirst = 10;  // entries 10..225 are the 6 x 6 x 6 colour cube
constexpr int kCubeLast = 225;
constexpr int kLevels = 6;
constexpr int kChannelCells = NearestHalftoneTable::kCellsPerChannel;

// The nearest cube level of a channel value: the levels are 51 apart and their midpoints
// never whole numbers.
constexpr int LevelOf(int v) { return (v + 25) / 51; }

// The cells' boundaries fall on multiples of 8.5, and so on every level midpoint
// (25.5 + 51 k = 8.5 (3 + 6 k)): a cell never holds values of two levels.
constexpr bool CellsFollowLevels() {
    for (int v = 0; v < 256; ++v) {
        if (NearestHalftoneTable::CellOf(v) != 2 * v / 17) return false;
        if (v > 0 && NearestHalftoneTable::CellOf(v) == NearestHalftoneTable::CellOf(v - 1) &&
            LevelOf(v) != LevelOf(v - 1))
            return false;
    }
    return NearestHalftoneTable::CellOf(255) == kChannelCells - 1;
}
static_assert(CellsFollowLevels());

// One channel's cells: their first and last values and their cube level.
struct ChannelCells {
    std::array<int, kChannelCells> first{}, last{}, level{};

    constexpr ChannelCells() {
        for (int v = 255; v >= 0; --v) first[std::size_t(NearestHalftoneTable::CellOf(v))] = v;
        for (int v = 0; v < 256; ++v) last[std::size_t(NearestHalftoneTable::CellOf(v))] = v;
        for (int c = 0; c < kChannelCells; ++c) level[std::size_t(c)] = LevelOf(first[std::size_t(c)]);
    }
};

struct Box {
    int lo[3], hi[3];  // red, green, blue
};

int ChannelOf(const PaletteEntry& e, int c) { return c == 0 ? e.red : c == 1 ? e.green : e.blue; }

int Square(int v) { return v * v; }

int Distance(const PaletteEntry& e, int r, int g, int b) {
    return Square(e.red - r) + Square(e.green - g) + Square(e.blue - b);
}

// The cube's entry and the 40 entries outside the cube.
constexpr int kMaxCandidates = 1 + 256 - (kCubeLast - kCubeFirst + 1);

// Palette indices in rising order, at most kMaxCandidates of them.
struct Candidates {
    std::array<std::uint8_t, kMaxCandidates> index{};
    std::array<PaletteEntry, kMaxCandidates> colour{};
    int count = 0;

    void Add(int i) {
        index[std::size_t(count)] = std::uint8_t(i);
        colour[std::size_t(count++)] = HalftonePalette()[std::size_t(i)];
    }
    // Smallest distance, ties to the lowest index: the least distance * 256 + index.
    int NearestTo(int r, int g, int b) const {
        int best = INT32_MAX;
        for (std::size_t i = 0; i < std::size_t(count); ++i)
            best = std::min(best, Distance(colour[i], r, g, b) * 256 + index[i]);
        return best & 255;
    }
};

// The entries outside the cube, in rising order.
constexpr int kExtraCount = kMaxCandidates - 1;
constexpr std::array<int, kExtraCount> ExtraEntries() {
    std::array<int, kExtraCount> extras{};
    int n = 0;
    for (int i = 0; i < 256; ++i)
        if (i < kCubeFirst || i > kCubeLast) extras[std::size_t(n++)] = i;
    return extras;
}
constexpr std::array<int, kExtraCount> kExtras = ExtraEntries();

// A box's nearest and farthest squared distances to an entry add up channel by channel, so
// each channel's part is worked out once for every cell of that channel.
struct ChannelTerms {
    struct Cell {
        std::array<int, kExtraCount> nearest{}, farthest{};
        int cubeFarthest = 0;  // to the cell's own cube level
    };
    std::vector<Cell> cells;

    ChannelTerms(const Palette256& p, const ChannelCells& channel, int c) : cells(std::size_t(kChannelCells)) {
        for (std::size_t cell = 0; cell < cells.size(); ++cell) {
            const int lo = channel.first[cell], hi = channel.last[cell];
            for (std::size_t k = 0; k < kExtras.size(); ++k) {
                const int v = ChannelOf(p[std::size_t(kExtras[k])], c);
                cells[cell].nearest[k] = Square(v < lo ? lo - v : v > hi ? v - hi : 0);
                cells[cell].farthest[k] = Square(std::max(v - lo, hi - v));
            }
            const int level = 51 * channel.level[cell];
            cells[cell].cubeFarthest = Square(std::max(level - lo, hi - level));
        }
    }
};

// The entries that may be nearest somewhere in the box of cells (r, g, b), in rising order.
// Inside one level of the cube per channel, the cube's own entry is strictly nearer than
// every other cube entry, so only it and the entries outside the cube compete. An entry
// whose nearest point of the box is farther than some entry's farthest point never wins
// there.
Candidates CandidatesFor(const ChannelTerms::Cell& r, const ChannelTerms::Cell& g, const ChannelTerms::Cell& b,
                         int cubeEntry) {
    int bound = r.cubeFarthest + g.cubeFarthest + b.cubeFarthest;
    for (std::size_t k = 0; k < kExtras.size(); ++k)
        bound = std::min(bound, r.farthest[k] + g.farthest[k] + b.farthest[k]);
    Candidates candidates;
    std::size_t k = 0;
    for (; k < kExtras.size() && kExtras[k] < kCubeFirst; ++k)
        if (r.nearest[k] + g.nearest[k] + b.nearest[k] <= bound) candidates.Add(kExtras[k]);
    candidates.Add(cubeEntry);  // its nearest distance is 0: its own level
    for (; k < kExtras.size(); ++k)
        if (r.nearest[k] + g.nearest[k] + b.nearest[k] <= bound) candidates.Add(kExtras[k]);
    return candidates;
}

// One entry answers for the whole box when it is the answer at all eight corners: the
// difference of two squared distances is linear in the colour, so an entry that beats (or
// ties with a higher index) another at every corner does so everywhere in between.
bool SameAnswerAtCorners(const Box& box, const Candidates& candidates, int& answer) {
    answer = candidates.NearestTo(box.lo[0], box.lo[1], box.lo[2]);
    for (int corner = 1; corner < 8 && candidates.count > 1; ++corner) {
        const int r = corner & 1 ? box.hi[0] : box.lo[0];
        const int g = corner & 2 ? box.hi[1] : box.lo[1];
        const int b = corner & 4 ? box.hi[2] : box.lo[2];
        if (candidates.NearestTo(r, g, b) != answer) return false;
    }
    return true;
}

}  // namespace

const NearestHalftoneTable& NearestHalftoneTable::Get() {
    static const NearestHalftoneTable table;
    return table;
}

NearestHalftoneTable::NearestHalftoneTable() : cells_(kCellCount + 3), listed_(kCellCount) {
    const Palette256& palette = HalftonePalette();
    constexpr ChannelCells channel;
    constexpr int n = kChannelCells;
    // Each channel's cells cut into parts: a part's first and last value, by cell.
    std::array<std::array<int, kPartsPerChannel>, kChannelCells> partFirst{}, partLast{};
    for (int v = 0; v < 256; ++v) {
        const auto cell = std::size_t(CellOf(v));
        const int width = channel.last[cell] - channel.first[cell] + 1;
        const int part = (v - channel.first[cell]) * kPartsPerChannel / width;
        partOf_[v] = std::uint8_t(part);
        if (v == channel.first[cell] || partOf_[v - 1] != part) partFirst[cell][std::size_t(part)] = v;
        partLast[cell][std::size_t(part)] = v;
    }
    const ChannelTerms red(palette, channel, 0), green(palette, channel, 1), blue(palette, channel, 2);
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const auto [ri, gi, bi] = std::array{std::size_t(r), std::size_t(g), std::size_t(b)};
                const Box box{{channel.first[ri], channel.first[gi], channel.first[bi]},
                              {channel.last[ri], channel.last[gi], channel.last[bi]}};
                const int cubeEntry = kCubeFirst + 36 * channel.level[ri] + 6 * channel.level[gi] + channel.level[bi];
                const Candidates candidates = CandidatesFor(red.cells[ri], green.cells[gi], blue.cells[bi], cubeEntry);
                const auto cell = std::size_t((r * n + g) * n + b);
                int answer = 0;
                if (SameAnswerAtCorners(box, candidates, answer) && answer != kListed) {
                    cells_[cell] = std::uint8_t(answer);
                    continue;
                }
                if (lists_.size() > 0xFFFF || parts_.size() / kParts > 0xFFFF)
                    throw std::logic_error("halftone candidate lists overflow");
                cells_[cell] = kListed;
                listed_[cell] = {std::uint16_t(lists_.size()), std::uint16_t(parts_.size() / kParts)};
                for (int pr = 0; pr < kPartsPerChannel; ++pr)
                    for (int pg = 0; pg < kPartsPerChannel; ++pg)
                        for (int pb = 0; pb < kPartsPerChannel; ++pb) {
                            const auto [rp, gp, bp] = std::array{std::size_t(pr), std::size_t(pg), std::size_t(pb)};
                            const Box part{{partFirst[ri][rp], partFirst[gi][gp], partFirst[bi][bp]},
                                           {partLast[ri][rp], partLast[gi][gp], partLast[bi][bp]}};
                            const bool one = SameAnswerAtCorners(part, candidates, answer) && answer != kListed;
                            parts_.push_back(one ? std::uint8_t(answer) : kListed);
                        }
                lists_.push_back(std::uint8_t(candidates.count));
                for (int k = 0; k < candidates.count; ++k) {
                    const std::uint8_t index = candidates.index[std::size_t(k)];
                    const PaletteEntry& e = palette[index];
                    lists_.insert(lists_.end(), {index, e.red, e.green, e.blue});
                }
            }
}

std::uint8_t NearestHalftoneTable::NearestInListedCell(int cell, int red, int green, int blue) const {
    const std::size_t part = (std::size_t(partOf_[red]) * kPartsPerChannel + partOf_[green]) * kPartsPerChannel + partOf_[blue];
    const std::uint8_t answer = parts_[std::size_t(listed_[std::size_t(cell)].parts) * kParts + part];
    return answer != kListed ? answer : NearestOfList(cell, red, green, blue);
}

std::uint8_t NearestHalftoneTable::NearestOfList(int cell, int red, int green, int blue) const {
    const std::uint8_t* entry = &lists_[listed_[std::size_t(cell)].list];
    const std::uint8_t* const end = entry + 1 + 4 * entry[0];
    // Distance * 256 + index: the smallest value is the smallest distance, then the lowest
    // index, with no branch to mispredict.
    int best = INT32_MAX;
    for (++entry; entry != end; entry += 4)
        best = std::min(best, (Square(entry[1] - red) + Square(entry[2] - green) + Square(entry[3] - blue)) * 256 + entry[0]);
    return std::uint8_t(best & 255);
}

std::size_t NearestHalftoneTable::ListedCellCount() const {
    return std::size_t(std::count(cells_.begin(), cells_.begin() + std::ptrdiff_t(kCellCount), kListed));
}

namespace {

// Screens are mostly runs of one colour, so the last answer is kept before asking the table.
void MapPortable(const NearestHalftoneTable& table, const std::uint8_t* bgrx, std::uint8_t* indices,
                 std::size_t count) {
    std::uint32_t lastColour = 0xFFFFFFFFu;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < count; ++i, bgrx += 4) {
        const std::uint32_t colour =
            std::uint32_t(bgrx[0]) | (std::uint32_t(bgrx[1]) << 8) | (std::uint32_t(bgrx[2]) << 16);
        if (colour != lastColour) {
            lastColour = colour;
            lastIndex = table.Nearest(bgrx[2], bgrx[1], bgrx[0]);
        }
        indices[i] = lastIndex;
    }
}

#if defined(__x86_64__)
// The answers of listed cells' colours met lately, so that text (ink and face both greys,
// in turns) is measured once per colour and not once per pixel.
class ListedColourMemo {
public:
    explicit ListedColourMemo(const NearestHalftoneTable& table) : table_(table) { colours_.fill(kNone); }

    std::uint8_t Nearest(const std::uint8_t* bgrx) {
        const std::uint32_t colour = std::uint32_t(bgrx[0]) | std::uint32_t(bgrx[1]) << 8 | std::uint32_t(bgrx[2]) << 16;
        const std::size_t slot = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
        if (colours_[slot] != colour) {
            colours_[slot] = colour;
            answers_[slot] =
                table_.NearestInListedCell(NearestHalftoneTable::CellIndex(bgrx[2], bgrx[1], bgrx[0]), bgrx[2], bgrx[1], bgrx[0]);
        }
        return answers_[slot];
    }
    // The pixels first + n for each bit n of `lanes`.
    void MapPixels(const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t first, unsigned lanes) {
        for (; lanes; lanes &= lanes - 1) {
            const std::size_t k = first + std::size_t(__builtin_ctz(lanes));
            indices[k] = Nearest(bgrx + 4 * k);
        }
    }

private:
    static constexpr int kSlotBits = 6;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // no colour: colours have 24 bits
    const NearestHalftoneTable& table_;
    std::array<std::uint32_t, 1 << kSlotBits> colours_;
    std::array<std::uint8_t, 1 << kSlotBits> answers_{};
};

// CellOf for eight values: v * 241 fits in 16 bits, and the upper half of each 32-bit lane
// stays 0.
__attribute__((target("avx2"))) inline __m256i CellsOf(__m256i values) {
    return _mm256_srli_epi32(_mm256_mullo_epi16(values, _mm256_set1_epi32(241)), 11);
}

// Eight pixels at a time. Eight pixels of the colour just met (most of a screen: window
// faces, backgrounds) take its index at once; otherwise the cell numbers come from vector
// arithmetic and the cells' bytes from one gather from the table, which stays in the
// first-level cache. Pixels of listed cells, rare except on greys, go one by one through
// the memo.
__attribute__((target("avx2"))) void MapAvx2(const NearestHalftoneTable& table, const std::uint8_t* bgrx,
                                            std::uint8_t* indices, std::size_t count) {
    constexpr int n = NearestHalftoneTable::kCellsPerChannel;
    const auto* cells = reinterpret_cast<const int*>(table.Cells());
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i colourBytes = _mm256_set1_epi32(0xFFFFFF);
    const __m256i redScale = _mm256_set1_epi32(n * n), greenScale = _mm256_set1_epi32(n);
    const __m256i listed = _mm256_set1_epi32(NearestHalftoneTable::kListed);
    const __m256i firstBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                                0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i joinHalves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    ListedColourMemo memo(table);
    std::uint32_t runColour = 0xFFFFFFFFu;  // no colour: the unused byte is masked off
    std::uint8_t runIndex = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i colours =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgrx + 4 * i)), colourBytes);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(colours, _mm256_set1_epi32(int(runColour)))) == -1) {
            const std::uint64_t run = runIndex * 0x0101010101010101u;
            std::memcpy(indices + i, &run, 8);
            continue;
        }
        const __m256i blue = CellsOf(_mm256_and_si256(colours, lowByte));
        const __m256i green = CellsOf(_mm256_and_si256(_mm256_srli_epi32(colours, 8), lowByte));
        const __m256i red = CellsOf(_mm256_srli_epi32(colours, 16));
        const __m256i cell = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_mullo_epi16(red, redScale), _mm256_mullo_epi16(green, greenScale)), blue);
        const __m256i answer = _mm256_and_si256(_mm256_i32gather_epi32(cells, cell, 1), lowByte);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(answer, firstBytes), joinHalves);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(indices + i), _mm256_castsi256_si128(packed));
        memo.MapPixels(bgrx, indices, i,
                       unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(answer, listed)))));
        runColour = std::uint32_t(_mm256_extract_epi32(colours, 7));
        runIndex = indices[i + 7];
    }
    MapPortable(table, bgrx + 4 * i, indices + i, count - i);
}

// GCC 12's AVX-512 headers start some intrinsics from an undefined vector and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) inline __m512i CellsOf(__m512i values) {
    return _mm512_srli_epi32(_mm512_mullo_epi16(values, _mm512_set1_epi32(241)), 11);
}

// The same for sixteen pixels at a time, packed by one narrowing store.
__attribute__((target("avx512f,avx512bw"))) void MapAvx512(const NearestHalftoneTable& table,
                                                          const std::uint8_t* bgrx, std::uint8_t* indices,
                                                          std::size_t count) {
    constexpr int n = NearestHalftoneTable::kCellsPerChannel;
    const auto* cells = reinterpret_cast<const int*>(table.Cells());
    const __m512i lowByte = _mm512_set1_epi32(0xFF);
    const __m512i colourBytes = _mm512_set1_epi32(0xFFFFFF);
    const __m512i redScale = _mm512_set1_epi32(n * n), greenScale = _mm512_set1_epi32(n);
    const __m512i listed = _mm512_set1_epi32(NearestHalftoneTable::kListed);
    const __m512i lastLane = _mm512_set1_epi32(15);
    ListedColourMemo memo(table);
    __m512i runColours = _mm512_set1_epi32(-1);  // no colour: the unused byte is masked off
    std::uint8_t runIndex = 0;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i colours = _mm512_and_si512(_mm512_loadu_si512(bgrx + 4 * i), colourBytes);
        if (_mm512_cmpeq_epi32_mask(colours, runColours) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm_set1_epi8(char(runIndex)));
            continue;
        }
        const __m512i blue = CellsOf(_mm512_and_si512(colours, lowByte));
        const __m512i green = CellsOf(_mm512_and_si512(_mm512_srli_epi32(colours, 8), lowByte));
        const __m512i red = CellsOf(_mm512_srli_epi32(colours, 16));
        const __m512i cell = _mm512_add_epi32(
            _mm512_add_epi32(_mm512_mullo_epi16(red, redScale), _mm512_mullo_epi16(green, greenScale)), blue);
        const __m512i answer = _mm512_and_si512(_mm512_i32gather_epi32(cell, cells, 1), lowByte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(indices + i), _mm512_cvtepi32_epi8(answer));
        memo.MapPixels(bgrx, indices, i, unsigned(_mm512_cmpeq_epi32_mask(answer, listed)));
        runColours = _mm512_permutexvar_epi32(lastLane, colours);
        runIndex = indices[i + 15];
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
