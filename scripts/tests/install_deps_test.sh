#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, apt-get and id on the PATH: what it takes as
# installed, and how it waits for another package manager's lock. Prints "N passed, N failed".
set -uo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name" >&2; fi
}

# The stand-ins. dpkg-query answers every package with the status in $work/status; apt-get logs its
# arguments and fails as the lock's holder would while $work/locked-tries counts down.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2  # -W -f=FORMAT
for package in "$@"; do echo "$package install ok $(cat "$WORK/status")"; done
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$WORK/apt-get.log"
tries=$(cat "$WORK/locked-tries" 2>/dev/null || echo 0)
if ((tries > 0)); then
  echo $((tries - 1)) >"$WORK/locked-tries"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
STUB
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*
run() { WORK=$work PATH="$work/bin:$PATH" PELLORY_APT_LOCK_POLL=0 bash "$script" >"$work/out" 2>"$work/err"; }

for status in installed triggers-pending triggers-awaited; do
  echo "$status" >"$work/status"
  rm -f "$work/apt-get.log"
  run
  check "a package in $status counts as installed" test $? -eq 0 -a ! -e "$work/apt-get.log"
done

echo "half-installed" >"$work/status"
rm -f "$work/apt-get.log"
run
check "a half-installed package is installed" test $? -eq 0 -a "$(grep -c install "$work/apt-get.log")" -eq 1

# Another apt-get holds the lock for two tries: the script says it waits, passes a lock time-out, and goes on.
echo 2 >"$work/locked-tries"
rm -f "$work/apt-get.log"
run
check "the lock is waited for" test $? -eq 0
check "the wait is said on stderr" grep -q "another package manager holds the lock; waiting for it, up to 10 min" "$work/err"
check "apt-get gets a lock time-out" grep -q -- "-o DPkg::Lock::Timeout=" "$work/apt-get.log"
check "update and install both ran" test "$(grep -c -- 'update\|install' "$work/apt-get.log")" -eq 4

# A lock held past the time-out fails with apt-get's own status.
echo 1000 >"$work/locked-tries"
WORK=$work PATH="$work/bin:$PATH" PELLORY_APT_LOCK_POLL=0 PELLORY_APT_LOCK_WAIT=0 bash "$script" >/dev/null 2>&1
check "a lock held too long fails" test $? -eq 100

echo "$passed passed, $failed failed"
((failed == 0))
