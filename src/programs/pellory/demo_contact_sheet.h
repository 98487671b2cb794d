#pragma once

#include <string>
#include <vector>

namespace pellory::cli {

// One picture on the contact sheet: its file relative to the sheet, what it shows ("before the tap ·
// light") and its width in points (pictures are drawn at the device's scale and shown at their size).
struct SheetPicture {
  std::string file;
  std::string caption;
  double widthInPoints = 0;
  std::string language;  // the language of the caption, such as "ar"; empty for English
};

// Pictures that stay side by side, such as a picture before a step and the one after it.
using SheetPictureGroup = std::vector<SheetPicture>;

// One row: a sentence that says what the pictures show and what happened before them, and the groups
// of pictures (a group wraps to the next line as a whole).
struct SheetRow {
  std::string sentence;
  std::vector<SheetPictureGroup> groups;
};

// A part of the sheet with its heading (a device, or a theme such as the languages) and a paragraph
// that says what happened there, in order.
struct SheetSection {
  std::string heading;
  std::vector<std::string> paragraphs;
  std::vector<SheetRow> rows;
};

struct ContactSheet {
  std::string title;
  std::vector<std::string> paragraphs;  // how to read the sheet
  std::vector<SheetSection> sections;
};

// The sheet as a self-contained HTML page (UTF-8, no scripts, no outside resources): the title, the
// paragraphs, then each section's heading, paragraphs and rows. Every text is escaped; a caption in
// another language is marked with its language and direction, so that the browser shapes it right.
std::string contactSheetHTML(const ContactSheet& sheet);

}  // namespace pellory::cli
