#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ordavin {

// A fixed pool of worker threads that runs task commands in the order they were submitted.
class TaskPool {
 public:
  explicit TaskPool(std::size_t thread_count);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  TaskPool(TaskPool&&) = delete;
  TaskPool& operator=(TaskPool&&) = delete;
  // Drops the tasks that have not started and waits for the running ones.
  ~TaskPool();

  void submit(std::move_only_function<void()> task);

 private:
  void work(const std::stop_token& stop);

  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::deque<std::move_only_function<void()>> m_queue;
  std::vector<std::jthread> m_threads;
};

}  // namespace ordavin
