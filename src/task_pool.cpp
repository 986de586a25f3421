#include "task_pool.hpp"

#include <utility>

namespace ordavin {

TaskPool::TaskPool(std::size_t thread_count) {
  m_threads.reserve(thread_count);
  for (std::size_t i = 0; i < thread_count; ++i) {
    m_threads.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

TaskPool::~TaskPool() {
  for (auto& thread : m_threads) thread.request_stop();
  m_wake.notify_all();
  m_threads.clear();
  // Tasks still queued hold replies that will never be sent; drop them here, on the owner's
  // thread, after the workers are gone.
  m_queue.clear();
}

void TaskPool::submit(std::move_only_function<void()> task) {
  {
    const std::scoped_lock lock(m_mutex);
    m_queue.push_back(std::move(task));
  }
  m_wake.notify_one();
}

void TaskPool::work(const std::stop_token& stop) {
  while (true) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    task();
  }
}

}  // namespace ordavin
