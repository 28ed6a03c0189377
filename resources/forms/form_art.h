#pragma once

#include <array>
#include <string>
#include <string_view>

// The artwork the printed forms are drawn over: SVG images built into the
// program under ":/forms/", measured in thousandths of an inch like the page
// model. Each image is drawn at its natural size at the place given here.
namespace nr4::forms::art {

struct FormImage {
    std::string_view name;  // "NR4Slip14"
    std::string_view resource;  // ":/forms/NR4Slip14.svg"
    int width;
    int height;
    int pageX;  // where the forms draw it on a letter page
    int pageY;
};

// Three slip faces for the government, payer, office and extra copies.
inline constexpr FormImage slip14{"NR4Slip14", ":/forms/NR4Slip14.svg", 7910, 10490, 300, 260};
// Two slip faces for the recipient copy.
inline constexpr FormImage slip23{"NR4Slip23", ":/forms/NR4Slip23.svg", 7910, 7170, 300, 260};
// The notes under the recipient copy, one image per language, at the page footer's origin.
inline constexpr FormImage slipNotesEnglish{"NR4SlipEng", ":/forms/NR4SlipEng.svg", 7900, 2510, 300, 7908};
inline constexpr FormImage slipNotesFrench{"NR4SlipFre", ":/forms/NR4SlipFre.svg", 7900, 2770, 300, 7908};
// The summary; its boxes take the fields at page positions (its detail band at the page's top).
inline constexpr FormImage summary{"NR4Sum", ":/forms/NR4Sum.svg", 7910, 10460, 300, 270};

// Face n of a slip image (from 0) begins n pitches below the image's top.
inline constexpr int slip14FacePitch = 3531;
inline constexpr int slip23FacePitch = 3740;

inline constexpr std::array<FormImage, 5> formImages{slip14, slip23, slipNotesEnglish, slipNotesFrench, summary};

// The image of that name ("NR4Slip14") or resource path; null when there is none.
const FormImage* findFormImage(std::string_view nameOrResource);

// The images of one year's forms, at the sizes and places of those above.
struct FormArt {
    FormImage slip14, slip23, slipNotesEnglish, slipNotesFrench, summary;
    int year = 0;  // whose own images these are; 0: those of the 2015 revision
};

// The forms of the 2015 revision (":/forms/NR4Slip14.svg" and the rest).
const FormArt& revision2015Art();
// A year's own images where tools/make_form_art.py drew it a set
// (":/forms/2026/NR4Slip14.svg" ...), else those of the 2015 revision.
const FormArt& formArtOf(int year);

}  // namespace nr4::forms::art
