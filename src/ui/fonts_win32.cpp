// System fonts on Windows: the fonts registered with the system (the
// machine's and the user's, as the registry lists them; under Wine also the
// host's), in an order of preference, each face's character map asked
// through stb_truetype.
#include <windows.h>
#include <shlobj.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/file.h"
#include "ui/fonts.h"

namespace kestrune::ui {

namespace {

namespace fs = std::filesystem;

// Sans-serif faces that together cover most scripts, asked first in this
// order (Latin and symbols, Chinese, Japanese, Korean, Indic, Thai, African,
// Myanmar, historic, emoji); the other fonts follow, plain styles first.
constexpr std::array<std::wstring_view, 14> kPreferred = {
    L"segoeui.ttf",  L"seguisym.ttf", L"arial.ttf",    L"tahoma.ttf", L"msyh.ttc",   L"yugothm.ttc",
    L"malgun.ttf",   L"nirmala.ttf",  L"leelawui.ttf", L"ebrima.ttf", L"gadugi.ttf", L"mmrtext.ttf",
    L"seguihis.ttf", L"seguiemj.ttf"};
constexpr std::array<std::wstring_view, 10> kStyles = {L"bold",   L"italic", L"oblique",   L"light",  L"black",
                                                       L"medium", L"thin",   L"condensed", L"narrow", L"semi"};

std::wstring lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return s;
}

// The toolkit's rasteriser reads TrueType and OpenType outlines only.
bool outlineFont(const fs::path& p) {
  const std::wstring ext = lower(p.extension().wstring());
  return ext == L".ttf" || ext == L".otf" || ext == L".ttc";
}

fs::path fontsFolder() {
  PWSTR dir = nullptr;
  fs::path p;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &dir))) p = dir;
  CoTaskMemFree(dir);
  return p;
}

struct Listed {
  size_t rank;    // place among the preferred files, or after them
  bool styled;    // a bold, italic, ... face, asked after the plain ones
  std::wstring name;
  fs::path path;
};

// One registry list of fonts: "Name (TrueType)" = file, relative to the
// fonts folder or absolute.
void readList(HKEY root, const fs::path& folder, std::vector<Listed>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    wchar_t data[1024];
    DWORD nameLen = std::size(name);
    DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG rc = RegEnumValueW(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    fs::path file(data);
    if (type == REG_EXPAND_SZ) {
      wchar_t expanded[1024];
      const DWORD n = ExpandEnvironmentStringsW(data, expanded, std::size(expanded));
      if (n == 0 || n > std::size(expanded)) continue;
      file = expanded;
    }
    if (!outlineFont(file)) continue;
    if (file.is_relative()) file = folder / file;
    Listed l{kPreferred.size(), false, lower(name), file};
    const auto pref = std::find(kPreferred.begin(), kPreferred.end(), lower(file.filename().wstring()));
    l.rank = static_cast<size_t>(pref - kPreferred.begin());
    l.styled = std::any_of(kStyles.begin(), kStyles.end(),
                           [&](std::wstring_view s) { return l.name.find(s) != std::wstring::npos; });
    out.push_back(std::move(l));
  }
  RegCloseKey(key);
}

// The font files, the preferred first, each once.
std::vector<fs::path> fontFiles() {
  const fs::path folder = fontsFolder();
  std::vector<Listed> listed;
  readList(HKEY_LOCAL_MACHINE, folder, listed);
  readList(HKEY_CURRENT_USER, folder, listed);
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.styled != b.styled) return !a.styled;
    return a.name < b.name;
  });
  std::vector<fs::path> files;
  std::set<std::wstring> seen;
  for (const Listed& l : listed) {
    if (seen.insert(lower(l.path.wstring())).second) files.push_back(l.path);
  }
  return files;
}

// A font file mapped into memory for good: stb_truetype reads the faces in
// place, and only the pages of their character maps are ever touched.
const unsigned char* mapFile(const fs::path& p, size_t& size) {
  HANDLE f = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER len{};
  const void* view = nullptr;
  if (GetFileSizeEx(f, &len) && len.QuadPart >= 12) {
    if (HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
      view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
      CloseHandle(m);  // the view keeps the mapping
    }
  }
  CloseHandle(f);
  size = static_cast<size_t>(len.QuadPart);
  return static_cast<const unsigned char*>(view);
}

struct Face {
  FontFile file;
  stbtt_fontinfo info{};
};

// Only the UI thread asks. The files are opened in order of preference and
// only as far as a search needs; the faces opened stay, and so do the
// characters no font has, which every later atlas rebuild would otherwise
// look for again.
struct Found {
  bool listed = false;
  std::vector<fs::path> files;
  size_t next = 0;  // the first file not opened yet
  std::vector<Face> faces;
  std::set<char32_t> missing;
};
Found& found() {
  static auto* f = new Found;  // never destroyed: the mapped faces stay valid
  return *f;
}

// Opens the next file's faces; false when there is none left.
bool openNext(Found& f) {
  if (f.next >= f.files.size()) return false;
  const fs::path& p = f.files[f.next++];
  size_t size = 0;
  const unsigned char* data = mapFile(p, size);
  if (data == nullptr) return true;
  const size_t before = f.faces.size();
  const int n = std::max(stbtt_GetNumberOfFonts(data), 0);
  for (int i = 0; i < n; ++i) {
    const int offset = stbtt_GetFontOffsetForIndex(data, i);
    if (offset < 0 || static_cast<size_t>(offset) >= size) continue;
    Face face{FontFile{file::ToUtf8(p), i}, {}};
    if (stbtt_InitFont(&face.info, data, offset)) f.faces.push_back(std::move(face));
  }
  if (f.faces.size() == before) UnmapViewOfFile(data);
  return true;
}

}  // namespace

std::optional<FontFile> FallbackFont(char32_t cp) {
  Found& f = found();
  if (f.missing.contains(cp)) return std::nullopt;
  if (!f.listed) {
    f.files = fontFiles();
    f.listed = true;
  }
  size_t checked = 0;
  do {
    for (; checked < f.faces.size(); ++checked) {
      if (stbtt_FindGlyphIndex(&f.faces[checked].info, static_cast<int>(cp)) != 0) return f.faces[checked].file;
    }
  } while (openNext(f));
  f.missing.insert(cp);
  return std::nullopt;
}

}  // namespace kestrune::ui
