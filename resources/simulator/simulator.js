// The simulator's page: every picture is the devices' own rendering, pushed by the server; a click is
// handed to the device it lands on, which decides what it means.
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
// What the page reads carries the token too, when it has it: the server keeps threads for such requests,
// which no number of connections without it can take.
const withToken = (path) => (token ? `${path}${path.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}` : path);
const pictures = new Map();  // surface id -> {figure, img, caption}
let aiPhase = '';  // the watch's AI screen, as its log says

function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-Pellory-Token': token},
    body: JSON.stringify(body),
  });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) addLog({source: 'page', text: `${path}: ${answer.error || response.status}`}, 'error');
  return response.ok;
}

function addLog(entry, kind = '') {
  const log = document.getElementById('log');
  const time = new Date().toLocaleTimeString();
  let text = entry.text;
  if (entry.event !== undefined) text = JSON.stringify(entry.event);
  if (/haptic/i.test(text)) kind = kind || 'haptic';
  const item = element('li', {className: kind}, [
    element('span', {className: 'source', textContent: `${time} ${entry.source}: `}),
    text,
  ]);
  log.append(item);
  while (log.children.length > 500) log.firstElementChild.remove();
  log.scrollTop = log.scrollHeight;
  return text;
}

function pointIn(img, event) {
  const box = img.getBoundingClientRect();
  return {x: (event.clientX - box.left) * (img.naturalWidth ? Number(img.dataset.width) / box.width : 1),
          y: (event.clientY - box.top) * (img.naturalHeight ? Number(img.dataset.height) / box.height : 1)};
}

function surfaceFigure(surface) {
  let shown = pictures.get(surface.id);
  if (shown) return shown;
  const img = element('img', {alt: surface.id, draggable: false});
  const caption = element('figcaption', {className: 'texts'});
  const accessory = surface.family.startsWith('accessory');
  const figure = element('figure', {className: accessory ? 'accessory' : '', id: `surface-${surface.id}`},
                         [img, caption]);
  figure.dataset.surface = surface.id;
  document.getElementById(surface.screen).append(figure);
  if (surface.screen === 'home' || surface.screen === 'lock') {
    img.addEventListener('click', (event) => {
      const {x, y} = pointIn(img, event);
      post('/widget/tap', {id: surface.id, x, y});
    });
  }
  if (surface.screen === 'watchApp') {
    let down = null;
    img.addEventListener('pointerdown', (event) => { down = {x: event.clientX, y: event.clientY}; });
    img.addEventListener('pointerup', (event) => {
      if (!down) return;
      const dx = event.clientX - down.x;
      const dy = event.clientY - down.y;
      down = null;
      if (Math.abs(dx) > 30 && Math.abs(dx) > Math.abs(dy)) {
        post('/watch/input', {line: dx < 0 ? 'swipe left' : 'swipe right'});
      } else if (Math.abs(dy) > 20) {
        post('/watch/input', {line: `scroll ${-dy}`});
      } else {
        const {x, y} = pointIn(img, event);
        post('/watch/input', {line: `tap ${x.toFixed(1)} ${y.toFixed(1)}`});
      }
    });
  }
  shown = {figure, img, caption};
  pictures.set(surface.id, shown);
  return shown;
}

// Plays the motions the devices recorded between the shown picture and the next one: every frame draws
// the next picture, then each motion's region of it with that frame's transform and opacity, over the
// shown picture's region or over nothing. After the last frame the newest picture stands as rendered.
// A later play takes over from this one; a later picture without motions waits for its end.
function playMotions(figure, img, next, surface) {
  const motions = surface.motions || [];
  if (motions.length === 0 || !img.complete || img.naturalWidth === 0) return false;
  const scale = next.naturalWidth / surface.width;
  figure.querySelector('canvas.motion')?.remove();
  const canvas = element('canvas', {className: 'motion', width: next.naturalWidth, height: next.naturalHeight});
  canvas.style.width = `${surface.width}px`;
  canvas.style.height = `${surface.height}px`;
  const previous = img.cloneNode();
  figure.append(canvas);
  img.style.opacity = '0';  // still takes the clicks
  const play = String(surface.version);
  figure.dataset.playing = motions.map((motion) => motion.what).join(' | ');
  figure.dataset.play = play;
  const context = canvas.getContext('2d');
  const lastFrame = Math.max(...motions.map((motion) => motion.frames.length - 1));
  const start = performance.now();
  const draw = (now) => {
    if (figure.dataset.play !== play) return canvas.remove();
    // A frame's time may be a little before the play began.
    const index = Math.max(0, Math.floor((now - start) / 1000 * surface.framesPerSecond));
    if (index > lastFrame) {
      img.src = figure.dataset.source;
      img.style.opacity = '';
      canvas.remove();
      figure.dataset.played = figure.dataset.playing;
      delete figure.dataset.playing;
      delete figure.dataset.play;
      return;
    }
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalAlpha = 1;
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.drawImage(next, 0, 0);
    for (const motion of motions) {
      const [x, y, width, height] = motion.region;
      const source = [x * scale, y * scale, width * scale, height * scale];
      const [a, b, c, d, tx, ty, opacity] = motion.frames[Math.min(index, motion.frames.length - 1)];
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.globalAlpha = 1;
      context.clearRect(...source);
      if (motion.overPrevious) context.drawImage(previous, ...source, ...source);
      context.setTransform(a * scale, b * scale, c * scale, d * scale, tx * scale, ty * scale);
      context.globalAlpha = opacity;
      context.drawImage(next, ...source, x, y, width, height);
    }
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
  return true;
}

function showSurface(surface) {
  const {img, caption, figure} = surfaceFigure(surface);
  img.dataset.width = surface.width;
  img.dataset.height = surface.height;
  if (surface.width > 0) {
    img.style.width = `${surface.width}px`;
    img.style.height = `${surface.height}px`;
  }
  const source = withToken(`/picture/${surface.id}.png?v=${surface.version}`);
  img.alt = surface.texts.join(' · ') || surface.id;
  caption.textContent = surface.texts.join('\n');
  figure.dataset.version = surface.version;
  figure.dataset.buttons = JSON.stringify(surface.buttons || []);
  figure.dataset.source = source;
  const next = new Image();
  next.src = source;
  const shown = () => {
    if (playMotions(figure, img, next, surface)) return;
    // The newest picture, unless a play is on: it ends on the newest.
    if (!figure.dataset.play && figure.dataset.source === source) img.src = source;
  };
  next.decode().then(shown, shown);
}

function showRecords(snapshot) {
  const list = document.getElementById('records');
  list.replaceChildren();
  const today = new Date();
  for (const task of snapshot.tasks || []) {
    const button = element('button', {textContent: task.isDone ? 'Undo' : 'Tick'});
    button.addEventListener('click', () => post('/phone/tick', {id: task.objectIDString}));
    list.append(element('li', {className: task.isDone ? 'done' : ''}, [
      element('span', {className: 'kind', textContent: 'task'}),
      element('span', {className: 'title', textContent: `${task.title} (${task.completionDayString || 'no day'})`}),
      button,
    ]));
  }
  for (const goal of snapshot.goals || []) {
    const button = element('button', {textContent: 'Tick today'});
    button.addEventListener('click', () => post('/phone/tick', {id: goal.objectIDString, day: 'today'}));
    const days = Object.entries(goal.doneDays || {}).filter(([, done]) => done).length;
    list.append(element('li', {}, [
      element('span', {className: 'kind', textContent: 'goal'}),
      element('span', {className: 'title', textContent: `${goal.title} (${days} days done)`}),
      button,
    ]));
  }
  list.dataset.shownAt = today.toISOString();
}

function fillSelect(select, values, chosen) {
  if (select.options.length !== values.length) {
    select.replaceChildren(...values.map((value) => element('option', {value, textContent: value})));
  }
  select.value = chosen;
}

function localInputValue(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T` +
         `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}

function showControls(controls) {
  document.getElementById('reachable').checked = controls.phoneReachable;
  document.getElementById('appearance').value = controls.appearance;
  fillSelect(document.getElementById('locale'), controls.locales, controls.locale);
  fillSelect(document.getElementById('aiAnswer'), controls.aiAnswers, controls.aiAnswer);
  const clock = document.getElementById('clock');
  if (document.activeElement !== clock) clock.value = localInputValue(controls.clock ? new Date(controls.clock) : new Date());
  document.body.dataset.clock = controls.clock || 'system';
}

function connect() {
  const events = new EventSource(withToken('/events'));
  const status = document.getElementById('connection');
  events.onopen = () => { status.textContent = 'live'; };
  events.onerror = () => { status.textContent = 'reconnecting…'; };
  events.addEventListener('surface', (message) => showSurface(JSON.parse(message.data)));
  events.addEventListener('records', (message) => showRecords(JSON.parse(message.data)));
  events.addEventListener('controls', (message) => showControls(JSON.parse(message.data)));
  events.addEventListener('log', (message) => {
    const entry = JSON.parse(message.data);
    addLog(entry);
    if (entry.event?.event === 'aiPhase') aiPhase = entry.event.phase;
  });
}

function wireControls() {
  const change = (body) => post('/controls', body);
  document.getElementById('setClock').addEventListener('click', () => {
    const value = document.getElementById('clock').value;
    if (value) change({clock: new Date(value).getTime()});
  });
  document.getElementById('pastMidnight').addEventListener('click', () => change({clock: 'past-midnight'}));
  document.getElementById('systemClock').addEventListener('click', () => change({clock: null}));
  document.getElementById('reachable').addEventListener('change', (e) => change({phoneReachable: e.target.checked}));
  for (const name of ['appearance', 'locale', 'aiAnswer']) {
    document.getElementById(name).addEventListener('change', (e) => change({[name]: e.target.value}));
  }
  document.getElementById('add').addEventListener('submit', (event) => {
    event.preventDefault();
    const type = document.getElementById('addType').value;
    const body = {type, title: document.getElementById('addTitle').value};
    const day = document.getElementById('addDay').value.trim();
    if (day) body[type === 'task' ? 'day' : 'days'] = day;
    post('/phone/add', body).then((ok) => ok && (document.getElementById('addTitle').value = ''));
  });
  for (const button of document.querySelectorAll('[data-watch]')) {
    button.addEventListener('click', () => post('/watch/input', {line: button.dataset.watch}));
  }
  // A typed request in place of speech: a listening microphone is stopped first, as the wearer would.
  document.getElementById('aiRequest').addEventListener('submit', async (event) => {
    event.preventDefault();
    const text = document.getElementById('aiText');
    if (aiPhase === 'streaming' && !(await post('/watch/input', {line: 'tap-mic'}))) return;
    if (await post('/watch/input', {line: `type ${text.value.replace(/\s+/g, ' ').trim()}`})) text.value = '';
  });
  const watch = document.getElementById('watchApp');
  watch.addEventListener('keydown', (event) => {
    const line = {ArrowLeft: 'swipe right', ArrowRight: 'swipe left', ArrowUp: 'scroll 40', ArrowDown: 'scroll -40'}[event.key];
    if (line) { event.preventDefault(); post('/watch/input', {line}); }
  });
  if (!token) document.getElementById('readonly').hidden = false;
}

wireControls();
connect();
