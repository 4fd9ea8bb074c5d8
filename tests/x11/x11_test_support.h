// What the X11 tests do on the X server themselves, beside the code under test: their own
// connection to draw on the root, make windows, set properties and hold keys, plus running
// the X command-line tools that serve as independent witnesses.
#pragma once

#include "core/geometry.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    xcb_connection_t* c() const { return c_; }
    xcb_window_t Root() const { return root_; }
    xcb_atom_t Atom(const char* name);

    // Draws a picture given as 0xRRGGBB per root pixel onto `area` of the root window, each
    // colour made into the root visual's pixel (PixelOf).
    void PutPicture(const TRect& area, const std::function<std::uint32_t(int x, int y)>& rgb);
    // The same onto a window or pixmap of the root's depth, `area` in its coordinates.
    void PutPictureOn(xcb_drawable_t drawable, const TRect& area, const std::function<std::uint32_t(int x, int y)>& rgb);

    // The root visual's pixel for 0xRRGGBB (a TrueColor visual of any depth): each channel
    // cut to the visual's bits, or stretched by repeating its bits when it has more.
    std::uint32_t PixelOf(std::uint32_t rgb) const;
    // What the server says pixels look like (QueryColors on the default colour map), as
    // 0xRRGGBB rounded to 8 bits a channel.
    std::vector<std::uint32_t> ShownColours(const std::vector<std::uint32_t>& pixels);
    // The root window's pixel values in `area`, rows top first.
    std::vector<std::uint32_t> ReadPixels(const TRect& area);
    std::uint8_t RootDepth() const { return rootDepth_; }

    // A plain top-level window; `title` goes into _NET_WM_NAME (UTF-8) when `utf8Title`,
    // else into WM_NAME (Latin-1).
    xcb_window_t CreateWindow(const TRect& outer, std::uint16_t border, const std::string& title, bool utf8Title);
    void Map(xcb_window_t window);
    void Destroy(xcb_window_t window);
    xcb_window_t Parent(xcb_window_t window);

    void SetRootWindowProperty(const char* name, xcb_window_t value);
    void DeleteRootProperty(const char* name);

    // Every keycode carrying the Print key symbol.
    std::vector<xcb_keycode_t> PrintKeycodes();
    // Passive grabs of `keycode` with `modifiers` on the root; false on BadAccess.
    bool GrabKey(xcb_keycode_t keycode, std::uint16_t modifiers);
    void UngrabKey(xcb_keycode_t keycode, std::uint16_t modifiers);
    // The modifier and button state of the core keyboard (NumLock lit: Mod2 set).
    std::uint16_t ModifierState();

    // Waits until everything sent so far has been done by the server.
    void Sync();

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::uint8_t rootDepth_;
    std::uint8_t bitsPerPixel_ = 32;
    bool mostSignificantByteFirst_ = false;
    std::uint32_t masks_[3] = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue
    xcb_colormap_t colourMap_ = 0;
};

// Runs a shell command; its exit status.
int RunCommand(const std::string& command);
// Runs a shell command; its standard output.
std::string CommandOutput(const std::string& command);
// The first integer after `label` in `text` (xwininfo's and xprop's answers); -1 if none.
long NumberAfter(const std::string& text, const std::string& label);

// Keeps the Qt event loop running until `done` or `timeoutMs` passes; the final `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);
