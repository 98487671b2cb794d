// The simulator's page: every picture is the devices' own rendering, pushed by the server; a click is
// handed to the device it lands on, which decides what it means. Over each picture lie the device's own
// accessibility elements as real controls, so that the keyboard and screen readers reach every item; an
// activation is a tap at the element's centre, which the device hit-tests as any tap.
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
// What the page reads carries the token too, when it has it: the server keeps threads for such requests,
// which no number of connections without it can take.
const withToken = (path) => (token ? `${path}${path.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}` : path);
const pictures = new Map();  // surface id -> {section, img, elements}
let aiPhase = '';  // the watch's AI screen, as its log says

function element(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  for (const child of children) node.append(child);
  return node;
}

function hidden(text) {
  return element('span', {className: 'visually-hidden', textContent: text});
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

const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);
const shortened = (text, length = 140) => (text.length > length ? `${text.slice(0, length - 1)}…` : text);

// One short sentence for what a device did; the whole event stays in the raw log.
function sentenceOf(entry) {
  const source = capitalised(entry.source);
  const event = entry.event;
  if (event === undefined) {
    // A device's own line may name it again ("phone: sent …"), and carry a message's JSON.
    const text = String(entry.text).replace(new RegExp(`^${entry.source}: `, 'i'), '').split(' {')[0];
    return `${source}: ${shortened(text)}`;
  }
  const at = (value) => Math.round(Number(value));
  switch (event.event) {
    case 'tap':
      return `${source}: tap at ${at(event.x)}, ${at(event.y)}${event.handled ? '' : ', nothing there'}.`;
    case 'tap-row':
      return `${source}: tapped row ${event.row}.`;
    case 'swipe':
      return `${source}: swiped ${event.direction}${event.moved ? ` to page ${Number(event.page) + 1}` : ', no page there'}.`;
    case 'scroll':
      return `${source}: scrolled to ${at(event.offset)} points.`;
    case 'haptic':
      return `${source}: ${event.type} haptic.`;
    case 'aiPhase':
      return `${source}: the AI screen is ${event.phase}.`;
    case 'aiText':
      return `${source}: the request reads "${shortened(String(event.text || ''), 80)}".`;
    case 'view':
      return `${source}: the screen changed (${event.changed}).`;
    default: {
      const detail = ['text', 'action', 'phase', 'transport', 'type'].map((key) => event[key]).find((value) => typeof value === 'string');
      return `${source}: ${event.event || 'event'}${detail ? ` ${shortened(detail, 80)}` : ''}.`;
    }
  }
}

function addLog(entry, kind = '') {
  const time = new Date().toLocaleTimeString();
  const raw = entry.event !== undefined ? JSON.stringify(entry.event) : entry.text;
  if (/haptic/i.test(raw)) kind = kind || 'haptic';
  const trim = (list) => {
    while (list.children.length > 500) list.firstElementChild.remove();
    list.scrollTop = list.scrollHeight;
  };
  const log = document.getElementById('log');
  log.append(element('li', {className: kind}, [
    element('span', {className: 'source', textContent: `${time} `}), sentenceOf(entry),
  ]));
  trim(log);
  const rawLog = document.getElementById('rawLog');
  rawLog.append(element('li', {className: kind, textContent: `${time} ${entry.source}: ${raw}`}));
  trim(rawLog);
  return raw;
}

function pointIn(img, event) {
  const box = img.getBoundingClientRect();
  return {x: (event.clientX - box.left) * (img.naturalWidth ? Number(img.dataset.width) / box.width : 1),
          y: (event.clientY - box.top) * (img.naturalHeight ? Number(img.dataset.height) / box.height : 1)};
}

// A tap at a point of the surface (in points), as the device takes it.
function tapAt(surface, x, y) {
  if (surface.screen === 'watchApp') return post('/watch/input', {line: `tap ${x.toFixed(1)} ${y.toFixed(1)}`});
  return post('/widget/tap', {id: surface.id, x, y});
}

// The picture's name: the widget's kind and family only (what it shows is in its elements).
function pictureName(surface) {
  if (surface.screen === 'watchApp') return 'Watch app';
  const kind = surface.kind || (surface.screen === 'watchFace' ? 'PelloryWatchWidget' : '');
  return [kind, surface.family].filter(Boolean).join(' ');
}

const screenNames = {home: 'Home screen', lock: 'Lock screen', watchFace: 'Watch face', watchApp: 'Watch'};

function surfaceSection(surface) {
  let shown = pictures.get(surface.id);
  if (shown) return shown;
  const name = pictureName(surface);
  const img = element('img', {alt: name, draggable: false});
  const elements = element('div', {className: 'elements'});
  const accessory = surface.family.startsWith('accessory');
  const section = element('section', {className: `surface${accessory ? ' accessory' : ''}`, id: `surface-${surface.id}`},
                          [img, elements]);
  section.setAttribute('aria-label', surface.screen === 'watchApp' ? name : `${screenNames[surface.screen]}: ${name}`);
  section.dataset.surface = surface.id;
  document.getElementById(surface.screen).append(section);
  if (surface.screen === 'home' || surface.screen === 'lock') {
    img.addEventListener('click', (event) => {
      const {x, y} = pointIn(img, event);
      tapAt(surface, x, y);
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
        tapAt(surface, x, y);
      }
    });
    // Arrow keys change the page or scroll, wherever the focus is on the watch's screen.
    section.addEventListener('keydown', (event) => {
      const line = {ArrowLeft: 'swipe right', ArrowRight: 'swipe left', ArrowUp: 'scroll 40', ArrowDown: 'scroll -40'}[event.key];
      if (line) { event.preventDefault(); post('/watch/input', {line}); }
    });
  }
  shown = {section, img, elements};
  pictures.set(surface.id, shown);
  return shown;
}

// What identifies an element from one picture to the next: what it runs, else what it says.
function elementKey(item) {
  return (item.actions && item.actions[0]) || `${item.label}|${(item.traits || []).join(',')}`;
}

// The surface's elements as controls at their frames, in reading order: a button for one that runs
// something (named by its label and value, its hint as its description), a heading for a header, words
// for the rest. A focused control keeps the focus when the next picture brings the same element.
function showElements(shown, surface) {
  const focused = shown.elements.contains(document.activeElement) ? document.activeElement.dataset.key : null;
  const controls = [];
  for (const item of surface.accessibility || []) {
    const [x, y, width, height] = item.frame;
    const spoken = [item.label, item.value].filter(Boolean).join(', ');
    const traits = item.traits || [];
    let control;
    if (item.actions && item.actions.length > 0) {
      control = element('button', {type: 'button', className: 'element'});
      control.setAttribute('aria-label', spoken);
      if (item.hint) control.append(hidden(item.hint));
      if (item.hint) {
        const hint = control.firstChild;
        hint.id = `hint-${surface.id}-${controls.length}`;
        control.setAttribute('aria-describedby', hint.id);
      }
      if (traits.includes('selected')) control.setAttribute('aria-pressed', 'true');
      // Enter and Space arrive here as a click: the device takes it as a tap at the element's centre.
      control.addEventListener('click', () => tapAt(surface, x + width / 2, y + height / 2));
    } else {
      control = element('span', {className: 'element'}, [hidden(spoken + (item.hint ? `. ${item.hint}` : ''))]);
      if (traits.includes('header')) {
        control.setAttribute('role', 'heading');
        control.setAttribute('aria-level', '4');
      }
    }
    control.dataset.key = elementKey(item);
    Object.assign(control.style, {left: `${x}px`, top: `${y}px`, width: `${width}px`, height: `${height}px`});
    controls.push(control);
  }
  shown.elements.replaceChildren(...controls);
  if (focused) controls.find((control) => control.dataset.key === focused && control.tagName === 'BUTTON')?.focus();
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
  canvas.setAttribute('aria-hidden', 'true');
  canvas.style.width = `${surface.width}px`;
  canvas.style.height = `${surface.height}px`;
  const previous = img.cloneNode();
  img.after(canvas);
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
  const shown = surfaceSection(surface);
  const {img, section} = shown;
  img.dataset.width = surface.width;
  img.dataset.height = surface.height;
  if (surface.width > 0) {
    img.style.width = `${surface.width}px`;
    img.style.height = `${surface.height}px`;
    shown.elements.style.width = `${surface.width}px`;
    shown.elements.style.height = `${surface.height}px`;
  }
  const source = withToken(`/picture/${surface.id}.png?v=${surface.version}`);
  section.dataset.version = surface.version;
  section.dataset.texts = JSON.stringify(surface.texts || []);
  section.dataset.buttons = JSON.stringify(surface.buttons || []);
  section.dataset.source = source;
  showElements(shown, surface);
  const next = new Image();
  next.src = source;
  const shownNext = () => {
    if (playMotions(section, img, next, surface)) return;
    // The newest picture, unless a play is on: it ends on the newest.
    if (!section.dataset.play && section.dataset.source === source) img.src = source;
  };
  next.decode().then(shownNext, shownNext);
}

// A record's button says what it acts on: "Tick Buy oat milk", "Tick Stretch today".
function recordButton(verb, title, after, onClick) {
  const button = element('button', {type: 'button'}, [verb, hidden(` ${title}`), ...(after ? [` ${after}`] : [])]);
  button.addEventListener('click', onClick);
  return button;
}

function showRecords(snapshot) {
  const list = document.getElementById('records');
  list.replaceChildren();
  const today = new Date();
  for (const task of snapshot.tasks || []) {
    const button = recordButton(task.isDone ? 'Undo' : 'Tick', task.title, '',
                                () => post('/phone/tick', {id: task.objectIDString}));
    list.append(element('li', {className: task.isDone ? 'done' : ''}, [
      element('span', {className: 'kind', textContent: 'task'}),
      element('span', {className: 'title', textContent: `${task.title} (${task.completionDayString || 'no day'})`}),
      button,
    ]));
  }
  for (const goal of snapshot.goals || []) {
    const button = recordButton('Tick', goal.title, 'today',
                                () => post('/phone/tick', {id: goal.objectIDString, day: 'today'}));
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
  if (!token) document.getElementById('readonly').hidden = false;
}

wireControls();
connect();
