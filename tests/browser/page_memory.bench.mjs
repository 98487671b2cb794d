// The page's memory over 1,000 taps: the simulator's page in Debian's Chromium, headless, a click on the
// large widget's first goal, then waiting for its pushed picture, 1,000 times. After the 10th, 100th, 500th
// and 1,000th tap (each after a full garbage collection) it prints the page's JavaScript heap in use
// (JSHeapUsedSize), its DOM nodes (the log keeps its last 500 lines) and its event listeners, and the
// simulator's resident and peak resident memory (VmRSS, VmHWM of the `pellory simulate` process). A page that keeps every picture or log line it was sent
// grows with the taps; this one should not. No figure of the platform's is known for it.
import {readFileSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {launchChromium} from './chromium.mjs';
import {clickButton, limit, startSimulator, stopSimulator, version, waitForNewPicture} from './simulator.mjs';

const taps = Number(process.env.TAPS || 1000);
const marks = new Set([10, 100, 500, taps]);

function statusMiB(pid, field) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return (Number(line.split(/\s+/)[1]) / 1024).toFixed(1);
}

async function pageMemory(page, pid) {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  await session.detach();
  const metrics = await page.metrics();
  return {
    heapUsedMiB: (metrics.JSHeapUsedSize / 1048576).toFixed(2),
    nodes: metrics.Nodes,
    listeners: metrics.JSEventListeners,
    serverResidentMiB: statusMiB(pid, 'VmRSS'),
    serverPeakMiB: statusMiB(pid, 'VmHWM'),
  };
}

const dataDir = mkdtempSync(join(tmpdir(), 'pellory-page-memory-'));
const simulator = startSimulator(dataDir);
let browser;
try {
  const address = await simulator.address;
  browser = await launchChromium(['--disable-quic', '--enable-precise-memory-info']);
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(address);
  const large = 'PelloryWidget-systemLarge';
  await page.waitForFunction((selector) => /out of/.test(document.querySelector(selector)?.textContent || ''),
                             {timeout: limit}, `#surface-${large} [role="heading"]`);
  const goal = JSON.parse(await page.$eval(`#surface-${large}`, (figure) => figure.dataset.buttons))
    .find((button) => button.action.startsWith('UpdateGoalIntent'));
  if (!goal) throw new Error('the large widget shows no goal');
  const results = {};
  for (let tap = 1; tap <= taps; ++tap) {
    const before = await version(page, large);
    await clickButton(page, large, goal);
    await waitForNewPicture(page, large, before);
    if (marks.has(tap)) results[tap] = await pageMemory(page, simulator.child.pid);
  }
  for (const [tap, memory] of Object.entries(results)) console.log(`after ${tap} taps: ${JSON.stringify(memory)}`);
} finally {
  if (browser) await browser.close();
  await stopSimulator(simulator);
  rmSync(dataDir, {recursive: true, force: true});
}
