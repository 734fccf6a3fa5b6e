#pragma once
// Texts of the errors this module raises; they reach the user through the default error report.
// Each %s is a registry value name, %d a Windows error code, %08lX a COM status.
namespace system_texts {
inline constexpr char kRegistryWriteFailed[] = "Failed to set data for '%s'";
inline constexpr char kRegistryInvalidType[] = "Invalid data type for '%s'";
inline constexpr char kShellLinkNotCreated[] = "Shell link object not created (OLE error %08lX)";
inline constexpr char kInterfaceNotSupported[] = "Interface not supported";
inline constexpr char kIoError[] = "I/O error %d";
}  // namespace system_texts
