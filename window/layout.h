// Where every control of the window stands and how large it is, in twips
// (1/1440 inch) from the top-left corner of the area under the menu bar,
// one row per control in the order the window's description lists them.
#pragma once

#include <QRect>
#include <QSize>
#include <string_view>

namespace gbtrox::window {

// Twips to pixels at 96 dots per inch.
constexpr int Px(int twips) { return twips / 15; }

// Client area of the window, under the menu bar.
inline constexpr QSize kClientSize{Px(8760), Px(5175)};

struct ControlPlace {
  std::string_view control;  // the control's name
  int left;
  int top;
  int width;
  int height;

  QRect InPixels() const { return QRect(Px(left), Px(top), Px(width), Px(height)); }
};

// clang-format off
inline constexpr ControlPlace kLayout[] = {
    // control              left   top  width height
    {"Dir1",                 120,  120, 1935, 2130},
    {"Drive1",               120, 2280, 1935,  345},
    {"File1",               2160,  120, 2295, 2115},
    {"Estensione",          2160, 2280, 2295,  345},
    {"Shape1",               120, 2760, 4335,  615},
    {"Label2",               240, 2880, 4095,  495},
    {"Label_Destination",    120, 3480, 4335,  255},
    {"OutFile",              120, 3720, 4335,  285},
    {"Label_Progress",       120, 4080, 5655,  255},
    {"TroxProgress",         120, 4320, 5655,  255},
    {"Label1",               120, 4680, 1935,  255},
    {"Link",                2160, 4680, 3165,  255},
    {"Label3",               120, 4920, 1935,  255},
    {"Label4",              2160, 4920,  975,  255},
    {"START",               4560,  120, 1215, 1455},
    {"EXITTrox",            4560, 1680, 1215, 1215},
    {"About",               4560, 3000, 1215,  975},
    {"Label5",              6240,    0, 2055,  255},
    {"CheckHex",            6000,  360, 2655,  255},
    {"CheckDec",            6000,  600, 2655,  255},
    {"CheckOpc",            6000,  840, 2655,  255},
    {"CheckIns",            6000, 1080, 2655,  255},
    {"Shape3",              5880, 1440, 2775, 2535},
    {"Description",         6000, 1560, 2535, 1935},
    {"LabelDate",           6000, 3600, 2535,  255},
    {"Shape2",              5880, 4080, 2775,  615},
    {"Label_Status",        5760, 4320, 1215,  255},
    {"TroxDONE",            7320, 4200, 1215,  405},
};
// clang-format on

// The row of a control; a name with no row fails the build where it is
// asked for at compile time.
constexpr const ControlPlace& PlaceOf(std::string_view control) {
  for (const ControlPlace& place : kLayout) {
    if (place.control == control) return place;
  }
  throw "a control with no place in the layout";
}

}  // namespace gbtrox::window
