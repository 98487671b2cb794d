#include "programs/pellory/demo_contact_sheet.h"

#include <sstream>

#include "platform/ui/environment.h"

namespace pellory::cli {
namespace {

std::string escapedHTML(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The attributes that give a caption its language and, for a right-to-left one, its direction.
std::string languageAttributes(const std::string& language) {
  if (language.empty()) return "";
  const bool rightToLeft = ui::layoutDirectionFor({language}) == ui::LayoutDirection::RightToLeft;
  return " lang=\"" + escapedHTML(language) + "\"" + (rightToLeft ? " dir=\"rtl\"" : "");
}

// Dark text on light grounds, each pair well above 4.5 : 1; the fonts are the ones the devices draw
// with, so that every script of the sheet has its glyphs.
constexpr const char* kStyle =
    "body{font-family:'Inter','Noto Sans Arabic UI','Noto Sans Thai UI','Noto Sans Devanagari UI',"
    "'DejaVu Sans','WenQuanYi Micro Hei',sans-serif;"
    "background:#eceef1;color:#16191d;margin:24px;max-width:1500px;line-height:1.45}\n"
    "h1{font-size:26px;margin:0 0 8px}h2{font-size:20px;margin:32px 0 6px;padding-top:12px;"
    "border-top:2px solid #9aa1ab}\n"
    "p{margin:6px 0;max-width:76em}\n"
    "section.row{background:#ffffff;border-radius:12px;padding:12px 14px;margin:12px 0}\n"
    "section.row>p{margin:0 0 10px;font-size:15px}\n"
    ".pictures{display:flex;flex-wrap:wrap;gap:16px 40px;align-items:flex-start}\n"
    ".group{display:flex;gap:12px;align-items:flex-start}\n"
    "figure{margin:0;padding:8px;background:#f3f4f6;border-radius:10px}\n"
    "img{display:block;height:auto}\n"
    "figcaption{font-size:13px;margin-top:6px;color:#2f3640;max-width:380px}\n"
    "code{font-family:'DejaVu Sans Mono',monospace;font-size:0.92em;background:#e3e6ea;"
    "padding:0 3px;border-radius:3px}\n";

void writeParagraphs(std::ostringstream& out, const std::vector<std::string>& paragraphs) {
  for (const std::string& paragraph : paragraphs) out << "<p>" << escapedHTML(paragraph) << "</p>\n";
}

}  // namespace

std::string contactSheetHTML(const ContactSheet& sheet) {
  std::ostringstream out;
  out << "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
      << escapedHTML(sheet.title) << "</title>\n<style>\n"
      << kStyle << "</style>\n</head>\n<body>\n<main>\n<h1>" << escapedHTML(sheet.title) << "</h1>\n";
  writeParagraphs(out, sheet.paragraphs);
  for (const SheetSection& section : sheet.sections) {
    out << "<h2>" << escapedHTML(section.heading) << "</h2>\n";
    writeParagraphs(out, section.paragraphs);
    for (const SheetRow& row : section.rows) {
      out << "<section class=\"row\">\n<p>" << escapedHTML(row.sentence) << "</p>\n";
      if (!row.groups.empty()) out << "<div class=\"pictures\">\n";
      for (const SheetPictureGroup& group : row.groups) {
        out << "<div class=\"group\">\n";
        for (const SheetPicture& picture : group) {
          out << "<figure><img src=\"" << escapedHTML(picture.file) << "\" width=\"" << picture.widthInPoints
              << "\" alt=\"" << escapedHTML(picture.caption) << "\"><figcaption"
              << languageAttributes(picture.language) << ">" << escapedHTML(picture.caption)
              << "</figcaption></figure>\n";
        }
        out << "</div>\n";
      }
      if (!row.groups.empty()) out << "</div>\n";
      out << "</section>\n";
    }
  }
  out << "</main>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace pellory::cli
