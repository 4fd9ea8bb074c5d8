// The pieces a GIF file is made of (header, frames, extensions, trailer) and the owning
// lists that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TStream;
class TGIFImage;

enum class TGIFSeverity : std::uint8_t { Information, Warning, Error };

// Version numbers of the GIF format: what an item needs at least.
enum TGIFVersion : int { GIFVersionNone = 0, GIFVersion87a = 1, GIFVersion89a = 2 };

class TGIFItem {
public:
    explicit TGIFItem(TGIFImage& image) : image_(image) {}
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    TGIFImage& Image() const { return image_; }

    // The oldest GIF version that can hold this item.
    virtual int Version() const { return GIFVersion87a; }
    // Passes a warning on to the image's listener, if one is attached.
    virtual void Warning(TGIFSeverity severity, const char* message) const;
    virtual void SaveToStream(TStream& stream) const = 0;

private:
    TGIFImage& image_;
};

// Extension blocks (graphic control, comment, application) need GIF 89a. This program
// writes none, but a frame keeps a list of them and the version rule counts them.
class TGIFExtension : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    int Version() const override { return GIFVersion89a; }
};

// The ";" that ends a GIF file.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TStream& stream) const override;
};

// An ordered list that owns its items: removing an item or clearing the list destroys it.
template <class Item>
class TGIFList {
public:
    std::size_t Count() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    Item& operator[](std::size_t index) const { return *items_[index]; }
    void Add(std::unique_ptr<Item> item) { items_.push_back(std::move(item)); }
    void Delete(std::size_t index) { items_.erase(items_.begin() + std::ptrdiff_t(index)); }
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Every item in list order.
    void SaveToStream(TStream& stream) const {
        for (const auto& item : items_) item->SaveToStream(stream);
    }

private:
    std::vector<std::unique_ptr<Item>> items_;
};

using TGIFExtensionList = TGIFList<TGIFExtension>;
