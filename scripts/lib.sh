# Shared by the project's scripts.

PACKAGES=(build-essential cmake pkg-config clang libclang-rt-14-dev
          libjsoncpp-dev libboost-thread-dev libboost-system-dev
          libgtest-dev libgmock-dev qtbase5-dev qttools5-dev-tools
          fonts-wqy-microhei rsync)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# LUMVARA_BUILD_JOBS caps the build's jobs on a machine shared with other work.
build_jobs() {
  echo "${LUMVARA_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

configure() {
  local dir=$1
  shift
  # ccache, when installed, makes rebuilds of other trees and clones cheap.
  if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    # Without these, ccache passes over every file built with the tests' precompiled header.
    export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  fi
  # Sanitizer builds: light optimisation, no debug info, to keep CI short on small machines.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 "$@" >/dev/null
}

# Test executables that also run under ThreadSanitizer (they carry the CTest label tsan).
tsan_targets() {
  grep -rhoE 'lumvara_add_gtest\(\s*[A-Za-z0-9_]+\s+TSAN' --include=CMakeLists.txt --include='*.cmake' --exclude-dir=build . 2>/dev/null \
    | sed -E 's/.*\(\s*([A-Za-z0-9_]+).*/\1/' | sort -u | tr '\n' ' '
}

# Each target starts from copies of its seeds (the build lists them in fuzz/seeds/<name>) in a
# temporary corpus, so that what a run finds never lands in the source tree.
copy_seeds() {
  local list=$1 corpus=$2
  local n=0 seed
  [[ -f "$list" ]] || return 0
  while IFS= read -r seed; do
    [[ -n "$seed" ]] || continue
    # Numbered: examples and seed folders may hold files of the same name.
    cp "$seed" "$corpus/$((n++))-$(basename "$seed")"
  done <"$list"
}

run_fuzzers() {
  local dir=$1 runs=$2
  local corpus name
  for f in "$dir"/fuzz/*; do
    [[ -x "$f" && -f "$f" ]] || continue
    name=$(basename "$f")
    corpus=$(mktemp -d)
    copy_seeds "$dir/fuzz/seeds/$name" "$corpus"
    echo "fuzz: $name for $runs runs from $(find "$corpus" -type f | wc -l) seeds"
    "$f" -runs="$runs" -seed=1 -max_len=4096 "$corpus" 2>&1 | tail -n 3
    rm -rf "$corpus"
  done
}
