#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::linux_platform {

// The lines of a text as views into it, without their '\n'; a last line without
// one is a line all the same, and a final '\n' starts no empty line. Walking them
// copies and allocates nothing, so the per-sample readers of /proc use it too.
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = const std::string_view&;

    iterator() = default;
    reference operator*() const { return line_; }
    pointer operator->() const { return &line_; }
    iterator& operator++() {
      take(rest_);
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.line_.data() == b.line_.data() && a.atEnd_ == b.atEnd_;
    }

   private:
    friend class TextLines;
    explicit iterator(std::string_view text) { take(text); }
    // Makes the line that `text` starts with the current one.
    void take(std::string_view text) {
      atEnd_ = text.empty();
      const std::size_t end = text.find('\n');
      line_ = atEnd_ ? std::string_view() : text.substr(0, end);
      rest_ = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }

    std::string_view line_;
    std::string_view rest_;
    bool atEnd_ = true;
  };

  iterator begin() const { return iterator(text_); }
  iterator end() const { return iterator(); }

 private:
  std::string_view text_;
};

// The same lines as strings of their own, for editors that change them.
std::vector<std::string> linesOf(std::string_view text);

}  // namespace velmora::linux_platform
