/*
 * Turns the walk's stack of PathStep into readable text. Root steps give "properties[i]", Name
 * steps give ".Name" with "[index]" only when the index is nonzero, Value steps give ".value", and
 * Element steps give "[i]" followed by their column. Paths longer than the head and tail limits
 * keep their first and last steps and mark the gap with ".…".
 */
#include "dump/summary_path.hpp"

namespace stockrill {
namespace {

void append_step(const PathStep& step, std::string& out) {
  switch (step.kind) {
    case PathStep::Kind::Root:
      out += "properties[" + std::to_string(step.number) + "]";
      return;
    case PathStep::Kind::Name: {
      out += '.';
      std::size_t length = step.text.size();
      // A name longer than kPathNameBytes is cut by backing up over UTF-8 continuation bytes
      // (10xxxxxx), so a multi-byte character is never split, and the cut is marked with "…".
      if (length > kPathNameBytes) {
        // Cut at the start of a UTF-8 sequence.
        length = kPathNameBytes;
        while (length > 0 && (static_cast<unsigned char>(step.text[length]) & 0xC0) == 0x80) {
          --length;
        }
      }
      out += step.text.substr(0, length);
      if (length < step.text.size()) out += "\u2026";
      // Index 0 is left out, so a plain name shows no brackets.
      if (step.number != 0) out += "[" + std::to_string(step.number) + "]";
      return;
    }
    case PathStep::Kind::Value:
      out += ".value";
      return;
    case PathStep::Kind::Element:
      out += "[" + std::to_string(step.number) + "]";
      out += step.text;
      return;
  }
}

}  // namespace

std::string path_text(const std::vector<PathStep>& steps) {
  std::string out;
  // With, say, head 3 and tail 2, seven steps print steps 0 to 2, then ".…", then steps 5 and 6.
  // After the jump, i points at the first tail step, which is appended right away.
  const bool elided = steps.size() > kPathHeadSteps + kPathTailSteps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (elided && i == kPathHeadSteps) {
      out += ".\u2026";
      i = steps.size() - kPathTailSteps;
    }
    append_step(steps[i], out);
  }
  return out;
}

}  // namespace stockrill
