#include "nearest_halftone.h"

#include "halftone_palette.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kCubeFirst = 10;  // entries 10..225 are the 6 x 6 x 6 colour cube
constexpr int kCubeLast = 225;
constexpr int kChannelCells = NearestHalftoneTable::kCellsPerChannel;

// The nearest cube level of a channel value: the levels are 51 apart and their midpoints
// never whole numbers.
constexpr int LevelOf(int v) { return NearestHalftoneTable::LevelOf(v); }
constexpr int kLevels = NearestHalftoneTable::kLevels;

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

constexpr bool BoundsAsCellsSay() {
    constexpr ChannelCells channel;
    for (int c = 0; c < kChannelCells; ++c)
        if (channel.first[std::size_t(c)] != NearestHalftoneTable::FirstOf(c) ||
            channel.last[std::size_t(c)] != NearestHalftoneTable::LastOf(c) ||
            channel.last[std::size_t(c)] - channel.first[std::size_t(c)] >= 9)
            return false;
    return true;
}
static_assert(BoundsAsCellsSay());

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

// A listed cell's answers, a byte per colour, by red, green and blue offset from the cell's
// first colour. The cell is cut into parts: a part whose corners agree is filled at once,
// and only the colours of the others are measured against the candidates.
void FillListedCell(const Box& cell, const Candidates& candidates, std::uint8_t* answers) {
    constexpr int kParts = 3;
    const auto cut = [&cell](std::size_t c, std::size_t p) { return cell.lo[c] + (cell.hi[c] - cell.lo[c] + 1) * int(p) / kParts; };
    for (std::size_t pr = 0; pr < kParts; ++pr)
        for (std::size_t pg = 0; pg < kParts; ++pg)
            for (std::size_t pb = 0; pb < kParts; ++pb) {
                const Box part{{cut(0, pr), cut(1, pg), cut(2, pb)}, {cut(0, pr + 1) - 1, cut(1, pg + 1) - 1, cut(2, pb + 1) - 1}};
                int answer = 0;
                const bool one = SameAnswerAtCorners(part, candidates, answer);
                for (int r = part.lo[0]; r <= part.hi[0]; ++r)
                    for (int g = part.lo[1]; g <= part.hi[1]; ++g)
                        for (int b = part.lo[2]; b <= part.hi[2]; ++b)
                            answers[((r - cell.lo[0]) * 9 + (g - cell.lo[1])) * 9 + (b - cell.lo[2])] =
                                std::uint8_t(one ? answer : candidates.NearestTo(r, g, b));
            }
}

}  // namespace

const NearestHalftoneTable& NearestHalftoneTable::Get() {
    static const NearestHalftoneTable table;
    return table;
}

NearestHalftoneTable::NearestHalftoneTable() : cells_(kCellCount + 2) {
    const Palette256& palette = HalftonePalette();
    constexpr ChannelCells channel;
    constexpr int n = kChannelCells;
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
                cells_[cell] = std::uint16_t(kListed + listedColours_.size() / kListedCellBytes);
                listedColours_.resize(listedColours_.size() + kListedCellBytes);
                FillListedCell(box, candidates, &listedColours_[listedColours_.size() - kListedCellBytes]);
            }
    listedColours_.resize(listedColours_.size() + 3);  // for 32-bit gathers
    FindLevelAnswers();
}

void NearestHalftoneTable::FindLevelAnswers() {
    constexpr ChannelCells channel;
    constexpr int n = kChannelCells;
    bool seen[kLevels * kLevels * kLevels] = {};
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const std::uint8_t answer = std::uint8_t(std::min<int>(cells_[std::size_t((r * n + g) * n + b)], kListed));
                const auto box = std::size_t((channel.level[std::size_t(r)] * kLevels + channel.level[std::size_t(g)]) * kLevels +
                                             channel.level[std::size_t(b)]);
                if (!seen[box]) levelAnswers_[box] = answer;
                else if (levelAnswers_[box] != answer) levelAnswers_[box] = kListed;
                seen[box] = true;
            }
}

std::size_t NearestHalftoneTable::ListedCellCount() const {
    return std::size_t(std::count_if(cells_.begin(), cells_.begin() + std::ptrdiff_t(kCellCount),
                                     [](std::uint16_t entry) { return entry >= kListed; }));
}
