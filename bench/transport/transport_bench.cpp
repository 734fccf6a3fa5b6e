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

Run Best(const std::vector<std::string>& args, int rounds) {
  Run best;
  for (int i = 0; i < rounds; ++i) {
    const Run run = Measure(args);
    if (!run.ok) return run;
    if (i == 0 || run.seconds < best.seconds) best.seconds = run.seconds;
    if (run.peakRssKiB > best.peakRssKiB) best.peakRssKiB = run.peakRssKiB;
    best.ok = true;
  }
  return best;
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
  std::printf("%-8s %9s %12s %12s %7s %12s %12s %14s\n", "body", "requests", "ours s", "curl s", "ratio",
              "ours RSS", "curl RSS", "ours-body MiB");
  for (const Body& body : kBodies) {
    const std::string url = "http://127.0.0.1:" + port + "/" +
                            ScrambledRequest(BuildRequestLines(
                                "DownloadFile", {{"FileName", std::to_string(body.size) + ".bin"}}, true));
    // curl fetches the same URL the same number of times in one process, as ours does.
    const std::string config = (work / "curl.cfg").string();
    {
      std::ofstream cfg(config);
      for (int i = 0; i < body.requests; ++i) cfg << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const Run ours = Best({SelfPath(), "--fetch", std::to_string(body.requests), url}, rounds);
    const Run curl = Best({"/usr/bin/curl", "-s", "-K", config}, rounds);
    if (!ours.ok || !curl.ok) {
      std::printf("%-8s failed (ours %d, curl %d)\n", body.label, ours.ok, curl.ok);
      ++failures;
      continue;
    }
    std::printf("%-8s %9d %12.4f %12.4f %7.2f %9ld KiB %9ld KiB %14.1f\n", body.label, body.requests, ours.seconds,
                curl.seconds, ours.seconds / curl.seconds, ours.peakRssKiB, curl.peakRssKiB,
                (double(ours.peakRssKiB) * 1024 - double(body.size)) / (1 << 20));
  }
  std::printf("targets: ratio <= 1.2 for 1 KiB, <= 1.0 for the large bodies; ours-body <= 16 MiB\n");

  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  fs::remove_all(work);
  return failures == 0 ? 0 : 1;
}
