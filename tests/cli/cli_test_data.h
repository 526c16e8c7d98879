#pragma once

// Test data for pavek-cli runs and readers of what it prints.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace pavek::test {

// Bytes that do not compress, the same for the same seed.
inline std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// The tab-separated cells of one line of `list`.
inline std::vector<std::string> tabCells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream cut(line);
  std::string cell;
  while (std::getline(cut, cell, '\t')) cells.push_back(cell);
  return cells;
}

// The cells of each line `list` printed.
inline std::vector<std::vector<std::string>> listedRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) rows.push_back(tabCells(line));
  return rows;
}

}  // namespace pavek::test
