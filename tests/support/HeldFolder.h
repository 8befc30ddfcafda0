// A folder whose opening waits, as one on a network mount that stopped
// answering does: the kernel's fanotify permission check (root only) holds
// every open of the folder until Release, or until the timeout, after which
// the open goes through and TimedOut counts it. Looking at the folder (stat)
// is not held. Everything goes through again when it is destroyed.
//
// Threads: any; its own thread answers the kernel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zentabi::testing {

class HeldFolder {
 public:
  HeldFolder(const std::string& path, std::chrono::milliseconds timeout);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // False when the kernel offers no such check here; WhyNot says why.
  bool Holding() const { return m_fanotify >= 0; }
  const std::string& WhyNot() const { return m_whyNot; }

  // Whether an open of the folder is being held now.
  bool Waiting() const;
  // Opens that went through because the timeout passed, not Release.
  int TimedOut() const;
  // This open and every later one go through.
  void Release();

 private:
  void Answer();

  const std::chrono::milliseconds m_timeout;
  std::string m_whyNot;
  int m_fanotify = -1;
  int m_stop = -1;
  mutable std::mutex m_mutex;
  std::condition_variable m_releasedChanged;
  bool m_released = false;
  bool m_waiting = false;
  int m_timedOut = 0;
  std::thread m_answerer;
};

}  // namespace zentabi::testing
