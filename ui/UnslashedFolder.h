// A folder text that names a folder but does not end in "/" (as a file
// manager copies a path): nothing lists it, so the main window says that a
// "/" would, and Enter in the folder box adds the "/". Listing itself stays
// tied to the final "/".
//
// Whether the text names a folder is looked up off the UI thread
// (DroppedPathLookup.h): LookUpFolderText waits a moment for the answer; a
// slower disk's answer is checked for now and then, and changed is called
// once it is in. Only the newest text's answer counts. UI thread.
#pragma once

#include <QBasicTimer>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "DroppedPathLookup.h"
#include "files/FileSystem.h"

class QLineEdit;

class UnslashedFolder : public QObject {
 public:
  // changed runs when a late answer comes in for the text looked up.
  explicit UnslashedFolder(std::function<void()> changed);
  ~UnslashedFolder() override;

  // Where the look goes from the next text on (tests slow it down); fs
  // outlives the lookups (DroppedPathLookup::LookupsRunning).
  void SetFileSystem(zentabi::FileSystem& fs) { m_fs = &fs; }
  // Enter in box adds the "/" when its text names a folder; any other Enter
  // goes on as before. Once the box exists.
  void Attach(QLineEdit& box);
  // Starts looking up folderText afresh, dropping any earlier lookup; there
  // is nothing to look up when it is empty or ends in "/".
  void LookUpFolderText(const std::string& folderText);
  // Whether the text followed names a folder, waiting at most wait for the disk.
  bool NamesFolder(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;
  // Whether the answer for the text followed is still to come.
  bool IsLooking() const { return m_waiting.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // A local disk answers well within it, and the window still answers in time.
  static constexpr std::chrono::milliseconds kAnswerWait{25};
  static constexpr std::chrono::milliseconds kLookAgain{50};

  std::function<void()> m_changed;
  zentabi::FileSystem* m_fs;
  QLineEdit* m_box = nullptr;
  std::unique_ptr<DroppedPathLookup> m_lookup;
  QBasicTimer m_waiting;
};
