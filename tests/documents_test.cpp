// The file tables of the manual pages and the READMEs against the catalogue: each disk's files
// in cut order with their lengths, so that a new row or a changed length cannot leave the
// documents behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "extract/catalogue.h"

namespace d88test {
namespace {

// A file's name and its length in bytes.
using FileTable = std::vector<std::pair<std::string, long>>;
using Rows = std::vector<std::vector<std::string>>;

// Each disk's files as the tool cuts them; disks without files have no table.
std::vector<FileTable> CatalogueTables() {
  std::vector<FileTable> tables;
  for (const extract::DiskKind& disk : extract::kDiskKinds) {
    FileTable files;
    extract::ForEachFile(disk, [&files](const char* name, const extract::Extent& extent) {
      files.emplace_back(name, extent.length);
    });
    if (!files.empty()) {
      tables.push_back(files);
    }
  }
  return tables;
}

std::vector<std::string> ReadLines(const char* relative) {
  std::ifstream in(std::filesystem::path(D88CUT_SOURCE_DIR) / relative, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << relative;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Trim(const std::string& text) {
  const auto blank = [](unsigned char ch) { return std::isspace(ch) != 0; };
  const auto begin = std::find_if_not(text.begin(), text.end(), blank);
  const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> cells;
  std::istringstream in(text);
  for (std::string cell; std::getline(in, cell, separator);) {
    cells.push_back(Trim(cell));
  }
  return cells;
}

// A length as the documents write it, with or without thousands separators; -1 if it is none.
long Length(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  if (text.empty() || !std::all_of(text.begin(), text.end(),
                                   [](unsigned char ch) { return std::isdigit(ch) != 0; })) {
    return -1;
  }
  return std::stol(text);
}

bool IsFileName(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char ch) {
    return std::isupper(ch) != 0 || std::isdigit(ch) != 0;
  });
}

// Rows of name-length pairs, read down each column of pairs and then the next, as the documents
// lay the files out; empty when the table holds anything but such pairs.
FileTable ReadDownColumns(const Rows& rows) {
  std::size_t pairs = 0;
  for (const std::vector<std::string>& row : rows) {
    pairs = std::max(pairs, (row.size() + 1) / 2);
  }
  FileTable files;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    for (const std::vector<std::string>& row : rows) {
      const std::string name = 2 * pair < row.size() ? row[2 * pair] : "";
      const std::string length = 2 * pair + 1 < row.size() ? row[2 * pair + 1] : "";
      if (name.empty() && length.empty()) {
        continue;  // the shorter last column
      }
      if (!IsFileName(name) || Length(length) < 0) {
        return {};
      }
      files.emplace_back(name, Length(length));
    }
  }
  return files;
}

void KeepFileTable(const Rows& rows, std::vector<FileTable>& tables) {
  FileTable files = ReadDownColumns(rows);
  if (!files.empty()) {
    tables.push_back(files);
  }
}

// The file tables of a manual page: tbl tables (.TS to .TE), cells separated by tabs, after the
// format lines, the last of which ends with a full stop.
std::vector<FileTable> ManualTables(const std::vector<std::string>& lines) {
  enum class At { kText, kFormat, kRows };
  std::vector<FileTable> tables;
  Rows rows;
  At at = At::kText;
  for (const std::string& line : lines) {
    if (at == At::kText) {
      at = line.rfind(".TS", 0) == 0 ? At::kFormat : At::kText;
    } else if (line.rfind(".TE", 0) == 0) {
      KeepFileTable(rows, tables);
      rows.clear();
      at = At::kText;
    } else if (at == At::kFormat) {
      at = !line.empty() && line.back() == '.' ? At::kRows : At::kFormat;
    } else {
      rows.push_back(Split(line, '\t'));
    }
  }
  return tables;
}

// The file tables of a Markdown page: runs of lines that start with "|", the first its header and
// the second the line of dashes under it.
std::vector<FileTable> MarkdownTables(const std::vector<std::string>& lines) {
  std::vector<FileTable> tables;
  Rows rows;
  for (std::size_t i = 0; i <= lines.size(); ++i) {
    const std::string line = i < lines.size() ? Trim(lines[i]) : "";
    if (!line.empty() && line.front() == '|') {
      // The cells between the first and the last bar.
      const std::string inner =
          line.substr(1, line.size() > 1 && line.back() == '|' ? line.size() - 2 : line.size() - 1);
      rows.push_back(Split(inner, '|'));
      continue;
    }
    if (rows.size() > 2) {
      KeepFileTable(Rows(rows.begin() + 2, rows.end()), tables);
    }
    rows.clear();
  }
  return tables;
}

TEST(Documents, ListEveryDisksFilesAsTheCatalogueHasThem) {
  const std::vector<FileTable> expected = CatalogueTables();
  ASSERT_FALSE(expected.empty());
  struct Case {
    const char* document;
    bool manual;  // a manual page, or Markdown
  };
  for (const Case& c : {Case{"doc/d88cut.1", true}, Case{"doc/ja/d88cut.1", true},
                        Case{"README.md", false}, Case{"README.ja.md", false}}) {
    SCOPED_TRACE(c.document);
    const std::vector<std::string> lines = ReadLines(c.document);
    EXPECT_EQ(c.manual ? ManualTables(lines) : MarkdownTables(lines), expected);
  }
}

// The readers find a table laid out down its columns and pass over tables of anything else, so
// that the comparison above fails for a wrong document rather than for a reader that reads
// nothing.
TEST(Documents, TablesAreReadDownTheirColumns) {
  const std::vector<std::string> manual = {".TH X", ".TS", "l r l r.", "AB\t1\tCD\t3",  "EF\t2",
                                           ".TE",   ".TS", "l l.",     "0\tnot a file", ".TE"};
  const FileTable files = {{"AB", 1}, {"EF", 2}, {"CD", 3}};
  EXPECT_EQ(ManualTables(manual), std::vector<FileTable>{files});
  const std::vector<std::string> markdown = {"| File | Bytes | File | Bytes |",
                                             "|---|---|---|---|",
                                             "| AB | 1 | CD | 3 |",
                                             "| EF | 2 | | |",
                                             "",
                                             "| Status | Meaning |",
                                             "|---|---|",
                                             "| 0 | fine |",
                                             "",
                                             "| File | Bytes |",
                                             "|---|---|",
                                             "| GH | 1,024 |"};
  EXPECT_EQ(MarkdownTables(markdown), (std::vector<FileTable>{files, {{"GH", 1024}}}));
}

}  // namespace
}  // namespace d88test
