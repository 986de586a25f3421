#pragma once

#include <map>
#include <string>
#include <vector>

namespace ordavin::bench {

// The memory of one process this benchmark started, directly or through others, read from
// /proc: its name as the kernel keeps it (the first 15 characters), its resident memory now, its
// proportional share of it (shared pages divided among the processes that map them) and its
// peak resident memory, in MB.
struct ProcessMemory {
  int pid = 0;
  std::string name;
  double resident_mb = 0;
  double proportional_mb = 0;
  double peak_mb = 0;
};

// Every live process descended from this one.
std::vector<ProcessMemory> descendant_memory();

// The peak resident memory of the descendants, by name; the largest where names repeat.
std::map<std::string, double> peak_memory_mb();

}  // namespace ordavin::bench
