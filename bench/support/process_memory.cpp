/*
 * Reports the memory of every live process descended from the caller, read from /proc.
 * process_table scans /proc once and parses each stat line into a parent pid and a name.
 * descends_from walks parent links through that table. descendant_memory keeps the descendants and
 * reads their status and smaps_rollup files through field_mb. peak_memory_mb folds those readings
 * by name. A process that exits between the scan and the reads gets 0 for the fields whose file
 * can no longer be read.
 */
#include "process_memory.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace ordavin::bench {
namespace {

namespace fs = std::filesystem;

struct ProcessEntry {
  int parent = 0;
  std::string name;
};

// Every process's parent and name, from /proc/<pid>/stat.
std::map<int, ProcessEntry> process_table() {
  std::map<int, ProcessEntry> table;
  // Only the all-digit entries of /proc are processes; the rest, such as "self" or "meminfo", are
  // skipped.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || !std::ranges::all_of(pid, ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name sits in parentheses and may itself hold spaces or ')', so the last ')' ends it.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) {
      continue;
    }
    int parent = 0;
    // After ") " come the one-letter state, which %*c skips, and then the parent pid.
    if (std::sscanf(line.c_str() + close + 2, "%*c %d", &parent) != 1) continue;
    table[std::stoi(pid)] = {.parent = parent, .name = line.substr(open + 1, close - open - 1)};
  }
  return table;
}

bool descends_from(const std::map<int, ProcessEntry>& table, int pid, int ancestor) {
  // Climbs parent links until pid 1 or 0, so a pid counts only when a strict ancestor matches and
  // the caller is not its own descendant; a link to a pid missing from the table ends the walk
  // with false.
  for (int at = pid; at > 1;) {
    const auto found = table.find(at);
    if (found == table.end()) return false;
    at = found->second.parent;
    if (at == ancestor) return true;
  }
  return false;
}

// The value in kB of a "Key:   123 kB" line of a /proc status file, in MB; 0 when absent.
double field_mb(const fs::path& file, std::string_view key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // The ':' test keeps "Pss" from matching "Pss_Anon:" in smaps_rollup, since '_' follows the
    // key there.
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
      // std::stod skips the leading blanks and stops at " kB", so "VmRSS:  2048 kB" gives 2.0.
      return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
  }
  return 0;
}

}  // namespace

std::vector<ProcessMemory> descendant_memory() {
  const auto table = process_table();
  const int self = getpid();
  std::vector<ProcessMemory> found;
  for (const auto& [pid, entry] : table) {
    if (!descends_from(table, pid, self)) continue;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    found.push_back({.pid = pid,
                     .name = entry.name,
                     .resident_mb = field_mb(proc / "status", "VmRSS"),
                     .proportional_mb = field_mb(proc / "smaps_rollup", "Pss"),
                     .peak_mb = field_mb(proc / "status", "VmHWM")});
  }
  return found;
}

std::map<std::string, double> peak_memory_mb() {
  std::map<std::string, double> peaks;
  for (const ProcessMemory& process : descendant_memory()) {
    // operator[] creates a 0 entry on a name's first sight, so the first peak always wins the max.
    peaks[process.name] = std::max(peaks[process.name], process.peak_mb);
  }
  return peaks;
}

}  // namespace ordavin::bench
