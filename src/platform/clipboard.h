// The system clipboard, for pictures: the window's toolkit puts only text
// there.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace kestrune::platform {

// Puts a picture on the clipboard: RGBA, rows top to bottom, width * 4
// bytes a row. Windows: as a device-independent bitmap (CF_DIB). X11: as
// image/png, served from a connection of its own until another program
// takes the clipboard.
Status SetClipboardImage(std::span<const uint8_t> rgba, int width, int height);
// X11: gives the picture up and ends the thread that serves it (at quit).
void EndClipboard();

// A PNG of the picture (RGB, zlib-compressed), as the X11 clipboard serves it.
std::vector<uint8_t> EncodePng(std::span<const uint8_t> rgba, int width, int height);

}  // namespace kestrune::platform
