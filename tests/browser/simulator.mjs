// The simulator for the page's scripts: `pellory simulate` started on a data folder, and what a script
// reads of and does to the page's surfaces.
import {spawn} from 'node:child_process';
import {dirname, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const pellory = process.env.PELLORY_BINARY || resolve(here, '../../build/default/bin/pellory');
export const limit = 30_000;

export function startSimulator(dataDir) {
  const child = spawn(pellory, ['simulate', '--no-browser', '--data-dir', dataDir], {stdio: ['ignore', 'pipe', 'inherit']});
  const address = new Promise((resolveAddress, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      // The first line is {"address": "http://127.0.0.1:PORT/?token=…"}.
      if (!text.includes('\n')) return;
      try {
        resolveAddress(JSON.parse(text.split('\n')[0]).address);
      } catch (error) {
        reject(new Error(`pellory simulate printed no address: ${text.split('\n')[0]}`));
      }
    });
    child.on('exit', (code) => reject(new Error(`pellory simulate ended early (${code})`)));
    setTimeout(() => reject(new Error('pellory simulate printed no address')), limit).unref();
  });
  return {child, address};
}

// Stops the simulator as Ctrl-C does and waits (up to the limit) until it has ended, so that nothing is
// written into its data folder any more when the caller removes it.
export async function stopSimulator({child}) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolveEnd) => child.once('exit', resolveEnd));
  child.kill('SIGTERM');
  await Promise.race([ended, new Promise((resolveLate) => setTimeout(resolveLate, limit).unref())]);
}

// "N out of M" as a screen reader hears the surface's header (its heading over the picture).
export async function countOf(page, id) {
  return page.$eval(`#surface-${id} .elements`, (elements) => {
    const match = elements.querySelector('[role="heading"]')?.textContent.match(/(\d+) out of (\d+)/);
    return match ? {done: Number(match[1]), total: Number(match[2])} : null;
  });
}

// The texts the surface's picture draws, in drawing order (symbols by their names).
export async function textsOf(page, id) {
  return page.$eval(`#surface-${id}`, (section) => JSON.parse(section.dataset.texts || '[]'));
}

export async function waitForTexts(page, id, pattern) {
  await page.waitForFunction((selector, source) => new RegExp(source).test(document.querySelector(selector)?.dataset.texts || ''),
                             {timeout: limit}, `#surface-${id}`, pattern.source);
}

export async function version(page, id) {
  return page.$eval(`#surface-${id}`, (figure) => Number(figure.dataset.version));
}

export async function waitForNewPicture(page, id, before) {
  await page.waitForFunction((selector, seen) => Number(document.querySelector(selector)?.dataset.version) > seen,
                             {timeout: limit}, `#surface-${id}`, before);
}

export async function clickButton(page, id, button) {
  const box = await (await page.$(`#surface-${id} img`)).boundingBox();
  const [x, y, width, height] = button.frame;
  await page.mouse.click(box.x + x + width / 2, box.y + y + height / 2);
}

