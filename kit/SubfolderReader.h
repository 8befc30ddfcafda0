// The folders directly in a folder, read on a worker thread so that the
// folder picker never waits on the disk: a folder of a million files takes a
// while to read through, and one on a network mount that stopped answering
// may never be read at all. Each Read has a worker of its own, so one folder
// that hangs holds up no other. The answer, sorted as a user looks for
// folders, reaches the receiver on the UI thread. Destroying the reader
// returns at once: its workers stop at their next entry, and one stuck in the
// kernel ends on its own, posting nothing.
//
// Threads: UI thread, but ReadersRunning. decode is called on the workers
// too, never once the reader is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DisplayText.h"

namespace kit {

struct Subfolder {
  std::string name;  // its bytes
  QString shown;
  bool link = false;  // a link to a folder
};

class SubfolderReader {
 public:
  // Folders only (links to folders too), hidden ones left out, by the shown
  // name without regard to case, ties by the bytes; none when the folder
  // cannot be read.
  using ListingCallback = std::function<void(const std::string& path, std::vector<Subfolder>& folders)>;

  SubfolderReader(BytesToText decode, ListingCallback listed);
  ~SubfolderReader();
  SubfolderReader(const SubfolderReader&) = delete;
  SubfolderReader& operator=(const SubfolderReader&) = delete;

  void Read(const std::string& path);

  // Workers of any reader that have not yet let go of their folder.
  static int ReadersRunning();

 private:
  struct Link;

  BytesToText m_decode;
  ListingCallback m_listed;
  std::shared_ptr<Link> m_link;
};

}  // namespace kit
