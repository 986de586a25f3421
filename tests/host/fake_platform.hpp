#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform.hpp"

namespace ordavin::testing {

// A platform whose "main loop" is the test's own thread: work posted from other threads waits
// in a queue until the test runs it. Dialogs answer from prepared results and every request is
// recorded.
class FakePlatform final : public Platform {
 public:
  void run_on_main_loop(std::move_only_function<void()> work) override {
    {
      const std::scoped_lock lock(m_mutex);
      m_posted.push_back(std::move(work));
    }
    m_posted_cv.notify_all();
  }

  // Runs posted work on the calling thread until `count` items have run; false when that many
  // were not posted within the grace period (a hung task, not a speed check).
  bool run_posted(std::size_t count) {
    for (std::size_t done = 0; done < count; ++done) {
      std::move_only_function<void()> work;
      {
        std::unique_lock lock(m_mutex);
        if (!m_posted_cv.wait_for(lock, std::chrono::seconds(30),
                                  [this] { return !m_posted.empty(); })) {
          return false;
        }
        work = std::move(m_posted.front());
        m_posted.pop_front();
      }
      work();
    }
    return true;
  }

  [[nodiscard]] std::filesystem::path user_data_dir() const override { return data_dir; }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> executable_path() const override {
    return executable;
  }

  SaveDialogResult save_dialog(const SaveDialogRequest& request) override {
    const std::scoped_lock lock(m_mutex);
    save_requests.push_back(request);
    return save_answer;
  }
  OpenDialogResult open_dialog(const OpenDialogRequest& request) override {
    const std::scoped_lock lock(m_mutex);
    open_requests.push_back(request);
    return open_answer;
  }
  std::expected<void, std::string> open_with_default_application(
      const std::filesystem::path& path) override {
    const std::scoped_lock lock(m_mutex);
    opened.push_back(path);
    return open_result;
  }
  std::expected<void, std::string> request_exit(int exit_code) override {
    exit_codes.push_back(exit_code);
    return exit_result;
  }

  std::filesystem::path data_dir = "/nonexistent/data";
  std::filesystem::path executable = "/nonexistent/bin/ordavin";
  SaveDialogResult save_answer = std::optional<std::filesystem::path>{};
  OpenDialogResult open_answer = std::vector<std::filesystem::path>{};
  std::expected<void, std::string> open_result;
  std::expected<void, std::string> exit_result;

  std::vector<SaveDialogRequest> save_requests;
  std::vector<OpenDialogRequest> open_requests;
  std::vector<std::filesystem::path> opened;
  std::vector<int> exit_codes;

 private:
  std::mutex m_mutex;
  std::condition_variable m_posted_cv;
  std::deque<std::move_only_function<void()>> m_posted;
};

}  // namespace ordavin::testing
