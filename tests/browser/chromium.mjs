// Debian's Chromium, headless, as the browser tests start it: a fresh profile, nothing fetched in the
// background, no sandbox when run as root (Chromium refuses it there).
import {execFileSync} from 'node:child_process';
import {mkdtempSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';

const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString().trim();

export function launchChromium(extraArguments = []) {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: mkdtempSync(join(tmpdir(), 'pellory-chromium-')),
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', ...extraArguments, ...(root ? ['--no-sandbox'] : [])],
  });
}
