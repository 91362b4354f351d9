// STUB for method 4, linked only while the -lh5- coder's sources are not in
// the build (engine/codec/lh5_sources.cmake, owned by the -lh5- engineer,
// replaces it). Method 4 behaves as not available: nothing is decoded or
// encoded.
#include "engine/codec/codec_state.h"
#include "engine/codec/lh5.h"

namespace pellmark {

void LZH5Expand(TCompThreadSafety&, int32_t) {}
void LZH5Compress(TCompThreadSafety&) {}

}  // namespace pellmark
