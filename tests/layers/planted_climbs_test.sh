#!/usr/bin/env bash
# The layering check catches what it is for: the tree as it is passes, and
# each climb planted in a copy of it fails, named by file and line.
#
# usage: planted_climbs_test.sh <source folder>
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <source folder>" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
check=$source/tests/layers/check_layers.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/zentabi-layers.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

fail() {
  echo "layers test: FAIL: $*" >&2
  exit 1
}

"$check" "$source" >/dev/null || fail "the tree as it is does not pass"

# file | line planted at its end | what the check must say of it
cases=(
  'engine/files/FileServices.h|#include "plan/PlanList.h"|engine/files/FileServices.h:LINE: includes "plan/PlanList.h": files/ may not use plan/'
  'engine/naming/CodePage.cpp|#include "undo/UndoRun.h"|engine/naming/CodePage.cpp:LINE: includes "undo/UndoRun.h": naming/ may not use undo/'
  'engine/run/SortRun.cpp|#include <QString>|engine/run/SortRun.cpp:LINE: includes <QString>: engine/ uses no Qt'
  'engine/plan/FolderScan.cpp|#include "PlanList.h"|engine/plan/FolderScan.cpp:LINE: includes "PlanList.h": engine includes name their room'
  'cli/NameEscape.cpp|#include <QString>|cli/NameEscape.cpp:LINE: includes <QString>: cli/ uses no Qt'
  'cli/NameEscape.h|#include "CSorterDlg.h"|cli/NameEscape.h:LINE: includes "CSorterDlg.h": cli/ may not use ui/'
  'ui/CAboutDlg.cpp|#include "NameEscape.h"|ui/CAboutDlg.cpp:LINE: includes "NameEscape.h": ui/ may not use cli/'
  'kit/CDialog.cpp|#include "files/FileServices.h"|kit/CDialog.cpp:LINE: includes "files/FileServices.h": kit/ may not use engine/'
  'kit/CWnd.h|#include "CSorterDlg.h"|kit/CWnd.h:LINE: includes "CSorterDlg.h": kit/ may not use ui/'
  'res/StringTable.cpp|#include "run/Options.h"|res/StringTable.cpp:LINE: includes "run/Options.h": res/ may not use engine/'
  'ui/CAboutDlg.cpp|#include "CommandLine.h"|ui/CAboutDlg.cpp:LINE: includes "CommandLine.h": ui/ may not use app/'
  'ui/CSorterDlg.cpp|#include "NoSuchHeader.h"|ui/CSorterDlg.cpp:LINE: includes "NoSuchHeader.h", found in no folder'
)

for case in "${cases[@]}"; do
  IFS='|' read -r file planted said <<<"$case"
  rm -rf "$work/tree"
  mkdir "$work/tree"
  cp -R "$source/engine" "$source/cli" "$source/kit" "$source/res" "$source/ui" "$source/app" "$work/tree/"
  [ -f "$work/tree/$file" ] || fail "$file is not in the tree"
  echo "$planted" >>"$work/tree/$file"
  line=$(wc -l <"$work/tree/$file")
  said=${said/LINE/$line}
  if "$check" "$work/tree" >"$work/out" 2>&1; then
    fail "$planted in $file passed"
  fi
  grep -qF "$said" "$work/out" || {
    cat "$work/out" >&2
    fail "expected: $said"
  }
  [ "$(grep -c ': includes' "$work/out")" -eq 1 ] || {
    cat "$work/out" >&2
    fail "more than the planted include was named"
  }
done

# A room the list does not know of.
rm -rf "$work/tree"
mkdir "$work/tree"
cp -R "$source/engine" "$source/cli" "$source/kit" "$source/res" "$source/ui" "$source/app" "$work/tree/"
mkdir "$work/tree/engine/extra"
echo '#include "naming/CodePage.h"' >"$work/tree/engine/extra/Extra.h"
"$check" "$work/tree" >"$work/out" 2>&1 && fail "a file in an unlisted room passed"
grep -qxF 'engine/extra/Extra.h:1: lies in no room that engine/README.md lists' "$work/out" ||
  fail "the unlisted room was not named"

echo "layers test: ${#cases[@]} planted climbs and an unlisted room caught"
