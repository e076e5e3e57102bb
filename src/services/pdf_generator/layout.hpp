// Breaking a text into lines that fit a width, for texts of any length on the printed reports.
//
// Lines break at blanks; runs of blanks count as one. A word wider than the whole width breaks at
// a soft hyphen (U+00AD) where one fits, and that line ends in "-"; a word without a fitting soft
// hyphen is cut between two characters, so nothing ever passes the width (unless a single
// character is wider than it). Soft hyphens where no line breaks are dropped. "\n" always starts
// a new line. The result is never empty: an empty text is one empty line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace talmora::pdf {

// The printed width of a line, in the same unit as `width`.
using Measure = std::function<double(std::string_view)>;

inline constexpr std::string_view kSoftHyphen = "\xC2\xAD";

std::vector<std::string> wrap_text(std::string_view utf8, double width, const Measure& measure);

}  // namespace talmora::pdf
