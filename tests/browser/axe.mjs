// axe-core, pinned by the lock file and loaded from node_modules, run on a page: every violation of every
// rule it runs by default (WCAG 2 A and AA, and its best practices) fails the caller.
import {readFileSync} from 'node:fs';
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

// The violations as lines for people: rule, impact, what it asks, and where.
function describe(violations) {
  return violations.map((violation) => {
    const where = violation.nodes.slice(0, 5).map((node) => `    ${node.target.join(' ')}: ${node.failureSummary?.split('\n').slice(1).join('; ')}`);
    return `  ${violation.id} (${violation.impact}): ${violation.help}\n${where.join('\n')}`;
  }).join('\n');
}

// Runs axe on the page as it stands; throws with every violation it finds. Returns how many rules passed.
export async function checkAccessibility(page, what) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined'))) await page.addScriptTag({content: axeSource});
  const results = await page.evaluate(() => window.axe.run(document));
  if (results.violations.length > 0) {
    throw new Error(`axe finds ${results.violations.length} violation(s) on ${what}:\n${describe(results.violations)}`);
  }
  return results.passes.length;
}
