// Names of the numbered output files: the number and an underscore go in front
// of the file part of a name, after its directories (7 and work.txt give
// 7_work.txt; 12 and a\b\c give a\b\12_c).
#pragma once

#include <cstdint>
#include <string>

// Both '\' and '/' separate directories, so names of either system work.
std::string makeNumberedName(int32_t number, const std::string& source);
std::string makeNumberedName64(int64_t number, const std::string& source);
