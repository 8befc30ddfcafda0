// What a dragged path stands for, looked at on a worker thread so that a drag
// never waits on the disk (a network mount that stopped answering would
// freeze the window mid-drag): the folder text a drop would put, the folder
// itself or the folder a file lies in, ending in "/"; nothing when it is
// neither. The lookup starts when it is made; the UI thread asks for its
// answer, waiting no longer than it says. Destroying it returns at once: a
// worker still waiting on the disk is let go and ends on its own, touching
// only what it owns.
//
// Threads: UI thread, but LookupsRunning.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "files/FileServices.h"

class CWorkerThread;

class DroppedPathLookup {
 public:
  // services' file system outlives the worker (LookupsRunning says when it
  // has let go).
  DroppedPathLookup(const zentabi::FileServices& services, std::string path);
  ~DroppedPathLookup();
  DroppedPathLookup(const DroppedPathLookup&) = delete;
  DroppedPathLookup& operator=(const DroppedPathLookup&) = delete;

  const std::string& Path() const { return m_path; }
  // Whether the answer is in, waiting at most wait for it.
  bool Answered(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;
  // The folder text; nothing when the path is no folder and no file. Only
  // once Answered.
  const std::optional<std::string>& Folder() const;

  // Workers of any lookup that have not yet let go of their file system.
  static int LookupsRunning();

 private:
  struct State;

  std::string m_path;
  std::shared_ptr<State> m_state;
  std::unique_ptr<CWorkerThread> m_worker;
};
