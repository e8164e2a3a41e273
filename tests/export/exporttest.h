// The export tests' suite and helpers: reading archives back with external
// tools.
#pragma once

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbtest.h"

namespace kestrune::testing {

inline std::string sourceDir() {
  const char* d = std::getenv("KESTRUNE_SOURCE_DIR");
  return d != nullptr ? d : ".";
}

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs every archive checker on the file (side by side: they only read) and
// counts its entries through bsdtar.
inline void expectArchiveValid(const std::string& path, size_t entries) {
  const std::string q = shellQuote(path);
  const std::vector<std::string> cmds = {"unzip -tq " + q, "python3 -m zipfile -t " + q, "7z t " + q,
                                         "bsdtar -tf " + q};
  std::vector<std::future<RunResult>> runs;
  for (const auto& cmd : cmds) runs.push_back(std::async(std::launch::async, [cmd] { return run(cmd); }));
  for (size_t i = 0; i < cmds.size(); ++i) {
    const auto r = runs[i].get();
    EXPECT_EQ(r.status, 0) << cmds[i] << "\n" << r.out.substr(0, 2000);
    if (cmds[i].starts_with("bsdtar")) {
      EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), entries) << cmds[i];
    }
  }
}

// The tail of the file holds the ZIP64 end record and its locator.
inline bool hasZip64End(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  f.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamoff>(f.tellg());
  const std::streamoff n = std::min<std::streamoff>(size, 200);
  std::string tail(static_cast<size_t>(n), '\0');
  f.seekg(size - n);
  f.read(tail.data(), n);
  return tail.find("PK\x06\x06") != std::string::npos && tail.find("PK\x06\x07") != std::string::npos;
}

// The archive's entries as zipcheck.py prints them, one line each.
struct ZipInfo {
  bool zip64End = false;
  std::vector<std::vector<std::string>> entries;  // fields separated by tabs
};
inline ZipInfo zipInfo(const std::string& path) {
  const auto r = run("python3 " + shellQuote(sourceDir() + "/tests/export/zipcheck.py") + " " + shellQuote(path));
  EXPECT_EQ(r.status, 0) << r.out;
  ZipInfo info;
  std::istringstream in(r.out);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      info.zip64End = line == "zip64-eocd";
      first = false;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream fin(line);
    std::string f;
    while (std::getline(fin, f, '\t')) fields.push_back(f);
    info.entries.push_back(fields);
  }
  return info;
}

inline std::vector<std::string> exportFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const auto name = e.path().filename().string();
    if (name.starts_with("export_")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The export tests: each starts with a fresh database, as the db tests do.
class ExportTest : public DbTest {};

}  // namespace kestrune::testing
