#pragma once
// Which processor architecture code a machine gets; portable, so the choice is tested on the host.
#include <cstdint>
#include <optional>

// Processor architecture codes the callers branch on; every other value takes the x86 branch.
constexpr std::uint16_t kArchitectureX86 = 0;
constexpr std::uint16_t kArchitectureArm = 5;
constexpr std::uint16_t kArchitectureIa64 = 6;
constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint16_t kArchitectureArm64 = 12;
constexpr std::uint16_t kArchitectureUnknown = 0xFFFF;

// The architecture code of the native machine type IsWow64Process2 reports (an image file
// machine value), or nothing for a machine type this program does not branch on.
std::optional<std::uint16_t> ArchitectureOfNativeMachine(std::uint16_t imageMachine);

// A 32-bit process on ARM64 Windows is told x86 or x64 by GetNativeSystemInfo, whatever the
// machine: the native machine of IsWow64Process2 wins where it was had and is one we know;
// otherwise the GetNativeSystemInfo code stands.
std::uint16_t NativeArchitecture(std::optional<std::uint16_t> nativeMachine, std::uint16_t systemInfoArchitecture);
