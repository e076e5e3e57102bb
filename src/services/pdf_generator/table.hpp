// The layout both table reports share: a heading block under the top line at 277 mm, a header
// rule, then rows of 14 pt that continue on further pages without headings.
#pragma once

#include <string>

#include "services/pdf_generator/page_writer.hpp"

namespace talmora::pdf::table {

inline constexpr double kTopPt = 277 * kPtPerMm;  // 785.1969 pt
inline constexpr double kLeftPt = 20 * kPtPerMm;
inline constexpr double kRightPt = 190 * kPtPerMm;
inline constexpr double kSubtitleMm = (kTopPt - 20) / kPtPerMm;  // 269.944 mm
inline constexpr double kHeaderMm = (kTopPt - 45) / kPtPerMm;    // 261.125 mm
inline constexpr double kRulePt = kTopPt - 48;                   // 737.1969 pt
inline constexpr double kFirstRowPt = kTopPt - 62;               // 723.1969 pt
inline constexpr double kRowStepPt = 14;

// The vertical position of the next row, in points.
class Cursor {
 public:
  Cursor(Document& doc, double lower_limit_pt) : doc_(doc), lower_limit_(lower_limit_pt) {}

  // Where the next row goes; a cursor below the lower limit first starts a new page.
  double row_y_mm() {
    if (pt_ < lower_limit_) {
      doc_.add_page("Seite " + std::to_string(doc_.page_count() + 1));
      pt_ = kTopPt;
    }
    return pt_ / kPtPerMm;
  }
  void down(double step_pt) { pt_ -= step_pt; }
  double pt() const { return pt_; }
  double mm() const { return pt_ / kPtPerMm; }

 private:
  Document& doc_;
  double lower_limit_;
  double pt_ = kFirstRowPt;
};

}  // namespace talmora::pdf::table
