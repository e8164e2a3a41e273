// The gallery: one shot at a time with its details, stepping, playback,
// live search, the zoomable image, the scrub bar and the month calendar.
// This header holds the state and the operations on it, none of which touch
// the GPU; gallery_draw.cpp lays the view out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/text.h"
#include "jpeg/decode.h"
#include "ui/views/shotlist.h"

namespace kestrune::ui {

using SteadyTime = std::chrono::steady_clock::time_point;
using Nanos = std::chrono::nanoseconds;

inline constexpr Nanos kStartSpeed = std::chrono::milliseconds(500);
inline constexpr Nanos kFastestSpeed = std::chrono::milliseconds(100);
inline constexpr Nanos kSlowestSpeed = std::chrono::seconds(5);
inline constexpr float kMinZoom = 0.1f;
inline constexpr float kMaxZoom = 20.0f;
inline constexpr size_t kTitleCut = 90;

// How a search is read: its newest matches within a keystroke's time, the
// older ones a page at a time between frames (readMore), so that a text in
// most of a month's shots does not hold up the typing.
struct SearchPaging {
  Nanos first = std::chrono::milliseconds(40);
  Nanos page = std::chrono::milliseconds(25);
  size_t rows = SIZE_MAX;  // shots looked at per page, at most
};
// New shots of a shown search are taken in with the shots of this long
// before them read again: their text is recognised after they were stored.
inline constexpr std::chrono::milliseconds kTextLag = std::chrono::minutes(5);

struct galleryState {
  ShotList entries;
  int64_t idx = 0;
  bool playing = false;
  Nanos playSpeed = kStartSpeed;
  SteadyTime nextAdvance{};
  int64_t loaded = 0;
  std::string loadErr;
  std::string searchText;  // the editor's text
  std::string lastQuery;

  // The decoded image of `loaded`; imgW/imgH are the size of the last image
  // that decoded (what the window draws), imgVersion counts decodes so the
  // window uploads each one once.
  jpeg::Image img;  // RGBA
  int imgW = 0, imgH = 0;
  uint64_t imgVersion = 0;

  int calYear = 1970, calMonth = 1;
  std::map<DayNumber, int64_t> calDayIdx;
  std::vector<int64_t> dayEntries;

  // The recognised words of `loaded` that the search matched, outlined on
  // the image; for the shot and search text they were found for.
  std::vector<db::WordBox> hits;
  int64_t hitsShot = 0;
  std::string hitsQuery;
  // While a search is shown: the full list as it was before, with its day
  // index and change counts, so that clearing the search brings it back
  // without reading it again when nothing changed meanwhile.
  std::optional<ShotList> fullList;
  std::map<DayNumber, int64_t> fullDayIdx;
  db::ChangeCounts fullSeen;

  // The database's change counts the list was read at, and when new shots
  // were last taken in.
  db::ChangeCounts seen;
  SteadyTime lastFollow{};
  // While a search is still being read: where its next page starts;
  // `entries` then holds its newest matches only.
  std::optional<db::ListCursor> more;
  // The newest shot the list's reading looked at, matching or not: new
  // shots are those after it.
  int64_t endMs = INT64_MIN, endId = INT64_MIN;
  SearchPaging paging;

  // What the last copy or save of the shot `noticeShot` said.
  std::string notice;
  bool noticeErr = false;
  int64_t noticeShot = 0;

  float zoom = 1.0f;
  float panX = 0, panY = 0;
  bool dragging = false;
  float dragStartX = 0, dragStartY = 0;
  float panAtDragX = 0, panAtDragY = 0;
};

// --- the list -------------------------------------------------------------

// A state with the full list, showing its newest shot (not yet loaded).
galleryState newGalleryState();
std::map<DayNumber, int64_t> buildDayIndex(const ShotList& list);
void updateDayEntries(galleryState& g);
// Loads and decodes the selected shot unless it is the one loaded.
void loadCurrent(galleryState& g);
// Moves the selection, then loads it and recomputes the day's shots.
void selectShot(galleryState& g, int64_t i);
// Takes a freshly queried list; the selection keeps its position, clamped.
void replaceList(galleryState& g, ShotList list);

// Whether a recognised word is one the search found: it holds a part of the
// search text (split at blanks) or is held by one, in the search form.
bool wordMatches(std::string_view word, std::string_view search);
// The words of the loaded shot that the last query matched; none without a query.
void updateHits(galleryState& g);

// The search text changed: query and take the list. A failed query keeps
// the list (and the new text as the last query).
void applySearch(galleryState& g);
void refresh(galleryState& g);
// Reads the next page of a search that is still being read, within its
// time; the older matches go before the list and the shown shot stays.
// True when a page was read.
bool readMore(galleryState& g, Nanos budget);
// Reads the rest of the search: for a step that needs the whole list.
void readAll(galleryState& g);

// Follows the database while the window is open: deleted shots leave the
// list at once; new shots come in at most once per `interval`. The shown
// shot stays, unless it was the newest: then the newest is shown. True when
// the list was read again.
bool followChanges(galleryState& g, SteadyTime now, Nanos interval);
// How long until followChanges would take in new shots that are waiting, or
// nothing when none are.
std::optional<Nanos> followDue(const galleryState& g, SteadyTime now, Nanos interval);
// The text shown in place of a shot that was deleted after the list was read.
inline constexpr const char* kShotGone = "Screenshot nicht mehr vorhanden (geloescht)";

// --- stepping and playback -------------------------------------------------

void stepBy(galleryState& g, int delta);  // wraps around both ends
void togglePlay(galleryState& g, SteadyTime now);
Nanos fasterSpeed(Nanos speed);
Nanos slowerSpeed(Nanos speed);
// One step when playback is due; true when it stepped.
bool playbackStep(galleryState& g, SteadyTime now);

// --- keyboard jumps ----------------------------------------------------------

// The first (last) shot of the shown day.
void firstOfDay(galleryState& g);
void lastOfDay(galleryState& g);
// The nearest shot before (direction < 0) or after the selection at which
// the program in front changed: backwards that is the start of the shown
// program's run, or of the run before when already there. Stays when there
// is none.
void programChange(galleryState& g, int direction);
// The first shot of the previous (next) day with shots; the calendar shows
// its month.
void stepDay(galleryState& g, int direction);
void showNewest(galleryState& g);

// --- the shown shot as a file --------------------------------------------------

// "kestrune-2026-12-17_14-03-22.jpg" from the capture time, local; from the
// second try on "-2", "-3" ... before the extension.
std::string shotFileName(TimePoint capturedAt, int attempt);
// Writes the shown shot's stored JPEG, unchanged, as a new private file in
// dir under the first free name; returns its full path.
Result<std::string> saveShownShot(const galleryState& g, const std::string& dir);
// The outcome of "Kopieren" or "Speichern...", shown while its shot is.
void setNotice(galleryState& g, std::string text, bool error);

// --- texts -----------------------------------------------------------------

// A title longer than 90 bytes cut at the last character boundary at or
// before byte 90, with "..." appended.
std::string cutTitle(std::string_view title);
// Shown while a search has read no match yet and is still reading.
inline constexpr const char* kSearching = "Suche laeuft ...";
std::string infoLine(const galleryState& g);
std::string infoLine2(const galleryState& g);
std::string fpsText(Nanos speed);

// --- zoomable image --------------------------------------------------------

float fitScale(float aw, float ah, float iw, float ih);
// Wheel movement dy (positive toward the user, 120 a notch) with the pointer
// at (px, py) in the area: zooms around the pointer.
void zoomAt(galleryState& g, float aw, float ah, float px, float py, float dy);
void dragBegin(galleryState& g, float x, float y);
void dragMove(galleryState& g, float x, float y);
void dragEnd(galleryState& g);

// --- scrub bar -------------------------------------------------------------

// The x of a shot on the bar's axis of length axisLen, or -1 when the day
// has no span.
int scrubPos(const galleryState& g, int64_t k, float axisLen);
// Selects the day's shot nearest to the pointer; true when the selection
// changed.
bool scrubSeek(galleryState& g, float x, float axisLen);
// The shot scrubSeek would select, or -1.
int64_t scrubNearest(const galleryState& g, float x, float axisLen);
// Which program was in front over the day, for the bar's colours: per shot
// of dayEntries the rank of its program among the day's programs by number
// of shots (equal counts by name), or -1 beyond the first kScrubPrograms.
inline constexpr int kScrubPrograms = 5;
std::vector<int> scrubRanks(const galleryState& g);
// "HH:MM:SS" of a shot's capture time.
std::string clockText(const galleryState& g, int64_t k);

// --- calendar --------------------------------------------------------------

struct MonthGrid {
  int offset;  // blank cells before day 1 (Monday first)
  int days;
};
MonthGrid monthGrid(int year, int month);
// The calendars' title, "Mar 2025", and their weekday headers.
std::string monthTitle(int year, int month);
inline constexpr const char* kWeekdayNames[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
void calPage(galleryState& g, int delta);
// A click on a day of the shown month: selects that day's first shot.
void calDayClick(galleryState& g, int day);
DayNumber today();
// The local date of the selected shot, or nothing.
std::optional<DayNumber> shownDay(const galleryState& g);

}  // namespace kestrune::ui
