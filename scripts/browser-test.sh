#!/usr/bin/env bash
# The simulator's page and the demo's contact sheet in Debian's Chromium, driven by puppeteer-core (pinned
# by the lock file; it never downloads a browser). Needs the default build's pellory. Screenshots go to
# build/browser-test/, the checked contact sheet to build/browser-test/contact-sheet/index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
cd tests/browser
npm ci --no-audit --no-fund --loglevel=error >&2
PELLORY_BINARY="$PWD/../../build/default/bin/pellory" BROWSER_TEST_OUT="$PWD/../../build/browser-test" \
  node simulator_page.test.mjs
PELLORY_BINARY="$PWD/../../build/default/bin/pellory" BROWSER_TEST_OUT="$PWD/../../build/browser-test" \
  node contact_sheet.test.mjs
