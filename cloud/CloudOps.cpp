// The installer's exchanges with the services: downloads, installation report, local-service probe.
#include "cloud/CloudOps.h"

#include <windows.h>

#include <exception>

#include "base/Errors.h"
#include "cloud/ByteBuffer.h"
#include "cloud/CloudTexts.h"
#include "cloud/HttpClient.h"
#include "cloud/RequestMessage.h"
#include "system/FileSystem.h"
#include "system/FormatText.h"
#include "system/Handles.h"
#include "system/Probes.h"
#include "system/SafePaths.h"

#ifndef VLT_CLOUD_HOST
#error "VLT_CLOUD_HOST must name the cloud service host (set by the build)"
#endif

const std::string kCloudBaseUrl = "http://" VLT_CLOUD_HOST ":5679/";
const std::string kLocalServiceUrl = "http://127.0.0.1:8848/";

namespace {
// Attempts of one download; a failed attempt is followed at once by the next.
constexpr int kDownloadAttempts = 4;
// Numbered backups tried when a previous backup cannot be deleted: .old0 to .old999.
constexpr int kNumberedBackups = 1000;
// The local service's whole exchange (connecting, sending, the answer), and so each wait in it.
constexpr int kLocalServiceTimeLimitMs = 1000;
// The answer is "OK"; a body longer than this is not the service's.
constexpr std::uint64_t kLocalServiceLargestBody = 1024;

constexpr char kConfigFileName[] = "Config.ini";

// Deletes a regular file, or failing that (a file in use) has Windows delete it at the next restart.
void DeleteNowOrAtRestart(const std::string& path) {
  if (!IsRegularFile(path) || DeleteRegularFile(path)) return;
  ::MoveFileExA(path.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Clears the way for a new backup: deletes backup, or renames it to the first free numbered
// name and schedules that for deletion at restart. Only a regular file is deleted or renamed:
// false for a link or folder at that name, and when neither works.
bool ClearBackupSlot(const std::string& backup) {
  const NameKind kind = InspectName(backup);
  if (kind == NameKind::Missing) return true;
  if (kind != NameKind::File) return false;
  if (DeleteRegularFile(backup)) return true;
  for (int number = 0; number < kNumberedBackups; ++number) {
    const std::string numbered = backup + std::to_string(number);
    if (RenameRegularFile(backup, numbered)) {
      ::MoveFileExA(numbered.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT);
      return true;
    }
  }
  return false;
}

// Puts the previous copy back after a failed download.
void RestoreBackup(const std::string& backup, const std::string& localPath) {
  (void)RenameRegularFile(backup, localPath);  // where it cannot, the backup stays beside it
}

std::string SystemErrorText(DWORD error) {
  HLOCAL text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  const UniqueLocal owner(text);
  std::string result = length > 0 ? std::string(static_cast<const char*>(text), length)
                                  : "System error " + std::to_string(error);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
  return result;
}

// Stores bytes at path through a fresh file moved over it, so a link at path is replaced, never
// written through. Throws VltError; nothing damaged is left at path.
void WriteWholeFile(const std::string& path, const ByteBuffer& bytes) {
  switch (ReplaceFileContents(path, bytes.Data(), bytes.Size())) {
    case WriteResult::Written:
      return;
    case WriteResult::CannotCreate: {
      const DWORD error = ::GetLastError();
      throw VltError(FormatText(kCannotCreateFileText, path.c_str(), SystemErrorText(error).c_str()));
    }
    case WriteResult::CannotWrite:
      throw VltError(FormatText(kUnableToWriteText, path.c_str()));
  }
}
}  // namespace

bool DownloadFile(const std::string& localPath, const std::string& fileName, const std::string& baseUrl) {
  const std::string backup = localPath + ".old";
  // Only a regular file is a previous copy; a link at the name is left alone and replaced below.
  if (IsRegularFile(localPath)) {
    if (!ClearBackupSlot(backup)) return false;
    if (!RenameRegularFile(localPath, backup)) return false;
  }

  const std::string url = baseUrl + ScrambledRequest(BuildRequestLines("DownloadFile", {{"FileName", fileName}}, true));
  ByteBuffer buffer;
  {
    HttpClient client;
    for (int attempt = 0; attempt < kDownloadAttempts; ++attempt) {
      try {
        client.Get(url, buffer);
        break;
      } catch (const std::exception&) {
        // Any failure, running out of memory included, is one failed attempt. Bytes it left
        // behind must never reach the stored file, nor its room hold the next attempt's back.
        buffer.Release();
      }
    }
  }

  if (buffer.Size() == 0) {
    RestoreBackup(backup, localPath);
    return false;
  }

  const std::size_t lastDelimiter = localPath.find_last_of("\\/");
  if (lastDelimiter != std::string::npos) {
    const std::string folder = localPath.substr(0, lastDelimiter + 1);
    if (::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateFolderTree(folder.substr(0, lastDelimiter));
  }
  try {
    WriteWholeFile(localPath, buffer);
  } catch (const VltError&) {
    // The previous copy goes back before the error is raised: nothing is lost.
    RestoreBackup(backup, localPath);
    throw;
  }

  DeleteNowOrAtRestart(backup);
  return true;
}

void UpdateInstInfo(const std::string& installDir, const std::string& baseUrl) {
  const std::string guid = NewGuidText();
  const std::string configPath = installDir + kConfigFileName;
  // Written only into the Install directory itself, held as a real folder of ours meanwhile; a
  // link or a second hard link at Config.ini would carry the GUID into another file.
  HeldFolders folder;
  if (!folder.Hold(installDir, configPath) || !UnshareFileName(configPath) ||
      !::WritePrivateProfileStringA("Info", "GUID", guid.c_str(), configPath.c_str())) {
    throw VltError(FormatText(kUnableToWriteText, configPath.c_str()));
  }
  const std::string url =
      baseUrl + ScrambledRequest(BuildRequestLines(
                    "UpdateInstInfo",
                    {{"DevName", GetComputerNameText()}, {"GUID", guid}, {"OSVersion", GetOsVersionText()}}, true));
  try {
    HttpClient client;
    client.GetText(url);
  } catch (const std::exception&) {
    // The report is best effort: the installation does not depend on it.
  }
}

bool CheckOutSvcStatus(const std::string& baseUrl) {
  const std::string url = baseUrl + ScrambledRequest(BuildRequestLines("CheckOutSvcStatus", {}, false));
  try {
    HttpClient client;
    client.ReadTimeout = kLocalServiceTimeLimitMs;
    client.ExchangeTimeLimit = kLocalServiceTimeLimitMs;
    client.MaxBody = kLocalServiceLargestBody;
    return client.GetText(url) == "OK";
  } catch (const std::exception&) {
    return false;
  }
}
