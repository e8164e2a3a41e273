/*
 * Collects one tab-separated line per traced widget during a frame, then writes the file once the
 * frame ends. The file holds a header line and then those lines. All of this does nothing unless
 * KESTRUNE_UI_TRACE names a file.
 */
#include "ui/trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "common/file.h"

namespace kestrune::ui {

namespace {

const char* tracePath() {
  // Read once; a later change to the environment is not seen.
  static const char* path = std::getenv("KESTRUNE_UI_TRACE");
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

// Only the UI thread traces.
std::string lines;
unsigned long frameNo = 0;

}  // namespace

bool TraceEnabled() { return tracePath() != nullptr; }

void Trace(std::string_view kind, std::string_view label, const Box& b) {
  if (!TraceEnabled()) return;
  // Right and bottom are written instead of width and height, rounded to whole pixels.
  fmt::format_to(std::back_inserter(lines), "{}\t{}\t{:.0f}\t{:.0f}\t{:.0f}\t{:.0f}\n", kind, label, b.x, b.y,
                 b.right(), b.bottom());
}

void TraceFrame(int winX, int winY, int winW, int winH, float scale, int view) {
  if (!TraceEnabled()) return;
  const std::string path = tracePath();
  // Writing a temporary file and renaming it over the trace means a reader never sees a
  // half-written frame.
  const std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    fmt::print(f, "frame\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", ++frameNo, winX, winY, winW, winH, scale, view);
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
    (void)file::Rename(tmp, path);  // replaces the last frame's file, on Windows too
  }
  // Cleared even when the file could not be opened, so lines never carry over to the next frame;
  // frameNo counts only frames that were written.
  lines.clear();
}

}  // namespace kestrune::ui
