// Matching log message texts against language-file templates, in which "%"
// and a digit stand for a variable field.
#ifndef QUILLMET_LANG_MATCHER_H_
#define QUILLMET_LANG_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "lang/language_file.h"

namespace quillmet {

// True when the template matches the whole text. When a buffer is given it
// is emptied first, and the field of each placeholder numbered fieldNumber
// ('0'..'9') is written into it as soon as it is known; a field longer than
// the buffer keeps its first capacity - 1 bytes. Nothing is allocated.
bool matchTemplate(std::string_view templateText, std::string_view text,
                   char fieldNumber = 0, char* buffer = nullptr,
                   std::size_t capacity = 0);

// The part of a log line that templates are matched against: from its
// eleventh character on; empty for a shorter line.
inline std::string_view messageText(std::string_view line) {
  constexpr std::size_t kMessageColumn = 10;
  return line.size() > kMessageColumn ? std::string_view(line.data() + kMessageColumn,
                                                         line.size() - kMessageColumn)
                                      : std::string_view();
}

// Cuts trailing carriage returns and line feeds off the line; false, with
// the line left as it is, when nothing else is left of it.
inline bool cutLineEnd(std::string_view& line) {
  std::size_t length = line.size();
  // Most lines end in one line feed; most bytes lie above both line-end
  // bytes, which one comparison tells.
  if (length > 0 && line[length - 1] == '\n') --length;
  while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= '\r' &&
         (line[length - 1] == '\r' || line[length - 1] == '\n')) {
    --length;
  }
  if (length == 0) return false;
  line = std::string_view(line.data(), length);
  return true;
}

// True when the line's message text matches any template of the category.
// Trailing carriage returns and line feeds are cut off the line first,
// unless nothing else is left of it.
bool matchesCategory(std::string_view& line, const CategoryTable& table,
                     int category);

// Where each field of a match lies in the text, by placeholder number
// '0'..'9': a field the match did not reach, or whose number the template
// does not have, is empty, and of a number that comes twice the later
// field counts. A field buffer of a given capacity would hold the first
// capacity - 1 bytes of it. Only the numbers set are written, so that
// emptying them is one store.
class MatchFields {
 public:
  std::string_view operator[](char number) const {
    const unsigned index = static_cast<unsigned>(number - '0');
    return ((present_ >> index) & 1u) != 0
               ? std::string_view(spans_[index].data, spans_[index].size)
               : std::string_view();
  }
  void set(unsigned index, std::string_view field) {
    spans_[index] = {field.data(), field.size()};
    present_ = static_cast<std::uint16_t>(present_ | 1u << index);
  }
  void clear() { present_ = 0; }
  bool operator==(const MatchFields& other) const {
    for (char number = '0'; number <= '9'; ++number) {
      if ((*this)[number] != other[number]) return false;
    }
    return true;
  }

 private:
  struct Span {
    const char* data;
    std::size_t size;
  };
  std::uint16_t present_ = 0;  // a bit for each number set
  Span spans_[10];
};

// Where one field of a match goes: the placeholder number, and a buffer
// that is emptied first and then holds the field, cut to capacity - 1.
struct FieldRequest {
  char number;
  char* buffer;
  std::size_t capacity;
};

// A template taken apart once into its leading literal and its
// placeholders with the literal that follows each, so that matching it is a
// comparison and a substring search per placeholder. It matches exactly the
// texts matchTemplate matches, with the same fields.
class CompiledTemplate {
 public:
  explicit CompiledTemplate(std::string_view templateText);

  bool match(std::string_view text, char fieldNumber = 0, char* buffer = nullptr,
             std::size_t capacity = 0) const;
  // Several fields in one pass; each buffer ends as a match for its field
  // alone would leave it.
  bool match(std::string_view text, std::span<const FieldRequest> fields) const;
  // Every field in one pass, as the buffers of all ten numbers would hold
  // them but for their capacity.
  bool match(std::string_view text, MatchFields& fields) const;
  // match for a text known to begin with the leading literal, without
  // fields, or with all of them put into fields, which must be empty.
  // Most templates are a literal alone, or a literal and a field that
  // runs to the end, and are decided here at once.
  bool matchAfterLeadingLiteral(std::string_view text) const {
    if (shape_ == Shape::literalOnly) return text.size() == leading_.size();
    return shape_ == Shape::oneLastField || matchRestWithoutFields(text);
  }
  bool matchAfterLeadingLiteral(std::string_view text, MatchFields& fields) const {
    if (shape_ == Shape::literalOnly) return text.size() == leading_.size();
    if (shape_ == Shape::oneLastField) {
      fields.set(lastFieldIndex_, text.substr(leading_.size()));
      return true;
    }
    return matchRestIntoFields(text, fields);
  }

  static std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  // True when the n bytes at a and at b are the same: a few loads of whole
  // words for the short runs of a template's literals.
  static bool sameBytes(const char* a, const char* b, std::size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
      if (loadWord(a) != loadWord(b)) return false;
    }
    if (n >= 4) {
      std::uint32_t x[2], y[2];
      std::memcpy(&x[0], a, 4);
      std::memcpy(&x[1], a + n - 4, 4);
      std::memcpy(&y[0], b, 4);
      std::memcpy(&y[1], b + n - 4, 4);
      return x[0] == y[0] && x[1] == y[1];
    }
    for (; n > 0; ++a, ++b, --n) {
      if (*a != *b) return false;
    }
    return true;
  }

  std::string_view leadingLiteral() const { return leading_; }

 private:
  bool beginsWithLeadingLiteral(std::string_view text) const;
  bool matchRestWithoutFields(std::string_view text) const;
  bool matchRestIntoFields(std::string_view text, MatchFields& fields) const;
  template <typename Write>
  bool matchRest(std::string_view text, const Write& write) const;

  enum class Shape : std::uint8_t {
    literalOnly,   // no placeholder
    oneLastField,  // one placeholder, at the end
    other,
  };

  struct Placeholder {
    char number;
    std::string_view literal;    // the ordinary characters up to the next placeholder
    bool restIsPlaceholdersOnly;  // no ordinary character from here on
  };
  std::string_view leading_;
  std::vector<Placeholder> placeholders_;
  std::size_t minimumLength_ = 0;  // every ordinary character
  std::uint64_t head_ = 0;      // the first bytes of the leading literal
  std::uint64_t headMask_ = 0;  // which bytes of head_ count
  Shape shape_ = Shape::other;
  std::uint8_t lastFieldIndex_ = 0;  // of oneLastField: its number, from 0
};

// The fields of the first templates of the categories a walk is asked
// for, by category. Only those of the categories the text matched are
// set, and nothing else is, so that one costs nothing to make per line.
class CategoryFields {
 public:
  CategoryFields() {}
  const MatchFields& operator[](int category) const {
    return slots_[static_cast<std::size_t>(category)].fields;
  }
  // Empties the fields of the category and hands them out to be filled.
  MatchFields& start(int category) {
    return *::new (static_cast<void*>(&slots_[static_cast<std::size_t>(category)].fields))
        MatchFields;
  }

 private:
  union Slot {
    Slot() {}
    MatchFields fields;
  };
  std::array<Slot, kCategoryCount> slots_;
};

// The templates of a table made ready for testing many lines. The leading
// literals of all templates form a tree of bytes, so one walk over the
// beginning of a text finds every template it can match, whatever the
// category, and one walk tests a line against several categories at once.
// Its calls leave it as it was, so threads may share one. The table must
// outlive it.
class CategoryMatcher {
 public:
  // identified: a bit for each category whose lines the classification
  // tells apart by the template they match first (firstMatchingTemplate);
  // the matcher carries it for whoever classifies lines with it.
  explicit CategoryMatcher(const CategoryTable& table, std::uint32_t identified = 0);
  CategoryMatcher(const CategoryMatcher&) = delete;  // the tree points into it
  CategoryMatcher& operator=(const CategoryMatcher&) = delete;

  // The same result and the same line-end handling as matchesCategory.
  bool matches(std::string_view& line, int category) const {
    if (!cutLineEnd(line) || category < 0 || category >= kCategoryCount) return false;
    return matchingCategories(line, 1u << category) != 0;
  }

  // A bit for each of the wanted categories whose test on the line, as
  // read with its line end, would be true. It leaves the matcher as it
  // was, so threads may share it for this and for the calls below.
  std::uint32_t matchingCategories(std::string_view line, std::uint32_t wanted) const {
    if (!cutLineEnd(line)) return 0;
    return matchingCategoriesOfText(messageText(line), wanted, 0, nullptr);
  }

  // The same for a message text, and in the same walk, for each category
  // of withFields that the text matches, the fields of that category's
  // first template, as matchFirstTemplate takes them, also when another of
  // its templates is the one that matched. Those of the other categories
  // are not to be read.
  // It runs for every line of a log, and so is written out here.
  std::uint32_t matchingCategoriesOfText(std::string_view text, std::uint32_t wanted,
                                         std::uint32_t withFields,
                                         CategoryFields* fields) const {
    const Node& reached = nodes_[deepestNode(text)];
    const std::uint32_t open = reached.categoriesInReach & wanted;
    return open != 0 ? matchCandidates(reached, text, open, withFields, fields) : 0;
  }

  // matchTemplate with the category's first template, which the values of
  // a line are taken from, for one or several fields, or all of them;
  // false when the category has no template.
  bool matchFirstTemplate(int category, std::string_view text,
                          std::span<const FieldRequest> fields) const;
  bool matchFirstTemplate(int category, std::string_view text, MatchFields& fields) const;

  // Which template of the category a message text is: the index, within
  // the category, of the first template in the table's order that matches
  // it, or -1 when none does. The fields asked for are those of that
  // template's match, empty when there is none. Leaves the matcher as it
  // was, as matchingCategories does.
  int firstMatchingTemplate(int category, std::string_view text,
                            std::span<const FieldRequest> fields = {}) const;
  std::uint32_t identifiedCategories() const { return identified_; }

 private:
  struct Candidate {
    int category;
    const CompiledTemplate* compiled;
    bool first;  // the category's first template
  };
  // A node of the tree: the bytes that lead to it from its parent, the
  // templates whose leading literal ends here, and the nodes below. Chains
  // without a branch are one node, so a walk compares runs of bytes. A
  // walk finds a node by its index, which at a size of a power of two is
  // a shift.
  struct alignas(1024) Node {
    std::string label;
    std::vector<Candidate> complete;
    std::vector<std::size_t> children;
    std::array<std::uint16_t, 256> childByFirstByte{};  // 0: none
    // The templates a walk that ends here can match: those of this node
    // and of every node above it, and a bit for each of their categories.
    std::vector<Candidate> inReach;
    std::uint32_t categoriesInReach = 0;
    // The label's first bytes, and which of them count, so that a walk
    // compares them in one step.
    std::uint64_t head = 0;
    std::uint64_t headMask = 0;
    std::size_t depth = 0;  // the length of the literal from the root to the end of the label
  };
  // Where a walk stands after the first two bytes of a text, by those
  // bytes (the first in the low half): the deepest node whose literal
  // from the root they hold whole, and kWalkEnds when the walk cannot go
  // deeper than that node. Most walks would take one or two steps of a
  // single byte to get there.
  static constexpr std::uint16_t kWalkEnds = 0x8000;
  void buildWalkStarts();
  std::uint16_t walkStartOf(unsigned char first, unsigned char second) const;
  std::size_t deepestNode(std::string_view text) const {
    std::size_t node = 0;
    if (text.size() >= 2) {
      const std::uint16_t start =
          walkStarts_[static_cast<unsigned char>(text[0]) |
                      static_cast<unsigned>(static_cast<unsigned char>(text[1])) << 8];
      node = start & ~kWalkEnds;
      if ((start & kWalkEnds) != 0) return node;
      text.remove_prefix(nodes_[node].depth);
    }
    while (!text.empty()) {
      const std::size_t next =
          nodes_[node].childByFirstByte[static_cast<unsigned char>(text.front())];
      if (next == 0) break;
      const Node& child = nodes_[next];
      const std::size_t length = child.label.size();
      if (text.size() >= sizeof child.head) {
        // A label no longer than its first bytes fits in the text.
        if (((CompiledTemplate::loadWord(text.data()) ^ child.head) & child.headMask) != 0 ||
            (length > sizeof child.head &&
             (length > text.size() ||
              !CompiledTemplate::sameBytes(child.label.data() + sizeof child.head,
                                           text.data() + sizeof child.head,
                                           length - sizeof child.head)))) {
          break;
        }
      } else if (length > text.size() ||
                 !CompiledTemplate::sameBytes(child.label.data() + 1, text.data() + 1,
                                              length - 1)) {
        break;  // the first byte chose the child
      }
      text.remove_prefix(length);
      node = next;
    }
    return node;
  }
  // The test of the candidates in reach of a walk, of the open categories.
  std::uint32_t matchCandidates(const Node& reached, std::string_view text, std::uint32_t open,
                                std::uint32_t withFields, CategoryFields* fields) const {
    // Most nodes a walk ends at hold one template in reach, whose category
    // is then the one open.
    if (reached.inReach.size() == 1) {
      const Candidate& only = reached.inReach.front();
      if (only.first && (withFields & open) != 0) {
        return only.compiled->matchAfterLeadingLiteral(text, fields->start(only.category)) ? open
                                                                                          : 0;
      }
      if (!only.compiled->matchAfterLeadingLiteral(text)) return 0;
      if ((withFields & open) != 0) takeMissingFields(text, open, fields);
      return open;
    }
    std::uint32_t found = 0;
    std::uint32_t captured = 0;  // the categories whose first template was matched with fields
    for (const Candidate& candidate : reached.inReach) {
      const std::uint32_t bit = 1u << candidate.category;
      if ((open & bit) == 0) continue;
      bool matched = false;
      if (candidate.first && (withFields & bit) != 0) {
        matched =
            candidate.compiled->matchAfterLeadingLiteral(text, fields->start(candidate.category));
        captured |= bit;
      } else {
        matched = candidate.compiled->matchAfterLeadingLiteral(text);
      }
      if (matched) {
        found |= bit;
        open &= ~bit;
        if (open == 0) break;
      }
    }
    // Another template of the category matched before the walk came to
    // the first one, or the text does not begin as the first one does.
    const std::uint32_t missing = found & withFields & ~captured;
    if (missing != 0) takeMissingFields(text, missing, fields);
    return found;
  }
  void takeMissingFields(std::string_view text, std::uint32_t missing,
                         CategoryFields* fields) const;

  std::array<std::vector<CompiledTemplate>, kCategoryCount> templates_;  // as in the table
  std::vector<Node> nodes_;  // nodes_[0] is the root
  std::vector<std::uint16_t> walkStarts_;
  std::uint32_t identified_;
};

}  // namespace quillmet

#endif  // QUILLMET_LANG_MATCHER_H_
