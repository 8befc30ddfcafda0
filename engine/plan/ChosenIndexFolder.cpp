/*
 * Checks a typed folder name against one rule after another and returns the first fault found,
 * which a second function turns into a sentence. The text checks come first, so the own-folder
 * lookup sees only a non-empty single name of allowed length.
 */
#include "plan/ChosenIndexFolder.h"

namespace zentabi {

IndexFolderNameFault CheckChosenIndexFolder(const std::string& folderText, const std::string& name,
                                            const OwnFolders& own) {
  if (name.empty()) return IndexFolderNameFault::kEmpty;
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
    return IndexFolderNameFault::kHasSlash;
  if (name == "." || name == "..") return IndexFolderNameFault::kDotName;
  // Counts bytes, not characters: in UTF-8, 85 kana of three bytes make 255 and pass, 86 make 258
  // and are refused.
  if (name.size() > kMaxIndexFolderBytes) return IndexFolderNameFault::kTooLong;
  if (own.HoldsName(folderText, name)) return IndexFolderNameFault::kOwnFolder;
  return IndexFolderNameFault::kNone;
}

std::string IndexFolderNameFaultWords(IndexFolderNameFault fault) {
  switch (fault) {
    case IndexFolderNameFault::kEmpty:
      return "フォルダ名を入力してください。";
    case IndexFolderNameFault::kHasSlash:
      return "フォルダ名に「/」は使えません。フォルダ名を一つだけ入力してください。";
    case IndexFolderNameFault::kDotName:
      return "「.」や「..」はフォルダ名にできません。";
    case IndexFolderNameFault::kOwnFolder:
      return "Zentabi が使うフォルダのため、作成するフォルダにできません。";
    case IndexFolderNameFault::kTooLong:
      return "フォルダ名が長すぎます（255 バイトまで）。";
    case IndexFolderNameFault::kNone:
      break;
  }
  return std::string();
}

}  // namespace zentabi
