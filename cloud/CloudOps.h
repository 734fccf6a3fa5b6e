#pragma once
// The three exchanges of the installer with the outside world. Each blocks the calling thread
// for the whole exchange and keeps no state between calls.
#include <string>

// The cloud service: host fixed at build time, port 5679, path "/" then the scrambled request.
extern const std::string kCloudBaseUrl;
// The product's local service on this machine.
extern const std::string kLocalServiceUrl;

// Fetches fileName from the cloud service and stores it at localPath (a full path), keeping the
// previous copy as localPath.old until the new one is written and putting it back when the
// download yields nothing. True exactly when a non-empty body was written. Throws VltError when
// the file cannot be created or written (the previous copy is put back first).
[[nodiscard]] bool DownloadFile(const std::string& localPath, const std::string& fileName,
                                const std::string& baseUrl = kCloudBaseUrl);

// Gives the installation a new GUID, writes it to Config.ini in installDir (which ends in a
// backslash), then reports the machine to the cloud service once; the report's failures are
// dropped. Throws VltError when Config.ini cannot be written (nothing is sent then), which
// includes an installDir that is not a real folder of the installer's.
void UpdateInstInfo(const std::string& installDir, const std::string& baseUrl = kCloudBaseUrl);

// True exactly when the local service answers "OK".
[[nodiscard]] bool CheckOutSvcStatus(const std::string& baseUrl = kLocalServiceUrl);
