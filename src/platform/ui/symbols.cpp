#include "platform/ui/symbols.h"

#include <cmath>
#include <map>
#include <numbers>

#include "platform/ui/view.h"

namespace pellory::ui {
namespace {

using Kind = SymbolPart::Kind;

// A four-pointed star centred at (cx, cy) with outer radius r and waist w.
SymbolPart star(double cx, double cy, double r) {
  double w = r * 0.28;
  return {Kind::FilledPolygon,
          {{cx, cy - r},
           {cx + w, cy - w},
           {cx + r, cy},
           {cx + w, cy + w},
           {cx, cy + r},
           {cx - w, cy + w},
           {cx - r, cy},
           {cx - w, cy - w}},
          0,
          true};
}

// The scalloped seal: a circle of 12 bumps around the centre.
SymbolPart seal() {
  std::vector<Point> points;
  constexpr int bumps = 12;
  for (int i = 0; i < bumps * 2; ++i) {
    double angle = std::numbers::pi * i / bumps - std::numbers::pi / 2;
    double r = i % 2 == 0 ? 0.5 : 0.43;
    points.push_back({0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle)});
  }
  return {Kind::FilledPolygon, points, 0, true};
}

const std::map<std::string, SymbolDrawing, std::less<>>& table() {
  static const std::map<std::string, SymbolDrawing, std::less<>> symbols = {
      {"checkmark",
       {{0.95, 0.85}, {{Kind::StrokedPolyline, {{0.1, 0.55}, {0.38, 0.85}, {0.9, 0.12}}}}, 0.13}},
      {"checkmark.seal.fill",
       {{1.05, 1.05}, {seal(), {Kind::ClearedPolyline, {{0.3, 0.52}, {0.44, 0.66}, {0.71, 0.36}}}}, 0.09}},
      {"sparkles", {{1.0, 1.0}, {star(0.42, 0.58, 0.4), star(0.8, 0.2, 0.19), star(0.84, 0.84, 0.14)}}},
      {"xmark",
       {{0.8, 0.8},
        {{Kind::StrokedPolyline, {{0.1, 0.1}, {0.9, 0.9}}},
         {Kind::StrokedPolyline, {{0.9, 0.1}, {0.1, 0.9}}}},
        0.14}},
      {"plus",
       {{0.9, 0.9},
        {{Kind::StrokedPolyline, {{0.5, 0.06}, {0.5, 0.94}}},
         {Kind::StrokedPolyline, {{0.06, 0.5}, {0.94, 0.5}}}},
        0.13}},
      {"trash",
       {{0.85, 1.0},
        {{Kind::StrokedPolyline, {{0.05, 0.2}, {0.95, 0.2}}},
         {Kind::StrokedPolyline, {{0.35, 0.2}, {0.38, 0.06}, {0.62, 0.06}, {0.65, 0.2}}},
         {Kind::StrokedPolyline, {{0.15, 0.2}, {0.22, 0.94}, {0.78, 0.94}, {0.85, 0.2}}},
         {Kind::StrokedPolyline, {{0.4, 0.38}, {0.42, 0.78}}},
         {Kind::StrokedPolyline, {{0.6, 0.38}, {0.58, 0.78}}}},
        0.09}},
      {"mic.fill",
       {{0.7, 1.0},
        {{Kind::FilledRoundedRect, {{0.28, 0.0}, {0.44, 0.64}}, 0.22},
         {Kind::StrokedPolyline,
          {{0.08, 0.44}, {0.12, 0.6}, {0.3, 0.76}, {0.5, 0.8}, {0.7, 0.76}, {0.88, 0.6}, {0.92, 0.44}}},
         {Kind::StrokedPolyline, {{0.5, 0.8}, {0.5, 0.96}}}},
        0.09}},
      {"square.fill", {{0.85, 0.85}, {{Kind::FilledRoundedRect, {{0.0, 0.0}, {1.0, 1.0}}, 0.18}}}},
  };
  return symbols;
}

}  // namespace

const SymbolDrawing* findSymbol(std::string_view name) {
  const auto& symbols = table();
  auto found = symbols.find(name);
  return found == symbols.end() ? nullptr : &found->second;
}

std::vector<std::string> systemSymbolNames() {
  std::vector<std::string> names;
  for (const auto& [name, drawing] : table()) names.push_back(name);
  return names;
}

double symbolWeightFactor(FontWeight weight) {
  switch (weight) {
    case FontWeight::UltraLight:
      return 0.45;
    case FontWeight::Thin:
      return 0.6;
    case FontWeight::Light:
      return 0.8;
    case FontWeight::Regular:
      return 1.0;
    case FontWeight::Medium:
      return 1.15;
    case FontWeight::Semibold:
      return 1.3;
    case FontWeight::Bold:
      return 1.5;
    case FontWeight::Heavy:
      return 1.75;
    case FontWeight::Black:
      return 2.0;
  }
  return 1.0;
}

}  // namespace pellory::ui
