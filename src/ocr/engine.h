// The recognition engine: Tesseract through its C API, one instance, used on
// one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "ocr/regions.h"

namespace kestrune::ocr {

// Makes recognitions started on the calling thread run on that thread alone.
// The library parallelises through OpenMP, which on a busy two-core machine
// is several times slower than one thread and takes the user's core. Called
// by the worker before its first engine starts.
void RunSingleThreaded();

// Asked between words: true ends the recognition early.
using CancelFn = std::function<bool()>;

// The "tessdata" folder beside the program when it holds the models of all
// the languages (the Windows build ships them there), spelt as the
// library's narrow file calls take it; empty when it does not (the library
// then looks in its own folder).
Result<std::string> ModelsBesideProgram(const std::vector<std::string>& languages);

class Engine {
 public:
  // Loads the models of the languages (Tesseract's names: "deu", "eng") from
  // dataDir; when it is empty, from beside the program or else the library's
  // own folder.
  static Result<std::unique_ptr<Engine>> Start(const std::vector<std::string>& languages,
                                               const std::string& dataDir = "");
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The words of a prepared region (dark text on light), boxes in its pixels.
  // A cancelled recognition fails with the words found so far dropped.
  Result<std::vector<RegionWord>> Read(const Gray& region, const CancelFn& cancelled = {});

 private:
  struct Impl;
  explicit Engine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrune::ocr
