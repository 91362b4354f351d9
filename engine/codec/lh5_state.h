// Placeholder: the -lh5- engineer owns this file and replaces it with the real
// method-4 working state. TCompThreadSafety (codec_state.h) holds one
// `Lh5State lh5;` member after the LZHUF state.
#pragma once

namespace pellmark {

struct Lh5State {};

}  // namespace pellmark
