// The exact nearest halftone entry of a colour, fast enough for every pixel of a shot.
//
// The colour cube is cut into 31 x 31 x 31 cells, 8 or 9 values wide along each channel,
// that never straddle a boundary between two levels of the palette's 6 x 6 x 6 cube. Most
// cells have one nearest entry for all their colours, and two bytes per cell hold it (60 KB).
// The rest (near the greys and the other entries outside the cube, a tenth of the cells) keep
// a byte for each of their colours (2 MB, read only for those colours), and their two bytes
// say which of these cells they are, so that a colour's byte is found by two look-ups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The ways MapScreenPixels can run, by the processor's vector instructions.
enum class HalftoneKernel { Portable, Avx2, Avx512 };

class NearestHalftoneTable {
public:
    // The one table of the program, made on first use (a few milliseconds).
    static const NearestHalftoneTable& Get();
    // A table of one's own (benchmarks time the making).
    NearestHalftoneTable();

    static constexpr int kCellsPerChannel = 31;
    // A channel value's cell: floor(2 v / 17), by a multiply and a shift.
    static constexpr int CellOf(int v) { return (v * 241) >> 11; }
    // A cell's first and last channel values.
    static constexpr int FirstOf(int cell) { return (17 * cell + 1) / 2; }
    static constexpr int LastOf(int cell) { return cell + 1 < kCellsPerChannel ? FirstOf(cell + 1) - 1 : 255; }
    static constexpr int CellIndex(int red, int green, int blue) {
        return (CellOf(red) * kCellsPerChannel + CellOf(green)) * kCellsPerChannel + CellOf(blue);
    }
    // A cell's entry when the cell needs its list: kListed and above, the listed cell's
    // number added. Entry 255 repeats white (225), which is never the nearest entry of any
    // colour because ties go to the lower index.
    static constexpr std::uint8_t kListed = 255;

    std::uint8_t Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        const std::uint16_t entry = cells_[std::size_t(CellIndex(red, green, blue))];
        return entry < kListed ? std::uint8_t(entry) : NearestInListedCell(entry, red, green, blue);
    }

    // count pixels of 4 bytes (blue, green, red, unused) to halftone indices.
    // Runs the fastest kernel this processor offers.
    void MapScreenPixels(const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t count) const;
    // The same through one kernel, which this processor must run (tests compare them).
    void MapScreenPixels(const std::uint8_t* bgrx, std::uint8_t* indices, std::size_t count,
                         HalftoneKernel kernel) const;
    // The kernels this processor runs, fastest last.
    static std::vector<HalftoneKernel> SupportedKernels();

    std::size_t CellCount() const { return kCellCount; }
    // How many cells need their list (for benchmarks).
    std::size_t ListedCellCount() const;

    // Each cell's entry: its one answer, or kListed and above where the list decides;
    // readable 2 bytes past the end so that 32-bit gathers may read any cell.
    const std::uint16_t* Cells() const { return cells_.data(); }
    // The palette's cube has 6 levels per channel, 51 apart: a channel value's level is the
    // nearest one, and a level's values lie 25 either side of it. Every cell lies in one
    // level along each channel.
    static constexpr int kLevels = 6;
    static constexpr int LevelOf(int v) { return (v + 25) / 51; }
    static constexpr int LevelFirst(int level) { return level > 0 ? 51 * level - 25 : 0; }
    static constexpr int LevelLast(int level) { return level + 1 < kLevels ? 51 * level + 25 : 255; }
    // The one answer of all colours of the levels (red, green, blue), or kListed when they
    // have several (for the vector kernels: far from the greys, gradients stay in one such
    // box for long).
    std::uint8_t LevelAnswer(int red, int green, int blue) const {
        return levelAnswers_[std::size_t((red * kLevels + green) * kLevels + blue)];
    }
    // A listed cell keeps a byte per colour, the answers of all its colours by red, then
    // green, then blue offset from its first colour.
    static constexpr std::size_t kListedCellBytes = 9 * 9 * 9;
    // A channel value's offset from its cell's first value.
    static constexpr int OffsetInCell(int v) { return v - FirstOf(CellOf(v)); }
    // The nearest entry for a colour of a listed cell, by the cell's entry.
    std::uint8_t NearestInListedCell(std::uint16_t entry, int red, int green, int blue) const {
        const std::size_t colour = std::size_t((OffsetInCell(red) * 9 + OffsetInCell(green)) * 9 + OffsetInCell(blue));
        return listedColours_[std::size_t(entry - kListed) * kListedCellBytes + colour];
    }
    // The listed cells' bytes, in the order of their numbers; readable 3 bytes past the end.
    const std::uint8_t* ListedColours() const { return listedColours_.data(); }

private:
    void FindLevelAnswers();

    static constexpr std::size_t kCellCount = std::size_t(kCellsPerChannel) * kCellsPerChannel * kCellsPerChannel;

    std::vector<std::uint16_t> cells_;
    std::uint8_t levelAnswers_[kLevels * kLevels * kLevels];
    std::vector<std::uint8_t> listedColours_;
};
