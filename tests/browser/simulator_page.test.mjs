// The simulator's page in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
// It starts `pellory simulate`; axe-core finds no violation on the page, dark or light; every sample item
// of the large widget is a button named by its title in Chromium's accessibility tree; a keyboard-only
// pass ticks an item with Tab and Enter and sees the count rise; the page reflows down to 800 px. Then it
// clicks an open goal of the large widget and sees the count rise in the pushed picture's elements and the
// indicator's recorded animation play, ticks a watch row with Enter, refuses a tick on the watch's tomorrow
// page (the row's recorded shake plays), opens the AI screen, sees a typed request the watch refuses stay
// in its box and adds a typed request's proposal, and
// moves the clock past midnight. Screenshots go to $BROWSER_TEST_OUT (default tests/browser/output),
// among them the page in light at 1600 px and in dark at 800 px.
import {execFileSync} from 'node:child_process';
import {mkdtempSync, mkdirSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {checkAccessibility} from './axe.mjs';
import {launchChromium} from './chromium.mjs';
import {clickButton, countOf, limit, pellory, startSimulator, stopSimulator, textsOf, version, waitForNewPicture,
        waitForTexts} from './simulator.mjs';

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

// The raw events, as JSON.
async function logHas(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('rawLog').textContent),
                             {timeout: limit}, pattern.source);
}

// What the polite live log says: one short sentence per event, never the JSON.
async function sentencesAreShort(page) {
  const sentences = await page.$$eval('#log li', (items) => items.map((item) => item.textContent));
  if (sentences.length === 0) fail('the live log says nothing');
  const raw = sentences.filter((sentence) => /[{}]/.test(sentence) || sentence.length > 200);
  if (raw.length > 0) fail(`the live log reads out raw events:\n  ${raw.slice(0, 5).join('\n  ')}`);
}

// Waits until the surface's header says `done` items are done.
async function countReaches(page, id, done) {
  await page.waitForFunction((selector, wanted) => {
    const match = document.querySelector(selector)?.textContent.match(/(\d+) out of/);
    return match && Number(match[1]) === wanted;
  }, {timeout: limit}, `#surface-${id} [role="heading"]`, done);
}

// Presses Tab until the focus is on a control that `wanted` accepts ({surface, label}); fails after `most`.
async function tabTo(page, wanted, most = 300) {
  for (let i = 0; i < most; ++i) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const active = document.activeElement;
      return {surface: active?.closest('.surface')?.dataset.surface || '', label: active?.getAttribute('aria-label') || '',
              element: active?.classList.contains('element') || false};
    });
    if (focused.element && wanted(focused)) return focused;
  }
  fail('Tab never reached the control');
}

// The accessibility tree Chromium gives assistive technologies, under the surface's region.
async function buttonsOf(page, id) {
  const region = await page.$(`#surface-${id}`);
  const tree = await page.accessibility.snapshot({root: region, interestingOnly: false});
  const names = [];
  const walk = (node) => {
    if (node.role === 'button') names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  if (tree) walk(tree);
  return names;
}

// At the viewport's width nothing needs scrolling sideways and every control is on the page.
async function reflows(page, width) {
  await page.setViewport({width, height: 900});
  const offPage = await page.evaluate((viewport) => {
    const outside = [...document.querySelectorAll('button:not(.element), input, select, summary')]
      .filter((control) => control.getBoundingClientRect().right > viewport + 0.5)
      .map((control) => control.id || control.textContent.trim() || control.outerHTML.slice(0, 60));
    return {scrollWidth: document.documentElement.scrollWidth, outside};
  }, width);
  if (offPage.scrollWidth > width || offPage.outside.length > 0) {
    fail(`at ${width} px the page is ${offPage.scrollWidth} px wide; off the page: ${offPage.outside.join(', ')}`);
  }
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
  await page.waitForFunction(() => document.querySelectorAll('.surface').length >= 13 &&
                             document.querySelector('#surface-watch button.element'), {timeout: limit});
  await page.waitForFunction((selector) => /out of/.test(document.querySelector(selector)?.textContent || ''),
                             {timeout: limit}, `#surface-${large} [role="heading"]`);
  await motionsEnded(page);
  await page.screenshot({path: join(out, 'simulator-before.png')});

  // axe-core on the page as the reader's setting shows it, dark and light.
  for (const scheme of ['dark', 'light']) {
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: scheme}]);
    const passed = await checkAccessibility(page, `the simulator's page (${scheme})`);
    console.log(`axe: no violation on the page in ${scheme} (${passed} rules pass)`);
  }

  // Every item the large widget draws is a button named by its title (then its state).
  const drawn = await textsOf(page, large);
  const titles = (await page.$$eval('#records .title', (items) => items.map((item) => item.textContent.replace(/ \(.*\)$/, ''))))
    .filter((title) => drawn.includes(title));
  if (titles.length === 0) fail('the large widget draws none of the phone\'s records');
  const named = await buttonsOf(page, large);
  const missing = titles.filter((title) => !named.some((name) => name.startsWith(`${title}, `)));
  if (missing.length > 0) fail(`not a button named by its title: ${missing.join(', ')} (buttons: ${named.join(' | ')})`);
  console.log(`accessibility tree: ${titles.length} items of the large widget are buttons named by their titles`);

  // Keyboard only: Tab to an open item of the large widget, Enter ticks it; Enter again, on the same
  // item (the focus stays with it across the new picture), brings the count back.
  const start = await countOf(page, large);
  const open = await tabTo(page, (focused) => focused.surface === large && /, Not done$/.test(focused.label));
  const beforeKey = await version(page, large);
  await page.keyboard.press('Enter');
  await waitForNewPicture(page, large, beforeKey);
  await countReaches(page, large, start.done + 1);
  const focusedAfter = await page.evaluate(() => document.activeElement?.getAttribute('aria-label') || '');
  if (focusedAfter !== open.label.replace(/Not done$/, 'Done')) fail(`after the tick the focus is on "${focusedAfter}"`);
  console.log(`keyboard: Tab and Enter ticked "${open.label.replace(/, Not done$/, '')}": ` +
              `${start.done} -> ${start.done + 1} out of ${start.total}`);
  const beforeUndo = await version(page, large);
  await page.keyboard.press('Enter');
  await waitForNewPicture(page, large, beforeUndo);
  await countReaches(page, large, start.done);

  // The page in light at 1,600 px and in dark down to 800 px, with nothing off the page.
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
  await reflows(page, 1600);
  await motionsEnded(page);
  await page.screenshot({path: join(out, 'simulator-light-1600.png'), fullPage: true});
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'dark'}]);
  await reflows(page, 800);
  await page.screenshot({path: join(out, 'simulator-dark-800.png'), fullPage: true});
  await page.setViewport({width: 1400, height: 1000});
  console.log('layout: light at 1600 px and dark at 800 px, nothing off the page');

  // The first open goal: a tap on a done one brings the count down, and is tapped back.
  const buttons = JSON.parse(await page.$eval(`#surface-${large}`, (figure) => figure.dataset.buttons))
    .filter((button) => button.action.startsWith('UpdateGoalIntent'));
  if (buttons.length === 0) fail('the large widget shows no goal');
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
    // Enter on a focused row is the wearer's tap on it.
    const row = await page.$('#surface-watch button.element[aria-label$=", Not done"]');
    if (!row) fail('today\'s watch page shows no open row');
    const rowName = (await row.evaluate((button) => button.getAttribute('aria-label'))).replace(/, Not done$/, '');
    const onToday = await version(page, 'watch');
    await row.focus();
    await page.keyboard.press('Enter');
    await waitForNewPicture(page, 'watch', onToday);
    await page.waitForFunction((name) => document.querySelector(`#surface-watch button.element[aria-label="${name}, Done"]`),
                               {timeout: limit}, rowName);
    await logHas(page, /"event":"tap".*"handled":true/);
    console.log(`watch: Enter on the row "${rowName}" ticked it`);

    const ticking = await version(page, 'watch');
    await page.click('button[data-watch="swipe left"]');
    await waitForNewPicture(page, 'watch', ticking);
    await waitForTexts(page, 'watch', /Tomorrow/);
    // A goal's row on tomorrow's page: the watch itself says it refuses there, and says why.
    const goalRow = JSON.parse(await page.$eval('#surface-watch', (figure) => figure.dataset.buttons))
      .find((button) => button.action.startsWith('refuse'));
    if (!goalRow) fail('tomorrow\'s page shows no goal');
    const said = await page.$$eval('#surface-watch button.element', (rows) => rows.map((button) => button.textContent));
    if (!said.includes('Cannot be ticked ahead')) fail(`tomorrow's goal rows do not say why: ${said.join(' | ')}`);
    await clickButton(page, 'watch', goalRow);
    await logHas(page, /"haptic".*"failure"/);
    // The row shakes as its recorded ShakeEffect animates, frame by frame on the page.
    await playedMotion(page, 'watch', /ShakeEffect/);
    console.log('watch: the tick on tomorrow\'s page was refused with the failure haptic');
    await page.screenshot({path: join(out, 'simulator-watch-refusal.png')});

    // The add button opens the AI screen, growing from the corner as the view records it; only it is read
    // then. A typed request brings the phone's proposal, and "Add all" adds it to the phone's records.
    const records = await page.$$eval('#records li', (items) => items.length);
    await page.click('button[data-watch="tap-add"]');
    await waitForTexts(page, 'watch', /xmark/);
    await playedMotion(page, 'watch', /enter opacity\+scale\(0\.2, bottomTrailing\)/);
    const onScreen = await buttonsOf(page, 'watch');
    if (!onScreen.includes('Close') || onScreen.some((name) => /Done|Not done/.test(name))) {
      fail(`the AI screen reads ${onScreen.join(' | ')}`);
    }
    // A request the watch refuses is refused with the watch's own words, and the box keeps what was typed.
    await page.type('#aiText', '"Call mum" tomorrow');
    await page.click('#aiRequest button[type="submit"]');
    await logHas(page, /\/watch\/input: nothing may follow the quoted text/);
    const kept = await page.$eval('#aiText', (box) => box.value);
    if (kept !== '"Call mum" tomorrow') fail(`the request box holds "${kept}" after the watch refused it`);
    console.log('watch: a request it refuses stays in the box, with the watch\'s reason in the log');
    await page.$eval('#aiText', (box) => { box.value = ''; });
    await page.type('#aiText', 'buy oat milk tomorrow');
    await page.click('#aiRequest button[type="submit"]');
    await logHas(page, /"aiText","text":"buy oat milk tomorrow"/);
    await page.click('button[data-watch="tap-generate"]');
    await waitForTexts(page, 'watch', /Add all/);
    await page.screenshot({path: join(out, 'simulator-watch-ai.png')});
    await checkAccessibility(page, 'the page with the watch\'s AI screen');
    await page.click('button[data-watch="tap-add-all"]');
    await page.waitForFunction((before) => document.querySelectorAll('#records li').length === before + 1,
                               {timeout: limit}, records);
    console.log('watch: a typed request\'s proposal was added to the phone\'s records');
    await page.click('button[data-watch="tap-close"]');
  }

  // Past midnight: the ticks of the day before leave today's widgets.
  const headerBefore = await page.$eval(`#surface-${large} [role="heading"]`, (heading) => heading.textContent);
  await page.click('#pastMidnight');
  await page.waitForFunction((selector, header) => document.querySelector(selector)?.textContent !== header,
                             {timeout: limit}, `#surface-${large} [role="heading"]`, headerBefore);
  const nextDay = await countOf(page, large);
  if (!nextDay || nextDay.done !== 0) fail(`after midnight the large widget shows ${JSON.stringify(nextDay)}`);
  console.log(`after midnight: ${nextDay.done} out of ${nextDay.total}`);
  await sentencesAreShort(page);
  await motionsEnded(page);
  await page.screenshot({path: join(out, 'simulator-after-midnight.png')});
  console.log('browser test passed');
} catch (error) {
  // What the devices did last says most about a step that did not come.
  const page = browser && (await browser.pages()).at(-1);
  const log = page && await page.$$eval('#rawLog li', (items) => items.slice(-15).map((item) => item.textContent));
  if (log) console.log(`the page's log ended with:\n${log.join('\n')}`);
  throw error;
} finally {
  if (browser) await browser.close();
  await stopSimulator(simulator);
  rmSync(dataDir, {recursive: true, force: true});
}
