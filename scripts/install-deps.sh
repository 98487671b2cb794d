#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the demo need.
# Idempotent and fast when everything is there: apt-get update runs only when a package is missing.
# While another package manager holds its lock, waits for it (PELLORY_APT_LOCK_WAIT seconds, default 600).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libicu-dev libsqlite3-dev rapidjson-dev libcli11-dev
  libcairo2-dev libpango1.0-dev libpng-dev fontconfig
  # The fonts of the scripts the devices offer, chosen for coverage per megabyte (installed size):
  # Inter (Latin, Greek, Cyrillic; 10 MB with its display cut); Noto's UI faces (Arabic, Thai,
  # Devanagari and 12 more scripts of South and South-East Asia, regular and bold; 5 MB); DejaVu Sans
  # (Hebrew, and whatever else the others lack; 3 MB); WenQuanYi Micro Hei (Chinese, Japanese and
  # Korean; 5 MB, where Droid Sans Fallback has no Hangul in 7 MB); Noto Color Emoji (11 MB). The
  # view layer names them in one fallback chain (src/platform/ui/pango_fonts.cpp).
  fonts-inter fonts-noto-ui-core fonts-dejavu-core fonts-wqy-microhei fonts-noto-color-emoji
  libplist-dev libsoxr-dev libsndfile1-dev libasound2-dev
  # The simulator's page server, and the browser its test drives.
  libcpp-httplib-dev chromium nodejs
  # What the README's test pipes the JSON through, as a user would.
  python3
  # Speech on the phone stand-in, and espeak-ng to speak the requests its tests and benchmark hear.
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us espeak-ng
)

# One query for all packages; those not installed are missing. A package whose triggers are still to run
# (triggers-pending, triggers-awaited) is installed: its files are there, and dpkg runs them later.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 == "install" && ($4 == "installed" || $4 == "triggers-pending" || $4 == "triggers-awaited") { print $1 }' ||
  true)
missing=()
for package in "${packages[@]}"; do
  if ! grep -qxF "$package" <<<"$installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

# Another package manager at work (an unattended upgrade, a second install) holds its locks: apt-get then
# waits for them, up to this many seconds in all, instead of failing at once.
lock_wait=${PELLORY_APT_LOCK_WAIT:-600}
lock_poll=${PELLORY_APT_LOCK_POLL:-5}
said_waiting=0
apt_get() {
  local deadline=$((SECONDS + lock_wait)) errors status
  errors=$(mktemp)
  while :; do
    # env passes the setting through sudo, which would otherwise drop it.
    # Its standard error is shown as it comes (its own "Waiting for cache lock" lines too) and kept; the
    # pipeline ends when both have, with apt-get's status.
    status=0
    { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
      -o DPkg::Lock::Timeout=$((deadline > SECONDS ? deadline - SECONDS : 0)) "$@" 2>&1 1>&3 3>&- |
      tee "$errors" >&2; } 3>&1 || status=$?
    if ((status == 0)) || ! grep -qiE 'could not get lock|unable to acquire|unable to lock' "$errors" ||
      ((SECONDS >= deadline)); then
      rm -f "$errors"
      return $status
    fi
    if ((said_waiting == 0)); then
      echo "install-deps: another package manager holds the lock; waiting for it, up to $((lock_wait / 60)) min" >&2
      said_waiting=1
    fi
    sleep "$lock_poll"
  done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
