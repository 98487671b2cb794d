#include "cli/layout_image_file.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "cli/command_line.h"
#include "platform/ui/inspect.h"

namespace pellory::cli {

void checkImageFile(const std::string& file) {
  if (!file.ends_with(".png") && !file.ends_with(".svg")) {
    throw CommandError("--out: \"" + file + "\" names neither a .png nor an .svg file");
  }
}

ui::Size writeLayoutImage(const ui::LayoutRecord& record, const drawing::RenderOptions& options,
                          const std::string& file) {
  checkImageFile(file);
  const base::Result<std::string> bytes =
      file.ends_with(".png") ? drawing::renderPNG(record, options) : drawing::renderSVG(record, options);
  if (!bytes) throw CommandError(bytes.error().message);
  if (const base::Status written = drawing::writeFile(file, *bytes); !written)
    throw CommandError(written.error().message);
  return {record.canvas.width * options.scale, record.canvas.height * options.scale};
}

std::string renderedImageJson(const std::string& file, ui::Size pixels) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("out");
  writer.String(file.c_str());
  writer.Key("pixels");
  writer.StartArray();
  writer.Double(pixels.width);
  writer.Double(pixels.height);
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string drawnWidgetJson(const std::string& kind, const std::string& family, const std::string& file,
                            ui::Size pixels, const ui::LayoutRecord& record) {
  std::string image = renderedImageJson(file, pixels);  // {"out": …, "pixels": […]}
  image.pop_back();
  return R"({"kind":")" + kind + R"(","family":")" + family + R"(",)" + image.substr(1) + R"(,"tree":)" +
         ui::dumpJSON(record) + "}";
}

}  // namespace pellory::cli
