#pragma once

namespace stockrill {

// Property lists inside structs, texts inside texts and type-name trees all
// recurse; one bound on their combined depth keeps hostile input from
// exhausting the stack. Real saves stay far below it.
inline constexpr int kMaxNesting = 128;

}  // namespace stockrill
