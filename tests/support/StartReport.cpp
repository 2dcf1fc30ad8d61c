// Stands in for a program that another one starts: records how it was started
// (open descriptors, signal mask and ignored signals, session, arguments) into
// "start-report" beside itself, written whole through a rename, and exits.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char**) {
  std::string report;
  // Before anything else opens a descriptor of its own.
  if (DIR* fds = opendir("/proc/self/fd")) {
    report += "fds";
    while (const dirent* entry = readdir(fds)) {
      if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == dirfd(fds)) continue;
      std::error_code ec;
      report.append(" ")
          .append(entry->d_name)
          .append("=")
          .append(std::filesystem::read_symlink(std::string("/proc/self/fd/") + entry->d_name, ec).string());
    }
    closedir(fds);
    report += "\n";
  }
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  report += "blocked";
  for (int sig = 1; sig < SIGRTMIN; ++sig)
    if (sigismember(&mask, sig)) report.append(" ").append(std::to_string(sig));
  report += "\nignored";
  for (int sig = 1; sig < SIGRTMIN; ++sig) {
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
      report.append(" ").append(std::to_string(sig));
  }
  report.append("\nsession ").append(getsid(0) == getpid() ? "own" : "inherited");
  report.append("\ngroup ").append(getpgrp() == getpid() ? "own" : "inherited");
  report.append("\narguments ").append(std::to_string(argc - 1)).append("\n");

  const auto here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::ofstream(here / "start-report.tmp") << report;
  std::filesystem::rename(here / "start-report.tmp", here / "start-report");
  return 0;
}
