// GIF colour tables: up to 256 colours of red, green, blue, and the bit depth that a
// table of a given size needs in the file.
#pragma once

#include <array>
#include <cstdint>

class TStream;

// Index bits for a colour count: 0 for none, else the smallest b >= 1 with 2^b >= count.
int ColourBits(int count);

struct TGIFColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const TGIFColor&) const = default;
};

class TGIFColorMap {
public:
    static constexpr int MaxColors = 256;

    virtual ~TGIFColorMap() = default;

    int Count() const { return count_; }
    const TGIFColor& operator[](int index) const { return colors_[std::size_t(index)]; }
    // Appends a colour; a full table raises GIFException. Duplicates are kept as they are.
    void Add(const TGIFColor& color);
    void Clear();

    // Set only by an optimisation that sorts entries by use; clear unless someone sets it.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);

    // Bits per index that this table needs in the file.
    int BitsPerPixel() const { return ColourBits(count_); }

    // The entries, then black filler up to the next power of two, since a GIF table's size
    // field can only say 2^n. An empty table writes nothing.
    void SaveToStream(TStream& stream) const;

protected:
    // Called whenever the entries change. No display palette is cached in this program, so
    // there is nothing to drop.
    virtual void Changed() {}

private:
    std::array<TGIFColor, MaxColors> colors_{};
    int count_ = 0;
    bool sorted_ = false;
};

// A frame's own table.
class TGIFLocalColorMap : public TGIFColorMap {};

// The table that frames without their own use; always empty in the files we write.
class TGIFGlobalColorMap : public TGIFColorMap {};
