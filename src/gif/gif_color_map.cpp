#include "gif_color_map.h"

#include "gif_exception.h"
#include "core/stream.h"

int ColourBits(int count) {
    if (count <= 0) return 0;
    int bits = 1;
    while ((1 << bits) < count) ++bits;
    return bits;
}

void TGIFColorMap::Add(const TGIFColor& color) {
    if (count_ >= MaxColors) throw GIFException("Color table overflow");
    colors_[std::size_t(count_++)] = color;
    Changed();
}

void TGIFColorMap::Clear() {
    count_ = 0;
    sorted_ = false;
    Changed();
}

void TGIFColorMap::SetSorted(bool sorted) {
    sorted_ = sorted;
    Changed();
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
    if (count_ == 0) return;
    static_assert(sizeof(TGIFColor) == 3, "colours are written straight from the table");
    stream.WriteBuffer(colors_.data(), std::size_t(count_) * sizeof(TGIFColor));
    const TGIFColor filler{};
    for (int i = count_; i < (1 << ColourBits(count_)); ++i) stream.WriteBuffer(&filler, sizeof filler);
}
