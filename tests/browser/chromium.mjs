// Debian's Chromium, headless, as the browser tests start it: a fresh profile, nothing fetched in the
// background, no sandbox when run as root (Chromium refuses it there).
import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';

const chromium = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString().trim();

// The profile is removed once the browser has gone.
export async function launchChromium(extraArguments = []) {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  const profile = mkdtempSync(join(tmpdir(), 'pellory-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
           '--disable-sync', ...extraArguments, ...(root ? ['--no-sandbox'] : [])],
  });
  browser.process()?.once('exit', () => rmSync(profile, {recursive: true, force: true}));
  return browser;
}
