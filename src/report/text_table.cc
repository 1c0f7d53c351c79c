/*
 * Lays out and draws boxed tables from one stored width per column. The columns are added first,
 * then widened by fit and, if the line is too long, cut back by narrowTo. This has to be done
 * before the first line is printed, since rules, headings and cells read the widths as they stand,
 * and a later change would break their alignment.
 */
#include "report/text_table.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace quillmet {

namespace {

constexpr char kHorizontal = '\xC4';

void writeByte(ReportOutput& out, char byte) { out.write(std::string_view(&byte, 1)); }

// Writes at most 32 characters at a time, so 40 go out as 32 and 8; a count of zero or less writes
// nothing.
void writeHorizontal(ReportOutput& out, int count) {
  static constexpr char kRun[] =
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
  constexpr int kRunLength = static_cast<int>(sizeof kRun) - 1;
  for (; count > 0; count -= kRunLength) {
    out.write(std::string_view(kRun, static_cast<std::size_t>(count < kRunLength ? count : kRunLength)));
  }
}

}  // namespace

void TextTable::addColumn(const TableColumn& column) {
  if (count_ == kMostColumns) return;
  Column& added = columns_[count_++];
  // A heading is cut at 15 characters, which leaves room for the terminator.
  std::snprintf(added.heading, sizeof added.heading, "%s", column.heading);
  added.width = column.width;
  added.align = column.align;
  // Only the pointer is kept, so the mark's text must outlive the table.
  added.headingMark = column.headingMark;
}

void TextTable::fit(std::size_t column, std::size_t length) {
  int& width = columns_[column].width;
  if (length > static_cast<std::size_t>(width)) width = static_cast<int>(length);
}

// For a limit of 79, a line of 83 takes a column of 18 down to 14. A line of 88 would need 9, but
// with a narrowest width of 11 it stops there, and the line stays at 81.
void TextTable::narrowTo(std::size_t column, int narrowest, int lineWidth) {
  int& width = columns_[column].width;
  const int excess = this->lineWidth() - lineWidth;
  if (excess <= 0 || width <= narrowest) return;
  width = width - excess < narrowest ? narrowest : width - excess;
}

int TextTable::lineWidth() const {
  int width = 1;
  for (std::size_t i = 0; i < count_; ++i) width += columns_[i].width + 1;
  return width;
}

void TextTable::printRule(ReportOutput& out, char left, char joint, char right,
                          bool marks) const {
  writeByte(out, left);
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) writeByte(out, joint);
    const Column& column = columns_[i];
    const int mark = marks ? static_cast<int>(std::strlen(column.headingMark)) : 0;
    // A mark needs one line character before it: "Max" in a width of 5 has one on each side, while
    // in a width of 3 it is left out.
    if (mark == 0 || mark + 1 > column.width) {
      writeHorizontal(out, column.width);
      continue;
    }
    writeHorizontal(out, 1);
    out.write(column.headingMark);
    writeHorizontal(out, column.width - 1 - mark);
  }
  writeByte(out, right);
  out.write("\n");
}

void TextTable::printTop(ReportOutput& out) const {
  printRule(out, '\xDA', '\xC2', '\xBF', false);
}

void TextTable::printHeadings(ReportOutput& out) const {
  printRowStart(out);
  for (std::size_t i = 0; i < count_; ++i) {
    out.print("%-*s", columns_[i].width, columns_[i].heading);
    writeByte(out, kColumnLine);
  }
  out.write("\n");
}

void TextTable::printHeadingRule(ReportOutput& out) const {
  printRule(out, '\xC3', '\xC5', '\xB4', true);
}

void TextTable::printSeparator(ReportOutput& out) const {
  printRule(out, '\xC3', '\xC5', '\xB4', false);
}

void TextTable::printBottom(ReportOutput& out) const {
  printRule(out, '\xC0', '\xC1', '\xD9', false);
}

void TextTable::printRowStart(ReportOutput& out, char edge) const { writeByte(out, edge); }

void TextTable::printCell(ReportOutput& out, std::size_t column, const char* text,
                          char edge) const {
  // The index is not checked, so it must be below columnCount(). Padding counts code page bytes,
  // one per character, before any translation to UTF-8.
  const Column& cell = columns_[column];
  if (cell.align == CellAlign::left) {
    out.print("%-*s", cell.width, text);
  } else {
    out.print("%*s", cell.width, text);
  }
  writeByte(out, edge);
}

}  // namespace quillmet
