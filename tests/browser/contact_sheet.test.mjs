// The demo's contact sheet as a reader sees it: Debian's Chromium, headless, opens the index.html that
// `pellory demo` writes and checks that every picture loads, that no text on the page falls back to a
// missing glyph (the box of .notdef), that every text stands at 4.5 : 1 or more against the
// background under it, and that axe-core finds no violation. The demo's folder is $BROWSER_TEST_OUT/contact-sheet (open its index.html), the
// full-page screenshot $BROWSER_TEST_OUT/contact-sheet.png.
import {execFileSync} from 'node:child_process';
import {mkdirSync, rmSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {checkAccessibility} from './axe.mjs';
import {launchChromium} from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const pellory = process.env.PELLORY_BINARY || resolve(here, '../../build/default/bin/pellory');
const out = process.env.BROWSER_TEST_OUT || join(here, 'output');
const minimumContrast = 4.5;

// Every grapheme of the page's text whose drawing equals that of a code point no font has; and, as a
// check of the check itself, whether such a code point and a plain letter are told apart.
function missingGlyphs() {
  const canvas = document.createElement('canvas');
  canvas.width = 96;
  canvas.height = 96;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  const drawn = (text, font) => {
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.font = font;
    context.fillStyle = '#000';
    context.fillText(text, 16, 64);
    return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data).join(',');
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const graphemes = new Map();  // grapheme → the font it is drawn in
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const style = getComputedStyle(node.parentElement);
    const font = `48px ${style.fontFamily}`;
    for (const {segment} of new Intl.Segmenter().segment(node.textContent)) {
      if (segment.trim() !== '') graphemes.set(segment + '\u0000' + font, {segment, font});
    }
  }
  const noGlyph = '\u{10FFFD}';
  const missing = [];
  for (const {segment, font} of graphemes.values()) {
    if (drawn(segment, font) === drawn(noGlyph, font)) missing.push(segment);
  }
  const bodyFont = `48px ${getComputedStyle(document.body).fontFamily}`;
  return {missing, checked: graphemes.size, selfCheck: drawn('A', bodyFont) !== drawn(noGlyph, bodyFont)};
}

// Every element with text of its own whose colour stands below the minimum against the background
// under it (backgrounds composed from the element up to the page).
function lowContrast(minimum) {
  const parse = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return {r, g, b, a};
  };
  const over = (top, bottom) => ({
    r: top.r * top.a + bottom.r * (1 - top.a),
    g: top.g * top.a + bottom.g * (1 - top.a),
    b: top.b * top.a + bottom.b * (1 - top.a),
    a: 1,
  });
  const luminance = ({r, g, b}) => {
    const channel = (value) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  };
  const backgroundOf = (element) => {
    const layers = [];
    for (let at = element; at; at = at.parentElement) layers.push(parse(getComputedStyle(at).backgroundColor));
    // The canvas under the page is white.
    return layers.reverse().reduce((below, layer) => over(layer, below), {r: 255, g: 255, b: 255, a: 1});
  };
  const failures = [];
  let checked = 0;
  for (const element of document.body.querySelectorAll('*')) {
    const ownText = Array.from(element.childNodes).some((child) => child.nodeType === Node.TEXT_NODE &&
                                                                   child.textContent.trim() !== '');
    if (!ownText) continue;
    const background = backgroundOf(element);
    const colour = over(parse(getComputedStyle(element).color), background);
    const [light, dark] = [luminance(colour), luminance(background)].sort((x, y) => y - x);
    const ratio = (light + 0.05) / (dark + 0.05);
    ++checked;
    if (ratio < minimum) failures.push(`${element.tagName} "${element.textContent.slice(0, 40)}" ${ratio.toFixed(2)}`);
  }
  return {failures, checked};
}

const folder = join(out, 'contact-sheet');
rmSync(folder, {recursive: true, force: true});
mkdirSync(folder, {recursive: true});
let browser;
try {
  const environment = {...process.env, TZ: 'Europe/Berlin', LC_ALL: 'en_US.UTF-8'};
  delete environment.LANGUAGE;
  execFileSync(pellory, ['demo', '--out', folder, '--now', '2025-03-05T09:30:00+01:00'],
               {env: environment, stdio: ['ignore', 'ignore', 'pipe']});
  browser = await launchChromium(['--allow-file-access-from-files']);
  const page = await browser.newPage();
  await page.setViewport({width: 1500, height: 1000});
  await page.goto(pathToFileURL(join(folder, 'index.html')).href, {waitUntil: 'load'});
  await page.evaluate(() => document.fonts.ready);

  const broken = await page.$$eval('img', (images) => images.filter((image) => !image.complete || image.naturalWidth === 0)
    .map((image) => image.getAttribute('src')));
  if (broken.length > 0) throw new Error(`pictures that do not load: ${broken.join(', ')}`);

  const glyphs = await page.evaluate(missingGlyphs);
  if (!glyphs.selfCheck) throw new Error('the glyph check cannot tell a missing glyph from a letter');
  if (glyphs.missing.length > 0) throw new Error(`text drawn without a glyph: ${glyphs.missing.join(' ')}`);

  const contrast = await page.evaluate(lowContrast, minimumContrast);
  if (contrast.failures.length > 0) {
    throw new Error(`text below ${minimumContrast} : 1 against its background:\n  ${contrast.failures.join('\n  ')}`);
  }
  const rules = await checkAccessibility(page, 'the contact sheet');
  mkdirSync(out, {recursive: true});
  await page.screenshot({path: join(out, 'contact-sheet.png'), fullPage: true});
  console.log(`contact sheet: ${await page.$$eval('img', (images) => images.length)} pictures, ` +
              `${glyphs.checked} graphemes with glyphs, ${contrast.checked} texts at ${minimumContrast} : 1 or more, ` +
              `no violation of axe (${rules} rules pass)`);
} finally {
  if (browser) await browser.close();
}
