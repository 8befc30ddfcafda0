#!/usr/bin/env bash
# Keeps the order of the house: reads every #include of engine/, cli/, kit/,
# res/, ui/ and app/ and fails, naming the file and the line, on one that
# climbs.
# - The folders, lowest first: engine, cli, kit, res, ui, app. The engine
#   includes nothing of the others and no Qt; cli only the engine, and no
#   Qt; the kit nothing of the engine, cli, res, ui or app; res only the
#   kit; ui the engine, the kit and res.
# - Inside the engine, the rooms in the order engine/README.md lists them:
#   a room includes its own headers and those of rooms listed before it.
#   Engine includes name their room ("files/FileServices.h").
#
# usage: check_layers.sh <source folder>
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <source folder>" >&2
  exit 2
fi
root=$1
cd "$root" || exit 2

# Which folders each folder may include from, besides itself.
declare -A may_use=(
  [engine]=""
  [cli]="engine"
  [kit]=""
  [res]="kit"
  [ui]="engine kit res"
  [app]="engine cli kit res ui"
)
# Which may include Qt.
declare -A may_use_qt=([engine]=0 [cli]=0 [kit]=1 [res]=1 [ui]=1 [app]=1)

# The rooms, lowest first, from lines such as "1. `naming/` — ...".
mapfile -t rooms < <(sed -n 's/^[0-9][0-9]*\. `\([a-z_]*\)\/`.*/\1/p' engine/README.md)
if [ ${#rooms[@]} -eq 0 ]; then
  echo "engine/README.md: no list of rooms found" >&2
  exit 1
fi
declare -A rank=()
for i in "${!rooms[@]}"; do rank[${rooms[$i]}]=$i; done

failures=0
climb() {
  echo "$1:$2: $3" >&2
  failures=$((failures + 1))
}

# The top folder a quoted include of a file in folder dir reaches, or "".
folder_of() {
  local dir=$1 name=$2 first=${2%%/*}
  if [[ $name == */* && -n ${rank[$first]+x} && -f engine/$name ]]; then
    echo engine
  elif [ -f "$dir/$name" ] || [ -f "$dir/$name.in" ]; then
    echo "${dir%%/*}"
  else
    local top
    for top in cli kit res ui app; do
      if [ -f "$top/$name" ] || [ -f "$top/$name.in" ]; then
        echo "$top"
        return
      fi
    done
    echo ""
  fi
}

while IFS= read -r file; do
  top=${file%%/*}
  dir=$(dirname "$file")
  room=""
  if [ "$top" = engine ]; then
    room=${file#engine/}
    room=${room%%/*}
    if [ -z "${rank[$room]+x}" ]; then
      climb "$file" 1 "lies in no room that engine/README.md lists"
      continue
    fi
  fi
  lineno=0
  while IFS= read -r line; do
    lineno=$((lineno + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]*)[\"\>] ]] || continue
    kind=${BASH_REMATCH[1]}
    name=${BASH_REMATCH[2]}
    if [ "$kind" = "<" ]; then
      if [[ $name =~ ^(Q|Qt|qt|qglobal) ]] && [ "${may_use_qt[$top]}" = 0 ]; then
        climb "$file" $lineno "includes <$name>: $top/ uses no Qt"
      fi
      continue
    fi
    target=$(folder_of "$dir" "$name")
    if [ -z "$target" ]; then
      climb "$file" $lineno "includes \"$name\", found in no folder"
      continue
    fi
    if [ "$target" != "$top" ] && [[ " ${may_use[$top]} " != *" $target "* ]]; then
      climb "$file" $lineno "includes \"$name\": $top/ may not use $target/"
      continue
    fi
    if [ "$top" = engine ]; then
      if [[ $name != */* ]]; then
        climb "$file" $lineno "includes \"$name\": engine includes name their room"
        continue
      fi
      used=${name%%/*}
      if [ "${rank[$used]}" -gt "${rank[$room]}" ]; then
        climb "$file" $lineno "includes \"$name\": $room/ may not use $used/, which engine/README.md lists after it"
      fi
    fi
  done <"$file"
done < <(find engine cli kit res ui app -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | sort)

if [ $failures -ne 0 ]; then
  echo "layers: $failures include(s) against the order" >&2
  exit 1
fi
echo "layers: every include follows the order (${rooms[*]})"
