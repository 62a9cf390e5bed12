#pragma once

#include <compare>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stockrill {

// An immutable text whose copies share one allocation: an item code that thousands of records
// hold is stored once (see SharedTexts). It stands for its text: it converts to a view of it and
// compares as it does.
class SharedText {
 public:
  SharedText() = default;
  // A text of its own, shared by the copies made of it from now on.
  SharedText(std::string_view text)  // NOLINT(google-explicit-constructor): stands for its text
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}         // NOLINT: as above
  SharedText(const std::string& text) : SharedText(std::string_view(text)) {}  // NOLINT: as above

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT: as above
  bool empty() const { return view().empty(); }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
    return a.view() <=> b.view();
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// Hands out one SharedText for each distinct text it is given, for as long as it lives.
class SharedTexts {
 public:
  SharedText share(std::string_view text) {
    const auto found = texts_.find(text);
    if (found != texts_.end()) return found->second;
    SharedText shared(text);
    texts_.emplace(shared.view(), shared);
    return shared;
  }

 private:
  // Keyed by views of the texts they map to.
  std::unordered_map<std::string_view, SharedText> texts_;
};

}  // namespace stockrill
