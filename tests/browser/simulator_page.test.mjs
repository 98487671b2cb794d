// The simulator's page in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
// It starts `pellory simulate`, clicks an open goal of the large widget and sees the count rise in the
// pushed picture's text and the indicator's recorded animation play, refuses a tick on the watch's
// tomorrow page (the row's recorded shake plays), opens the AI screen and adds a typed request's
// proposal, and moves the clock past midnight. Screenshots go to $BROWSER_TEST_OUT (default tests/browser/output).
import {execFileSync} from 'node:child_process';
import {mkdtempSync, mkdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {launchChromium} from './chromium.mjs';
import {clickButton, countOf, limit, pellory, startSimulator, stopSimulator, version, waitForNewPicture} from './simulator.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.env.BROWSER_TEST_OUT || join(here, 'output');

function fail(message) {
  throw new Error(message);
}

// Waits until the surface plays (or has played) a motion the device recorded whose description matches.
async function playedMotion(page, id, pattern) {
  await page.waitForFunction((selector, source) => {
    const figure = document.querySelector(selector);
    return new RegExp(source).test(`${figure?.dataset.playing || ''} ${figure?.dataset.played || ''}`);
  }, {timeout: limit}, `#surface-${id}`, pattern.source);
}

// Waits until no surface of the page is playing a motion, so that a screenshot shows the pictures as
// they were rendered.
async function motionsEnded(page) {
  await page.waitForFunction(() => !document.querySelector('canvas.motion'), {timeout: limit});
}

async function logHas(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('log').textContent),
                             {timeout: limit}, pattern.source);
}

const dataDir = mkdtempSync(join(tmpdir(), 'pellory-browser-'));
mkdirSync(out, {recursive: true});
const simulator = startSimulator(dataDir);
let browser;
try {
  const address = await simulator.address;
  browser = await launchChromium(['--disable-quic']);
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.stack}`));
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(address);
  const large = 'PelloryWidget-systemLarge';
  await page.waitForFunction((selector) => /out of/.test(document.querySelector(selector)?.textContent || ''),
                             {timeout: limit}, `#surface-${large} figcaption`);
  await page.screenshot({path: join(out, 'simulator-before.png')});

  // The first open goal: a tap on a done one brings the count down, and is tapped back.
  const buttons = JSON.parse(await page.$eval(`#surface-${large}`, (figure) => figure.dataset.buttons))
    .filter((button) => button.action.startsWith('UpdateGoalIntent'));
  if (buttons.length === 0) fail('the large widget shows no goal');
  const start = await countOf(page, large);
  let ticked = null;
  for (const button of buttons) {
    const before = await version(page, large);
    await clickButton(page, large, button);
    await waitForNewPicture(page, large, before);
    const now = await countOf(page, large);
    if (now.done === start.done + 1) {
      ticked = now;
      break;
    }
    const undone = await version(page, large);
    await clickButton(page, large, button);
    await waitForNewPicture(page, large, undone);
  }
  if (!ticked) fail(`no open goal rose the count from ${start.done} out of ${start.total}`);
  console.log(`large widget: ${start.done} out of ${start.total} -> ${ticked.done} out of ${ticked.total}`);
  await logHas(page, /tap/);
  // The goal's indicator changes in the animation its view declares.
  await playedMotion(page, large, /blend default/);
  await motionsEnded(page);
  await page.screenshot({path: join(out, 'simulator-after-tap.png')});

  // The watch's tomorrow page refuses a tick: a failure haptic, a shake, nothing sent.
  const watchApp = /^\s+watch\s/m.test(execFileSync(pellory, ['--help']).toString());
  if (!watchApp) console.log('the watch app is not part of this build: its steps are left out');
  if (watchApp) {
    await page.waitForSelector('#surface-watch', {timeout: limit});
    const onToday = await version(page, 'watch');
    await page.click('button[data-watch="swipe left"]');
    await waitForNewPicture(page, 'watch', onToday);
    await page.waitForFunction(() => /Tomorrow/.test(document.querySelector('#surface-watch figcaption').textContent),
                               {timeout: limit});
    // A goal's row on tomorrow's page: the watch itself says it refuses there.
    const goalRow = JSON.parse(await page.$eval('#surface-watch', (figure) => figure.dataset.buttons))
      .find((button) => button.action.startsWith('refuse'));
    if (!goalRow) fail('tomorrow\'s page shows no goal');
    await clickButton(page, 'watch', goalRow);
    await logHas(page, /"haptic".*"failure"/);
    // The row shakes as its recorded ShakeEffect animates, frame by frame on the page.
    await playedMotion(page, 'watch', /ShakeEffect/);
    console.log('watch: the tick on tomorrow\'s page was refused with the failure haptic');
    await page.screenshot({path: join(out, 'simulator-watch-refusal.png')});

    // The add button opens the AI screen, growing from the corner as the view records it; a typed
    // request brings the phone's proposal, and "Add all" adds it to the phone's records.
    const records = await page.$$eval('#records li', (items) => items.length);
    await page.click('button[data-watch="tap-add"]');
    await page.waitForFunction(() => /xmark/.test(document.querySelector('#surface-watch figcaption').textContent),
                               {timeout: limit});
    await playedMotion(page, 'watch', /enter opacity\+scale\(0\.2, bottomTrailing\)/);
    await page.type('#aiText', 'buy oat milk tomorrow');
    await page.click('#aiRequest button[type="submit"]');
    await logHas(page, /"aiText","text":"buy oat milk tomorrow"/);
    await page.click('button[data-watch="tap-generate"]');
    await page.waitForFunction(() => /Add all/.test(document.querySelector('#surface-watch figcaption').textContent),
                               {timeout: limit});
    await page.screenshot({path: join(out, 'simulator-watch-ai.png')});
    await page.click('button[data-watch="tap-add-all"]');
    await page.waitForFunction((before) => document.querySelectorAll('#records li').length === before + 1,
                               {timeout: limit}, records);
    console.log('watch: a typed request\'s proposal was added to the phone\'s records');
    await page.click('button[data-watch="tap-close"]');
  }

  // Past midnight: the ticks of the day before leave today's widgets.
  const headerBefore = await page.$eval(`#surface-${large} figcaption`, (caption) => caption.textContent.split('\n')[0]);
  await page.click('#pastMidnight');
  await page.waitForFunction((selector, header) => {
    const lines = document.querySelector(selector).textContent.split('\n');
    return lines[0] !== header;
  }, {timeout: limit}, `#surface-${large} figcaption`, headerBefore);
  const nextDay = await countOf(page, large);
  if (!nextDay || nextDay.done !== 0) fail(`after midnight the large widget shows ${JSON.stringify(nextDay)}`);
  console.log(`after midnight: ${nextDay.done} out of ${nextDay.total}`);
  await motionsEnded(page);
  await page.screenshot({path: join(out, 'simulator-after-midnight.png')});
  console.log('browser test passed');
} catch (error) {
  // What the devices did last says most about a step that did not come.
  const page = browser && (await browser.pages()).at(-1);
  const log = page && await page.$$eval('#log li', (items) => items.slice(-15).map((item) => item.textContent));
  if (log) console.log(`the page's log ended with:\n${log.join('\n')}`);
  throw error;
} finally {
  if (browser) await browser.close();
  await stopSimulator(simulator);
  rmSync(dataDir, {recursive: true, force: true});
}
