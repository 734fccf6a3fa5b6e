#pragma once
// The three exchanges of the installer with the outside world. Each blocks the calling thread
// for the whole exchange and keeps no state between calls.
#include <string>

#include "system/InstallStore.h"

// The cloud service: host fixed at build time, port 5679, path "/" then the scrambled request.
extern const std::string kCloudBaseUrl;
// The product's local service on this machine.
extern const std::string kLocalServiceUrl;

// Fetches fileName from the cloud service and stores it at localName in the Install directory
// (InstallStore::Store: the previous copy kept as localName.old until the new one is in place,
// and put back when the download yields nothing). True exactly when a non-empty body was
// stored; false, without a request, when the previous copy cannot be set aside, and false when
// the name or a folder on its way is not (or no longer) the Install directory's own. Throws
// VltError when the file cannot be created or written (the previous copy is put back first).
[[nodiscard]] bool DownloadFile(InstallStore& store, const std::string& localName, const std::string& fileName,
                                const std::string& baseUrl = kCloudBaseUrl);

// Gives the installation a new GUID, writes it to Config.ini in the Install directory (section
// Info, key GUID, the rest of the file kept), then reports the machine to the cloud service
// once; the report's failures are dropped. Throws VltError when Config.ini cannot be written
// (nothing is sent then), which includes an Install directory that is not a real folder of the
// installer's.
void UpdateInstInfo(InstallStore& store, const std::string& baseUrl = kCloudBaseUrl);

// True exactly when the local service answers "OK".
[[nodiscard]] bool CheckOutSvcStatus(const std::string& baseUrl = kLocalServiceUrl);
