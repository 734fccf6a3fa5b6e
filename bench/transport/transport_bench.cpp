// The transport against curl, side by side, fetching the same bodies from the same loopback
// component server: wall time (best of several runs) and peak resident memory of each
// fetching process.
//
//   transport_bench [--rounds N]          run the comparison and print the table
//   transport_bench --fetch N URL         (internal) fetch URL N times with one client
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud/ByteBuffer.h"
#include "cloud/HttpClient.h"
#include "cloud/RequestMessage.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Body {
  const char* label;
  std::size_t size;
  int requests;  // per measured run
};
constexpr Body kBodies[] = {
    {"1 KiB", 1024, 500},
    {"64 MiB", 64u << 20, 1},
    {"512 MiB", 512u << 20, 1},
};

struct Run {
  double seconds = 0;
  long peakRssKiB = 0;
  bool ok = false;
};

// Starts argv, waits for it, and takes its wall time and peak resident set.
Run Measure(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  Run run;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.peakRssKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Keeps the best wall time and the highest peak RSS over the rounds.
void Keep(Run& best, const Run& run, bool first) {
  if (!run.ok) best.ok = false;
  if (!run.ok) return;
  if (first || run.seconds < best.seconds) best.seconds = run.seconds;
  if (run.peakRssKiB > best.peakRssKiB) best.peakRssKiB = run.peakRssKiB;
  if (first) best.ok = true;
}

int Fetch(int count, const std::string& url) {
  HttpClient client;
  ByteBuffer buffer;
  std::size_t total = 0;
  try {
    for (int i = 0; i < count; ++i) {
      buffer.Clear();
      client.Get(url, buffer);
      total += buffer.Size();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fetch failed: %s\n", error.what());
    return 1;
  }
  return total > 0 ? 0 : 1;
}

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }
}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--fetch") == 0) return Fetch(std::atoi(argv[2]), argv[3]);
  int rounds = 3;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));

  const fs::path work = fs::temp_directory_path() / ("vlt-transport-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "product");
  for (const Body& body : kBodies) {
    std::ofstream file(work / "product" / (std::to_string(body.size) + ".bin"), std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (std::size_t done = 0; done < body.size; done += block.size()) {
      file.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), body.size - done)));
    }
  }

  const std::string portFile = (work / "port").string();
  const std::vector<std::string> serverArgs = {VLT_COMPONENT_SERVER, "--root", (work / "product").string(),
                                               "--port", "0", "--port-file", portFile};
  std::vector<char*> serverArgv;
  for (const std::string& arg : serverArgs) serverArgv.push_back(const_cast<char*>(arg.c_str()));
  serverArgv.push_back(nullptr);
  pid_t server = 0;
  if (posix_spawn(&server, serverArgv[0], nullptr, nullptr, serverArgv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", VLT_COMPONENT_SERVER);
    return 1;
  }
  std::string port;
  for (int waited = 0; waited < 200 && port.empty(); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(portFile) >> port;
  }

  int failures = 0;
  std::printf("transport vs curl, loopback component server, best of %d runs (peak RSS of the fetching process)\n",
              rounds);
  std::printf("%-8s %8s %9s %9s %6s %12s %6s %12s %12s %10s\n", "body", "requests", "ours s", "curl s", "ratio",
              "curl>shm s", "ratio", "ours RSS", "curl RSS", "RSS-body");
  for (const Body& body : kBodies) {
    const std::string url = "http://127.0.0.1:" + port + "/" +
                            ScrambledRequest(BuildRequestLines(
                                "DownloadFile", {{"FileName", std::to_string(body.size) + ".bin"}}, true));
    // curl fetches the same URL the same number of times in one process, as ours does: once
    // into /dev/null (the peer the targets name), once into a file in memory (it then touches
    // as much fresh memory as ours, which holds the body).
    const std::string toNull = (work / "null.cfg").string();
    const std::string toShm = (work / "shm.cfg").string();
    const std::string shmFile = "/dev/shm/vlt-transport-bench-" + std::to_string(getpid());
    {
      std::ofstream null(toNull), shm(toShm);
      for (int i = 0; i < body.requests; ++i) {
        null << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
        shm << "url = \"" << url << "\"\noutput = \"" << shmFile << "\"\n";
      }
    }
    Run ours, curl, curlShm;
    // Rounds alternate between the peers so that load from elsewhere falls on all of them.
    for (int round = 0; round < rounds; ++round) {
      Keep(ours, Measure({SelfPath(), "--fetch", std::to_string(body.requests), url}), round == 0);
      Keep(curl, Measure({"/usr/bin/curl", "-s", "-K", toNull}), round == 0);
      Keep(curlShm, Measure({"/usr/bin/curl", "-s", "-K", toShm}), round == 0);
      fs::remove(shmFile);
    }
    if (!ours.ok || !curl.ok || !curlShm.ok) {
      std::printf("%-8s failed (ours %d, curl %d)\n", body.label, ours.ok, curl.ok);
      ++failures;
      continue;
    }
    std::printf("%-8s %8d %9.4f %9.4f %6.2f %12.4f %6.2f %8ld KiB %8ld KiB %6.1f MiB\n", body.label, body.requests,
                ours.seconds, curl.seconds, ours.seconds / curl.seconds, curlShm.seconds,
                ours.seconds / curlShm.seconds, ours.peakRssKiB, curl.peakRssKiB,
                (double(ours.peakRssKiB) * 1024 - double(body.size)) / (1 << 20));
  }
  std::printf("targets (against curl into /dev/null): ratio <= 1.2 for 1 KiB, <= 1.0 for the large bodies;\n"
              "peak RSS - body <= 16 MiB\n");

  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  fs::remove_all(work);
  return failures == 0 ? 0 : 1;
}
