// The installer's exchanges with the services: downloads, installation report, local-service probe.
#include "cloud/CloudOps.h"

#include <windows.h>

#include <exception>

#include "base/Errors.h"
#include "cloud/ByteBuffer.h"
#include "cloud/CloudTexts.h"
#include "cloud/HttpClient.h"
#include "cloud/RequestMessage.h"
#include "system/FormatText.h"
#include "system/Handles.h"
#include "system/Probes.h"
#include "system/ProfileText.h"

#ifndef VLT_CLOUD_HOST
#error "VLT_CLOUD_HOST must name the cloud service host (set by the build)"
#endif

const std::string kCloudBaseUrl = "http://" VLT_CLOUD_HOST ":5679/";
const std::string kLocalServiceUrl = "http://127.0.0.1:8848/";

namespace {
// Attempts of one download; a failed attempt is followed at once by the next.
constexpr int kDownloadAttempts = 4;
// The local service's whole exchange (connecting, sending, the answer), and so each wait in it.
constexpr int kLocalServiceTimeLimitMs = 1000;
// The answer is "OK"; a body longer than this is not the service's.
constexpr std::uint64_t kLocalServiceLargestBody = 1024;

constexpr char kConfigFileName[] = "Config.ini";
constexpr char kConfigSection[] = "Info";
constexpr char kConfigGuidKey[] = "GUID";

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
}  // namespace

bool DownloadFile(InstallStore& store, const std::string& localName, const std::string& fileName,
                  const std::string& baseUrl) {
  const std::string url = baseUrl + ScrambledRequest(BuildRequestLines("DownloadFile", {{"FileName", fileName}}, true));
  ByteBuffer buffer;
  const auto fetch = [&]() -> std::string_view {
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
    return {buffer.Data(), buffer.Size()};
  };
  switch (store.Store(localName, fetch)) {
    case StoreResult::Stored:
      return true;
    case StoreResult::NotStored:
      return false;
    case StoreResult::CannotCreate: {
      const DWORD error = ::GetLastError();
      throw VltError(FormatText(kCannotCreateFileText, store.PathOf(localName).c_str(), SystemErrorText(error).c_str()));
    }
    case StoreResult::CannotWrite:
      break;
  }
  throw VltError(FormatText(kUnableToWriteText, store.PathOf(localName).c_str()));
}

void UpdateInstInfo(InstallStore& store, const std::string& baseUrl) {
  const std::string guid = NewGuidText();
  // The file is written whole and put in place like a download, so a link or a second hard
  // link at its name never carries the GUID into another file.
  std::string bytes;
  if (!store.ReadOwnFile(kConfigFileName, bytes) ||
      store.Replace(kConfigFileName, ProfileFileWithValue(bytes, kConfigSection, kConfigGuidKey, guid)) !=
          StoreResult::Stored) {
    throw VltError(FormatText(kUnableToWriteText, store.PathOf(kConfigFileName).c_str()));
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
