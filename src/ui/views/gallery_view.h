// Drawing the gallery: the search row, the info block, the zoomable image,
// the scrub bar, the calendar and the control row.
#pragma once

#include <memory>

#include "ui/texture.h"
#include "ui/views/gallery.h"
#include "ui/views/thumbs.h"
#include "ui/widgets.h"

namespace kestrune::ui {

// What the gallery keeps on the GPU side: the texture of the shown image,
// and the hover pictures of the scrub bar with the texture of the last one.
struct galleryView {
  Texture tex;
  uint64_t texVersion = 0;
  std::string editBuf;  // the search editor's buffer
  std::unique_ptr<ThumbCache> thumbs;  // made at the first hover
  uint64_t thumbsDeleted = 0;          // deletions seen when the pictures were kept
  Texture thumbTex;
  int64_t thumbTexId = 0;
  bool focusSearch = false;  // Ctrl+F: the editor takes the keyboard when next laid out
};

void drawGallery(DrawFrame& f, galleryState& g, galleryView& v, const Box& area);
void drawZoomedImage(DrawFrame& f, galleryState& g, galleryView& v, const Box& area);
void drawScrubbar(DrawFrame& f, galleryState& g, galleryView& v, const Box& area);
void drawCalendar(DrawFrame& f, galleryState& g, const Box& area);
void drawCalCell(DrawFrame& f, const Box& cell, int pos, const std::string& day, bool hasShots, bool shown, bool today,
                 bool& clicked);

}  // namespace kestrune::ui
