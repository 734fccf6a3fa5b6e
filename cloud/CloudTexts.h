#pragma once
// Texts of the cloud operations that reach the user through the default error report.

// The full path, then the system's error text.
inline constexpr char kCannotCreateFileText[] = "Cannot create file \"%s\". %s";
// The file's path.
inline constexpr char kUnableToWriteText[] = "Unable to write to %s";
