#pragma once

namespace nr4 {

// The interface language (G:LanguageIsFrench).
enum class Language { English, French };

}  // namespace nr4
