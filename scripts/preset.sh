# Sourced by the scripts that configure a build tree from a preset of
# CMakePresets.json:
#
#   source "$root/scripts/preset.sh"
#   configure_preset release "$root/build/release.configure.log" [cmake arguments...]
#
# CMake's output goes to the log, which is shown when configuring fails.
# CMake refuses to configure a tree with another generator than the one that
# made it, so a tree left by an older checkout (build/release made with
# Makefiles before its preset named Ninja) is removed and made afresh.

# The preset's generator ("" when it names none) and its build folder.
preset_field() {
  local name=$1 field=$2
  python3 - "$root/CMakePresets.json" "$name" "$field" "$root" <<'EOF'
import json, sys
path, name, field, root = sys.argv[1:]
for preset in json.load(open(path))["configurePresets"]:
    if preset["name"] == name:
        print(preset.get(field, "").replace("${sourceDir}", root))
        break
else:
    sys.exit(f"CMakePresets.json has no configure preset {name}")
EOF
}

# The generator that made the tree `dir`, or "" when there is no tree.
tree_generator() {
  local cache=$1/CMakeCache.txt
  [ -f "$cache" ] || return 0
  sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache"
}

configure_preset() {
  local name=$1 log=$2 wanted dir made
  shift 2
  wanted=$(preset_field "$name" generator)
  dir=$(preset_field "$name" binaryDir)
  made=$(tree_generator "$dir")
  if [ -n "$wanted" ] && [ -n "$made" ] && [ "$made" != "$wanted" ]; then
    echo "== $dir was made with $made, the $name preset uses $wanted: making it afresh" >&2
    rm -rf "$dir"
  fi
  mkdir -p "$(dirname "$log")"
  (cd "$root" && cmake --preset "$name" "$@") > "$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
}

# configure_release BUILD LOG: an optimised tree in BUILD, through the release
# preset when BUILD is its folder.
configure_release() {
  local build=$1 log=$2
  mkdir -p "$(dirname "$log")"
  if [ "$build" = "$(preset_field release binaryDir)" ]; then
    configure_preset release "$log"
  else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > "$log" 2>&1 ||
      { cat "$log" >&2; return 1; }
  fi
}
