// The OpenMP runtime the recognition library was built with.
#include <omp.h>

#include "ocr/engine.h"

namespace kestrune::ocr {

// The library asks for its team sizes explicitly (num_threads clauses), which
// override omp_set_num_threads; with no active level allowed every parallel
// region runs on the thread that enters it.
void RunSingleThreaded() {
  omp_set_dynamic(0);
  omp_set_num_threads(1);
  omp_set_max_active_levels(0);
}

}  // namespace kestrune::ocr
