#pragma once
// The application's fixed identity and window, for every floor that shows or names it.

#include "support/app_identity.hpp"

namespace corvane::config {

inline constexpr const char* kProductName = "corvane";
inline constexpr const char* kIdentifier = kApplicationId;
inline constexpr const char* kAuthor = "Halvenor";
inline constexpr const char* kDescription =
    "Facilita el entrenamiento fisico y metodo de aprendizaje pomodoro. Y motiva a desarrollarse a si mismo.";

inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainWindowTitle = "Corvane";
inline constexpr int kWindowWidth = 1024;  // logical pixels at start, physical pixels as the minimum
inline constexpr int kWindowHeight = 768;

inline constexpr const char* kScheme = kAppScheme;
inline constexpr const char* kOrigin = kAppOrigin;
inline constexpr const char* kStartPage = kAppStartPage;

}  // namespace corvane::config
