// The boxed tables of the text reports: a line of headings and rows of
// cells between rules of code page 437 box-drawing characters. One width
// per column draws the rules, the headings and every row, so that they
// line up; a cell wider than its column pushes the rest of its line out.
#ifndef QUILLMET_REPORT_TEXT_TABLE_H_
#define QUILLMET_REPORT_TEXT_TABLE_H_

#include <array>
#include <cstddef>

#include "report/report_output.h"

namespace quillmet {

// The widest line that stays whole on a screen of 80 columns.
inline constexpr int kScreenLineWidth = 79;

// How a table takes its widths: those of a day's report, or each column as
// wide as the figures of its cells need, as a period's tables do.
enum class ColumnWidths { fixed, fitFigures };

enum class CellAlign { left, right };

struct TableColumn {
  const char* heading;
  int width;  // the characters between the column's lines
  CellAlign align = CellAlign::right;
  // Shown in the rule under the headings, after its first line character.
  const char* headingMark = "";
};

// The line between two cells, or at the left of a row.
inline constexpr char kColumnLine = '\xB3';

class TextTable {
 public:
  static constexpr std::size_t kMostColumns = 24;
  static constexpr std::size_t kHeadingSize = 16;

  TextTable() = default;
  template <std::size_t N>
  explicit TextTable(const TableColumn (&columns)[N]) {
    for (const TableColumn& column : columns) addColumn(column);
  }

  // Adds a column on the right; its heading is copied. Columns beyond
  // kMostColumns are left out.
  void addColumn(const TableColumn& column);

  std::size_t columnCount() const { return count_; }
  int columnWidth(std::size_t column) const { return columns_[column].width; }
  // Widens the column, where it is narrower, to hold a cell of `length`
  // characters.
  void fit(std::size_t column, std::size_t length);
  // Narrows the column, down to `narrowest`, until the lines are no wider
  // than `lineWidth`.
  void narrowTo(std::size_t column, int narrowest, int lineWidth);
  // The characters of every line: the columns and the lines around them.
  int lineWidth() const;

  // Whole lines, each with its line end.
  void printTop(ReportOutput& out) const;
  void printHeadings(ReportOutput& out) const;
  // The rule under the headings, with their marks.
  void printHeadingRule(ReportOutput& out) const;
  void printSeparator(ReportOutput& out) const;
  void printBottom(ReportOutput& out) const;

  // A row is its left line, then each cell followed by the line to its
  // right; either line may be a mark in the line's place. The caller ends
  // the row.
  void printRowStart(ReportOutput& out, char edge = kColumnLine) const;
  void printCell(ReportOutput& out, std::size_t column, const char* text,
                 char edge = kColumnLine) const;

 private:
  struct Column {
    char heading[kHeadingSize] = {};
    int width = 0;
    CellAlign align = CellAlign::right;
    const char* headingMark = "";
  };

  void printRule(ReportOutput& out, char left, char joint, char right, bool marks) const;

  std::array<Column, kMostColumns> columns_{};
  std::size_t count_ = 0;
};

}  // namespace quillmet

#endif  // QUILLMET_REPORT_TEXT_TABLE_H_
