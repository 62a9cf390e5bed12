/*
 * Builds the nesting-depth error and renders errors as text, labelled by kind, and failures as
 * text prefixed with their offset.
 */
#include "reader/save_read_error.hpp"

#include "reader/nesting.hpp"

namespace stockrill {

SaveReadError SaveReadError::nesting_too_deep() {
  SaveReadError error{Kind::Other, "nesting deeper than " + std::to_string(kMaxNesting) +
                                       " levels (properties, texts or type names)"};
  // Marks the error as ending the whole read. The other factories leave this flag false.
  error.ends_read_ = true;
  return error;
}

std::string SaveReadError::to_string() const {
  switch (kind_) {
    case Kind::UnknownPropertyType:
      return "unknown property type: " + payload_;
    case Kind::UnknownVecType:
      return "unknown vec type: " + payload_;
    case Kind::Io:
      return "io error: " + payload_;
    case Kind::Other:
      break;
  }
  // Other carries its message bare, with no label in front.
  return payload_;
}

std::string SaveReadFailure::to_string() const {
  return "at offset " + std::to_string(offset) + ": " + error.to_string();
}

}  // namespace stockrill
