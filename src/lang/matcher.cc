#include "lang/matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quillmet {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool placeholderAt(std::string_view templateText, std::size_t position) {
  return position + 1 < templateText.size() && templateText[position] == '%' &&
         isDigit(templateText[position + 1]);
}

// Where the next placeholder at or after the position starts, or the end of
// the template.
std::size_t nextPlaceholder(std::string_view templateText, std::size_t position) {
  for (;;) {
    position = templateText.find('%', position);
    if (position == std::string_view::npos) {
      return templateText.size();
    }
    if (placeholderAt(templateText, position)) {
      return position;
    }
    ++position;
  }
}

void writeField(std::string_view field, char* buffer, std::size_t capacity) {
  if (capacity == 0) {
    return;
  }
  const std::size_t length = field.size() < capacity ? field.size() : capacity - 1;
  std::memcpy(buffer, field.data(), length);
  buffer[length] = '\0';
}

}  // namespace

bool matchTemplate(std::string_view templateText, std::string_view text,
                   char fieldNumber, char* buffer, std::size_t capacity) {
  const bool wantField = buffer != nullptr && fieldNumber != 0;
  if (buffer != nullptr && capacity > 0) {
    buffer[0] = '\0';
  }
  std::size_t t = 0;
  std::size_t x = 0;
  while (t < templateText.size() && x < text.size()) {
    if (!placeholderAt(templateText, t)) {
      if (templateText[t] != text[x]) {
        return false;
      }
      ++t;
      ++x;
      continue;
    }
    const bool wanted = wantField && templateText[t + 1] == fieldNumber;
    const std::size_t literalStart = t + 2;
    const std::size_t literalEnd = nextPlaceholder(templateText, literalStart);
    const std::string_view literal =
        templateText.substr(literalStart, literalEnd - literalStart);
    if (literalEnd == templateText.size()) {
      // The last placeholder takes everything up to the trailing literal,
      // which must end the text.
      const std::size_t rest = text.size() - x;
      if (rest < literal.size() ||
          text.substr(text.size() - literal.size()) != literal) {
        return false;
      }
      if (wanted) {
        writeField(text.substr(x, rest - literal.size()), buffer, capacity);
      }
      return true;
    }
    // An inner placeholder ends at the first occurrence of its literal.
    const std::size_t found = text.find(literal, x);
    if (found == std::string_view::npos) {
      return false;
    }
    if (wanted) {
      writeField(text.substr(x, found - x), buffer, capacity);
    }
    x = found + literal.size();
    t = literalEnd;
  }
  if (t == templateText.size()) {
    return x == text.size();
  }
  // The text has ended: placeholders left over stand for empty fields.
  while (placeholderAt(templateText, t)) {
    t += 2;
  }
  return t == templateText.size();
}


bool matchesCategory(std::string_view& line, const CategoryTable& table,
                     int category) {
  if (!cutLineEnd(line)) {
    return false;
  }
  if (category < 0 || category >= kCategoryCount) {
    return false;
  }
  const std::string_view text = messageText(line);
  for (const std::string& templateText :
       table.templates[static_cast<std::size_t>(category)]) {
    if (matchTemplate(templateText, text)) {
      return true;
    }
  }
  return false;
}

namespace {

// The first occurrence of a literal in the text from a position on; an
// empty literal is found at the position itself.
std::size_t findLiteral(std::string_view text, std::string_view literal, std::size_t from) {
  if (literal.empty()) return from;
  const char first = literal.front();
  const char* const end = text.data() + text.size();
  const char* at = text.data() + from;
  while (static_cast<std::size_t>(end - at) >= literal.size()) {
    const std::size_t starts = static_cast<std::size_t>(end - at) - literal.size() + 1;
    at = static_cast<const char*>(std::memchr(at, first, starts));
    if (at == nullptr) return std::string_view::npos;
    if (CompiledTemplate::sameBytes(at + 1, literal.data() + 1, literal.size() - 1)) {
      return static_cast<std::size_t>(at - text.data());
    }
    ++at;
  }
  return std::string_view::npos;
}

// Where a match puts its fields: nowhere, into buffers, or as spans.
struct NoFields {
  void operator()(char, std::string_view) const {}
};

struct IntoBuffers {
  std::span<const FieldRequest> fields;
  void operator()(char number, std::string_view value) const {
    for (const FieldRequest& field : fields) {
      if (field.number == number) writeField(value, field.buffer, field.capacity);
    }
  }
};

struct IntoSpans {
  MatchFields& fields;
  void operator()(char number, std::string_view value) const {
    fields.set(static_cast<unsigned>(number - '0'), value);
  }
};

}  // namespace

CompiledTemplate::CompiledTemplate(std::string_view templateText) {
  std::size_t t = nextPlaceholder(templateText, 0);
  leading_ = templateText.substr(0, t);
  minimumLength_ = leading_.size();
  while (t < templateText.size()) {
    const std::size_t literalStart = t + 2;
    const std::size_t literalEnd = nextPlaceholder(templateText, literalStart);
    const std::string_view literal = templateText.substr(literalStart, literalEnd - literalStart);
    placeholders_.push_back({templateText[t + 1], literal, false});
    minimumLength_ += literal.size();
    t = literalEnd;
  }
  bool placeholdersOnly = true;
  for (auto placeholder = placeholders_.rbegin(); placeholder != placeholders_.rend();
       ++placeholder) {
    placeholdersOnly = placeholdersOnly && placeholder->literal.empty();
    placeholder->restIsPlaceholdersOnly = placeholdersOnly;
  }
  const std::size_t headLength = std::min(leading_.size(), sizeof head_);
  char bytes[sizeof head_] = {};
  char ones[sizeof headMask_] = {};
  std::memcpy(bytes, leading_.data(), headLength);
  std::memset(ones, 0xFF, headLength);
  head_ = loadWord(bytes);
  headMask_ = loadWord(ones);
  if (placeholders_.empty()) {
    shape_ = Shape::literalOnly;
  } else if (placeholders_.size() == 1 && placeholders_.front().literal.empty()) {
    shape_ = Shape::oneLastField;
    lastFieldIndex_ = static_cast<std::uint8_t>(placeholders_.front().number - '0');
  }
}

bool CompiledTemplate::match(std::string_view text, char fieldNumber, char* buffer,
                             std::size_t capacity) const {
  if (buffer == nullptr) {
    return match(text, std::span<const FieldRequest>());
  }
  const FieldRequest field{fieldNumber, buffer, capacity};
  return match(text, std::span<const FieldRequest>(&field, 1));
}

// A text that begins otherwise fails within the leading literal, before
// any field is known.
bool CompiledTemplate::beginsWithLeadingLiteral(std::string_view text) const {
  if (text.size() < leading_.size()) return false;
  if (text.size() >= sizeof head_ ? (loadWord(text.data()) & headMask_) != head_
                                  : text.substr(0, leading_.size()) != leading_) {
    return false;
  }
  return leading_.size() <= sizeof head_ ||
         CompiledTemplate::sameBytes(text.data() + sizeof head_, leading_.data() + sizeof head_,
                   leading_.size() - sizeof head_);
}

bool CompiledTemplate::match(std::string_view text, std::span<const FieldRequest> fields) const {
  bool wantField = false;
  for (const FieldRequest& field : fields) {
    if (field.capacity > 0) field.buffer[0] = '\0';
    wantField = wantField || field.number != 0;
  }
  // One too short for the ordinary characters fails too, but maybe after
  // some fields, which a caller asking for one sees.
  if (!wantField) return beginsWithLeadingLiteral(text) && matchAfterLeadingLiteral(text);
  return beginsWithLeadingLiteral(text) && matchRest(text, IntoBuffers{fields});
}

bool CompiledTemplate::match(std::string_view text, MatchFields& fields) const {
  fields.clear();
  return beginsWithLeadingLiteral(text) && matchRest(text, IntoSpans{fields});
}

bool CompiledTemplate::matchRestWithoutFields(std::string_view text) const {
  return text.size() >= minimumLength_ && matchRest(text, NoFields());
}

bool CompiledTemplate::matchRestIntoFields(std::string_view text, MatchFields& fields) const {
  return matchRest(text, IntoSpans{fields});
}

// The part of a match after the leading literal, which the text is known
// to begin with; each field is handed to write as soon as it is known.
template <typename Write>
bool CompiledTemplate::matchRest(std::string_view text, const Write& write) const {
  const char* at = text.data() + leading_.size();
  const char* const end = text.data() + text.size();
  if (placeholders_.empty()) return at == end;
  const Placeholder* placeholder = placeholders_.data();
  const Placeholder* const last = placeholder + placeholders_.size() - 1;
  for (;; ++placeholder) {
    // The text ends at a placeholder: the fields left are empty, and the
    // template may hold nothing but placeholders from here on.
    if (at == end) return placeholder->restIsPlaceholdersOnly;
    const std::string_view literal = placeholder->literal;
    const std::size_t rest = static_cast<std::size_t>(end - at);
    if (placeholder == last) {
      // The last placeholder takes everything up to the trailing literal,
      // which must end the text.
      if (rest < literal.size() ||
          !sameBytes(end - literal.size(), literal.data(), literal.size())) {
        return false;
      }
      write(placeholder->number, std::string_view(at, rest - literal.size()));
      return true;
    }
    // An inner placeholder ends at the first occurrence of its literal.
    const std::size_t found = findLiteral(std::string_view(at, rest), literal, 0);
    if (found == std::string_view::npos) return false;
    write(placeholder->number, std::string_view(at, found));
    at += found + literal.size();
  }
}

CategoryMatcher::CategoryMatcher(const CategoryTable& table, std::uint32_t identified)
    : nodes_(1), identified_(identified) {
  for (int category = 0; category < kCategoryCount; ++category) {
    auto& compiled = templates_[static_cast<std::size_t>(category)];
    const auto& texts = table.templates[static_cast<std::size_t>(category)];
    compiled.reserve(texts.size());  // the tree points into it
    for (const std::string& templateText : texts) {
      const CompiledTemplate& entry = compiled.emplace_back(templateText);
      std::string_view rest = entry.leadingLiteral();
      std::size_t node = 0;
      while (!rest.empty()) {
        std::size_t next = 0;
        for (const std::size_t child : nodes_[node].children) {
          if (nodes_[child].label.front() == rest.front()) next = child;
        }
        if (next == 0) {
          // A new branch holds the whole rest of the literal.
          next = nodes_.size();
          nodes_.push_back({std::string(rest), {}, {}});
          nodes_[node].children.push_back(next);
          rest = {};
          node = next;
          break;
        }
        const std::string& label = nodes_[next].label;
        std::size_t common = 0;
        while (common < label.size() && common < rest.size() && label[common] == rest[common]) {
          ++common;
        }
        if (common < label.size()) {
          // The literal leaves the label part way: split the node there.
          Node tail{label.substr(common), std::move(nodes_[next].complete),
                    std::move(nodes_[next].children)};
          nodes_[next].label.resize(common);
          nodes_[next].complete.clear();
          nodes_[next].children = {nodes_.size()};
          nodes_.push_back(std::move(tail));
        }
        rest.remove_prefix(common);
        node = next;
      }
      nodes_[node].complete.push_back({category, &entry, &entry == compiled.data()});
    }
  }
  for (Node& node : nodes_) {
    const std::size_t headLength = std::min(node.label.size(), sizeof node.head);
    char bytes[sizeof node.head] = {};
    char ones[sizeof node.headMask] = {};
    std::memcpy(bytes, node.label.data(), headLength);
    std::memset(ones, 0xFF, headLength);
    node.head = CompiledTemplate::loadWord(bytes);
    node.headMask = CompiledTemplate::loadWord(ones);
    for (const std::size_t child : node.children) {
      node.childByFirstByte[static_cast<unsigned char>(nodes_[child].label.front())] =
          static_cast<std::uint16_t>(child);
    }
  }
  // Parents come before their children only for nodes that were never
  // split, so the reach and the depth are handed down from the root.
  std::vector<std::size_t> pending{0};
  while (!pending.empty()) {
    const std::size_t node = pending.back();
    pending.pop_back();
    Node& here = nodes_[node];
    here.inReach.insert(here.inReach.end(), here.complete.begin(), here.complete.end());
    for (const Candidate& candidate : here.complete) {
      here.categoriesInReach |= 1u << candidate.category;
    }
    for (const std::size_t child : here.children) {
      nodes_[child].inReach = here.inReach;
      nodes_[child].categoriesInReach = here.categoriesInReach;
      nodes_[child].depth = here.depth + nodes_[child].label.size();
      pending.push_back(child);
    }
  }
  buildWalkStarts();
}

void CategoryMatcher::buildWalkStarts() {
  // Too many nodes to mark: every walk starts at the root.
  if (nodes_.size() >= kWalkEnds) {
    walkStarts_.assign(256 * 256, 0);
    return;
  }
  walkStarts_.assign(256 * 256, kWalkEnds);
  for (const std::size_t child : nodes_[0].children) {
    const auto first = static_cast<unsigned char>(nodes_[child].label.front());
    for (unsigned second = 0; second < 256; ++second) {
      walkStarts_[first | second << 8] = walkStartOf(first, static_cast<unsigned char>(second));
    }
  }
}

std::uint16_t CategoryMatcher::walkStartOf(unsigned char first, unsigned char second) const {
  const auto childOf = [this](std::size_t node, unsigned char byte) -> std::size_t {
    return nodes_[node].childByFirstByte[byte];
  };
  const auto start = [](std::size_t node, bool ends) {
    return static_cast<std::uint16_t>(node | (ends ? kWalkEnds : 0));
  };
  const std::size_t child = childOf(0, first);
  if (child == 0) return start(0, true);
  const std::string& label = nodes_[child].label;
  if (label.size() >= 2) {
    // The label either ends with the second byte, or goes on to bytes
    // that only the whole text can tell.
    if (label[1] != static_cast<char>(second)) return start(0, true);
    return label.size() == 2 ? start(child, false) : start(0, false);
  }
  const std::size_t grandchild = childOf(child, second);
  if (grandchild == 0) return start(child, true);
  return nodes_[grandchild].label.size() == 1 ? start(grandchild, false) : start(child, false);
}

void CategoryMatcher::takeMissingFields(std::string_view text, std::uint32_t missing,
                                        CategoryFields* fields) const {
  for (; missing != 0; missing &= missing - 1) {
    const int category = std::countr_zero(missing);
    matchFirstTemplate(category, text, fields->start(category));
  }
}

bool CategoryMatcher::matchFirstTemplate(int category, std::string_view text,
                                         std::span<const FieldRequest> fields) const {
  for (const FieldRequest& field : fields) {
    if (field.capacity > 0) field.buffer[0] = '\0';
  }
  if (category < 0 || category >= kCategoryCount) {
    return false;
  }
  const std::vector<CompiledTemplate>& templates = templates_[static_cast<std::size_t>(category)];
  return !templates.empty() && templates.front().match(text, fields);
}

bool CategoryMatcher::matchFirstTemplate(int category, std::string_view text,
                                         MatchFields& fields) const {
  fields.clear();
  if (category < 0 || category >= kCategoryCount) return false;
  const std::vector<CompiledTemplate>& templates = templates_[static_cast<std::size_t>(category)];
  return !templates.empty() && templates.front().match(text, fields);
}

int CategoryMatcher::firstMatchingTemplate(int category, std::string_view text,
                                           std::span<const FieldRequest> fields) const {
  for (const FieldRequest& field : fields) {
    if (field.capacity > 0) field.buffer[0] = '\0';
  }
  if (category < 0 || category >= kCategoryCount) return -1;
  const Node& reached = nodes_[deepestNode(text)];
  if (((reached.categoriesInReach >> category) & 1u) == 0) return -1;
  // The templates in reach come in the order of the tree, not of the
  // table: the lowest index that matches is the first.
  const CompiledTemplate* const first = templates_[static_cast<std::size_t>(category)].data();
  std::ptrdiff_t found = -1;
  for (const Candidate& candidate : reached.inReach) {
    if (candidate.category != category) continue;
    const std::ptrdiff_t index = candidate.compiled - first;
    if ((found < 0 || index < found) && candidate.compiled->matchAfterLeadingLiteral(text)) {
      found = index;
    }
  }
  if (found >= 0 && !fields.empty()) first[found].match(text, fields);
  return static_cast<int>(found);
}

}  // namespace quillmet
