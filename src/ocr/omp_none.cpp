// A recognition library built without OpenMP runs on the calling thread.
#include "ocr/engine.h"

namespace kestrune::ocr {

void RunSingleThreaded() {}

}  // namespace kestrune::ocr
