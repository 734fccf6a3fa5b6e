// The choice of the native processor architecture.
#include "system/NativeMachine.h"

namespace {
// Image file machine values (IMAGE_FILE_MACHINE_*).
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineArmNt = 0x01C4;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;
}  // namespace

// Each of the four known machine values maps to its architecture code; any other value gives
// nothing and leaves the choice to the caller.
std::optional<std::uint16_t> ArchitectureOfNativeMachine(std::uint16_t imageMachine) {
  switch (imageMachine) {
    case kMachineArm64: return kArchitectureArm64;
    case kMachineArmNt: return kArchitectureArm;
    case kMachineAmd64: return kArchitectureAmd64;
    case kMachineI386: return kArchitectureX86;
    default: return std::nullopt;
  }
}

std::uint16_t NativeArchitecture(std::optional<std::uint16_t> nativeMachine, std::uint16_t systemInfoArchitecture) {
  if (nativeMachine) {
    // A known native machine wins: kMachineArm64 gives kArchitectureArm64 even when
    // systemInfoArchitecture reports kArchitectureAmd64.
    if (const auto architecture = ArchitectureOfNativeMachine(*nativeMachine)) return *architecture;
  }
  // Reached with no native machine or an unlisted one; this may be kArchitectureUnknown.
  return systemInfoArchitecture;
}
