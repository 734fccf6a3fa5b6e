// The uninstall entry's values in the order they are written.
#include "system/UninstallValues.h"

namespace {
constexpr char kProductName[] = "VeltraDRM";
constexpr char kPublisher[] = "Veltrasoft";
constexpr char kClientProgram[] = "VltClient.exe";
constexpr char kUninstaller[] = "ZirIdidad.iro";
}  // namespace

// installDir is joined to file names without a separator, so it must end with one; with "D:\App\"
// the DisplayIcon becomes "D:\App\VltClient.exe".
std::vector<UninstallValue> UninstallValues(const std::string& installDir,
                                            const std::string& versionText,
                                            std::uint32_t versionMajor, std::uint32_t versionMinor) {
  // Text entries keep the default number 0 and numeric entries an empty text; NoModify is the only
  // flag set to 1, while Language and NoRepair stay 0.
  return {
      {"DisplayName", true, kProductName},
      {"DisplayIcon", true, installDir + kClientProgram},
      {"DisplayVersion", true, versionText},
      {"InstallLocation", true, installDir},
      {"UninstallString", true, installDir + kUninstaller},
      {"Language", false, {}, 0},
      {"NoModify", false, {}, 1},
      {"NoRepair", false, {}, 0},
      {"VersionMajor", false, {}, versionMajor},
      {"VersionMinor", false, {}, versionMinor},
      {"Publisher", true, kPublisher},
  };
}
